// The ping of the Update Device window: one IPv4 ICMP echo request to the gateway and the wait
// for its reply. The request carries sequence number 0 and the 89 characters of kEchoPayload;
// the reply is awaited at most 400 ms.
//
// On Linux an unprivileged ICMP datagram socket is used when the system allows it (the group of
// the process must lie in net.ipv4.ping_group_range; the kernel then chooses the identifier and
// filters the replies), otherwise a raw ICMP socket (which needs CAP_NET_RAW). When the system
// allows neither, the echo reports NotPermitted with the reason and the fix, never a fault of the
// address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orv {

inline constexpr std::string_view kEchoPayload =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890123456789";
inline constexpr int kEchoTimeoutMs = 400;

enum class EchoOutcome {
  Found,          // a reply to our request arrived in time
  NotFound,       // no reply within the time-out
  CannotResolve,  // the address text names no IPv4 host
  CannotPing,     // the request to this address could not be sent (unreachable network, ...)
  NotPermitted,   // this system forbids the echo: no socket kind allowed, or the send refused
  NoSocket,       // no socket for another reason (out of descriptors, no ICMP support)
};

// Text numbers of the messages of the outcomes that fail; each is followed by EchoResult::suffix.
inline constexpr int kTextPingNotPermitted = 1832;  // suffix: the system's reasons
inline constexpr int kTextPingSendRefused = 1833;   // suffix: "<address>: <reason>"
inline constexpr int kTextPingNoSocket = 1834;      // suffix: the system's reason
inline constexpr int kTextCannotPing = 1835;        // suffix: "<address>: <reason>"

struct EchoResult {
  EchoOutcome outcome = EchoOutcome::NotFound;
  // Bytes of ICMP data (after the 8-byte header) the reply carried; 0 without a reply.
  std::size_t bytes_received = 0;
  // For CannotPing, NotPermitted and NoSocket: the message as text `text` of the table followed
  // by `suffix`; -1 otherwise.
  int text = -1;
  std::string suffix;
  // What went wrong in English, for CannotResolve, CannotPing, NotPermitted and NoSocket; empty
  // otherwise.
  std::string detail;
};

// The result of an echo whose sockets the system refused: `datagram_errno` and `raw_errno` are
// the errors of the socket kinds that were tried (0 for a kind not tried). A refusal by
// permission (EPERM, EACCES) of every kind tried is NotPermitted, anything else NoSocket.
EchoResult socket_refused(int datagram_errno, int raw_errno);

// The result of a request the system would not send to `address`: NotPermitted for EPERM and
// EACCES (a firewall of this system), else CannotPing.
EchoResult send_refused(std::string_view address, int send_errno);

// Which socket kinds an echo may use, in this order of preference.
enum class EchoSocketKind { Datagram, Raw };

struct EchoOptions {
  int timeout_ms = kEchoTimeoutMs;
  bool allow_datagram = true;
  bool allow_raw = true;
};

// Resolves `host` (a dotted address or a host name) to an IPv4 address and sends one echo.
// A text made only of digits, dots and blanks is taken as a numeric address and never looked up
// by name, so "256.1.1.1" or "..." fail at once without asking a name server.
EchoResult icmp_echo(std::string_view host, const EchoOptions& options = {});

// ---- the packets (exposed for tests) -----------------------------------------------------------

// The echo request: type 8, code 0, `identifier`, `sequence`, checksum, then `payload`.
std::string build_echo_request(uint16_t identifier, uint16_t sequence, std::string_view payload);

// The Internet checksum (one's complement of the one's-complement sum of 16-bit words).
uint16_t icmp_checksum(std::span<const uint8_t> bytes);

// When `packet` is an echo reply (type 0) with `sequence` — and, when `identifier` is given, that
// identifier — the number of data bytes after its 8-byte ICMP header. `with_ip_header` says that
// the packet starts with the IPv4 header (raw sockets); a datagram socket hands over the ICMP
// message alone and has already matched the identifier.
std::optional<std::size_t> match_echo_reply(std::span<const uint8_t> packet, bool with_ip_header,
                                            std::optional<uint16_t> identifier, uint16_t sequence);

}  // namespace orv
