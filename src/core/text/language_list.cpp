/*
 * Finds and lists the .lng language files in the user's language folder and in the shipped one.
 * find_in picks one folder's file for a language name, and languages_in lists one file per
 * language for one folder. list_language_files merges the user's folder over the shipped one and
 * adds the built-in English entry. find_language_file and language_flag search the user's folder
 * before the shipped one.
 */
#include "core/text/language_list.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "core/util/texts.h"

namespace orv {
namespace {

bool is_file(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool has_language_extension(std::string_view name) {
  // The name must be longer than the four-character extension, which is compared ignoring case, so
  // ".lng" alone is not a language file.
  return name.size() > 4 && equals_ignoring_case(name.substr(name.size() - 4), ".lng");
}

}  // namespace

namespace {

// The exact "<language>.lng" wins. Else it takes a file whose stem equals `language` and whose
// extension differs only in case, such as "German.LNG"; several such are sorted and the first is
// taken. An empty folder path gives an empty result.
std::filesystem::path find_in(const std::filesystem::path& language_folder,
                              std::string_view language) {
  namespace fs = std::filesystem;
  if (language_folder.empty()) return {};
  const std::string exact = std::string(language) + ".lng";
  if (is_file(language_folder / exact)) return language_folder / exact;
  std::vector<std::string> others;
  std::error_code ec;
  for (fs::directory_iterator it(language_folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != exact.size() || !has_language_extension(name)) continue;
    if (std::string_view(name).substr(0, language.size()) != language) continue;
    if (is_file(it->path())) others.push_back(name);
  }
  if (others.empty()) return {};
  std::sort(others.begin(), others.end());
  return language_folder / others.front();
}

// Lowercase is compared first and then the original bytes, so "English.lng" sorts before
// "english.lng".
bool by_name_without_case(const std::string& a, const std::string& b) {
  const std::string la = lower_ascii(a);
  const std::string lb = lower_ascii(b);
  return la != lb ? la < lb : a < b;
}

// The language files of one folder, one per language (the file find_in loads), sorted; read-only
// files are left out when `skip_read_only`.
std::vector<std::string> languages_in(const std::filesystem::path& language_folder,
                                      bool skip_read_only) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::error_code ec;
  if (language_folder.empty()) return files;
  for (fs::directory_iterator it(language_folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!has_language_extension(name)) continue;
    std::error_code st_ec;
    const fs::file_status status = it->status(st_ec);
    if (st_ec || !fs::is_regular_file(status)) continue;
    // A file without owner write permission is left out only when skip_read_only is set.
    if (skip_read_only && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
      continue;
    }
    files.push_back(name);
  }
  // Names that differ only in letter case keep a fixed order among themselves.
  std::sort(files.begin(), files.end(), by_name_without_case);
  // One entry per language: the file the loader takes for that name.
  std::vector<std::string> languages;
  // Example: "German.LNG" sorts before "German.lng" and comes first, but find_in loads
  // "German.lng", so that file is listed instead.
  for (const std::string& file : files) {
    const std::string name = language_name(file);
    const bool seen = std::any_of(languages.begin(), languages.end(),
                                  [&](const std::string& f) { return language_name(f) == name; });
    if (seen) continue;
    const fs::path loaded = find_in(language_folder, name);
    const bool loaded_is_listed =
        std::find(files.begin(), files.end(), loaded.filename().string()) != files.end();
    languages.push_back(loaded_is_listed ? loaded.filename().string() : file);
  }
  return languages;
}

}  // namespace

// The user's files come first, read-only ones skipped. A shipped file is added only when no user
// file has the same language name (case-sensitive), and the merged list is then sorted.
std::vector<std::string> list_language_files(const LanguageFolders& folders) {
  std::vector<std::string> languages = languages_in(folders.own, true);
  for (const std::string& shipped : languages_in(folders.installed, false)) {
    const std::string name = language_name(shipped);
    const bool replaced =
        std::any_of(languages.begin(), languages.end(),
                    [&](const std::string& f) { return language_name(f) == name; });
    if (!replaced) languages.push_back(shipped);
  }
  std::sort(languages.begin(), languages.end(), by_name_without_case);
  // English is built in: always offered, so that there is a way back to it.
  const std::string english = lower_ascii(std::string(kBuiltInLanguage));
  const bool has_english = std::any_of(languages.begin(), languages.end(), [&](const auto& f) {
    return lower_ascii(language_name(f)) == english;
  });
  if (!has_english) {
    std::string file(kBuiltInLanguage);
    file += ".lng";
    const auto at = std::lower_bound(
        languages.begin(), languages.end(), lower_ascii(file),
        [](const std::string& a, const std::string& b) { return lower_ascii(a) < b; });
    languages.insert(at, file);
  }
  return languages;
}

std::filesystem::path find_language_file(const LanguageFolders& folders,
                                         std::string_view language) {
  // The user's folder is searched first, so a user file overrides a shipped one of the same
  // language.
  std::filesystem::path found = find_in(folders.own, language);
  if (found.empty()) found = find_in(folders.installed, language);
  return found;
}

std::string language_name(const std::string& file_name) {
  // Strips the last four characters, whatever they are; names of four characters or fewer give "".
  return file_name.size() <= 4 ? std::string() : file_name.substr(0, file_name.size() - 4);
}

int language_page_count(int count) {
  // Rounds up: a count of 0 gives 0 pages, and one language past a full page opens another page.
  return (count + kLanguagesPerPage - 1) / kLanguagesPerPage;
}

std::filesystem::path language_flag(const LanguageFolders& folders, const std::string& language) {
  // The language's own flag is looked for in both folders before DefaultFlag.bmp is tried in
  // either; the result is empty when neither exists.
  for (const std::string& name : {language + ".bmp", std::string("DefaultFlag.bmp")}) {
    for (const auto* folder : {&folders.own, &folders.installed}) {
      if (folder->empty()) continue;
      std::filesystem::path flag = *folder / name;
      if (is_file(flag)) return flag;
    }
  }
  return {};
}

}  // namespace orv
