/*
 * Sends one IPv4 ICMP echo request and waits for the matching reply, and falls back to the
 * system's ping program when no ICMP socket can be opened. Every failure becomes an EchoResult
 * with an outcome, a message number, a suffix and an English detail. icmp_echo resolves the host,
 * tries a datagram socket and then a raw one, builds the request with build_echo_request and
 * icmp_checksum, and filters what arrives with match_echo_reply. Without a socket it runs
 * run_ping_program, and no_socket_result merges that answer with socket_refused; send_refused
 * covers a request the system will not send.
 */
#include "core/update/echo_client.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/update/updater_params.h"
#include "core/util/byte_order.h"

#if defined(__unix__) || defined(__APPLE__)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;
#define ORV_HAVE_POSIX_ICMP 1
#endif

namespace orv {
namespace {

// These ICMP message types go in the first byte of the 8-byte header, which holds type, code,
// checksum, identifier and sequence in that order.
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

// Adds the bytes as big-endian 16-bit words, folds the carries back into the low 16 bits and
// inverts the sum. Example: {0x08,0x00,0x00,0x00} sums to 0x0800 and gives 0xF7FF.
uint16_t icmp_checksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2)
    sum += load_be16(bytes.data() + i);
  // An odd trailing byte counts as the high half of a word whose low half is zero, so a last byte
  // 0xAB adds 0xAB00.
  if (i < bytes.size()) sum += static_cast<uint32_t>(bytes[i]) << 8;
  // Folding repeats because adding the carry can carry again; a sum of 0x1FFFE folds to 0xFFFF,
  // and inverting that gives 0.
  while (sum >> 16)
    sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum & 0xFFFF);
}

// The checksum field at bytes 2..3 is still zero while the checksum is computed over header and
// payload, and only then is the checksum stored there. With the 89-byte payload the packet is 97
// bytes.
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
    // The high nibble of the first byte must be version 4, and the low nibble counts 32-bit words,
    // so 0x45 puts the ICMP message at offset 20. A header shorter than 20 bytes is refused.
    if (packet.size() < 20 || (packet[0] >> 4) != 4) return std::nullopt;
    at = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
    if (at < 20) return std::nullopt;
  }
  // This check also catches a header length that points past the end of the packet, so the reads
  // at offsets 4 and 6 stay inside icmp.
  if (packet.size() < at + kIcmpHeader) return std::nullopt;
  const auto icmp = packet.subspan(at);
  if (icmp[0] != kEchoReply || icmp[1] != 0) return std::nullopt;
  // Without an identifier, as for a datagram socket, only type, code and sequence are compared.
  if (identifier && load_be16(icmp.data() + 4) != *identifier) return std::nullopt;
  if (load_be16(icmp.data() + 6) != sequence) return std::nullopt;
  // Only the data length is returned: a 97-byte ICMP message yields 89.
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
  // permission can only stay true when some kind was tried, and it remains true only if every
  // nonzero errno is EPERM or EACCES. Example: EACCES and EPERM give NotPermitted, EACCES and
  // EMFILE give NoSocket, and 0 and 0 give NoSocket with "no socket kind allowed".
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
  // The suffix holds only the system's reasons, while the detail also carries the hint about the
  // group range or CAP_NET_RAW.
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

std::optional<double> ping_round_trip_ms(std::string_view output) {
  const std::size_t names = output.find("min/avg/max");
  if (names == std::string_view::npos) return std::nullopt;
  // Finds the label, then the first '=' after it, then skips the first number up to its '/' and
  // reads the second. Example: "rtt min/avg/max/mdev = 0.045/0.051/0.060/0.004 ms" gives 0.051.
  const std::size_t equals = output.find('=', names);
  if (equals == std::string_view::npos) return std::nullopt;
  // The second of the numbers after "=", separated by "/".
  std::string_view rest = output.substr(equals + 1);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  rest = rest.substr(slash + 1);
  std::size_t length = 0;
  // Takes at most 32 digits or dots. The text must parse to its very end, so "1.2.3" is refused,
  // and the value must not exceed 1e7.
  while (length < rest.size() && length < 32 &&
         ((rest[length] >= '0' && rest[length] <= '9') || rest[length] == '.'))
    ++length;
  if (length == 0) return std::nullopt;
  const std::string number(rest.substr(0, length));
  char* end = nullptr;
  const double ms = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size() || !(ms >= 0) || ms > 1e7) return std::nullopt;
  return ms;
}

EchoResult no_socket_result(int datagram_errno, int raw_errno, const PingProgramResult* program) {
  // Answered and Silent both count as the program's answer. Silent keeps the default NotFound
  // outcome and zero bytes.
  if (program != nullptr && program->kind != PingProgramResult::Kind::Failed) {
    EchoResult r;
    r.by_ping_program = true;
    if (program->kind == PingProgramResult::Kind::Answered) {
      r.outcome = EchoOutcome::Found;
      r.program_round_trip_ms = program->round_trip_ms;
      // The program was asked for the same number of data bytes as our own request carries.
      r.bytes_received = kEchoPayload.size();
    }
    return r;
  }
  // A Failed program, or none at all, falls back to the socket refusal, and the program's reason
  // is added to it.
  EchoResult r = socket_refused(datagram_errno, raw_errno);
  if (program != nullptr) {
    r.suffix += ", ping program: " + program->reason;
    r.detail += ", the system's ping program failed (" + program->reason + ")";
    // Only NotPermitted changes its text; NoSocket keeps its own message and carries the program's
    // reason in its suffix.
    if (r.outcome == EchoOutcome::NotPermitted) r.text = kTextPingNotPermittedAtAll;
  }
  return r;
}

#ifdef ORV_HAVE_POSIX_ICMP
namespace {

// Only a dotted address reaches the ping program's argument list: four decimal octets.
bool is_dotted_address(std::string_view address) {
  if (address.empty() || address.size() > 15) return false;
  const bool chars = std::all_of(address.begin(), address.end(),
                                 [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
  return chars && parse_device_address(address).has_value();
}

// The first line the program wrote on its error output, for the message.
std::string first_line(std::string text) {
  // Cuts at the first CR or LF; a text without a line break is kept whole.
  const std::size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

PingProgramResult run_ping_program(std::string_view address, const EchoOptions& options) {
  PingProgramResult out;
  const std::string& program = options.ping_program;
  // Failed is the default kind, so each early return before the wait reports Failed with its
  // reason.
  if (program.empty()) {
    out.reason = "no ping program";
    return out;
  }
  if (!is_dotted_address(address)) {
    out.reason = "\"" + std::string(address) + "\" is not a dotted IPv4 address";
    return out;
  }
  // Rounds the time-out up to whole seconds, with at least one: 400 ms gives 1, 1500 gives 2 and 0
  // gives 1.
  const int seconds = std::max(1, (options.timeout_ms + 999) / 1000);
  std::vector<std::string> args = {program,
                                   "-n",
                                   "-q",
                                   "-c",
                                   "1",
                                   "-W",
                                   std::to_string(seconds),
                                   "-s",
                                   std::to_string(kEchoPayload.size()),
                                   std::string(address)};
  // argv points into the strings of args, so args must outlive the spawn. The list ends with the
  // null pointer that exec requires.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  // Its errors name a failure; its output carries the round-trip time.
  int err_pipe[2];
  // O_CLOEXEC keeps the read ends out of the child. dup2 onto descriptors 1 and 2 produces copies
  // without that flag, so the program still writes into the pipes.
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    out.reason = std::string("cannot make a pipe: ") + std::strerror(errno);
    return out;
  }
  int out_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    out.reason = std::string("cannot make a pipe: ") + std::strerror(errno);
    ::close(err_pipe[0]);
    ::close(err_pipe[1]);
    return out;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  pid_t pid = -1;
  // A name containing a slash is run as that path; a bare name is searched on PATH by
  // posix_spawnp.
  const bool by_path = program.find('/') != std::string::npos;
  const int spawned =
      by_path ? posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
              : posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  // The parent closes its copies of the write ends, so each read returns end of file once the
  // program exits. If they stayed open, the loop below would run until the deadline.
  posix_spawn_file_actions_destroy(&actions);
  ::close(err_pipe[1]);
  ::close(out_pipe[1]);
  if (spawned != 0) {
    ::close(err_pipe[0]);
    ::close(out_pipe[0]);
    // posix_spawn returns the error number itself instead of setting errno.
    out.reason = "cannot start \"" + program + "\": " + std::strerror(spawned);
    return out;
  }

  // The program ends within its own time-out; one second more, then it is stopped.
  using Clock = std::chrono::steady_clock;
  // One deadline covers both the reading and the wait. With seconds = 1, that is 2 s from now.
  const auto deadline = Clock::now() + std::chrono::seconds(seconds + 1);
  auto left_ms = [&] {
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(
        0, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count()));
  };
  std::string errors;
  std::string output;
  // Both pipes are polled together, so a full pipe can never block the program while the other
  // pipe is being drained.
  pollfd fds[2] = {{err_pipe[0], POLLIN, 0}, {out_pipe[0], POLLIN, 0}};
  std::string* into[2] = {&errors, &output};
  int open_fds = 2;
  while (open_fds > 0) {
    const int ready = ::poll(fds, 2, left_ms());
    if (ready < 0 && errno == EINTR) continue;
    // A result of 0 means the deadline passed, and a negative one means another error; either way
    // reading stops and the wait below decides.
    if (ready <= 0) break;
    for (std::size_t i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char chunk[256];
      const ssize_t got = ::read(fds[i].fd, chunk, sizeof chunk);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) {
        // End of file or a read error retires this slot, and poll ignores a negative descriptor.
        fds[i].fd = -1;  // poll passes it over from now on
        --open_fds;
        continue;
      }
      // Appends only while the text is under 1024 bytes, so it holds at most 1279. Any further
      // output is still read and then dropped.
      if (into[i]->size() < 1024) into[i]->append(chunk, static_cast<std::size_t>(got));
    }
  }
  ::close(err_pipe[0]);
  ::close(out_pipe[0]);

  int status = 0;
  pid_t done = 0;
  // Checks the child every 10 ms without blocking until the deadline. When reading already ran to
  // the deadline, left_ms is 0 and only one check happens.
  while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && left_ms() > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    out.kind = PingProgramResult::Kind::Silent;
    out.reason = "\"" + program + "\" did not end in time";
    return out;
  }
  if (done < 0) {
    out.reason = std::string("cannot wait for the ping program: ") + std::strerror(errno);
    return out;
  }
  // Exit code 0 means a reply came and 1 means none did; any other code or a signal is Failed,
  // with the first line of its error output.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    out.kind = PingProgramResult::Kind::Answered;
    out.round_trip_ms = ping_round_trip_ms(output);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 1) {
    out.kind = PingProgramResult::Kind::Silent;
  } else {
    out.reason = "\"" + program + "\" " +
                 (WIFEXITED(status) ? "ended with exit code " + std::to_string(WEXITSTATUS(status))
                                    : "ended by signal " + std::to_string(WTERMSIG(status)));
    const std::string said = first_line(errors);
    if (!said.empty()) out.reason += " (" + said + ")";
  }
  return out;
}

namespace {

// The IPv4 address of `host`, or the reason it has none.
std::optional<in_addr> resolve(std::string_view host, std::string& detail) {
  const std::string text(host);
  // A numeric-looking text never reaches getaddrinfo, so a malformed one fails without any name
  // lookup.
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
  // Only IPv4 answers are asked for. The first entry's address is copied before the list is freed.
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
  // Mixes the process id with a counter shared by all calls and keeps the low 16 bits: pid 1000
  // gives 31000, then 31001. The atomic counter keeps concurrent calls distinct.
  return static_cast<uint16_t>((static_cast<uint32_t>(getpid()) * 31u + counter++) & 0xFFFF);
}

// Owns one descriptor and closes it on destruction; copying is deleted so that only one object can
// close it, and a negative value is never closed.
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
  // SOCK_CLOEXEC, where the platform defines it, keeps the socket out of children such as the
  // spawned ping program.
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
  // The datagram socket comes first, and the raw socket is tried only when the datagram one is not
  // allowed or is refused. Each errno is kept for the message, and 0 means that kind was not
  // tried.
  if (options.allow_datagram) {
    fd = open_icmp_socket(SOCK_DGRAM);
    if (fd < 0) datagram_errno = errno;
  }
  if (fd < 0 && options.allow_raw) {
    fd = open_icmp_socket(SOCK_RAW);
    // kind is read only once a socket is open, so Raw matters only when this raw socket succeeds.
    kind = EchoSocketKind::Raw;
    if (fd < 0) raw_errno = errno;
  }
  if (fd < 0) {
    if (options.ping_program.empty()) return socket_refused(datagram_errno, raw_errno);
    char address[INET_ADDRSTRLEN] = {};
    // The program receives the resolved dotted address rather than the host text, which is what
    // is_dotted_address accepts.
    inet_ntop(AF_INET, &*target, address, sizeof address);
    const PingProgramResult program = run_ping_program(address, options);
    return no_socket_result(datagram_errno, raw_errno, &program);
  }
  const Socket sock(fd);

  const uint16_t identifier = next_identifier();
  // Sequence 0 here must match the 0 passed to match_echo_reply below.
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
  // The deadline is fixed once the request is sent, and each poll waits for the rest of the time,
  // rounded up. A time-out returns the default EchoResult: NotFound with 0 bytes.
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
    // Packets from any other host are skipped, such as the replies a raw socket sees for other
    // requests of the machine.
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

PingProgramResult run_ping_program(std::string_view, const EchoOptions&) {
  // Failed with a reason, so no_socket_result falls back to the socket refusal.
  PingProgramResult out;
  out.reason = "running the ping program is not available on this platform";
  return out;
}

EchoResult icmp_echo(std::string_view, const EchoOptions&) {
  // The generic "no socket kind allowed" reason is replaced by the platform's reason in both the
  // suffix and the detail.
  EchoResult r = socket_refused(0, 0);  // NoSocket, kTextPingNoSocket
  r.suffix = "ICMP echo is not available on this platform";
  r.detail = "cannot ping: " + r.suffix;
  return r;
}

#endif

}  // namespace orv
