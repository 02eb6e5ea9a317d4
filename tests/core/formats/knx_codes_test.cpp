/*
 * Table-driven GoogleTest checks of the three text-to-code conversions Apci_Code, Priority_Code
 * and Format_Code. Each suite pairs a row name with an input text and the expected integer. A
 * single TEST_P per suite compares the function's result with the row, and row_name turns the row
 * name into a test name. The rows pin down that letter case is ignored, that surrounding blanks
 * are not trimmed, and which value each function falls back to for unknown or empty text.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "core/formats/formats.h"

namespace orv {
namespace {

// Replaces every character that is not a letter or digit with an underscore, because GoogleTest
// accepts only alphanumerics and underscores in parameterised test names; "lower-case write"
// becomes "lower_case_write". The cast to unsigned char keeps std::isalnum defined for bytes above
// 127.
std::string row_name(std::string name) {
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

struct CodeCase {
  const char* name;
  std::string text;
  int expected;
};

class ApciCodeTest : public ::testing::TestWithParam<CodeCase> {};
TEST_P(ApciCodeTest, Code) {
  EXPECT_EQ(Apci_Code(GetParam().text), GetParam().expected);
}

// Numbers are cut to their low 16 bits: 65537 keeps 1, and -1 becomes 0xFFFF.
const CodeCase kApciCases[] = {
    {"Write", "Write", 128},
    {"lower-case write", "write", 128},
    {"upper-case WRITE", "WRITE", 128},
    {"Read", "Read", 0},
    {"lower-case read", "read", 0},
    {"number", "512", 512},
    {"hexadecimal number", "$200", 512},
    {"not a number", "Respond", 0},
    {"empty", "", 0},
    {"not trimmed before the words", " Write", 0},
    {"not trimmed after the words", "Write ", 0},
    {"wider than 16 bits keeps the low bits", "65537", 1},
    {"negative keeps the low bits", "-1", 0xFFFF},
};
INSTANTIATE_TEST_SUITE_P(Formats, ApciCodeTest, ::testing::ValuesIn(kApciCases),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

class PriorityCodeTest : public ::testing::TestWithParam<CodeCase> {};
TEST_P(PriorityCodeTest, Code) {
  EXPECT_EQ(Priority_Code(GetParam().text), GetParam().expected);
}

// Unknown words, empty text and even a number all give 1, the same code as Normal.
const CodeCase kPriorityCases[] = {
    {"System", "System", 0}, {"Normal", "Normal", 1}, {"Urgent", "urgent", 2},
    {"Low", "Low", 3},       {"LOW", "LOW", 3},       {"unknown word", "Medium", 1},
    {"empty", "", 1},        {"number", "3", 1},
};
INSTANTIATE_TEST_SUITE_P(Formats, PriorityCodeTest, ::testing::ValuesIn(kPriorityCases),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

class FormatCodeTest : public ::testing::TestWithParam<CodeCase> {};
TEST_P(FormatCodeTest, Code) {
  EXPECT_EQ(Format_Code(GetParam().text), GetParam().expected);
}

// The formats map to multiples of 0x1000 in the listed order. Words must match exactly apart from
// letter case, so a missing blank gives 0, the same as unknown text.
const CodeCase kFormatCases[] = {
    {"None", "None", 0x0000},
    {"Swap16", "Swap16", 0x1000},
    {"Swap32", "Swap32", 0x2000},
    {"Swap All", "Swap All", 0x3000},
    {"Int to Float", "Int to Float", 0x4000},
    {"Float to Int", "Float to Int", 0x5000},
    {"Float16 to Float32", "Float16 to Float32", 0x6000},
    {"Float16 to Int", "Float16 to Int", 0x7000},
    {"upper-case", "FLOAT16 TO INT", 0x7000},
    {"lower-case", "swap all", 0x3000},
    {"empty", "", 0},
    {"blank missing", "SwapAll", 0},
    {"unknown", "Float64", 0},
};
INSTANTIATE_TEST_SUITE_P(Formats, FormatCodeTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

}  // namespace
}  // namespace orv
