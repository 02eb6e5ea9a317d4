#include "core/projects/projects.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "core/util/texts.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// A configuration name is one folder inside PROJECTS: no separator, no "." or "..", nothing that
// makes the path absolute or relative to a drive, and no NUL, which would cut the name short.
bool is_single_folder_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return false;
  const fs::path p(name);
  if (p.has_root_name() || p.has_root_directory()) return false;
  return std::distance(p.begin(), p.end()) == 1;
}

// Whether PROJECTS holds a folder whose name equals `name` ignoring letter case.
bool folder_exists_ignoring_case(const fs::path& projects_folder, const std::string& name) {
  std::error_code ec;
  for (fs::directory_iterator it(projects_folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code dir_ec;
    if (it->is_directory(dir_ec) && equals_ignoring_case(it->path().filename().string(), name)) {
      return true;
    }
  }
  return false;
}

}  // namespace

DocumentPaths Set_Files(const fs::path& conf_folder) {
  DocumentPaths d;
  d.par_gen = conf_folder / kParGenFile;
  d.knx_access = conf_folder / kKnxAccessFile;
  d.modbus_rtu = conf_folder / kModbusRtuFile;
  d.modbus_tcp = conf_folder / kModbusTcpFile;
  d.image = conf_folder / kBinFolder / kImageFile;
  return d;
}

CreateResult create_configuration(const fs::path& projects_folder, const std::string& name) {
  CreateResult r;
  if (name.empty()) {
    r.refusal = NameRefusal::Empty;
    return r;
  }
  // A hidden folder would never be listed by the Open window: the configuration would be lost.
  if (!is_single_folder_name(name) || name.front() == '.') {
    r.refusal = NameRefusal::Invalid;
    return r;
  }
  const fs::path folder = projects_folder / name;
  std::error_code ec;
  if (fs::is_directory(folder, ec) || folder_exists_ignoring_case(projects_folder, name)) {
    r.refusal = NameRefusal::Exists;
    return r;
  }
  ec.clear();
  const bool created = fs::create_directory(folder, ec);
  if (ec) {
    r.refusal = NameRefusal::Invalid;
    return r;
  }
  if (!created) {  // made by someone else in the meantime
    r.refusal = NameRefusal::Exists;
    return r;
  }
  std::error_code bin_ec;
  fs::create_directory(folder / kBinFolder, bin_ec);  // the image step reports a missing bin
  r.folder = folder;
  return r;
}

std::vector<std::string> list_configurations(const fs::path& projects_folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(projects_folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code dir_ec;
    if (!it->is_directory(dir_ec)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    if (less_ignoring_case(a, b)) return true;
    if (less_ignoring_case(b, a)) return false;
    return a < b;
  });
  return names;
}

int Search_Open_Conf(const std::vector<std::string>& list, const std::string& name) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (equals_ignoring_case(list[i], name)) return static_cast<int>(i);
  }
  return -1;
}

bool configuration_exists(const fs::path& projects_folder, const std::string& name) {
  if (!is_single_folder_name(name)) return false;
  std::error_code ec;
  return fs::is_directory(projects_folder / name, ec);
}

}  // namespace orv
