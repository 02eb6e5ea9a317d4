// KNXnet/IP frames: each frame written and read back, the bytes of the frames other
// implementations send, the group telegram's short and long forms, and the datagrams whose
// lengths disagree.
#include "core/knxnet/frames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orv::knxnet {
namespace {

using Bytes = std::vector<uint8_t>;

// Port 50000 is 0xC3 0x50 in the wire bytes below.
const Endpoint kLocal{{127, 0, 0, 1}, 50000};

TEST(KnxnetFrames, EveryFrameReadsBackAsWritten) {
  // 0x0A03 is group address 1/2/3 (1 << 11 | 2 << 8 | 3) and 0x1101 is individual address 1.1.1.
  GroupTelegram t = group_telegram(0x0A03, Apci::Write, Bytes{0x0C, 0x33}, 16);
  t.source = 0x1101;
  const Frame frames[] = {
      ConnectRequest{kLocal, kLocal},
      ConnectResponse{7, kNoError, kLocal, 0x0002},
      ConnectResponse{0, kNoMoreConnections, {}, 0},
      ConnectionStateRequest{7, kLocal},
      ConnectionStateResponse{7, kConnectionIdError},
      DisconnectRequest{7, kLocal},
      DisconnectResponse{7, kNoError},
      TunnellingRequest{7, 255, cemi_of(t)},
      TunnellingAck{7, 3, kNoError},
      RoutingIndication{cemi_of(t, kLDataInd)},
  };
  // The frames are compared as bytes written twice, and f.index(), the variant alternative, names
  // the case that failed.
  for (const Frame& f : frames) {
    const Bytes bytes = write_frame(f);
    auto back = read_frame(bytes);
    ASSERT_TRUE(back) << f.index() << ": " << back.error().message;
    EXPECT_EQ(write_frame(*back), bytes) << f.index();
  }
}

// The bytes as the KNXnet/IP standard lays them out.
TEST(KnxnetFrames, WireLayout) {
  // Total length 0x1A = 26 = 6 header + 8 + 8 endpoint + 4 connection request bytes.
  EXPECT_EQ(write_frame(ConnectRequest{kLocal, kLocal}),
            (Bytes{0x06, 0x10, 0x02, 0x05, 0x00, 0x1A,              // header
                   0x08, 0x01, 127,  0,    0,    1,    0xC3, 0x50,  // control endpoint
                   0x08, 0x01, 127,  0,    0,    1,    0xC3, 0x50,  // data endpoint
                   0x04, 0x04, 0x02, 0x00}));                       // tunnel, link layer
  GroupTelegram t = group_telegram(0x0A03, Apci::Write, Bytes{1}, 1);
  t.source = 0x1101;
  // Total length 0x15 = 21 = 6 header + 4 connection header (length 4, channel 1, sequence 2,
  // status 0) + 11 cEMI bytes. In control1, 0xBC carries priority Low; the one-bit value sits in
  // the low bits of 0x81.
  EXPECT_EQ(write_frame(TunnellingRequest{1, 2, cemi_of(t)}),
            (Bytes{0x06, 0x10, 0x04, 0x20, 0x00, 0x15, 0x04, 0x01, 0x02, 0x00,  //
                   0x11, 0x00, 0xBC, 0xE0, 0x11, 0x01, 0x0A, 0x03, 0x01, 0x00, 0x81}));
  EXPECT_EQ(write_frame(TunnellingAck{1, 2, 0}),
            (Bytes{0x06, 0x10, 0x04, 0x21, 0x00, 0x0A, 0x04, 0x01, 0x02, 0x00}));
}

// Payloads of up to 6 bits are folded into the APCI byte (0x80 | 0x3F = 0xBF, 0x40 | 0x0B = 0x4B).
// Eight bits or more follow 0x80, and a read carries no data whatever its bit count.
TEST(KnxnetFrames, TelegramForms) {
  struct Case {
    const char* name;
    Apci apci;
    Bytes payload;
    int bits;
    Bytes tpdu;
  };
  const Case cases[] = {
      {"bit write in the APCI byte", Apci::Write, {1}, 1, {0x00, 0x81}},
      {"6 bits in the APCI byte", Apci::Write, {0x3F}, 6, {0x00, 0xBF}},
      {"step code response", Apci::Response, {0x0B}, 4, {0x00, 0x4B}},
      {"one byte after the APCI", Apci::Write, {0xFF}, 8, {0x00, 0x80, 0xFF}},
      {"2-byte float", Apci::Write, {0x0C, 0x33}, 16, {0x00, 0x80, 0x0C, 0x33}},
      {"read", Apci::Read, {}, 16, {0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GroupTelegram t = group_telegram(0x0801, c.apci, c.payload, c.bits);
    t.source = 0x1203;
    t.priority = Priority::Urgent;
    const Cemi cemi = cemi_of(t);
    EXPECT_EQ(cemi.tpdu, c.tpdu);
    // The priority bits of control1 are 10 for Urgent, giving 0xB8 where Low gives 0xBC.
    EXPECT_EQ(cemi.control1, 0xB8);
    auto back = telegram_of(cemi);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);
    // And through the frame reader, with additional information in front.
    Cemi with_info = cemi;
    // Two entries, type 0x03 with two bytes and type 0x04 with none, that the reader must step
    // over to reach the telegram.
    with_info.additional_info = {0x03, 0x02, 0x12, 0x34, 0x04, 0x00};
    auto f = read_frame(write_frame(RoutingIndication{with_info}));
    ASSERT_TRUE(f) << f.error().message;
    auto again = telegram_of(std::get<RoutingIndication>(*f).cemi);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, t);
  }
  // The source is never set here, so it prints as 0.0.0.
  EXPECT_EQ(telegram_text(group_telegram(0x0A03, Apci::Write, Bytes{0x0C, 0x33}, 16)),
            "GroupValueWrite 0.0.0 → 1/2/3: 0C 33");
  // Group addresses split 5/3/8 bits and individual addresses 4/4/8.
  EXPECT_EQ(group_address_text(0xFFFF), "31/7/255");
  EXPECT_EQ(individual_address_text(0x11FF), "1.1.255");
}

TEST(KnxnetFrames, OnlyGroupValueTelegramsAreTelegrams) {
  Cemi c = cemi_of(group_telegram(0x0801, Apci::Write, Bytes{1}, 1));
  Cemi individual = c;
  // A clear top bit in control2 marks an individual destination. 0x42 is a numbered transport
  // control byte, {0x02, 0x00} is not a group value service, and a single byte holds no complete
  // APCI.
  individual.control2 = 0x60;
  Cemi numbered = c;
  numbered.tpdu[0] = 0x42;
  Cemi memory_read = c;
  memory_read.tpdu = {0x02, 0x00, 0x01};
  Cemi read_with_data = c;
  read_with_data.tpdu = {0x00, 0x00, 0x05};
  Cemi no_apci = c;
  no_apci.tpdu = {0x00};
  for (const Cemi& x : {individual, numbered, memory_read, read_with_data, no_apci})
    EXPECT_FALSE(telegram_of(x));
}

// Datagrams from a stranger: each is refused with the reason, none is read past its end.
TEST(KnxnetFrames, RefusesDatagramsWhoseLengthsDisagree) {
  // Byte offsets in this 23-byte frame: 0–5 header, 6–9 connection header, 10 message code, 11
  // additional info length, 18 cEMI data length (3), 19–22 TPDU.
  const Bytes good = write_frame(
      TunnellingRequest{1, 0, cemi_of(group_telegram(0x0801, Apci::Write, Bytes{0x0C, 0x33}, 16))});
  auto with = [&](size_t at, uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  // The total length is updated to match the extra byte, so only the cEMI data length disagrees.
  Bytes longer = good;
  longer.push_back(0);
  longer[5] = static_cast<uint8_t>(longer.size());
  // Only the header length and version are valid; the size alone must be refused.
  Bytes huge(600, 0);
  huge[0] = 6;
  huge[1] = 0x10;
  const Case cases[] = {
      {"empty", {}, "a cut header"},
      {"five bytes", {0x06, 0x10, 0x04, 0x20, 0x00}, "a cut header"},
      {"header length 7", with(0, 7), "no KNXnet/IP 1.0 header"},
      {"version 2.0", with(1, 0x20), "no KNXnet/IP 1.0 header"},
      {"total length one more", with(5, static_cast<uint8_t>(good.size() + 1)),
       "a total length of"},
      {"total length one less", with(5, static_cast<uint8_t>(good.size() - 1)),
       "a total length of"},
      {"connection header 5", with(6, 5), "connection header is not 4 bytes"},
      {"additional info past the end", with(11, 0x40), "additional information longer"},
      {"data length one more", with(18, 4), "a cEMI data length of 4 for 4 bytes"},
      {"data length one less", with(18, 2), "a cEMI data length of 2"},
      {"not L_Data", with(10, 0xF0), "not L_Data"},
      {"byte after the frame", longer, "a cEMI data length"},
      {"unknown service", with(3, 0x99), "a frame of service 0x0499"},
      {"longer than any frame", huge, "more than 512"},
      {"cut acknowledge", {0x06, 0x10, 0x04, 0x21, 0x00, 0x09, 0x04, 0x01, 0x02}, "not 4 bytes"},
      {"address block of length 9",
       {0x06, 0x10, 0x02, 0x07, 0x00, 0x10, 1, 0, 0x09, 0x01, 127, 0, 0, 1, 0xC3, 0x50},
       "address block of length 9"},
      {"state answer with a trailing byte",
       {0x06, 0x10, 0x02, 0x08, 0x00, 0x09, 1, 0, 0},
       "bytes after the end"},
  };
  for (const Case& c : cases) {
    // Each failure must carry a message containing the case's reason.
    auto f = read_frame(c.bytes);
    ASSERT_FALSE(f) << c.name;
    EXPECT_NE(f.error().message.find(c.reason), std::string::npos)
        << c.name << ": " << f.error().message;
  }
  Bytes info_lengths =
      write_frame(RoutingIndication{cemi_of(group_telegram(1, Apci::Read, {}, 0))});
  // Additional information of 3 bytes whose one entry claims 5.
  info_lengths.insert(info_lengths.begin() + 8, {0x03, 0x05, 0x00});
  // In a routing indication the cEMI starts at byte 6, so the info length is byte 7 and the
  // inserted entry starts at 8. Its claimed 5 bytes run past the 3-byte block, and the total
  // length is fixed so only that disagreement remains.
  info_lengths[7] = 3;
  info_lengths[5] = static_cast<uint8_t>(info_lengths.size());
  auto f = read_frame(info_lengths);
  ASSERT_FALSE(f);
  EXPECT_NE(f.error().message.find("lengths disagree"), std::string::npos) << f.error().message;
}

TEST(KnxnetFrames, StatusTexts) {
  // Known codes print their name and hex value; unknown ones print a plain "error" with the hex
  // value.
  EXPECT_EQ(status_text(kConnectionIdError), "connection id error (0x21)");
  EXPECT_EQ(status_text(0x77), "error (0x77)");
  EXPECT_EQ(endpoint_text(kLocal), "127.0.0.1:50000");
}

}  // namespace
}  // namespace orv::knxnet
