// The ping: real echoes to the loopback (127.0.0.0/8 only), the refusals that need no network,
// and the request and reply packets byte by byte.
#include "core/update/echo_client.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace orv {
namespace {

// Skips the calling test when the system allows no ICMP socket of the requested kinds.
#define SKIP_WHEN_PING_REFUSED(result)                                                     \
  if ((result).outcome == EchoOutcome::NotPermitted) {                                     \
    GTEST_SKIP() << "this system allows no ICMP socket of that kind: " << (result).detail; \
  }

TEST(EchoClient, PayloadIsTheEightyNineDigits) {
  ASSERT_EQ(kEchoPayload.size(), 89u);
  for (std::size_t i = 0; i < kEchoPayload.size(); ++i)
    EXPECT_EQ(kEchoPayload[i], static_cast<char>('0' + (i + 1) % 10)) << "at " << i;
  EXPECT_EQ(kEchoTimeoutMs, 400);
}

TEST(EchoClient, LoopbackAnswers) {
  const EchoResult r = icmp_echo("127.0.0.1");
  SKIP_WHEN_PING_REFUSED(r);
  EXPECT_EQ(r.outcome, EchoOutcome::Found) << r.detail;
  EXPECT_EQ(r.bytes_received, kEchoPayload.size());
  EXPECT_TRUE(r.detail.empty());
}

struct LoopbackCase {
  const char* name;
  const char* host;
  EchoOptions options;
};
void PrintTo(const LoopbackCase& c, std::ostream* os) {
  *os << c.name;
}

class EchoLoopback : public ::testing::TestWithParam<LoopbackCase> {};

TEST_P(EchoLoopback, Found) {
  const EchoResult r = icmp_echo(GetParam().host, GetParam().options);
  SKIP_WHEN_PING_REFUSED(r);
  EXPECT_EQ(r.outcome, EchoOutcome::Found) << r.detail;
  EXPECT_EQ(r.bytes_received, 89u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EchoLoopback,
    ::testing::Values(
        LoopbackCase{"datagram_socket_only", "127.0.0.1", {kEchoTimeoutMs, true, false, ""}},
        LoopbackCase{"raw_socket_only", "127.0.0.1", {kEchoTimeoutMs, false, true, ""}},
        LoopbackCase{"another_loopback_address", "127.0.0.2", {}},
        // Leading zeros are decimal, never octal: 010 would otherwise be 8.
        LoopbackCase{"leading_zeros_are_decimal", "127.000.000.010", {}},
        LoopbackCase{"blanks_around_the_octets", " 127 . 0.0 . 1", {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(EchoClient, NeitherSocketKindAllowedIsNoSocket) {
  const EchoResult r = icmp_echo("127.0.0.1", {kEchoTimeoutMs, false, false, ""});
  EXPECT_EQ(r.outcome, EchoOutcome::NoSocket);
  EXPECT_EQ(r.text, kTextPingNoSocket);
  EXPECT_NE(r.detail.find("cannot ping"), std::string::npos) << r.detail;
}

// A system that forbids the echo is told apart from an address that does not answer or cannot be
// reached: its message names the cause and the fix, not the address.
TEST(EchoClient, RefusedSocketsSayWhetherTheSystemForbidsTheEcho) {
  struct Case {
    const char* name;
    int datagram_errno;
    int raw_errno;
    EchoOutcome outcome;
    int text;
    const char* suffix;
  };
  const Case cases[] = {
      {"both kinds forbidden", EACCES, EPERM, EchoOutcome::NotPermitted, kTextPingNotPermitted,
       "ICMP datagram socket: Permission denied, raw ICMP socket: Operation not permitted"},
      {"the datagram kind alone tried and forbidden", EACCES, 0, EchoOutcome::NotPermitted,
       kTextPingNotPermitted, "ICMP datagram socket: Permission denied"},
      {"the raw kind alone tried and forbidden", 0, EPERM, EchoOutcome::NotPermitted,
       kTextPingNotPermitted, "raw ICMP socket: Operation not permitted"},
      {"out of descriptors", EMFILE, EPERM, EchoOutcome::NoSocket, kTextPingNoSocket,
       "ICMP datagram socket: Too many open files, raw ICMP socket: Operation not permitted"},
      {"no ICMP in this system", EAFNOSUPPORT, EAFNOSUPPORT, EchoOutcome::NoSocket,
       kTextPingNoSocket,
       "ICMP datagram socket: Address family not supported by protocol, raw ICMP socket: Address "
       "family not supported by protocol"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EchoResult r = socket_refused(c.datagram_errno, c.raw_errno);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.suffix, c.suffix);
  }
}

TEST(EchoClient, RefusedSendSaysWhetherTheSystemForbidsIt) {
  const EchoResult firewall = send_refused("127.0.0.1", EPERM);
  EXPECT_EQ(firewall.outcome, EchoOutcome::NotPermitted);
  EXPECT_EQ(firewall.text, kTextPingSendRefused);
  EXPECT_EQ(firewall.suffix, "127.0.0.1: Operation not permitted");
  const EchoResult unreachable = send_refused("127.0.0.1", ENETUNREACH);
  EXPECT_EQ(unreachable.outcome, EchoOutcome::CannotPing);
  EXPECT_EQ(unreachable.text, kTextCannotPing);
  EXPECT_EQ(unreachable.suffix, "127.0.0.1: Network is unreachable");
}

// A normal user whose group lies outside net.ipv4.ping_group_range, without CAP_NET_RAW: the
// echo is not permitted (it never reaches the address).
TEST(EchoClient, UserTheSystemForbidsTheEchoIsNotPermitted) {
  constexpr unsigned kNobody = 65534;
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to become another user";
  std::ifstream range_file("/proc/sys/net/ipv4/ping_group_range");
  long long low = 0;
  long long high = -1;
  if (!(range_file >> low >> high)) GTEST_SKIP() << "no net.ipv4.ping_group_range here";
  if (low <= kNobody && kNobody <= high) GTEST_SKIP() << "this system lets nobody ping";
  int pipe_fd[2];
  ASSERT_EQ(::pipe(pipe_fd), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(2);
    }
    // Our own sockets only: the system's ping program is tried in EchoPingProgram.
    const EchoResult r = icmp_echo("127.0.0.1", {kEchoTimeoutMs, true, true, ""});
    const int outcome = static_cast<int>(r.outcome);
    ::_exit(::write(pipe_fd[1], &outcome, sizeof outcome) == sizeof outcome ? 0 : 3);
  }
  ::close(pipe_fd[1]);
  int outcome = -1;
  const ssize_t got = ::read(pipe_fd[0], &outcome, sizeof outcome);
  ::close(pipe_fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof outcome));
  EXPECT_EQ(outcome, static_cast<int>(EchoOutcome::NotPermitted));
}

struct UnresolvableCase {
  const char* name;
  const char* host;
};
void PrintTo(const UnresolvableCase& c, std::ostream* os) {
  *os << c.name;
}

class EchoUnresolvable : public ::testing::TestWithParam<UnresolvableCase> {};

// Texts of digits, dots and blanks are addresses or nothing: no name server is asked, and no
// socket is needed to refuse them.
TEST_P(EchoUnresolvable, CannotResolve) {
  const EchoResult r = icmp_echo(GetParam().host, {kEchoTimeoutMs, false, false, "/bin/false"});
  EXPECT_EQ(r.outcome, EchoOutcome::CannotResolve);
  EXPECT_FALSE(r.detail.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, EchoUnresolvable,
                         ::testing::Values(UnresolvableCase{"octet_of_256", "256.1.1.1"},
                                           UnresolvableCase{"empty_octets", "..."},
                                           UnresolvableCase{"three_octets", "127.0.1"},
                                           UnresolvableCase{"five_octets", "127.0.0.1.1"},
                                           UnresolvableCase{"empty_text", ""},
                                           UnresolvableCase{"blank_octet", "127. .0.1"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

std::vector<uint8_t> bytes_of(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(EchoPacket, RequestLayout) {
  const std::string request = build_echo_request(0x1234, 0, kEchoPayload);
  ASSERT_EQ(request.size(), 8u + 89u);
  const auto b = bytes_of(request);
  EXPECT_EQ(b[0], 8);  // echo request
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[4], 0x12);
  EXPECT_EQ(b[5], 0x34);
  EXPECT_EQ(b[6], 0);  // sequence number 0
  EXPECT_EQ(b[7], 0);
  EXPECT_EQ(request.substr(8), kEchoPayload);
  // A correct checksum makes the sum over the whole message come out as zero.
  EXPECT_EQ(icmp_checksum(b), 0);
}

TEST(EchoPacket, ChecksumOfKnownWords) {
  // Odd length: the last byte is the high half of a word.
  const std::vector<uint8_t> odd = {0x00, 0x01, 0xF2};
  EXPECT_EQ(icmp_checksum(odd), static_cast<uint16_t>(~(0x0001 + 0xF200) & 0xFFFF));
  // The carry folds back in.
  const std::vector<uint8_t> carry = {0xFF, 0xFF, 0x00, 0x01};
  EXPECT_EQ(icmp_checksum(carry), static_cast<uint16_t>(~0x0001 & 0xFFFF));
}

// The reply to a request of identifier 0x1234: the request with type 0, behind an IPv4 header of
// `ihl` words.
std::vector<uint8_t> reply(int ihl, uint8_t type = 0, uint16_t id = 0x1234, uint16_t seq = 0) {
  std::string icmp = build_echo_request(id, seq, kEchoPayload);
  icmp[0] = static_cast<char>(type);
  std::vector<uint8_t> packet(static_cast<std::size_t>(ihl) * 4, 0);
  if (ihl > 0) packet[0] = static_cast<uint8_t>(0x40 | ihl);
  packet.reserve(packet.size() + icmp.size());
  packet.insert(packet.end(), icmp.begin(), icmp.end());
  return packet;
}

std::vector<uint8_t> first_bytes(std::vector<uint8_t> packet, std::size_t n) {
  packet.resize(n);
  return packet;
}

struct MatchCase {
  const char* name;
  std::vector<uint8_t> packet;
  bool with_ip;
  std::optional<uint16_t> id;
  std::optional<std::size_t> expected;
};
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.name;
}

class EchoReplyMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(EchoReplyMatch, Matches) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(match_echo_reply(c.packet, c.with_ip, c.id, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EchoReplyMatch,
    ::testing::Values(
        MatchCase{"raw_reply_matched", reply(5), true, 0x1234, 89},
        MatchCase{"raw_reply_with_ip_options", reply(6), true, 0x1234, 89},
        MatchCase{"datagram_reply_without_header", reply(0), false, std::nullopt, 89},
        // A raw socket on the loopback also sees the request itself go out.
        MatchCase{"own_request_ignored", reply(5, 8), true, 0x1234, std::nullopt},
        MatchCase{"other_identifier_ignored", reply(5, 0, 0x4321), true, 0x1234, std::nullopt},
        MatchCase{"other_sequence_ignored", reply(5, 0, 0x1234, 1), true, 0x1234, std::nullopt},
        MatchCase{"unreachable_ignored", reply(5, 3), true, 0x1234, std::nullopt},
        MatchCase{"truncated_ignored", first_bytes(reply(5), 25), true, 0x1234, std::nullopt},
        MatchCase{"reply_without_data", first_bytes(reply(5), 28), true, 0x1234, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace orv
