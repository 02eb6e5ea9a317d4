// The language files shipped in resources/LANGUAGE: well-formed, and setting only entries that
// the windows use.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/text/text_table.h"
#include "core/util/atomic_write.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

const fs::path kLanguageFolder = fs::path(ORVENDAL_SOURCE_DIR) / "resources" / "LANGUAGE";

std::vector<std::string> split_crlf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2) {
    lines.push_back(text.substr(start, at - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Index -> text of every entry line of a shipped file.
std::map<int, std::string> entries_of(const std::string& name) {
  const auto bytes = read_file(kLanguageFolder / (name + ".lng"));
  EXPECT_TRUE(bytes.ok()) << name;
  if (!bytes.ok()) return {};
  const std::string& raw = *bytes;

  EXPECT_EQ(raw.substr(0, 3), "\xEF\xBB\xBF") << name << ": UTF-8 with a byte-order mark";
  const std::string text = raw.substr(3);
  const std::vector<std::string> lines = split_crlf(text);
  EXPECT_FALSE(lines.empty());
  EXPECT_NE(lines.front().substr(0, 3), "STR") << name << ": opens with a remark line";

  std::map<int, std::string> entries;
  const std::regex entry(R"(^STR([0-9]+) = (.*)$)");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << name << ": CR LF line ends only";
    std::smatch m;
    if (line.substr(0, 3) != "STR") continue;
    EXPECT_TRUE(std::regex_match(line, m, entry)) << name << ": " << line;
    if (m.empty()) continue;
    const int index = std::stoi(m[1]);
    EXPECT_FALSE(entries.count(index)) << name << ": entry " << index << " twice";
    EXPECT_NE(english_text(index), " ") << name << ": entry " << index << " is used by no window";

    TextTable one;
    EXPECT_TRUE(one.apply_language_line(line)) << name << ": " << line;
    entries[index] = one.text(index);
  }
  return entries;
}

class ShippedLanguageTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedLanguageTest, EveryEntryIsWellFormedAndUsed) {
  const auto entries = entries_of(GetParam());
  EXPECT_FALSE(entries.empty());
  for (const auto& [index, text] : entries) {
    const std::string_view english = english_text(index);
    // A text followed or preceded by a value in its window keeps the blank that separates them.
    if (english.back() == ' ') {
      EXPECT_TRUE(text.ends_with(' ')) << GetParam() << " entry " << index;
    }
    if (english.front() == ' ') {
      EXPECT_TRUE(text.starts_with(' ')) << GetParam() << " entry " << index;
    }
  }
}

TEST_P(ShippedLanguageTest, LoadsFromTheLanguageFolder) {
  std::string current = GetParam();
  TextTable table;
  EXPECT_EQ(apply_language(table, kLanguageFolder, current), LanguageLoad::Loaded);
  EXPECT_EQ(current, GetParam());
  const auto entries = entries_of(GetParam());
  for (const auto& [index, text] : entries)
    EXPECT_EQ(table.text(index), text) << index;
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguageTest, ::testing::Values("Italiano", "Deutsch"));

TEST(ShippedLanguages, TranslateTheSameEntries) {
  std::set<int> italian;
  std::set<int> german;
  for (const auto& [index, text] : entries_of("Italiano"))
    italian.insert(index);
  for (const auto& [index, text] : entries_of("Deutsch"))
    german.insert(index);
  EXPECT_EQ(italian, german);
}

// The messages the program shows beyond the windows' own texts (settings, files, the ping, the
// updater; comparisons and commissioning reports) are translated in every shipped language.
TEST(ShippedLanguages, TranslateTheProgramsOwnMessages) {
  for (const char* name : {"Italiano", "Deutsch"}) {
    const auto entries = entries_of(name);
    for (const auto& [first, last] :
         {std::pair{1613, 1649}, std::pair{1650, 1699}, std::pair{1810, 1849}}) {
      for (int index = first; index <= last; ++index) {
        if (english_text(index) == " ") continue;
        EXPECT_TRUE(entries.count(index)) << name << " lacks entry " << index;
      }
    }
  }
}

TEST(ShippedLanguages, SpotChecks) {
  TextTable table;
  std::string current = "Deutsch";
  Load_Language(table, kLanguageFolder, current);
  EXPECT_EQ(table.text(17), "Ger\xC3\xA4t aktualisieren");
  EXPECT_EQ(table.text(9),
            "Keine Konfiguration ge\xC3\xB6"
            "ffnet ");
  current = "Italiano";
  Load_Language(table, kLanguageFolder, current);
  EXPECT_EQ(table.text(17), "Aggiorna dispositivo");
  EXPECT_EQ(table.text(55), " a ");
  EXPECT_EQ(table.text(230), "Set Modbus Access") << "untranslated entries stay English";
}

TEST(ShippedLanguages, FlagsAndTheFallbackFlagAreBitmaps) {
  for (const char* name : {"Italiano.bmp", "Deutsch.bmp", "DefaultFlag.bmp"}) {
    const auto bytes = read_file(kLanguageFolder / name);
    ASSERT_TRUE(bytes.ok()) << name;
    EXPECT_EQ(bytes->substr(0, 2), "BM") << name;
  }
}

}  // namespace
}  // namespace orv
