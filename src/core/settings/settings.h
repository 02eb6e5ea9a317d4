// The program folder, the user's data folder of an installed program, and the settings file
// Orvendal.xml.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/text/language_list.h"
#include "core/util/result.h"

namespace orv {

// Where the program finds what it was installed with and where it keeps what it writes.
//
// Portable use (the rule wherever the program folder is writable): everything lives beside the
// program file, as it always did. Installed use (a program folder this process may not write, or
// one that holds kInstalledMarker): the program, MASTER and the shipped LANGUAGE files stay in the
// program folder, which is never written, and the user's data folder takes PROJECTS, the settings
// file, the updater's parameter file and a LANGUAGE folder whose files add to and override the
// shipped ones.
struct ProgramFolders {
  std::filesystem::path program;   // Program_Folder: the folder of the running program file
  std::filesystem::path master;    // Master_Folder: program / "MASTER"
  std::filesystem::path projects;  // Projects_Folder: data / "PROJECTS"
  std::filesystem::path language;  // Language_Folder: data / "LANGUAGE", the user's own files
  // The folder the programs write into: `program` in portable use, else the user's data folder.
  std::filesystem::path data;
  // Installed use only: program / "LANGUAGE", the shipped language files (empty in portable use).
  std::filesystem::path installed_language;

  bool installed() const { return !installed_language.empty(); }
  // The language files the user can choose from: the user's folder first, then the shipped one.
  LanguageFolders languages() const { return {language, installed_language}; }
};

// The file a package puts into the program folder it installs: such a folder is never written,
// even by a user (the superuser) whom its permissions would let.
inline constexpr const char* kInstalledMarker = "Orvendal.installed";

// The four folder variables for portable use: everything in `program_folder`.
ProgramFolders folders_for(const std::filesystem::path& program_folder);

// The folders of installed use: the programs and MASTER in `program_folder`, the rest in
// `data_folder`.
ProgramFolders installed_folders_for(const std::filesystem::path& program_folder,
                                     const std::filesystem::path& data_folder);

// The user's data folder of the program: $XDG_DATA_HOME/Orvendal when XDG_DATA_HOME is an
// absolute path, else <home>/.local/share/Orvendal, the home being $HOME when it is an absolute
// path, else the user's home in the password database. Empty when no home is known.
std::filesystem::path user_data_folder(const char* xdg_data_home, const char* home);
// The same from this process's environment.
std::filesystem::path user_data_folder();

// Whether the program keeps its data beside itself in `program_folder`: the folder exists, this
// process may create files in it (for the superuser: it has a write permission at all and is not
// on a read-only file system), and it holds no kInstalledMarker.
bool program_folder_is_writable(const std::filesystem::path& program_folder);

// The rule: portable use where the program folder is writable, else installed use with
// `data_folder` (user_data_folder() in the second form). This is what every program of the
// family uses to find the settings, the configurations and the updater's parameter file.
ProgramFolders locate_folders(const std::filesystem::path& program_folder,
                              const std::filesystem::path& data_folder);
ProgramFolders locate_folders(const std::filesystem::path& program_folder);

// Creates the folders the program writes into where missing: in portable use MASTER, PROJECTS
// and LANGUAGE in the program folder; in installed use the data folder (with its parents),
// PROJECTS and LANGUAGE there, and nothing in the program folder. Failures are ignored.
void create_program_folders(const ProgramFolders& folders);

// The language folders for a message: "<language>", or in installed use "<language> or
// <installed_language>".
std::string language_folders_text(const ProgramFolders& folders);

// The folder that holds the running executable (Linux: /proc/self/exe).
std::filesystem::path running_program_folder();

inline constexpr const char* kDefaultIpAddress = "192.168.2.205";
inline constexpr const char* kDefaultLanguage = "English";

// The size a table window was left at and the widths of its grid's columns (0 = not set).
struct WindowSize {
  int width = 0;
  int height = 0;
  std::vector<int> column_widths;

  bool operator==(const WindowSize&) const = default;
};

struct Settings {
  std::string Conf_Name;
  std::string Last_IP_Address = kDefaultIpAddress;
  std::string Current_Language = kDefaultLanguage;
  bool Enable_Internet = false;
  bool Enable_Update = false;
  // Table windows by their form name ("FKNXAccess"): element <windows>, one <window name=""
  // width="" height="" columns="40,60,..."/> each; readers that do not know it pass it over.
  std::map<std::string, WindowSize> window_sizes;

  // The update-notice timer runs only when both internet options are on.
  bool update_timer_enabled() const { return Enable_Internet && Enable_Update; }
};

// The settings file: data / "Orvendal.xml" (beside the program in portable use).
std::filesystem::path settings_path(const ProgramFolders& folders);

// Reads Orvendal.xml. A missing or malformed file gives all defaults; a missing element gives that
// value's default. A remembered configuration or language name that holds a path separator or is
// "." or ".." is treated as absent.
Settings read_settings(const std::filesystem::path& path);

// Rebuilds the whole document from `settings` and writes it atomically.
Status write_settings(const std::filesystem::path& path, const Settings& settings);

}  // namespace orv
