/*
 * Tests the handling of configuration folders under PROJECTS. create_configuration makes a folder
 * with a bin subfolder or returns a NameRefusal without touching the disk. list_configurations,
 * Search_Open_Conf and configuration_exists find configurations, and Set_Files derives the
 * document paths inside one. The ProjectsTest fixture provides a PROJECTS folder with one
 * configuration and one stray file. Its tree() snapshot lets refusal tests prove nothing was
 * created.
 */
#include "core/projects/projects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Turns a case description into a valid gtest name by replacing each non-alphanumeric byte with
// '_', so "demo finds DEMO" becomes "demo_finds_DEMO". The cast to unsigned char keeps isalnum
// defined for bytes above 127.
std::string row_name(std::string name) {
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// A program folder with PROJECTS holding one configuration, "demo", and a stray file "notes".
class ProjectsTest : public ::testing::Test {
 protected:
  // create_directories also makes PROJECTS, so the stray file can be written into it.
  void SetUp() override {
    fs::create_directories(projects() / "demo" / "bin");
    dir_.write("PROJECTS/notes", "a stray file");
  }
  fs::path projects() const { return dir_.path() / "PROJECTS"; }
  // Everything under the temporary folder, to show a refusal created nothing.
  std::vector<fs::path> tree() const {
    // Directory iteration order is unspecified, so the paths are sorted before two snapshots are
    // compared.
    std::vector<fs::path> all;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
      all.push_back(e.path());
    std::sort(all.begin(), all.end());
    return all;
  }

  test::TempDir dir_;
};

TEST_F(ProjectsTest, CreatesTheFolderWithBin) {
  const CreateResult r = create_configuration(projects(), "Plant A");
  EXPECT_EQ(r.refusal, NameRefusal::None);
  EXPECT_EQ(r.folder, projects() / "Plant A");
  EXPECT_TRUE(fs::is_directory(projects() / "Plant A"));
  EXPECT_TRUE(fs::is_directory(projects() / "Plant A" / "bin"));
  EXPECT_TRUE(configuration_exists(projects(), "Plant A"));
}

// The name is not trimmed: the blanks become part of the folder name, and no trimmed folder
// appears.
TEST_F(ProjectsTest, NameIsUsedAsTyped) {
  const CreateResult r = create_configuration(projects(), " Plant B ");
  ASSERT_EQ(r.refusal, NameRefusal::None);
  EXPECT_TRUE(fs::is_directory(projects() / " Plant B "));
  EXPECT_FALSE(fs::exists(projects() / "Plant B"));
}

// Dots are only rejected as whole names or as a leading character; inner and trailing dots make a
// plain folder.
TEST_F(ProjectsTest, NamesWithDotsInsideAreOneFolder) {
  const CreateResult r = create_configuration(projects(), "v1..2.");
  ASSERT_EQ(r.refusal, NameRefusal::None);
  EXPECT_TRUE(fs::is_directory(projects() / "v1..2." / "bin"));
}

struct RefusalCase {
  const char* name;
  std::string config_name;
  NameRefusal expected;
};

class CreateRefusalTest : public ProjectsTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal must return an empty folder path and leave every file and folder under the temporary
// root as it was.
TEST_P(CreateRefusalTest, RefusedAndNothingCreated) {
  const auto before = tree();
  const CreateResult r = create_configuration(projects(), GetParam().config_name);
  EXPECT_EQ(r.refusal, GetParam().expected);
  EXPECT_TRUE(r.folder.empty());
  EXPECT_EQ(tree(), before);
}

// The existing-name check ignores letter case. A plain file with the name is Invalid rather than
// Exists. Separators, dot names, absolute paths, an embedded NUL and a 300-character name are all
// Invalid.
const RefusalCase kRefusals[] = {
    {"empty", "", NameRefusal::Empty},
    {"existing", "demo", NameRefusal::Exists},
    {"differs only in letter case", "DEMO", NameRefusal::Exists},
    {"differs only in one letter's case", "Demo", NameRefusal::Exists},
    {"stray file of that name", "notes", NameRefusal::Invalid},
    {"parent folder", "..", NameRefusal::Invalid},
    {"this folder", ".", NameRefusal::Invalid},
    {"hidden, never listed", ".plant", NameRefusal::Invalid},
    {"leaves PROJECTS", "../x", NameRefusal::Invalid},
    {"sub folder", "a/b", NameRefusal::Invalid},
    {"backslash", "a\\b", NameRefusal::Invalid},
    {"absolute path", "/tmp/x", NameRefusal::Invalid},
    {"trailing slash", "x/", NameRefusal::Invalid},
    {"nul inside", std::string("ok\0bad", 6), NameRefusal::Invalid},
    {"too long for the file system", std::string(300, 'n'), NameRefusal::Invalid},
};

INSTANTIATE_TEST_SUITE_P(Projects, CreateRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

// A missing PROJECTS folder is refused as Invalid and is not created on the way.
TEST(CreateConfiguration, MissingProjectsFolderIsRefused) {
  test::TempDir dir;
  const CreateResult r = create_configuration(dir.path() / "PROJECTS", "Plant A");
  EXPECT_EQ(r.refusal, NameRefusal::Invalid);
  EXPECT_FALSE(fs::exists(dir.path() / "PROJECTS"));
}

// Only directories are listed, and any entry whose name starts with a dot is skipped, whether file
// or folder.
TEST_F(ProjectsTest, ListsFoldersOnlyNotHidden) {
  fs::create_directory(projects() / ".hidden");
  dir_.write("PROJECTS/.stray", "x");
  EXPECT_EQ(list_configurations(projects()), std::vector<std::string>{"demo"});
}

TEST_F(ProjectsTest, ListIsSortedWithoutRegardToCase) {
  for (const char* n : {"beta", "Alpha", "gamma", "Beta", "alpha2", "_x", "10", "9"}) {
    fs::create_directory(projects() / n);
  }
  // Letters compare as lower case, so "_" comes before them; equal names keep "B" before "b".
  const std::vector<std::string> want = {"10",   "9",    "_x",   "Alpha", "alpha2",
                                         "Beta", "beta", "demo", "gamma"};
  // "10" sorts before "9" because names compare character by character, not as numbers.
  EXPECT_EQ(list_configurations(projects()), want);
}

TEST_F(ProjectsTest, CreatedConfigurationIsListed) {
  ASSERT_EQ(create_configuration(projects(), "Plant A").refusal, NameRefusal::None);
  // "demo" comes before "Plant A" because 'd' is below 'p' once both are lowered.
  EXPECT_EQ(list_configurations(projects()), (std::vector<std::string>{"demo", "Plant A"}));
}

// A missing folder and an empty one give the same empty list; neither is an error.
TEST(ListConfigurations, MissingOrEmptyFolderGivesAnEmptyList) {
  test::TempDir dir;
  EXPECT_TRUE(list_configurations(dir.path() / "PROJECTS").empty());
  fs::create_directory(dir.path() / "PROJECTS");
  EXPECT_TRUE(list_configurations(dir.path() / "PROJECTS").empty());
}

struct SearchCase {
  const char* name;
  std::vector<std::string> list;
  std::string wanted;
  int expected;
};

class SearchOpenConfTest : public ::testing::TestWithParam<SearchCase> {};

// Search_Open_Conf returns the index of the first entry equal to the wanted name regardless of
// letter case, or -1.
TEST_P(SearchOpenConfTest, Index) {
  EXPECT_EQ(Search_Open_Conf(GetParam().list, GetParam().wanted), GetParam().expected);
}

// Matching is on the whole name: a prefix, an extra blank or an empty wanted name never match.
const SearchCase kSearches[] = {
    {"demo finds DEMO", {"alpha", "DEMO", "zeta"}, "demo", 1},
    {"exact", {"alpha", "demo"}, "demo", 1},
    {"first of two that match", {"Demo", "DEMO"}, "demo", 0},
    {"not found", {"alpha", "beta"}, "demo", -1},
    {"empty name not found", {"alpha"}, "", -1},
    {"empty list", {}, "demo", -1},
    {"prefix is not equal", {"demo2"}, "demo", -1},
    {"blanks count", {"demo "}, "demo", -1},
};

INSTANTIATE_TEST_SUITE_P(Projects, SearchOpenConfTest, ::testing::ValuesIn(kSearches),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

// Only an existing directory directly inside PROJECTS counts; files, PROJECTS itself, paths
// leading back into it and nested folders do not.
TEST_F(ProjectsTest, ConfigurationExists) {
  EXPECT_TRUE(configuration_exists(projects(), "demo"));
  EXPECT_FALSE(configuration_exists(projects(), ""));
  EXPECT_FALSE(configuration_exists(projects(), "gone"));
  EXPECT_FALSE(configuration_exists(projects(), "notes")) << "a file is no configuration";
  EXPECT_FALSE(configuration_exists(projects(), ".")) << "PROJECTS itself is no configuration";
  EXPECT_FALSE(configuration_exists(projects(), "../PROJECTS"));
  EXPECT_FALSE(configuration_exists(projects(), "demo/bin"));
}

// Set_Files only joins names onto the given folder. The folder here never exists, and the image
// file goes under bin.
TEST(SetFiles, DocumentPathsInTheConfigurationFolder) {
  const fs::path conf = "/p/PROJECTS/Plant A";
  const DocumentPaths d = Set_Files(conf);
  EXPECT_EQ(d.par_gen, conf / "ParGen.xml");
  EXPECT_EQ(d.knx_access, conf / "KNX_SetAccess.xml");
  EXPECT_EQ(d.modbus_rtu, conf / "ModbusM_SetAccess.xml");
  EXPECT_EQ(d.modbus_tcp, conf / "ModbusTCPM_SetAccess.xml");
  EXPECT_EQ(d.image, conf / "bin" / "bank.bin");
}

}  // namespace
}  // namespace orv
