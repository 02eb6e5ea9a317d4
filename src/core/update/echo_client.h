// The ping of the Update Device window: one IPv4 ICMP echo request to the gateway and the wait
// for its reply. The request carries sequence number 0 and the 89 characters of kEchoPayload;
// the reply is awaited at most 400 ms.
//
// On Linux an unprivileged ICMP datagram socket is used when the system allows it (the group of
// the process must lie in net.ipv4.ping_group_range; the kernel then chooses the identifier and
// filters the replies), otherwise a raw ICMP socket (which needs CAP_NET_RAW), otherwise the
// system's own ping program, which carries the rights to send echoes: it tells only whether the
// address answered (its exit code), for reachability. When none of the three works, the echo
// reports NotPermitted with the reason and the fix, never a fault of the address.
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
// Neither an ICMP socket nor the ping program: the cause and the fix; suffix: every reason.
inline constexpr int kTextPingNotPermittedAtAll = 1780;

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
  // The system's ping program answered instead of a socket of ours (Found or NotFound only).
  bool by_ping_program = false;
  // Found by the ping program: the round-trip time it measured, when it printed one.
  std::optional<double> program_round_trip_ms;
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
  // The system's ping program, run when no ICMP socket can be had: a bare name is looked up on
  // PATH, a path is run as it is; empty: not run.
  std::string ping_program = "ping";
};

// What the system's ping program said about one echo.
struct PingProgramResult {
  enum class Kind {
    Answered,  // exit code 0: a reply came
    Silent,    // exit code 1, or still running at the limit: no reply
    Failed,    // not started, another exit code, or ended by a signal
  };
  Kind kind = Kind::Failed;
  std::string reason;  // for Failed: why, in English (with the program's first line of errors)
  // Answered: the round-trip time the program printed ("rtt min/avg/max/mdev = 0.05/0.05/...").
  std::optional<double> round_trip_ms;
};

// The average round-trip time in the summary a ping program prints ("rtt min/avg/max/mdev =
// 0.045/0.051/0.060/0.004 ms", "round-trip min/avg/max = 0.1/0.2/0.3 ms"); nullopt without one.
std::optional<double> ping_round_trip_ms(std::string_view output);

// Runs `program` (options.ping_program) for one echo to `address`, a dotted IPv4 address, with an
// argument vector and no shell: program -n -q -c 1 -W <seconds> -s 89 <address>. Any other text
// is refused without running anything. The program is killed when it is still running one second
// after its own time-out.
PingProgramResult run_ping_program(std::string_view address, const EchoOptions& options);

// The result of an echo with no socket of ours: the ping program's answer, or, when it failed
// too, the refusal of the sockets with the program's reason added (NotPermitted takes
// kTextPingNotPermittedAtAll, which names net.ipv4.ping_group_range and the ping program).
EchoResult no_socket_result(int datagram_errno, int raw_errno, const PingProgramResult* program);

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
