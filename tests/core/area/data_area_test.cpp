/*
 * Tests the model that places KNX objects and Modbus read and write requests as bit ranges in byte
 * areas, reports findings about them, and finds free places for new rows. Rows are made by the
 * object and request helpers, passed through Sources to build_data_area, and looked up by table
 * and one-based row number with find_item. The range cases fix how Position, Bit_Mode, Length,
 * Extended and Start Bit become first and last bit numbers and which rows get no range. The
 * finding cases fix the kinds and order of overlap, shared, double-fill and unlinked reports, and
 * the free-place cases cover lowest_free_range and the assign functions that rewrite Position and
 * bit cells in place.
 */
#include "core/area/data_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/modbus/modbus_check.h"

namespace orv::area {
namespace {

// Cells are strings as in the documents; the source address is always filled, so a row made here
// never ends the table as an empty key.
knx::ObjectRow object(std::string position, std::string bit_mode, std::string length,
                      std::string extended = "N", std::string enable = "Y") {
  knx::ObjectRow r;
  r.enable = std::move(enable);
  r.source_address = "1.1.1";
  r.position = std::move(position);
  r.bit_mode = std::move(bit_mode);
  r.length = std::move(length);
  r.extended = std::move(extended);
  return r;
}

// Slave ID 1 is always filled, so requests made here are not empty keys.
ModbusRequest request(std::string type, std::string position, std::string npoint,
                      std::string bit = "0", std::string enable = "Y") {
  ModbusRequest r;
  r.enable = std::move(enable);
  r.slave_id = "1";
  r.type = std::move(type);
  r.position = std::move(position);
  r.npoint = std::move(npoint);
  r.bit = std::move(bit);
  return r;
}

// 1439 bytes is the area size the other tests also check against.
DataArea knx_only(const std::vector<knx::ObjectRow>& rows, int bytes = 1439) {
  Sources s;
  s.knx = rows;
  s.knx_area_bytes = bytes;
  return build_data_area(s);
}

// Sources keeps only a pointer to modbus, so the caller's access object is what gets read during
// the build.
DataArea with_modbus(const std::vector<knx::ObjectRow>& rows, const ModbusAccess& modbus,
                     ModbusMaster master = ModbusMaster::Rtu) {
  Sources s;
  s.knx = rows;
  s.modbus = &modbus;
  s.master = master;
  return build_data_area(s);
}

// ---- ranges ---------------------------------------------------------------------------------

struct KnxRangeCase {
  const char* name;
  knx::ObjectRow row;
  bool has_range;
  int64_t first, last;
  bool bit_mode;
};

// Byte mode counts bytes from Position: 10 gives bit 80, and 2 bytes end at 95. Bit mode starts at
// Position × 8 + bit: 4 × 8 + 3 = 35, and 5 bits end at 39. Length is capped at 14 bytes or 112
// bits unless Extended is Y, which allows 255 bytes or 2040 bits; refused or disabled rows get no
// item.
TEST(DataAreaRanges, KnxObjectsAreMeasuredAsTheEndOfAreaCheckMeasuresThem) {
  const KnxRangeCase cases[] = {
      {"byte mode, 2 bytes at 10", object("10", "No", "2"), true, 80, 95, false},
      {"byte mode, letter case of No ignored", object("10", "no", "1"), true, 80, 87, false},
      {"byte mode at byte 0", object("0", "No", "1"), true, 0, 7, false},
      {"byte mode, last byte of the area", object("1438", "No", "1"), true, 11504, 11511, false},
      {"byte mode 14 bytes", object("0", "No", "14"), true, 0, 111, false},
      {"byte mode 15 bytes refused without Extended", object("0", "No", "15"), false, 0, 0, false},
      {"byte mode extended 255 bytes", object("0", "No", "255", "Y"), true, 0, 2039, false},
      {"byte mode extended 256 bytes refused", object("0", "No", "256", "Y"), false, 0, 0, false},
      {"bit mode 3, 5 bits at 4", object("4", "3", "5"), true, 35, 39, true},
      {"bit mode 7, 1 bit at the last byte", object("1438", "7", "1"), true, 11511, 11511, true},
      {"bit mode 0, 112 bits", object("0", "0", "112"), true, 0, 111, true},
      {"bit mode 113 bits refused without Extended", object("0", "0", "113"), false, 0, 0, false},
      {"bit mode extended 2040 bits from bit 7", object("1183", "7", "2040", "Y"), true,
       1183 * 8 + 7, 1183 * 8 + 7 + 2039, true},
      {"bit number 8 refused", object("0", "8", "1"), false, 0, 0, false},
      {"negative position", object("-1", "No", "1"), false, 0, 0, false},
      {"length 0", object("0", "No", "0"), false, 0, 0, false},
      {"disabled row", object("0", "No", "1", "N", "N"), false, 0, 0, false},
  };
  for (const KnxRangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DataArea area = knx_only({c.row});
    // Row numbers in a reference start at 1, so row 1 is the only row passed in.
    const Item* item = find_item(area, {Table::Knx, 1});
    ASSERT_EQ(item != nullptr, c.has_range);
    if (!item) continue;
    EXPECT_EQ(item->bits.first, c.first);
    EXPECT_EQ(item->bits.last, c.last);
    EXPECT_EQ(item->bit_mode, c.bit_mode);
  }
}

TEST(DataAreaRanges, SizeAgreesWithTheWindowsEndOfAreaRule) {
  // The end-of-area check counts (bit + Length + 7) / 8 bytes from Position in bit mode.
  const knx::ObjectSpan fits = knx::object_span(7, 2040);
  // object_span(7, 2040) spans (7 + 2040 + 7) / 8 = 256 bytes, and 1183 + 256 reaches exactly
  // 1439.
  EXPECT_EQ(1183 + fits.bytes(), 1439);
  // A bit of -1 gives the length as bytes: 9 for a length of 9.
  EXPECT_EQ(knx::object_span(-1, 9).bytes(), 9);
  // A Modbus register request of 19 points at 1400 ends at 1437; bits from Start Bit 3.
  EXPECT_EQ(1400 + modbus_request_span(false, 0, 19).last_byte(), 1437);
  // Bits 3 to 2002 end in byte 2002 / 8 = 250, so 1189 + 250 is the area's last byte, 1439.
  EXPECT_EQ(1189 + modbus_request_span(true, 3, 2000).last_byte(), 1439);
  // Bits 7 to 22 end in byte 2, so 1437 + 2 reaches the same last byte.
  EXPECT_EQ(1437 + modbus_request_span(true, 7, 16).last_byte(), 1439);
}

TEST(DataAreaRanges, TheTableEndsAtItsFirstEmptyKeyCell) {
  std::vector<knx::ObjectRow> rows = {object("0", "No", "1"), object("1", "No", "1"),
                                      object("2", "No", "1")};
  // A key cell of blanks counts as empty: row 2 ends the table, so row 3 gets no item either.
  rows[1].source_address = "  ";
  const DataArea area = knx_only(rows);
  ASSERT_EQ(area.items.size(), 1u);
  EXPECT_EQ(area.items[0].ref.row, 1);
}

struct RequestRangeCase {
  const char* name;  // the function code the request compiles to
  ModbusList list;
  ModbusRequest request;
  bool has_range;
  int64_t first, last;
};

// Bit requests start at Position × 8 + Start Bit: 2 × 8 + 3 = 19, and 10 coils end at 28. Register
// requests take 16 bits each from Position × 8 and ignore Start Bit: 20 × 8 = 160, and 10
// registers end at 319. 125 registers is the most a read accepts, and Input Status has no write
// form.
TEST(DataAreaRanges, ModbusRequestsByFunction) {
  const RequestRangeCase cases[] = {
      {"fc1 coils from Start Bit 3", ModbusList::Read, request("Coil Status", "2", "10", "3"), true,
       19, 28},
      {"fc2 inputs", ModbusList::Read, request("input status", "0", "8", "0"), true, 0, 7},
      {"fc3 holding registers", ModbusList::Read, request("Holding Register", "20", "10"), true,
       160, 319},
      {"fc4 input registers, Start Bit ignored", ModbusList::Read,
       request("Input Register", "1", "1", "5"), true, 8, 23},
      {"fc5 one coil", ModbusList::Write, request("Coil Status", "0", "1", "7"), true, 7, 7},
      {"fc15 coils", ModbusList::Write, request("Coil Status", "1", "1968", "0"), true, 8,
       8 + 1967},
      {"fc6 one register", ModbusList::Write, request("Holding Register", "3", "1"), true, 24, 39},
      {"fc16 registers", ModbusList::Write, request("Holding Register", "0", "123"), true, 0,
       123 * 16 - 1},
      {"input status is no write type", ModbusList::Write, request("Input Status", "0", "1"), false,
       0, 0},
      {"125 registers read", ModbusList::Read, request("Input Register", "0", "125"), true, 0,
       1999},
      {"126 registers refused", ModbusList::Read, request("Input Register", "0", "126"), false, 0,
       0},
      {"bit request without Start Bit", ModbusList::Read, request("Coil Status", "0", "1", ""),
       false, 0, 0},
      {"disabled", ModbusList::Read, request("Coil Status", "0", "1", "0", "N"), false, 0, 0},
  };
  for (const RequestRangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ModbusAccess modbus;
    (c.list == ModbusList::Read ? modbus.read : modbus.write).push_back(c.request);
    const DataArea area = with_modbus({}, modbus);
    const Table table = c.list == ModbusList::Read ? Table::Read : Table::Write;
    const Item* item = find_item(area, {table, 1});
    ASSERT_EQ(item != nullptr, c.has_range);
    if (!item) continue;
    EXPECT_EQ(item->bits.first, c.first);
    EXPECT_EQ(item->bits.last, c.last);
  }
}

// A KNX-only build has just its KNX area, of the size given, and no read area; a Modbus master
// adds read and write areas, each of 1439 bytes like the KNX area.
TEST(DataAreaRanges, AreasByProductFamily) {
  const DataArea knx = knx_only({}, 455);
  ASSERT_EQ(knx.areas.size(), 1u);
  EXPECT_EQ(knx.area_bytes(Table::Knx), 455);
  EXPECT_EQ(knx.area_bytes(Table::Read), 0);

  ModbusAccess modbus;
  const DataArea master = with_modbus({}, modbus, ModbusMaster::Tcp);
  EXPECT_EQ(master.area_bytes(Table::Knx), 1439);
  EXPECT_EQ(master.area_bytes(Table::Read), 1439);
  EXPECT_EQ(master.area_bytes(Table::Write), 1439);
}

// ---- findings -------------------------------------------------------------------------------

struct FindingCase {
  const char* name;
  std::vector<knx::ObjectRow> knx;
  ModbusAccess modbus;
  bool master;
  // Expected findings as "kind a b first last" in the model's order.
  std::vector<std::string> expected;
};

// Formats a finding as its kind, table and row of a, table and row of b (or "-" when there is
// none), then the first and last bits.
std::string describe(const Finding& f) {
  std::string s = std::string(finding_name(f.kind)) + " " + std::string(table_name(f.a.table)) +
                  std::to_string(f.a.row);
  s += f.b ? " " + std::string(table_name(f.b->table)) + std::to_string(f.b->row) : " -";
  return s + " " + std::to_string(f.bits.first) + " " + std::to_string(f.bits.last);
}

// Byte 4 of length 2 spans bits 32 to 47 and byte 5 spans 40 to 47, so they partly overlap on 40
// to 47; identical ranges are shared instead. Two read requests filling any of the same bits are a
// double fill, even when they are identical, while write requests may share bits. Unlinked
// findings appear only with a Modbus master: the coils at 50 span 400 to 402, which no object
// reaches.
TEST(DataAreaFindings, OverlapsDoubleFillsSharedAndUnlinked) {
  const FindingCase cases[] = {
      {"neighbours do not overlap",
       {object("0", "No", "2"), object("2", "No", "1")},
       {},
       false,
       {}},
      {"identical ranges are shared",
       {object("4", "No", "2"), object("4", "No", "2")},
       {},
       false,
       {"shared knx1 knx2 32 47"}},
      {"a byte inside a word overlaps partially",
       {object("4", "No", "2"), object("5", "No", "1")},
       {},
       false,
       {"partial-overlap knx1 knx2 40 47"}},
      {"a bit inside a byte-mode object overlaps partially",
       {object("10", "3", "1"), object("10", "No", "1")},
       {},
       false,
       {"partial-overlap knx1 knx2 83 83"}},
      {"bits side by side in one byte do not overlap",
       {object("0", "0", "1"), object("0", "1", "1"), object("0", "2", "6")},
       {},
       false,
       {}},
      {"the first and the last byte",
       {object("0", "No", "1"), object("0", "7", "1"), object("1438", "No", "1"),
        object("1438", "No", "1")},
       {},
       false,
       {"partial-overlap knx1 knx2 7 7", "shared knx3 knx4 11504 11511"}},
      {"rows named in row order whatever the places",
       {object("9", "No", "4"), object("8", "No", "2")},
       {},
       false,
       {"partial-overlap knx1 knx2 72 79"}},
      {"a shared pair and a third object overlapping both",
       {object("0", "No", "2"), object("0", "No", "2"), object("1", "No", "2")},
       {},
       false,
       {"partial-overlap knx1 knx3 8 15", "partial-overlap knx2 knx3 8 15",
        "shared knx1 knx2 0 15"}},
      {"disabled rows take no part",
       {object("0", "No", "2"), object("0", "No", "1", "N", "N")},
       {},
       false,
       {}},
      {"two read requests filling the same bytes, even identically",
       {object("0", "No", "4")},
       {{request("Holding Register", "0", "2"), request("Holding Register", "0", "2"),
         request("Coil Status", "3", "8", "4")},
        {}},
       true,
       {"double-fill read1 read2 0 31", "double-fill read1 read3 28 31",
        "double-fill read2 read3 28 31"}},
      {"write requests may read the same bytes",
       {object("0", "No", "2")},
       {{}, {request("Holding Register", "0", "1"), request("Holding Register", "0", "1")}},
       true,
       {}},
      {"read and write areas are apart",
       {object("0", "No", "2")},
       {{request("Holding Register", "0", "1")}, {request("Holding Register", "0", "1")}},
       true,
       {}},
      {"unlinked objects and requests are listed",
       {object("0", "No", "2"), object("100", "No", "1")},
       {{request("Holding Register", "1", "1"), request("Coil Status", "50", "3", "0")},
        {request("Coil Status", "100", "1", "7")}},
       true,
       {"unlinked read2 - 400 402"}},
      {"an object touching no request",
       {object("0", "No", "1"), object("1", "0", "1")},
       {{request("Coil Status", "0", "8", "0")}, {}},
       true,
       {"unlinked knx2 - 8 8"}},
      {"no unlinked findings without a Modbus master", {object("0", "No", "1")}, {}, false, {}},
  };
  for (const FindingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a master, the case's Modbus lists are not passed in at all.
    const DataArea area = c.master ? with_modbus(c.knx, c.modbus) : knx_only(c.knx);
    std::vector<std::string> got;
    for (const Finding& f : area.findings)
      got.push_back(describe(f));
    EXPECT_EQ(got, c.expected);
  }
}

TEST(DataAreaFindings, OnlyOverlapsAndDoubleFillsAreWarnings) {
  ModbusAccess modbus{
      {request("Holding Register", "0", "1"), request("Holding Register", "1", "1")}, {}};
  const DataArea area = with_modbus({object("0", "No", "2"), object("0", "No", "2"),
                                     object("1", "No", "2"), object("900", "No", "1")},
                                    modbus);
  // Objects 1 and 2 share bits 0 to 15, and object 3 (8 to 23) partly overlaps both; the two
  // requests fill bits 8 to 15 twice. Shared and unlinked findings are not counted as warnings.
  EXPECT_EQ(area.warning_count(), 3u);  // two partial overlaps, one double fill
  ASSERT_FALSE(area.findings.empty());
  EXPECT_TRUE(area.findings.front().warning());
  EXPECT_EQ(finding_text(area.findings.front()),
            "partial overlap: knx row 1 and knx row 3 both use 1.0..1.7");
  EXPECT_EQ(finding_text(area.findings.back()),
            "unlinked: knx row 4 (900.0..900.7) touches no Modbus request");
}

// ---- free places ----------------------------------------------------------------------------

struct FreeCase {
  const char* name;
  std::vector<BitRange> used;
  int area_bytes;
  int64_t bits;
  bool bit_mode;
  std::optional<int64_t> expected;
};

// Byte-mode placements start on a whole free byte, and a range under 8 bits stays within one byte.
// With bits 0 to 5 used, 4 bits go to 8 rather than 6, yet 10 bits may start at 6. A used range
// running past the area's end does not stop a placement at 0, and a request that fits nowhere
// gives nullopt.
TEST(DataAreaFreePlaces, LowestFreeRangeThatFits) {
  const FreeCase cases[] = {
      {"empty area", {}, 4, 16, false, 0},
      {"after a used byte", {{0, 7}}, 4, 8, false, 8},
      {"a byte-mode object skips a partly used byte", {{0, 2}}, 4, 8, false, 8},
      {"a bit packs into a partly used byte", {{0, 2}}, 4, 1, true, 3},
      {"a gap too small is passed over", {{0, 7}, {16, 23}}, 5, 16, false, 24},
      {"fewer than 8 bits stay within one byte", {{0, 5}}, 2, 4, true, 8},
      {"fewer than 8 bits fill a byte's end", {{0, 3}}, 2, 4, true, 4},
      {"8 bits or more may cross a byte boundary", {{0, 5}}, 3, 10, true, 6},
      {"the last byte exactly", {{0, 23}}, 4, 8, false, 24},
      {"full", {{0, 31}}, 4, 1, true, std::nullopt},
      {"larger than the area", {}, 2, 17, true, std::nullopt},
      {"ranges past the end are ignored", {{30, 100}}, 4, 24, false, 0},
  };
  for (const FreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lowest_free_range(c.used, c.area_bytes, c.bits, c.bit_mode), c.expected);
  }
}

TEST(DataAreaFreePlaces, AssignPacksBitObjectsAndLeavesOtherRowsAlone) {
  std::vector<knx::ObjectRow> rows = {object("0", "No", "1"), object("0", "0", "1"),
                                      object("0", "0", "1"), object("0", "0", "1"),
                                      object("7", "No", "2")};
  const std::vector<int> selected = {2, 3, 4};
  // The selected numbers are one-based rows 2 to 4, the three one-bit objects; rows 1 and 5 are
  // not selected and keep their places.
  const Assignment a = assign_knx_positions(rows, selected, 1439);
  EXPECT_EQ(a.placed, selected);
  EXPECT_TRUE(a.no_room.empty());
  // Byte 0 is row 1's: the three bits go to byte 1, bits 0, 1 and 2.
  for (int r : {2, 3, 4}) {
    SCOPED_TRACE(r);
    EXPECT_EQ(rows[static_cast<std::size_t>(r - 1)].position, "1");
    EXPECT_EQ(rows[static_cast<std::size_t>(r - 1)].bit_mode, std::to_string(r - 2));
  }
  EXPECT_EQ(rows[0].position, "0");
  EXPECT_EQ(rows[4].position, "7");
  // After the assignment the rows give no overlap warnings.
  EXPECT_EQ(knx_only(rows).warning_count(), 0u);
}

TEST(DataAreaFreePlaces, AssignNamesTheRowsThatFindNoRoom) {
  std::vector<knx::ObjectRow> rows = {object("0", "No", "3"), object("9", "No", "2"),
                                      object("9", "No", "1"), object("0", "No", "1", "N", "N")};
  const std::vector<int> selected = {2, 3, 4, 7};
  // Only 4 bytes: row 1 uses bytes 0 to 2, so the 2-byte row 2 has no room and keeps its Position,
  // while the 1-byte row 3 moves to byte 3. The disabled row 4 and row 7, past the end of the
  // table, have no size and are listed apart.
  const Assignment a = assign_knx_positions(rows, selected, 4);
  EXPECT_EQ(a.placed, std::vector<int>{3});
  EXPECT_EQ(a.no_room, std::vector<int>{2});
  EXPECT_EQ(a.no_size, (std::vector<int>{4, 7}));
  EXPECT_EQ(rows[1].position, "9");  // kept
  EXPECT_EQ(rows[2].position, "3");
}

TEST(DataAreaFreePlaces, AssignModbusRequestsInTheirOwnArea) {
  std::vector<ModbusRequest> read = {request("Holding Register", "0", "2"),
                                     request("Coil Status", "0", "3", "0"),
                                     request("Input Register", "0", "1", "")};
  const std::vector<int> selected = {2, 3};
  // Row 1's two registers take bytes 0 to 3, so the three coils of row 2 go to byte 4 from bit 0.
  const Assignment a =
      assign_modbus_positions(read, ModbusMaster::Rtu, ModbusList::Read, selected, 1439);
  EXPECT_EQ(a.placed, selected);
  EXPECT_EQ(read[1].position, "4");
  EXPECT_EQ(read[1].bit, "0");
  EXPECT_EQ(read[2].position, "5");  // byte-aligned after the three coils
  EXPECT_EQ(read[2].bit, "");        // a register request keeps its Start Bit cell
}

}  // namespace
}  // namespace orv::area
