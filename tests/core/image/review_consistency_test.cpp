// Every row that goes into the device image has been through the window's data check: for each
// Enable text and each place of a blank key, the rows the window's check examines (loaded as the
// window loads the document) are exactly the rows the image compiler includes. Each row here is
// one the compiler accepts but the check refuses, so a row compiled without being checked shows.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/image/knx_table.h"
#include "core/image/modbus_blocks.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/modbus/modbus_check.h"
#include "core/text/text_table.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

// One row of a test document: its Enable attribute (nullopt: absent) and whether its key cell
// (Source_Address, Slave_ID or IP_Address) is blank.
struct Row {
  std::optional<std::string> enable;
  bool blank_key = false;
};

// Enable texts in every form, a blank key in the middle, and rows after it.
const std::vector<Row> kRows = {
    {"Y"}, {"y"},   {" y "},        {"N"},    {"n"},
    {""},  {"Yes"}, {std::nullopt}, {" Y\t"}, {"Y", true},  // the table ends here
    {"Y"}, {"y"},
};

std::string enable_attribute(const Row& r) {
  return r.enable ? " Enable=\"" + *r.enable + "\"" : std::string();
}

// Row i (0-based) is told apart by a number derived from i.
std::set<int> ids_of_rows(const std::set<int>& rows_1_based) {
  std::set<int> ids;
  for (int r : rows_1_based)
    ids.insert(10 + r - 1);
  return ids;
}

TEST(ReviewConsistency, KnxRowsCompiledAreTheRowsChecked) {
  std::string xml = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    // Length 0 is refused by the check (text 225) and compiled as it stands.
    xml += "<row" + enable_attribute(kRows[i]) + " Source_Address=\"" +
           (kRows[i].blank_key ? " " : "1.1.1") +
           "\" Destination_Address=\"1/2/3\" APCI=\"Write\" Priority=\"Low\" Format=\"None\""
           " MultiplicationFactor=\"\" Extended=\"N\" ReTest=\"N\" On_Command=\"N\""
           " On_Change=\"N\" On_Timer=\"N\" Poll_Time=\"\" Position=\"" +
           std::to_string(10 + i) + "\" Bit_Mode=\"No\" Length=\"0\" TimeOut=\"0\" Mnemonic=\"\"/>";
  }
  xml += "</KNX_in_Write></BACnet_to_KNX>";

  const knx::LoadResult loaded = knx::load_document_bytes(xml, "KNX_SetAccess.xml");
  ASSERT_FALSE(loaded.error.has_value()) << loaded.error->message;
  const TextTable texts;
  std::set<int> checked;
  for (const Error& e :
       knx::Controllo_dati(knx::window_table(loaded.rows), 4, '.', texts, CheckMode::Every)) {
    EXPECT_EQ(e.text, 225) << e.message;
    checked.insert(e.row);
  }

  std::vector<uint8_t> table(kKnxTableSize);
  auto counts = compile_knx_table_bytes(xml, "KNX_SetAccess.xml", 4, '.', table);
  ASSERT_TRUE(counts.ok()) << counts.error().message;
  std::set<int> compiled;
  for (const DecodedKnxRecord& d : decode_knx_table(table, counts->knx_in_write))
    compiled.insert(d.record.Position);

  EXPECT_EQ(compiled, ids_of_rows(checked));
  EXPECT_EQ(compiled, (std::set<int>{10, 11, 12, 17, 18}));  // Y, y, " y ", absent, " Y\t"
}

struct ModbusFamily {
  const char* name;
  ProductType type;
};

TEST(ReviewConsistency, ModbusRowsCompiledAreTheRowsChecked) {
  for (const ModbusFamily f : {ModbusFamily{"rtu", 1}, ModbusFamily{"tcp", 3}}) {
    SCOPED_TRACE(f.name);
    const ModbusMaster master = *modbus_master_of(f.type);
    const bool tcp = master == ModbusMaster::Tcp;
    // Position 5000 is refused by the check (text 268, 277, 323 or 334) and compiled as it stands.
    auto rows = [&](bool write) {
      std::string s;
      for (std::size_t i = 0; i < kRows.size(); ++i) {
        const bool blank = kRows[i].blank_key;
        s += "<row" + enable_attribute(kRows[i]);
        if (tcp) s += std::string(" IP_Address=\"") + (blank ? "" : "10.0.0.1") + "\" Port=\"502\"";
        s += std::string(" Slave_ID=\"") + (blank && !tcp ? "  " : "1") +
             "\" Type=\"Holding Register\" Address=\"" + std::to_string(10 + i) +
             "\" NPoint=\"1\"" + (write ? " UseFC1516=\"N\"" : "") + " PollTime=\"1\"" +
             (write ? " OnChange=\"N\" OnCMD=\"N\"" : "") +
             " MaxError=\"0\" Position=\"5000\" Bit=\"0\" Swap=\"N\"" +
             (tcp ? "" : " Swap_Word=\"N\"") + " Mnemonic=\"\"/>";
      }
      return s;
    };
    const std::string root = tcp ? "PROFINET_Master_to_Modbus_TCP_Master" : "EtherNetIP_to_Modbus";
    const std::string xml = "<" + root + "><Modbus_Read>" + rows(false) +
                            "</Modbus_Read><Modbus_Write>" + rows(true) + "</Modbus_Write></" +
                            root + ">";

    const ModbusAccessLoad loaded = load_modbus_access_buffer(xml, master, "doc.xml");
    ASSERT_FALSE(loaded.error.has_value()) << loaded.error->message;
    const TextTable texts;
    std::set<int> checked_reads, checked_writes;
    for (const Error& e : check_modbus_access(loaded.rows, f.type, texts, CheckMode::Every)) {
      const bool write = e.text == 277 || e.text == 334;
      EXPECT_TRUE(write || e.text == 268 || e.text == 323) << e.message;
      (write ? checked_writes : checked_reads).insert(e.row);
    }

    test::TempDir dir;
    std::vector<uint8_t> block(kModbusBlockSize);
    auto counts = compile_modbus_block(dir.write("doc.xml", xml), f.type, block);
    ASSERT_TRUE(counts.ok()) << counts.error().message;
    const auto records = tcp ? decode_modbus_tcp_block(block, counts->request_count)
                             : decode_modbus_rtu_block(block, counts->request_count);
    std::set<int> compiled_reads, compiled_writes;
    for (const DecodedModbusRecord& d : records) {
      (d.record.function_code == 3 ? compiled_reads : compiled_writes).insert(d.record.address);
    }
    EXPECT_EQ(compiled_reads, ids_of_rows(checked_reads));
    EXPECT_EQ(compiled_writes, ids_of_rows(checked_writes));
    EXPECT_EQ(compiled_reads, (std::set<int>{10, 11, 12, 17, 18}));
  }
}

}  // namespace
}  // namespace orv
