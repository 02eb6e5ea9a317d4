/*
 * Implements the two kinds of GroupLink over UDP: Tunnel, a tunnelling client of one server, and
 * Router, a member of the routing multicast group. A caller's send() puts a Pending on LinkBase's
 * shared queue, wakes the worker thread through the Socket's pipe, and blocks on a condition
 * variable until the thread finishes or expires that entry. Only the worker thread uses the socket
 * while it runs. Tunnel sends one telegram at a time and waits for its acknowledge, keeps sequence
 * numbers and a connection-state heartbeat, and reconnects whenever these disagree; Router
 * multicasts each telegram once and drops its own echoes. The parse_ functions fill LinkOptions
 * from option text.
 */
#include "core/knxnet/group_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace orv::knxnet {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Callers pass errno right after the failing call, before anything else can change it.
std::string errno_text(int e) {
  return std::strerror(e);
}

// inet_pton accepts only a dotted-quad literal; s_addr is in network order, so the first dotted
// number lands in ip[0].
std::optional<std::array<uint8_t, 4>> parse_ipv4(const std::string& text) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
  std::array<uint8_t, 4> ip{};
  std::memcpy(ip.data(), &a.s_addr, 4);
  return ip;
}

// Endpoint's ip is already in network order and is copied as is; only the port needs htons.
sockaddr_in sockaddr_of(const Endpoint& e) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  std::memcpy(&sa.sin_addr.s_addr, e.ip.data(), 4);
  sa.sin_port = htons(e.port);
  return sa;
}

Endpoint endpoint_of(const sockaddr_in& sa) {
  Endpoint e;
  std::memcpy(e.ip.data(), &sa.sin_addr.s_addr, 4);
  e.port = ntohs(sa.sin_port);
  return e;
}

// A UDP socket and the pipe that wakes its thread.
class Socket {
 public:
  ~Socket() { close_all(); }
  void close_all() {
    // Each descriptor is set to -1 once closed, so a second call, such as the destructor after an
    // explicit close, closes nothing twice.
    for (int* fd : {&fd_, &wake_[0], &wake_[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }
  Status open(const std::string& where) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return make_error(where + ": no UDP socket: " + errno_text(errno));
    // Non-blocking, so wake() never stalls on a full pipe, and wait's drain loop ends once read
    // finds the pipe empty.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
      return make_error(where + ": no pipe: " + errno_text(errno));
    return std::nullopt;
  }
  int fd() const { return fd_; }
  void wake() const {
    const char b = 1;
    // The result is ignored: if the pipe is full, a wake is already pending.
    [[maybe_unused]] auto n = ::write(wake_[1], &b, 1);
  }
  // Waits for a datagram until `until`; true when one is there. Drains the wake pipe.
  bool wait(Clock::time_point until) const {
    // The timeout is clamped to 0..60000 ms: a past deadline polls without waiting, and a deadline
    // more than a minute away returns false early so the caller's loop comes round again.
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int r = ::poll(fds, 2, static_cast<int>(std::clamp<long long>(left, 0, 60000)));
    // The wake bytes are drained so one wake does not make every later poll return at once.
    if (r > 0 && (fds[1].revents & POLLIN)) {
      char buf[64];
      while (::read(wake_[0], buf, sizeof buf) > 0) {
      }
    }
    // True only when the socket is readable; a wake alone returns false, which lets the thread
    // re-check its queue and its stop flag.
    return r > 0 && (fds[0].revents & POLLIN);
  }
  // A datagram, without waiting; nullopt when none.
  std::optional<std::vector<uint8_t>> receive(sockaddr_in& from) const {
    // One byte more than the limit, so an oversized datagram comes out longer than kMaxFrameSize
    // and read_frame refuses it by size.
    std::vector<uint8_t> buf(kMaxFrameSize + 1);
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buf.data(), buf.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &len);
    // With MSG_DONTWAIT an empty socket fails at once, which ends the callers' drain loops; other
    // errors end them the same way.
    if (n < 0) return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    return buf;
  }
  bool send_to(const std::vector<uint8_t>& bytes, const sockaddr_in& to) const {
    // A partial send counts as a failure.
    return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                    sizeof to) == static_cast<ssize_t>(bytes.size());
  }

 private:
  int fd_ = -1;
  int wake_[2] = {-1, -1};
};

// A telegram waiting to be sent, and the answer its sender waits for.
struct Pending {
  GroupTelegram telegram;
  // After this moment expire_pending fails the entry while the link is disconnected.
  Clock::time_point deadline;
  // done and result are written and read under mu_.
  bool done = false;
  Status result;
};

// What the link threads share: the queue of telegrams to send and the counters.
class LinkBase : public GroupLink {
 public:
  LinkBase(LinkOptions options, TelegramHandler on_telegram, EventHandler on_event)
      : opt_(std::move(options)),
        on_telegram_(std::move(on_telegram)),
        on_event_(std::move(on_event)) {}

  Status send(const GroupTelegram& telegram) override {
    // Example deadline: with heartbeat 1000 ms and ack and connect timeouts of 1000 and 5000 ms,
    // both waits come to 250 ms, giving now + 250 + 4·250 + 100 = 1350 ms.
    auto p = std::make_shared<Pending>();
    p->telegram = telegram;
    // Time to get connected again and to be acknowledged twice.
    p->deadline = Clock::now() + milliseconds(connect_wait_ms() + 4 * ack_timeout_ms() + 100);
    {
      std::unique_lock lock(mu_);
      // Checked under the same lock that stop() uses to clear running_ and fail the queue, so an
      // entry pushed here cannot be missed.
      if (!running_) return make_error(where() + ": the link is not open");
      queue_.push_back(p);
    }
    sock_.wake();
    std::unique_lock lock(mu_);
    // Returns only when finish, expire_pending or fail_all_locked sets done; the shared_ptr keeps
    // the Pending alive after the worker has popped it.
    done_cv_.wait(lock, [&] { return p->done; });
    return p->result;
  }

  // Atomic, so callers read it without the lock.
  bool connected() const override { return connected_; }
  uint16_t individual_address() const override { return address_; }
  LinkStats stats() const override {
    std::lock_guard lock(mu_);
    return stats_;
  }

  // Sets stopping_ under the lock for the worker's stopping() checks, and wakes the worker out of
  // poll. It joins the thread before failing the queue, so no worker finish runs at the same time.
  // A second call returns at once.
  void stop() override {
    {
      std::lock_guard lock(mu_);
      if (!running_) return;
      stopping_ = true;
    }
    sock_.wake();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mu_);
    running_ = false;
    fail_all_locked(where() + ": the link was closed");
  }

 protected:
  std::string where() const { return opt_.host + ":" + std::to_string(opt_.port); }
  // Short heartbeat periods (the tests') shorten the waits, so that a restarted server is found
  // within two periods; never below what a loaded machine needs to answer on loopback.
  int ack_timeout_ms() const {
    // Example: ack_timeout_ms 1000 with a 200 ms heartbeat gives min(1000, 50) = 50, raised to the
    // floor of 100 ms.
    return std::max(100, std::min(opt_.ack_timeout_ms, opt_.heartbeat_ms / 4));
  }
  int connect_wait_ms() const {
    // Same rule with a floor of 250 ms: a 200 ms heartbeat gives 250 ms.
    return std::max(250, std::min(opt_.connect_timeout_ms, opt_.heartbeat_ms / 4));
  }
  void event(const std::string& text) const {
    if (on_event_) on_event_(text);
  }
  // Counts under the lock but calls the handler without it held, on the worker thread.
  void report(const GroupTelegram& t) {
    {
      std::lock_guard lock(mu_);
      ++stats_.received;
    }
    if (on_telegram_) on_telegram_(t);
  }
  // The member pointer picks the counter, e.g. &LinkStats::repeats.
  void count(uint64_t LinkStats::*field) {
    std::lock_guard lock(mu_);
    ++(stats_.*field);
  }
  bool stopping() const {
    std::lock_guard lock(mu_);
    return stopping_;
  }
  std::shared_ptr<Pending> front_pending() {
    std::lock_guard lock(mu_);
    return queue_.empty() ? nullptr : queue_.front();
  }
  // Pops the entry only if it is still at the front; an empty Status means success and counts as
  // sent.
  void finish(const std::shared_ptr<Pending>& p, Status result) {
    std::lock_guard lock(mu_);
    if (!queue_.empty() && queue_.front() == p) queue_.pop_front();
    p->done = true;
    p->result = std::move(result);
    if (!p->result) ++stats_.sent;
    done_cv_.notify_all();
  }
  // Sends that waited too long for a connection.
  void expire_pending(const std::string& why) {
    // Only expired entries at the front are removed. Every deadline is enqueue time plus the same
    // fixed offset, so deadlines never decrease along the queue and the front-first scan finds
    // them all.
    std::lock_guard lock(mu_);
    const auto now = Clock::now();
    while (!queue_.empty() && queue_.front()->deadline <= now) {
      auto p = queue_.front();
      queue_.pop_front();
      p->done = true;
      p->result = make_error(where() + ": " + telegram_text(p->telegram) + " not sent: " + why);
    }
    done_cv_.notify_all();
  }
  // The caller holds mu_.
  void fail_all_locked(const std::string& why) {
    for (auto& p : queue_) {
      p->done = true;
      p->result = make_error(why);
    }
    queue_.clear();
    done_cv_.notify_all();
  }
  void run_thread(std::function<void()> body) {
    running_ = true;
    thread_ = std::thread(std::move(body));
  }

  LinkOptions opt_;
  TelegramHandler on_telegram_;
  EventHandler on_event_;
  Socket sock_;
  // Atomics, read by callers' threads without mu_.
  std::atomic<bool> connected_{false};
  std::atomic<uint16_t> address_{0};
  mutable std::mutex mu_;
  std::condition_variable done_cv_;
  // Guarded by mu_, like stats_, running_ and stopping_.
  std::deque<std::shared_ptr<Pending>> queue_;
  LinkStats stats_;
  bool running_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// ---- tunnelling ---------------------------------------------------------------------------------

class Tunnel final : public LinkBase {
 public:
  using LinkBase::LinkBase;
  // The subclass's own destructor stops the link, so the disconnect in Tunnel::stop still has
  // Tunnel's members.
  ~Tunnel() override { stop(); }

  // Resolves the server and the local address and binds, then connects synchronously before
  // starting the thread; on any failure no thread is started.
  Status start() override {
    auto ip = parse_ipv4(opt_.host);
    if (!ip) return make_error(where() + ": not an IPv4 address");
    server_ = sockaddr_of({*ip, opt_.port});
    if (auto e = sock_.open(where())) return e;
    // The local address: the one given, or the one the system routes to the server by.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (!opt_.local_ip.empty()) {
      auto lip = parse_ipv4(opt_.local_ip);
      if (!lip) return make_error(opt_.local_ip + ": not an IPv4 address");
      local = sockaddr_of({*lip, 0});
    } else {
      // connect on a UDP socket sends nothing; it only has the system pick a route, whose source
      // address getsockname then reports. The port is zeroed so bind picks a free one.
      const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      socklen_t len = sizeof local;
      const bool found =
          probe >= 0 &&
          ::connect(probe, reinterpret_cast<const sockaddr*>(&server_), sizeof server_) == 0 &&
          ::getsockname(probe, reinterpret_cast<sockaddr*>(&local), &len) == 0;
      if (probe >= 0) ::close(probe);
      if (!found) return make_error(where() + ": no route to the server: " + errno_text(errno));
      local.sin_port = 0;
    }
    if (::bind(sock_.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
      return make_error(where() + ": cannot bind a local UDP port: " + errno_text(errno));
    // Learns the port that bind chose; local_ goes into every HPAI so the server answers there.
    socklen_t len = sizeof local;
    ::getsockname(sock_.fd(), reinterpret_cast<sockaddr*>(&local), &len);
    local_ = endpoint_of(local);

    // The first connection gets the full connect_timeout_ms; reconnects in loop use the shorter
    // connect_wait_ms.
    if (auto e = connect_tunnel(opt_.connect_timeout_ms)) return e;
    run_thread([this] { loop(); });
    return std::nullopt;
  }

  // LinkBase::stop joins the worker first, so this thread has the socket to itself for the
  // disconnect.
  void stop() override {
    LinkBase::stop();
    if (connected_ && sock_.fd() >= 0) {
      // Tell the server, and give it a moment to answer; nothing depends on the answer.
      send_frame(DisconnectRequest{channel_, local_});
      // Waits at most min(ack timeout, 500 ms); other frames read meanwhile are ignored.
      const auto until = Clock::now() + milliseconds(std::min(ack_timeout_ms(), 500));
      while (sock_.wait(until)) {
        sockaddr_in from{};
        auto d = sock_.receive(from);
        if (!d) continue;
        auto f = read_frame(*d);
        if (f && std::holds_alternative<DisconnectResponse>(*f)) break;
      }
      connected_ = false;
    }
  }

 private:
  // Control frames go to server_, the address the server was reached at; tunnelling acknowledges
  // go to data_addr_.
  bool send_frame(const Frame& f) { return sock_.send_to(write_frame(f), server_); }

  // Sends a connection request and waits for its answer.
  Status connect_tunnel(int wait_ms) {
    // A single request per call, not repeated within the wait; frames other than a ConnectResponse
    // are read and dropped.
    const auto until = Clock::now() + milliseconds(wait_ms);
    // The same local endpoint serves as both control and data endpoint.
    if (!send_frame(ConnectRequest{local_, local_}))
      return make_error(where() +
                        ": the connection request could not be sent: " + errno_text(errno));
    while (Clock::now() < until) {
      if (stopping()) return make_error(where() + ": closed while connecting");
      if (!sock_.wait(until)) continue;
      sockaddr_in from{};
      auto d = sock_.receive(from);
      if (!d) continue;
      auto f = accept(*d, from);
      if (!f) continue;
      if (auto* r = std::get_if<ConnectResponse>(&*f)) {
        if (r->status != kNoError)
          return make_error(where() +
                            ": the server refused the connection: " + status_text(r->status));
        // Both sequence counters restart at 0 for the new channel.
        channel_ = r->channel;
        send_seq_ = 0;
        recv_seq_ = 0;
        address_ = r->individual_address;
        // A server that answers 0.0.0.0 means: where the request came from.
        data_ = r->data.ip == std::array<uint8_t, 4>{} ? endpoint_of(server_) : r->data;
        // Acknowledges of the server's tunnelling requests are sent here.
        data_addr_ = sockaddr_of(data_);
        connected_ = true;
        count(&LinkStats::connects);
        // The heartbeat period counts from the moment of connecting.
        last_heartbeat_ = Clock::now();
        heartbeat_sent_ = false;
        event("connected to " + where() + ", channel " + std::to_string(channel_) + ", as " +
              individual_address_text(r->individual_address));
        return std::nullopt;
      }
    }
    return make_error(where() + ": no answer to the connection request within " +
                      std::to_string(wait_ms) + " ms");
  }

  // A datagram's frame when it comes from the server; strangers and unreadable frames are
  // counted and dropped.
  std::optional<Frame> accept(const std::vector<uint8_t>& d, const sockaddr_in& from) {
    // Only the IP is compared, not the port, so answers from the server's data endpoint are
    // accepted too.
    if (from.sin_addr.s_addr != server_.sin_addr.s_addr) {
      count(&LinkStats::dropped_frames);
      return std::nullopt;
    }
    auto f = read_frame(d);
    if (!f) {
      count(&LinkStats::dropped_frames);
      return std::nullopt;
    }
    return std::move(*f);
  }

  // The connection is gone. No disconnect request goes out: after a restart the server may have
  // given our channel number to another client, and a server that does not check who asks (knxd
  // 0.14) would close that client's tunnel. A server that still holds our old channel drops it
  // when its heartbeat stops.
  void lost(const std::string& why) {
    connected_ = false;
    event(where() + ": " + why + "; connecting again");
    // This only drops the reference: the entry stays queued and is sent again after reconnecting,
    // unless its deadline expires it first.
    outstanding_.reset();
  }

  void loop() {
    // Starts at now, so the first reconnect after a loss is immediate; only a failed attempt
    // pushes it out.
    auto retry_at = Clock::now();
    while (!stopping()) {
      if (!connected_) {
        expire_pending("not connected");
        if (Clock::now() < retry_at) {
          sock_.wait(retry_at);
          // Frames arriving here belong to no live connection and are counted as dropped.
          drain_while_disconnected();
          continue;
        }
        // The attempt itself waits up to connect_wait_ms, then the pause adds the same again: 250
        // ms trying, 250 ms waiting.
        if (auto e = connect_tunnel(connect_wait_ms())) {
          retry_at = Clock::now() + milliseconds(connect_wait_ms());
          if (!stopping()) event(e->message);
        }
        continue;
      }
      // A telegram to send, when none waits for its acknowledge.
      if (!outstanding_) {
        // Telegrams go out strictly one at a time, in queue order; the entry stays in the queue
        // until finish pops it.
        if (auto p = front_pending()) {
          outstanding_ = p;
          attempts_ = 0;
          send_request();
        }
      }
      // Example with heartbeat 1000 ms and ack wait 250 ms: requests go out at 1000, 1250 and 1500
      // ms; with no answer, the connection is lost at 1750 ms.
      const auto heartbeat_due =
          heartbeat_sent_ ? heartbeat_deadline_ : last_heartbeat_ + milliseconds(opt_.heartbeat_ms);
      auto until = heartbeat_due;
      if (outstanding_) until = std::min(until, ack_deadline_);
      if (sock_.wait(until)) {
        sockaddr_in from{};
        while (auto d = sock_.receive(from)) {
          if (auto f = accept(*d, from)) handle(*f);
          // Stops reading once a frame has ended the connection.
          if (!connected_) break;
        }
      }
      if (!connected_) continue;
      const auto now = Clock::now();
      if (outstanding_ && now >= ack_deadline_) {
        // attempts_ counts sends: 1 after the first, 2 after the repeat. At the second deadline
        // the telegram fails and the connection is treated as lost.
        if (attempts_ < 2) {
          count(&LinkStats::repeats);
          send_request();
        } else {
          auto p = outstanding_;
          const std::string what = telegram_text(p->telegram);
          lost("no acknowledge for " + what + " (sent twice)");
          // lost has already reset outstanding_; finish removes p from the front of the queue.
          finish(p, make_error(where() + ": no acknowledge for " + what + " (sent twice)"));
          continue;
        }
      }
      if (now >= heartbeat_due) {
        if (!heartbeat_sent_) {
          heartbeat_sent_ = true;
          heartbeat_tries_ = 0;
        }
        if (heartbeat_tries_ >= 3) {
          lost("no answer to the connection-state request (3 tries)");
          continue;
        }
        ++heartbeat_tries_;
        send_frame(ConnectionStateRequest{channel_, local_});
        heartbeat_deadline_ = now + milliseconds(ack_timeout_ms());
      }
    }
  }

  void drain_while_disconnected() {
    sockaddr_in from{};
    while (auto d = sock_.receive(from))
      count(&LinkStats::dropped_frames);
  }

  void send_request() {
    GroupTelegram& t = outstanding_->telegram;
    // Written into the queued telegram, so repeats and error text carry the tunnel's address.
    if (t.source == 0) t.source = address_;
    ++attempts_;
    // A repeat reuses send_seq_; only an acknowledge advances it.
    send_frame(TunnellingRequest{channel_, send_seq_, cemi_of(t, kLDataReq)});
    ack_deadline_ = Clock::now() + milliseconds(ack_timeout_ms());
  }

  void handle(const Frame& f) {
    if (auto* req = std::get_if<TunnellingRequest>(&f)) {
      if (req->channel != channel_) {
        count(&LinkStats::dropped_frames);
        return;
      }
      if (req->sequence == recv_seq_) {
        // Acknowledged before being reported, and acknowledged even when it is not an L_Data.ind,
        // so the server's sequence moves on; only indications reach the handler.
        sock_.send_to(write_frame(TunnellingAck{channel_, req->sequence, kNoError}), data_addr_);
        ++recv_seq_;
        if (req->cemi.code == kLDataInd) {
          if (auto t = telegram_of(req->cemi)) report(*t);
        }
      } else if (req->sequence == static_cast<uint8_t>(recv_seq_ - 1)) {
        // The server did not hear our acknowledge and sent it again: acknowledge, not report.
        sock_.send_to(write_frame(TunnellingAck{channel_, req->sequence, kNoError}), data_addr_);
        count(&LinkStats::duplicates);
      } else {
        lost("a tunnelling request of sequence " + std::to_string(req->sequence) + " where " +
             std::to_string(recv_seq_) + " was due (the server has restarted)");
      }
    } else if (auto* ack = std::get_if<TunnellingAck>(&f)) {
      // An acknowledge while nothing is outstanding is counted as dropped.
      if (ack->channel != channel_ || !outstanding_) {
        count(&LinkStats::dropped_frames);
        return;
      }
      if (ack->sequence == send_seq_) {
        auto p = outstanding_;
        outstanding_.reset();
        ++send_seq_;
        if (ack->status == kNoError) {
          finish(p, std::nullopt);
        } else {
          const std::string why =
              "the server refused " + telegram_text(p->telegram) + ": " + status_text(ack->status);
          finish(p, make_error(where() + ": " + why));
          lost(why);
        }
      } else if (ack->sequence == static_cast<uint8_t>(send_seq_ - 1)) {
        count(&LinkStats::duplicates);  // a late acknowledge of the previous one
      } else {
        lost("an acknowledge of sequence " + std::to_string(ack->sequence) + " where " +
             std::to_string(send_seq_) + " was due (the server has restarted)");
        // The telegram stays queued and goes out on the new connection.
      }
    } else if (auto* st = std::get_if<ConnectionStateResponse>(&f)) {
      // A state answer for another channel is ignored without being counted.
      if (st->channel != channel_) return;
      if (st->status != kNoError) {
        lost("the connection-state answer is " + status_text(st->status));
        return;
      }
      // Any answer ends the current round of retries, whichever try it answers.
      heartbeat_sent_ = false;
      last_heartbeat_ = Clock::now();
      count(&LinkStats::heartbeats);
    } else if (auto* dr = std::get_if<DisconnectRequest>(&f)) {
      if (dr->channel != channel_) return;
      // Answered to the control endpoint; any outstanding telegram stays queued for the next
      // connection.
      sock_.send_to(write_frame(DisconnectResponse{channel_, kNoError}), server_);
      connected_ = false;
      outstanding_.reset();
      event(where() + ": the server closed the connection; connecting again");
    } else {
      count(&LinkStats::dropped_frames);
    }
  }

  sockaddr_in server_{};
  Endpoint local_;
  Endpoint data_;
  sockaddr_in data_addr_{};
  uint8_t channel_ = 0;
  // Sequence of the request now outstanding, or of the next one.
  uint8_t send_seq_ = 0;
  // Sequence expected next from the server; it wraps from 255 to 0.
  uint8_t recv_seq_ = 0;
  std::shared_ptr<Pending> outstanding_;
  int attempts_ = 0;
  Clock::time_point ack_deadline_;
  Clock::time_point last_heartbeat_;
  Clock::time_point heartbeat_deadline_;
  // True while a state request waits for its answer; it switches heartbeat_due between the period
  // and the retry deadline.
  bool heartbeat_sent_ = false;
  int heartbeat_tries_ = 0;
};

// ---- routing ------------------------------------------------------------------------------------

class Router final : public LinkBase {
 public:
  using LinkBase::LinkBase;
  ~Router() override { stop(); }

  // No handshake: the link counts as connected as soon as it has joined the group.
  Status start() override {
    const std::string at = "224.0.23.12:" + std::to_string(opt_.port);
    if (auto e = sock_.open(at)) return e;
    in_addr iface{};
    iface.s_addr = htonl(INADDR_ANY);
    if (!opt_.routing_interface.empty()) {
      auto ip = parse_ipv4(opt_.routing_interface);
      if (!ip) return make_error(opt_.routing_interface + ": not an IPv4 address");
      std::memcpy(&iface.s_addr, ip->data(), 4);
    }
    const int one = 1;
    ::setsockopt(sock_.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // Bound to any address on the port, so datagrams sent to the group on that port arrive.
    any.sin_port = htons(opt_.port);
    if (::bind(sock_.fd(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0)
      return make_error(at + ": cannot bind port " + std::to_string(opt_.port) + ": " +
                        errno_text(errno));
    ip_mreq mreq{};
    std::memcpy(&mreq.imr_multiaddr.s_addr, kRoutingGroup.data(), 4);
    // INADDR_ANY leaves the choice of interface to the system.
    mreq.imr_interface = iface;
    if (::setsockopt(sock_.fd(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0)
      return make_error(at + ": cannot join the multicast group: " + errno_text(errno));
    ::setsockopt(sock_.fd(), IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof iface);
    const unsigned char loop_on = 1;  // other routers of this machine hear us
    ::setsockopt(sock_.fd(), IPPROTO_IP, IP_MULTICAST_LOOP, &loop_on, sizeof loop_on);
    group_ = sockaddr_of({kRoutingGroup, opt_.port});
    connected_ = true;
    count(&LinkStats::connects);
    event("routing on " + at);
    run_thread([this] { loop(); });
    return std::nullopt;
  }

 private:
  // Sends everything queued, then waits at most one second and reads every datagram waiting; a
  // send() wakes the wait early.
  void loop() {
    while (!stopping()) {
      while (auto p = front_pending()) {
        // Copied, so the text remains for the error after finish.
        GroupTelegram t = p->telegram;
        auto bytes = write_frame(RoutingIndication{cemi_of(t, kLDataInd)});
        const bool ok = sock_.send_to(bytes, group_);
        // Exact bytes are remembered for matching the echo; at most 64 are kept, the oldest
        // dropped first.
        if (ok) own_.push_back(bytes);
        if (own_.size() > 64) own_.pop_front();
        // Routing has no acknowledge, so a completed sendto counts as sent.
        finish(p, ok ? Status{}
                     : Status{make_error("224.0.23.12: " + telegram_text(t) +
                                         " not sent: " + errno_text(errno))});
      }
      if (!sock_.wait(Clock::now() + milliseconds(1000))) continue;
      sockaddr_in from{};
      while (auto d = sock_.receive(from)) {
        // Our own indications come back (the loop is on): each is dropped once.
        auto own = std::find(own_.begin(), own_.end(), *d);
        if (own != own_.end()) {
          own_.erase(own);
          continue;
        }
        auto f = read_frame(*d);
        const auto* ri = f ? std::get_if<RoutingIndication>(&*f) : nullptr;
        if (!ri) {
          count(&LinkStats::dropped_frames);
          continue;
        }
        // Any accepted L_Data code is reported here, unlike the tunnel, which reports only
        // L_Data.ind.
        if (auto t = telegram_of(ri->cemi)) report(*t);
      }
    }
  }

  sockaddr_in group_{};
  std::deque<std::vector<uint8_t>> own_;
};

}  // namespace

// Nothing is opened until start().
std::unique_ptr<GroupLink> make_tunnel(LinkOptions options, GroupLink::TelegramHandler on_telegram,
                                       GroupLink::EventHandler on_event) {
  return std::make_unique<Tunnel>(std::move(options), std::move(on_telegram), std::move(on_event));
}

std::unique_ptr<GroupLink> make_router(LinkOptions options, GroupLink::TelegramHandler on_telegram,
                                       GroupLink::EventHandler on_event) {
  return std::make_unique<Router>(std::move(options), std::move(on_telegram), std::move(on_event));
}

Status parse_heartbeat(std::string_view text, LinkOptions& options) {
  int v = 0;
  // The whole text must be digits: "1500ms" stops at 'm' and is refused; "-5" parses but fails the
  // range.
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || v < 100 ||
      v > 120000) {
    return make_error("--knx-heartbeat \"" + std::string(text) +
                      "\": not a number of milliseconds from 100 to 120000");
  }
  options.heartbeat_ms = v;
  return std::nullopt;
}

Status parse_server(std::string_view text, LinkOptions& options) {
  std::string host(text);
  uint16_t port = kDefaultPort;
  // Splits at the last colon; without one the default port 3671 is used. A text ending in ":3700"
  // gives port 3700, and one ending in ":" is refused for its empty port.
  const auto colon = text.rfind(':');
  if (colon != std::string_view::npos) {
    host = std::string(text.substr(0, colon));
    const std::string_view p = text.substr(colon + 1);
    unsigned v = 0;
    auto r = std::from_chars(p.data(), p.data() + p.size(), v);
    if (p.empty() || r.ec != std::errc() || r.ptr != p.data() + p.size() || v == 0 || v > 65535)
      return make_error("\"" + std::string(text) + "\": the port is not a number from 1 to 65535");
    port = static_cast<uint16_t>(v);
  }
  // Only an IPv4 literal is accepted; host names are not resolved.
  if (!parse_ipv4(host)) return make_error("\"" + std::string(text) + "\": not an IPv4 address");
  options.host = host;
  options.port = port;
  return std::nullopt;
}

}  // namespace orv::knxnet
