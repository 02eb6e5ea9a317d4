// The datapoint type of each group address of a configuration, kept beside its documents in
// Datapoints.csv (the KNX access document stays as the gateway's tools know it):
//
//   Group address,Datapoint type
//   1/2/3,9.001
//
// UTF-8, lines ended by CR LF, one line per address sorted by address, the type written
// "main.subtype" ("DPT-9" for a main type alone). Reading also takes "DPST-9-1", "DPT-9" and "9.1"
// and lines ended by LF alone. The file may be edited by hand: a line that cannot be read is
// named when the folder is loaded and kept, unchanged, at the end of the file when it is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/dpt/dpt.h"
#include "core/util/result.h"

namespace orv::dpt {

inline constexpr std::string_view kDatapointsFileName = "Datapoints.csv";
inline constexpr std::string_view kDatapointsHeader = "Group address,Datapoint type";

struct DatapointTable {
  std::map<uint16_t, Type> types;  // by group address
  // Lines that could not be read, as they stood.
  std::vector<std::string> unreadable;
  bool operator==(const DatapointTable&) const = default;
};

struct LoadedDatapoints {
  DatapointTable table;
  // One sentence per unreadable line: "Datapoints.csv line 4: \"1/2/x,9.001\": not a group
  // address".
  std::vector<std::string> warnings;
};

// The table of a file's text.
LoadedDatapoints parse_datapoints(std::string_view text);
// The file's text of a table.
std::string datapoints_text(const DatapointTable& table);

// Datapoints.csv of a configuration folder: an empty table when there is none; an Error when it
// is there but cannot be read (or is larger than 4 MiB).
Result<LoadedDatapoints> load_datapoints(const std::filesystem::path& folder);
// Writes it atomically; an empty table where there is no file writes none.
Status save_datapoints(const std::filesystem::path& folder, const DatapointTable& table);

// "1/2/3" (also "1/2047" and a plain number) to the address; nullopt for anything else.
std::optional<uint16_t> parse_group_address(std::string_view text);

}  // namespace orv::dpt
