/*
 * Connects the twin's telegrams to a KNXnet/IP link on two paths. Telegrams from the bus arrive on
 * the link's callback, are queued under `mu_` and signalled by one byte on the wake pipe; `take`
 * drains the pipe and hands over the queue. Telegrams for the bus are queued by `send` and sent
 * one by one, in order, by the sender thread, which first starts the link and retries that every
 * two seconds. Both queues hold at most 4096 entries, dropping the oldest, and every loss sets
 * `lost_`.
 */
#include "knx_side.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

namespace orv::sim {
namespace {

knxnet::GroupTelegram group_telegram_of(const twin::Telegram& t) {
  knxnet::GroupTelegram g;
  g.source = t.source;
  g.destination = t.destination;
  g.apci = t.kind == twin::Telegram::Kind::Read       ? knxnet::Apci::Read
           : t.kind == twin::Telegram::Kind::Response ? knxnet::Apci::Response
                                                      : knxnet::Apci::Write;
  // Only the low two bits are kept, so a priority of 6 becomes 2.
  g.priority = static_cast<knxnet::Priority>(t.priority & 3);
  g.short_form = t.payload.short_form;
  g.payload = t.payload.bytes;
  return g;
}

// A queue of the bus's telegrams that a loop that is not reading could fill without end: beyond
// this many the oldest are dropped (and the loss noted).
constexpr std::size_t kMaxIncoming = 4096;
constexpr std::size_t kMaxOutgoing = 4096;

}  // namespace

KnxSide::KnxSide(KnxOptions options, Log log)
    : options_(std::move(options)), log_(std::move(log)), rng_(options_.seed ^ 0x6B6E78ULL) {
  // Non-blocking ends keep `take`'s drain loop from blocking on an empty pipe and keep the
  // callback's write from blocking on a full one.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

// Stopping first joins the sender so no thread touches the pipe after it is closed.
KnxSide::~KnxSide() {
  stop();
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

bool KnxSide::chance() {
  std::uniform_real_distribution<double> d(0.0, 1.0);
  // With drop at zero no number is drawn; both callers hold `mu_`, which guards `rng_`.
  return options_.drop > 0 && d(rng_) < options_.drop;
}

void KnxSide::start() {
  link_ = knxnet::make_tunnel(
      options_.link,
      [this](const knxnet::GroupTelegram& t) {
        std::lock_guard lock(mu_);
        if (chance()) {
          lost_ = true;
          if (options_.verbose)
            log_("telegram from the bus lost on purpose: " + knxnet::telegram_text(t));
          return;
        }
        if (incoming_.size() >= kMaxIncoming) {
          lost_ = true;
          incoming_.erase(incoming_.begin());
        }
        incoming_.push_back(t);
        const char b = 1;
        // A failed write on a full pipe is harmless: the bytes already there keep it readable.
        [[maybe_unused]] auto n = ::write(wake_[1], &b, 1);
      },
      [this](const std::string& event) { log_("KNX: " + event); });
  thread_ = std::thread([this] { sender(); });
}

void KnxSide::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mu_);
    // Setting the flag under `mu_` keeps a waiter that is between testing its predicate and
    // blocking from missing the notification.
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
  // The link is stopped only after the join, so the sender never calls into a stopped link.
  if (link_) link_->stop();
}

void KnxSide::send(const twin::Telegram& t) {
  {
    std::lock_guard lock(mu_);
    if (outgoing_.size() >= kMaxOutgoing) {
      lost_ = true;
      outgoing_.pop_front();
    }
    outgoing_.push_back(t);
  }
  cv_.notify_all();
}

std::vector<knxnet::GroupTelegram> KnxSide::take() {
  char buf[256];
  // Draining before locking matters. A telegram that arrives after the drain leaves its byte
  // behind and wakes the loop again; draining afterwards could swallow that byte while the
  // telegram stays queued.
  while (::read(wake_[0], buf, sizeof buf) > 0) {
  }
  std::lock_guard lock(mu_);
  return std::exchange(incoming_, {});
}

bool KnxSide::connected() const {
  return link_started_ && link_ && link_->connected();
}

void KnxSide::sender() {
  using namespace std::chrono_literals;
  while (true) {
    if (!link_started_) {
      if (stopping_) return;
      if (auto st = link_->start()) {
        log_("KNX: " + st->message + "; trying again in 2 s");
        std::unique_lock lock(mu_);
        // The predicate ends the wait early on stop, and the loop then returns at the `stopping_`
        // check.
        cv_.wait_for(lock, 2s, [this] { return stopping_.load(); });
        continue;
      }
      link_started_ = true;
    }
    twin::Telegram t;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stopping_ || !outgoing_.empty(); });
      if (stopping_) return;
      t = std::move(outgoing_.front());
      outgoing_.pop_front();
      if (chance()) {
        lost_ = true;
        if (options_.verbose) log_("telegram to the bus lost on purpose");
        continue;
      }
    }
    const knxnet::GroupTelegram g = group_telegram_of(t);
    // Sending happens outside the lock, so `send` callers are not held up by the link; a returned
    // status means the telegram was not sent.
    if (auto st = link_->send(g)) {
      lost_ = true;
      log_("KNX: not sent: " + knxnet::telegram_text(g) + ": " + st->message);
    } else if (options_.verbose) {
      log_("KNX: sent " + knxnet::telegram_text(g));
    }
  }
}

}  // namespace orv::sim
