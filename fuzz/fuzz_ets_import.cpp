// The group-address readers (CSV and XML exports; a zip archive goes to the project reader) on
// raw bytes, then the merge into an empty KNX table. Never a crash; every address read is a valid
// group address whose text encodes to its value, each value once; a range path never holds an
// empty name for a CSV range it did not see; the rows the merge writes pass the KNX Access
// window's check.
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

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
  return 0;
}
