// The live view's rows: which objects, their registers, the value of each side through the
// object's Format and datapoint type, typed values back into bytes, and the byte-order lens.
#include "core/live/live_plan.h"

#include <gtest/gtest.h>

#include "support/twin_image.h"

namespace orv::live {
namespace {

using test::twin_record;
using Bytes = std::vector<uint8_t>;

constexpr uint16_t ga(int main, int middle, int sub) {
  return static_cast<uint16_t>(main << 11 | middle << 8 | sub);
}
constexpr uint16_t kFloat16ToInt = 0x7000;
constexpr uint16_t kSwap16 = 0x1000;
constexpr uint16_t kBitMode = kKnxFlagBitMode;

// Rows: 1 a temperature (Float16 to Int, f 10) at registers 6; 2 a switch in bit 3 of byte 26;
// 3 a percentage at byte 31 (odd: the low half of register 15); 4 no type, Swap16 at 40;
// 5 an individual destination (not shown); 6 a second object on the temperature's address.
Plan plan() {
  std::vector<KnxObjectRecord> records = {
      twin_record(ga(1, 0, 1), 12, 2, kFloat16ToInt, 0x0080, 10.0f),
      twin_record(ga(1, 0, 2), 26 * 8 + 3, 1, kBitMode),
      twin_record(ga(1, 0, 3), 31, 1),
      twin_record(ga(1, 0, 4), 40, 2, kSwap16),
      twin_record(0x1105, 50, 1),
      twin_record(ga(1, 0, 1), 60, 2),
  };
  records[4].Flags = static_cast<uint16_t>(records[4].Flags & ~kKnxFlagGroupDestination);
  const DatapointTypes types = {
      {ga(1, 0, 1), {9, 1}}, {ga(1, 0, 2), {1, 1}}, {ga(1, 0, 3), {5, 1}}};
  auto p = make_plan(test::twin_image(records), {"temp", "switch", "valve", "raw", "ind", "temp"},
                     types);
  EXPECT_TRUE(p) << p.error().message;
  return *p;
}

TEST(LivePlan, RowsRegistersAndTheBlockToRead) {
  const Plan p = plan();
  ASSERT_EQ(p.objects.size(), 5u);  // the individual destination takes no part
  EXPECT_EQ(p.objects[0].row, 1);
  EXPECT_EQ(p.objects[0].group_address, "1/0/1");
  EXPECT_EQ(p.objects[0].first_register, 6u);
  EXPECT_EQ(p.objects[0].register_count, 1u);
  EXPECT_EQ(p.objects[1].first_register, 13u);  // byte 26
  EXPECT_EQ(p.objects[2].first_register, 15u);  // byte 31, the low half
  EXPECT_EQ(p.objects[4].row, 6);               // N numbers stay those of the table
  EXPECT_EQ(p.first_register, 6u);
  EXPECT_EQ(p.register_count, 31u - 6u);  // up to bytes 60-61: register 30
}

TEST(LivePlan, FindsObjectsByNumberAddressOrMnemonic) {
  const Plan p = plan();
  const struct {
    const char* text;
    std::vector<int> rows;
  } cases[] = {
      {"2", {2}},     {" 6 ", {6}},  {"1/0/1", {1, 6}}, {"temp", {1, 6}},
      {"valve", {3}}, {"5", {}},  // an individual destination
      {"9", {}},      {"1/0/9", {}}, {"nothing", {}},   {"", {}},
  };
  for (const auto& c : cases) {
    const auto found = find_objects(p, c.text);
    std::vector<int> rows;
    if (found)
      for (const LiveObject* o : *found)
        rows.push_back(o->row);
    EXPECT_EQ(rows, c.rows) << c.text;
    if (!found) {
      EXPECT_NE(found.error().message.find(c.text), std::string::npos);
    }
  }
}

TEST(LivePlan, ValuesOfBothSides) {
  const Plan p = plan();
  // The area holds 215 (f 10): 21.5 °C on the bus, the same as the telegram 0C 33.
  const Decoded area = decode_area(p.objects[0], Bytes{0x00, 0xD7});
  EXPECT_TRUE(area.valid);
  EXPECT_EQ(area.payload.bytes, (Bytes{0x0C, 0x33}));
  EXPECT_EQ(std::get<double>(area.value), 21.5);
  EXPECT_NE(area.text.find("21.5"), std::string::npos);
  const Decoded bus = decode_payload(p.objects[0], {{0x0C, 0x33}, false});
  EXPECT_EQ(bus.payload, area.payload);
  // A switch is a boolean; the bit sits in bit 3 of its byte.
  EXPECT_EQ(std::get<bool>(decode_area(p.objects[1], Bytes{0x08}).value), true);
  EXPECT_EQ(std::get<bool>(decode_area(p.objects[1], Bytes{0xF7}).value), false);
  // Without a type: the bus bytes as an unsigned number (Swap16 undone).
  EXPECT_EQ(std::get<double>(decode_area(p.objects[3], Bytes{0x34, 0x12}).value), 0x1234);
  // An invalid 2-byte float on the bus has no value.
  const Decoded invalid = decode_payload(p.objects[0], {{0x7F, 0xFF}, false});
  EXPECT_FALSE(invalid.valid);
  EXPECT_FALSE(invalid.text.empty());
}

TEST(LivePlan, TypedValuesRefusedNotClamped) {
  const Plan p = plan();
  const struct {
    std::size_t object;
    const char* text;
    Bytes payload;  // empty: refused
    bool short_form;
  } cases[] = {
      {0, "21.5", {0x0C, 0x33}, false},
      {0, "21,5 °C", {0x0C, 0x33}, false},
      {0, "700000", {}, false},  // beyond the 2-byte float
      {1, "on", {0x01}, true},
      {1, "0", {0x00}, true},
      {2, "75 %", {0xBF}, false},
      {2, "100", {0xFF}, false},
      {2, "101", {}, false},
      {2, "-1", {}, false},
      {3, "4660", {0x12, 0x34}, false},  // no type: an unsigned integer of Length bytes
      {3, "0x1234", {0x12, 0x34}, false},
      {3, "65536", {}, false},
      {3, "-1", {}, false},
      {3, "abc", {}, false},
  };
  for (const auto& c : cases) {
    const auto r = encode_value(p.objects[c.object], c.text);
    if (c.payload.empty()) {
      EXPECT_FALSE(r) << c.text;
      continue;
    }
    ASSERT_TRUE(r) << c.text << ": " << r.error().message;
    EXPECT_EQ(r->bytes, c.payload) << c.text;
    EXPECT_EQ(r->short_form, c.short_form) << c.text;
  }
}

TEST(LivePlan, RegistersAndAreaBytesInEitherOrder) {
  const Bytes bytes = {0x12, 0x34, 0x56};
  const auto high = registers_of_area(bytes, twin::RegisterOrder::HighFirst);
  EXPECT_EQ(high, (std::vector<uint16_t>{0x1234, 0x5600}));
  const auto low = registers_of_area(bytes, twin::RegisterOrder::LowFirst);
  EXPECT_EQ(low, (std::vector<uint16_t>{0x3412, 0x0056}));
  EXPECT_EQ(area_of_registers(low, twin::RegisterOrder::LowFirst), (Bytes{0x12, 0x34, 0x56, 0}));
  EXPECT_EQ(hex(bytes), "123456");
}

TEST(LivePlan, ByteOrderLens) {
  // 21.5 as an IEEE single is 41 AC 00 00; a PLC that swaps words sees it as CDAB.
  const auto rows = byte_order_lens(0x0000, 0x41AC);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].order, "ABCD");
  EXPECT_EQ(rows[0].uint32, 0x000041ACu);
  EXPECT_EQ(rows[1].order, "CDAB");
  EXPECT_EQ(rows[1].float32, 21.5);
  EXPECT_EQ(rows[2].order, "BADC");
  EXPECT_EQ(rows[2].uint32, 0x0000AC41u);
  EXPECT_EQ(rows[3].order, "DCBA");
  EXPECT_EQ(rows[3].uint32, 0xAC410000u);
  EXPECT_EQ(rows[3].int32, static_cast<int32_t>(0xAC410000u));
  // The first two bytes as a 2-byte KNX float and as 16-bit integers.
  const auto f16 = byte_order_lens(0x0C33, 0x7FFF);
  EXPECT_EQ(f16[0].float16, 21.5);
  EXPECT_EQ(f16[0].uint16, 0x0C33);
  EXPECT_FALSE(f16[1].float16);  // 7F FF: invalid
  EXPECT_EQ(f16[1].int16, 0x7FFF);
  EXPECT_EQ(f16[3].int16, static_cast<int16_t>(0xFF7F));
}

}  // namespace
}  // namespace orv::live
