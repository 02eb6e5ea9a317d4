// The twin's rules, with the examples of docs/twin.md: every Format in both
// directions, bit mode, the register order, and the configuration an image holds.
#include "core/twin/twin_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/image/par_gen_block.h"
#include "core/util/byte_order.h"
#include "support/twin_image.h"

namespace orv::twin {
namespace {

using Bytes = std::vector<uint8_t>;

TwinObject byte_object(Format f, uint8_t length, float factor = 1.0f, std::size_t bus_size = 0) {
  TwinObject o;
  o.format = f;
  o.record.Length = length;
  o.record.MultiplicationFactor = factor;
  o.byte_count = length;
  o.group = true;
  o.bus_size = bus_size;
  return o;
}

TwinObject bit_object(uint32_t first_bit, uint8_t length) {
  TwinObject o;
  o.bit_mode = true;
  o.record.Length = length;
  o.first_bit = first_bit;
  o.first_byte = first_bit / 8;
  o.byte_count = (first_bit + length + 7) / 8 - o.first_byte;
  o.group = true;
  return o;
}

// Bus to area, and area back to bus where the rule is its own inverse.
TEST(TwinFormats, BusToAreaAndBack) {
  struct Case {
    const char* name;
    TwinObject object;
    Bytes bus;
    Bytes area;
    bool round_trip;  // area_to_payload(area) gives `bus` again
  };
  const Case cases[] = {
      {"None", byte_object(Format::None, 2), {0x12, 0x34}, {0x12, 0x34}, true},
      {"Swap16",
       byte_object(Format::Swap16, 4),
       {0x11, 0x22, 0x33, 0x44},
       {0x22, 0x11, 0x44, 0x33},
       true},
      {"Swap16 odd length",
       byte_object(Format::Swap16, 3),
       {0x11, 0x22, 0x33},
       {0x22, 0x11, 0x33},
       true},
      {"Swap32",
       byte_object(Format::Swap32, 4),
       {0x11, 0x22, 0x33, 0x44},
       {0x33, 0x44, 0x11, 0x22},
       true},
      {"Swap32 six bytes",
       byte_object(Format::Swap32, 6),
       {0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
       {0x33, 0x44, 0x11, 0x22, 0x55, 0x66},
       true},
      {"Swap All", byte_object(Format::SwapAll, 3), {0x11, 0x22, 0x33}, {0x33, 0x22, 0x11}, true},
      {"Float16 to Int", byte_object(Format::Float16ToInt, 2), {0x0C, 0x4C}, {0x00, 0x16}, true},
      {"Float16 to Int x10",
       byte_object(Format::Float16ToInt, 2, 10.0f),
       {0x0C, 0x33},
       {0x00, 0xD7},
       true},
      {"Float16 to Int 4 bytes",
       byte_object(Format::Float16ToInt, 4, 100.0f),
       {0x0C, 0x33},
       {0x00, 0x00, 0x08, 0x66},
       true},
      {"Float16 to Int half up",
       byte_object(Format::Float16ToInt, 2),
       {0x00, 0x32},
       {0x00, 0x01},
       false},
      {"Float16 to Int half down",
       byte_object(Format::Float16ToInt, 2),
       {0x87, 0xCE},
       {0xFF, 0xFF},
       false},
      {"Float16 to Float32",
       byte_object(Format::Float16ToFloat32, 4),
       {0x0C, 0x33},
       {0x41, 0xAC, 0x00, 0x00},
       true},
      {"Float to Int",
       byte_object(Format::FloatToInt, 2),
       {0x41, 0xB0, 0x00, 0x00},
       {0x00, 0x16},
       true},
      {"Float to Int rounds",
       byte_object(Format::FloatToInt, 2),
       {0x41, 0xAC, 0x00, 0x00},
       {0x00, 0x16},
       false},
      {"Int to Float",
       byte_object(Format::IntToFloat, 4, 1.0f, 2),
       {0x00, 0x64},
       {0x42, 0xC8, 0x00, 0x00},
       true},
      {"Int to Float x0.5",
       byte_object(Format::IntToFloat, 4, 0.5f, 2),
       {0xFF, 0x9C},
       {0xC2, 0x48, 0x00, 0x00},
       true},
      {"Int to Float unknown size",
       byte_object(Format::IntToFloat, 4),
       {0x00, 0x00, 0x00, 0x64},
       {0x42, 0xC8, 0x00, 0x00},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes zeros(c.area.size(), 0);
    const ToArea a = payload_to_area(c.object, Payload{c.bus, false}, zeros);
    EXPECT_EQ(a.refusal, Refusal::None);
    EXPECT_EQ(a.bytes, c.area);
    if (c.round_trip) {
      const ToBus b = area_to_payload(c.object, c.area);
      EXPECT_EQ(b.refusal, Refusal::None);
      EXPECT_EQ(b.payload, (Payload{c.bus, false}));
    }
  }
}

TEST(TwinFormats, Refusals) {
  struct Case {
    const char* name;
    TwinObject object;
    Bytes bus;
    Refusal refusal;
  };
  const Case cases[] = {
      {"None, short payload", byte_object(Format::None, 2), {0x12}, Refusal::PayloadSize},
      {"Swap16, long payload", byte_object(Format::Swap16, 2), {1, 2, 3}, Refusal::PayloadSize},
      {"Float16, 3 bytes", byte_object(Format::Float16ToInt, 2), {1, 2, 3}, Refusal::PayloadSize},
      {"Float, 2 bytes", byte_object(Format::FloatToInt, 2), {1, 2}, Refusal::PayloadSize},
      {"Int of 2 bytes expected",
       byte_object(Format::IntToFloat, 4, 1.0f, 2),
       {0, 0, 0, 1},
       Refusal::PayloadSize},
      {"Float16 invalid", byte_object(Format::Float16ToInt, 2), {0x7F, 0xFF}, Refusal::Invalid},
      {"Float NaN", byte_object(Format::FloatToInt, 4), {0x7F, 0xC0, 0, 0}, Refusal::Invalid},
      {"300 into one byte",
       byte_object(Format::Float16ToInt, 1),
       {0x27, 0x53},
       Refusal::DoesNotFit},
      {"2^31 into four bytes",
       byte_object(Format::FloatToInt, 4),
       {0x4F, 0x00, 0x00, 0x00},
       Refusal::DoesNotFit},
      {"float overflow",
       byte_object(Format::FloatToInt, 4, 1e30f),
       {0x4F, 0x00, 0x00, 0x00},
       Refusal::DoesNotFit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes zeros(c.object.byte_count, 0);
    const ToArea a = payload_to_area(c.object, Payload{c.bus, false}, zeros);
    EXPECT_EQ(a.refusal, c.refusal);
    EXPECT_TRUE(a.bytes.empty());
  }
}

TEST(TwinFormats, AreaToBusRefusals) {
  struct Case {
    const char* name;
    TwinObject object;
    Bytes area;
    Refusal refusal;
  };
  const Case cases[] = {
      {"factor 0", byte_object(Format::Float16ToInt, 2, 0.0f), {0, 1}, Refusal::ZeroFactor},
      {"1e6 as Float16",
       byte_object(Format::Float16ToFloat32, 4),
       {0x49, 0x74, 0x24, 0x00},
       Refusal::DoesNotFit},
      {"NaN in the area",
       byte_object(Format::Float16ToFloat32, 4),
       {0x7F, 0xC0, 0, 0},
       Refusal::Invalid},
      {"256.0 into one byte",
       byte_object(Format::IntToFloat, 4, 1.0f, 1),
       {0x43, 0x80, 0, 0},
       Refusal::DoesNotFit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(area_to_payload(c.object, c.area).refusal, c.refusal);
  }
}

TEST(TwinFormats, BitMode) {
  struct Case {
    const char* name;
    TwinObject object;
    Bytes bus;  // the payload: its bytes and its form
    bool short_form;
    Bytes before;
    Bytes after;
  };
  const Case cases[] = {
      // Position 4, bit 3: the bit with the value 8 of byte 4.
      {"one bit on", bit_object(35, 1), {0x01}, true, {0x00}, {0x08}},
      {"one bit off", bit_object(35, 1), {0x00}, true, {0xFF}, {0xF7}},
      // Four bits from bit 6 of byte 0: value bits 0 and 1 in bits 6 and 7 of byte 0, value bits
      // 2 and 3 in bits 0 and 1 of byte 1.
      {"across a byte", bit_object(6, 4), {0x0B}, true, {0x00, 0x00}, {0xC0, 0x02}},
      {"ten bits, long form", bit_object(0, 10), {0x03, 0xFF}, false, {0x00, 0x00}, {0xFF, 0x03}},
      {"others kept", bit_object(2, 2), {0x02}, true, {0xFF}, {0xFB}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Payload bus{c.bus, c.short_form};
    const ToArea a = payload_to_area(c.object, bus, c.before);
    EXPECT_EQ(a.refusal, Refusal::None);
    EXPECT_EQ(a.bytes, c.after);
    const ToBus b = area_to_payload(c.object, c.after);
    EXPECT_EQ(b.payload, bus);
  }
  const Bytes zero{0};
  EXPECT_EQ(payload_to_area(bit_object(0, 1), {{0x02}, true}, zero).refusal, Refusal::DoesNotFit);
  EXPECT_EQ(payload_to_area(bit_object(0, 10), {{0x01}, true}, Bytes{0, 0}).refusal,
            Refusal::PayloadSize);
  // Seven bits and more travel in the long form.
  EXPECT_EQ(area_to_payload(bit_object(0, 7), Bytes{0x7F}).payload, (Payload{{0x7F}, false}));
}

TEST(TwinRegisters, Order) {
  Bytes area{0x12, 0x34, 0x56};
  EXPECT_EQ(register_value(area, 0, RegisterOrder::HighFirst), 0x1234);
  EXPECT_EQ(register_value(area, 0, RegisterOrder::LowFirst), 0x3412);
  EXPECT_EQ(register_value(area, 1, RegisterOrder::HighFirst), 0x5600);  // past the last byte: 0
  set_register(area, 0, 0xABCD, RegisterOrder::LowFirst);
  EXPECT_EQ(area, (Bytes{0xCD, 0xAB, 0x56}));
  set_register(area, 1, 0xABCD, RegisterOrder::HighFirst);
  EXPECT_EQ(area, (Bytes{0xCD, 0xAB, 0xAB}));  // nothing written beyond the area
}

TEST(TwinStatus, Word) {
  EXPECT_EQ(status_word(true, false, 0, false), 0x0001);
  EXPECT_EQ(status_word(true, true, 3, false), 0x0307);
  EXPECT_EQ(status_word(true, true, 1000, true), 0xFF0F);
}

TEST(TwinConfiguration, FromImage) {
  using test::twin_record;
  const std::vector<KnxObjectRecord> records{
      twin_record(0x0A03, 10, 2, 0x7000 | kKnxFlagOnChange),
      twin_record(0x0A04, 35, 5, kKnxFlagBitMode, 0x0000),
      twin_record(0x0A05, 1438, 2),                     // ends beyond the area
      twin_record(0x0A06, 20, 2, 0x6000),               // Float16 to Float32 needs 4 bytes
      twin_record(0x0A07, 11510, 20, kKnxFlagBitMode),  // bits beyond the area
      twin_record(0x0A08, 0, 0),                        // Length 0
  };
  const auto c = read_configuration(test::twin_image(records, 1502, 700));
  ASSERT_TRUE(c) << c.error().message;
  EXPECT_EQ(c->slave_port, 1502);
  EXPECT_EQ(c->diagnostic, 700);
  ASSERT_EQ(c->objects.size(), 2u);
  EXPECT_EQ(c->objects[0].format, Format::Float16ToInt);
  EXPECT_TRUE(c->objects[0].write);
  EXPECT_EQ(c->objects[0].first_byte, 10u);
  EXPECT_EQ(c->objects[0].byte_count, 2u);
  EXPECT_TRUE(c->objects[1].bit_mode);
  EXPECT_TRUE(c->objects[1].read);
  EXPECT_EQ(c->objects[1].first_bit, 35u);
  EXPECT_EQ(c->objects[1].first_byte, 4u);
  EXPECT_EQ(c->objects[1].byte_count, 1u);
  EXPECT_EQ(c->skipped.size(), 4u);

  // A diagnostic register beyond the registers gives no status word, and says so.
  const auto far = read_configuration(test::twin_image({}, 502, 1000));
  ASSERT_TRUE(far);
  EXPECT_FALSE(far->diagnostic);
  EXPECT_EQ(far->skipped.size(), 1u);
}

TEST(TwinConfiguration, Refused) {
  auto image = test::twin_image({test::twin_record(1, 0, 1)});
  EXPECT_FALSE(read_configuration(std::span(image).first(kImageBytes - 1)));
  const std::vector<uint8_t> erased(kImageBytes, 0xFF);
  EXPECT_FALSE(read_configuration(erased));
  auto bad_sum = image;
  bad_sum[kKnxTableSize + 100] ^= 1;
  EXPECT_FALSE(read_configuration(bad_sum));
  // 1025 objects: refused even with a sum that matches.
  auto many = image;
  store_le32(many.data() + kKnxTableSize + par_gen_field::Knx_Write_Objects, 1025);
  store_le32(many.data() + kKnxTableSize + Par_Gen_Record_Size,
             additive_sum(std::span(many).subspan(kKnxTableSize, Par_Gen_Record_Size)));
  EXPECT_FALSE(read_configuration(many));
}

}  // namespace
}  // namespace orv::twin
