// The CSV group-address export. The tool offers three layouts (1/1: one name column and the
// address; 3/1: a name column per level and the address; 3/3: a name column and a number column
// per level), a header line or none, and comma, semicolon or tab as separator. Main and middle
// groups are rows of their own whose address has "-" for the missing levels; their names become
// the range path of the addresses below them.
#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ets/address_text.h"
#include "core/ets/group_addresses.h"
#include "core/formats/formats.h"
#include "core/util/control_chars.h"
#include "core/util/csv_records.h"

namespace orv::ets {

namespace {

using Record = CsvRecord;

bool same_name(std::string_view a, std::string_view b) {
  a = trim(a);
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Where a layout keeps each value; -1: no such column.
struct Layout {
  std::vector<int> names;    // one (1/1) or three (3/x) name columns, outermost level first
  std::vector<int> address;  // one column (1/1, 3/1) or three number columns (3/3)
  int description = -1;
  int datapoint = -1;
  int security = -1;
};

const Layout kLayout11{{0}, {1}, 4, 5, 6};
const Layout kLayout31{{0, 1, 2}, {3}, 6, 7, 8};
const Layout kLayout33{{0, 1, 2}, {3, 4, 5}, 8, 9, 10};

// The layout a header line names; nothing when the record is no header.
std::optional<Layout> layout_from_header(const Record& rec) {
  Layout l;
  std::vector<int> levels;  // "Main", "Middle", "Sub" columns in order
  for (int c = 0; c < static_cast<int>(rec.fields.size()); ++c) {
    const std::string& f = rec.fields[static_cast<std::size_t>(c)];
    if (same_name(f, "group name") || same_name(f, "name")) {
      l.names.push_back(c);
    } else if (same_name(f, "address")) {
      l.address.push_back(c);
    } else if (same_name(f, "main") || same_name(f, "middle") || same_name(f, "sub")) {
      levels.push_back(c);
    } else if (same_name(f, "description")) {
      l.description = c;
    } else if (same_name(f, "datapointtype") || same_name(f, "datapoint type") ||
               same_name(f, "dpt")) {
      l.datapoint = c;
    } else if (same_name(f, "security")) {
      l.security = c;
    }
  }
  if (l.names.empty() && levels.size() >= 3) {
    l.names.assign(levels.begin(), levels.begin() + 3);
    // 3/3: the second "Main", "Middle", "Sub" are the address's numbers.
    if (l.address.empty() && levels.size() >= 6)
      l.address.assign(levels.begin() + 3, levels.begin() + 6);
  }
  if (l.names.empty() || l.address.empty()) return std::nullopt;
  return l;
}

const std::string& field(const Record& rec, int column) {
  static const std::string kEmpty;
  if (column < 0 || column >= static_cast<int>(rec.fields.size())) return kEmpty;
  return rec.fields[static_cast<std::size_t>(column)];
}

// The address text of a record in `layout`: the address column, or the 3/3 numbers joined with
// "-" for the levels left empty.
std::string address_of(const Record& rec, const Layout& layout) {
  if (layout.address.size() == 1) return field(rec, layout.address[0]);
  std::string out;
  for (std::size_t i = 0; i < layout.address.size(); ++i) {
    std::string_view part = trim(field(rec, layout.address[i]));
    if (i > 0) out += '/';
    out += part.empty() ? std::string_view("-") : part;
  }
  return out;
}

// Without a header: the layout whose address column holds the most addresses or ranges; a tie
// goes by the number of fields (7: 1/1, 9: 3/1, 11: 3/3).
Layout guess_layout(const std::vector<Record>& records) {
  const std::array<const Layout*, 3> layouts{&kLayout11, &kLayout31, &kLayout33};
  std::array<int, 3> hits{};
  for (const Record& rec : records) {
    for (std::size_t k = 0; k < layouts.size(); ++k) {
      const Layout& l = *layouts[k];
      if (static_cast<int>(rec.fields.size()) <= l.address.back()) continue;
      const std::string text = address_of(rec, l);
      // A 3/3 row of three empty number cells is no address.
      if (text.find_first_not_of("/-") == std::string::npos) continue;
      if (detail::parse_address(text).kind != detail::ParsedAddress::Bad) ++hits[k];
    }
  }
  const int best = *std::max_element(hits.begin(), hits.end());
  std::size_t fields = records.empty() ? 0 : records.front().fields.size();
  const std::size_t by_count = fields >= 11 ? 2 : fields >= 9 ? 1 : 0;
  if (hits[by_count] == best) return *layouts[by_count];
  return *layouts[static_cast<std::size_t>(std::find(hits.begin(), hits.end(), best) -
                                           hits.begin())];
}

// The name of a row: the innermost name column that is not blank.
std::string name_of(const Record& rec, const Layout& layout) {
  for (auto it = layout.names.rbegin(); it != layout.names.rend(); ++it) {
    const std::string& f = field(rec, *it);
    if (!trim(f).empty()) return f;
  }
  return {};
}

}  // namespace

Addresses read_csv_export(std::string_view bytes) {
  const std::string text = detail::decode_text(bytes);
  // Tab before semicolon before comma when as often on the first line.
  Result<std::vector<Record>> parsed_records =
      read_csv_records(text, detect_csv_separator(text, "\t;,", ';'), {.trim_blanks = true});
  Addresses out;
  if (!parsed_records) {
    Skipped s;
    s.reason = SkipReason::Unreadable;
    s.detail = parsed_records.error().message;
    out.skipped.push_back(std::move(s));
    return out;
  }
  // Records whose fields are all blank are no rows.
  std::vector<Record> records;
  for (Record& rec : *parsed_records) {
    if (!std::all_of(rec.fields.begin(), rec.fields.end(),
                     [](const std::string& f) { return trim(f).empty(); }))
      records.push_back(std::move(rec));
  }
  if (records.empty()) return out;

  std::size_t first = 0;
  Layout layout;
  if (std::optional<Layout> header = layout_from_header(records.front())) {
    layout = *header;
    first = 1;
  } else {
    layout = guess_layout(records);
  }

  detail::PrefixRanges ranges;
  for (std::size_t r = first; r < records.size(); ++r) {
    const Record& rec = records[r];
    const std::string name = name_of(rec, layout);
    const int last_column = *std::max_element(layout.address.begin(), layout.address.end());
    if (static_cast<int>(rec.fields.size()) <= last_column) {
      Skipped s;
      s.reason = SkipReason::Unreadable;
      s.what = without_control_chars(name);
      s.detail = std::to_string(rec.fields.size()) + " fields";
      s.line = rec.line;
      out.skipped.push_back(std::move(s));
      continue;
    }
    const std::string address = address_of(rec, layout);
    const detail::ParsedAddress parsed = detail::parse_address(address);
    if (parsed.kind != detail::ParsedAddress::Address) {
      if (parsed.kind == detail::ParsedAddress::Range) ranges.name(parsed.prefix, name);
      out.skipped.push_back(
          detail::not_an_address(parsed, name, std::string(trim(address)), rec.line));
      continue;
    }
    GroupAddress& a = detail::add_address(out, parsed, name);
    a.description = without_control_chars(field(rec, layout.description));
    a.datapoint = parse_datapoint(field(rec, layout.datapoint));
    a.secured = same_name(field(rec, layout.security), "on");
    a.line = rec.line;
  }
  for (GroupAddress& a : out.addresses)
    a.range = ranges.range_of(out, a.address);
  drop_duplicates(out);
  return out;
}

}  // namespace orv::ets
