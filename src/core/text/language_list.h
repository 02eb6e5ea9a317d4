// The language files a user can choose from in the LANGUAGE folder and their flag pictures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orv {

// Language files per page of the options window.
inline constexpr int kLanguagesPerPage = 6;

// The file names ("Italiano.lng") of the language files in `language_folder`, sorted ascending
// without regard to letter case. Only regular files ending in ".lng" (any letter case) that are
// not read-only (the owner's write permission set) are listed.
std::vector<std::string> list_language_files(const std::filesystem::path& language_folder);

// The language name of a listed file: the file name without its last four characters.
std::string language_name(const std::string& file_name);

// Number of pages of `count` languages: (count + 5) / 6.
int language_page_count(int count);

// The flag of a language: `<language>.bmp` when it exists, else DefaultFlag.bmp when it exists,
// else an empty path (no picture).
std::filesystem::path language_flag(const std::filesystem::path& language_folder,
                                    const std::string& language);

}  // namespace orv
