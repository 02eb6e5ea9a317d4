// What a commissioning report reads beside the configuration's documents: the datapoint types of
// the group addresses (Datapoints.csv in the configuration folder), a live monitor's log (one JSON
// object a line, as `orvendal-cli monitor --json` writes them) and an update log (one JSON object a
// line per gateway, as `orvendal-cli update --fleet --log` appends them). Every file is outside
// input: sizes, line lengths and counts are bounded where it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/result.h"

namespace orv::report {

// ---- a monitor's log
// ----------------------------------------------------------------------------------

inline constexpr std::size_t kMaxLogLineBytes = 64u << 10;
inline constexpr std::size_t kMaxLogLines = 10'000'000;

// The last value of an object seen on one side.
struct Seen {
  std::size_t count = 0;  // lines about it
  std::string text;       // "21 °C" (else the value or the raw bytes as text)
  std::optional<double> number;
  std::string raw;
};

struct ObjectSeen {
  Seen modbus;
  Seen knx;
};

struct MonitorLog {
  std::map<int, ObjectSeen> by_row;                 // lines that name the row (N, from 1)
  std::map<uint16_t, ObjectSeen> by_group_address;  // every line with a group address
  std::size_t lines = 0;                            // lines read as a monitor's line
  std::size_t skipped = 0;                          // lines that are not
  std::string first_skip;                           // why the first was skipped ("line 3: ...")
  bool cut = false;                                 // more than kMaxLogLines: the rest unread
};

Result<MonitorLog> read_monitor_log(const std::filesystem::path& path);
MonitorLog parse_monitor_log(std::string_view text);

// Whether an object passes its test: seen on both sides, and the last values agree (the same
// number, within 0.01 or 0.5 % of the larger, as a 2-byte KNX float rounds it; else the same
// text or the same raw bytes).
bool passes(const ObjectSeen& seen);

// ---- an update log
// -----------------------------------------------------------------------------------

struct UpdateRecord {
  std::string address;
  std::string result;  // "updated", "failed", "skipped"
  std::optional<double> seconds;
  std::string reason;
  std::string time;  // when the line has one
};

// The last line of the log about `folder` (its "folder" names the same folder, relative to the
// log's own folder or absolute). Nothing when no line is about it.
Result<std::optional<UpdateRecord>> last_update(const std::filesystem::path& log,
                                                const std::filesystem::path& folder);

// ---- the fingerprint
// ----------------------------------------------------------------------------------

// SHA-256 of `bytes` in lower-case hex (OpenSSL's libcrypto, loaded when first needed).
Result<std::string> sha256_hex(std::span<const uint8_t> bytes);

}  // namespace orv::report
