// The group-address readers (CSV and XML exports; a zip archive goes to the project reader) on
// raw bytes, then the merge into an empty KNX table and, in update mode, into a table that
// already holds some of the addresses at places the input chooses. Never a crash; every address
// read is a valid group address whose text encodes to its value, each value once; the rows the
// merge writes into an empty table pass the KNX Access window's check; and no two enabled
// objects share a bit after the merge unless they shared it before.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "core/area/data_area.h"
#include "core/ets/group_addresses.h"
#include "core/ets/knx_import.h"
#include "core/formats/formats.h"
#include "core/text/text_table.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_ets_import: %s\n", what);
  __builtin_trap();
}

// The enabled KNX objects' bit ranges by row (0-based).
std::map<std::size_t, orv::area::BitRange> places(const std::vector<orv::knx::ObjectRow>& table,
                                                  int area_bytes) {
  orv::area::Sources sources;
  sources.knx = table;
  sources.knx_area_bytes = area_bytes;
  std::map<std::size_t, orv::area::BitRange> out;
  for (const orv::area::Item& item : orv::area::build_data_area(sources).items) {
    if (item.ref.table == orv::area::Table::Knx)
      out.emplace(static_cast<std::size_t>(item.ref.row - 1), item.bits);
  }
  return out;
}

// A table holding every other address read, at places and sizes taken from the input's bytes
// (overlapping ones too), then the merge in update mode: two objects that share a bit after it
// are two rows that were in the table and shared that bit before.
void merge_into_a_filled_table(const orv::ets::Addresses& data, std::string_view bytes) {
  constexpr int kAreaBytes = 64;  // small: places run out, rows must stay put
  std::vector<orv::knx::ObjectRow> table;
  for (std::size_t i = 0; i < data.addresses.size() && table.size() < 200; i += 2) {
    const auto b = static_cast<unsigned char>(bytes.empty() ? 0 : bytes[i % bytes.size()]);
    orv::knx::ObjectRow row =
        orv::ets::object_row(data.addresses[i], orv::ets::ImportOptions{}, data.ranges);
    row.enable = (b & 0x80) != 0 ? "N" : "Y";
    row.position = std::to_string(b % kAreaBytes);
    row.bit_mode = (b & 0x40) != 0 ? std::to_string(b % 8) : std::string("No");
    row.length = std::to_string((b & 0x40) != 0 ? 1 + b % 4 : 1 + b % 4 * 2);
    table.push_back(std::move(row));
  }
  const std::size_t before_rows = table.size();
  const auto before = places(table, kAreaBytes);
  orv::ets::ImportOptions options;
  options.existing = orv::ets::ExistingChoice::Update;
  options.untyped = orv::ets::UntypedChoice::Disabled;
  const orv::ets::MergeResult merged = orv::ets::merge_into_table(table, data, options, kAreaBytes);
  const auto after = places(merged.table, kAreaBytes);
  auto shared_before = [&](std::size_t a, std::size_t b, int64_t bit) {
    if (a >= before_rows || b >= before_rows) return false;
    const auto pa = before.find(a);
    const auto pb = before.find(b);
    return pa != before.end() && pb != before.end() && pa->second.first <= bit &&
           bit <= pa->second.last && pb->second.first <= bit && bit <= pb->second.last;
  };
  for (auto a = after.begin(); a != after.end(); ++a) {
    for (auto b = std::next(a); b != after.end(); ++b) {
      if (!a->second.intersects(b->second)) continue;
      const int64_t first = std::max(a->second.first, b->second.first);
      const int64_t last = std::min(a->second.last, b->second.last);
      for (int64_t bit = first; bit <= last; ++bit)
        check(shared_before(a->first, b->first, bit), "two objects put on the same bit");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const orv::ets::ReadResult read = orv::ets::read_export(bytes, std::string("pw"));
  if (!read.ok()) {
    check(!read.message.empty(), "a failure without a message");
    return 0;
  }
  std::set<std::uint16_t> seen;
  for (const orv::ets::GroupAddress& a : read.data.addresses) {
    check(orv::Check_KNX_Address(a.address, true, false) == 0, "an address that is not valid");
    check(orv::Encode_KNX_Address(a.address, true) == a.value, "text and value disagree");
    check(seen.insert(a.value).second, "an address twice");
  }
  orv::ets::ImportOptions options;
  options.untyped =
      (size % 2) != 0 ? orv::ets::UntypedChoice::Disabled : orv::ets::UntypedChoice::Skip;
  options.with_path = (size % 3) == 0;
  const orv::ets::MergeResult merged = orv::ets::merge_into_table({}, read.data, options, 1439);
  check(merged.added + merged.skipped >= static_cast<int>(read.data.addresses.size()),
        "an address neither added nor skipped");
  static const orv::TextTable texts;
  check(orv::knx::Controllo_dati(merged.table, 4, '.', texts).empty(),
        "imported rows the window refuses");
  merge_into_a_filled_table(read.data, bytes);
  return 0;
}
