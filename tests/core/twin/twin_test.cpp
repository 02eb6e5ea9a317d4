// A running configuration: registers, telegrams from the bus, telegrams to it, polling.
#include "core/twin/twin.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/twin_image.h"

namespace orv::twin {
namespace {

using test::twin_record;
using Bytes = std::vector<uint8_t>;
using std::chrono::milliseconds;

constexpr uint16_t kOnChange = kKnxFlagOnChange;

Twin make(const std::vector<KnxObjectRecord>& records, std::optional<uint16_t> diagnostic = {},
          RegisterOrder order = RegisterOrder::HighFirst, Clock::time_point start = {}) {
  auto c = read_configuration(test::twin_image(records, 502, diagnostic));
  EXPECT_TRUE(c);
  return Twin(std::move(*c), order, start);
}

TEST(Twin, RegistersAndTheirLimits) {
  Twin t = make({}, 5);
  std::vector<uint16_t> regs;
  std::vector<Telegram> out;
  ASSERT_TRUE(t.write_registers(0, std::vector<uint16_t>{0x1234, 0x5678}, out));
  EXPECT_EQ(t.area()[0], 0x12);
  EXPECT_EQ(t.area()[3], 0x78);
  ASSERT_TRUE(t.read_registers(0, 2, regs));
  EXPECT_EQ(regs, (std::vector<uint16_t>{0x1234, 0x5678}));
  // The whole area, and not a register more.
  EXPECT_TRUE(t.read_registers(0, 720, regs));
  EXPECT_FALSE(t.read_registers(0, 721, regs));
  EXPECT_FALSE(t.read_registers(720, 1, regs));
  EXPECT_FALSE(t.write_registers(719, std::vector<uint16_t>{1, 2}, out));
  EXPECT_EQ(t.area()[1438], 0);  // nothing of the refused request written
  // The last register's low byte is not in the area.
  ASSERT_TRUE(t.write_registers(719, std::vector<uint16_t>{0xABCD}, out));
  ASSERT_TRUE(t.read_registers(719, 1, regs));
  EXPECT_EQ(regs[0], 0xAB00);
  // The diagnostic register reads as the status word and keeps it when written.
  ASSERT_TRUE(t.write_registers(5, std::vector<uint16_t>{0xFFFF}, out));
  ASSERT_TRUE(t.read_registers(5, 1, regs));
  EXPECT_EQ(regs[0], kStatusRunning);
  EXPECT_EQ(t.area()[10], 0);
}

TEST(Twin, LowFirstRegisters) {
  Twin t = make({twin_record(0x0A03, 0, 2)}, {}, RegisterOrder::LowFirst);
  t.on_group_value(0x0A03, {{0x12, 0x34}, false});
  std::vector<uint16_t> regs;
  ASSERT_TRUE(t.read_registers(0, 1, regs));
  EXPECT_EQ(regs[0], 0x3412);
}

TEST(Twin, BusToAreaNotEchoed) {
  Twin t = make({twin_record(0x0A03, 10, 2, 0x7000 | kOnChange),
                 twin_record(0x0A03, 20, 2, kOnChange),  // the same group address, another place
                 twin_record(0x0A04, 12, 1, kOnChange)});
  EXPECT_EQ(t.on_group_value(0x0A03, {{0x0C, 0x4C}, false}), 2u);
  EXPECT_EQ(t.area()[11], 22);  // 22.0 as an integer
  EXPECT_EQ(t.area()[20], 0x0C);
  EXPECT_EQ(t.area()[21], 0x4C);
  EXPECT_EQ(t.on_group_value(0x0A09, {{0x01}, false}), 0u);
  // A value that does not fit is refused, counted and named; the area keeps its bytes.
  EXPECT_EQ(t.on_group_value(0x0A04, {{0x01, 0x02}, false}), 0u);
  EXPECT_EQ(t.refused(), 1u);
  EXPECT_EQ(t.last_refusal(), "object 3 (1/2/4): the payload is not the size the object takes");
  EXPECT_EQ(t.status() & 0xFF04, 0x0104);
  // Nothing is due: the bus's values do not go back to it.
  EXPECT_TRUE(t.due(Clock::time_point{} + std::chrono::hours(1)).empty());
}

TEST(Twin, OneTelegramPerObjectPerRequest) {
  Twin t = make({
      twin_record(0x0A01, 0, 4, 0x6000 | kOnChange),  // Float16 to Float32 over 2 registers
      twin_record(0x0A02, 4, 2, kOnChange),           // None
      twin_record(0x0A03, 6, 2),                      // no On_Change
      twin_record(0x0A04, 8, 2, kOnChange, 0x0000),   // APCI Read
      twin_record(0x0A05, 80, 1, kOnChange | kKnxFlagBitMode),  // bit 0 of byte 10
      twin_record(0x0A06, 81, 1, kOnChange | kKnxFlagBitMode),  // bit 1 of byte 10
  });
  std::vector<Telegram> out;
  // 21.5 as a single: 41 AC 00 00, written in one request of two registers.
  ASSERT_TRUE(t.write_registers(0, std::vector<uint16_t>{0x41AC, 0x0000, 0x0102, 0x0304}, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].destination, 0x0A01);
  EXPECT_EQ(out[0].kind, Telegram::Kind::Write);
  EXPECT_EQ(out[0].payload, (Payload{{0x0C, 0x33}, false}));
  EXPECT_EQ(out[0].source, 0x1101);
  EXPECT_EQ(out[0].priority, 1);
  EXPECT_EQ(out[1].payload, (Payload{{0x01, 0x02}, false}));
  // The same values again: nothing.
  out.clear();
  ASSERT_TRUE(t.write_registers(0, std::vector<uint16_t>{0x41AC, 0x0000, 0x0102, 0x0304}, out));
  EXPECT_TRUE(out.empty());
  // Bit 1 of byte 10 changes: only its object sends, in the short form.
  ASSERT_TRUE(t.write_registers(5, std::vector<uint16_t>{0x0200}, out));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].destination, 0x0A06);
  EXPECT_EQ(out[0].payload, (Payload{{0x01}, true}));
  // A value the bus cannot carry is refused and counted, not sent.
  out.clear();
  ASSERT_TRUE(t.write_registers(0, std::vector<uint16_t>{0x4974, 0x2400}, out));  // 1e6
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(t.refused(), 1u);
}

TEST(Twin, Polling) {
  const Clock::time_point start{};
  KnxObjectRecord w = twin_record(0x0A01, 0, 1);
  w.Poll_Time = 100;
  w.Priority = 3;
  w.Source_Address = 0x1205;
  KnxObjectRecord r = twin_record(0x0A02, 2, 2, 0, 0x0000);
  r.Poll_Time = 250;
  Twin t = make({w, r, twin_record(0x0A03, 4, 1)}, {}, RegisterOrder::HighFirst, start);
  EXPECT_EQ(t.next_due(), start + milliseconds(100));
  EXPECT_TRUE(t.due(start + milliseconds(99)).empty());
  auto out = t.due(start + milliseconds(100));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (Telegram{Telegram::Kind::Write, 0x1205, 0x0A01, 3, {{0x00}, false}, 0}));
  // Late: one telegram, and the timetable kept (next at 300, not at 360).
  out = t.due(start + milliseconds(260));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].kind, Telegram::Kind::Read);
  EXPECT_EQ(out[1].destination, 0x0A02);
  EXPECT_TRUE(out[1].payload.bytes.empty());
  EXPECT_EQ(t.next_due(), start + milliseconds(300));
  EXPECT_FALSE(make({twin_record(1, 0, 1)}).next_due());
}

}  // namespace
}  // namespace orv::twin
