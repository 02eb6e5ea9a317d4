// Loading a language: built-in English first, then the language's file, with the English
// fallbacks for a missing or unreadable file.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "core/text/text_table.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

class LoadLanguageTest : public ::testing::Test {
 protected:
  LoadLanguageTest() : folder_(dir_.path() / "LANGUAGE") { fs::create_directory(folder_); }

  void language(const std::string& name, const std::string& body) {
    dir_.write(fs::path("LANGUAGE") / (name + ".lng"), "\xEF\xBB\xBF" + body);
  }

  // Load_Language into a table that holds leftovers of an earlier language.
  TextTable load(std::string& current) {
    TextTable table;
    table.set(20, "left over");
    Load_Language(table, folder_, current);
    return table;
  }

  test::TempDir dir_;
  fs::path folder_;
};

TEST_F(LoadLanguageTest, AppliesTheFileOfTheCurrentLanguage) {
  language("Italiano", "STR12 = Informazioni\r\nSTR17 = Aggiorna dispositivo\r\n");
  std::string current = "Italiano";
  const TextTable table = load(current);
  EXPECT_EQ(current, "Italiano");
  EXPECT_EQ(table.text(12), "Informazioni");
  EXPECT_EQ(table.text(17), "Aggiorna dispositivo");
  EXPECT_EQ(table.text(20), english_text(20)) << "every load starts from the English table";
}

TEST_F(LoadLanguageTest, MissingFileGivesEnglishAndResetsTheLanguage) {
  std::string current = "Klingon";
  const TextTable table = load(current);
  EXPECT_EQ(current, "English");
  for (int i = 0; i < Text_Count; ++i)
    ASSERT_EQ(table.text(i), english_text(i)) << i;
}

TEST_F(LoadLanguageTest, MissingFileAppliesEnglishLngWhenPresent) {
  language("English", "STR12 = Info\r\n");
  std::string current = "Klingon";
  const TextTable table = load(current);
  EXPECT_EQ(current, "English");
  EXPECT_EQ(table.text(12), "Info");
  EXPECT_EQ(table.text(13), english_text(13));
}

TEST_F(LoadLanguageTest, EnglishLngOverridesTheBuiltInEnglish) {
  language("English", "STR9 = No configuration open\r\n");
  std::string current = "English";
  TextTable table;
  EXPECT_EQ(apply_language(table, folder_, current), LanguageLoad::Loaded);
  EXPECT_EQ(current, "English");
  EXPECT_EQ(table.text(9), "No configuration open");
}

TEST_F(LoadLanguageTest, SwitchingToALanguageLackingAnEntryShowsItInEnglish) {
  language("Italiano", "STR12 = Informazioni\r\nSTR13 = Opzioni\r\n");
  language("Deutsch", "STR13 = Optionen\r\n");
  TextTable table;
  std::string current = "Italiano";
  Load_Language(table, folder_, current);
  ASSERT_EQ(table.text(12), "Informazioni");
  current = "Deutsch";
  Load_Language(table, folder_, current);
  EXPECT_EQ(table.text(12), "Information");
  EXPECT_EQ(table.text(13), "Optionen");
}

TEST_F(LoadLanguageTest, UnreadableFileLeavesTheBuiltInEnglish) {
  language("English", "STR12 = Info\r\n");
  dir_.write("LANGUAGE/Broken.lng", "\xEF\xBB\xBFSTR12 = caff\xE8\r\n");  // not UTF-8
  std::string current = "Broken";
  TextTable table;
  table.set(20, "left over");
  EXPECT_EQ(apply_language(table, folder_, current), LanguageLoad::Unreadable);
  EXPECT_EQ(current, "Broken") << "the file exists; the setting is kept";
  for (int i = 0; i < Text_Count; ++i)
    ASSERT_EQ(table.text(i), english_text(i)) << i;
}

// A file the options window lists under the name "Italiano" is the one that is loaded, whatever
// the letter case of its extension; so is English.LNG for English.
TEST_F(LoadLanguageTest, ExtensionInAnyLetterCaseIsLoaded) {
  dir_.write("LANGUAGE/Italiano.LNG", "STR12 = Informazioni\r\n");
  dir_.write("LANGUAGE/English.Lng", "STR12 = Info\r\n");
  std::string current = "Italiano";
  TextTable table;
  EXPECT_EQ(apply_language(table, folder_, current), LanguageLoad::Loaded);
  EXPECT_EQ(current, "Italiano");
  EXPECT_EQ(table.text(12), "Informazioni");
  current = "English";
  EXPECT_EQ(apply_language(table, folder_, current), LanguageLoad::Loaded);
  EXPECT_EQ(table.text(12), "Info");
}

TEST_F(LoadLanguageTest, FolderNamedLikeALanguageFileCountsAsMissing) {
  fs::create_directory(folder_ / "Italiano.lng");
  std::string current = "Italiano";
  TextTable table;
  EXPECT_EQ(apply_language(table, folder_, current), LanguageLoad::NotFound);
  EXPECT_EQ(current, "English");
}

TEST_F(LoadLanguageTest, MissingLanguageFolderGivesEnglish) {
  std::string current = "Italiano";
  TextTable table;
  EXPECT_EQ(apply_language(table, dir_.path() / "nowhere", current), LanguageLoad::NotFound);
  EXPECT_EQ(current, "English");
}

struct NameCase {
  const char* name;
  std::string language;
};

class UnsafeLanguageNameTest : public LoadLanguageTest,
                               public ::testing::WithParamInterface<NameCase> {};

// A name from the settings file never reaches a file outside the language folder.
TEST_P(UnsafeLanguageNameTest, IsTreatedAsMissing) {
  dir_.write("Outside.lng", "STR12 = outside\r\n");
  dir_.write("LANGUAGE/sub/Inner.lng", "STR12 = inner\r\n");
  dir_.write("LANGUAGE/..lng", "STR12 = dot dot\r\n");
  dir_.write("LANGUAGE/.lng", "STR12 = empty name\r\n");
  std::string current = GetParam().language;
  TextTable table;
  EXPECT_FALSE(is_safe_language_name(GetParam().language));
  EXPECT_EQ(apply_language(table, folder_, current), LanguageLoad::NotFound);
  EXPECT_EQ(current, "English");
  EXPECT_EQ(table.text(12), english_text(12));
}

std::string row_name(std::string name) {
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnsafeLanguageNameTest,
    ::testing::Values(NameCase{"parent folder", "../Outside"}, NameCase{"dot dot", ".."},
                      NameCase{"dot", "."}, NameCase{"empty", ""},
                      NameCase{"sub folder", "sub/Inner"}, NameCase{"backslash", "sub\\Inner"},
                      NameCase{"drive", "C:Outside"}, NameCase{"nul", std::string("Inner\0x", 7)}),
    [](const auto& param_info) { return row_name(param_info.param.name); });

TEST(LanguageName, OrdinaryNamesAreSafe) {
  EXPECT_TRUE(is_safe_language_name("Italiano"));
  EXPECT_TRUE(is_safe_language_name("English"));
  EXPECT_TRUE(is_safe_language_name("Portugu\xC3\xAAs do Brasil"));
  EXPECT_TRUE(is_safe_language_name("English.v2"));
}

}  // namespace
}  // namespace orv
