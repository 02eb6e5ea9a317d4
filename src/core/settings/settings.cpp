/*
 * Works out where the program keeps its files, and reads and writes the user's settings. There are
 * two layouts: everything beside the program, used when its folder can be written or no data
 * folder is known, or an installed layout where configurations, language files and the settings
 * file live in a per-user data folder while MASTER stays beside the program and the program's own
 * LANGUAGE folder is offered as well. locate_folders picks the layout, create_program_folders
 * makes the folders it needs, and settings_path puts the settings file in the data folder, which
 * in the first layout is the program's folder. read_settings takes values from the XML leniently,
 * dropping names that could leave a folder and window sizes out of range, and write_settings
 * writes the same elements back.
 */
#include "core/settings/settings.h"

#include <cstdlib>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/formats/formats.h"
#include "core/util/xml.h"

namespace orv {
namespace {

constexpr const char* kSettingsFile = "Orvendal.xml";
// The program's folder in the user's data folder.
constexpr const char* kDataFolderName = "Orvendal";

// A remembered name is joined to a folder later; one that could leave that folder is not kept.
bool is_safe_name(std::string_view name) {
  // Rejecting . and .. and any slash, backslash or NUL keeps a joined name inside its folder; the
  // explicit length of three puts the NUL in the set instead of ending the literal there.
  if (name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The text of root/outer/inner, or nothing when an element is missing.
std::optional<std::string> element_text(const pugi::xml_node& root, const char* outer,
                                        const char* inner) {
  const pugi::xml_node node = root.child(outer).child(inner);
  if (!node) return std::nullopt;
  // An element that exists but is empty gives an empty string, not nothing.
  return std::string(node.child_value());
}

// MASTER beside the program; the configurations and the user's language files in `data_folder`.
ProgramFolders folders_with_data(const std::filesystem::path& program_folder,
                                 const std::filesystem::path& data_folder) {
  ProgramFolders f;
  f.program = program_folder;
  f.master = program_folder / "MASTER";
  f.projects = data_folder / "PROJECTS";
  f.language = data_folder / "LANGUAGE";
  f.data = data_folder;
  return f;
}

}  // namespace

ProgramFolders folders_for(const std::filesystem::path& program_folder) {
  // Passing the program folder as the data folder gives the layout where everything lives beside
  // the program, with installed_language left unset.
  return folders_with_data(program_folder, program_folder);
}

ProgramFolders installed_folders_for(const std::filesystem::path& program_folder,
                                     const std::filesystem::path& data_folder) {
  ProgramFolders f = folders_with_data(program_folder, data_folder);
  // Only this layout fills installed_language, the program's own language folder, beside the
  // LANGUAGE folder in the user's data folder.
  f.installed_language = program_folder / "LANGUAGE";
  return f;
}

std::filesystem::path user_data_folder(const char* xdg_data_home, const char* home) {
  const auto absolute = [](const char* text) {
    // Null, empty and relative values are all treated as absent.
    return text != nullptr && *text != '\0' && std::filesystem::path(text).is_absolute();
  };
  // A relative XDG_DATA_HOME is to be ignored, as the base-directory rules say.
  if (absolute(xdg_data_home)) return std::filesystem::path(xdg_data_home) / kDataFolderName;
  std::filesystem::path base;
  if (absolute(home)) {
    base = home;
  } else {
#if defined(__unix__) || defined(__APPLE__)
    // getpwuid_r writes the entry's strings into this buffer; when the lookup fails or the home it
    // gives is not absolute, base stays empty.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && absolute(found->pw_dir)) {
      base = found->pw_dir;
    }
#endif
  }
  // With no usable home the empty path comes back, which locate_folders treats as having no data
  // folder, keeping everything beside the program.
  if (base.empty()) return {};
  // Example: HOME=/home/user with no XDG_DATA_HOME gives /home/user/.local/share followed by the
  // program's folder name.
  return base / ".local" / "share" / kDataFolderName;
}

std::filesystem::path user_data_folder() {
  return user_data_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

bool program_folder_is_writable(const std::filesystem::path& program_folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(program_folder, ec)) return false;
  // A marker file in the program folder makes it count as not writable even when the permissions
  // would allow writing.
  if (std::filesystem::exists(program_folder / kInstalledMarker, ec)) return false;
#if defined(__unix__) || defined(__APPLE__)
  // A read-only file system answers EROFS here, for the superuser too.
  if (::faccessat(AT_FDCWD, program_folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  // The superuser may write anywhere; a folder without any write permission is still one that
  // its owner has closed (as write_file_atomic treats such a file).
  struct stat st {};
  if (::stat(program_folder.c_str(), &st) != 0) return false;
  if (::geteuid() == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return true;
#else
  // Elsewhere only the owner-write bit is looked at, and an error reading the status counts as not
  // writable.
  const auto perms = std::filesystem::status(program_folder, ec).permissions();
  return !ec && (perms & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
#endif
}

ProgramFolders locate_folders(const std::filesystem::path& program_folder,
                              const std::filesystem::path& data_folder) {
  // A writable program folder wins; an empty data folder also falls back to it, since the
  // installed layout would have nowhere to put the user's files.
  if (program_folder_is_writable(program_folder) || data_folder.empty()) {
    return folders_for(program_folder);
  }
  return installed_folders_for(program_folder, data_folder);
}

ProgramFolders locate_folders(const std::filesystem::path& program_folder) {
  return locate_folders(program_folder, user_data_folder());
}

void create_program_folders(const ProgramFolders& folders) {
  std::error_code ec;
  if (folders.installed()) {
    // The data folder and its parents (~/.local/share may not exist yet); nothing beside the
    // program.
    std::filesystem::create_directories(folders.data, ec);
    for (const auto* dir : {&folders.projects, &folders.language}) {
      // create_directory makes a single level, so these rely on the data folder made just above;
      // failures go into ec and are not reported.
      if (!std::filesystem::is_directory(*dir, ec)) std::filesystem::create_directory(*dir, ec);
    }
    return;
  }
  // Each folder is made one level deep under the program folder, which must already exist; errors
  // are ignored here too.
  for (const auto* dir : {&folders.master, &folders.projects, &folders.language}) {
    if (!std::filesystem::is_directory(*dir, ec)) std::filesystem::create_directory(*dir, ec);
  }
}

std::string language_folders_text(const ProgramFolders& folders) {
  std::string text = folders.language.string();
  // For the installed layout both places are named, as "<data>/LANGUAGE or <program>/LANGUAGE".
  if (folders.installed()) text += " or " + folders.installed_language.string();
  return text;
}

std::filesystem::path running_program_folder() {
  std::error_code ec;
  // /proc/self/exe gives the running program's path where /proc exists; otherwise the working
  // folder is used, and "." if even that fails.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return exe.parent_path();
  auto here = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path(".") : here;
}

std::filesystem::path settings_path(const ProgramFolders& folders) {
  return folders.data / kSettingsFile;
}

Settings read_settings(const std::filesystem::path& path) {
  Settings s;
  pugi::xml_document doc;
  const XmlLoad load = load_xml_file(doc, path);
  // A missing or unreadable file gives the default settings, not an error.
  if (!load.exists || !load.ok) return s;
  const pugi::xml_node root = first_element(doc);
  if (!root) return s;

  // A remembered configuration name or language that could leave its folder is dropped, and the
  // default stays.
  if (auto v = element_text(root, "lastproj", "projectname"); v && is_safe_name(*v)) {
    s.Conf_Name = *v;
  }
  if (auto v = element_text(root, "lastipadd", "ipaddress")) s.Last_IP_Address = *v;
  if (auto v = element_text(root, "lastlang", "language"); v && is_safe_name(*v)) {
    s.Current_Language = *v;
  }
  if (auto v = element_text(root, "lastinternet", "enable_internet")) {
    // Only the exact text "1" turns an option on; anything else reads as off.
    s.Enable_Internet = *v == "1";
  }
  if (auto v = element_text(root, "lastinternet", "enable_update")) s.Enable_Update = *v == "1";
  for (pugi::xml_node w : root.child("windows").children("window")) {
    const std::string name = w.attribute("name").value();
    WindowSize size;
    size.width = w.attribute("width").as_int(0);
    size.height = w.attribute("height").as_int(0);
    // Sizes out of any screen's range are not taken.
    if (name.empty() || size.width <= 0 || size.height <= 0 || size.width > 20000 ||
        size.height > 20000) {
      continue;
    }
    // Widths are separated by commas; one that is not positive or is over 5000 is kept as 0 so
    // that later columns keep their positions, e.g. "120,9000,80" gives 120, 0, 80.
    std::string_view columns = w.attribute("columns").value();
    while (!columns.empty()) {
      const std::size_t comma = columns.find(',');
      const int width = Text_To_Int(columns.substr(0, comma), -1);
      size.column_widths.push_back(width > 0 && width <= 5000 ? width : 0);
      // A trailing comma ends the loop with the view empty, so "80," gives one width, not two.
      if (comma == std::string_view::npos) break;
      columns.remove_prefix(comma + 1);
    }
    // A later window element with the same name replaces the earlier one.
    s.window_sizes[name] = std::move(size);
  }
  return s;
}

Status write_settings(const std::filesystem::path& path, const Settings& settings) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Conf_Settings");
  auto add = [](pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node node = parent.append_child(name);
    // An empty value leaves the element empty, which read_settings reads back as an empty string.
    if (!text.empty()) node.text().set(text.c_str());
  };
  add(root.append_child("lastproj"), "projectname", settings.Conf_Name);
  add(root.append_child("lastipadd"), "ipaddress", settings.Last_IP_Address);
  add(root.append_child("lastlang"), "language", settings.Current_Language);
  pugi::xml_node internet = root.append_child("lastinternet");
  // Options are written as "1" or "0", the form read_settings turns back into true and false.
  add(internet, "enable_internet", settings.Enable_Internet ? "1" : "0");
  add(internet, "enable_update", settings.Enable_Update ? "1" : "0");
  // The windows element is left out entirely when no sizes are remembered.
  if (!settings.window_sizes.empty()) {
    pugi::xml_node windows = root.append_child("windows");
    for (const auto& [name, size] : settings.window_sizes) {
      pugi::xml_node w = windows.append_child("window");
      w.append_attribute("name").set_value(name.c_str());
      w.append_attribute("width").set_value(size.width);
      w.append_attribute("height").set_value(size.height);
      std::string columns;
      for (std::size_t i = 0; i < size.column_widths.size(); ++i) {
        if (i > 0) columns += ',';
        columns += std::to_string(size.column_widths[i]);
      }
      // An empty width list still writes an empty columns attribute, which reads back as no
      // widths.
      w.append_attribute("columns").set_value(columns.c_str());
    }
  }
  return save_xml_file(doc, path);
}

}  // namespace orv
