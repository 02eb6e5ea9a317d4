/*
 * Tests the settings file Orvendal.xml and the program's folder layout. read_settings is run
 * against a table of documents, each of which must give certain field values or the defaults.
 * write_settings is checked for its exact bytes and for round trips, and a failed write must leave
 * the earlier file as it was. folders_for, create_program_folders and running_program_folder cover
 * the folders beside the program, and window sizes are written and read back as their own
 * elements.
 */
#include "core/settings/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Turns a case name into a suffix for the test's name, since parameterised test names may hold
// only letters, digits and underscores. For example, "root name is not compared" becomes
// root_name_is_not_compared.
std::string row_name(std::string name) {
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

std::string settings_document(const std::string& body) {
  return "<Conf_Settings>" + body + "</Conf_Settings>";
}

// One read case: the name shown for the test, the bytes of the file, and the settings
// read_settings must return.
struct ReadCase {
  const char* name;
  std::string file;  // content of Orvendal.xml
  Settings expected;
};

// Sets the five fields that the read and write tests compare; every other field keeps its default.
Settings make(std::string conf, std::string ip, std::string lang, bool internet, bool update) {
  Settings s;
  s.Conf_Name = std::move(conf);
  s.Last_IP_Address = std::move(ip);
  s.Current_Language = std::move(lang);
  s.Enable_Internet = internet;
  s.Enable_Update = update;
  return s;
}

// Default-constructed settings, the value that every empty, missing or unreadable file must read
// as.
const Settings kDefaults{};

// Compares only these five fields, so window sizes play no part in these checks.
void expect_settings(const Settings& got, const Settings& want) {
  EXPECT_EQ(got.Conf_Name, want.Conf_Name);
  EXPECT_EQ(got.Last_IP_Address, want.Last_IP_Address);
  EXPECT_EQ(got.Current_Language, want.Current_Language);
  EXPECT_EQ(got.Enable_Internet, want.Enable_Internet);
  EXPECT_EQ(got.Enable_Update, want.Enable_Update);
}

class ReadSettingsTest : public ::testing::TestWithParam<ReadCase> {};

// Each case writes its own file into a fresh temporary folder before reading it.
TEST_P(ReadSettingsTest, Reads) {
  test::TempDir dir;
  const fs::path file = dir.write("Orvendal.xml", GetParam().file);
  expect_settings(read_settings(file), GetParam().expected);
}

// The cases fix these rules. Only 1 turns a flag on. Texts are kept as they stand, neither trimmed
// nor validated. Elements count only at their own nesting under the root. A configuration name or
// language that is . or .., or that holds a slash or backslash, reads as absent, while dots inside
// a name are kept. A malformed document gives the defaults for every field, even for fields that
// come before the fault.
const ReadCase kReadCases[] = {
    {"complete file",
     settings_document("<lastproj><projectname>Plant A</projectname></lastproj>"
                       "<lastipadd><ipaddress>10.0.0.7</ipaddress></lastipadd>"
                       "<lastlang><language>Italiano</language></lastlang>"
                       "<lastinternet><enable_internet>1</enable_internet>"
                       "<enable_update>1</enable_update></lastinternet>"),
     make("Plant A", "10.0.0.7", "Italiano", true, true)},
    {"root name is not compared",
     "<Anything><lastproj><projectname>x</projectname></lastproj></Anything>",
     make("x", kDefaultIpAddress, kDefaultLanguage, false, false)},
    {"empty root gives defaults", "<Conf_Settings/>", kDefaults},
    {"malformed gives defaults", "<Conf_Settings><lastproj><projectname>x</lastproj>", kDefaults},
    {"not XML gives defaults", "this is not a settings file", kDefaults},
    {"empty file gives defaults", "", kDefaults},
    {"internet without update",
     settings_document("<lastinternet><enable_internet>1</enable_internet></lastinternet>"),
     make("", kDefaultIpAddress, kDefaultLanguage, true, false)},
    {"update without internet",
     settings_document("<lastinternet><enable_update>1</enable_update></lastinternet>"),
     make("", kDefaultIpAddress, kDefaultLanguage, false, true)},
    {"true is not 1",
     settings_document("<lastinternet><enable_internet>true</enable_internet>"
                       "<enable_update>true</enable_update></lastinternet>"),
     kDefaults},
    {"blank before 1 is not 1",
     settings_document("<lastinternet><enable_internet> 1</enable_internet>"
                       "<enable_update>1 </enable_update></lastinternet>"),
     kDefaults},
    {"0 is false",
     settings_document("<lastinternet><enable_internet>0</enable_internet>"
                       "<enable_update>0</enable_update></lastinternet>"),
     kDefaults},
    {"elements at the wrong level are missing",
     settings_document("<projectname>x</projectname><ipaddress>1.2.3.4</ipaddress>"
                       "<enable_internet>1</enable_internet>"),
     kDefaults},
    {"texts are not trimmed",
     settings_document("<lastproj><projectname> Plant A </projectname></lastproj>"
                       "<lastipadd><ipaddress> 10.0.0.7</ipaddress></lastipadd>"
                       "<lastlang><language>  </language></lastlang>"),
     make(" Plant A ", " 10.0.0.7", "  ", false, false)},
    {"invalid address is kept as it stands",
     settings_document("<lastipadd><ipaddress>not an address</ipaddress></lastipadd>"),
     make("", "not an address", kDefaultLanguage, false, false)},
    {"empty elements give empty texts",
     settings_document("<lastproj><projectname/></lastproj><lastipadd><ipaddress/></lastipadd>"),
     make("", "", kDefaultLanguage, false, false)},
    {"leading declaration and comment are skipped",
     "<?xml version=\"1.0\"?><!-- saved elsewhere -->" +
         settings_document("<lastlang><language>Deutsch</language></lastlang>"),
     make("", kDefaultIpAddress, "Deutsch", false, false)},
    {"configuration name with a slash is absent",
     settings_document("<lastproj><projectname>../../etc</projectname></lastproj>"
                       "<lastlang><language>Italiano</language></lastlang>"),
     make("", kDefaultIpAddress, "Italiano", false, false)},
    {"configuration name with a backslash is absent",
     settings_document("<lastproj><projectname>a\\b</projectname></lastproj>"), kDefaults},
    {"configuration name dot-dot is absent",
     settings_document("<lastproj><projectname>..</projectname></lastproj>"), kDefaults},
    {"configuration name dot is absent",
     settings_document("<lastproj><projectname>.</projectname></lastproj>"), kDefaults},
    {"language with a slash is absent",
     settings_document("<lastproj><projectname>demo</projectname></lastproj>"
                       "<lastlang><language>../secret</language></lastlang>"),
     make("demo", kDefaultIpAddress, kDefaultLanguage, false, false)},
    {"language dot-dot is absent",
     settings_document("<lastlang><language>..</language></lastlang>"), kDefaults},
    {"language with a backslash is absent",
     settings_document("<lastlang><language>..\\x</language></lastlang>"), kDefaults},
    {"names with dots inside are kept",
     settings_document("<lastproj><projectname>Plant..A.</projectname></lastproj>"
                       "<lastlang><language>...</language></lastlang>"),
     make("Plant..A.", kDefaultIpAddress, "...", false, false)},
};

// The last argument names each instance after its case, through row_name.
INSTANTIATE_TEST_SUITE_P(Settings, ReadSettingsTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

TEST(ReadSettings, MissingFileGivesDefaults) {
  test::TempDir dir;
  const Settings s = read_settings(dir.path() / "Orvendal.xml");
  expect_settings(s, kDefaults);
  EXPECT_EQ(s.Last_IP_Address, "192.168.2.205");
  EXPECT_EQ(s.Current_Language, "English");
  EXPECT_FALSE(s.update_timer_enabled());
}

// A directory at the file's path cannot be read as a file, and it still gives the defaults.
TEST(ReadSettings, FolderInPlaceOfTheFileGivesDefaults) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "Orvendal.xml");
  expect_settings(read_settings(dir.path() / "Orvendal.xml"), kDefaults);
}

// The timer needs both flags; either one alone leaves it off.
TEST(Settings, TimerOnlyWithBothInternetOptions) {
  EXPECT_FALSE(make("", "", "", false, false).update_timer_enabled());
  EXPECT_FALSE(make("", "", "", true, false).update_timer_enabled());
  EXPECT_FALSE(make("", "", "", false, true).update_timer_enabled());
  EXPECT_TRUE(make("", "", "", true, true).update_timer_enabled());
}

TEST(WriteSettings, ExactBytes) {
  test::TempDir dir;
  const fs::path file = dir.path() / "Orvendal.xml";
  ASSERT_FALSE(write_settings(file, make("Plant A", "10.0.0.7", "English", true, false)));
  // The writer uses two spaces of indentation for each level, writes flags as 1 or 0, and ends
  // with a newline. Any change to its layout breaks this comparison.
  EXPECT_EQ(dir.read("Orvendal.xml"),
            "<Conf_Settings>\n"
            "  <lastproj>\n"
            "    <projectname>Plant A</projectname>\n"
            "  </lastproj>\n"
            "  <lastipadd>\n"
            "    <ipaddress>10.0.0.7</ipaddress>\n"
            "  </lastipadd>\n"
            "  <lastlang>\n"
            "    <language>English</language>\n"
            "  </lastlang>\n"
            "  <lastinternet>\n"
            "    <enable_internet>1</enable_internet>\n"
            "    <enable_update>0</enable_update>\n"
            "  </lastinternet>\n"
            "</Conf_Settings>\n");
}

TEST(WriteSettings, EmptyConfigurationNameIsWrittenAsAnEmptyElement) {
  test::TempDir dir;
  const fs::path file = dir.path() / "Orvendal.xml";
  ASSERT_FALSE(write_settings(file, kDefaults));
  // An empty name becomes a self-closing element with a space before the slash, and it reads back
  // as an empty name.
  EXPECT_NE(dir.read("Orvendal.xml").find("<projectname />"), std::string::npos);
  expect_settings(read_settings(file), kDefaults);
}

TEST(WriteSettings, RoundTrip) {
  // The markup characters must be escaped on writing and restored on reading. The literal is split
  // after the escape bytes because a hex escape takes in every following hex digit, so \xa7a would
  // otherwise be read as one escape.
  const Settings cases[] = {
      kDefaults,
      make("Plant A", "10.0.0.7", "Italiano", true, true),
      make(" blanks kept ", "not an address", "Deutsch", false, true),
      make("<&\"'>", "1.2.3.4",
           "Fran\xc3\xa7"
           "ais",
           true, false),
  };
  for (const Settings& s : cases) {
    test::TempDir dir;
    const fs::path file = dir.path() / "Orvendal.xml";
    ASSERT_FALSE(write_settings(file, s));
    // SCOPED_TRACE labels each failure with the configuration name of its case.
    SCOPED_TRACE(s.Conf_Name);
    expect_settings(read_settings(file), s);
  }
}

// An element the writer does not know, such as extra, is not carried into the new file.
TEST(WriteSettings, ReplacesTheWholeEarlierDocument) {
  test::TempDir dir;
  const fs::path file =
      dir.write("Orvendal.xml", settings_document("<extra>kept?</extra><lastproj><projectname>"
                                                  "old</projectname></lastproj>"));
  ASSERT_FALSE(write_settings(file, make("new", kDefaultIpAddress, "English", false, false)));
  const std::string bytes = dir.read("Orvendal.xml");
  EXPECT_EQ(bytes.find("extra"), std::string::npos);
  EXPECT_EQ(read_settings(file).Conf_Name, "new");
}

// The message must hold the file's path and the system's error text, and the missing folder must
// not be created.
TEST(WriteSettings, MissingFolderIsAnErrorNamingTheFile) {
  test::TempDir dir;
  const fs::path file = dir.path() / "gone" / "Orvendal.xml";
  const Status st = write_settings(file, kDefaults);
  ASSERT_TRUE(st);
  EXPECT_NE(st->message.find(file.string()), std::string::npos) << st->message;
  EXPECT_NE(st->message.find("No such file or directory"), std::string::npos) << st->message;
  EXPECT_FALSE(fs::exists(dir.path() / "gone"));
}

// Leaves only the original file in the folder: no temporary file stays behind.
void expect_untouched(const test::TempDir& dir, const std::string& before) {
  // Exactly one entry shows that no temporary file was left beside the settings file.
  EXPECT_EQ(dir.read("Orvendal.xml"), before);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
    ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(WriteSettings, ReadOnlyFolderIsAnErrorAndTheFileIsUntouched) {
  test::TempDir dir;
  const std::string before =
      settings_document("<lastproj><projectname>old</projectname></lastproj>");
  const fs::path file = dir.write("Orvendal.xml", before);
  // Only read and search rights are left, so no file can be created in the folder.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  // A process that can still write here, such as one running as the superuser, cannot run this
  // check. Its rights are given back and the test is skipped.
  if (::access(dir.path().c_str(), W_OK) == 0) {
    fs::permissions(dir.path(), fs::perms::owner_all);
    GTEST_SKIP() << "running with rights that ignore a read-only folder";
  }
  const Status st = write_settings(file, make("new", "1.2.3.4", "English", true, true));
  // Rights are given back before the assertions, because a failing ASSERT returns at once and the
  // temporary folder must still be removable.
  fs::permissions(dir.path(), fs::perms::owner_all);
  ASSERT_TRUE(st);
  EXPECT_NE(st->message.find(file.string()), std::string::npos) << st->message;
  EXPECT_NE(st->message.find("Permission denied"), std::string::npos) << st->message;
  expect_untouched(dir, before);
}

// A full disk, as the file-size limit makes it for this process: the write fails half-way and
// the earlier settings file stays as it was, whatever rights the test runs with.
class FileSizeLimit {
 public:
  // Lowers only the soft limit. SIGXFSZ is ignored so that writing past the limit fails with File
  // too large instead of ending the process.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit and then the handler, the reverse of the order in which they were set.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  // The limit as it was before, kept so that the destructor can restore it.
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

TEST(WriteSettings, FailedWriteIsAnErrorAndTheFileIsUntouched) {
  test::TempDir dir;
  const std::string before =
      settings_document("<lastproj><projectname>old</projectname></lastproj>");
  const fs::path file = dir.write("Orvendal.xml", before);
  Status st;
  {
    // 16 bytes is far below the size of the document, so the write stops part-way. The inner block
    // removes the limit before the file is read back.
    FileSizeLimit limit(16);
    st = write_settings(file, make("new", "1.2.3.4", "English", true, true));
  }
  ASSERT_TRUE(st);
  EXPECT_NE(st->message.find(file.string()), std::string::npos) << st->message;
  EXPECT_NE(st->message.find("File too large"), std::string::npos) << st->message;
  expect_untouched(dir, before);
}

TEST(ProgramFolders, FoldersBesideTheProgram) {
  const ProgramFolders f = folders_for("/opt/orv");
  EXPECT_EQ(f.program, fs::path("/opt/orv"));
  EXPECT_EQ(f.master, fs::path("/opt/orv/MASTER"));
  EXPECT_EQ(f.projects, fs::path("/opt/orv/PROJECTS"));
  EXPECT_EQ(f.language, fs::path("/opt/orv/LANGUAGE"));
  EXPECT_EQ(settings_path(f), fs::path("/opt/orv/Orvendal.xml"));
}

// A file already inside PROJECTS is left as it was, and the settings file is not created.
TEST(ProgramFolders, CreatedWhereMissingAndKeptWhereThere) {
  test::TempDir dir;
  dir.write("PROJECTS/Plant A/ParGen.xml", "<x/>");
  const ProgramFolders f = folders_for(dir.path());
  create_program_folders(f);
  EXPECT_TRUE(fs::is_directory(f.master));
  EXPECT_TRUE(fs::is_directory(f.projects));
  EXPECT_TRUE(fs::is_directory(f.language));
  EXPECT_EQ(dir.read("PROJECTS/Plant A/ParGen.xml"), "<x/>");
  EXPECT_FALSE(fs::exists(settings_path(f))) << "the settings file is written only on save";
}

TEST(ProgramFolders, FailuresAreIgnored) {
  test::TempDir dir;
  // A regular file named MASTER blocks that folder. The failure is swallowed, and the other two
  // folders are still made.
  dir.write("MASTER", "a file where the folder should be");
  const ProgramFolders f = folders_for(dir.path());
  create_program_folders(f);  // must not throw
  EXPECT_TRUE(fs::is_regular_file(f.master));
  EXPECT_TRUE(fs::is_directory(f.projects));
  EXPECT_TRUE(fs::is_directory(f.language));

  const ProgramFolders nowhere = folders_for(dir.path() / "missing" / "deeper");
  create_program_folders(nowhere);  // each is one folder: the missing parents are not made
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST(ProgramFolders, RunningProgramFolderIsTheTestsFolder) {
  const fs::path here = running_program_folder();
  // fs::equivalent compares the folders themselves, so two different spellings of the same folder
  // still match.
  EXPECT_TRUE(fs::equivalent(here, ORVENDAL_PROGRAM_DIR)) << here;
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// The table windows' sizes: written as new elements, read back; an older file without them and
// values no screen has are passed over.
TEST(WindowSizes, RoundTripAndNonsenseIgnored) {
  test::TempDir dir;
  const fs::path file = dir.path() / "Orvendal.xml";
  Settings s;
  // Column lists may hold zeros or be empty, and both must come back unchanged.
  s.window_sizes["FKNXAccess"] = WindowSize{1300, 700, {40, 60, 0, 80}};
  s.window_sizes["FSetAccess"] = WindowSize{1151, 500, {}};
  ASSERT_FALSE(write_settings(file, s));
  const Settings back = read_settings(file);
  EXPECT_EQ(back.window_sizes, s.window_sizes);
  // The other settings are still read correctly when window sizes are present.
  EXPECT_EQ(back.Last_IP_Address, s.Last_IP_Address);

  // Three windows: one with a negative width, one with an empty name, and one whose columns hold a
  // non-number and a value that is too large.
  dir.write("Orvendal.xml",
            "<Conf_Settings><windows>"
            "<window name=\"FKNXAccess\" width=\"-5\" height=\"600\" columns=\"\"/>"
            "<window name=\"\" width=\"900\" height=\"600\"/>"
            "<window name=\"FSetAccess\" width=\"900\" height=\"600\" columns=\"50,x,99999\"/>"
            "</windows></Conf_Settings>");
  const Settings odd = read_settings(file);
  ASSERT_EQ(odd.window_sizes.size(), 1u);
  // The first two windows are dropped whole. In FSetAccess's columns, x and 99999 each become 0
  // while 50 is kept.
  EXPECT_EQ(odd.window_sizes.at("FSetAccess"), (WindowSize{900, 600, {50, 0, 0}}));
}

}  // namespace
}  // namespace orv
