/*
 * Reads what a commissioning report takes besides the configuration: a monitor's log and an update
 * log, both one JSON object per line, plus the SHA-256 fingerprint of an image. Each log goes
 * through read_bounded, which refuses a file over a size limit before reading it, and is then
 * split on newlines, passing by empty lines and those over kMaxLogLineBytes. parse_monitor_log
 * keeps, per row and per group address, the last value seen on each side with a running count, and
 * passes compares the two sides of one object. last_update scans the whole update log and keeps
 * the last line about the folder.
 */
#include "core/report/report_inputs.h"

#include <openssl/evp.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/formats/formats.h"
#include "core/util/atomic_write.h"

namespace orv::report {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The 16-bit value of a valid group address text ("1/2/3", "1/515", "300").
std::optional<uint16_t> group_address(std::string_view text) {
  text = trim(text);
  // A nonzero answer from Check_KNX_Address rejects the text, so only addresses it accepts are
  // encoded.
  if (text.empty() || Check_KNX_Address(text, true, true) != 0) return std::nullopt;
  return Encode_KNX_Address(text, true);
}

// Reads a file of at most `limit` bytes.
Result<std::string> read_bounded(const fs::path& path, std::size_t limit) {
  std::error_code ec;
  // The size is asked first so that an oversized file is refused without being read into memory.
  const auto size = fs::file_size(path, ec);
  if (ec) return make_error(path.string() + ": " + ec.message());
  if (size > limit) {
    return make_error(path.string() + ": " + std::to_string(size) + " bytes; at most " +
                      std::to_string(limit) + " are read");
  }
  return read_file(path);
}

std::string number_text(double v) {
  char buf[32];
  // Up to ten significant digits with %g, so 21.5 prints as 21.5 and a whole number has no
  // trailing zeros.
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

}  // namespace

// ---- a monitor's log
// ----------------------------------------------------------------------------------

MonitorLog parse_monitor_log(std::string_view text) {
  MonitorLog log;
  std::size_t line_number = 0;
  // Only the first skipped line's reason is kept, with its line number; later skips only raise the
  // count.
  const auto skip = [&log, &line_number](const std::string& why) {
    if (log.skipped++ == 0) log.first_skip = "line " + std::to_string(line_number) + ": " + why;
  };
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;
    // Lines are counted before blank ones are passed by, so blank lines count toward kMaxLogLines
    // too; the line past the limit marks the log cut and is not read.
    if (line_number > kMaxLogLines) {
      log.cut = true;
      break;
    }
    line = trim(line);
    if (line.empty()) continue;
    if (line.size() > kMaxLogLineBytes) {
      skip("longer than " + std::to_string(kMaxLogLineBytes) + " bytes");
      continue;
    }
    // Parsing without exceptions: a malformed line comes back discarded and is skipped instead of
    // ending the read.
    const json j = json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      skip("not a JSON object");
      continue;
    }
    const auto side = j.find("side");
    if (side == j.end() || !side->is_string() || (*side != "modbus" && *side != "knx")) {
      skip("no \"side\" of \"modbus\" or \"knx\"");
      continue;
    }
    std::optional<int> row;
    if (const auto r = j.find("row"); r != j.end() && r->is_number_integer()) {
      const auto v = r->get<int64_t>();
      // A row outside 1 to 1024 is dropped; the line is still kept if it has a valid group
      // address.
      if (v >= 1 && v <= 1024) row = static_cast<int>(v);
    }
    std::optional<uint16_t> address;
    if (const auto g = j.find("group_address"); g != j.end() && g->is_string()) {
      address = group_address(g->get<std::string>());
    }
    if (!row && !address) {
      skip("neither a row nor a group address");
      continue;
    }
    Seen seen;
    if (const auto v = j.find("value"); v != j.end()) {
      if (v->is_number()) {
        seen.number = v->get<double>();
        seen.text = number_text(*seen.number);
      } else if (v->is_boolean()) {
        seen.number = v->get<bool>() ? 1.0 : 0.0;
        seen.text = v->get<bool>() ? "true" : "false";
      } else if (v->is_string()) {
        seen.text = v->get<std::string>();
      }
    }
    // A "text" field overrides the text made from "value"; the raw bytes fill in only when neither
    // gave any text.
    if (const auto t = j.find("text"); t != j.end() && t->is_string())
      seen.text = t->get<std::string>();
    if (const auto r = j.find("raw"); r != j.end() && r->is_string())
      seen.raw = r->get<std::string>();
    if (seen.text.empty()) seen.text = seen.raw;
    const bool modbus = *side == "modbus";
    // Each line replaces the object's last value on its side but carries the count forward, since
    // assigning `seen` alone would reset it to zero.
    const auto record = [&](ObjectSeen& o) {
      Seen& s = modbus ? o.modbus : o.knx;
      const std::size_t count = s.count;
      s = seen;
      s.count = count + 1;
    };
    // A line naming both a row and a group address is recorded under each.
    if (row) record(log.by_row[*row]);
    if (address) record(log.by_group_address[*address]);
    ++log.lines;
  }
  return log;
}

Result<MonitorLog> read_monitor_log(const fs::path& path) {
  // A log of kMaxLogLines lines of a few hundred bytes; more is not read.
  auto text = read_bounded(path, std::size_t{1} << 30);
  if (!text) return text.error();
  return parse_monitor_log(*text);
}

bool passes(const ObjectSeen& seen) {
  if (seen.modbus.count == 0 || seen.knx.count == 0) return false;
  const Seen& m = seen.modbus;
  const Seen& k = seen.knx;
  if (m.number && k.number) {
    const double a = *m.number;
    const double b = *k.number;
    // Example: 20.0 against 20.08 gives a tolerance of max(0.01, 0.005 × 20.08 = 0.1004), so the
    // difference 0.08 passes; near zero the 0.01 floor applies.
    return std::fabs(a - b) <= std::max(0.01, 0.005 * std::max(std::fabs(a), std::fabs(b)));
  }
  // When either side lacks a number, equal nonempty texts pass; failing that, the raw texts are
  // compared ignoring case.
  if (!m.text.empty() && m.text == k.text) return true;
  return !m.raw.empty() && equals_ignoring_case(m.raw, k.raw);
}

// ---- an update log
// -----------------------------------------------------------------------------------

Result<std::optional<UpdateRecord>> last_update(const fs::path& log, const fs::path& folder) {
  auto text = read_bounded(log, std::size_t{64} << 20);
  if (!text) return text.error();
  std::error_code ec;
  // Both this folder and each named folder are made canonical, so a relative or differently
  // spelled path to the same folder still matches.
  const fs::path want = fs::weakly_canonical(folder, ec);
  std::optional<UpdateRecord> last;
  std::string_view rest = *text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty() || line.size() > kMaxLogLineBytes) continue;
    const json j = json::parse(line, nullptr, false);
    if (!j.is_object()) continue;
    const auto text_of = [&j](const char* key) {
      const auto it = j.find(key);
      return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    fs::path named = text_of("folder");
    if (named.empty()) continue;
    // A relative name is taken from the log's own folder, not from the working folder.
    if (named.is_relative()) named = log.parent_path() / named;
    if (fs::weakly_canonical(named, ec) != want) continue;
    UpdateRecord r;
    r.address = text_of("address");
    r.result = text_of("result");
    r.reason = text_of("reason");
    r.time = text_of("time");
    if (const auto s = j.find("seconds"); s != j.end() && s->is_number()) {
      r.seconds = s->get<double>();
    }
    // Later lines replace earlier ones, so the result is the last matching line in the file.
    last = std::move(r);
  }
  return last;
}

// ---- the fingerprint
// ----------------------------------------------------------------------------------

Result<std::string> sha256_hex(std::span<const uint8_t> bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &size, EVP_sha256(), nullptr) != 1) {
    return make_error("the SHA-256 of the image could not be made");
  }
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  // Each byte becomes two hex digits, high nibble first: 0xA5 gives "a5", and a 32-byte digest
  // gives 64 characters.
  for (unsigned int i = 0; i < size; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

}  // namespace orv::report
