// A temporary folder for one test: created empty under the system's temporary folder with a
// unique name, removed with everything in it when the object goes away.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace orv::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` as the whole content of path() / `relpath`, creating the folders on the way.
  // Returns the file's full path. Throws std::runtime_error on failure.
  std::filesystem::path write(const std::filesystem::path& relpath, std::string_view bytes) const;

  // The whole content of path() / `relpath`. Throws std::runtime_error when it cannot be read.
  std::string read(const std::filesystem::path& relpath) const;

 private:
  std::filesystem::path path_;
};

}  // namespace orv::test
