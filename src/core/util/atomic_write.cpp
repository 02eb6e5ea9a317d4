#include "core/util/atomic_write.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

namespace orv {
namespace {

AtomicWriteSystem& installed_system() {
  static AtomicWriteSystem system;
  return system;
}

ssize_t do_write(int fd, const void* data, std::size_t size) {
  const auto& hook = installed_system().write;
  return hook ? hook(fd, data, size) : ::write(fd, data, size);
}

int do_fsync(int fd) {
  const auto& hook = installed_system().fsync;
  return hook ? hook(fd) : ::fsync(fd);
}

// "Cannot write "<path>": <reason>", with the text number and suffix of the same message.
Error describe(const std::filesystem::path& path, const char* what, int err) {
  Error e;
  e.text = std::strcmp(what, "read") == 0 ? kTextCannotRead : kTextCannotWrite;
  e.suffix = "\"" + path.string() + "\": " + std::strerror(err);
  e.message = std::string("Cannot ") + what + " " + e.suffix;
  return e;
}

// 0 when the user may replace the existing file `path` (status `st`), else the reason. The
// superuser may write any file, but one without any write permission is write-protected on
// purpose and is refused too.
int write_refusal(const std::filesystem::path& path, const struct stat& st) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (::geteuid() == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  return 0;
}

std::string temp_prefix_for(const std::filesystem::path& target) {
  std::string prefix(kAtomicTempPrefix);
  prefix += target.filename().string();
  prefix += '-';
  return prefix;
}

std::filesystem::path temp_path_for(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  std::ostringstream name;
  name << temp_prefix_for(target) << ::getpid() << '-' << counter++ << '-' << std::hex << rd();
  return target.parent_path() / name.str();
}

// The process id in a temporary file name of `prefix` ("<prefix><pid>-..."), 0 when it has none.
pid_t temp_owner(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return 0;
  name.remove_prefix(prefix.size());
  long long pid = 0;
  const auto r = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (r.ec != std::errc{} || r.ptr == name.data() + name.size() || *r.ptr != '-') return 0;
  if (pid <= 0 || pid > 0x7FFFFFFF) return 0;
  return static_cast<pid_t>(pid);
}

bool process_runs(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

ScopedAtomicWriteSystem::ScopedAtomicWriteSystem(AtomicWriteSystem system)
    : previous_(std::exchange(installed_system(), std::move(system))) {}

ScopedAtomicWriteSystem::~ScopedAtomicWriteSystem() {
  installed_system() = std::move(previous_);
}

bool is_atomic_temp_name(std::string_view file_name) {
  return file_name.substr(0, kAtomicTempPrefix.size()) == kAtomicTempPrefix;
}

std::size_t remove_stale_temp_files(const std::filesystem::path& target) {
  const auto dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string prefix = temp_prefix_for(target);
  const pid_t self = ::getpid();
  std::size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t owner = temp_owner(name, prefix);
    // A writer that still runs may be about to rename its file; only the dead are cleaned up.
    if (owner == 0 || owner == self || process_runs(owner)) continue;
    std::error_code rm;
    if (std::filesystem::remove(it->path(), rm)) ++removed;
  }
  return removed;
}

namespace {

// The write itself; `like` gives the new file the permissions (and owner) of that file.
Status write_atomic(const std::filesystem::path& path, std::string_view bytes,
                    const struct stat* like) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return describe(path, "write", EISDIR);
  struct stat old {};
  const bool replaces = ::stat(path.c_str(), &old) == 0;
  if (replaces) {
    if (const int refusal = write_refusal(path, old)) return describe(path, "write", refusal);
    if (like == nullptr) like = &old;
  }
  const auto tmp = temp_path_for(path);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return describe(path, "write", errno);

  auto fail = [&](int err, bool close_fd) {
    if (close_fd) ::close(fd);
    ::unlink(tmp.c_str());
    return describe(path, "write", err);
  };

  if (like != nullptr) {
    // Owner and group first (changing them clears set-id bits), each only where it differs and
    // the system allows it; then the permissions, which always succeed on our own file.
    if ((like->st_uid != ::geteuid() || like->st_gid != ::getegid()) &&
        ::fchown(fd, like->st_uid, like->st_gid) != 0) {
      (void)::fchown(fd, static_cast<uid_t>(-1), like->st_gid);
    }
    if (::fchmod(fd, like->st_mode & 07777) != 0) return fail(errno, true);
  }

  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = do_write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno, true);
    }
    // A write that takes nothing would loop for ever: the device is full.
    if (n == 0) return fail(ENOSPC, true);
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (do_fsync(fd) != 0) return fail(errno, true);
  if (::close(fd) != 0) return fail(errno, false);
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno, false);
  // Make the rename itself durable.
  const auto dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  remove_stale_temp_files(path);
  return std::nullopt;
}

}  // namespace

Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  return write_atomic(path, bytes, nullptr);
}

std::filesystem::path backup_path(const std::filesystem::path& path) {
  std::filesystem::path bak = path;
  bak += ".bak";
  return bak;
}

Status keep_backup(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return describe(path, "read", errno);
  }
  // The document is about to be replaced: a write-protected one keeps no copy either.
  if (const int refusal = write_refusal(path, st)) return describe(path, "write", refusal);
  auto bytes = read_file(path);
  if (!bytes) return bytes.error();
  return write_atomic(backup_path(path), *bytes, &st);
}

Result<std::string> read_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return describe(path, "read", EISDIR);
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return describe(path, "read", errno ? errno : ENOENT);
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return describe(path, "read", EIO);
  return buf.str();
}

}  // namespace orv
