#include "core/text/language_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

class LanguageFolder : public ::testing::Test {
 protected:
  void touch(const std::string& name) { std::ofstream(dir_ / name) << "STR0 = x\n"; }

  // The folder holding exactly `files`, for the next case of a table.
  void refill(const std::vector<std::string>& files) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const std::string& f : files)
      touch(f);
  }

  test::TempDir tmp_;
  const fs::path dir_ = tmp_.path();
};

TEST_F(LanguageFolder, ListsLanguageFilesSortedWithoutRegardToCase) {
  touch("Italiano.lng");
  touch("english.lng");
  touch("Deutsch.LNG");
  touch("notes.txt");
  touch(".lng");  // no name: not a language
  touch(".LNG");
  fs::create_directory(dir_ / "Folder.lng");
  EXPECT_EQ(list_language_files(dir_),
            (std::vector<std::string>{"Deutsch.LNG", "english.lng", "Italiano.lng"}));
}

// English is built in, so it is offered with or without a file of its own; the list never holds
// it twice.
TEST_F(LanguageFolder, EnglishIsAlwaysOfferedOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"no files", {}, {"English.lng"}},
      {"other languages only",
       {"Italiano.lng", "Deutsch.lng", "Zulu.lng"},
       {"Deutsch.lng", "English.lng", "Italiano.lng", "Zulu.lng"}},
      {"English.lng beside them", {"Italiano.lng", "English.lng"}, {"English.lng", "Italiano.lng"}},
      {"English in other letters", {"ENGLISH.lng"}, {"ENGLISH.lng"}},
      {"English with a capital extension", {"English.LNG"}, {"English.LNG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refill(c.files);
    EXPECT_EQ(list_language_files(dir_), c.listed);
  }
  EXPECT_EQ(list_language_files(dir_ / "absent"), (std::vector<std::string>{"English.lng"}));
}

TEST_F(LanguageFolder, ReadOnlyFileIsNotOffered) {
  touch("Italiano.lng");
  touch("Locked.lng");
  fs::permissions(dir_ / "Locked.lng",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(list_language_files(dir_), (std::vector<std::string>{"English.lng", "Italiano.lng"}));
}

// What the list offers is what the loader finds, whatever the letter case of the extension.
TEST_F(LanguageFolder, ListAndLoaderAgreeOnTheFile) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    const char* language;
    const char* found;  // "" when none
  };
  const Case cases[] = {
      {"plain", {"Italiano.lng"}, "Italiano", "Italiano.lng"},
      {"capital extension", {"Italiano.LNG"}, "Italiano", "Italiano.LNG"},
      {"mixed extension", {"Italiano.Lng"}, "Italiano", "Italiano.Lng"},
      {"both spellings: the plain one",
       {"Italiano.LNG", "Italiano.lng"},
       "Italiano",
       "Italiano.lng"},
      {"two other spellings: the first by name",
       {"Italiano.Lng", "Italiano.LNG"},
       "Italiano",
       "Italiano.LNG"},
      {"other text", {"Italiano.lnk"}, "Italiano", ""},
      {"a longer name", {"Italiano2.lng"}, "Italiano", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    refill(c.files);
    const fs::path found = find_language_file(dir_, c.language);
    EXPECT_EQ(found.filename().string(), c.found);
    const std::vector<std::string> listed = list_language_files(dir_);
    const auto count = std::count_if(listed.begin(), listed.end(), [&](const std::string& f) {
      return language_name(f) == c.language;
    });
    EXPECT_EQ(count, *c.found != '\0' ? 1 : 0);
    for (const std::string& f : listed) {
      if (language_name(f) == c.language) {
        EXPECT_EQ(f, c.found);
      }
    }
  }
}

TEST_F(LanguageFolder, MissingFolderFindsNoFile) {
  EXPECT_EQ(find_language_file(dir_ / "absent", "Italiano"), fs::path());
}

TEST_F(LanguageFolder, FlagFallsBackToDefaultFlagThenToNone) {
  EXPECT_EQ(language_flag(dir_, "Italiano"), fs::path());
  touch("DefaultFlag.bmp");
  EXPECT_EQ(language_flag(dir_, "Italiano"), dir_ / "DefaultFlag.bmp");
  touch("Italiano.bmp");
  EXPECT_EQ(language_flag(dir_, "Italiano"), dir_ / "Italiano.bmp");
}

TEST(LanguagePages, SixPerPage) {
  EXPECT_EQ(language_page_count(0), 0);
  EXPECT_EQ(language_page_count(1), 1);
  EXPECT_EQ(language_page_count(6), 1);
  EXPECT_EQ(language_page_count(7), 2);
  EXPECT_EQ(language_name("Italiano.lng"), "Italiano");
  EXPECT_EQ(language_name(".lng"), "");
}

}  // namespace
}  // namespace orv
