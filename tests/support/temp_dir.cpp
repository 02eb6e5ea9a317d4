/*
 * Creates, fills, reads and removes one uniquely named temporary folder per TempDir object. The
 * destructor first restores the write rights that tests may have removed, then deletes everything,
 * and it ignores all errors.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace orv::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    // The process id, a process-wide counter and a random value together make clashes unlikely. If
    // a name is already taken, create_directory returns false and another attempt follows, up to
    // 100 times.
    name << "orv-test-" << ::getpid() << '-' << counter++ << '-' << std::hex << rd();
    std::error_code ec;
    if (fs::create_directory(base / name.str(), ec) && !ec) {
      path_ = base / name.str();
      return;
    }
  }
  throw std::runtime_error("Cannot create a temporary folder in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken the write right away from a folder; give it back so all can go.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  // Each folder regains owner rights when the iterator reaches it, before increment descends into
  // it. Symlinked folders are left alone.
  for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry_ec;
    if (it->is_directory(entry_ec) && !it->is_symlink(entry_ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, entry_ec);
    }
  }
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const fs::path& relpath, std::string_view bytes) const {
  const fs::path full = path_ / relpath;
  std::error_code ec;
  fs::create_directories(full.parent_path(), ec);
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the check means a failed final flush also counts as a failure. A failure of
  // create_directories also surfaces here, as an unopened stream.
  out.close();
  if (!out) throw std::runtime_error("Cannot write " + full.string());
  return full;
}

std::string TempDir::read(const fs::path& relpath) const {
  const fs::path full = path_ / relpath;
  std::ifstream in(full, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + full.string());
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

}  // namespace orv::test
