// Reading language files: the line rules, the encodings and the line ends.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/text/text_table.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

const std::string kPilcrow = "\xC2\xB6";  // U+00B6 in UTF-8

// gtest names allow only letters, digits and underscores, so every other character becomes '_',
// e.g. "cr lf" gives cr_lf.
std::string row_name(std::string name) {
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// The indexes where `table` differs from the built-in English.
std::vector<int> changed_entries(const TextTable& table) {
  std::vector<int> changed;
  for (int i = 0; i < Text_Count; ++i) {
    // The indexes come in ascending order because the loop counts up, and the cases compare
    // against lists written the same way.
    if (table.text(i) != english_text(i)) changed.push_back(i);
  }
  return changed;
}

struct LineCase {
  const char* name;
  std::string file;      // UTF-8, no byte-order mark
  int index;             // the entry expected to change, -1 when nothing changes
  std::string expected;  // its new text
};

class LanguageLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LanguageLineTest, Applies) {
  const LineCase& c = GetParam();
  TextTable table;
  table.Read_Language_Bytes(c.file);
  // -1 means no entry may change at all, not only entry 12.
  if (c.index < 0) {
    EXPECT_EQ(changed_entries(table), std::vector<int>{}) << c.file;
  } else {
    EXPECT_EQ(changed_entries(table), std::vector<int>{c.index}) << c.file;
    EXPECT_EQ(table.text(c.index), c.expected) << c.file;
  }
}

// The index is what lies between STR and the one character before '=', trimmed, decimal or hex:
// "STR12=Hello" thus loses its 2 and sets entry 1, and "STR1= Hello" has no index. After '=', the
// text is cut at "/#/" and then trimmed; an empty result leaves the entry as it was. A first
// pilcrow is dropped and the text ends at the next one, so the blanks between them survive.
const LineCase kLineCases[] = {
    {"entry with one blank before the sign", "STR12 = Hello", 12, "Hello"},
    {"blank between STR and the index", "STR 12 = Hello", 12, "Hello"},
    {"no blank before the sign drops the last digit", "STR12=Hello", 1, "Hello"},
    {"lower-case str is no entry", "str12 = Hello", -1, ""},
    {"index 1900 is outside the table", "STR1900 = Hello", -1, ""},
    {"index 1899 is the last entry", "STR1899 = Last", 1899, "Last"},
    {"index 0 is the first entry", "STR0 = First", 0, "First"},
    {"negative index", "STR-1 = Hello", -1, ""},
    {"index that is no number", "STR1x2 = Hello", -1, ""},
    {"letter before the blank is not dropped but the blank is", "STR12x = Hello", -1, ""},
    {"hexadecimal index", "STR 0x0C = Hello", 12, "Hello"},
    {"no equals sign", "STR12 Hello", -1, ""},
    {"equals sign right after STR", "STR= Hello", -1, ""},
    {"one character before the sign gives an empty index", "STR1= Hello", -1, ""},
    {"text holding an equals sign", "STR12 = a=b", 12, "a=b"},
    {"remark after the text", "STR12 = Hello /#/ note", 12, "Hello"},
    {"remark right after the text", "STR12 = Hello/#/note", 12, "Hello"},
    {"empty text leaves the entry", "STR12 =", -1, ""},
    {"blank text leaves the entry", "STR12 =    \t", -1, ""},
    {"text that is only a remark leaves the entry", "STR12 = /#/ note", -1, ""},
    {"pilcrows keep one blank each side", "STR12 = " + kPilcrow + " Hello " + kPilcrow, 12,
     " Hello "},
    {"pilcrows keep two blanks each side", "STR12 = " + kPilcrow + "  word  " + kPilcrow, 12,
     "  word  "},
    {"two pilcrows give the empty text", "STR12 = " + kPilcrow + kPilcrow, 12, ""},
    {"one pilcrow alone gives the empty text", "STR12 = " + kPilcrow, 12, ""},
    {"pilcrow around a single blank", "STR12 = " + kPilcrow + " " + kPilcrow, 12, " "},
    {"leading pilcrow only is removed", "STR12 = " + kPilcrow + "Hello", 12, "Hello"},
    {"text ends before an inner pilcrow", "STR12 = He" + kPilcrow + "llo", 12, "He"},
    {"closing pilcrow keeps the blank before it", "STR12 = Hello " + kPilcrow + " tail", 12,
     "Hello "},
    {"remark is cut before the pilcrows are read", "STR12 = " + kPilcrow + " a /#/ b " + kPilcrow,
     12, " a"},
    {"line trimmed of blanks and tabs", " \t STR12 = Hello \t ", 12, "Hello"},
    {"remark line", "; STR12 = Hello", -1, ""},
    {"heading line", "[Italiano]", -1, ""},
    {"later line for the same entry wins", "STR12 = Hello\nSTR12 = World", 12, "World"},
    {"non-ASCII text", "STR12 = Perch\xC3\xA9 caff\xC3\xA8", 12, "Perch\xC3\xA9 caff\xC3\xA8"},
    {"non-ASCII character before the sign is dropped whole", "STR12\xC3\xA9= Hello", 12, "Hello"},
};

INSTANTIATE_TEST_SUITE_P(Rules, LanguageLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

TEST(LanguageLines, ApplyLineReportsWhetherAnEntryChanged) {
  TextTable table;
  // apply_language_line returns true only when it changed an entry; a remark-only text or a remark
  // line leaves the table as it was and returns false.
  EXPECT_TRUE(table.apply_language_line("STR12 = Hello"));
  EXPECT_FALSE(table.apply_language_line("STR12 = /#/ only a remark"));
  EXPECT_FALSE(table.apply_language_line("; remark"));
  EXPECT_EQ(table.text(12), "Hello");
}

// ---- encodings ---------------------------------------------------------------------------------

// UTF-16 of a UTF-8 text (test data only: assumes valid input).
std::string utf16(const std::string& utf8, bool big_endian) {
  // Decodes each UTF-8 sequence to a code point by its lead byte, then writes a byte-order mark
  // and 16-bit units in the chosen byte order.
  std::u32string code_points;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // A lead byte below 0x80 gives 1 byte, below 0xE0 2, below 0xF0 3, else 4; each further byte
    // adds 6 bits, e.g. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    const size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len; ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    code_points += c;
    i += len;
  }
  std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  // Writes one unit as two bytes, high byte first for big endian and low byte first otherwise.
  auto put = [&](char32_t unit) {
    const char hi = static_cast<char>(unit >> 8);
    const char lo = static_cast<char>(unit & 0xFF);
    out += big_endian ? hi : lo;
    out += big_endian ? lo : hi;
  };
  for (const char32_t c : code_points) {
    // Code points above 0xFFFF become a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, giving
    // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

const std::string kSample =  // one entry with a pilcrow, one with two-byte and four-byte letters
    "; remark\r\nSTR12 = " + kPilcrow + " Qualit\xC3\xA0 \xE2\x82\xAC " + kPilcrow +
    "\r\nSTR13 = Gr\xC3\xB6\xC3\x9F" + "e \xF0\x9F\x98\x80\r\n";

struct EncodingCase {
  const char* name;
  std::string bytes;
};

class LanguageEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(LanguageEncodingTest, DecodesToTheSameTexts) {
  TextTable table;
  table.Read_Language_Bytes(GetParam().bytes);
  // The same texts from all four encodings, with only 12 and 13 changed, show that the mark, the
  // remark line and the CRLF ends leave no trace.
  EXPECT_EQ(table.text(12), " Qualit\xC3\xA0 \xE2\x82\xAC ");
  EXPECT_EQ(table.text(13),
            "Gr\xC3\xB6\xC3\x9F"
            "e \xF0\x9F\x98\x80");
  EXPECT_EQ(changed_entries(table), (std::vector<int>{12, 13}));
}

INSTANTIATE_TEST_SUITE_P(Encodings, LanguageEncodingTest,
                         ::testing::Values(EncodingCase{"utf8 with mark", "\xEF\xBB\xBF" + kSample},
                                           EncodingCase{"utf8 without mark", kSample},
                                           EncodingCase{"utf16 little endian",
                                                        utf16(kSample, false)},
                                           EncodingCase{"utf16 big endian", utf16(kSample, true)}),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

struct Cp1252Case {
  const char* name;
  std::string bytes;     // the text after "STR12 = " in Windows-1252
  std::string expected;  // UTF-8
};

class Cp1252Test : public ::testing::TestWithParam<Cp1252Case> {};

TEST_P(Cp1252Test, FileThatIsNoUtf8IsWindows1252) {
  TextTable table;
  // A file without a mark whose bytes are not valid UTF-8 is read as Windows-1252, and each byte
  // is turned into its UTF-8 form.
  table.Read_Language_Bytes("STR12 = " + GetParam().bytes + "\r\n");
  EXPECT_EQ(table.text(12), GetParam().expected);
}

// Byte 0x81, undefined in Windows-1252, still maps to a character. The pilcrow byte frames blanks
// as the UTF-8 pilcrow does. An overlong two-byte form counts as no UTF-8, so both of its bytes
// are mapped one by one.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Cp1252Test,
    ::testing::Values(
        Cp1252Case{"e grave", "caff\xE8", "caff\xC3\xA8"},
        Cp1252Case{"latin 1 upper half", "\xC0\xDF\xFF", "\xC3\x80\xC3\x9F\xC3\xBF"},
        Cp1252Case{"euro sign", "10 \x80", "10 \xE2\x82\xAC"},
        Cp1252Case{"curly quotes and dash",
                   "\x93"
                   "a\x94 \x96 \x85",
                   "\xE2\x80\x9C"
                   "a\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6"},
        Cp1252Case{"s caron and trade mark", "\x8A\x99\x9F", "\xC5\xA0\xE2\x84\xA2\xC5\xB8"},
        Cp1252Case{"undefined byte 0x81 maps to the C1 control",
                   "a\x81"
                   "b",
                   "a\xC2\x81"
                   "b"},
        Cp1252Case{"pilcrow byte protects blanks", "\xB6 x \xB6", " x "},
        Cp1252Case{"overlong UTF-8 form is no UTF-8", "\xC0\x80", "\xC3\x80\xE2\x82\xAC"}),
    [](const auto& param_info) { return row_name(param_info.param.name); });

struct BadBytesCase {
  const char* name;
  std::string bytes;
};

class UndecodableFileTest : public ::testing::TestWithParam<BadBytesCase> {};

TEST_P(UndecodableFileTest, FileIsRefusedAndTableUnchanged) {
  test::TempDir dir;
  // Read_Language_File takes a path, so the bytes are written to a file first.
  const auto path = dir.write("Broken.lng", GetParam().bytes);
  TextTable table;
  table.set(5, "kept");
  // A failed decode returns false and leaves the table as it was, the earlier set included, rather
  // than reading part of the file.
  EXPECT_FALSE(table.Read_Language_File(path));
  EXPECT_EQ(table.text(5), "kept");
  EXPECT_EQ(table.text(12), english_text(12));
  // decode_language_bytes gives an empty optional for the same bytes.
  EXPECT_FALSE(decode_language_bytes(GetParam().bytes).has_value());
}

// With a UTF-8 mark, bad bytes or an encoded surrogate refuse the file instead of getting a
// Windows-1252 reading. UTF-16 must have an even byte count and each surrogate its partner: 00 D8
// after little-endian text is a lone high one, and DC 00 in big-endian text a lone low one.
INSTANTIATE_TEST_SUITE_P(
    Bytes, UndecodableFileTest,
    ::testing::Values(
        BadBytesCase{"utf8 mark with invalid bytes", "\xEF\xBB\xBFSTR12 = caff\xE8\r\n"},
        BadBytesCase{"utf8 mark with encoded surrogate", "\xEF\xBB\xBFSTR12 = \xED\xA0\x80\r\n"},
        BadBytesCase{"utf16 of odd length", utf16("STR12 = x", false) + "S"},
        BadBytesCase{"utf16 with lone high surrogate",
                     utf16("STR12 = x", false) + std::string("\x00\xD8", 2)},
        BadBytesCase{"utf16 with lone low surrogate",
                     utf16("STR12 = ", true) + std::string("\xDC\x00\x00x", 4)}),
    [](const auto& param_info) { return row_name(param_info.param.name); });

// ---- line ends ---------------------------------------------------------------------------------

struct LineEndCase {
  const char* name;
  std::string bytes;
};

class LineEndTest : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEndTest, EveryLineIsAnEntry) {
  TextTable table;
  // CR, LF and CRLF each end a line, an empty line between them is skipped, and a last line
  // without an end still counts.
  table.Read_Language_Bytes(GetParam().bytes);
  EXPECT_EQ(table.text(1), "one");
  EXPECT_EQ(table.text(2), "two");
  EXPECT_EQ(table.text(3), "three");
  EXPECT_EQ(changed_entries(table), (std::vector<int>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LineEndTest,
    ::testing::Values(LineEndCase{"cr lf", "STR1 = one\r\nSTR2 = two\r\nSTR3 = three\r\n"},
                      LineEndCase{"lf", "STR1 = one\nSTR2 = two\nSTR3 = three\n"},
                      LineEndCase{"cr", "STR1 = one\rSTR2 = two\rSTR3 = three\r"},
                      LineEndCase{"mixed", "STR1 = one\rSTR2 = two\r\n\r\nSTR3 = three"},
                      LineEndCase{"utf16 cr lf",
                                  utf16("STR1 = one\r\nSTR2 = two\r\nSTR3 = three", false)},
                      LineEndCase{"last line without end", "STR1 = one\nSTR2 = two\nSTR3 = three"}),
    [](const auto& param_info) { return row_name(param_info.param.name); });

// ---- files -------------------------------------------------------------------------------------

TEST(LanguageFile, ReadsAFileAndReportsSuccess) {
  test::TempDir dir;
  const auto path = dir.write("Test.lng", "\xEF\xBB\xBFSTR12 = Hello\r\n");
  TextTable table;
  // Read_Language_File returns true once the file has been read.
  EXPECT_TRUE(table.Read_Language_File(path));
  EXPECT_EQ(table.text(12), "Hello");
}

TEST(LanguageFile, EmptyFileChangesNothing) {
  test::TempDir dir;
  TextTable table;
  // An empty file decodes to no lines: it counts as read and changes nothing.
  EXPECT_TRUE(table.Read_Language_File(dir.write("Empty.lng", "")));
  EXPECT_EQ(changed_entries(table), std::vector<int>{});
}

TEST(LanguageFile, MissingFileOrFolderCannotBeRead) {
  test::TempDir dir;
  // A folder named like a language file must fail just as a missing file does, so the name alone
  // does not make a path readable.
  std::filesystem::create_directory(dir.path() / "Folder.lng");
  TextTable table;
  EXPECT_FALSE(table.Read_Language_File(dir.path() / "Missing.lng"));
  EXPECT_FALSE(table.Read_Language_File(dir.path() / "Folder.lng"));
  // Both failed reads leave every entry English.
  EXPECT_EQ(changed_entries(table), std::vector<int>{});
}

}  // namespace
}  // namespace orv
