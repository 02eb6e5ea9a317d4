// From group addresses to KNX objects: the size of each datapoint type, the row of the KNX access
// table an address becomes with the user's import defaults, the place in the data area, and the
// merge into the table (re-import never duplicates, capacity is reported by name).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ets/group_addresses.h"
#include "core/knx/knx_access.h"

namespace orv::ets {

// How much data an object carries: bits (1, 2 or 4: bit mode) or bytes.
struct ObjectSize {
  bool bit_mode = false;
  int length = 0;  // bits in bit mode, bytes otherwise
  // Bytes the object covers from bit `bit` of its position.
  int bytes_from(int bit) const { return bit_mode ? (bit + length + 7) / 8 : length; }
  bool operator==(const ObjectSize&) const = default;
};

enum class SizeKind { Known, Variable, Unknown };

// The size of a datapoint type's value by its main number; `kind` says when there is none
// (variable length: main 24 and 28; unknown: any main number not in the table).
struct DatapointSize {
  SizeKind kind = SizeKind::Unknown;
  ObjectSize size;
};
DatapointSize datapoint_size(int main);

enum class UntypedChoice { Skip, Disabled };
enum class ExistingChoice { Skip, Update };

// What the exports do not carry, and how the import treats what does not map.
struct ImportOptions {
  std::string source_address = "1.1.200";  // the gateway's own individual address by default
  std::string apci = "Write";
  std::string priority = "Low";
  std::string retest = "N";
  std::string on_command = "N";
  std::string on_change = "Y";
  std::string on_timer = "N";
  bool with_path = false;  // Mnemonic "Lighting/Ground floor/Hall ceiling on/off"
  UntypedChoice untyped = UntypedChoice::Skip;
  ExistingChoice existing = ExistingChoice::Skip;
  // No new object is placed below this byte; none: the lowest free place of the whole area.
  std::optional<int> start_position;
};

// The gateway's own individual address (KNX_ID_DEV of ParGen.xml, its default when the document
// or the element is absent): the default Source Address of imported objects.
std::string gateway_address(const std::filesystem::path& par_gen, ProductType type);

// The Mnemonic of an address: its name, with the path of its ranges (from `ranges`, the file's
// Addresses::ranges) before it when asked, line breaks and tabs made blanks. A path of more than
// kMaxMnemonicPath bytes keeps its innermost ranges: ranges nest to any depth in a stranger's file.
constexpr std::size_t kMaxMnemonicPath = 512;
std::string mnemonic_of(const GroupAddress& address, bool with_path,
                        const std::vector<RangeNode>& ranges = {});

enum class Outcome { Added, Updated, Skipped };

// Why an address was imported the way it was, or skipped. Each has a text (reason_text).
enum class Reason {
  None,
  Range,            // a range row of the file
  BadAddress,       // not a valid group address
  Unreadable,       // a row of the file that cannot be read
  Duplicate,        // the same address again in the file
  Untyped,          // no datapoint type
  UnknownSize,      // a datapoint type of no known size
  VariableSize,     // a datapoint type of variable length
  Secured,          // imported disabled: a Data Secure address
  Exists,           // already in the table (skip chosen)
  NoRow,            // the table holds 1024 objects
  NoRoom,           // no room left in the data area
  NotSelected,      // left unchecked in the preview
  DisabledUntyped,  // imported disabled, Length to be completed by hand
};

// The reason a reader's skipped row is reported with.
Reason reason_of(SkipReason reason);
// The text number of a reason (texts 1728 to 1740); 0 for Reason::None.
int reason_text(Reason reason);
// The text number of an outcome: "added" 1725, "updated" 1726, "skipped" 1727.
int outcome_text(Outcome outcome);

struct ImportLine {
  Outcome outcome = Outcome::Skipped;
  Reason reason = Reason::None;
  std::string address;  // as in the file ("" for a row that has none)
  std::string name;
  std::string detail;  // the type ("DPT 24"), the file line ("line 7"), the range ("1/2/-")
  int row = 0;         // table row written (1-based), 0 when none
};

struct MergeResult {
  std::vector<knx::ObjectRow> table;  // the whole table after the import
  std::vector<ImportLine> lines;      // one per address of the file and per finding
  int added = 0;
  int updated = 0;
  int skipped = 0;
  int first_changed = 0;  // rows first_changed..last_changed (1-based) changed; 0 when none
  int last_changed = 0;
};

// Merges `data` into `table` (the window's rows, row 1 first; shorter tables are filled with
// reset rows up to knx::kRowCount). `selected[i]` false leaves addresses[i] out (empty: all).
// An address already in the table (its Dest/Group encodes to the same value) is skipped or has
// its name and size updated (a Data Secure one disabled); two of the same address in the file were
// already reported by the reader. The addresses already in the table are merged first: an updated
// row whose size changed takes the lowest free place for its new size, its own old place counting
// as free; one that finds none is left as it stands (name too) and keeps its place. Then the new
// objects go after the table's last row, each at the lowest free place of the data area that fits
// it, by the rule Assign positions follows (area::UsedBits): the places of the table's enabled
// objects and of those placed before it are taken, a byte object takes whole free bytes, a bit
// object free bits (packed into partly used bytes; fewer than 8 within one byte). No two enabled
// objects end up sharing a bit that did not share it before.
MergeResult merge_into_table(std::vector<knx::ObjectRow> table, const Addresses& data,
                             const ImportOptions& options, int max_num_byte,
                             const std::vector<bool>& selected = {});

// The row an address becomes, Position and Bit Mode not yet placed; nothing when untyped.
std::optional<ObjectSize> object_size(const GroupAddress& address, Reason& why_not);
knx::ObjectRow object_row(const GroupAddress& address, const ImportOptions& options,
                          const std::vector<RangeNode>& ranges = {});

}  // namespace orv::ets
