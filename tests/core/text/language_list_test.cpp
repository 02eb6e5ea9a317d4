#include "core/text/language_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;

class LanguageFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("orv-lang-" + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void touch(const std::string& name) { std::ofstream(dir_ / name) << "STR0 = x\n"; }

  fs::path dir_;
};

TEST_F(LanguageFolder, ListsLanguageFilesSortedWithoutRegardToCase) {
  touch("Italiano.lng");
  touch("english.lng");
  touch("Deutsch.LNG");
  touch("notes.txt");
  touch(".lng");
  fs::create_directory(dir_ / "Folder.lng");
  EXPECT_EQ(list_language_files(dir_),
            (std::vector<std::string>{".lng", "Deutsch.LNG", "english.lng", "Italiano.lng"}));
}

TEST_F(LanguageFolder, ReadOnlyFileIsNotOffered) {
  touch("Italiano.lng");
  touch("Locked.lng");
  fs::permissions(dir_ / "Locked.lng",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(list_language_files(dir_), (std::vector<std::string>{"Italiano.lng"}));
}

TEST_F(LanguageFolder, MissingFolderGivesAnEmptyList) {
  EXPECT_TRUE(list_language_files(dir_ / "absent").empty());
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
