/*
 * Tests Text_To_Int and trim. Text_To_Int is given each row's text with kFallback as the refusal
 * value, so a row expecting kFallback says the text is refused. The rows cover signed decimals,
 * skipping of leading spaces, the exact 32-bit limits, and the hexadecimal prefixes $, x, X, 0x
 * and 0X. A separate test checks that the fallback comes back as given. The trim suite checks
 * which bytes are removed at both ends.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "core/formats/formats.h"

namespace orv {
namespace {

// Differs from every value a row expects to convert to, so a refusal can never be mistaken for a
// converted number.
constexpr int32_t kFallback = -7777;

// A row's name as GoogleTest accepts it.
std::string row_name(std::string name) {
  for (char& ch : name) {
    // The unsigned char cast keeps isalnum defined for bytes above 127.
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

struct IntCase {
  const char* name;
  std::string text;
  int32_t expected;  // kFallback when the text is refused
};

class TextToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(TextToIntTest, Converts) {
  const IntCase& c = GetParam();
  // Many rows share the fallback expectation, so the streamed text names the input that failed.
  EXPECT_EQ(Text_To_Int(c.text, kFallback), c.expected) << "text \"" << c.text << "\"";
}

// Range rows pin the exact limits: 2147483647 and -2147483648 convert, and one past either is
// refused. Leading zeros do not count toward overflow. Hexadecimal keeps the same signed range, so
// 0x80000000 is refused but -0x80000000 gives INT32_MIN.
const IntCase kIntCases[] = {
    // Decimal
    {"zero", "0", 0},
    {"plain decimal", "12", 12},
    {"leading zeros", "000123", 123},
    {"plus sign", "+5", 5},
    {"minus sign", "-5", -5},
    {"minus zero", "-0", 0},
    {"largest", "2147483647", 2147483647},
    {"smallest", "-2147483648", INT32_MIN},
    {"one above largest", "2147483648", kFallback},
    {"one below smallest", "-2147483649", kFallback},
    {"far too large", "99999999999999999999", kFallback},
    {"many leading zeros still fit", "000000000000000000002147483647", 2147483647},
    // Blanks
    {"leading spaces skipped", "   12", 12},
    {"trailing space refused", "12 ", kFallback},
    {"space between sign and digits", "- 5", kFallback},
    {"space inside digits", "1 2", kFallback},
    {"leading tab not skipped", "\t12", kFallback},
    {"only spaces", "   ", kFallback},
    // Empty and partial
    {"empty", "", kFallback},
    {"sign alone", "-", kFallback},
    {"plus alone", "+", kFallback},
    {"two signs", "--5", kFallback},
    {"sign after digits", "5-", kFallback},
    {"letters after digits", "12ab", kFallback},
    {"decimal point", "1.5", kFallback},
    {"word", "Write", kFallback},
    // Hexadecimal
    {"dollar", "$1F", 31},
    {"dollar lower-case digits", "$ff", 255},
    {"x", "x10", 16},
    {"capital X", "X10", 16},
    {"0x", "0x1F", 31},
    {"0X", "0X1f", 31},
    {"minus dollar", "-$10", -16},
    {"plus 0x", "+0x1F", 31},
    {"minus x", "-x1F", -31},
    {"spaces then hex", "  $A", 10},
    {"dollar alone", "$", kFallback},
    {"0x alone", "0x", kFallback},
    {"x alone", "x", kFallback},
    {"minus 0x alone", "-0x", kFallback},
    {"hex digit out of range", "$1G", kFallback},
    {"hex digits without prefix", "1F", kFallback},
    {"two prefixes", "$0x1", kFallback},
    {"hex largest", "0x7FFFFFFF", 2147483647},
    {"hex 0x80000000 does not fit", "0x80000000", kFallback},
    {"hex 0xFFFFFFFF does not fit", "$FFFFFFFF", kFallback},
    {"negative hex smallest", "-0x80000000", INT32_MIN},
    {"negative hex below smallest", "-0x80000001", kFallback},
    {"hex leading zeros", "0x00000000001", 1},
    {"hex trailing space", "$10 ", kFallback},
};

INSTANTIATE_TEST_SUITE_P(Formats, TextToIntTest, ::testing::ValuesIn(kIntCases),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

// Three different fallbacks, 0 and INT32_MAX among them, show that the refusal value is passed
// through unchanged.
TEST(TextToInt, FallbackIsReturnedAsGiven) {
  EXPECT_EQ(Text_To_Int("", 0), 0);
  EXPECT_EQ(Text_To_Int("nope", -1), -1);
  EXPECT_EQ(Text_To_Int("nope", INT32_MAX), INT32_MAX);
}

struct TrimCase {
  const char* name;
  std::string text;
  std::string expected;
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesBlanksAndControlsAtBothEnds) {
  // The result is turned into std::string so that the comparison is of text, whatever type trim
  // returns.
  EXPECT_EQ(std::string(trim(GetParam().text)), GetParam().expected);
}

// Spaces, tabs, line breaks, NUL and the other tested control bytes are removed at the ends, while
// 0x7f and bytes above 127 are kept. The NUL row is built with an explicit length because a plain
// literal would end at the NUL.
const TrimCase kTrimCases[] = {
    {"nothing to remove", "a b", "a b"},
    {"spaces both ends", "  a b  ", "a b"},
    {"tabs and newlines", "\t\r\na\n", "a"},
    {"control characters", std::string("\x01\x1f") + "x" + "\x7f", "x\x7f"},
    {"nul at the end", std::string("x\0", 2), "x"},
    {"only blanks", " \t ", ""},
    {"empty", "", ""},
    {"high bytes kept", "\xc3\xa9", "\xc3\xa9"},
};

INSTANTIATE_TEST_SUITE_P(Formats, TrimTest, ::testing::ValuesIn(kTrimCases),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

}  // namespace
}  // namespace orv
