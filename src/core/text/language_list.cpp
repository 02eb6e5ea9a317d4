#include "core/text/language_list.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace orv {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool is_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::vector<std::string> list_language_files(const std::filesystem::path& language_folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  fs::directory_iterator it(language_folder, ec);
  if (ec) return files;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 4 || lower(name.substr(name.size() - 4)) != ".lng") continue;
    std::error_code st_ec;
    const fs::file_status status = entry.status(st_ec);
    if (st_ec || !fs::is_regular_file(status)) continue;
    if ((status.permissions() & fs::perms::owner_write) == fs::perms::none) continue;
    files.push_back(name);
  }
  // Names that differ only in letter case keep a fixed order among themselves.
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    const std::string la = lower(a);
    const std::string lb = lower(b);
    return la != lb ? la < lb : a < b;
  });
  return files;
}

std::string language_name(const std::string& file_name) {
  return file_name.size() <= 4 ? std::string() : file_name.substr(0, file_name.size() - 4);
}

int language_page_count(int count) {
  return (count + kLanguagesPerPage - 1) / kLanguagesPerPage;
}

std::filesystem::path language_flag(const std::filesystem::path& language_folder,
                                    const std::string& language) {
  const std::filesystem::path own = language_folder / (language + ".bmp");
  if (is_file(own)) return own;
  const std::filesystem::path fallback = language_folder / "DefaultFlag.bmp";
  if (is_file(fallback)) return fallback;
  return {};
}

}  // namespace orv
