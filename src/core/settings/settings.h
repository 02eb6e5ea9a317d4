// The program folder and its settings file Orvendal.xml: everything the configurator owns lives
// beside its own program file.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/util/result.h"

namespace orv {

struct ProgramFolders {
  std::filesystem::path program;   // Program_Folder: the folder of the running program file
  std::filesystem::path master;    // Master_Folder: program / "MASTER"
  std::filesystem::path projects;  // Projects_Folder: program / "PROJECTS"
  std::filesystem::path language;  // Language_Folder: program / "LANGUAGE"
};

// The four folder variables for a program folder.
ProgramFolders folders_for(const std::filesystem::path& program_folder);

// Creates MASTER, PROJECTS and LANGUAGE where missing; failures are ignored.
void create_program_folders(const ProgramFolders& folders);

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

// The settings file of a program folder: program / "Orvendal.xml".
std::filesystem::path settings_path(const ProgramFolders& folders);

// Reads Orvendal.xml. A missing or malformed file gives all defaults; a missing element gives that
// value's default. A remembered configuration or language name that holds a path separator or is
// "." or ".." is treated as absent.
Settings read_settings(const std::filesystem::path& path);

// Rebuilds the whole document from `settings` and writes it atomically.
Status write_settings(const std::filesystem::path& path, const Settings& settings);

}  // namespace orv
