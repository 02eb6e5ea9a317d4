/*
 * Reads and writes a folder's list of KNX group addresses with their datapoint types, one
 * "address,type" line each. parse_datapoints puts every readable line into a table keyed by the
 * 16-bit address, and keeps every other non-blank line verbatim in unreadable with a warning
 * naming its line number. datapoints_text writes the table back in three-level form followed by
 * the unreadable lines, so saving does not drop what could not be read. load_datapoints and
 * save_datapoints add the size limit and the atomic write.
 */
#include "core/dpt/datapoints_file.h"

#include <charconv>
#include <system_error>

#include "core/util/atomic_write.h"

namespace orv::dpt {
namespace {

// 4 << 20 bytes is 4 MiB.
constexpr std::uintmax_t kMaxFileSize = 4u << 20;

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The whole text must be digits: an empty text, a sign, trailing characters or a value above max
// all give nullopt.
std::optional<unsigned> number(std::string_view s, unsigned max) {
  unsigned v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || v > max)
    return std::nullopt;
  return v;
}

// A line as the warning shows it: control characters as "?", at most 80 characters.
std::string shown(std::string_view line) {
  std::string s;
  // The limit counts bytes, not characters.
  for (const char ch : line.substr(0, 80))
    s += (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ? '?' : ch;
  if (line.size() > 80) s += "…";
  return s;
}

}  // namespace

// Three forms are accepted: a plain 16-bit number, "main/rest" with main 0 to 31 and rest 0 to
// 2047, or "main/middle/sub". For example, "1/2/3" gives 1 << 11 | 2 << 8 | 3 = 2563, and
// "1/2/3/4" fails because "3/4" is not a number.
std::optional<uint16_t> parse_group_address(std::string_view text) {
  text = trim_blanks(text);
  const auto s1 = text.find('/');
  if (s1 == std::string_view::npos) {
    auto v = number(text, 0xFFFF);
    if (!v) return std::nullopt;
    return static_cast<uint16_t>(*v);
  }
  const auto s2 = text.find('/', s1 + 1);
  auto main = number(text.substr(0, s1), 31);
  if (!main) return std::nullopt;
  if (s2 == std::string_view::npos) {
    auto rest = number(text.substr(s1 + 1), 2047);
    if (!rest) return std::nullopt;
    return static_cast<uint16_t>(*main << 11 | *rest);
  }
  auto middle = number(text.substr(s1 + 1, s2 - s1 - 1), 7);
  auto sub = number(text.substr(s2 + 1), 255);
  if (!middle || !sub) return std::nullopt;
  return static_cast<uint16_t>(*main << 11 | *middle << 8 | *sub);
}

LoadedDatapoints parse_datapoints(std::string_view text) {
  LoadedDatapoints out;
  // A UTF-8 byte order mark is skipped.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int line_number = 0;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++line_number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = trim_blanks(raw);
    if (line.empty()) continue;
    // The header is skipped only on the first line; elsewhere it is refused like any other
    // unreadable line.
    if (line_number == 1 && line == kDatapointsHeader) continue;
    auto refuse = [&](const std::string& why) {
      // The kept line is the raw one without its \r, so datapoints_text writes it back unchanged.
      out.table.unreadable.emplace_back(raw);
      out.warnings.push_back(std::string(kDatapointsFileName) + " line " +
                             std::to_string(line_number) + ": \"" + shown(raw) + "\": " + why);
    };
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) {
      refuse("not an address and a datapoint type separated by a comma");
      continue;
    }
    auto address = parse_group_address(line.substr(0, comma));
    if (!address) {
      refuse("not a group address");
      continue;
    }
    auto type = parse_type(line.substr(comma + 1));
    if (!type) {
      refuse("not a datapoint type (9.001, DPST-9-1, DPT-9 or 9.1)");
      continue;
    }
    // On a duplicate address the first line wins, and each later line is kept as unreadable.
    if (!out.table.types.emplace(*address, *type).second) {
      refuse("the address has a datapoint type on an earlier line");
      continue;
    }
  }
  return out;
}

std::string datapoints_text(const DatapointTable& table) {
  std::string s(kDatapointsHeader);
  s += "\r\n";
  for (const auto& [address, type] : table.types) {
    // Every address is written in three-level form, so "1/515" reads back as "1/2/3".
    s += std::to_string(address >> 11) + "/" + std::to_string((address >> 8) & 7) + "/" +
         std::to_string(address & 0xFF) + "," + type_text(type) + "\r\n";
  }
  for (const std::string& line : table.unreadable)
    s += line + "\r\n";
  return s;
}

Result<LoadedDatapoints> load_datapoints(const std::filesystem::path& folder) {
  const auto path = folder / kDatapointsFileName;
  std::error_code ec;
  // A missing file gives an empty table with no warnings.
  if (!std::filesystem::exists(path, ec)) return LoadedDatapoints{};
  const auto size = std::filesystem::file_size(path, ec);
  // If the size cannot be read, the limit is skipped and read_file decides.
  if (!ec && size > kMaxFileSize)
    return make_error("\"" + path.string() +
                      "\": larger than 4 MiB, not a list of datapoint types");
  auto text = read_file(path);
  if (!text) return text.error();
  return parse_datapoints(*text);
}

Status save_datapoints(const std::filesystem::path& folder, const DatapointTable& table) {
  const auto path = folder / kDatapointsFileName;
  std::error_code ec;
  // An empty table does not create a file that does not exist, but an existing file is rewritten,
  // down to just the header.
  if (table.types.empty() && table.unreadable.empty() && !std::filesystem::exists(path, ec))
    return std::nullopt;
  return write_file_atomic(path, datapoints_text(table));
}

}  // namespace orv::dpt
