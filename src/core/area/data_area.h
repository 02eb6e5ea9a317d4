// The gateway's data area as the configuration fills it. Every enabled KNX object and every
// enabled Modbus request names a place in it (Position plus a bit number or Start Bit); this model
// turns those cells into ranges of bits, counted from bit 0 of byte 0, and finds what a typing
// slip does: two KNX objects that overlap without sharing the same data, two Modbus read requests
// whose slaves write the same bytes, and objects or requests that nothing on the other side reads
// or writes.
//
// The KNX objects share one area of Max_Num_Byte bytes. On the Modbus master types (1, 1001, 3,
// 1003) the read requests fill the read area (NByte_IN) and the write requests take from the write
// area (NByte_OUT). Sizes come from the same functions as the windows' end-of-area checks
// (knx::object_span, modbus_request_span).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/product/product.h"

namespace orv::area {

// The three tables that place data: the KNX objects and the two Modbus request lists.
enum class Table { Knx, Read, Write };

// "knx", "read", "write": the names the command-line tool uses.
std::string_view table_name(Table table);
std::optional<Table> table_from_name(std::string_view name);

// A range of bits, both ends included.
struct BitRange {
  int64_t first = 0;
  int64_t last = -1;

  int64_t size() const { return last - first + 1; }
  bool intersects(const BitRange& o) const { return first <= o.last && o.first <= last; }
  bool operator==(const BitRange&) const = default;
};

// One row of a table: `row` is the grid row (1-based); `number` the number the table's N column
// shows for it, which messages use (the KNX window numbers only its enabled rows; 0: `row`).
struct RowRef {
  Table table = Table::Knx;
  int row = 0;
  int number = 0;

  int shown() const { return number > 0 ? number : row; }
  bool operator==(const RowRef& o) const { return table == o.table && row == o.row; }
};

// An enabled row whose place could be read: its range, whether it is a bit-mode object or a bit
// request (drawn inside its byte), and its mnemonic.
struct Item {
  RowRef ref;
  BitRange bits;
  bool bit_mode = false;
  std::string mnemonic;
};

struct Area {
  Table table = Table::Knx;
  int bytes = 0;
};

enum class FindingKind {
  PartialOverlap,  // two KNX objects whose ranges intersect but differ: a warning
  DoubleFill,      // two Modbus read requests whose ranges intersect: a warning
  Shared,          // two KNX objects with the same range (a command and its status): listed
  Unlinked,        // a KNX object no request touches, or a request no object touches: listed
};

// "partial-overlap", "double-fill", "shared", "unlinked".
std::string_view finding_name(FindingKind kind);

struct Finding {
  FindingKind kind = FindingKind::Shared;
  RowRef a;
  std::optional<RowRef> b;  // none for Unlinked
  BitRange bits;            // the bits both use (Unlinked: the row's own range)

  bool warning() const {
    return kind == FindingKind::PartialOverlap || kind == FindingKind::DoubleFill;
  }
};

struct DataArea {
  std::vector<Area> areas;        // knx, and read and write on the Modbus master types
  std::vector<Item> items;        // knx rows first, then read, then write, each in row order
  std::vector<Finding> findings;  // warnings first, then shared, then unlinked

  int area_bytes(Table table) const;
  std::size_t warning_count() const;
  // The bits of the warnings in `table` (what a view hatches).
  std::vector<BitRange> warned_bits(Table table) const;
};

// What the model is built from: the rows as the windows hold them (row 1 first). `modbus` is
// null on the types without a Modbus master; `knx_area_bytes` is the KNX window's Max_Num_Byte.
struct Sources {
  std::span<const knx::ObjectRow> knx;
  int knx_area_bytes = 1439;
  const ModbusAccess* modbus = nullptr;
  ModbusMaster master = ModbusMaster::Rtu;
};

// Every table stops at its first row with an empty key cell (the rows after it are not saved);
// disabled rows and rows whose place cells the windows' checks would refuse have no range. A range
// that runs past the end of its area is kept as it is (the window's check refuses it on OK).
DataArea build_data_area(const Sources& sources);

// The first item in `items` of `ref`, or null.
const Item* find_item(const DataArea& area, const RowRef& ref);

// One line per finding, for the command-line tool and the window's question: "partial overlap:
// knx row 3 and knx row 5 share bits 16.0..17.7", with byte.bit numbers.
std::string finding_text(const Finding& finding);
// "12.3": the byte and the bit of bit `bit`.
std::string byte_bit(int64_t bit);

// ---- free places --------------------------------------------------------------------------------

// The bits of one area that are in use.
// The bits of an area and how many placed ranges hold each: the one placement rule of Assign
// positions and of the import.
class UsedBits {
 public:
  explicit UsedBits(int area_bytes);
  int area_bytes() const { return bytes_; }
  // Marks the part of `range` that lies within the area.
  void mark(const BitRange& range);
  // Takes back a `range` marked before (its bits stay used where another range holds them too).
  void release(const BitRange& range);
  bool used(int64_t bit) const;
  // The lowest first bit of `bit_count` free bits in a row, within the area: on a byte boundary
  // unless `bit_mode`, where any free bit may start it (bits packed into partly used bytes); a
  // bit-mode range of fewer than 8 bits lies within one byte.
  std::optional<int64_t> lowest_free(int64_t bit_count, bool bit_mode) const;

 private:
  int bytes_;
  std::vector<std::uint32_t> used_;
};

// The lowest free range that fits: the first bit of `bit_count` bits that intersect none of
// `used`, within an area of `area_bytes` bytes, on a byte boundary unless `bit_mode`. Nothing
// when no such range is left.
std::optional<int64_t> lowest_free_range(std::span<const BitRange> used, int area_bytes,
                                         int64_t bit_count, bool bit_mode);

// What Assign positions did.
struct Assignment {
  std::vector<int> placed;   // rows that got a place (their cells may have changed)
  std::vector<int> no_room;  // rows for which the area had no room left: unchanged
  std::vector<int> no_size;  // disabled, past the end of the table, or a size the check refuses
};

// Gives each of `rows` (1-based, any order; taken in row order) the lowest free range that fits
// its size in its table, the ranges of every other row of that table staying as they are. KNX
// objects: Position, and the bit number of bit-mode objects; requests: Position, and the Start Bit
// of bit requests. A row that finds no room keeps its cells and is named in no_room; a selected
// row without a size is left alone and named in no_size.
Assignment assign_knx_positions(std::span<knx::ObjectRow> table, std::span<const int> rows,
                                int area_bytes);
Assignment assign_modbus_positions(std::vector<ModbusRequest>& table, ModbusMaster master,
                                   ModbusList list, std::span<const int> rows, int area_bytes);

}  // namespace orv::area
