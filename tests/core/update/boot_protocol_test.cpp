/*
 * Checks the update protocol's messages: requests and responses encode to bytes and decode back,
 * malformed datagrams decode to nothing, each command payload parses only at its exact size, and
 * transfer names are built and parsed as lists of keys. Each test builds a value with the encoders
 * and checks it with the decoders, so both directions are exercised together.
 */
#include "core/update/boot_protocol.h"

#include <gtest/gtest.h>

namespace orv::boot {
namespace {

TEST(BootProtocol, RequestOnTheWire) {
  const auto bytes =
      encode(request(0x1234, Command::CheckProtection, check_protection_payload(0x7FFF0, 0x104)));
  // Magic, the version at byte 4, the kind at byte 5, the sequence 0x1234 high byte first, then
  // the payload length at byte 11 and six payload bytes: the address 0x7FFF0 as 00 07 FF F0 and
  // the code 0x104 as 01 04.
  const std::vector<uint8_t> expected = {'O', 'R', 'V', 'B',  1,    0,    0x12, 0x34, 3,
                                         0,   0,   6,   0x00, 0x07, 0xFF, 0xF0, 0x01, 0x04};
  EXPECT_EQ(bytes, expected);
  const auto back = decode(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->command, Command::CheckProtection);
  const auto cp = parse_check_protection(back->payload);
  ASSERT_TRUE(cp);
  EXPECT_EQ(cp->address, 0x7FFF0u);
  EXPECT_EQ(cp->code, 0x104u);
}

TEST(BootProtocol, ResponseEchoesSequenceAndCommandAndCarriesText) {
  const auto req = request(7, Command::Erase, erase_payload(0x8000, 0x1000));
  // The response is built from the request, so its sequence and command come from it without being
  // passed again.
  const auto res = response(req, Code::Address, "area outside the memory");
  const auto back = decode(encode(res));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, Kind::Response);
  EXPECT_EQ(back->sequence, 7);
  EXPECT_EQ(back->command, Command::Erase);
  EXPECT_EQ(back->status, Code::Address);
  EXPECT_EQ(text_of(*back), "area outside the memory");
  // The gateway's text reaches logs and terminals: its control characters do not.
  EXPECT_EQ(text_of(*decode(encode(response(req, Code::Address, "bad\x1B[2J\r\nline")))),
            "bad[2J  line");
  // A text too long for one datagram is cut, never sent oversized.
  EXPECT_EQ(encode(response(req, Code::Ok, std::string(2000, 'x'))).size(), kMaxDatagram);
}

TEST(BootProtocol, DatagramsThatAreNoMessage) {
  // A Hello request has no payload, so it is the bare twelve-byte header, which the cases alter or
  // cut.
  auto good = encode(request(1, Command::Hello));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Copies the good datagram with one byte replaced, so each case differs from a valid message in
  // that byte alone.
  auto with = [&](std::size_t at, uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  auto longer = good;
  longer.push_back(0);
  const Case cases[] = {
      {"TFTP write request", {0, 2, 'a', 0, 'o', 'c', 't', 'e', 't', 0, 0, 0}},
      {"too short", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
      {"wrong magic", with(3, 'X')},
      {"unknown kind", with(5, 2)},
      {"payload length says 1, none follows", with(11, 1)},
      {"a byte more than announced", longer},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    EXPECT_FALSE(decode(tc.bytes));
  }
  // The TFTP write request is refused by decode and is also not taken for a control datagram.
  EXPECT_FALSE(is_control(cases[0].bytes));
  // Another version still decodes: the gateway answers it with BAD_REQUEST.
  const auto v2 = decode(with(4, 2));
  ASSERT_TRUE(v2);
  EXPECT_EQ(v2->version, 2);
}

TEST(BootProtocol, PayloadsHaveExactSizes) {
  // Each parser refuses a payload of the wrong size; the check-protection payload is six bytes, as
  // the first test shows, so five is refused.
  EXPECT_FALSE(parse_check_protection(std::vector<uint8_t>(5)));
  EXPECT_FALSE(parse_erase(std::vector<uint8_t>(9)));
  EXPECT_FALSE(parse_write_css(std::vector<uint8_t>(4)));
  EXPECT_FALSE(parse_internal_data(std::vector<uint8_t>(5)));
  // Internal data is refused both with no data after its five leading bytes and with one data byte
  // over kMaxInternalData.
  EXPECT_FALSE(parse_internal_data(std::vector<uint8_t>(5 + kMaxInternalData + 1)));
  const std::vector<uint8_t> data = {1, 0, 0, 0};
  const auto wid = parse_internal_data(internal_data_payload(0x78200, 0x0B, data));
  ASSERT_TRUE(wid);
  EXPECT_EQ(wid->address, 0x78200u);
  EXPECT_EQ(wid->command, 0x0B);
  EXPECT_EQ(wid->data, data);
  const auto css = parse_write_css(write_css_payload(0x78100, 0x0B));
  ASSERT_TRUE(css);
  EXPECT_EQ(css->address, 0x78100u);
}

TEST(TransferNames, WriteAndReadNames) {
  // Addresses are written as 0x and eight hex digits.
  EXPECT_EQ(write_name(0, 1, 0x8000), "write/m=0,b=1,a=0x00008000");
  EXPECT_EQ(read_name(0, 0x62000, 26624), "read/m=0,a=0x00062000,n=26624");
  const auto w = parse_transfer_name("write/m=0,b=2,a=0x00062000");
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->write);
  EXPECT_EQ(w->bank, 2u);
  EXPECT_EQ(w->address, 0x62000u);
  // Keys may come in any order, and the address need not be padded to eight digits.
  const auto r = parse_transfer_name("read/a=0x8000,n=49184,m=0");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->write);
  EXPECT_EQ(r->length, 49184u);

  // Refused: no kind prefix, a write without b, a read without n, a key the kind does not take, a
  // trailing comma, a repeated key, a non-hex address and an unknown key.
  for (const char* bad : {"bank.bin", "write/m=0,a=0x8000", "read/m=0,a=0x8000",
                          "write/m=0,b=1,a=0x8000,n=4", "write/m=0,b=1,a=0x8000,",
                          "write/m=0,m=0,b=1,a=1", "read/m=0,a=zz,n=1", "write/m=0,b=1,x=1,a=1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_transfer_name(bad));
  }
}

}  // namespace
}  // namespace orv::boot
