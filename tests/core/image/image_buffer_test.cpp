/*
 * Checks ImageBuffer, a fixed block of Image_Buffer_Size bytes that starts zeroed. write stores a
 * whole span or nothing, area hands out a view only when the range fits, and copying or assigning
 * gives separate bytes.
 */
#include "core/image/image_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace orv {
namespace {

bool all_zero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

TEST(ImageBuffer, StartsAsZerosOfTheWholeSize) {
  ImageBuffer buffer;
  EXPECT_EQ(buffer.size(), Image_Buffer_Size);
  ASSERT_EQ(buffer.bytes().size(), Image_Buffer_Size);
  EXPECT_TRUE(all_zero(buffer.bytes()));
}

TEST(ImageBuffer, WritesOnlyWhatFits) {
  ImageBuffer buffer;
  const std::array<uint8_t, 4> bytes = {1, 2, 3, 4};
  EXPECT_TRUE(buffer.write(Image_Buffer_Size - 4, bytes));
  EXPECT_EQ(buffer.bytes()[Image_Buffer_Size - 1], 4);
  EXPECT_FALSE(buffer.write(Image_Buffer_Size - 3, bytes));
  // (size_t)-2 plus 4 wraps round to 2, so a plain end check would pass; the write is refused
  // anyway.
  EXPECT_FALSE(buffer.write(static_cast<std::size_t>(-2), bytes));
  EXPECT_EQ(buffer.bytes()[Image_Buffer_Size - 3], 2);  // the refused write left it

  EXPECT_EQ(buffer.area(0, Image_Buffer_Size).size(), Image_Buffer_Size);
  EXPECT_TRUE(buffer.area(1, Image_Buffer_Size).empty());
  // Same wrap-round: -1 plus 2 gives 1, yet the range is refused.
  EXPECT_TRUE(buffer.area(static_cast<std::size_t>(-1), 2).empty());
}

TEST(ImageBuffer, ACopyHasBytesOfItsOwn) {
  ImageBuffer original;
  original.area(100, 1)[0] = 7;
  ImageBuffer copy = original;
  EXPECT_EQ(copy.bytes()[100], 7);
  copy.area(100, 1)[0] = 8;
  EXPECT_EQ(original.bytes()[100], 7);

  ImageBuffer assigned;
  assigned.area(5, 1)[0] = 1;
  assigned = original;
  EXPECT_EQ(assigned.bytes()[100], 7);
  EXPECT_EQ(assigned.bytes()[5], 0);
  const ImageBuffer& same = assigned;
  // Self-assignment must keep the bytes.
  assigned = same;
  EXPECT_EQ(assigned.bytes()[100], 7);
}

}  // namespace
}  // namespace orv
