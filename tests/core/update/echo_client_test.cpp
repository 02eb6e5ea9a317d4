// The ping: real echoes to the loopback (127.0.0.0/8 only), the refusals that need no network,
// and the request and reply packets byte by byte.
#include "core/update/echo_client.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace orv {
namespace {

// Skips the calling test when the system allows no ICMP socket of the requested kinds.
#define SKIP_WHEN_PING_REFUSED(result)                                                     \
  if ((result).outcome == EchoOutcome::CannotPing) {                                       \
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
        LoopbackCase{"datagram_socket_only", "127.0.0.1", {kEchoTimeoutMs, true, false}},
        LoopbackCase{"raw_socket_only", "127.0.0.1", {kEchoTimeoutMs, false, true}},
        LoopbackCase{"another_loopback_address", "127.0.0.2", {}},
        // Leading zeros are decimal, never octal: 010 would otherwise be 8.
        LoopbackCase{"leading_zeros_are_decimal", "127.000.000.010", {}},
        LoopbackCase{"blanks_around_the_octets", " 127 . 0.0 . 1", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EchoClient, NeitherSocketKindAllowedIsCannotPing) {
  const EchoResult r = icmp_echo("127.0.0.1", {kEchoTimeoutMs, false, false});
  EXPECT_EQ(r.outcome, EchoOutcome::CannotPing);
  EXPECT_NE(r.detail.find("cannot ping"), std::string::npos) << r.detail;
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
  const EchoResult r = icmp_echo(GetParam().host, {kEchoTimeoutMs, false, false});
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
                         [](const auto& info) { return std::string(info.param.name); });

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
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv
