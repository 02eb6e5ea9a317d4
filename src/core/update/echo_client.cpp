#include "core/update/echo_client.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/update/updater_params.h"
#include "core/util/byte_order.h"

#if defined(__unix__) || defined(__APPLE__)
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#define ORV_HAVE_POSIX_ICMP 1
#endif

namespace orv {
namespace {

constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;
constexpr std::size_t kIcmpHeader = 8;

// True when the text can only be meant as a dotted address: digits, dots and blanks.
[[maybe_unused]] bool looks_numeric(std::string_view host) {
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == ' ' || c == '\t';
  });
}

}  // namespace

uint16_t icmp_checksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2)
    sum += load_be16(bytes.data() + i);
  if (i < bytes.size()) sum += static_cast<uint32_t>(bytes[i]) << 8;
  while (sum >> 16)
    sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum & 0xFFFF);
}

std::string build_echo_request(uint16_t identifier, uint16_t sequence, std::string_view payload) {
  std::string packet(kIcmpHeader + payload.size(), '\0');
  packet[0] = static_cast<char>(kEchoRequest);
  packet[1] = 0;
  auto* bytes = reinterpret_cast<uint8_t*>(packet.data());
  store_be16(bytes + 4, identifier);
  store_be16(bytes + 6, sequence);
  std::copy(payload.begin(), payload.end(), packet.begin() + kIcmpHeader);
  store_be16(bytes + 2, icmp_checksum(std::span<const uint8_t>(bytes, packet.size())));
  return packet;
}

std::optional<std::size_t> match_echo_reply(std::span<const uint8_t> packet, bool with_ip_header,
                                            std::optional<uint16_t> identifier, uint16_t sequence) {
  std::size_t at = 0;
  if (with_ip_header) {
    if (packet.size() < 20 || (packet[0] >> 4) != 4) return std::nullopt;
    at = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
    if (at < 20) return std::nullopt;
  }
  if (packet.size() < at + kIcmpHeader) return std::nullopt;
  const auto icmp = packet.subspan(at);
  if (icmp[0] != kEchoReply || icmp[1] != 0) return std::nullopt;
  if (identifier && load_be16(icmp.data() + 4) != *identifier) return std::nullopt;
  if (load_be16(icmp.data() + 6) != sequence) return std::nullopt;
  return icmp.size() - kIcmpHeader;
}

namespace {

bool is_permission(int err) {
  return err == EPERM || err == EACCES;
}

EchoResult failure(EchoOutcome outcome, std::string detail) {
  EchoResult r;
  r.outcome = outcome;
  r.detail = std::move(detail);
  return r;
}

}  // namespace

EchoResult socket_refused(int datagram_errno, int raw_errno) {
  std::string reasons;
  std::string detail;
  bool permission = datagram_errno != 0 || raw_errno != 0;
  if (datagram_errno != 0) {
    reasons = std::string("ICMP datagram socket: ") + std::strerror(datagram_errno);
    detail = "ICMP datagram socket refused (" + std::string(std::strerror(datagram_errno)) +
             "; the process's group is not in net.ipv4.ping_group_range)";
    permission = permission && is_permission(datagram_errno);
  }
  if (raw_errno != 0) {
    if (!reasons.empty()) reasons += ", ";
    if (!detail.empty()) detail += ", ";
    reasons += std::string("raw ICMP socket: ") + std::strerror(raw_errno);
    detail += "raw ICMP socket refused (" + std::string(std::strerror(raw_errno)) +
              "; it needs CAP_NET_RAW)";
    permission = permission && is_permission(raw_errno);
  }
  if (reasons.empty()) {
    reasons = "no socket kind allowed";
    detail = reasons;
  }
  EchoResult r = failure(permission ? EchoOutcome::NotPermitted : EchoOutcome::NoSocket,
                         "cannot ping: " + detail);
  r.text = permission ? kTextPingNotPermitted : kTextPingNoSocket;
  r.suffix = reasons;
  return r;
}

EchoResult send_refused(std::string_view address, int send_errno) {
  const bool permission = is_permission(send_errno);
  EchoResult r = failure(permission ? EchoOutcome::NotPermitted : EchoOutcome::CannotPing,
                         "cannot ping " + std::string(address) + ": " + std::strerror(send_errno));
  r.text = permission ? kTextPingSendRefused : kTextCannotPing;
  r.suffix = std::string(address) + ": " + std::strerror(send_errno);
  return r;
}

#ifdef ORV_HAVE_POSIX_ICMP
namespace {

// The IPv4 address of `host`, or the reason it has none.
std::optional<in_addr> resolve(std::string_view host, std::string& detail) {
  const std::string text(host);
  if (looks_numeric(host)) {
    const auto octets = parse_device_address(host);
    if (!octets) {
      detail = "\"" + text + "\" is not an IPv4 address";
      return std::nullopt;
    }
    in_addr a{};
    a.s_addr = htonl(load_be32(octets->data()));
    return a;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(text.c_str(), nullptr, &hints, &list);
  if (rc != 0 || list == nullptr) {
    detail = "\"" + text + "\": " + gai_strerror(rc);
    return std::nullopt;
  }
  in_addr a = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
  freeaddrinfo(list);
  return a;
}

// One identifier per request (raw sockets see every reply of the machine, including late replies
// to an earlier request; the datagram socket's identifier is the kernel's).
uint16_t next_identifier() {
  static std::atomic<uint16_t> counter{0};
  return static_cast<uint16_t>((static_cast<uint32_t>(getpid()) * 31u + counter++) & 0xFFFF);
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

int open_icmp_socket(int type) {
#ifdef SOCK_CLOEXEC
  type |= SOCK_CLOEXEC;
#endif
  return socket(AF_INET, type, IPPROTO_ICMP);
}

}  // namespace

EchoResult icmp_echo(std::string_view host, const EchoOptions& options) {
  std::string detail;
  const auto target = resolve(host, detail);
  if (!target) return failure(EchoOutcome::CannotResolve, detail);

  int fd = -1;
  EchoSocketKind kind = EchoSocketKind::Datagram;
  int datagram_errno = 0;
  int raw_errno = 0;
  if (options.allow_datagram) {
    fd = open_icmp_socket(SOCK_DGRAM);
    if (fd < 0) datagram_errno = errno;
  }
  if (fd < 0 && options.allow_raw) {
    fd = open_icmp_socket(SOCK_RAW);
    kind = EchoSocketKind::Raw;
    if (fd < 0) raw_errno = errno;
  }
  if (fd < 0) return socket_refused(datagram_errno, raw_errno);
  const Socket sock(fd);

  const uint16_t identifier = next_identifier();
  const std::string request = build_echo_request(identifier, 0, kEchoPayload);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = *target;
  ssize_t sent = -1;
  do {
    sent = sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    const int err = errno;
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &to.sin_addr, address, sizeof address);
    return send_refused(address, err);
  }

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(options.timeout_ms);
  std::array<uint8_t, 2048> buffer{};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    const ssize_t got = recvfrom(fd, buffer.data(), buffer.size(), 0,
                                 reinterpret_cast<sockaddr*>(&from), &from_len);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      // An ICMP error queued for the socket (unreachable): no reply will come.
      continue;
    }
    if (from.sin_addr.s_addr != to.sin_addr.s_addr) continue;
    const std::span<const uint8_t> packet(buffer.data(), static_cast<std::size_t>(got));
    // A raw socket hands over the IPv4 header; so does a datagram socket on some systems.
    const bool with_ip = kind == EchoSocketKind::Raw || (got > 0 && (buffer[0] >> 4) == 4);
    const std::optional<uint16_t> id =
        kind == EchoSocketKind::Raw ? std::optional<uint16_t>(identifier) : std::nullopt;
    if (const auto data = match_echo_reply(packet, with_ip, id, 0)) {
      EchoResult r;
      r.outcome = EchoOutcome::Found;
      r.bytes_received = *data;
      return r;
    }
  }
  return EchoResult{};
}

#else

EchoResult icmp_echo(std::string_view, const EchoOptions&) {
  EchoResult r = socket_refused(0, 0);  // NoSocket, kTextPingNoSocket
  r.suffix = "ICMP echo is not available on this platform";
  r.detail = "cannot ping: " + r.suffix;
  return r;
}

#endif

}  // namespace orv
