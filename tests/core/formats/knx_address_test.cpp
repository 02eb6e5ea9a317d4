/*
 * Tests checking, encoding, detecting and printing KNX addresses. The checker Check_KNX_Address
 * must accept individual addresses area.line.device (15.15.255 at most) or a plain number. It must
 * accept group addresses main/middle/sub (31/7/255), main/sub (31/2047) or a plain number, with
 * decimal, "$" or "0x" digits. The encoder Encode_KNX_Address does no checking: it masks each part
 * into its bit field and gives 0 for text it cannot read. Case tables feed parameterised tests
 * whose names come from row_name. Two round-trip tests then tie Format_KNX_Address, the checker
 * and the encoder together over every 16-bit value and many spellings.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/formats/formats.h"

namespace orv {
namespace {

// Test names may hold only letters, digits and '_', so every other character becomes '_'. For
// example, "individual 0.0.0 with zero allowed" becomes "individual_0_0_0_with_zero_allowed".
// Names in a table must stay distinct after this mapping, or instantiation fails.
std::string row_name(std::string name) {
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

constexpr bool kIndividual = false;
constexpr bool kGroup = true;
// The checker returns 0 for a valid address and 1 for an invalid one; these names are what its
// result is compared with.
constexpr int kValid = 0;
constexpr int kInvalid = 1;

struct CheckCase {
  const char* name;
  std::string text;
  bool group;
  // Passed as the third argument. In the tables it changes the result only for "0.0.0": group zero
  // and plain "0" are refused even when it is true.
  bool zero_allowed;
  int expected;
};

class CheckAddressTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckAddressTest, Checks) {
  const CheckCase& c = GetParam();
  EXPECT_EQ(Check_KNX_Address(c.text, c.group, c.zero_allowed), c.expected)
      << (c.group ? "group " : "individual ") << '"' << c.text << '"';
}

// Individual parts allow 0–15, 0–15 and 0–255, and two parts are refused. Note that the encoder
// still reads "1.5" as area and device. A plain number must be 1–65535. Group forms allow main
// 0–31 with middle 0–7 and sub 0–255, or sub 0–2047. A '.' in a group text, or a '/' in an
// individual one, is refused.
const CheckCase kCheckCases[] = {
    // Individual, three parts
    {"individual 0.0.0 with zero allowed", "0.0.0", kIndividual, true, kValid},
    {"individual 0.0.0 without zero allowed", "0.0.0", kIndividual, false, kInvalid},
    {"individual 0.0.1 without zero allowed", "0.0.1", kIndividual, false, kValid},
    {"individual 1.1.1", "1.1.1", kIndividual, false, kValid},
    {"individual 15.15.255", "15.15.255", kIndividual, false, kValid},
    {"individual area 16 refused", "16.0.1", kIndividual, true, kInvalid},
    {"individual line 16 refused", "1.16.1", kIndividual, true, kInvalid},
    {"individual device 256 refused", "1.1.256", kIndividual, true, kInvalid},
    {"individual negative area refused", "-1.0.1", kIndividual, true, kInvalid},
    {"individual blanks around parts", "1 . 2 . 3", kIndividual, false, kValid},
    {"individual hexadecimal parts", "$F.0xF.$FF", kIndividual, false, kValid},
    {"individual empty line refused", "1..3", kIndividual, true, kInvalid},
    {"individual empty area refused", ".1.1", kIndividual, true, kInvalid},
    {"individual empty device refused", "1.1.", kIndividual, true, kInvalid},
    {"individual letters refused", "a.b.c", kIndividual, true, kInvalid},
    {"individual four parts refused", "1.2.3.4", kIndividual, true, kInvalid},
    {"individual with slash refused", "1.2/3", kIndividual, true, kInvalid},
    {"individual group form refused", "1/2/3", kIndividual, true, kInvalid},
    // Individual, two parts: an individual address has three.
    {"individual two parts refused", "1.5", kIndividual, true, kInvalid},
    {"individual two parts out of range refused", "99.999", kIndividual, true, kInvalid},
    {"individual trailing point refused", "1.", kIndividual, true, kInvalid},
    // Individual, plain number
    {"individual plain 0 refused", "0", kIndividual, true, kInvalid},
    {"individual plain 1", "1", kIndividual, false, kValid},
    {"individual plain 65535", "65535", kIndividual, false, kValid},
    {"individual plain 65536 refused", "65536", kIndividual, false, kInvalid},
    {"individual plain negative refused", "-1", kIndividual, false, kInvalid},
    {"individual plain hexadecimal", "$FFFF", kIndividual, false, kValid},
    {"individual empty refused", "", kIndividual, true, kInvalid},
    {"individual word refused", "abc", kIndividual, true, kInvalid},
    // Group, three levels
    {"group 0/0/0 refused", "0/0/0", kGroup, true, kInvalid},
    {"group 0/0/1", "0/0/1", kGroup, false, kValid},
    {"group 1/2/3", "1/2/3", kGroup, false, kValid},
    {"group 31/7/255", "31/7/255", kGroup, false, kValid},
    {"group main 32 refused", "32/1/1", kGroup, false, kInvalid},
    {"group middle 8 refused", "1/8/1", kGroup, false, kInvalid},
    {"group sub 256 refused", "1/7/256", kGroup, false, kInvalid},
    {"group four levels refused", "1/2/3/4", kGroup, false, kInvalid},
    {"group blanks around parts", " 1 / 2 / 3 ", kGroup, false, kValid},
    {"group empty middle refused", "1//2", kGroup, false, kInvalid},
    // Group, two levels
    {"group 0/0 refused", "0/0", kGroup, true, kInvalid},
    {"group 0/1", "0/1", kGroup, false, kValid},
    {"group 31/2047", "31/2047", kGroup, false, kValid},
    {"group 32/1 refused", "32/1", kGroup, false, kInvalid},
    {"group sub 2048 refused", "1/2048", kGroup, false, kInvalid},
    {"group empty main refused", "/1", kGroup, false, kInvalid},
    {"group empty sub refused", "1/", kGroup, false, kInvalid},
    // Group, plain number and points
    {"group plain 0 refused", "0", kGroup, true, kInvalid},
    {"group plain 1234", "1234", kGroup, false, kValid},
    {"group plain 65535", "65535", kGroup, false, kValid},
    {"group plain 65536 refused", "65536", kGroup, false, kInvalid},
    {"group with point refused", "1/2.3", kGroup, false, kInvalid},
    {"group individual form refused", "1.1.1", kGroup, true, kInvalid},
    {"group empty refused", "", kGroup, false, kInvalid},
};

INSTANTIATE_TEST_SUITE_P(Formats, CheckAddressTest, ::testing::ValuesIn(kCheckCases),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

struct EncodeCase {
  const char* name;
  std::string text;
  bool group;
  uint16_t expected;
};

class EncodeAddressTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeAddressTest, Encodes) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(Encode_KNX_Address(c.text, c.group), c.expected)
      << (c.group ? "group " : "individual ") << '"' << c.text << '"';
}

// Individual is area<<12 | line<<8 | device, so 1.1.1 gives 0x1101. Excess bits are masked: in
// 1.2.300, 300 & 0xFF is 0x2C, giving 0x122C. Group is main<<11 | middle<<8 | sub, so 1/2/3 gives
// 0x0800 + 0x0200 + 3 = 0x0A03. With two levels the sub takes eleven bits: 1/2049 gives 0x0800 |
// (2049 & 0x7FF) = 0x0801. Plain numbers keep their low sixteen bits, so -1 gives 0xFFFF.
const EncodeCase kEncodeCases[] = {
    {"individual 15.15.255", "15.15.255", kIndividual, 0xFFFF},
    {"individual 1.1.1", "1.1.1", kIndividual, 0x1101},
    {"individual 0.0.0", "0.0.0", kIndividual, 0x0000},
    {"individual blanks trimmed", "  1 . 2 . 3\t", kIndividual, 0x1203},
    {"individual two parts are area and device", "1.5", kIndividual, 0x1005},
    {"individual area keeps four bits", "17.0.0", kIndividual, 0x1000},
    {"individual device keeps eight bits", "1.2.300", kIndividual, 0x122C},
    {"individual fourth part makes the device 0", "1.2.3.4", kIndividual, 0x1200},
    {"individual plain number", "4660", kIndividual, 4660},
    {"individual plain hexadecimal", "$1234", kIndividual, 0x1234},
    {"individual plain keeps sixteen bits", "70000", kIndividual, 70000 & 0xFFFF},
    {"individual plain negative", "-1", kIndividual, 0xFFFF},
    {"individual word gives 0", "abc", kIndividual, 0},
    {"individual empty gives 0", "", kIndividual, 0},
    {"group 31/7/255", "31/7/255", kGroup, 0xFFFF},
    {"group 1/2/3", "1/2/3", kGroup, 0x0A03},
    {"group 31/2047", "31/2047", kGroup, 0xFFFF},
    {"group 1/2 two levels", "1/2", kGroup, 0x0802},
    {"group blanks trimmed", " 1 / 2 / 3 ", kGroup, 0x0A03},
    {"group main keeps five bits", "33/1", kGroup, 0x0801},
    {"group two-level sub keeps eleven bits", "1/2049", kGroup, 0x0801},
    {"group middle keeps three bits", "1/9/1", kGroup, 0x0901},
    {"group plain number", "1234", kGroup, 1234},
    {"group text with point gives 0", "1.2", kGroup, 0},
};

INSTANTIATE_TEST_SUITE_P(Formats, EncodeAddressTest, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

// A group address is assumed unless the text holds a '.', so plain numbers and even the empty text
// count as group.
TEST(IsGroupAddress, PointDecides) {
  EXPECT_TRUE(Is_Group_Address("1234"));
  EXPECT_TRUE(Is_Group_Address("1/2/3"));
  EXPECT_TRUE(Is_Group_Address(""));
  EXPECT_FALSE(Is_Group_Address("1.1.4"));
  EXPECT_FALSE(Is_Group_Address("1/2.3"));
}

// Printing always gives three parts; a group value is never printed in the two-level form.
TEST(FormatAddress, PrintsThreeParts) {
  EXPECT_EQ(Format_KNX_Address(0xFFFF, kIndividual), "15.15.255");
  EXPECT_EQ(Format_KNX_Address(0x1101, kIndividual), "1.1.1");
  EXPECT_EQ(Format_KNX_Address(0x0000, kIndividual), "0.0.0");
  EXPECT_EQ(Format_KNX_Address(0xFFFF, kGroup), "31/7/255");
  EXPECT_EQ(Format_KNX_Address(0x0A03, kGroup), "1/2/3");
  EXPECT_EQ(Format_KNX_Address(0x0000, kGroup), "0/0/0");
}

// Every 16-bit value prints as a text that is accepted and encodes back to the same value.
TEST(AddressRoundTrip, EveryValuePrintsAndEncodesBack) {
  for (bool group : {kIndividual, kGroup}) {
    // A uint32_t counter is needed: a uint16_t one would wrap from 0xFFFF to 0 and the loop would
    // never end. ASSERT stops at the first mismatch rather than reporting thousands.
    for (uint32_t v = 0; v <= 0xFFFF; ++v) {
      const auto value = static_cast<uint16_t>(v);
      const std::string text = Format_KNX_Address(value, group);
      // With zero allowed, only the group value 0 ("0/0/0") is refused.
      const int expected_check = (group && value == 0) ? kInvalid : kValid;
      ASSERT_EQ(Check_KNX_Address(text, group, true), expected_check) << text;
      ASSERT_EQ(Encode_KNX_Address(text, group), value) << text;
    }
  }
}

// Whatever way an accepted three-part text is written (blanks, leading zeros, hexadecimal),
// encoding it and printing the value gives the parts it holds: acceptance never hides a masked
// or misread part.
TEST(AddressRoundTrip, AcceptedTextsEncodeTheirParts) {
  // Values sit on both sides of each limit: 7/8 for the group middle, 15/16 for area and line,
  // 31/32 for the group main, and 255/256 for device and sub. Negatives and 2047 are there too,
  // which a three-part text can never hold.
  const std::vector<int> values = {-1, 0, 1, 7, 8, 15, 16, 31, 32, 255, 256, 2047};
  // Decimal, blank-padded and leading-zero spellings, plus "$" upper-case and "0x" lower-case
  // hexadecimal for non-negative values. For -1 the leading-zero form is "0-1".
  auto spellings = [](int v) {
    const std::string d = std::to_string(v);
    std::vector<std::string> out = {d, " " + d + " ", "0" + d};
    if (v >= 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(v));
      out.push_back(hex);
      std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(v));
      out.push_back(hex);
    }
    return out;
  };
  int accepted = 0;
  for (bool group : {kIndividual, kGroup}) {
    const char sep = group ? '/' : '.';
    for (int a : values) {
      for (int b : values) {
        for (int c : values) {
          // Only the first part goes through every spelling. The second is always blank-padded,
          // and the third takes the last spelling: the "0x" form, or "0-1" for -1. This keeps the
          // loop near 12³ × 5 texts per kind.
          for (const std::string& sa : spellings(a)) {
            const std::string sb = spellings(b)[1];
            const std::string sc = spellings(c).back();
            const std::string text = sa + sep + sb + sep + sc;
            // Refused texts are not checked further; the test only requires that whatever is
            // accepted encodes what it says.
            if (Check_KNX_Address(text, group, true) != kValid) continue;
            ++accepted;
            // The expected text comes from the integers themselves. If, say, a device of 256 were
            // accepted and masked to 0, the printed text would differ from this one.
            const std::string canonical =
                std::to_string(a) + sep + std::to_string(b) + sep + std::to_string(c);
            EXPECT_EQ(Format_KNX_Address(Encode_KNX_Address(text, group), group), canonical)
                << text;
          }
        }
      }
    }
  }
  // Makes sure the loop was not passed by refusing every text.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace orv
