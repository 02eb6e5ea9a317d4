// orvendal-cli map: the data area's used ranges and findings; validate's warnings.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/image_commands_support.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::TempDir;

// Only the position, bit mode, length and mnemonic vary between calls; the addresses, APCI,
// priority, format, timeout and all five flags are fixed, so two rows built here differ only in
// where they sit in the data area. Enable keeps whatever ObjectRow starts with.
knx::ObjectRow object(std::string position, std::string bit_mode, std::string length,
                      std::string mnemonic = "") {
  knx::ObjectRow r;
  r.source_address = "1.1.1";
  r.destination_address = "1/2/3";
  r.apci = "Write";
  r.priority = "Low";
  r.format = "None";
  r.extended = r.retest = r.on_command = r.on_change = r.on_timer = "N";
  r.position = std::move(position);
  r.bit_mode = std::move(bit_mode);
  r.length = std::move(length);
  r.timeout = "0";
  r.mnemonic = std::move(mnemonic);
  return r;
}

ModbusRequest request(std::string type, std::string position, std::string npoint,
                      std::string bit = "0") {
  ModbusRequest r;
  r.ip_address = "127.0.0.1";
  r.port = "502";
  r.slave_id = "1";
  r.type = std::move(type);
  r.address = "0";
  r.npoint = std::move(npoint);
  r.poll_time = "1000";
  r.max_error = "0";
  r.position = std::move(position);
  r.bit = std::move(bit);
  r.swap = r.swap_word = r.use_fc1516 = r.on_change = r.on_cmd = "N";
  return r;
}

// Writes the KNX document for product type `type` into dir/conf and, when `modbus` is given, the
// Modbus document whose file name follows modbus_master_of(type): RTU masters get
// ModbusM_SetAccess.xml, others ModbusTCPM_SetAccess.xml. The save calls report success with a
// false value. Each call reuses the same conf folder and overwrites its documents, so one TempDir
// holds one configuration at a time.
fs::path folder_with(const TempDir& dir, const std::vector<knx::ObjectRow>& objects,
                     ProductType type = 4, const ModbusAccess* modbus = nullptr) {
  const fs::path folder = dir.path() / "conf";
  fs::create_directories(folder);
  EXPECT_FALSE(knx::save_document(folder / "KNX_SetAccess.xml", objects, knx::window_setup(type)));
  if (modbus) {
    const fs::path name = modbus_master_of(type) == ModbusMaster::Rtu ? "ModbusM_SetAccess.xml"
                                                                      : "ModbusTCPM_SetAccess.xml";
    EXPECT_FALSE(save_modbus_access(folder / name, *modbus, type));
  }
  return folder;
}

// Positions are bytes and bit modes pick a bit: length 2 in byte mode at position 4 covers
// 4.0..5.7, and bit mode 3 with length 1 at position 0 covers only 0.3. The table is sorted by
// first bit, so rows 3 and 4 come first. Rows 1 and 2 meet only on byte 5, a partial overlap and
// so a warning; rows 3 and 4 cover the very same bits, which is listed as shared but is not a
// warning.
TEST(MapCommand, TableOfRangesAndFindingsOneLineEach) {
  TempDir dir;
  const fs::path folder = folder_with(
      dir, {object("4", "No", "2", "Dimmer value"), object("5", "No", "1", "Dimmer status"),
            object("0", "3", "1", "Switch"), object("0", "3", "1", "Switch status")});
  const auto r = cli({"map", folder.string()});
  // The partial overlap alone makes the exit status 1.
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out,
            "area knx: 1439 bytes\n"
            "table row   first     last      mnemonic\n"
            "knx   3     0.3       0.3       Switch\n"
            "knx   4     0.3       0.3       Switch status\n"
            "knx   1     4.0       5.7       Dimmer value\n"
            "knx   2     5.0       5.7       Dimmer status\n"
            "Warning: partial overlap: knx row 1 and knx row 2 both use 5.0..5.7\n"
            "shared: knx row 3 and knx row 4 use the same 0.3..0.3\n");
}

// A disabled row before them: the KNX rows are named as the window's N column numbers them, in
// the table, the findings, the JSON and validate's messages alike.
TEST(MapCommand, KnxRowsAreNamedByTheirNNumber) {
  // The disabled row is saved first but takes no number, so "Value" is row 1 and "Status" row 2
  // although they are the second and third rows of the document.
  TempDir dir;
  knx::ObjectRow off = object("100", "No", "1", "Spare");
  off.enable = "N";
  knx::ObjectRow bad = object("5", "No", "1", "Status");
  bad.length = "15";
  const fs::path folder =
      folder_with(dir, {off, object("4", "No", "2", "Value"), object("5", "No", "1", "Status")});
  const auto r = cli({"map", folder.string()});
  EXPECT_EQ(r.out,
            "area knx: 1439 bytes\n"
            "table row   first     last      mnemonic\n"
            "knx   1     4.0       5.7       Value\n"
            "knx   2     5.0       5.7       Status\n"
            "Warning: partial overlap: knx row 1 and knx row 2 both use 5.0..5.7\n");
  // The JSON findings carry the same row numbers as the text table.
  const auto j = nlohmann::json::parse(cli({"map", folder.string(), "--json"}).out);
  EXPECT_EQ(j["findings"][0]["a"]["row"], 1);
  EXPECT_EQ(j["findings"][0]["b"]["row"], 2);

  // This overwrites the document `folder` points at. The third saved row has length 15, over the
  // limit of 14 in byte mode, and the error names it row 2 because the disabled row before it is
  // not counted.
  const fs::path refused = folder_with(dir, {off, object("4", "No", "2", "Value"), bad});
  const auto v = cli({"validate", refused.string()});
  EXPECT_EQ(v.code, 1);
  EXPECT_NE(v.out.find("KNX Set Access: Error row 2!! [KNX in Write] Length must be between 1 "
                       "and 14\n"),
            std::string::npos)
      << v.out;
}

// In bits: the 3-byte KNX object at 0 covers 0..23; two holding registers at byte 0 cover 2×16
// bits, 0..31; 16 coils at byte 2 from bit 4 start at 2×8+4 = 20 and end at 20+16−1 = 35; one coil
// at byte 100, bit 7, is bit 807. The two read rows share bits 20..31, a double-fill. The write
// coil shares no bit with any KNX object, so it is unlinked and its finding has no second party.
TEST(MapCommand, JsonNamesAreasItemsAndFindings) {
  TempDir dir;
  const ModbusAccess modbus{
      {request("Holding Register", "0", "2"), request("Coil Status", "2", "16", "4")},
      {request("Coil Status", "100", "1", "7")}};
  const fs::path folder = folder_with(dir, {object("0", "No", "3")}, 1, &modbus);
  // The documents were saved for product type 1, so the same type is passed here to read the
  // Modbus tables.
  const auto r = cli({"map", folder.string(), "--product-type", "1", "--json"});
  // The double-fill is a warning, so the status is 1.
  EXPECT_EQ(r.code, 1);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["areas"], nlohmann::json::parse(R"([{"name": "knx", "bytes": 1439},
      {"name": "read", "bytes": 1439}, {"name": "write", "bytes": 1439}])"));
  EXPECT_EQ(j["items"], nlohmann::json::parse(R"([
      {"table": "knx", "row": 1, "first_bit": 0, "last_bit": 23},
      {"table": "read", "row": 1, "first_bit": 0, "last_bit": 31},
      {"table": "read", "row": 2, "first_bit": 20, "last_bit": 35},
      {"table": "write", "row": 1, "first_bit": 807, "last_bit": 807}])"));
  EXPECT_EQ(j["findings"], nlohmann::json::parse(R"([
      {"kind": "double-fill", "a": {"table": "read", "row": 1}, "b": {"table": "read", "row": 2},
       "first_bit": 20, "last_bit": 31},
      {"kind": "unlinked", "a": {"table": "write", "row": 1}, "b": null,
       "first_bit": 807, "last_bit": 807}])"));
}

TEST(MapCommand, ExitStatus) {
  TempDir dir;
  // Bytes 0..1, then bit mode 0 with length 8 at byte 2, which is 2.0..2.7: nothing overlaps and
  // nothing is listed, so the status is 0.
  const fs::path clean = folder_with(dir, {object("0", "No", "2"), object("2", "0", "8")});
  EXPECT_EQ(cli({"map", clean.string()}).code, 0);
  // Only listed findings (unlinked) are no warnings.
  const ModbusAccess modbus{{request("Input Register", "50", "1")}, {}};
  const fs::path listed = folder_with(dir, {object("0", "No", "1")}, 3, &modbus);
  // The input register at byte 50 covers 50..51 and the only KNX object covers byte 0, so the sole
  // finding is "unlinked", which is listed without raising the status.
  const auto r = cli({"map", listed.string(), "--product-type", "3"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("unlinked: knx row 1 (0.0..0.7) touches no Modbus request\n"),
            std::string::npos);

  const fs::path broken = dir.path() / "broken";
  fs::create_directories(broken);
  // The KNX document is cut off after its opening tags, so it cannot be read; that, a folder that
  // does not exist and a call with no folder all end with 2.
  dir.write("broken/KNX_SetAccess.xml", "<BACnet_to_KNX><KNX_in_Write>");
  EXPECT_EQ(cli({"map", broken.string()}).code, 2);
  EXPECT_EQ(cli({"map", (dir.path() / "none").string()}).code, 2);
  EXPECT_EQ(cli({"map"}).code, 2);
}

// The disabled row has an invalid length of 15 yet neither fails validate nor shows up among the
// ranges. Rows 1 (bytes 0..1) and 2 (byte 1) share byte 1, which is only a warning, so validate
// still ends with 0 and prints nothing but that warning.
TEST(MapCommand, ValidatePrintsTheWarningsAfterTheErrorsWithoutFailing) {
  TempDir dir;
  knx::ObjectRow bad = object("0", "No", "15");
  bad.enable = "N";  // not checked, not mapped
  const fs::path folder = folder_with(dir, {object("0", "No", "2"), object("1", "No", "1"), bad});
  auto r = cli({"validate", folder.string()});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Warning: partial overlap: knx row 1 and knx row 2 both use 1.0..1.7\n");

  // The same overlap plus an enabled row of length 15: the error comes first, then the warning,
  // and the error alone makes the status 1.
  const fs::path failing =
      folder_with(dir, {object("0", "No", "2"), object("1", "No", "1"), object("2", "No", "15")});
  r = cli({"validate", failing.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "KNX Set Access: Error row 3!! [KNX in Write] Length must be between 1 and 14\n"
            "Warning: partial overlap: knx row 1 and knx row 2 both use 1.0..1.7\n");
}

}  // namespace
}  // namespace orv
