// Whole-file writes: the bytes go to a temporary file beside the target, are flushed to disk and
// then renamed over the target, so a crash or a full disk never leaves a half-written file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

#include "core/util/result.h"

namespace orv {

// Writes `bytes` as the whole new content of `path`. The folder must exist. On failure the
// previous content of `path` is untouched and no temporary file is left behind.
//
// An existing `path` that the user may not write (its permissions, or for the superuser a file
// without any write permission) is refused with the system's reason (EACCES), although the
// rename would replace it: a write-protected document stays as it is. The new file takes the
// permissions (and, where the system allows, the owner and group) of the file it replaces.
//
// A process killed while writing (power loss, SIGKILL) can leave its temporary file behind: a
// hidden file named after kAtomicTempPrefix, never a name any reader or listing takes for a
// document. The next successful write of the same target removes such leftovers of processes
// that no longer run.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Text numbers of the messages of a failed write or read: the text, then Error::suffix, which is
// the file name in quotes, ": " and the system's reason ("\"/p/ParGen.xml\": Permission denied").
// Error::message holds the same in English.
inline constexpr int kTextCannotWrite = 1813;
inline constexpr int kTextCannotRead = 1817;

// Where a document replaced without being read whole is kept: "<file name>.bak" beside it.
std::filesystem::path backup_path(const std::filesystem::path& path);

// Keeps the present content of `path` as backup_path(path), whole and atomically, with the
// permissions of `path`; the caller replaces `path` afterwards. A missing `path` keeps nothing
// and succeeds. Fails (with the system's reason) when `path` may not be replaced (as
// write_file_atomic refuses it), cannot be read, or the copy cannot be written; `path` itself is
// never changed.
Status keep_backup(const std::filesystem::path& path);

// The temporary files write_file_atomic uses are named
// ".orv-tmp-<target file name>-<process id>-<counter>-<random>" and live in the target's folder;
// nothing else names a file that way.
inline constexpr std::string_view kAtomicTempPrefix = ".orv-tmp-";

// Whether a file name is one of write_file_atomic's temporary files.
bool is_atomic_temp_name(std::string_view file_name);

// Removes the temporary files of `target` that processes which no longer run left in its folder
// (write_file_atomic does this after each successful write). Returns how many it removed.
std::size_t remove_stale_temp_files(const std::filesystem::path& target);

// The two system calls that put the bytes on disk, replaceable so that tests can make the disk
// "full" part-way through or the flush fail. Each has the contract of the system call it stands
// for (-1 and errno on failure).
struct AtomicWriteSystem {
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
};

// Installs `system` for write_file_atomic while the object lives (tests only; not thread-safe).
// An empty function keeps the real call.
class ScopedAtomicWriteSystem {
 public:
  explicit ScopedAtomicWriteSystem(AtomicWriteSystem system);
  ~ScopedAtomicWriteSystem();
  ScopedAtomicWriteSystem(const ScopedAtomicWriteSystem&) = delete;
  ScopedAtomicWriteSystem& operator=(const ScopedAtomicWriteSystem&) = delete;

 private:
  AtomicWriteSystem previous_;
};

// Reads a whole file. Fails with the system's reason.
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace orv
