// write_file_atomic's failures: whatever goes wrong, the previous file stays byte for byte, the
// error says why, and no temporary file stays behind. Also the clean-up of what killed writers
// leave, and the program's savers on a full disk.
#include "core/util/atomic_write.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/image/image_compiler.h"
#include "core/knx/knx_access.h"
#include "core/parameters/par_gen_document.h"
#include "core/projects/projects.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

const std::string kOld = "<Par_Gen><KNX_ID_DEV>1.1.1</KNX_ID_DEV></Par_Gen>\n";
const std::string kNew(100000, 'n');

std::vector<std::string> temp_files(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (is_atomic_temp_name(entry.path().filename().string())) {
      out.push_back(entry.path().filename().string());
    }
  }
  return out;
}

// The injected disk: `write` and `fsync` stand for the system calls.
ssize_t full_at_once(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}

struct FailureCase {
  const char* name;
  AtomicWriteSystem system;
  const char* reason;  // strerror text expected in the message
};

TEST(AtomicWrite, FailedWriteKeepsThePreviousFileAndSaysWhy) {
  std::size_t written = 0;
  const FailureCase cases[] = {
      {"disk full at the first byte", {full_at_once, nullptr}, "No space left on device"},
      {"disk full half-way",
       {[&written](int fd, const void* data, std::size_t size) -> ssize_t {
          if (written >= kNew.size() / 2) {
            errno = ENOSPC;
            return -1;
          }
          const std::size_t n = std::min<std::size_t>(size, 4096);
          const ssize_t r = ::write(fd, data, n);
          if (r > 0) written += static_cast<std::size_t>(r);
          return r;
        },
        nullptr},
       "No space left on device"},
      {"device takes nothing",
       {[](int, const void*, std::size_t) -> ssize_t { return 0; }, nullptr},
       "No space left on device"},
      {"interrupted, then full",
       {[&written](int, const void*, std::size_t) -> ssize_t {
          errno = written++ < 3 ? EINTR : ENOSPC;
          return -1;
        },
        nullptr},
       "No space left on device"},
      {"flush fails",
       {nullptr,
        [](int) {
          errno = EIO;
          return -1;
        }},
       "Input/output error"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    written = 0;
    test::TempDir tmp;
    const fs::path file = tmp.write("ParGen.xml", kOld);
    Status s;
    {
      ScopedAtomicWriteSystem disk(c.system);
      s = write_file_atomic(file, kNew);
    }
    ASSERT_TRUE(s.has_value());
    EXPECT_NE(s->message.find(file.string()), std::string::npos) << s->message;
    EXPECT_NE(s->message.find(c.reason), std::string::npos) << s->message;
    EXPECT_EQ(tmp.read("ParGen.xml"), kOld);
    EXPECT_TRUE(temp_files(tmp.path()).empty());
    // The real disk is back: the same write now succeeds.
    EXPECT_FALSE(write_file_atomic(file, kNew));
    EXPECT_EQ(tmp.read("ParGen.xml"), kNew);
  }
}

TEST(AtomicWrite, TargetFolderMissingFailsAndCreatesNothing) {
  test::TempDir tmp;
  const Status s = write_file_atomic(tmp.path() / "missing" / "ParGen.xml", kNew);
  ASSERT_TRUE(s.has_value());
  EXPECT_NE(s->message.find("No such file or directory"), std::string::npos) << s->message;
  EXPECT_FALSE(fs::exists(tmp.path() / "missing"));
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(AtomicWrite, NameThatIsAFolderFailsAndKeepsTheFolder) {
  test::TempDir tmp;
  tmp.write("ParGen.xml/inside.txt", kOld);
  const Status s = write_file_atomic(tmp.path() / "ParGen.xml", kNew);
  ASSERT_TRUE(s.has_value());
  EXPECT_NE(s->message.find("Is a directory"), std::string::npos) << s->message;
  EXPECT_EQ(tmp.read("ParGen.xml/inside.txt"), kOld);
  EXPECT_TRUE(temp_files(tmp.path()).empty());
}

TEST(AtomicWrite, ReadingAFolderFails) {
  test::TempDir tmp;
  const auto r = read_file(tmp.path());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("Is a directory"), std::string::npos) << r.error().message;
}

// The program's savers report a full disk and keep what was there.
TEST(AtomicWrite, SaversOnAFullDiskKeepThePreviousFiles) {
  test::TempDir old_conf;
  test::TempDir new_conf;
  ParGenValues old_values(4);
  ParGenValues new_values(4);
  new_values.set_text("Modbus_TCP_Slave_IP4", "77");
  knx::ObjectRow row;
  row.source_address = "1.1.1";
  const std::vector<knx::ObjectRow> old_rows = {row};
  row.source_address = "2.2.2";
  const std::vector<knx::ObjectRow> new_rows = {row, row};
  const knx::WindowSetup setup = knx::window_setup(4);

  ImageCompiler old_image;
  ImageCompiler new_image;
  ASSERT_FALSE(save_par_gen(Set_Files(old_conf.path()).par_gen, old_values));
  ASSERT_FALSE(knx::save_document(Set_Files(old_conf.path()).knx_access, old_rows, setup));
  ASSERT_TRUE(old_image.Compile_Bin(old_conf.path(), 4, '.').ok());
  ASSERT_FALSE(old_image.Save_Bin(old_conf.path()));
  ASSERT_FALSE(save_par_gen(Set_Files(new_conf.path()).par_gen, new_values));
  ASSERT_TRUE(new_image.Compile_Bin(new_conf.path(), 4, '.').ok());
  const std::string par_gen = old_conf.read(kParGenFile);
  const std::string knx_doc = old_conf.read(kKnxAccessFile);
  const std::string image = old_conf.read(fs::path(kBinFolder) / kImageFile);

  const DocumentPaths paths = Set_Files(old_conf.path());
  {
    ScopedAtomicWriteSystem disk({full_at_once, nullptr});
    EXPECT_TRUE(save_par_gen(paths.par_gen, new_values).has_value());
    EXPECT_TRUE(knx::save_document(paths.knx_access, new_rows, setup).has_value());
    EXPECT_TRUE(new_image.Save_Bin(old_conf.path()).has_value());
  }
  EXPECT_EQ(old_conf.read(kParGenFile), par_gen);
  EXPECT_EQ(old_conf.read(kKnxAccessFile), knx_doc);
  EXPECT_EQ(old_conf.read(fs::path(kBinFolder) / kImageFile), image);
  EXPECT_TRUE(temp_files(old_conf.path()).empty());
  EXPECT_TRUE(temp_files(old_conf.path() / kBinFolder).empty());
  // The disk has room again: the new content goes in whole.
  EXPECT_FALSE(new_image.Save_Bin(old_conf.path()));
  EXPECT_NE(old_conf.read(fs::path(kBinFolder) / kImageFile), image);
}

// A process id that no process has any more.
pid_t dead_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST(AtomicWrite, NextWriteRemovesWhatKilledWritersLeft) {
  test::TempDir tmp;
  const std::string dead = std::to_string(dead_pid());
  const std::string alive = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  struct Leftover {
    std::string name;
    bool removed;
  };
  const Leftover leftovers[] = {
      {".orv-tmp-ParGen.xml-" + dead + "-0-1f", true},
      {".orv-tmp-ParGen.xml-" + dead + "-7-ab", true},
      {".orv-tmp-ParGen.xml-" + alive + "-0-1f", false},        // its writer may still rename it
      {".orv-tmp-ParGen.xml-" + self + "-99-1f", false},        // this process's own
      {".orv-tmp-KNX_SetAccess.xml-" + dead + "-0-1f", false},  // another target's
      {".orv-tmp-ParGen.xml-x-0-1f", false},                    // no process id
      {".orv-tmp-ParGen.xml" + dead + "-0-1f", false},          // another name
  };
  for (const Leftover& l : leftovers)
    tmp.write(l.name, "partial");
  ASSERT_FALSE(write_file_atomic(tmp.path() / "ParGen.xml", kNew));
  for (const Leftover& l : leftovers) {
    EXPECT_EQ(fs::exists(tmp.path() / l.name), !l.removed) << l.name;
  }
  EXPECT_EQ(tmp.read("ParGen.xml"), kNew);
}

// The user and group nobody has on Debian; the tests that need a second user run their writer
// as nobody when they run as the superuser, else as the user they run as.
constexpr uid_t kNobody = 65534;

// Runs `write` in a child process as nobody (as this user when it is not the superuser) and
// returns what it returned, or "child failed" when it could not run.
std::string as_normal_user(const std::function<std::string()>& write) {
  int pipe_fd[2];
  if (::pipe(pipe_fd) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fd[0]);
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(1);
    const std::string answer = write();
    const ssize_t n = ::write(pipe_fd[1], answer.data(), answer.size());
    ::_exit(n == static_cast<ssize_t>(answer.size()) ? 0 : 1);
  }
  ::close(pipe_fd[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_fd[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "child failed";
}

std::string message_of(const Status& s) {
  return s ? s->message : "written";
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A write-protected document is refused with the system's reason although its folder would let
// the rename replace it; the superuser too keeps away from a file without any write permission.
TEST(AtomicWrite, TargetTheUserMayNotWriteIsRefusedAndKept) {
  struct Case {
    const char* name;
    mode_t mode;
    bool normal_user;  // written as nobody (root's file) instead of by the file's owner
  };
  const Case cases[] = {
      {"read-only for everyone, written by its owner", 0444, false},
      {"read-only for everyone, written by another user", 0444, true},
      {"writable by its owner only, written by another user", 0644, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    fs::permissions(tmp.path(), fs::perms::all);  // the folder lets anyone rename in it
    const fs::path file = tmp.write("ParGen.xml", kOld);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.normal_user && ::geteuid() != 0) continue;  // needs a file of another user
    const auto write = [&file] { return message_of(write_file_atomic(file, kNew)); };
    const std::string message = c.normal_user ? as_normal_user(write) : write();
    EXPECT_EQ(message, "Cannot write \"" + file.string() + "\": Permission denied");
    EXPECT_EQ(tmp.read("ParGen.xml"), kOld);
    EXPECT_EQ(mode_of(file), c.mode);
    EXPECT_TRUE(temp_files(tmp.path()).empty());
  }
}

TEST(AtomicWrite, RefusalCarriesItsTextNumberAndSuffix) {
  test::TempDir tmp;
  const fs::path file = tmp.write("Orvendal.xml", kOld);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  const Status s = write_file_atomic(file, kNew);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->text, kTextCannotWrite);
  EXPECT_EQ(s->suffix, "\"" + file.string() + "\": Permission denied");
  const auto r = read_file(tmp.path() / "missing.xml");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text, kTextCannotRead);
  EXPECT_EQ(r.error().message, "Cannot read " + r.error().suffix);
}

TEST(AtomicWrite, NewFileKeepsThePermissionsOfTheOldOne) {
  for (const mode_t mode : {0600u, 0640u, 0664u, 0755u}) {
    SCOPED_TRACE(mode);
    test::TempDir tmp;
    const fs::path file = tmp.write("bank.bin", kOld);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    ASSERT_FALSE(write_file_atomic(file, kNew));
    EXPECT_EQ(tmp.read("bank.bin"), kNew);
    EXPECT_EQ(mode_of(file), mode);
  }
}

// The superuser saving a user's document leaves it the user's.
TEST(AtomicWrite, SuperuserKeepsTheOwnerOfTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file away";
  test::TempDir tmp;
  const fs::path file = tmp.write("KNX_SetAccess.xml", kOld);
  ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
  ASSERT_FALSE(write_file_atomic(file, kNew));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(tmp.read("KNX_SetAccess.xml"), kNew);
}

TEST(AtomicWrite, BackupKeepsTheOldContentAndPermissions) {
  test::TempDir tmp;
  const fs::path file = tmp.write("ParGen.xml", kOld);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  EXPECT_EQ(backup_path(file), tmp.path() / "ParGen.xml.bak");
  ASSERT_FALSE(keep_backup(file));
  EXPECT_EQ(tmp.read("ParGen.xml.bak"), kOld);
  EXPECT_EQ(mode_of(backup_path(file)), 0640);
  EXPECT_EQ(tmp.read("ParGen.xml"), kOld);
  // A second backup replaces the first.
  tmp.write("ParGen.xml", "second");
  ASSERT_FALSE(keep_backup(file));
  EXPECT_EQ(tmp.read("ParGen.xml.bak"), "second");
}

TEST(AtomicWrite, BackupOfAMissingFileKeepsNothing) {
  test::TempDir tmp;
  EXPECT_FALSE(keep_backup(tmp.path() / "ParGen.xml"));
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(AtomicWrite, BackupRefusalsChangeNothing) {
  struct Case {
    const char* name;
    mode_t document_mode;
    mode_t backup_mode;  // 0: no backup there before
    bool normal_user;
    const char* reason;
  };
  const Case cases[] = {
      {"write-protected document", 0444, 0, false, "Permission denied"},
      {"write-protected backup", 0644, 0444, false, "Permission denied"},
      {"document the user cannot read", 0222, 0, true, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.normal_user && ::geteuid() != 0) continue;  // needs a file of another user
    test::TempDir tmp;
    fs::permissions(tmp.path(), fs::perms::all);
    const fs::path file = tmp.write("ParGen.xml", kOld);
    ASSERT_EQ(::chmod(file.c_str(), c.document_mode), 0);
    if (c.backup_mode != 0) {
      tmp.write("ParGen.xml.bak", "older");
      ASSERT_EQ(::chmod(backup_path(file).c_str(), c.backup_mode), 0);
    }
    const auto keep = [&file] { return message_of(keep_backup(file)); };
    const std::string message = c.normal_user ? as_normal_user(keep) : keep();
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_EQ(tmp.read("ParGen.xml"), kOld);
    EXPECT_EQ(fs::exists(backup_path(file)), c.backup_mode != 0);
    if (c.backup_mode != 0) {
      EXPECT_EQ(tmp.read("ParGen.xml.bak"), "older");
    }
    EXPECT_TRUE(temp_files(tmp.path()).empty());
  }
}

TEST(AtomicWrite, TemporaryNamesAreHiddenAndKnown) {
  EXPECT_TRUE(is_atomic_temp_name(".orv-tmp-ParGen.xml-12-0-ff"));
  EXPECT_FALSE(is_atomic_temp_name("ParGen.xml"));
  EXPECT_FALSE(is_atomic_temp_name(".orv-tm"));
  EXPECT_EQ(kAtomicTempPrefix.front(), '.');
}

}  // namespace
}  // namespace orv
