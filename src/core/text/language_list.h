// The language files a user can choose from in the LANGUAGE folder and their flag pictures.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Language files per page of the options window.
inline constexpr int kLanguagesPerPage = 6;

// The language built into the program; it is always offered.
inline constexpr std::string_view kBuiltInLanguage = "English";

// The file names ("Italiano.lng") of the languages a user can choose in `language_folder`,
// sorted ascending without regard to letter case. Regular files named "<name>.lng" (the extension
// in any letter case, the name not empty) that are not read-only (the owner's write permission
// set) are listed, each language once: of "X.lng" and "X.LNG" the one find_language_file loads.
// "English.lng" is always listed, whether or not such a file is there (English is built in; a
// file of that name only replaces some of its texts), unless a file names English in another
// letter case ("english.lng").
std::vector<std::string> list_language_files(const std::filesystem::path& language_folder);

// The file the loader applies for `language`: "<language>.lng" in `language_folder` when it is a
// regular file, else the first (in name order) regular file "<language>" + an extension that is
// ".lng" in another letter case; an empty path when there is none. The name itself must match as
// written (the file system decides whether letter case counts there).
std::filesystem::path find_language_file(const std::filesystem::path& language_folder,
                                         std::string_view language);

// The language name of a listed file: the file name without its last four characters.
std::string language_name(const std::string& file_name);

// Number of pages of `count` languages: (count + 5) / 6.
int language_page_count(int count);

// The flag of a language: `<language>.bmp` when it exists, else DefaultFlag.bmp when it exists,
// else an empty path (no picture).
std::filesystem::path language_flag(const std::filesystem::path& language_folder,
                                    const std::string& language);

}  // namespace orv
