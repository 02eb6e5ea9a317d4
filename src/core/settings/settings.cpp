#include "core/settings/settings.h"

#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <system_error>

#include "core/util/xml.h"

namespace orv {
namespace {

constexpr const char* kSettingsFile = "Orvendal.xml";

// A remembered name is joined to a folder later; one that could leave that folder is not kept.
bool is_safe_name(std::string_view name) {
  if (name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// The text of root/outer/inner, or nothing when an element is missing.
std::optional<std::string> element_text(const pugi::xml_node& root, const char* outer,
                                        const char* inner) {
  const pugi::xml_node node = root.child(outer).child(inner);
  if (!node) return std::nullopt;
  return std::string(node.child_value());
}

}  // namespace

ProgramFolders folders_for(const std::filesystem::path& program_folder) {
  ProgramFolders f;
  f.program = program_folder;
  f.master = program_folder / "MASTER";
  f.projects = program_folder / "PROJECTS";
  f.language = program_folder / "LANGUAGE";
  return f;
}

void create_program_folders(const ProgramFolders& folders) {
  for (const auto* dir : {&folders.master, &folders.projects, &folders.language}) {
    std::error_code ec;
    if (!std::filesystem::is_directory(*dir, ec)) std::filesystem::create_directory(*dir, ec);
  }
}

std::filesystem::path running_program_folder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return exe.parent_path();
  auto here = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path(".") : here;
}

std::filesystem::path settings_path(const ProgramFolders& folders) {
  return folders.program / kSettingsFile;
}

Settings read_settings(const std::filesystem::path& path) {
  Settings s;
  pugi::xml_document doc;
  const XmlLoad load = load_xml_file(doc, path);
  if (!load.exists || !load.ok) return s;
  const pugi::xml_node root = first_element(doc);
  if (!root) return s;

  if (auto v = element_text(root, "lastproj", "projectname"); v && is_safe_name(*v)) {
    s.Conf_Name = *v;
  }
  if (auto v = element_text(root, "lastipadd", "ipaddress")) s.Last_IP_Address = *v;
  if (auto v = element_text(root, "lastlang", "language"); v && is_safe_name(*v)) {
    s.Current_Language = *v;
  }
  if (auto v = element_text(root, "lastinternet", "enable_internet")) {
    s.Enable_Internet = *v == "1";
  }
  if (auto v = element_text(root, "lastinternet", "enable_update")) s.Enable_Update = *v == "1";
  return s;
}

Status write_settings(const std::filesystem::path& path, const Settings& settings) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Conf_Settings");
  auto add = [](pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node node = parent.append_child(name);
    if (!text.empty()) node.text().set(text.c_str());
  };
  add(root.append_child("lastproj"), "projectname", settings.Conf_Name);
  add(root.append_child("lastipadd"), "ipaddress", settings.Last_IP_Address);
  add(root.append_child("lastlang"), "language", settings.Current_Language);
  pugi::xml_node internet = root.append_child("lastinternet");
  add(internet, "enable_internet", settings.Enable_Internet ? "1" : "0");
  add(internet, "enable_update", settings.Enable_Update ? "1" : "0");
  return save_xml_file(doc, path);
}

}  // namespace orv
