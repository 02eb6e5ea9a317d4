// The readers' results as short texts, so that a table of cases can state them in one line each:
// an address (render_addresses) "1/2/3|Hall ceiling on/off|Lighting>Ground floor|1.1" (datapoint
// main.sub, "1" for a main number only, "-" for none; "|S" added when secured); a finding "range
// 2", "bad 7" (reason and CSV line).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/ets/group_addresses.h"

namespace orv::ets {

inline std::string render(const GroupAddress& a, const std::vector<RangeNode>& ranges) {
  std::string out = a.address + "|" + a.name + "|";
  const std::vector<std::string> path = range_names(ranges, a);
  for (std::size_t i = 0; i < path.size(); ++i)
    out += (i > 0 ? ">" : "") + path[i];
  out += "|";
  if (!a.datapoint) {
    out += "-";
  } else {
    out += std::to_string(a.datapoint->main);
    if (a.datapoint->sub >= 0) out += "." + std::to_string(a.datapoint->sub);
  }
  if (a.secured) out += "|S";
  return out;
}

// The addresses of a reader's result, with their range paths.
inline std::vector<std::string> render_addresses(const Addresses& data) {
  std::vector<std::string> out;
  out.reserve(data.addresses.size());
  for (const GroupAddress& a : data.addresses)
    out.push_back(render(a, data.ranges));
  return out;
}

inline std::string render(const Skipped& s) {
  static const char* const kNames[] = {"range", "bad", "unreadable", "duplicate"};
  return std::string(kNames[static_cast<int>(s.reason)]) + " " + std::to_string(s.line);
}

inline std::vector<std::string> render(const std::vector<Skipped>& list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (const Skipped& s : list)
    out.push_back(render(s));
  return out;
}

// A table case's name as a test name: its `name` with every other character than a letter or a
// digit made "_".
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& param) {
  std::string n;
  for (const char* p = param.param.name; *p != '\0'; ++p)
    n += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
  return n;
}

}  // namespace orv::ets
