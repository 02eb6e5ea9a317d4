/*
 * Runs a loaded configuration as a Modbus TCP slave on libmodbus and passes group values and
 * telegrams between it and the KNX side. run_image reads the configuration, opens the listener and
 * the register mapping, and only then creates the twin::Twin; stop tears all of that down and logs
 * the counters. The owner calls add_poll_fds, polls, then calls handle, which routes each readable
 * descriptor to the bus, to accept_client or to receive. next_deadline and tick drive the twin's
 * timers and delayed answers. Every request ends in answer, which settles register ranges with the
 * twin before modbus_reply builds the frame from mapping_.
 */
#include "twin_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/formats/formats.h"
#include "core/util/byte_order.h"

namespace orv::sim {
namespace {

// More connections than a site's PLCs and panels would open are refused at once.
constexpr std::size_t kMaxClients = 64;

std::string ip_text(uint32_t address) {
  in_addr a{};
  a.s_addr = htonl(address);
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

// Writes each byte as two hex digits separated by spaces, so bytes 0x01, 0xA0 give "01 A0", or
// "short 01 A0" in short form; no bytes give "(none)". buf holds two digits and the terminating
// NUL.
std::string payload_text(const twin::Payload& p) {
  std::string s;
  char buf[4];
  for (uint8_t b : p.bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return (p.short_form ? "short " : "") + (s.empty() ? std::string("(none)") : s);
}

}  // namespace

// The generator is seeded from the option seed mixed with a fixed constant, so the same seed
// repeats the same sequence of dropped answers.
TwinServer::TwinServer(TwinOptions options, Log log)
    : options_(options), log_(std::move(log)), rng_(options_.seed ^ 0x7477696EULL) {}

TwinServer::~TwinServer() {
  stop();
}

// Every member is reset after release, so stop can run more than once, from run_image and again
// from the destructor. Pending answers are cleared together with the clients so that none is later
// sent to a closed descriptor.
void TwinServer::stop() {
  for (int fd : clients_)
    ::close(fd);
  clients_.clear();
  pending_.clear();
  if (ctx_) {
    modbus_free(ctx_);
    ctx_ = nullptr;
  }
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    listen_fd_ = -1;
  }
  if (mapping_) {
    modbus_mapping_free(mapping_);
    mapping_ = nullptr;
  }
  // The summary is logged only when a configuration ran, and before twin_ is reset, because the
  // refusal count comes from the twin.
  if (twin_) {
    log_("configuration stopped: " + std::to_string(answered_) + " Modbus answers sent, " +
         std::to_string(dropped_) + " dropped on purpose, " + std::to_string(twin_->refused()) +
         " values refused");
  }
  twin_.reset();
  answered_ = dropped_ = 0;
}

// The configuration is read before stop, so an image without one still stops what ran. That case
// is only logged and returns no error; errors are kept for a port of 0 and libmodbus failures.
Status TwinServer::run_image(std::span<const uint8_t> image) {
  auto configuration = twin::read_configuration(image);
  stop();
  if (!configuration) {
    log_("no configuration runs: " + configuration.error().message);
    return std::nullopt;
  }
  // The port option overrides the slave port of the configuration.
  port_ = options_.modbus_port.value_or(configuration->slave_port);
  const std::string ip = ip_text(options_.address);
  if (port_ == 0) return make_error("the Modbus TCP slave port of the configuration is 0");
  ctx_ = modbus_new_tcp(ip.c_str(), port_);
  // Only holding and input registers are mapped, kAreaRegisters of each starting at address 0, so
  // a register address is its index in the tables.
  mapping_ = modbus_mapping_new_start_address(0, 0, 0, 0, 0, twin::kAreaRegisters, 0,
                                              twin::kAreaRegisters);
  if (!ctx_ || !mapping_) {
    stop();
    return make_error(std::string("libmodbus: ") + modbus_strerror(errno));
  }
  // The backlog of pending connections is 16.
  listen_fd_ = modbus_tcp_listen(ctx_, 16);
  if (listen_fd_ < 0) {
    const std::string why = modbus_strerror(errno);
    stop();
    return make_error("the Modbus TCP slave cannot listen on " + ip + ":" + std::to_string(port_) +
                      ": " + why);
  }
  ::fcntl(listen_fd_, F_SETFL, ::fcntl(listen_fd_, F_GETFL) | O_NONBLOCK);
  ::fcntl(listen_fd_, F_SETFD, FD_CLOEXEC);
  // A client that stops in the middle of a request holds the others up at most this long.
  modbus_set_byte_timeout(ctx_, 0, 500000);

  const auto& c = *configuration;
  std::string diag = c.diagnostic ? "status word in register " + std::to_string(*c.diagnostic)
                                  : std::string("no diagnostic register");
  log_("configuration runs: " + std::to_string(c.objects.size()) + " KNX objects, Modbus TCP " +
       "slave on " + ip + ":" + std::to_string(port_) + " (" +
       std::to_string(twin::kAreaRegisters) + " holding registers, " +
       (options_.order == twin::RegisterOrder::HighFirst ? "high byte first" : "low byte first") +
       "), " + diag);
  for (const auto& line : c.skipped)
    log_("  not run: " + line);
  // The twin is created last, so running() stays false after any earlier failure.
  twin_ = std::make_unique<twin::Twin>(std::move(*configuration), options_.order);
  return std::nullopt;
}

// handle matches entries by descriptor, not by position, so the order here does not matter to it.
void TwinServer::add_poll_fds(std::vector<pollfd>& fds) const {
  if (bus_.fd >= 0) fds.push_back({bus_.fd, POLLIN, 0});
  if (listen_fd_ >= 0) fds.push_back({listen_fd_, POLLIN, 0});
  for (int fd : clients_)
    fds.push_back({fd, POLLIN, 0});
}

// POLLHUP and POLLERR count as readable, so a client that hung up reaches receive, whose failing
// read closes it. Client membership is checked against clients_ at that moment, so a client closed
// earlier in the same pass is skipped.
void TwinServer::handle(std::span<const pollfd> fds) {
  for (const pollfd& p : fds) {
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    // The bus descriptor is only served when a take function is attached.
    if (p.fd == bus_.fd && bus_.take) {
      for (const BusValue& v : bus_.take())
        on_group_value(v.destination, v.payload);
    } else if (p.fd == listen_fd_) {
      accept_client();
    } else if (std::find(clients_.begin(), clients_.end(), p.fd) != clients_.end()) {
      receive(p.fd);
    }
  }
}

// The listener is non-blocking, so the loop takes every waiting connection and ends when accept4
// fails. Connections beyond kMaxClients are accepted and closed at once instead of being left in
// the backlog.
void TwinServer::accept_client() {
  while (true) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    if (clients_.size() >= kMaxClients) {
      log_("Modbus connection refused: already " + std::to_string(kMaxClients) + " clients");
      ::close(fd);
      continue;
    }
    // TCP_NODELAY sends each short reply immediately instead of holding it back to merge with
    // later data.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    clients_.push_back(fd);
    if (options_.verbose) log_("Modbus client connected");
  }
}

void TwinServer::close_client(int fd) {
  ::close(fd);
  clients_.erase(std::remove(clients_.begin(), clients_.end(), fd), clients_.end());
  // Delayed answers for this descriptor are dropped, so a later connection that gets the same
  // descriptor number never receives an answer to an earlier connection's query.
  std::erase_if(pending_, [fd](const Pending& p) { return p.fd == fd; });
  if (options_.verbose) log_("Modbus client disconnected");
}

// One libmodbus context serves every client; modbus_set_socket points it at this one before
// reading. A failed read closes the client, and a reset by the peer is not logged.
void TwinServer::receive(int fd) {
  uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  modbus_set_socket(ctx_, fd);
  const int n = modbus_receive(ctx_, query);
  if (n < 0) {
    if (errno != ECONNRESET && options_.verbose) {
      log_(std::string("Modbus connection closed: ") + modbus_strerror(errno));
    }
    close_client(fd);
    return;
  }
  // A zero length gives nothing to answer.
  if (n == 0) return;
  const std::span<const uint8_t> q(query, static_cast<std::size_t>(n));
  // With a delay, the query is copied, because query is a local buffer, and queued with its due
  // time for tick.
  if (options_.modbus_delay_ms > 0) {
    pending_.push_back({twin::Clock::now() + std::chrono::milliseconds(options_.modbus_delay_ms),
                        fd, std::vector<uint8_t>(q.begin(), q.end())});
    return;
  }
  answer(fd, q);
}

// The header length h puts the function code at q[h], the first address at q[h+1..h+2] and the
// count or value at q[h+3..h+4], all big-endian. A request too short for a field reads that field
// as 0.
void TwinServer::answer(int fd, std::span<const uint8_t> q) {
  if (!twin_) return;
  modbus_set_socket(ctx_, fd);
  const auto h = static_cast<std::size_t>(modbus_get_header_length(ctx_));
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  // The drop is decided first, but the request is still fully processed: writes reach the twin and
  // its telegrams are sent, and only the reply is withheld. With modbus_drop 0.25, about one reply
  // in four is withheld.
  const bool drop = options_.modbus_drop > 0 && chance(rng_) < options_.modbus_drop;
  enum class Outcome { Reply, IllegalAddress, IllegalFunction } outcome = Outcome::Reply;
  const uint8_t function = q.size() > h ? q[h] : 0;
  const uint16_t first = q.size() >= h + 3 ? load_be16(&q[h + 1]) : 0;
  const uint16_t count = q.size() >= h + 5 ? load_be16(&q[h + 3]) : 0;
  const uint64_t refused_before = twin_->refused();
  std::vector<twin::Telegram> telegrams;
  switch (function) {
    case MODBUS_FC_READ_HOLDING_REGISTERS:
    case MODBUS_FC_READ_INPUT_REGISTERS: {
      // An out-of-range count leaves the outcome at Reply, so modbus_reply itself sends the
      // exception.
      if (count < 1 || count > MODBUS_MAX_READ_REGISTERS) break;  // libmodbus answers 3
      std::vector<uint16_t>& values = registers_;
      if (!twin_->read_registers(first, count, values)) {
        outcome = Outcome::IllegalAddress;
        break;
      }
      uint16_t* table = function == MODBUS_FC_READ_HOLDING_REGISTERS
                            ? mapping_->tab_registers
                            : mapping_->tab_input_registers;
      // The twin's values are copied into the table that modbus_reply reads, so the reply carries
      // them for either read function.
      std::copy(values.begin(), values.end(), table + first);
      break;
    }
    case MODBUS_FC_WRITE_SINGLE_REGISTER: {
      // For this function the field read as count is the value to write.
      const uint16_t value = count;  // the field after the address
      if (!twin_->write_registers(first, std::span(&value, 1), telegrams)) {
        outcome = Outcome::IllegalAddress;
      }
      break;
    }
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS: {
      // libmodbus has read exactly the byte count the request gives; a count that disagrees
      // with it, or is out of range, is its exception 3.
      if (count < 1 || count > MODBUS_MAX_WRITE_REGISTERS || q.size() < h + 6 ||
          q[h + 5] != 2 * count || q.size() < h + 6 + std::size_t{2} * count) {
        break;
      }
      std::vector<uint16_t> values(count);
      for (std::size_t i = 0; i < count; ++i)
        values[i] = load_be16(&q[h + 6 + 2 * i]);
      if (!twin_->write_registers(first, values, telegrams)) outcome = Outcome::IllegalAddress;
      break;
    }
    default:
      outcome = Outcome::IllegalFunction;
  }
  // The refusal counter is compared with its value before the request, so only refusals caused by
  // this request are logged.
  note_refusals(refused_before);
  send_telegrams(telegrams);
  if (drop) {
    ++dropped_;
    if (options_.verbose) log_("Modbus answer dropped on purpose");
    return;
  }
  int rc = 0;
  switch (outcome) {
    case Outcome::Reply:
      rc = modbus_reply(ctx_, q.data(), static_cast<int>(q.size()), mapping_);
      break;
    case Outcome::IllegalAddress:
      rc = modbus_reply_exception(ctx_, q.data(), MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
      break;
    case Outcome::IllegalFunction:
      rc = modbus_reply_exception(ctx_, q.data(), MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
      break;
  }
  // A reply that cannot be sent closes the client; answered_ counts only replies that went out.
  if (rc < 0) {
    close_client(fd);
    return;
  }
  ++answered_;
}

// Each telegram is logged when verbose or when there is no KNX side, which is then marked in the
// line. It is passed on only when send_ is set.
void TwinServer::send_telegrams(const std::vector<twin::Telegram>& telegrams) {
  for (const twin::Telegram& t : telegrams) {
    if (options_.verbose || !send_) {
      const char* kind = t.kind == twin::Telegram::Kind::Read    ? "GroupValueRead"
                         : t.kind == twin::Telegram::Kind::Write ? "GroupValueWrite"
                                                                 : "GroupValueResponse";
      log_(std::string(kind) + " " + Format_KNX_Address(t.source, false) + " -> " +
           Format_KNX_Address(t.destination, true) + ": " + payload_text(t.payload) +
           (send_ ? "" : " (no KNX side)"));
    }
    if (send_) send_(t);
  }
}

void TwinServer::note_refusals(uint64_t before) {
  // When several values were refused, only the text of the last refusal is logged.
  if (twin_ && twin_->refused() != before) log_("value refused: " + twin_->last_refusal());
}

void TwinServer::on_group_value(uint16_t destination, const twin::Payload& payload) {
  if (!twin_) return;
  const uint64_t before = twin_->refused();
  const std::size_t n = twin_->on_group_value(destination, payload);
  note_refusals(before);
  if (options_.verbose) {
    log_("group value " + Format_KNX_Address(destination, true) + ": " + payload_text(payload) +
         ", " + std::to_string(n) + " objects written");
  }
}

// Gives the earlier of the twin's next due time and the earliest pending answer, and nothing when
// neither exists.
std::optional<twin::Clock::time_point> TwinServer::next_deadline() const {
  std::optional<twin::Clock::time_point> next;
  if (twin_) next = twin_->next_due();
  for (const Pending& p : pending_) {
    if (!next || p.due < *next) next = p.due;
  }
  return next;
}

void TwinServer::tick() {
  if (!twin_) return;
  // The connection state is updated before due work runs, so the telegrams and the status word
  // produced below see it.
  if (bus_.connected) twin_->set_knx_connected(bus_.connected());
  if (bus_.lost && bus_.lost()) twin_->note_knx_lost();
  const auto now = twin::Clock::now();
  const uint64_t before = twin_->refused();
  send_telegrams(twin_->due(now));
  note_refusals(before);
  // Every entry gets the same delay added at the time it is queued, so entries sit in due order
  // and checking the front suffices.
  while (!pending_.empty() && pending_.front().due <= now) {
    // The entry is moved out and popped before answer, because answer can call close_client, which
    // erases from pending_.
    const Pending p = std::move(pending_.front());
    pending_.pop_front();
    answer(p.fd, p.query);
  }
}

}  // namespace orv::sim
