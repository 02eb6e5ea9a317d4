// The records of the KNX object table and of the Modbus master blocks, byte for byte: one row per
// case, each with the whole record the gateway reads. Also which rows of a document go in: the
// Enable rule and the end of a table at its first blank key.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/image/knx_table.h"
#include "core/image/modbus_blocks.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Attributes = std::map<std::string, std::optional<std::string>>;  // nullopt: removed

// Copies count bytes from offset; the caller keeps offset + count within b.
Bytes slice(const Bytes& b, std::size_t offset, std::size_t count) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset),
               b.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Applies the changes over the base, where nullopt removes an attribute, and writes the rest in
// std::map order, alphabetical by name rather than the order of the base list.
std::string row_xml(const Attributes& base, const Attributes& changes) {
  Attributes a = base;
  for (const auto& [k, v] : changes)
    a[k] = v;
  std::string s = "<row";
  for (const auto& [k, v] : a) {
    if (v) s += " " + k + "=\"" + *v + "\"";
  }
  return s + "/>";
}

// ---------------------------------------------------------------------------------------------
// KNX object records

// 1.1.1 -> 1/2/3, "Write", "Low", Format "None", all check boxes "N", byte mode at 10, length 2.
const Attributes kKnxObject = {{"Enable", "Y"},
                               {"Source_Address", "1.1.1"},
                               {"Destination_Address", "1/2/3"},
                               {"APCI", "Write"},
                               {"Priority", "Low"},
                               {"Format", "None"},
                               {"MultiplicationFactor", ""},
                               {"Extended", "N"},
                               {"ReTest", "N"},
                               {"On_Command", "N"},
                               {"On_Change", "N"},
                               {"On_Timer", "N"},
                               {"Poll_Time", ""},
                               {"Position", "10"},
                               {"Bit_Mode", "No"},
                               {"Length", "2"},
                               {"TimeOut", "0"},
                               {"Mnemonic", "m"}};

// Puts the rows in KNX_in_Write after an empty KNX_in_Read, with a comment after the root element.
std::string knx_document(const std::vector<std::string>& rows) {
  std::string s = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
  for (const std::string& r : rows)
    s += r;
  return s + "</KNX_in_Write></BACnet_to_KNX><!--SW_VERSION = 1.204-->";
}

struct KnxCompiled {
  Result<KnxTableCounts> counts;
  Bytes table;
};

// The table starts as 0xEE, so records the compiler left alone would show; the tests expect unused
// ones as kUnusedKnx, so every record is written.
KnxCompiled compile_knx(const std::vector<std::string>& rows, char separator) {
  Bytes table(kKnxTableSize, 0xEE);
  auto counts =
      compile_knx_table_bytes(knx_document(rows), "KNX_SetAccess.xml", 4, separator, table);
  return {std::move(counts), std::move(table)};
}

// An unused record is zero except its factor, bytes 20 to 23, holding 1.0 as a little-endian IEEE
// 754 float (0x3F800000).
const Bytes kUnusedKnx = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,
                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F};

// One KNX case: the changes to kKnxObject, the decimal separator passed to the compiler and the 24
// bytes expected in record 0.
struct KnxCase {
  const char* name;
  Attributes changes;
  char separator;
  Bytes record;
};

// Poll_Time | TimeOut | Priority | Length | Flags | APCI | Source | Destination | Position | factor
const KnxCase kKnxCases[] = {
    {"1.1.1 -> 1/2/3 write low byte mode at 10, length 2",
     {},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"Enable absent is compiled as enabled",
     {{"Enable", std::nullopt}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"bit mode 3 at position 4, length 5",
     {{"Bit_Mode", "3"}, {"Position", "4"}, {"Length", "5"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x05, 0x60, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x23, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"bit mode no in lower case is byte mode",
     {{"Bit_Mode", "no"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"timer off with poll time 500 does not poll",
     {{"On_Timer", "N"}, {"Poll_Time", "500"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"timer on with empty poll time polls every 1000",
     {{"On_Timer", "Y"}, {"Poll_Time", ""}},
     '.',
     {0xE8, 0x03, 0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"timer y in lower case with poll time 250",
     {{"On_Timer", "y"}, {"Poll_Time", "250"}},
     '.',
     {0xFA, 0x00, 0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"timer on with poll time absent does not poll",
     {{"On_Timer", "Y"}, {"Poll_Time", std::nullopt}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"Swap All, extended, retest to a group",
     {{"Format", "Swap All"}, {"Extended", "Y"}, {"ReTest", "Y"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x32, 0x30,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"Swap All, extended, retest to an individual address",
     {{"Format", "Swap All"}, {"Extended", "y"}, {"ReTest", "y"}, {"Destination_Address", "1.1.4"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x12, 0x30,
      0x80, 0x00, 0x01, 0x11, 0x04, 0x11, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"on command and on change",
     {{"On_Command", "Y"}, {"On_Change", "y"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x29, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"factor 0,5 with the separator dot",
     {{"MultiplicationFactor", "0,5"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x3F}},
    {"factor 2.5 with the separator comma",
     {{"MultiplicationFactor", "2.5"}},
     ',',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x20, 0x40}},
    {"factor that is no number is 1.0",
     {{"MultiplicationFactor", "abc"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"priority normal in lower case is normal",
     {{"Priority", "normal"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x01, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"priority High is normal", {{"Priority", "High"}}, '.', {0,    0,    0,    0,    0,    0,
                                                              0,    0,    0x01, 0x02, 0x20, 0x00,
                                                              0x80, 0x00, 0x01, 0x11, 0x03, 0x0A,
                                                              0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"priority System, APCI read",
     {{"Priority", "System"}, {"APCI", "read"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x00, 0x02, 0x20, 0x00,
      0x00, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"APCI 512", {{"APCI", "512"}}, '.', {0,    0,    0,    0,    0,    0,    0,    0,
                                          0x03, 0x02, 0x20, 0x00, 0x00, 0x02, 0x01, 0x11,
                                          0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"APCI with a leading blank is not Write (not trimmed)",
     {{"APCI", " Write"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x00, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"addresses with blanks around their parts",
     {{"Source_Address", " 1 . 1 . 1 "}, {"Destination_Address", " 1 / 2 / 3 "}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"plain-number destination is a group address",
     {{"Destination_Address", "4660"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x34, 0x12, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"two-level group 31/2047 and two-part source",
     {{"Destination_Address", "31/2047"}, {"Source_Address", "1.5"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x02, 0x20, 0x00,
      0x80, 0x00, 0x05, 0x10, 0xFF, 0xFF, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"byte-mode length 300 keeps its low 8 bits, timeout 1500",
     {{"Length", "300"}, {"TimeOut", "1500"}},
     '.',
     {0,    0,    0,    0,    0xDC, 0x05, 0,    0,    0x03, 0x2C, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"length and position that are no number: 1 and 0",
     {{"Length", "x"}, {"Position", " "}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x01, 0x20, 0x00,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F}},
    {"Float16 to Int in bit mode 7 at 1438",
     {{"Format", "Float16 to Int"}, {"Bit_Mode", "7"}, {"Position", "1438"}, {"Length", "1"}},
     '.',
     {0,    0,    0,    0,    0,    0,    0,    0,    0x03, 0x01, 0x60, 0x70,
      0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, 0xF7, 0x2C, 0x00, 0x00, 0x80, 0x3F}},
};

// Byte 8 is the priority (Low 3, normal and High 1, System 0), byte 9 the length's low 8 bits (300
// gives 44, text gives 1), bytes 12 and 13 the APCI (Write 0x0080, read 0, 512 0x0200, the
// untrimmed " Write" 0), bytes 0-3 and 4-7 poll time and timeout (1500 is 0x05DC).
TEST(ReviewKnxRecord, EveryFieldByteForByte) {
  // Source 1.1.1 is 0x1101 and 1.5 is 0x1005; destination 1/2/3 is 1 << 11 | 2 << 8 | 3 = 0x0A03,
  // 31/2047 is 0xFFFF, a plain number stays as it is (4660 is 0x1234), 1.1.4 is coded like a
  // source, and blanks around parts are accepted.
  for (const KnxCase& c : kKnxCases) {
    // In bit mode the position becomes position * 8 + bit: 4 and 3 give 35 (0x23), 1438 and 7 give
    // 11511 (0x2CF7); byte 10 also gains 0x40, 0x20 becoming 0x60.
    SCOPED_TRACE(c.name);
    // The factor reads either separator: 0,5 with '.' gives 0.5 (0x3F000000), 2.5 with ',' gives
    // 2.5 (0x40200000), and text that is no number keeps 1.0.
    KnxCompiled k = compile_knx({row_xml(kKnxObject, c.changes)}, c.separator);
    ASSERT_TRUE(k.counts.ok()) << k.counts.error().message;
    // Poll time is written only with On_Timer Y or y and the Poll_Time attribute present: empty
    // gives 1000 (0x03E8), 250 stays 250, timer off or attribute absent gives 0.
    EXPECT_EQ(k.counts->knx_in_write, 1u);
    EXPECT_EQ(k.counts->knx_in_read, 0u);
    // Byte 10 is 0x20 with a group destination and every box off; an individual destination lacks
    // that 0x20 (0x32 against 0x12 with Swap All, Extended and ReTest), and On_Command with
    // On_Change gives 0x29.
    EXPECT_EQ(slice(k.table, 0, kKnxRecordSize), c.record);
    // The record after the single object must still be unused, so one object fills exactly one
    // record.
    EXPECT_EQ(slice(k.table, kKnxRecordSize, kKnxRecordSize), kUnusedKnx);
  }
}

// Which objects fill the records: in document order, from record 0, without gaps.
struct KnxRowsCase {
  const char* name;
  std::vector<Attributes> objects;  // changes to kKnxObject; Position tells them apart
  std::vector<uint8_t> positions;   // Position of records 0, 1, ...
};

// Enable is on when absent or when, trimmed and upper-cased, it is exactly Y, so Yes and empty are
// off; a blank Source_Address ends the table whatever that row's Enable, and no later row is
// compiled.
const KnxRowsCase kKnxRowsCases[] = {
    {"the second of three disabled",
     {{{"Position", "1"}}, {{"Position", "2"}, {"Enable", "N"}}, {{"Position", "3"}}},
     {1, 3}},
    {"enable trimmed and upper-cased",
     {{{"Position", "1"}, {"Enable", " y "}},
      {{"Position", "2"}, {"Enable", "Yes"}},
      {{"Position", "3"}, {"Enable", ""}},
      {{"Position", "4"}, {"Enable", std::nullopt}}},
     {1, 4}},
    {"a blank source address ends the table",
     {{{"Position", "1"}}, {{"Position", "2"}, {"Source_Address", "  "}}, {{"Position", "3"}}},
     {1}},
    {"a disabled object with an empty source address ends the table too",
     {{{"Position", "1"}},
      {{"Position", "2"}, {"Source_Address", ""}, {"Enable", "N"}},
      {{"Position", "3"}}},
     {1}},
    {"an empty source address first leaves the table empty",
     {{{"Source_Address", ""}}, {{"Position", "3"}}},
     {}},
};

TEST(ReviewKnxRecord, WhichObjectsFillTheRecords) {
  for (const KnxRowsCase& c : kKnxRowsCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> rows;
    for (const Attributes& changes : c.objects)
      rows.push_back(row_xml(kKnxObject, changes));
    KnxCompiled k = compile_knx(rows, '.');
    ASSERT_TRUE(k.counts.ok()) << k.counts.error().message;
    // knx_in_write counts only the included objects.
    EXPECT_EQ(k.counts->knx_in_write, c.positions.size());
    for (std::size_t i = 0; i < c.positions.size(); ++i) {
      // An included record equals the base object's except byte 18, its position, which is below
      // 256 here so byte 19 stays 0.
      EXPECT_EQ(slice(k.table, i * kKnxRecordSize, kKnxRecordSize),
                (Bytes{0,    0,    0,    0,    0,    0,    0,    0,    0x03,           0x02,
                       0x20, 0x00, 0x80, 0x00, 0x01, 0x11, 0x03, 0x0A, c.positions[i], 0x00,
                       0x00, 0x00, 0x80, 0x3F}))
          << "record " << i;
    }
    // From the last included object up to kKnxRecordCount every record is the unused pattern, with
    // nothing left of the 0xEE fill.
    for (std::size_t i = c.positions.size(); i < kKnxRecordCount; ++i) {
      ASSERT_EQ(slice(k.table, i * kKnxRecordSize, kKnxRecordSize), kUnusedKnx) << "record " << i;
    }
  }
}

TEST(ReviewKnxRecord, AnObjectWithoutSourceAddressStillStopsTheCompilation) {
  // Absent is not blank: the attribute is required, and only a blank one ends the table.
  KnxCompiled k = compile_knx(
      {row_xml(kKnxObject, {}), row_xml(kKnxObject, {{"Source_Address", std::nullopt}})}, '.');
  ASSERT_FALSE(k.counts.ok());
  // The error carries the 1-based row of the object and names the missing attribute, although the
  // first row was compiled.
  EXPECT_EQ(k.counts.error().row, 2);
  EXPECT_NE(k.counts.error().message.find("Source_Address"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Modbus master records

std::string modbus_document(ModbusMaster master, const std::vector<std::string>& reads,
                            const std::vector<std::string>& writes) {
  // The two masters use different root elements; reads go in Modbus_Read and writes in
  // Modbus_Write.
  const std::string root =
      master == ModbusMaster::Rtu ? "EtherNetIP_to_Modbus" : "PROFINET_Master_to_Modbus_TCP_Master";
  std::string s = "<" + root + "><Modbus_Read>";
  for (const std::string& r : reads)
    s += r;
  s += "</Modbus_Read><Modbus_Write>";
  for (const std::string& w : writes)
    s += w;
  return s + "</Modbus_Write></" + root + ">";
}

struct ModbusCompiled {
  Result<ModbusBlockCounts> counts;
  Bytes block;
};

ModbusCompiled compile_modbus(ProductType type, const std::vector<std::string>& reads,
                              const std::vector<std::string>& writes) {
  test::TempDir dir;
  const ModbusMaster master = *modbus_master_of(type);
  // compile_modbus_block reads a file, so the document goes to a temporary directory that exists
  // until this function returns.
  const fs::path doc = dir.write("doc.xml", modbus_document(master, reads, writes));
  // The block starts as 0xAA, so the zero records expected after the requests show that the
  // compiler clears them.
  Bytes block(kModbusBlockSize, 0xAA);
  auto counts = compile_modbus_block(doc, type, block);
  return {std::move(counts), std::move(block)};
}

// Base RTU read: coil status from slave 2, 10 points at address 0 from start bit 3, poll time 1.
const Attributes kRtuRead = {{"Enable", "Y"},   {"Slave_ID", "2"},  {"Type", "Coil Status"},
                             {"Address", "0"},  {"NPoint", "10"},   {"PollTime", "1"},
                             {"MaxError", "0"}, {"Position", "0"},  {"Bit", "3"},
                             {"Swap", "N"},     {"Swap_Word", "N"}, {"Mnemonic", ""}};
// Base RTU write: coil status to slave 1, one point at address 16 from start bit 2.
const Attributes kRtuWrite = {{"Enable", "Y"},   {"Slave_ID", "1"},  {"Type", "Coil Status"},
                              {"Address", "16"}, {"NPoint", "1"},    {"UseFC1516", "N"},
                              {"PollTime", "0"}, {"OnChange", "N"},  {"OnCMD", "N"},
                              {"MaxError", "0"}, {"Position", "0"},  {"Bit", "2"},
                              {"Swap", "N"},     {"Swap_Word", "N"}, {"Mnemonic", ""}};
const Attributes kTcpWrite = {{"Enable", "Y"},
                              {"IP_Address", "10.0.0.1"},
                              {"Port", "1502"},
                              {"Slave_ID", "1"},
                              {"Type", "Holding Register"},
                              {"Address", "16"},
                              {"NPoint", "1"},
                              {"UseFC1516", "N"},
                              {"PollTime", "0"},
                              {"OnChange", "N"},
                              {"OnCMD", "N"},
                              {"MaxError", "0"},
                              {"Position", "0"},
                              {"Bit", ""},
                              {"Swap", "N"},
                              {"Mnemonic", ""}};

// One Modbus case: product type, whether the row is a write, the changes to its base row and the
// 32-byte record expected.
struct ModbusCase {
  const char* name;
  ProductType type;
  bool write;
  Attributes changes;
  Bytes record;
};

// position | start bit | poll time | slave | function | address | quantity | 14..23 | max error
// | 28..29 | byte count | flags
const ModbusCase kModbusCases[] = {
    {"rtu read coil status, 10 points from start bit 3",
     1,
     false,
     {},
     {0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x0A, 0x00, 0,   0, 0,
      0,    0,    0,    0,    0,    0,    0,    0x00, 0x00, 0x00, 0x00, 0,    0,    0x02, 0x00}},
    {"rtu read input status of 9 points: 2 bytes",
     1001,
     false,
     {{"Type", "input status"}, {"NPoint", "9"}, {"Bit", "0"}},
     {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x09, 0x00, 0,   0, 0,
      0,    0,    0,    0,    0,    0,    0,    0x00, 0x00, 0x00, 0x00, 0,    0,    0x02, 0x00}},
    {"rtu read input register ignores the start bit, swap word",
     1,
     false,
     {{"Type", "Input Register"}, {"NPoint", "3"}, {"Swap_Word", "Y"}},
     {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x04, 0x00, 0x00, 0x03, 0x00, 0,   0, 0,
      0,    0,    0,    0,    0,    0,    0,    0x00, 0x00, 0x00, 0x00, 0,    0,    0x06, 0x08}},
    {"rtu write coil status, one point: 5", 1, true, {}, {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
                                                          0x00, 0x01, 0x05, 0x10, 0x00, 0x01, 0x00,
                                                          0,    0,    0,    0,    0,    0,    0,
                                                          0,    0,    0,    0x00, 0x00, 0x00, 0x00,
                                                          0,    0,    0x01, 0x00}},
    {"rtu write coil status, one point with FC 15/16: 15",
     1,
     true,
     {{"UseFC1516", "Y"}},
     {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0F, 0x10, 0x00, 0x01, 0x00, 0,   0, 0,
      0,    0,    0,    0,    0,    0,    0,    0x00, 0x00, 0x00, 0x00, 0,    0,    0x01, 0x00}},
    {"rtu write holding register, one point: 6",
     1,
     true,
     {{"Type", "Holding Register"}},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, 0x10, 0x00, 0x01, 0x00, 0,   0, 0,
      0,    0,    0,    0,    0,    0,    0,    0x00, 0x00, 0x00, 0x00, 0,    0,    0x02, 0x00}},
    {"rtu write holding register, two points: 16, every flag",
     1,
     true,
     {{"Type", "Holding Register"},
      {"NPoint", "2"},
      {"OnChange", "Y"},
      {"OnCMD", "Y"},
      {"Swap", "Y"},
      {"Swap_Word", "Y"},
      {"PollTime", "100000000"},
      {"MaxError", "100000000"},
      {"Position", "1437"}},
     {0x9D, 0x05, 0x00, 0x00, 0x00, 0xE1, 0xF5, 0x05, 0x01, 0x10, 0x10, 0x00, 0x02, 0x00, 0,   0, 0,
      0,    0,    0,    0,    0,    0,    0,    0x00, 0xE1, 0xF5, 0x05, 0,    0,    0x04, 0x1D}},
    {"tcp write holding register without start bit and max error",
     3,
     true,
     {{"MaxError", std::nullopt}},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x06, 0x10,
      0x00, 0x01, 0x00, 0xDE, 0x05, 0x01, 0x00, 0x00, 0x0A, 0,    0,
      0,    0,    0x00, 0x00, 0x00, 0x00, 0,    0,    0x02, 0x00}},
    {"tcp write coil status, 16 points from start bit 7, swap and on change",
     1003,
     true,
     {{"Type", "Coil Status"},
      {"NPoint", "16"},
      {"Bit", "7"},
      {"Swap", "Y"},
      {"OnChange", "Y"},
      {"Swap_Word", "Y"},
      {"IP_Address", "192.168.1.125"},
      {"Port", std::nullopt}},
     {0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0F, 0x10,
      0x00, 0x10, 0x00, 0xF6, 0x01, 0x7D, 0x01, 0xA8, 0xC0, 0,    0,
      0,    0,    0x00, 0x00, 0x00, 0x00, 0,    0,    0x02, 0x05}},
};

// Byte count rounds points up to whole bytes (10 coils from bit 3 and 9 inputs from bit 0 both
// give 2) and counts two bytes per register (3 input registers give 6); registers store start bit
// 0 whatever Bit says; one coil writes with function 5, or 15 with UseFC1516 Y; one holding
// register with 6, two with 16.
TEST(ReviewModbusRecord, EveryFieldByteForByte) {
  for (const ModbusCase& c : kModbusCases) {
    // Flags byte 31: Swap_Word alone gives 0x08 and Swap alone 0x04 (two-reads test), so 0x1D with
    // every box on leaves 0x11 for OnChange and OnCMD; the TCP case with Swap and OnChange gives
    // 0x05, its Swap_Word adding nothing.
    SCOPED_TRACE(c.name);
    const bool tcp = modbus_master_of(c.type) == ModbusMaster::Tcp;
    // Writes start from the TCP or RTU write base; reads always start from kRtuRead.
    const Attributes& base = c.write ? (tcp ? kTcpWrite : kRtuWrite) : kRtuRead;
    const std::string row = row_xml(base, c.changes);
    ModbusCompiled m =
        c.write ? compile_modbus(c.type, {}, {row}) : compile_modbus(c.type, {row}, {});
    // Poll time and max error take 32 bits (100000000 is 0x05F5E100), the position 16 bits (1437
    // is 0x059D).
    ASSERT_TRUE(m.counts.ok()) << m.counts.error().message;
    EXPECT_EQ(m.counts->request_count, 1u);
    EXPECT_EQ(slice(m.block, 0, kModbusRecordSize), c.record);
    // The second record is zero: the 0xAA fill is cleared past the requests.
    EXPECT_EQ(slice(m.block, kModbusRecordSize, kModbusRecordSize), Bytes(kModbusRecordSize, 0));
  }
}

// Which requests fill the records: the included read requests, then the included write
// requests, from record 0 without gaps. Address tells them apart (byte 10 of a record).
struct ModbusRowsCase {
  const char* name;
  ProductType type;
  std::vector<Attributes> reads;  // changes to the read or write base row
  std::vector<Attributes> writes;
  std::vector<uint8_t> addresses;  // Address of records 0, 1, ...
};

// Reads come first, then writes, each list cut on its own: a blank Slave_ID ends an RTU list and a
// blank IP_Address a TCP list, while the other list goes on; a blank Slave_ID does not end a TCP
// list. Enable follows the KNX rule.
const ModbusRowsCase kModbusRowsCases[] = {
    {"two reads of which the first is disabled, and one write",
     1,
     {{{"Address", "1"}, {"Enable", "N"}}, {{"Address", "2"}}},
     {{{"Address", "3"}}},
     {2, 3}},
    {"enable trimmed and upper-cased, absent included",
     1,
     {{{"Address", "1"}, {"Enable", " y "}}, {{"Address", "2"}, {"Enable", "Yes"}}},
     {{{"Address", "3"}, {"Enable", std::nullopt}}, {{"Address", "4"}, {"Enable", ""}}},
     {1, 3}},
    {"a blank slave id ends the read list; the write list still counts",
     1,
     {{{"Address", "1"}}, {{"Address", "2"}, {"Slave_ID", " "}}, {{"Address", "3"}}},
     {{{"Address", "4"}},
      {{"Address", "5"}, {"Slave_ID", ""}, {"Enable", "N"}},
      {{"Address", "6"}}},
     {1, 4}},
    {"a blank slave IP address ends a TCP list",
     3,
     {{{"Address", "1"}, {"IP_Address", ""}}, {{"Address", "2"}}},
     {{{"Address", "3"}}, {{"Address", "4"}, {"IP_Address", " "}}, {{"Address", "5"}}},
     {3}},
    {"a blank slave id does not end a TCP list",
     3,
     {{{"Address", "1"}, {"Slave_ID", " "}, {"Enable", "N"}}, {{"Address", "2"}}},
     {},
     {2}},
};

TEST(ReviewModbusRecord, WhichRequestsFillTheRecords) {
  // The TCP read base is the RTU read row without Swap_Word and with a slave IP address and port
  // 502.
  const Attributes kTcpRead = [] {
    Attributes a = kRtuRead;
    a.erase("Swap_Word");
    a["IP_Address"] = "10.0.0.1";
    a["Port"] = "502";
    return a;
  }();
  for (const ModbusRowsCase& c : kModbusRowsCases) {
    SCOPED_TRACE(c.name);
    const bool tcp = modbus_master_of(c.type) == ModbusMaster::Tcp;
    std::vector<std::string> reads, writes;
    for (const Attributes& changes : c.reads)
      reads.push_back(row_xml(tcp ? kTcpRead : kRtuRead, changes));
    for (const Attributes& changes : c.writes)
      writes.push_back(row_xml(tcp ? kTcpWrite : kRtuWrite, changes));
    ModbusCompiled m = compile_modbus(c.type, reads, writes);
    ASSERT_TRUE(m.counts.ok()) << m.counts.error().message;
    EXPECT_EQ(m.counts->request_count, c.addresses.size());
    for (std::size_t i = 0; i < c.addresses.size(); ++i) {
      // Addresses are below 256 here, so byte 10 holds each whole and byte 11 is 0.
      EXPECT_EQ(m.block[i * kModbusRecordSize + 10], c.addresses[i]) << "record " << i;
      EXPECT_EQ(m.block[i * kModbusRecordSize + 11], 0) << "record " << i;
    }
    // Everything after the last request is zero up to the block's end.
    EXPECT_EQ(slice(m.block, c.addresses.size() * kModbusRecordSize,
                    kModbusBlockSize - c.addresses.size() * kModbusRecordSize),
              Bytes(kModbusBlockSize - c.addresses.size() * kModbusRecordSize, 0));
  }
}

TEST(ReviewModbusRecord, TwoReadsOneWriteByteForByte) {
  // The first read request disabled: records 0 and 1 hold the second read and the write.
  const std::string disabled = row_xml(kRtuRead, {{"Enable", "N"}, {"Address", "7"}});
  // A holding-register read of 10 points: function 3, 20 bytes (0x14), poll time 1000 (0x03E8),
  // max error 5 at 24, position 20, start bit 0 although the base Bit is 3, and flags 0x04 from
  // Swap.
  const std::string read = row_xml(kRtuRead, {{"Type", "Holding Register"},
                                              {"Address", "100"},
                                              {"NPoint", "10"},
                                              {"PollTime", "1000"},
                                              {"MaxError", "5"},
                                              {"Slave_ID", "1"},
                                              {"Position", "20"},
                                              {"Swap", "Y"}});
  const std::string write = row_xml(kRtuWrite, {});
  // The disabled first read takes no record, so the included read lands in record 0 and the write
  // in record 1.
  ModbusCompiled m = compile_modbus(1, {disabled, read}, {write});
  ASSERT_TRUE(m.counts.ok()) << m.counts.error().message;
  EXPECT_EQ(m.counts->request_count, 2u);
  EXPECT_EQ(slice(m.block, 0, 32),
            (Bytes{0x14, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x01, 0x03, 0x64,
                   0x00, 0x0A, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,
                   0,    0,    0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x04}));
  // The unchanged base write: start bit 2, slave 1, function 5 for one coil, address 16, one byte.
  EXPECT_EQ(slice(m.block, 32, 32),
            (Bytes{0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x05, 0x10,
                   0x00, 0x01, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,
                   0,    0,    0x00, 0x00, 0x00, 0x00, 0,    0,    0x01, 0x00}));
  // Record 2 is zero, matching the request count of 2.
  EXPECT_EQ(slice(m.block, 64, 32), Bytes(32, 0));
}

}  // namespace
}  // namespace orv
