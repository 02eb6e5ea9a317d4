/*
 * Parses the texts the three export readers share (datapoint types, group-address texts of one to
 * three levels, byte encodings) and builds their common result. Each reader adds addresses through
 * add_address and reports rejected rows through not_an_address. It builds the range tree either
 * from the XML nesting (walk_group_ranges) or from address prefixes (PrefixRanges), and both add a
 * parent before its children, so parent indices stay lower. read_export picks the reader from
 * file_kind's look at the first bytes. drop_duplicates runs over the finished list, keeping the
 * first entry of each 16-bit value and turning the rest into findings.
 */
#include "core/ets/group_addresses.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/ets/address_text.h"
#include "core/formats/formats.h"
#include "core/text/text_table.h"
#include "core/util/control_chars.h"

namespace orv::ets {

namespace {

// True only for a non-empty run of ASCII digits, so an empty address or datapoint part is
// rejected.
bool all_digits(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Splits at every `sep` and keeps empty parts: "1//3" gives "1", "", "3", and an empty text gives
// one empty part, never none.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(sep, start);
    // An npos length takes the rest of the text for the last part.
    parts.push_back(text.substr(start, at == std::string_view::npos ? text.npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// The last entry of a list separated by blanks or commas.
std::string_view last_entry(std::string_view text) {
  text = trim(text);
  // Walks back from the end to the nearest blank, tab or comma: "DPST-5-1,DPST-1-1" gives
  // "DPST-1-1", and a text without separators comes back whole.
  std::size_t start = text.size();
  while (start > 0 && text[start - 1] != ' ' && text[start - 1] != ',' && text[start - 1] != '\t')
    --start;
  return trim(text.substr(start));
}

// Equal length first, then each byte compared through toupper, so "dpst-" matches "DPST-".
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// Traced: "DPST-9-1" gives main 9, sub 1 with '-' as separator; "9.001" gives 9 and 1; "DPT-9"
// gives 9 with sub left at -1. "9." or "DPST-x" give nothing, because an empty or non-digit part
// is rejected.
std::optional<Datapoint> parse_datapoint(std::string_view text) {
  std::string_view t = last_entry(text);
  if (t.empty()) return std::nullopt;
  char separator = '.';
  if (t.substr(0, 5) == "DPST-" || starts_with_ignoring_case(t, "DPST-")) {
    t.remove_prefix(5);
    separator = '-';
  } else if (starts_with_ignoring_case(t, "DPT-")) {
    t.remove_prefix(4);
    separator = '-';
  }
  // main[<separator>sub], each 1 to 5 digits.
  const std::size_t at = t.find(separator);
  const std::string_view main = t.substr(0, at);
  const std::string_view sub = at == std::string_view::npos ? std::string_view() : t.substr(at + 1);
  // The five-digit cap keeps each accepted number at most 99999, so from_chars cannot overflow a
  // 32-bit int.
  if (!all_digits(main) || main.size() > 5) return std::nullopt;
  if (at != std::string_view::npos && (!all_digits(sub) || sub.size() > 5)) return std::nullopt;
  Datapoint d;
  // The from_chars results go unchecked because the digit checks above already guarantee a parse.
  std::from_chars(main.data(), main.data() + main.size(), d.main);
  if (at != std::string_view::npos) std::from_chars(sub.data(), sub.data() + sub.size(), d.sub);
  return d;
}

// The 16 bits split 5/3/8 for three levels and 5/11 for two: 2563 gives "1/2/3" (2563 >> 11 = 1,
// remainder 515 = 2·256 + 3) and "1/515"; free style prints "2563".
std::string address_text(std::uint16_t value, AddressStyle style) {
  // At most "65535" or "31/7/255": one short text, no allocation.
  std::string out;
  auto number = [&out](int n) {
    // Eight characters hold the longest number, "65535".
    char digits[8];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, r.ptr);
  };
  switch (style) {
    case AddressStyle::ThreeLevel:
      number(value >> 11);
      out += '/';
      number((value >> 8) & 7);
      out += '/';
      number(value & 255);
      break;
    case AddressStyle::TwoLevel:
      number(value >> 11);
      out += '/';
      number(value & 2047);
      break;
    case AddressStyle::Free:
      number(value);
      break;
  }
  return out;
}

// Only the first bytes are looked at: the zip signature means a project. Otherwise a leading
// byte-order mark and ASCII whitespace are skipped, and a '<' means XML; anything else, empty
// input included, is taken as CSV.
FileKind file_kind(std::string_view bytes) {
  if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return FileKind::Project;
  std::string_view t = bytes;
  if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
  while (!t.empty() &&
         (t.front() == ' ' || t.front() == '\t' || t.front() == '\r' || t.front() == '\n')) {
    t.remove_prefix(1);
  }
  if (!t.empty() && t.front() == '<') return FileKind::Xml;
  return FileKind::Csv;
}

ReadResult read_export(std::string_view bytes, const std::optional<std::string>& password,
                       const std::atomic<bool>* cancel) {
  // A project is read with the password as typed and the default limits, and the XML reader's
  // result is passed on as it is. A CSV export is wrapped with no failure.
  switch (file_kind(bytes)) {
    case FileKind::Project:
      return read_project(bytes, password, PasswordForm::Typed, {}, cancel);
    case FileKind::Xml:
      return read_xml_export(bytes);
    case FileKind::Csv:
      break;
  }
  ReadResult r;
  r.data = read_csv_export(bytes);
  return r;
}

std::vector<std::string> range_names(const std::vector<RangeNode>& ranges,
                                     const GroupAddress& address) {
  std::vector<std::string> names;
  // Parents have lower indices: the walk ends even in a damaged tree.
  for (int r = address.range; r >= 0 && static_cast<std::size_t>(r) < ranges.size();) {
    names.push_back(ranges[static_cast<std::size_t>(r)].name);
    const int parent = ranges[static_cast<std::size_t>(r)].parent;
    // A parent that is not lower ends the walk instead of looping, and an index past the list ends
    // it at the loop test. The names are collected innermost first, hence the reverse.
    r = parent < r ? parent : -1;
  }
  std::reverse(names.begin(), names.end());
  return names;
}

void drop_duplicates(Addresses& data) {
  // The index of the first address of each value among the kept ones.
  std::vector<int> first(65536, -1);
  std::vector<GroupAddress> kept;
  kept.reserve(data.addresses.size());
  for (GroupAddress& a : data.addresses) {
    int& at = first[a.value];
    if (at < 0) {
      at = static_cast<int>(kept.size());
      // Only kept entries are moved from; the duplicates read below are still intact, and the
      // input is replaced by `kept` at the end.
      kept.push_back(std::move(a));
      continue;
    }
    const GroupAddress& original = kept[static_cast<std::size_t>(at)];
    Skipped s;
    s.reason = SkipReason::Duplicate;
    s.what = a.name + " " + a.address;
    s.detail = original.line > 0 ? "duplicate of line " + std::to_string(original.line)
                                 : "duplicate of \"" + original.name + "\"";
    s.line = a.line;
    data.skipped.push_back(std::move(s));
  }
  data.addresses = std::move(kept);
}

namespace detail {

// The first address added decides the file's style. Range, description and the other fields are
// left to the caller, and the returned reference is good only until the next address is added,
// since emplace_back may reallocate.
GroupAddress& add_address(Addresses& out, const ParsedAddress& parsed, std::string_view name) {
  if (out.addresses.empty()) out.style = parsed.style;
  GroupAddress& a = out.addresses.emplace_back();
  a.address = parsed.text;
  a.value = parsed.value;
  a.name = without_control_chars(name);
  return a;
}

Skipped not_an_address(const ParsedAddress& parsed, std::string_view name, std::string_view text,
                       int line) {
  Skipped s;
  // A parsed range ("1/2/-") becomes a Range finding and anything else a bad address; name and
  // text are kept without control characters.
  s.reason = parsed.kind == ParsedAddress::Range ? SkipReason::Range : SkipReason::BadAddress;
  s.what = without_control_chars(name);
  s.detail = without_control_chars(text);
  s.line = line;
  return s;
}

// Traced: " 1 / 2 / 3 " gives text "1/2/3", three levels, kind Address; "1/2/-" gives a Range with
// prefix "1/2". "1/-/3" is rejected because every part from the first "-" on must be "-", and so
// are more than three parts or a part that is not one to five digits; a rejected text keeps the
// default kind.
ParsedAddress parse_address(std::string_view text) {
  ParsedAddress p;
  const std::vector<std::string_view> raw = split(trim(text), '/');
  // Returned before the style is set, so p keeps all its defaults.
  if (raw.size() > 3) return p;
  std::vector<std::string_view> parts;
  parts.reserve(raw.size());
  for (std::string_view r : raw)
    parts.push_back(trim(r));
  p.style = parts.size() == 3   ? AddressStyle::ThreeLevel
            : parts.size() == 2 ? AddressStyle::TwoLevel
                                : AddressStyle::Free;
  // When no part is "-", dash is end() and every part goes through the digit check.
  const auto dash = std::find(parts.begin(), parts.end(), std::string_view("-"));
  for (auto it = parts.begin(); it != parts.end(); ++it) {
    if (it >= dash) {
      if (*it != "-") return p;
    } else if (!all_digits(*it) || it->size() > 5) {
      return p;
    }
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) p.text += '/';
    p.text += parts[i];
  }
  if (dash != parts.end()) {
    if (dash == parts.begin()) return p;  // "-/-/-": no range at all
    for (auto it = parts.begin(); it != dash; ++it) {
      if (it != parts.begin()) p.prefix += '/';
      p.prefix += *it;
    }
    p.kind = ParsedAddress::Range;
    return p;
  }
  // The digit checks only shape the text; the limits of each level are left to Check_KNX_Address,
  // and a nonzero result keeps the default kind with the text filled in.
  if (Check_KNX_Address(p.text, true, false) != 0) return p;
  p.value = Encode_KNX_Address(p.text, true);
  p.kind = ParsedAddress::Address;
  return p;
}

// "1/2/3" gives "1" and "1/2"; a one-level address gives none.
std::vector<std::string> range_prefixes(std::string_view address) {
  std::vector<std::string> out;
  const std::vector<std::string_view> parts = split(address, '/');
  std::string prefix;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (i > 0) prefix += '/';
    prefix += parts[i];
    out.push_back(prefix);
  }
  return out;
}

// Returns the new node's index; callers pass a parent added earlier, which keeps parents at lower
// indices.
int add_range(Addresses& out, std::string_view name, int parent) {
  out.ranges.push_back({without_control_chars(name), parent});
  return static_cast<int>(out.ranges.size()) - 1;
}

// Goes through the prefixes outermost first. Only prefixes named in names_ become nodes, each one
// created once and cached in nodes_, with the nearest named outer prefix as its parent. Example:
// with "1" and "1/2" named, "1/2/3" creates both and returns the "1/2" node, and a later "1/2/4"
// reuses them; -1 when no prefix is named.
int PrefixRanges::range_of(Addresses& out, std::string_view address) {
  int range = -1;
  for (const std::string& prefix : range_prefixes(address)) {
    const auto named = names_.find(prefix);
    if (named == names_.end()) continue;
    auto node = nodes_.find(prefix);
    if (node == nodes_.end())
      node = nodes_.emplace(prefix, add_range(out, named->second, range)).first;
    range = node->second;
  }
  return range;
}

// "knx:GroupRange" gives "GroupRange", so any namespace prefix is accepted.
std::string_view local_name(const pugi::xml_node& node) {
  std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// An iterative depth-first walk, so nesting depth needs no stack. `range` is the innermost open
// GroupRange. Every GroupRange gets a node, but only one with children is entered; other elements
// and their content are passed over.
void walk_group_ranges(Addresses& out, const pugi::xml_node& parent,
                       const std::function<void(const pugi::xml_node&, int)>& address) {
  int range = -1;
  pugi::xml_node node = parent.first_child();
  while (node) {
    if (node.type() == pugi::node_element) {
      const std::string_view name = local_name(node);
      if (name == "GroupAddress") {
        address(node, range);
      } else if (name == "GroupRange") {
        const int inner = add_range(out, node.attribute("Name").as_string(), range);
        if (node.first_child()) {
          range = inner;
          node = node.first_child();
          continue;
        }
      }
    }
    // The next node: the next sibling, or that of the nearest range being left.
    while (!node.next_sibling() && node.parent() != parent) {
      node = node.parent();
      // Each element climbed out of is a GroupRange that was entered, so `range` steps back to its
      // parent in step with the climb, which stops at the children of `parent`.
      range = out.ranges[static_cast<std::size_t>(range)].parent;
    }
    // After the last child of `parent` this is a null node, which ends the walk.
    node = node.next_sibling();
  }
}

std::string decode_text(std::string_view bytes) {
  // Encoding detection comes first; the fallback below runs only when it gives nothing.
  if (std::optional<std::string> text = decode_language_bytes(bytes)) return std::move(*text);
  // A byte-order mark that the bytes after it do not honour: ASCII kept, the rest marked.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::string out;
  for (char c : bytes) {
    // Each byte at or above 0x80 becomes the same three-byte marker, so a multi-byte sequence
    // yields one marker per byte.
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

}  // namespace detail

}  // namespace orv::ets
