// The language files a user can choose from in the LANGUAGE folder and their flag pictures.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

// Language files per page of the options window.
inline constexpr int kLanguagesPerPage = 6;

// The language built into the program; it is always offered.
inline constexpr std::string_view kBuiltInLanguage = "English";

// Where language files come from. `own` is the LANGUAGE folder beside the program in portable use
// and the user's LANGUAGE folder in installed use; `installed` (installed use only, else empty)
// holds the shipped files. A file in `own` adds a language or takes the place of the shipped file
// of the same language. Shipped files are offered whatever their permissions: the package, not
// the user, decides that they are there.
struct LanguageFolders {
  std::filesystem::path own;
  std::filesystem::path installed;

  LanguageFolders() = default;
  // One folder alone: portable use. NOLINTNEXTLINE(google-explicit-constructor)
  LanguageFolders(std::filesystem::path own_folder) : own(std::move(own_folder)) {}
  LanguageFolders(std::filesystem::path own_folder, std::filesystem::path installed_folder)
      : own(std::move(own_folder)), installed(std::move(installed_folder)) {}
};

// The file names ("Italiano.lng") of the languages a user can choose in `language_folder`,
// sorted ascending without regard to letter case. Regular files named "<name>.lng" (the extension
// in any letter case, the name not empty) that are not read-only (the owner's write permission
// set) are listed, each language once: of "X.lng" and "X.LNG" the one find_language_file loads.
// "English.lng" is always listed, whether or not such a file is there (English is built in; a
// file of that name only replaces some of its texts), unless a file names English in another
// letter case ("english.lng").
// With two folders, the languages of both, each once (the file of `own` where both have one).
std::vector<std::string> list_language_files(const LanguageFolders& folders);

// The file the loader applies for `language`: "<language>.lng" in `language_folder` when it is a
// regular file, else the first (in name order) regular file "<language>" + an extension that is
// ".lng" in another letter case; an empty path when there is none. The name itself must match as
// written (the file system decides whether letter case counts there). `own` is asked first.
std::filesystem::path find_language_file(const LanguageFolders& folders, std::string_view language);

// The language name of a listed file: the file name without its last four characters.
std::string language_name(const std::string& file_name);

// Number of pages of `count` languages: (count + 5) / 6.
int language_page_count(int count);

// The flag of a language: `<language>.bmp` when it exists, else DefaultFlag.bmp when it exists,
// else an empty path (no picture). With two folders: `<language>.bmp` in `own`, then in
// `installed`, then DefaultFlag.bmp in `own`, then in `installed`.
std::filesystem::path language_flag(const LanguageFolders& folders, const std::string& language);

}  // namespace orv
