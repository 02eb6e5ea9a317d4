/*
 * Checks the simulated firmware helpers: a CRC-32 that can be carried on over pieces, a generator
 * that builds a header plus filler bytes for a product type, a header parser, and a checker that
 * returns a status only when it refuses a file. The tests generate a file, read its header back,
 * and then damage copies of it one way each, so that every refusal message can be matched to its
 * cause.
 */
#include "core/update/sim_firmware.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

// The span only views the string's characters, so it is valid only while the string lives; here
// each one is used within the full expression that builds it.
std::span<const uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The second argument to crc32 is the running value from the first piece, so 12345 followed by
// 6789 must give the same result as the whole string at once.
TEST(SimFirmware, Crc32OfTheCheckString) {
  // The check value of the IEEE 802.3 CRC-32.
  EXPECT_EQ(crc32(bytes_of("123456789")), 0xCBF43926u);
  // Continuing a CRC over a second piece gives the CRC of the whole.
  EXPECT_EQ(crc32(bytes_of("6789"), crc32(bytes_of("12345"))), 0xCBF43926u);
}

TEST(SimFirmware, GeneratedFileIsAcceptedByItsOwnTypeAndItsTwin) {
  const auto fw = make_sim_firmware(1, "FWK-01", 4096);
  ASSERT_EQ(fw.size(), kSimFirmwareHeaderSize + 4096);
  const auto h = parse_sim_firmware_header(fw);
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->product_type, 1u);
  EXPECT_EQ(h->length, 4096u);
  EXPECT_EQ(h->name, "FWK-01");
  EXPECT_FALSE(check_sim_firmware(fw, 1).has_value());
  // A type-1001 gateway takes the type-1 file as well.
  EXPECT_FALSE(check_sim_firmware(fw, 1001).has_value());
  // Same type, same bytes; another type, other filler.
  EXPECT_EQ(fw, make_sim_firmware(1, "FWK-01", 4096));
  // Both files have the same length, so the difference can come only from the type-dependent
  // filler.
  EXPECT_NE(make_sim_firmware(3, "FWK-03", 4096), make_sim_firmware(4, "FWK-04", 4096));
}

TEST(SimFirmware, RefusalsSayWhy) {
  const auto fw = make_sim_firmware(3, "FWK-03", 1024);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    ProductType gateway;
    const char* message_part;
  };
  auto flipped = fw;
  // Only the lowest bit of one payload byte changes, 100 bytes past the header, so the header
  // still parses and the CRC is the only check left to fail.
  flipped[kSimFirmwareHeaderSize + 100] ^= 0x01;
  // The header still announces 1024 bytes, but one fewer arrives.
  const std::vector<uint8_t> shorter(fw.begin(), fw.end() - 1);
  auto no_magic = fw;
  // Overwriting the first byte breaks the file's identification, while every other byte stays as
  // it was.
  no_magic[0] = 'X';
  const Case cases[] = {
      {"firmware of type 3 to a type-4 gateway", fw, 4,
       "firmware FWK-03 is for product type 3; this gateway (GWK-04, product type 4)"},
      {"one bit changed", flipped, 3, "CRC-32"},
      {"last byte lost", shorter, 3, "announces 1024 bytes, 1023 arrived"},
      {"no header", no_magic, 3, "not a firmware file"},
      {"shorter than a header", std::vector<uint8_t>(fw.begin(), fw.begin() + 16), 3,
       "not a firmware file"},
  };
  // Every case must give a status, and its message must contain the expected part; on a mismatch
  // the whole message is printed.
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    const auto st = check_sim_firmware(tc.bytes, tc.gateway);
    ASSERT_TRUE(st.has_value());
    EXPECT_NE(st->message.find(tc.message_part), std::string::npos) << st->message;
  }
}

}  // namespace
}  // namespace orv
