#include "core/ets/knx_import.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "core/area/data_area.h"
#include "core/formats/formats.h"
#include "core/parameters/par_gen_document.h"

namespace orv::ets {

namespace {

constexpr ObjectSize bits(int n) {
  return {true, n};
}
constexpr ObjectSize bytes(int n) {
  return {false, n};
}

// Bytes of a byte-mode object beyond which the table needs Extended.
constexpr int kMaxPlainLength = 14;

// The size an existing row has, when its Bit Mode and Length can be read.
std::optional<ObjectSize> row_size(const knx::ObjectRow& row, int& bit) {
  const int length = Text_To_Int(row.length, -1);
  if (length < 1) return std::nullopt;
  std::string mode(trim(row.bit_mode));
  for (char& c : mode)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (mode == "NO") {
    bit = -1;
    return bytes(length);
  }
  bit = Text_To_Int(row.bit_mode, -1);
  if (bit < 0 || bit > 7) return std::nullopt;
  return bits(length);
}

void set_size(knx::ObjectRow& row, const ObjectSize& size) {
  row.length = std::to_string(size.length);
  row.extended = !size.bit_mode && size.length > kMaxPlainLength ? "Y" : "N";
}

// The data area as the import fills it: the places of the table's enabled objects (as the
// data-area model reads them), and of each object placed since, by the rule Assign positions
// follows (area::UsedBits).
class Places {
 public:
  Places(const std::vector<knx::ObjectRow>& table, int max_num_byte, int start)
      : used_(max_num_byte) {
    used_.mark({0, static_cast<int64_t>(std::max(start, 0)) * 8 - 1});
    area::Sources sources;
    sources.knx = table;
    sources.knx_area_bytes = max_num_byte;
    for (const area::Item& item : area::build_data_area(sources).items) {
      if (item.ref.table != area::Table::Knx) continue;
      used_.mark(item.bits);
      places_.emplace(static_cast<std::size_t>(item.ref.row - 1), item.bits);
    }
  }

  // The first bit of the lowest free place for an object of `size`, marked as used; nothing when
  // no place is left.
  std::optional<int64_t> take(const ObjectSize& size) {
    if (size.length <= 0) return std::nullopt;
    const int64_t bit_count = size.bit_mode ? size.length : int64_t{size.length} * 8;
    const std::optional<int64_t> first = used_.lowest_free(bit_count, size.bit_mode);
    if (first) used_.mark({*first, *first + bit_count - 1});
    return first;
  }

  // The new place of table row `index` at its new size: its old place is free for it. When none
  // is left, the row keeps its old place, which no other object has taken meanwhile.
  std::optional<int64_t> move(std::size_t index, const ObjectSize& size) {
    const auto old = places_.find(index);
    if (old != places_.end()) used_.release(old->second);
    const std::optional<int64_t> first = take(size);
    if (!first && old != places_.end()) used_.mark(old->second);
    return first;
  }

 private:
  area::UsedBits used_;
  std::unordered_map<std::size_t, area::BitRange> places_;  // the table's rows, by index
};

void set_place(knx::ObjectRow& row, const ObjectSize& size, int64_t first) {
  row.position = std::to_string(first / 8);
  row.bit_mode = size.bit_mode ? std::to_string(first % 8) : std::string("No");
}

std::string datapoint_detail(const GroupAddress& a) {
  if (!a.datapoint) return {};
  char text[32] = "DPT ";
  char* end = std::to_chars(text + 4, text + sizeof text, a.datapoint->main).ptr;
  if (a.datapoint->sub >= 0 && a.datapoint->sub < 1000000) {
    *end++ = '.';
    if (a.datapoint->sub < 100) *end++ = '0';
    if (a.datapoint->sub < 10) *end++ = '0';
    end = std::to_chars(end, text + sizeof text, a.datapoint->sub).ptr;
  }
  return std::string(text, end);
}

// Whether a row holds anything a user typed (a text or list cell that is not blank).
bool holds_data(const knx::ObjectRow& row) {
  for (int c = 1; c < knx::kColumnCount; ++c) {
    if (knx::kColumnKinds[static_cast<std::size_t>(c)] != knx::CellKind::CheckBox &&
        !trim(row.cell(c)).empty()) {
      return true;
    }
  }
  return false;
}

}  // namespace

Reason reason_of(SkipReason r) {
  switch (r) {
    case SkipReason::Range:
      return Reason::Range;
    case SkipReason::BadAddress:
      return Reason::BadAddress;
    case SkipReason::Unreadable:
      return Reason::Unreadable;
    case SkipReason::Duplicate:
      return Reason::Duplicate;
  }
  return Reason::Unreadable;
}

DatapointSize datapoint_size(int main) {
  struct Entry {
    int main;
    ObjectSize size;
  };
  static constexpr Entry kSizes[] = {
      {1, bits(1)},     {2, bits(2)},    {23, bits(2)},   {3, bits(4)},    {4, bytes(1)},
      {5, bytes(1)},    {6, bytes(1)},   {17, bytes(1)},  {18, bytes(1)},  {20, bytes(1)},
      {21, bytes(1)},   {25, bytes(1)},  {26, bytes(1)},  {236, bytes(1)}, {238, bytes(1)},
      {7, bytes(2)},    {8, bytes(2)},   {9, bytes(2)},   {22, bytes(2)},  {207, bytes(2)},
      {217, bytes(2)},  {234, bytes(2)}, {237, bytes(2)}, {244, bytes(2)}, {246, bytes(2)},
      {10, bytes(3)},   {11, bytes(3)},  {30, bytes(3)},  {206, bytes(3)}, {225, bytes(3)},
      {232, bytes(3)},  {240, bytes(3)}, {250, bytes(3)}, {254, bytes(3)}, {12, bytes(4)},
      {13, bytes(4)},   {14, bytes(4)},  {15, bytes(4)},  {27, bytes(4)},  {241, bytes(4)},
      {252, bytes(5)},  {219, bytes(6)}, {222, bytes(6)}, {229, bytes(6)}, {235, bytes(6)},
      {242, bytes(6)},  {245, bytes(6)}, {249, bytes(6)}, {251, bytes(6)}, {19, bytes(8)},
      {29, bytes(8)},   {230, bytes(8)}, {255, bytes(8)}, {275, bytes(8)}, {16, bytes(14)},
      {285, bytes(16)},
  };
  if (main == 24 || main == 28) return {SizeKind::Variable, {}};
  for (const Entry& e : kSizes) {
    if (e.main == main) return {SizeKind::Known, e.size};
  }
  return {};
}

std::string gateway_address(const std::filesystem::path& par_gen, ProductType type) {
  const ParGenLoad load = load_par_gen_window(par_gen, type);
  std::string address(trim(load.values.text("KNX_ID_DEV")));
  return address.empty() ? std::string("1.1.200") : address;
}

std::string mnemonic_of(const GroupAddress& address, bool with_path,
                        const std::vector<RangeNode>& ranges) {
  std::string text;
  if (with_path) {
    // Up the tree from the innermost range, as far as the path's bound.
    std::vector<const std::string*> path;
    std::size_t length = 0;
    for (int r = address.range; r >= 0 && static_cast<std::size_t>(r) < ranges.size();) {
      const RangeNode& node = ranges[static_cast<std::size_t>(r)];
      if (length + node.name.size() + 1 > kMaxMnemonicPath) break;
      length += node.name.size() + 1;
      path.push_back(&node.name);
      r = node.parent < r ? node.parent : -1;
    }
    text.reserve(length + address.name.size());
    for (auto it = path.rbegin(); it != path.rend(); ++it)
      text += **it + "/";
  }
  text += address.name;
  if (std::none_of(text.begin(), text.end(),
                   [](char c) { return c == '\r' || c == '\n' || c == '\t'; })) {
    return text;
  }
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
  }
  return out;
}

int reason_text(Reason reason) {
  switch (reason) {
    case Reason::None:
      return 0;
    case Reason::Range:
      return 1728;
    case Reason::BadAddress:
      return 1729;
    case Reason::Unreadable:
      return 1730;
    case Reason::Duplicate:
      return 1731;
    case Reason::Untyped:
      return 1732;
    case Reason::UnknownSize:
      return 1733;
    case Reason::VariableSize:
      return 1734;
    case Reason::Secured:
      return 1735;
    case Reason::Exists:
      return 1736;
    case Reason::NoRow:
      return 1737;
    case Reason::NoRoom:
      return 1738;
    case Reason::NotSelected:
      return 1739;
    case Reason::DisabledUntyped:
      return 1740;
  }
  return 0;
}

int outcome_text(Outcome outcome) {
  switch (outcome) {
    case Outcome::Added:
      return 1725;
    case Outcome::Updated:
      return 1726;
    case Outcome::Skipped:
      break;
  }
  return 1727;
}

std::optional<ObjectSize> object_size(const GroupAddress& address, Reason& why_not) {
  if (!address.datapoint) {
    why_not = Reason::Untyped;
    return std::nullopt;
  }
  const DatapointSize d = datapoint_size(address.datapoint->main);
  if (d.kind == SizeKind::Known) return d.size;
  why_not = d.kind == SizeKind::Variable ? Reason::VariableSize : Reason::UnknownSize;
  return std::nullopt;
}

knx::ObjectRow object_row(const GroupAddress& address, const ImportOptions& options,
                          const std::vector<RangeNode>& ranges) {
  knx::ObjectRow row;
  row.enable = address.secured ? "N" : "Y";
  row.source_address = options.source_address;
  row.destination_address = address.address;
  row.apci = options.apci;
  row.priority = options.priority;
  row.format = "None";
  row.extended = "N";
  row.retest = options.retest;
  row.on_command = options.on_command;
  row.on_change = options.on_change;
  row.on_timer = options.on_timer;
  row.bit_mode = "No";
  row.timeout = "0";
  row.mnemonic = mnemonic_of(address, options.with_path, ranges);
  Reason ignored = Reason::None;
  if (const std::optional<ObjectSize> size = object_size(address, ignored)) set_size(row, *size);
  return row;
}

MergeResult merge_into_table(std::vector<knx::ObjectRow> table, const Addresses& data,
                             const ImportOptions& options, int max_num_byte,
                             const std::vector<bool>& selected) {
  MergeResult result;
  if (table.size() < static_cast<std::size_t>(knx::kRowCount)) table.resize(knx::kRowCount);

  // The table's objects by address; the table ends at its first empty Source Add.
  std::size_t end = 0;
  std::unordered_map<std::uint16_t, std::size_t> existing;
  for (; end < table.size() && !knx::ends_table(table[end]); ++end) {
    const std::string_view dest = trim(table[end].destination_address);
    if (Is_Group_Address(dest) && Check_KNX_Address(dest, true, false) == 0) {
      existing.emplace(Encode_KNX_Address(dest, true), end);
    }
  }
  Places places(table, max_num_byte, options.start_position.value_or(0));
  // Rows after the end of the table that hold data (after a row left without Source Add) are not
  // the import's to overwrite: the new objects go in before them, and they move down.
  std::size_t tail = 0;
  for (std::size_t i = table.size(); i > end; --i) {
    if (holds_data(table[i - 1])) {
      tail = i - end;
      break;
    }
  }
  const std::size_t room = static_cast<std::size_t>(knx::kRowCount) - end - tail;
  std::vector<knx::ObjectRow> added_rows;

  auto changed = [&](std::size_t index) {
    const int row = static_cast<int>(index) + 1;
    if (result.first_changed == 0 || row < result.first_changed) result.first_changed = row;
    result.last_changed = std::max(result.last_changed, row);
  };
  // The lines in the file's order, though the addresses already in the table are merged first:
  // a row that moves gives up its old place before any new object is placed.
  std::vector<ImportLine> lines(data.addresses.size());
  auto set_line = [&](std::size_t i, Outcome outcome, Reason reason, std::string detail, int row) {
    const GroupAddress& a = data.addresses[i];
    lines[i] = {outcome, reason, a.address, a.name, std::move(detail), row};
  };
  auto is_selected = [&](std::size_t i) {
    return selected.empty() || (i < selected.size() && selected[i]);
  };

  std::vector<bool> is_new(data.addresses.size(), false);
  for (std::size_t i = 0; i < data.addresses.size(); ++i) {
    const GroupAddress& a = data.addresses[i];
    if (!is_selected(i)) {
      set_line(i, Outcome::Skipped, Reason::NotSelected,
               a.line > 0 ? "line " + std::to_string(a.line) : std::string(), 0);
      continue;
    }
    const auto it = existing.find(a.value);
    if (it == existing.end()) {
      is_new[i] = true;
      continue;
    }
    knx::ObjectRow& row = table[it->second];
    const int row_number = static_cast<int>(it->second) + 1;
    if (options.existing == ExistingChoice::Skip) {
      set_line(i, Outcome::Skipped, Reason::Exists, "row " + std::to_string(row_number),
               row_number);
      continue;
    }
    Reason untyped = Reason::None;
    const std::optional<ObjectSize> size = object_size(a, untyped);
    const std::string type = datapoint_detail(a);
    Reason reason = a.secured ? Reason::Secured : Reason::None;
    if (size) {
      int bit = -1;
      const std::optional<ObjectSize> old = row_size(row, bit);
      if (!old || *old != *size) {
        const auto place = places.move(it->second, *size);
        if (!place) {
          // Left as it stands, its name too.
          set_line(i, Outcome::Skipped, Reason::NoRoom, type, row_number);
          continue;
        }
        set_size(row, *size);
        set_place(row, *size, *place);
      }
    } else {
      reason = untyped;  // the name is updated, the size stays
    }
    row.mnemonic = mnemonic_of(a, options.with_path, data.ranges);
    // A Data Secure address is imported disabled, updated in place too.
    if (a.secured) row.enable = "N";
    changed(it->second);
    set_line(i, Outcome::Updated, reason, type, row_number);
  }

  for (std::size_t i = 0; i < data.addresses.size(); ++i) {
    if (!is_new[i]) continue;
    const GroupAddress& a = data.addresses[i];
    Reason untyped = Reason::None;
    const std::optional<ObjectSize> size = object_size(a, untyped);
    const std::string type = datapoint_detail(a);
    if (!size && options.untyped == UntypedChoice::Skip) {
      set_line(i, Outcome::Skipped, untyped, type, 0);
      continue;
    }
    if (added_rows.size() >= room) {
      set_line(i, Outcome::Skipped, Reason::NoRow, type, 0);
      continue;
    }
    knx::ObjectRow row = object_row(a, options, data.ranges);
    Reason reason = a.secured ? Reason::Secured : Reason::None;
    if (size) {
      const auto place = places.take(*size);
      if (!place) {
        set_line(i, Outcome::Skipped, Reason::NoRoom, type, 0);
        continue;
      }
      set_place(row, *size, *place);
    } else {
      // To be completed by hand: disabled, so that the check passes it over until then.
      row.enable = "N";
      row.length.clear();
      reason = Reason::DisabledUntyped;
    }
    const std::size_t index = end + added_rows.size();
    added_rows.push_back(std::move(row));
    existing.emplace(a.value, index);
    set_line(i, Outcome::Added, reason, type, static_cast<int>(index) + 1);
  }

  result.lines.reserve(data.addresses.size() + data.skipped.size());
  for (ImportLine& l : lines) {
    if (l.outcome == Outcome::Added) ++result.added;
    if (l.outcome == Outcome::Updated) ++result.updated;
    if (l.outcome == Outcome::Skipped) ++result.skipped;
    result.lines.push_back(std::move(l));
  }
  if (!added_rows.empty()) {
    // The rows from the end on: the new ones, then the tail moved down, then empty rows.
    std::vector<knx::ObjectRow> moved(
        std::make_move_iterator(table.begin() + static_cast<std::ptrdiff_t>(end)),
        std::make_move_iterator(table.begin() + static_cast<std::ptrdiff_t>(end + tail)));
    std::size_t i = end;
    for (knx::ObjectRow& r : added_rows)
      table[i++] = std::move(r);
    for (knx::ObjectRow& r : moved)
      table[i++] = std::move(r);
    for (; i < end + added_rows.size() + tail; ++i)
      table[i] = knx::ObjectRow();
    changed(end);
    changed(end + added_rows.size() + tail - 1);
  }

  for (const Skipped& s : data.skipped) {
    ImportLine line;
    line.outcome = Outcome::Skipped;
    line.reason = reason_of(s.reason);
    line.name = s.what;
    line.detail = s.detail;
    if (s.line > 0)
      line.detail += (line.detail.empty() ? "" : ", ") + ("line " + std::to_string(s.line));
    // A range row is no address: it is reported, not counted among the skipped addresses.
    if (s.reason != SkipReason::Range) ++result.skipped;
    result.lines.push_back(std::move(line));
  }
  result.table = std::move(table);
  return result;
}

}  // namespace orv::ets
