/*
 * Turns the places written in KNX object rows and Modbus request rows into ranges of bits, counted
 * from bit 0 of byte 0, and derives findings from how those ranges meet. build_data_area collects
 * items, KNX first, then read, then write, and records where each group ends. KNX items are
 * grouped by identical range into Shared findings, and intersecting groups are paired as
 * PartialOverlap. Intersecting read items become DoubleFill. On master types, items that touch
 * nothing on the other side become Unlinked. UsedBits keeps a per-bit count of placed ranges.
 * assign marks every unselected row, then places the chosen rows lowest-first, marking each as it
 * goes.
 */
#include "core/area/data_area.h"

#include <algorithm>
#include <numeric>

#include "core/grid/enable_cell.h"
#include "core/modbus/modbus_check.h"

namespace orv::area {

namespace {

// Example: Position 2, first bit 3, 4 bits gives bits 19..22.
BitRange range_at(int64_t position, int64_t first_bit, int64_t bit_count) {
  const int64_t first = position * 8 + first_bit;
  return {first, first + bit_count - 1};
}

void add_knx_items(const Sources& s, std::vector<Item>& out) {
  // `row` counts every row up to the table's end, disabled ones included, while `shown` counts
  // only enabled rows. With rows 1 and 3 enabled and row 2 disabled, row 3 has shown 2.
  int row = 0;
  int shown = 0;  // the N column's number
  for (const knx::ObjectRow& o : s.knx) {
    ++row;
    if (knx::ends_table(o)) break;
    if (!knx::is_enabled(o)) continue;
    // Incremented before the place is read, so an enabled row with unreadable place cells still
    // takes a number.
    ++shown;
    const std::optional<knx::ObjectPlace> place = knx::object_place(o);
    if (!place) continue;
    const knx::ObjectSpan span = place->span();
    out.push_back({{Table::Knx, row, shown},
                   range_at(place->position, span.first_bit, span.bit_count),
                   place->bit_number >= 0,
                   o.mnemonic});
  }
}

void add_request_items(const std::vector<ModbusRequest>& rows, ModbusMaster master, ModbusList list,
                       std::vector<Item>& out) {
  const Table table = list == ModbusList::Read ? Table::Read : Table::Write;
  // Rows past modbus_table_length are never looked at.
  const std::size_t n = modbus_table_length(rows, master);
  for (std::size_t i = 0; i < n; ++i) {
    const ModbusRequest& r = rows[i];
    if (!is_enabled_cell(r.enable)) continue;
    const std::optional<RequestPlace> place = modbus_request_place(r, master, list);
    if (!place) continue;
    const RequestSpan span = place->span();
    // No N-column number is given, so RowRef::shown() falls back to the row.
    out.push_back({{table, static_cast<int>(i) + 1},
                   range_at(place->position, span.first_bit, span.bit_count),
                   place->bits,
                   r.mnemonic});
  }
}

// Gives a valid range only for ranges that intersect, which every caller has already ensured.
BitRange intersection(const BitRange& a, const BitRange& b) {
  return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

// Indices of `items` in [begin, end) ordered by range, then by row.
std::vector<std::size_t> by_range(const std::vector<Item>& items, std::size_t begin,
                                  std::size_t end) {
  std::vector<std::size_t> order(end - begin);
  std::iota(order.begin(), order.end(), begin);
  // The row comparison breaks ties, so the order is the same on every run.
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const Item& a = items[x];
    const Item& b = items[y];
    if (a.bits.first != b.bits.first) return a.bits.first < b.bits.first;
    if (a.bits.last != b.bits.last) return a.bits.last < b.bits.last;
    return a.ref.row < b.ref.row;
  });
  return order;
}

Finding pair(FindingKind kind, const Item& x, const Item& y, const BitRange& bits) {
  // The lower row always becomes `a`, so findings read lower row first and can be sorted by `a`.
  const bool x_first = x.ref.row <= y.ref.row;
  return {kind, x_first ? x.ref : y.ref, x_first ? y.ref : x.ref, bits};
}

// KNX objects: identical ranges are shared, intersecting different ranges overlap partially.
void knx_findings(const std::vector<Item>& items, std::size_t end, std::vector<Finding>& warnings,
                  std::vector<Finding>& shared) {
  const std::vector<std::size_t> order = by_range(items, 0, end);
  // Groups of identical ranges: [group_begin[g], group_begin[g + 1]) of `order`.
  std::vector<std::size_t> group_begin;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Ranges are sorted by first and then last bit, so equal ranges are adjacent. A group starts
    // wherever the range changes.
    if (i == 0 || !(items[order[i]].bits == items[order[i - 1]].bits)) group_begin.push_back(i);
  }
  group_begin.push_back(order.size());
  const std::size_t groups = group_begin.size() - 1;
  for (std::size_t g = 0; g < groups; ++g) {
    const Item& first = items[order[group_begin[g]]];
    // Each other member is paired only with the group's first, so a group of three gives two
    // Shared findings, not three.
    for (std::size_t k = group_begin[g] + 1; k < group_begin[g + 1]; ++k)
      shared.push_back(pair(FindingKind::Shared, first, items[order[k]], first.bits));
    // Later groups start at or after this one; those starting within it intersect it.
    for (std::size_t h = g + 1; h < groups; ++h) {
      const Item& other = items[order[group_begin[h]]];
      // Groups are ordered by first bit, so once one starts past this group's end, every later one
      // does too.
      if (other.bits.first > first.bits.last) break;
      const BitRange both = intersection(first.bits, other.bits);
      // Every member of one group is paired with every member of the other, so groups of 2 and 3
      // give 6 PartialOverlap warnings.
      for (std::size_t x = group_begin[g]; x < group_begin[g + 1]; ++x) {
        for (std::size_t y = group_begin[h]; y < group_begin[h + 1]; ++y) {
          warnings.push_back(
              pair(FindingKind::PartialOverlap, items[order[x]], items[order[y]], both));
        }
      }
    }
  }
}

// Modbus read requests: any two whose ranges intersect fill the same bits.
void double_fills(const std::vector<Item>& items, std::size_t begin, std::size_t end,
                  std::vector<Finding>& warnings) {
  // The caller passes only the read items; write requests never get a double-fill check.
  const std::vector<std::size_t> order = by_range(items, begin, end);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Item& a = items[order[i]];
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      const Item& b = items[order[j]];
      // Unlike KNX objects, identical read ranges count as a double fill too. Each intersecting
      // pair is reported once.
      if (b.bits.first > a.bits.last) break;
      warnings.push_back(pair(FindingKind::DoubleFill, a, b, intersection(a.bits, b.bits)));
    }
  }
}

// The union of the ranges of items [begin, end), as sorted disjoint ranges.
std::vector<BitRange> merged(const std::vector<Item>& items, std::size_t begin, std::size_t end) {
  std::vector<BitRange> ranges;
  for (std::size_t i = begin; i < end; ++i)
    ranges.push_back(items[i].bits);
  std::sort(ranges.begin(), ranges.end(),
            [](const BitRange& a, const BitRange& b) { return a.first < b.first; });
  std::vector<BitRange> out;
  for (const BitRange& r : ranges) {
    // Adjacent ranges merge as well as overlapping ones: 0..7 and 8..15 become 0..15.
    if (!out.empty() && r.first <= out.back().last + 1) {
      out.back().last = std::max(out.back().last, r.last);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

bool touches(const std::vector<BitRange>& sorted, const BitRange& r) {
  // The first range that ends at or after r.first.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), r.first,
                             [](const BitRange& x, int64_t bit) { return x.last < bit; });
  // Example: with {0..7, 16..23} and r = 10..12, the search lands on 16..23, and 16 > 12 gives
  // false.
  return it != sorted.end() && it->first <= r.last;
}

std::string row_text(const RowRef& ref) {
  // Uses shown(), so KNX rows are named by their N-column number.
  return std::string(table_name(ref.table)) + " row " + std::to_string(ref.shown());
}

std::string range_text(const BitRange& r) {
  return byte_bit(r.first) + ".." + byte_bit(r.last);
}

template <class Row, class PlaceOf, class Apply>
Assignment assign(std::span<Row> table, std::size_t table_length, std::span<const int> rows,
                  int area_bytes, PlaceOf place_of, Apply apply) {
  Assignment out;
  // Order and duplicates in `rows` are dropped: {5, 2, 5} becomes {2, 5}.
  std::vector<int> chosen(rows.begin(), rows.end());
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());

  // Only unselected rows are marked at first, so a chosen row's old place counts as free.
  UsedBits used(area_bytes);
  for (std::size_t i = 0; i < table_length; ++i) {
    const int row = static_cast<int>(i) + 1;
    if (std::binary_search(chosen.begin(), chosen.end(), row)) continue;
    if (const auto p = place_of(table[i])) used.mark(p->range);
  }
  for (int row : chosen) {
    // Row 0, negative rows and rows past the table's length are reported as no_size.
    if (row < 1 || static_cast<std::size_t>(row) > table_length) {
      out.no_size.push_back(row);
      continue;
    }
    Row& r = table[static_cast<std::size_t>(row - 1)];
    const auto p = place_of(r);
    if (!p) {
      out.no_size.push_back(row);
      continue;
    }
    // Only the old range's size and the bit mode carry over; its old start is ignored.
    const std::optional<int64_t> first = used.lowest_free(p->range.size(), p->bit_mode);
    if (!first) {
      out.no_room.push_back(row);
      continue;
    }
    const BitRange placed{*first, *first + p->range.size() - 1};
    // Marking before the next chosen row keeps two chosen rows from getting the same bits. Rows go
    // in ascending order, so a lower row gets the lower place.
    used.mark(placed);
    apply(r, *first);
    out.placed.push_back(row);
  }
  return out;
}

// A row's range with its place's start taken away: what Assign positions moves.
struct Movable {
  // Its size is all that assign uses.
  BitRange range;
  bool bit_mode = false;
};

}  // namespace

std::string_view table_name(Table table) {
  switch (table) {
    case Table::Knx:
      return "knx";
    case Table::Read:
      return "read";
    case Table::Write:
      return "write";
  }
  // Reached only for a value outside the enum.
  return "knx";
}

// An exact, case-sensitive match against table_name; any other text gives nothing.
std::optional<Table> table_from_name(std::string_view name) {
  for (Table t : {Table::Knx, Table::Read, Table::Write}) {
    if (table_name(t) == name) return t;
  }
  return std::nullopt;
}

std::string_view finding_name(FindingKind kind) {
  switch (kind) {
    case FindingKind::PartialOverlap:
      return "partial-overlap";
    case FindingKind::DoubleFill:
      return "double-fill";
    case FindingKind::Shared:
      return "shared";
    case FindingKind::Unlinked:
      return "unlinked";
  }
  // Reached only for a value outside the enum.
  return "shared";
}

int DataArea::area_bytes(Table table) const {
  for (const Area& a : areas) {
    if (a.table == table) return a.bytes;
  }
  // 0 when the model has no area for the table, for example read on a type without a Modbus
  // master.
  return 0;
}

std::size_t DataArea::warning_count() const {
  return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                [](const Finding& f) { return f.warning(); }));
}

std::vector<BitRange> DataArea::warned_bits(Table table) const {
  std::vector<BitRange> bits;
  for (const Finding& f : findings) {
    // Filters on `a` alone; warnings always pair two rows of one table.
    if (f.warning() && f.a.table == table) bits.push_back(f.bits);
  }
  return bits;
}

DataArea build_data_area(const Sources& s) {
  DataArea area;
  // The KNX area is always listed; the read and write areas are listed only when Modbus requests
  // are present.
  area.areas.push_back({Table::Knx, s.knx_area_bytes});
  add_knx_items(s, area.items);
  // knx_end and read_end slice `items` for the later passes. Without Modbus both equal the item
  // count.
  const std::size_t knx_end = area.items.size();
  std::size_t read_end = knx_end;
  if (s.modbus) {
    area.areas.push_back({Table::Read, kModbusDataAreaBytes});
    area.areas.push_back({Table::Write, kModbusDataAreaBytes});
    add_request_items(s.modbus->read, s.master, ModbusList::Read, area.items);
    read_end = area.items.size();
    add_request_items(s.modbus->write, s.master, ModbusList::Write, area.items);
  }

  std::vector<Finding> warnings;
  std::vector<Finding> shared;
  knx_findings(area.items, knx_end, warnings, shared);
  if (s.modbus) double_fills(area.items, knx_end, read_end, warnings);
  // Dereferences `b`; this is valid because only pair findings are sorted here, never Unlinked
  // ones.
  auto by_rows = [](const Finding& x, const Finding& y) {
    if (x.a.table != y.a.table) return x.a.table < y.a.table;
    if (x.a.row != y.a.row) return x.a.row < y.a.row;
    return x.b->row < y.b->row;
  };
  std::sort(warnings.begin(), warnings.end(), by_rows);
  std::sort(shared.begin(), shared.end(), by_rows);
  area.findings = std::move(warnings);
  // Warnings come first and shared findings next; unlinked findings are appended after both.
  area.findings.insert(area.findings.end(), shared.begin(), shared.end());

  if (s.modbus) {
    // Read and write requests are merged together, so a KNX object is linked if it meets either
    // list. Without Modbus no Unlinked findings are made.
    const std::vector<BitRange> requests = merged(area.items, knx_end, area.items.size());
    const std::vector<BitRange> objects = merged(area.items, 0, knx_end);
    for (std::size_t i = 0; i < area.items.size(); ++i) {
      const Item& item = area.items[i];
      if (!touches(i < knx_end ? requests : objects, item.bits)) {
        area.findings.push_back({FindingKind::Unlinked, item.ref, std::nullopt, item.bits});
      }
    }
  }
  return area;
}

const Item* find_item(const DataArea& area, const RowRef& ref) {
  for (const Item& item : area.items) {
    // Compares by table and row only, since RowRef's == ignores `number`.
    if (item.ref == ref) return &item;
  }
  return nullptr;
}

std::string byte_bit(int64_t bit) {
  // Example: bit 99 gives "12.3".
  return std::to_string(bit / 8) + "." + std::to_string(bit % 8);
}

std::string finding_text(const Finding& f) {
  switch (f.kind) {
    case FindingKind::PartialOverlap:
      return "partial overlap: " + row_text(f.a) + " and " + row_text(*f.b) + " both use " +
             range_text(f.bits);
    case FindingKind::DoubleFill:
      return "double fill: " + row_text(f.a) + " and " + row_text(*f.b) + " both fill " +
             range_text(f.bits);
    case FindingKind::Shared:
      return "shared: " + row_text(f.a) + " and " + row_text(*f.b) + " use the same " +
             range_text(f.bits);
    case FindingKind::Unlinked:
      return "unlinked: " + row_text(f.a) + " (" + range_text(f.bits) + ") touches no " +
             (f.a.table == Table::Knx ? "Modbus request" : "KNX object");
  }
  return {};
}

UsedBits::UsedBits(int area_bytes)
    : bytes_(std::max(area_bytes, 0)), used_(static_cast<std::size_t>(bytes_) * 8, 0) {}

void UsedBits::mark(const BitRange& range) {
  const auto total = static_cast<int64_t>(used_.size());
  // The parts of the range before bit 0 or past the area are ignored. Counts add up, so
  // overlapping marks stack.
  for (int64_t b = std::max<int64_t>(range.first, 0); b <= range.last && b < total; ++b)
    ++used_[static_cast<std::size_t>(b)];
}

void UsedBits::release(const BitRange& range) {
  const auto total = static_cast<int64_t>(used_.size());
  for (int64_t b = std::max<int64_t>(range.first, 0); b <= range.last && b < total; ++b) {
    std::uint32_t& count = used_[static_cast<std::size_t>(b)];
    // A count never drops below zero, so releasing bits that were never marked changes nothing.
    if (count > 0) --count;
  }
}

bool UsedBits::used(int64_t bit) const {
  return bit >= 0 && bit < static_cast<int64_t>(used_.size()) &&
         used_[static_cast<std::size_t>(bit)] != 0;
}

std::optional<int64_t> UsedBits::lowest_free(int64_t bit_count, bool bit_mode) const {
  // A size of zero or less finds nothing.
  if (bit_count <= 0) return std::nullopt;
  const auto total = static_cast<int64_t>(used_.size());
  const int64_t step = bit_mode ? 1 : 8;
  // Byte mode moves the start in whole bytes. A bit-mode range of fewer than 8 bits may not cross
  // a byte boundary.
  const bool within_byte = bit_mode && bit_count < 8;
  int64_t start = 0;
  while (start + bit_count <= total) {
    // Example: start 6 with 4 bits would cross into the next byte, so the search jumps to 8.
    if (within_byte && start % 8 + bit_count > 8) {
      start = (start / 8 + 1) * 8;
      continue;
    }
    int64_t b = start;
    while (b < start + bit_count && used_[static_cast<std::size_t>(b)] == 0)
      ++b;
    if (b == start + bit_count) return start;
    // The used bit b rules out every start up to it.
    start = (b + 1 + step - 1) / step * step;
  }
  // Returned when no start leaves room for bit_count bits before the end of the area.
  return std::nullopt;
}

std::optional<int64_t> lowest_free_range(std::span<const BitRange> used, int area_bytes,
                                         int64_t bit_count, bool bit_mode) {
  // A fresh UsedBits is built on each call; nothing is kept between calls.
  UsedBits bits(area_bytes);
  for (const BitRange& r : used)
    bits.mark(r);
  return bits.lowest_free(bit_count, bit_mode);
}

Assignment assign_knx_positions(std::span<knx::ObjectRow> table, std::span<const int> rows,
                                int area_bytes) {
  std::size_t length = 0;
  // The table ends at the first row for which ends_table holds.
  while (length < table.size() && !knx::ends_table(table[length]))
    ++length;
  auto place_of = [](const knx::ObjectRow& o) -> std::optional<Movable> {
    // Disabled rows and unreadable places give nothing. Unselected ones are not marked; selected
    // ones go to no_size.
    if (!knx::is_enabled(o)) return std::nullopt;
    const auto p = knx::object_place(o);
    if (!p) return std::nullopt;
    const knx::ObjectSpan span = p->span();
    return Movable{range_at(p->position, span.first_bit, span.bit_count), p->bit_number >= 0};
  };
  auto apply = [](knx::ObjectRow& o, int64_t first) {
    o.position = std::to_string(first / 8);
    // When the bit_mode cell equals "NO" by equals_upper, only Position changes; otherwise the
    // cell gets the bit within the byte. Example: bit 19 writes Position "2" and bit "3".
    if (!equals_upper(o.bit_mode, "NO")) o.bit_mode = std::to_string(first % 8);
  };
  return assign(table, length, rows, area_bytes, place_of, apply);
}

Assignment assign_modbus_positions(std::vector<ModbusRequest>& table, ModbusMaster master,
                                   ModbusList list, std::span<const int> rows, int area_bytes) {
  const std::size_t length = modbus_table_length(table, master);
  auto place_of = [&](const ModbusRequest& r) -> std::optional<Movable> {
    if (!is_enabled_cell(r.enable)) return std::nullopt;
    const auto p = modbus_request_place(r, master, list);
    if (!p) return std::nullopt;
    const RequestSpan span = p->span();
    return Movable{range_at(p->position, span.first_bit, span.bit_count), p->bits};
  };
  auto apply = [&](ModbusRequest& r, int64_t first) {
    r.position = std::to_string(first / 8);
    // The Start Bit is rewritten only for requests that modbus_bit_request counts as bit requests.
    if (modbus_bit_request(list, r.type)) r.bit = std::to_string(first % 8);
  };
  return assign(std::span<ModbusRequest>(table), length, rows, area_bytes, place_of, apply);
}

}  // namespace orv::area
