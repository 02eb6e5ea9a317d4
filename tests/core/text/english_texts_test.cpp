// The built-in English texts, and writing a table as a language file that reads back the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/text_table.h"

namespace orv {
namespace {

// One expected English text: the index asked for and its exact text, blanks at the ends included.
struct EnglishCase {
  int index;
  const char* text;
};

class EnglishTextTest : public ::testing::TestWithParam<EnglishCase> {};

// Both the free english_text and a new TextTable must give the same text, which shows that a new
// table starts out as the English one.
TEST_P(EnglishTextTest, IsTheWindowsText) {
  EXPECT_EQ(english_text(GetParam().index), GetParam().text);
  EXPECT_EQ(TextTable().text(GetParam().index), GetParam().text);
}

// Texts are compared byte for byte, so spelling, capitals and leading or trailing blanks must stay
// exactly as listed; entries 227 and 337 share one text.
const EnglishCase kEnglishCases[] = {
    {0, "Begin"},
    {4, "Step 4"},
    {8, "Step 8"},
    {9, "None Configuration Opened "},
    {10, "Use Step1 to open or create new configuration"},
    {11, "Opened Configuration of the Converter : "},
    {18, "Error! Project not Valid"},
    {19, "New Version Available. Click Here for more Details"},
    {30, "Error! Name project is not valid"},
    {31, "Error! Name project is not valid because directory already exists"},
    {32, "Error! Name Project is not valid"},
    {35, "List of Avaliable Configurations"},
    {42, "Selected Language : "},
    {44, " / "},
    {55, " to "},
    {57, "Update Firmware from Etherner (UDP)"},
    {58, "Insert the IP Address of "},
    {94, " KNX "},
    {115, " Modbus TCP Slave "},
    {123, "Error KNX!! ID Device must be a valid KNX Address (Ex. 1.1.20)"},
    {132, "Error Modbus TCP Master!! IP Address 3 must be between 0 and 255"},
    {142, "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000"},
    {145, "Error Modbus TCP Slave!! IP Address 3 must be between 0 and 255"},
    {166, "Error Ethernet!! GATEWAY IP 4 must be between 0 and 255"},
    {167, "Do you want to exit without saving changes?"},
    {207, "Error row "},
    {224, "!! [KNX in Write] Bit Mode must be \"No\" or between 0 and 7"},
    {226, "!! [KNX in Write] Position plus Length must be minor or equal to "},
    {227, "Are you sure to delete the Row number "},
    {229,
     "!! [KNX in Write] Destination Address must be a valid KNX Group Address (Ex. 31/2047 "
     "or 31/7/255)"},
    {281, "Set Modbus TCP Master Access"},
    {337, "Are you sure to delete the Row number "},
    {346, "Row Already used. Do you want to overwrite the values?"},
    {347, "Error in the Copy values!!! Copy a valid row before Paste it"},
    {348, "Error!!! Copy a valid row before Paste it"},
    {863, "Receive Frames"},
    {871, "Define Offset"},
    {876, "DMX Default Value"},
    {972, "Scan & Decode"},
    {995, "Modbys Type"},
    {1802, "Error Modbus Master!! Data Bits must be 8 in RTU Modbus Type"},
    {1805, "Read with Input Register / Status Function"},
    // Entries no window of this code base shows hold a single blank.
    {23, " "},
    {73, " "},
    {198, " "},
    {371, " "},
    {1899, " "},
};

INSTANTIATE_TEST_SUITE_P(Entries, EnglishTextTest, ::testing::ValuesIn(kEnglishCases),
                         [](const auto& param_info) {
                           // Each instance is named after its index, e.g. text_42, which keeps
                           // names unique as long as no index repeats.
                           return "text_" + std::to_string(param_info.param.index);
                         });

TEST(EnglishTable, HoldsEveryEntryAndOnlyThose) {
  const TextTable table;
  // The table holds exactly Text_Count entries, and each one must match english_text.
  ASSERT_EQ(table.entries().size(), static_cast<size_t>(Text_Count));
  for (int i = 0; i < Text_Count; ++i)
    ASSERT_EQ(table.text(i), english_text(i)) << i;
  // Indexes outside 0 to Text_Count - 1 are no error: both functions give a single blank, e.g. for
  // -1 and for Text_Count.
  EXPECT_EQ(table.text(-1), " ");
  EXPECT_EQ(table.text(Text_Count), " ");
  EXPECT_EQ(english_text(-1), " ");
  EXPECT_EQ(english_text(Text_Count), " ");
}

TEST(EnglishTable, BuildReplacesEveryEntryAgain) {
  TextTable table;
  table.set(12, "changed");
  // set at Text_Count is ignored; the size check below shows that it adds no entry.
  table.set(Text_Count, "ignored");
  // Building again puts back every English text, so the change at 12 is lost.
  table.Build_English_Table();
  EXPECT_EQ(table.text(12), "Information");
  EXPECT_EQ(table.entries().size(), static_cast<size_t>(Text_Count));
}

TEST(EnglishTable, EveryTextCanBeWrittenToALanguageFile) {
  for (int i = 0; i < Text_Count; ++i) {
    // No English text is empty and each one can be written, so writing the English table leaves
    // nothing out.
    EXPECT_TRUE(is_language_file_text(english_text(i))) << i;
    EXPECT_FALSE(english_text(i).empty()) << i;
  }
}

// ---- writing a table as a language file --------------------------------------------------------

TextTable read_back(const std::string& file) {
  // A new table starts out as English, so entries the file lacks read back as English.
  TextTable table;
  table.Read_Language_Bytes(file);
  return table;
}

TEST(LanguageFileWriter, EnglishTableReadsBackTheSame) {
  const TextTable english;
  std::vector<int> left_out;
  const std::string file = format_language_file(english, &left_out);
  // left_out collects the indexes format_language_file could not write; English has none.
  EXPECT_TRUE(left_out.empty());
  EXPECT_EQ(read_back(file).entries(), english.entries());
  // A text ending in a blank is framed by pilcrows, so the reader's trimming cannot lose that
  // blank.
  EXPECT_NE(file.find("STR9 = \xC2\xB6None Configuration Opened \xC2\xB6\n"), std::string::npos);
  EXPECT_NE(file.find("STR35 = List of Avaliable Configurations\n"), std::string::npos);
  EXPECT_EQ(file.find("STR23 "), std::string::npos) << "single blanks are not listed";
}

TEST(LanguageFileWriter, TrickyTextsReadBackTheSame) {
  TextTable table;
  const std::vector<std::string> texts = {
      " leading",
      "trailing ",
      "  both  ",
      "",
      "a = b",
      "=",
      "= starts",
      "ends =",
      "\tTab\t",
      "STR5 = looks alike",
      "; remark?",
      "Perch\xC3\xA9 caff\xC3\xA8",
      "\xE2\x82\xAC 10",
      "/# almost #/",
      "a/#b",
      "x\x01y",
  };
  // The texts go to entries 100 onward, one each.
  for (size_t k = 0; k < texts.size(); ++k)
    table.set(static_cast<int>(100 + k), texts[k]);
  // English has a text at 12, so the file must carry this blank for it to come back.
  table.set(12, " ");  // a single blank where English has a text
  table.set(1899, "last");
  std::vector<int> left_out;
  const TextTable back = read_back(format_language_file(table, &left_out));
  EXPECT_TRUE(left_out.empty());
  // Every entry is compared, so a tricky text may neither be lost nor spill into another entry.
  for (int i = 0; i < Text_Count; ++i)
    ASSERT_EQ(back.text(i), table.text(i)) << i;
}

TEST(LanguageFileWriter, TextsNoLineCanHoldAreLeftOutAndNamed) {
  TextTable table;
  // None of these fits on one line: a full remark mark "/#/", a pilcrow at either end, a line
  // break, a CR, or a byte that is no valid UTF-8. "/# almost #/" and "a/#b" above hold no full
  // mark and are written.
  table.set(100, "a /#/ b");
  table.set(101,
            "\xC2\xB6"
            "x");
  table.set(102, "x\xC2\xB6");
  table.set(103, "two\nlines");
  table.set(104, "cr\rinside");
  table.set(105, "bad \xE8 utf8");
  std::vector<int> left_out;
  const std::string file = format_language_file(table, &left_out);
  // Left-out indexes are listed in ascending order, and no line for them appears in the file.
  EXPECT_EQ(left_out, (std::vector<int>{100, 101, 102, 103, 104, 105}));
  for (int i = 100; i <= 105; ++i) {
    EXPECT_EQ(file.find("STR" + std::to_string(i) + " "), std::string::npos) << i;
  }
}

struct ValueCase {
  const char* text;
  const char* written;
};

TEST(LanguageFileWriter, PilcrowsProtectOnlyWhatTrimmingWouldLose) {
  // Pilcrows frame a text only when it is empty or starts or ends with a blank or tab, since only
  // those would be lost to trimming; inner blanks need none.
  const ValueCase cases[] = {
      {"Hello", "Hello"},
      {"a b", "a b"},
      {" Hello", "\xC2\xB6 Hello\xC2\xB6"},
      {"Hello ", "\xC2\xB6Hello \xC2\xB6"},
      {"", "\xC2\xB6\xC2\xB6"},
      {" ", "\xC2\xB6 \xC2\xB6"},
      {"\tx", "\xC2\xB6\tx\xC2\xB6"},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(language_file_value(c.text), c.written) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace orv
