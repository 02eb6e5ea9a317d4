// Where the program keeps what it writes: beside itself wherever that folder is writable
// (portable use), else in the user's data folder (an installed program), whose LANGUAGE files add
// to and override the shipped ones. Nothing is ever written into a program folder that is not
// writable.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "core/settings/settings.h"
#include "core/text/language_list.h"
#include "core/text/text_table.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Every path under `root`, to show that nothing was added, removed or renamed there.
std::set<std::string> tree(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    names.insert(fs::relative(entry.path(), root).string());
  return names;
}

// A program folder as a package installs it: the updater, MASTER and the shipped languages.
class FolderRule : public ::testing::Test {
 protected:
  FolderRule() {
    tmp_.write("opt/orvendal/MASTER/FWK-04.sim", "firmware");
    tmp_.write("opt/orvendal/LANGUAGE/Deutsch.lng", "STR1 = Datei\n");
    tmp_.write("opt/orvendal/LANGUAGE/Italiano.lng", "STR1 = File italiano\n");
    tmp_.write("opt/orvendal/LANGUAGE/Deutsch.bmp", "flag");
  }
  ~FolderRule() override {
    // Give the folder its write permission back so that the temporary folder can go.
    fs::permissions(program_, fs::perms::owner_all, fs::perm_options::add);
  }

  // Takes every write permission away, as a package's folder is for a normal user; the superuser
  // takes a folder without any write permission as closed too.
  void make_read_only() {
    fs::permissions(program_,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }

  test::TempDir tmp_;
  const fs::path program_ = tmp_.path() / "opt" / "orvendal";
  const fs::path data_ = tmp_.path() / "home" / "user" / ".local" / "share" / "Orvendal";
};

TEST_F(FolderRule, WritableProgramFolderKeepsEverythingBesideTheProgram) {
  const ProgramFolders f = locate_folders(program_, data_);
  EXPECT_FALSE(f.installed());
  EXPECT_EQ(f.data, program_);
  EXPECT_EQ(f.projects, program_ / "PROJECTS");
  EXPECT_EQ(f.language, program_ / "LANGUAGE");
  EXPECT_EQ(f.master, program_ / "MASTER");
  EXPECT_EQ(settings_path(f), program_ / "Orvendal.xml");
  EXPECT_EQ(f.languages().installed, fs::path());
  create_program_folders(f);
  EXPECT_TRUE(fs::is_directory(program_ / "PROJECTS"));
  EXPECT_FALSE(fs::exists(data_)) << "portable use leaves the user's data folder alone";
}

TEST_F(FolderRule, ReadOnlyProgramFolderSendsTheDataToTheUsersFolder) {
  make_read_only();
  const std::set<std::string> before = tree(program_);
  const ProgramFolders f = locate_folders(program_, data_);
  ASSERT_TRUE(f.installed());
  EXPECT_EQ(f.program, program_);
  EXPECT_EQ(f.master, program_ / "MASTER") << "the firmware files stay where they were installed";
  EXPECT_EQ(f.data, data_);
  EXPECT_EQ(f.projects, data_ / "PROJECTS");
  EXPECT_EQ(f.language, data_ / "LANGUAGE");
  EXPECT_EQ(f.installed_language, program_ / "LANGUAGE");
  EXPECT_EQ(settings_path(f), data_ / "Orvendal.xml");

  // The data folder is made with its missing parents; nothing appears beside the program.
  create_program_folders(f);
  EXPECT_TRUE(fs::is_directory(data_ / "PROJECTS"));
  EXPECT_TRUE(fs::is_directory(data_ / "LANGUAGE"));
  EXPECT_FALSE(fs::exists(data_ / "MASTER"));
  ASSERT_FALSE(write_settings(settings_path(f), Settings{}));
  EXPECT_TRUE(fs::is_regular_file(data_ / "Orvendal.xml"));
  EXPECT_EQ(tree(program_), before);
}

// A package marks the folder it installs: even a user its permissions would let write there (the
// superuser) keeps the data in the user's folder.
TEST_F(FolderRule, InstalledMarkerMakesAWritableFolderInstalled) {
  tmp_.write("opt/orvendal/Orvendal.installed", "");
  EXPECT_FALSE(program_folder_is_writable(program_));
  const ProgramFolders f = locate_folders(program_, data_);
  EXPECT_TRUE(f.installed());
  EXPECT_EQ(f.data, data_);
}

TEST_F(FolderRule, WithoutAnyUserFolderThePortableRuleStays) {
  make_read_only();
  const ProgramFolders f = locate_folders(program_, fs::path());
  EXPECT_FALSE(f.installed()) << "no home: the writes fail and are reported as before";
  EXPECT_FALSE(program_folder_is_writable(program_ / "missing"));
}

// A normal user (nobody) may not write a folder that belongs to root: installed use, without any
// help from the superuser's rule.
TEST_F(FolderRule, NormalUserCannotWriteRootsFolder) {
  constexpr unsigned kNobody = 65534;
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to become another user";
  // The temporary folder's parents must be searchable by nobody.
  fs::permissions(tmp_.path(), fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(tmp_.path() / "opt", fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(program_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  const fs::path open_folder = tmp_.path() / "open";
  fs::create_directory(open_folder);
  fs::permissions(open_folder, fs::perms::all);

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(2);
    }
    const bool program = program_folder_is_writable(program_);
    const bool open = program_folder_is_writable(open_folder);
    ::_exit((program ? 0 : 4) | (open ? 8 : 0));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_NE(WEXITSTATUS(status), 2) << "could not become nobody";
  EXPECT_EQ(WEXITSTATUS(status), 4 | 8) << "root's folder not writable, the open one writable";
}

TEST(UserDataFolder, FromTheEnvironment) {
  struct Case {
    const char* name;
    const char* xdg_data_home;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME set", "/data/u", "/home/u", "/data/u/Orvendal"},
      {"XDG_DATA_HOME unset", nullptr, "/home/u", "/home/u/.local/share/Orvendal"},
      {"XDG_DATA_HOME empty", "", "/home/u", "/home/u/.local/share/Orvendal"},
      {"a relative XDG_DATA_HOME is ignored", "data", "/home/u", "/home/u/.local/share/Orvendal"},
      {"XDG_DATA_HOME without HOME", "/data/u", nullptr, "/data/u/Orvendal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(user_data_folder(c.xdg_data_home, c.home), fs::path(c.expected));
  }
  // Without a usable HOME the password database names the home.
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative"}) {
    const fs::path folder = user_data_folder(nullptr, home);
    if (folder.empty()) continue;  // a user without a home entry
    EXPECT_TRUE(folder.is_absolute()) << folder;
    EXPECT_EQ(folder.filename(), "Orvendal");
    EXPECT_EQ(folder.parent_path().filename(), "share");
  }
}

TEST(UserDataFolder, ProcessEnvironmentIsRead) {
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", "/tmp/orv-xdg", 1);
  EXPECT_EQ(user_data_folder(), fs::path("/tmp/orv-xdg/Orvendal"));
  if (old) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

// The user's language files add to and override the shipped ones; the shipped ones are offered
// whatever their permissions.
TEST_F(FolderRule, UserLanguageFilesAddToAndOverrideTheShippedOnes) {
  make_read_only();
  fs::permissions(program_ / "LANGUAGE" / "Italiano.lng", fs::perms::owner_read,
                  fs::perm_options::replace);
  const ProgramFolders f = locate_folders(program_, data_);
  ASSERT_TRUE(f.installed());
  tmp_.write(fs::relative(data_, tmp_.path()) / "LANGUAGE" / "Deutsch.lng", "STR1 = Eigene\n");
  tmp_.write(fs::relative(data_, tmp_.path()) / "LANGUAGE" / "Suomi.lng", "STR1 = Tiedosto\n");
  tmp_.write(fs::relative(data_, tmp_.path()) / "LANGUAGE" / "DefaultFlag.bmp", "flag");

  EXPECT_EQ(list_language_files(f.languages()),
            (std::vector<std::string>{"Deutsch.lng", "English.lng", "Italiano.lng", "Suomi.lng"}));
  EXPECT_EQ(find_language_file(f.languages(), "Deutsch"), data_ / "LANGUAGE" / "Deutsch.lng");
  EXPECT_EQ(find_language_file(f.languages(), "Italiano"), program_ / "LANGUAGE" / "Italiano.lng");
  EXPECT_EQ(find_language_file(f.languages(), "Klingon"), fs::path());

  struct Case {
    const char* language;
    const char* text_1;
  };
  for (const Case& c :
       {Case{"Deutsch", "Eigene"}, Case{"Italiano", "File italiano"}, Case{"Suomi", "Tiedosto"}}) {
    SCOPED_TRACE(c.language);
    TextTable table;
    std::string current = c.language;
    Load_Language(table, f.languages(), current);
    EXPECT_EQ(current, c.language);
    EXPECT_EQ(table.text(1), c.text_1);
  }

  // Flags: the language's own in either folder before any default flag.
  EXPECT_EQ(language_flag(f.languages(), "Deutsch"), program_ / "LANGUAGE" / "Deutsch.bmp");
  EXPECT_EQ(language_flag(f.languages(), "Suomi"), data_ / "LANGUAGE" / "DefaultFlag.bmp");
  EXPECT_EQ(language_folders_text(f),
            (data_ / "LANGUAGE").string() + " or " + (program_ / "LANGUAGE").string());
}

}  // namespace
}  // namespace orv
