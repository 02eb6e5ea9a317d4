// Configuration folders: one sub-folder of PROJECTS per configuration, with a bin folder for the
// device image, and the fixed set of document file names.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/util/result.h"

namespace orv {

inline constexpr const char* kParGenFile = "ParGen.xml";
inline constexpr const char* kKnxAccessFile = "KNX_SetAccess.xml";
inline constexpr const char* kModbusRtuFile = "ModbusM_SetAccess.xml";
inline constexpr const char* kModbusTcpFile = "ModbusTCPM_SetAccess.xml";
inline constexpr const char* kBinFolder = "bin";
inline constexpr const char* kImageFile = "bank.bin";

// The document paths of a configuration folder (Set_Files).
struct DocumentPaths {
  std::filesystem::path par_gen;
  std::filesystem::path knx_access;
  std::filesystem::path modbus_rtu;
  std::filesystem::path modbus_tcp;
  std::filesystem::path image;  // bin/bank.bin
};
DocumentPaths Set_Files(const std::filesystem::path& conf_folder);

// Why a new configuration name was refused: the text number of its message.
enum class NameRefusal { None = 0, Empty = 32, Exists = 31, Invalid = 30 };

// Validates and creates the configuration folder `name` (as typed, untrimmed) and its bin folder.
// Empty: text 32. A folder of that name exists, or one differing only in letter case: text 31.
// A name with a path separator, "." or "..", a hidden name (".x", never listed), one that would
// land outside PROJECTS, or one the file system refuses: text 30.
struct CreateResult {
  NameRefusal refusal = NameRefusal::None;
  std::filesystem::path folder;  // the new configuration folder on success
};
CreateResult create_configuration(const std::filesystem::path& projects_folder,
                                  const std::string& name);

// The configuration folders of PROJECTS (folders only, not hidden), sorted by name without
// regard to letter case.
std::vector<std::string> list_configurations(const std::filesystem::path& projects_folder);

// Index of the first entry equal to `name` ignoring letter case, or -1 (Search_Open_Conf).
int Search_Open_Conf(const std::vector<std::string>& list, const std::string& name);

// Whether a remembered name can be reopened: not empty and a folder of that name exists.
bool configuration_exists(const std::filesystem::path& projects_folder, const std::string& name);

}  // namespace orv
