// A writer killed with SIGKILL at random moments, many times, while it saves a configuration's
// documents and its image: every file is afterwards the complete old or the complete new
// content, and what a killed writer leaves behind is a hidden temporary file that no reader or
// listing takes for a document, removed by the next write.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/projects/projects.h"
#include "core/text/language_list.h"
#include "core/util/atomic_write.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

const fs::path kWriter = fs::path(ORVENDAL_PROGRAM_DIR) / "crash_writer";

// Starts the writer; with `ready_fd` its stdout goes to that pipe.
pid_t start_writer(const std::string& mode, const fs::path& dir, int ready_fd = -1) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (ready_fd >= 0) ::dup2(ready_fd, STDOUT_FILENO);
    ::execl(kWriter.c_str(), kWriter.c_str(), mode.c_str(), dir.c_str(), nullptr);
    ::_exit(127);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

int run_writer(const std::string& mode, const fs::path& dir) {
  const int status = wait_for(start_writer(mode, dir));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_all(const fs::path& file) {
  auto bytes = read_file(file);
  return bytes ? *bytes : std::string("<unreadable>");
}

// The files of a saved configuration, relative to its folder.
const std::vector<fs::path> kFiles = {kParGenFile, kKnxAccessFile,
                                      fs::path(kBinFolder) / kImageFile};

std::vector<std::string> temp_files(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (is_atomic_temp_name(name)) out.push_back(entry.path().string());
  }
  return out;
}

// A folder in memory when the system has one: a flush to a real disk can take tens of
// milliseconds, and the writer should get through many writes while it is being killed.
class MemoryDir {
 public:
  MemoryDir() {
    std::error_code ec;
    const fs::path shm = "/dev/shm";
    const fs::path base = fs::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0
                              ? shm
                              : fs::temp_directory_path();
    path_ = base / ("orv-crash-" + std::to_string(::getpid()));
    fs::remove_all(path_, ec);
    fs::create_directories(path_);
  }
  ~MemoryDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(CrashSafeWrite, KilledWriterLeavesOldOrNewContentNeverPart) {
  ASSERT_TRUE(fs::exists(kWriter)) << kWriter;
  MemoryDir tmp;
  ASSERT_EQ(run_writer("prepare", tmp.path()), 0);
  std::vector<std::string> old_content, new_content;
  for (const fs::path& f : kFiles) {
    old_content.push_back(read_all(tmp.path() / "a" / f));
    new_content.push_back(read_all(tmp.path() / "b" / f));
    ASSERT_NE(old_content.back(), new_content.back()) << f;
  }
  // The target starts as state A.
  const fs::path target = tmp.path() / "target";
  fs::create_directories(target / kBinFolder);
  for (std::size_t i = 0; i < kFiles.size(); ++i)
    ASSERT_FALSE(write_file_atomic(target / kFiles[i], old_content[i]));

  std::mt19937 random(20240613);
  std::uniform_int_distribution<int> delay_us(0, 15000);
  constexpr int kKills = 200;
  int rounds_with_leftovers = 0;
  int new_seen = 0;
  for (int round = 0; round < kKills; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t pid = start_writer("loop", tmp.path(), pipe_fds[1]);
    ::close(pipe_fds[1]);
    char ready[6] = {};
    const ssize_t got = ::read(pipe_fds[0], ready, sizeof ready);
    ::close(pipe_fds[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(pid, SIGKILL);
    const int status = wait_for(pid);
    ASSERT_EQ(got, 6) << "the writer did not start (round " << round << ")";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself (round " << round << ", status " << status << ")";

    for (std::size_t i = 0; i < kFiles.size(); ++i) {
      const std::string now = read_all(target / kFiles[i]);
      ASSERT_TRUE(now == old_content[i] || now == new_content[i])
          << kFiles[i] << " holds " << now.size() << " bytes after kill " << round
          << ": neither the old (" << old_content[i].size() << ") nor the new ("
          << new_content[i].size() << ") content";
      if (now == new_content[i]) ++new_seen;
    }
    const auto leftovers = temp_files(target);
    if (!leftovers.empty()) ++rounds_with_leftovers;
    for (const std::string& t : leftovers) {
      const std::string name = fs::path(t).filename().string();
      EXPECT_EQ(name.front(), '.') << t << " is not hidden";
      EXPECT_NE(fs::path(name).extension(), ".xml") << t;
      EXPECT_NE(fs::path(name).extension(), ".bin") << t;
      EXPECT_NE(fs::path(name).extension(), ".lng") << t;
    }
  }
  // The kills landed while the writer was writing (else the test proves nothing).
  EXPECT_GT(new_seen, 0);
  EXPECT_GT(rounds_with_leftovers, 0);

  // Nothing the program lists takes a leftover for a document or a configuration.
  EXPECT_EQ(list_language_files(target), std::vector<std::string>{"English.lng"});
  EXPECT_TRUE(list_configurations(target) == std::vector<std::string>{kBinFolder});

  // The next complete write of each file removes what killed writers left.
  ASSERT_EQ(run_writer("once", tmp.path()), 0);
  EXPECT_TRUE(temp_files(target).empty());
  for (std::size_t i = 0; i < kFiles.size(); ++i)
    EXPECT_EQ(read_all(target / kFiles[i]), new_content[i]) << kFiles[i];
  std::printf("%d kills: %d files found new, %d rounds left a temporary file\n", kKills, new_seen,
              rounds_with_leftovers);
}

}  // namespace
}  // namespace orv
