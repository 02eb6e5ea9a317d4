// The byte orders of the gateway's memory (least significant byte first) and of its wire formats
// (most significant byte first), and the bounds of the checked field stores.
#include "core/util/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace orv {
namespace {

// The value 0x12345678 has four distinct bytes, so each position in the stored array shows which
// byte went where: little-endian puts 0x78 first and big-endian puts 0x12 first.
TEST(ByteOrder, LittleAndBigEndianLayouts) {
  std::array<uint8_t, 4> le{};
  store_le32(le.data(), 0x12345678u);
  EXPECT_EQ(le, (std::array<uint8_t, 4>{0x78, 0x56, 0x34, 0x12}));
  EXPECT_EQ(load_le32(le.data()), 0x12345678u);
  // A 16-bit load reads only the first two bytes of the same buffer, so it yields the low half
  // 0x5678 here and the high half 0x1234 from the big-endian buffer.
  EXPECT_EQ(load_le16(le.data()), 0x5678u);

  std::array<uint8_t, 4> be{};
  store_be32(be.data(), 0x12345678u);
  EXPECT_EQ(be, (std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(load_be32(be.data()), 0x12345678u);
  EXPECT_EQ(load_be16(be.data()), 0x1234u);

  std::array<uint8_t, 2> two{};
  store_le16(two.data(), 0xABCD);
  EXPECT_EQ(two, (std::array<uint8_t, 2>{0xCD, 0xAB}));
  // The second store overwrites both bytes of the same buffer, so this check sees only the
  // big-endian result.
  store_be16(two.data(), 0xABCD);
  EXPECT_EQ(two, (std::array<uint8_t, 2>{0xAB, 0xCD}));
}

TEST(ByteOrder, HighBitsSurviveTheRoundTrip) {
  // Zero, all bits set, the top bit alone, the low byte alone and alternating bytes each check
  // that every byte comes back in place in both orders.
  for (const uint32_t v : {0u, 0xFFFFFFFFu, 0x80000000u, 0x000000FFu, 0xFF00FF00u}) {
    std::array<uint8_t, 4> b{};
    store_le32(b.data(), v);
    EXPECT_EQ(load_le32(b.data()), v);
    store_be32(b.data(), v);
    EXPECT_EQ(load_be32(b.data()), v);
  }
}

TEST(ByteOrder, AppendsInNetworkOrder) {
  // The vector already holds one byte, so the check also shows that appends go after existing
  // content instead of replacing it.
  std::vector<uint8_t> out{0xEE};
  append_be16(out, 0x0102);
  append_be32(out, 0x03040506u);
  EXPECT_EQ(out, (std::vector<uint8_t>{0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}));
}

// An offset into an 8-byte block, with whether a 2-byte and a 4-byte field starting there lie
// wholly inside it.
struct BoundsCase {
  const char* name;
  std::size_t offset;
  bool fits16;
  bool fits32;
};

class CheckedFields : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(CheckedFields, StoreOnlyWhatFitsAndLoadZeroOutside) {
  const BoundsCase& c = GetParam();
  std::array<uint8_t, 8> block{};
  // The 0x11 fill makes any stray write visible, since a refused store must leave every byte as it
  // was.
  block.fill(0x11);
  const auto before = block;

  EXPECT_EQ(put_u16(block, c.offset, 0xBEEF), c.fits16);
  if (!c.fits16) {
    EXPECT_EQ(block, before) << "a refused store writes nothing";
  }
  // A field that does not fit loads as 0 and is not read from outside the block.
  EXPECT_EQ(get_u16(block, c.offset), c.fits16 ? 0xBEEF : 0);

  // The block is restored so that the 32-bit store starts from the same bytes the refused-store
  // check compares against.
  block = before;
  EXPECT_EQ(put_u32(block, c.offset, 0xCAFEF00Du), c.fits32);
  if (!c.fits32) {
    EXPECT_EQ(block, before) << "a refused store writes nothing";
  }
  EXPECT_EQ(get_u32(block, c.offset), c.fits32 ? 0xCAFEF00Du : 0u);
}

// In 8 bytes a 4-byte field fits at offset 4 (bytes 4 to 7) but not at 6, and a 2-byte field fits
// at 6 but not at 7; at max()-1 the offset plus the field size wraps to a small number, and the
// store must still be refused.
INSTANTIATE_TEST_SUITE_P(Offsets, CheckedFields,
                         ::testing::Values(BoundsCase{"start", 0, true, true},
                                           BoundsCase{"last_four", 4, true, true},
                                           BoundsCase{"last_two", 6, true, false},
                                           BoundsCase{"last_byte", 7, false, false},
                                           BoundsCase{"past_the_end", 8, false, false},
                                           BoundsCase{"offset_that_wraps",
                                                      std::numeric_limits<std::size_t>::max() - 1,
                                                      false, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ByteOrder, SingleBytesAreCheckedToo) {
  std::array<uint8_t, 2> block{};
  EXPECT_TRUE(put_u8(block, 1, 0x7F));
  // Offset 2 equals the size of the 2-byte block, so even a single byte is refused there and loads
  // as 0.
  EXPECT_FALSE(put_u8(block, 2, 0x7F));
  EXPECT_EQ(get_u8(block, 1), 0x7F);
  EXPECT_EQ(get_u8(block, 2), 0);
}

}  // namespace
}  // namespace orv
