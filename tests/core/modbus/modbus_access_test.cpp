// The Modbus master documents as the windows load and save them: defaults of absent attributes,
// loading that stops at a request lacking a required attribute, the 512-request limit, the table
// ending at its empty key cell, and the exact document written back.
#include "core/modbus/modbus_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/modbus/modbus_check.h"
#include "core/text/text_table.h"
#include "core/util/atomic_write.h"
#include "core/util/xml.h"
#include "support/modbus_rows.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Fixture documents are read from the modbus folder under the test data directory given at build
// time.
const fs::path kData = fs::path(ORVENDAL_TEST_DATA_DIR) / "modbus";

// Returns the file's text. When the file cannot be read, it records a failure naming the file and
// returns an empty string, so the comparison that uses the text fails as well instead of reading a
// missing value.
std::string read_data(const char* name) {
  auto bytes = read_file(kData / name);
  EXPECT_TRUE(bytes.ok()) << name;
  return bytes.ok() ? *bytes : std::string();
}

// Attributes of each table in writing order, and those that may be absent with their default.
struct TableSpec {
  ModbusMaster master;
  ModbusList list;
  // The order here is compared with the attribute order of a written row, and the loading tests
  // leave these out one at a time.
  std::vector<std::string> attributes;
  // Only these attributes may be absent. Every other attribute is required, and leaving it out
  // stops the loading.
  std::map<std::string, std::string> defaults;
};

// The entries are indexed 0 to 3 as RTU read, RTU write, TCP read and TCP write, and the
// required-attribute test picks 1 or 3 by that order. The TCP tables have no Swap_Word column.
const TableSpec kTables[] = {
    {ModbusMaster::Rtu,
     ModbusList::Read,
     {"Enable", "Slave_ID", "Type", "Address", "NPoint", "PollTime", "MaxError", "Position", "Bit",
      "Swap", "Swap_Word", "Mnemonic"},
     {{"Enable", "Y"}, {"Swap", "N"}, {"Swap_Word", "N"}}},
    {ModbusMaster::Rtu,
     ModbusList::Write,
     {"Enable", "Slave_ID", "Type", "Address", "NPoint", "UseFC1516", "PollTime", "OnChange",
      "OnCMD", "MaxError", "Position", "Bit", "Swap", "Swap_Word", "Mnemonic"},
     {{"Enable", "Y"}, {"UseFC1516", "N"}, {"OnCMD", "N"}, {"Swap", "N"}, {"Swap_Word", "N"}}},
    {ModbusMaster::Tcp,
     ModbusList::Read,
     {"Enable", "IP_Address", "Port", "Slave_ID", "Type", "Address", "NPoint", "PollTime",
      "MaxError", "Position", "Bit", "Swap", "Mnemonic"},
     {{"Enable", "Y"}, {"Swap", "N"}}},
    {ModbusMaster::Tcp,
     ModbusList::Write,
     {"Enable", "IP_Address", "Port", "Slave_ID", "Type", "Address", "NPoint", "UseFC1516",
      "PollTime", "OnChange", "OnCMD", "MaxError", "Position", "Bit", "Swap", "Mnemonic"},
     {{"Enable", "Y"}, {"UseFC1516", "N"}, {"OnCMD", "N"}, {"Swap", "N"}}},
};

const char* list_name(ModbusList list) {
  return list == ModbusList::Read ? "Modbus_Read" : "Modbus_Write";
}

// A row element with every attribute of the table set to "v<attribute>", except `omit`.
std::string row_xml(const TableSpec& t, const std::string& omit = "") {
  // With the TCP read spec and omit "Port", the result starts <row Enable="vEnable"
  // IP_Address="vIP_Address" Slave_ID=... and has no Port. With the default omit, every attribute
  // is written.
  std::string out = "<row";
  for (const auto& a : t.attributes) {
    if (a != omit) out += " " + a + "=\"v" + a + "\"";
  }
  return out + "/>";
}

// A document with `rows` in the table's list and nothing in the other list.
std::string doc_with(const TableSpec& t, const std::vector<std::string>& rows) {
  std::string body;
  for (const auto& r : rows)
    body += r;
  // The other list is written too, empty, so the document always has both list elements.
  const std::string read = t.list == ModbusList::Read ? body : "";
  const std::string write = t.list == ModbusList::Write ? body : "";
  return "<Root><Modbus_Read>" + read + "</Modbus_Read><Modbus_Write>" + write +
         "</Modbus_Write></Root>";
}

const std::vector<ModbusRequest>& table_of(const ModbusAccess& a, ModbusList list) {
  return list == ModbusList::Read ? a.read : a.write;
}

TEST(ModbusLoad, AbsentOptionalAttributesTakeTheirDefaults) {
  // Each optional attribute is left out on its own, so exactly one cell takes its default and
  // every other cell keeps its "v" text.
  for (const TableSpec& t : kTables) {
    for (const auto& [attribute, value] : t.defaults) {
      SCOPED_TRACE(std::string(list_name(t.list)) + " without " + attribute);
      auto load = load_modbus_access_buffer(doc_with(t, {row_xml(t, attribute)}), t.master, "d");
      ASSERT_FALSE(load.error) << load.error->message;
      const auto& rows = table_of(load.rows, t.list);
      ASSERT_EQ(rows.size(), 1u);
      // Every column of the window's layout is compared, so each layout column must be one of the
      // spec's attributes. For example, an RTU read row without Swap expects Swap "N" and Enable
      // "vEnable".
      const auto& layout = modbus_layout(t.master, t.list);
      for (const ModbusColumn& c : layout.columns) {
        const std::string expected =
            c.attribute == attribute ? value : "v" + std::string(c.attribute);
        EXPECT_EQ(rows[0].*c.cell, expected) << c.attribute;
      }
    }
  }
}

TEST(ModbusLoad, RequiredAttributeMissingStopsTheLoadingKeepingEarlierRows) {
  for (const TableSpec& t : kTables) {
    for (const auto& attribute : t.attributes) {
      // Attributes with a default are optional and never stop the loading.
      if (t.defaults.count(attribute)) continue;
      SCOPED_TRACE(std::string(list_name(t.list)) + " without " + attribute);
      // For a read case, a valid write row of the same master (spec 1 for RTU, 3 for TCP) goes
      // into the write list. That way the test can see that stopping in the read list leaves the
      // write list unloaded.
      const std::string other_row =
          t.list == ModbusList::Read ? row_xml(kTables[t.master == ModbusMaster::Rtu ? 1 : 3]) : "";
      std::string xml = doc_with(t, {row_xml(t), row_xml(t, attribute), row_xml(t)});
      if (!other_row.empty()) {
        // 14 is the length of "<Modbus_Write>", so the row lands right after the opening tag.
        xml.replace(xml.find("<Modbus_Write>") + 14, 0, other_row);
      }
      auto load = load_modbus_access_buffer(xml, t.master, "ModbusM_SetAccess.xml");
      ASSERT_TRUE(load.error);
      // Rows count from 1 within their own list. The second request is the bad one, and only the
      // first was kept.
      EXPECT_EQ(load.error->row, 2);
      EXPECT_EQ(load.error->message, "ModbusM_SetAccess.xml: request 2 of " +
                                         std::string(list_name(t.list)) + " has no attribute " +
                                         attribute);
      EXPECT_EQ(table_of(load.rows, t.list).size(), 1u);
      // The loading stops: a bad read request leaves the write table empty.
      EXPECT_TRUE(load.rows.write.empty() || t.list == ModbusList::Write);
    }
  }
}

TEST(ModbusLoad, TextsAreKeptAsWritten) {
  const std::string xml =
      "<EtherNetIP_to_Modbus><Modbus_Read>"
      "<row Enable=' Y ' Slave_ID=' 12 ' Type='coil status' Address='' NPoint='x' PollTime='1'"
      " MaxError='0' Position='   ' Bit='3' Swap='y' Swap_Word='N' Mnemonic='  a  b  '/>"
      "</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>";
  // No cell is trimmed, upper-cased or range-checked while loading, and a cell given as an empty
  // attribute stays empty.
  auto load = load_modbus_access_buffer(xml, ModbusMaster::Rtu, "d");
  ASSERT_FALSE(load.error);
  ASSERT_EQ(load.rows.read.size(), 1u);
  const ModbusRequest& r = load.rows.read[0];
  EXPECT_EQ(r.enable, " Y ");
  EXPECT_EQ(r.slave_id, " 12 ");
  EXPECT_EQ(r.type, "coil status");
  EXPECT_EQ(r.address, "");
  EXPECT_EQ(r.npoint, "x");
  EXPECT_EQ(r.position, "   ");
  EXPECT_EQ(r.swap, "y");
  EXPECT_EQ(r.mnemonic, "  a  b  ");
  EXPECT_EQ(r.ip_address, "");  // no such column in the RTU tables
}

TEST(ModbusLoad, DocumentShapes) {
  struct Shape {
    const char* name;
    const char* xml;
    std::size_t reads, writes;
    bool error;
  };
  // Each '@' is replaced by two read rows and one write row, which gives the expected counts 2 and
  // 1.
  const std::string& read_row = test::kModbusRtuReadRow;
  const std::string& write_row = test::kModbusRtuWriteRow;
  const std::string both = "<Modbus_Read>" + read_row + read_row + "</Modbus_Read><Modbus_Write>" +
                           write_row + "</Modbus_Write>";
  // The first node of the document is taken as the root. A leading declaration or comment
  // therefore leaves no lists and gives an error, while any element name works as a root.
  const Shape shapes[] = {
      {"root of any name", "<Anything>@</Anything>", 2, 1, false},
      {"a declaration first is the root: no lists, and an error",
       "<?xml version='1.0'?><EtherNetIP_to_Modbus>@</EtherNetIP_to_Modbus>", 0, 0, true},
      {"a comment first is the root: no lists, and an error",
       "<!-- x --><EtherNetIP_to_Modbus>@</EtherNetIP_to_Modbus>", 0, 0, true},
      {"no write list", "<R><Modbus_Read></Modbus_Read></R>", 0, 0, false},
      {"lists in the other order", "<R><Modbus_Write/><Modbus_Read/></R>", 0, 0, false},
      {"comments between requests are no requests", "<R><Modbus_Read><!-- c --></Modbus_Read></R>",
       0, 0, false},
      {"not well formed", "<R><Modbus_Read></R>", 0, 0, true},
      {"empty file", "", 0, 0, true},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    std::string xml = s.xml;
    if (auto at = xml.find('@'); at != std::string::npos) xml.replace(at, 1, both);
    auto load = load_modbus_access_buffer(xml, ModbusMaster::Rtu, "doc.xml");
    // Every error message starts with the file name passed in, and rfind at position 0 tests that
    // prefix.
    EXPECT_EQ(static_cast<bool>(load.error), s.error);
    if (load.error) {
      EXPECT_EQ(load.error->message.rfind("doc.xml: ", 0), 0u) << load.error->message;
    }
    EXPECT_EQ(load.rows.read.size(), s.reads);
    EXPECT_EQ(load.rows.write.size(), s.writes);
  }
}

TEST(ModbusLoad, MissingDocumentGivesEmptyTables) {
  test::TempDir dir;
  // A document that does not exist loads as empty tables, not as an error.
  auto load = load_modbus_access(dir.path() / "ModbusM_SetAccess.xml", ModbusMaster::Rtu);
  EXPECT_FALSE(load.error);
  EXPECT_TRUE(load.rows.read.empty());
  EXPECT_TRUE(load.rows.write.empty());
}

TEST(ModbusLoad, MoreThan512RequestsLoadTheFirst512) {
  const TableSpec& read = kTables[0];
  const TableSpec& write = kTables[1];
  std::string xml = "<R><Modbus_Read>";
  // There are 600 read rows: 512 are loaded and 600 - 512 = 88 are counted as not loaded. The 513
  // write rows below leave 1 not loaded.
  for (int i = 0; i < 600; ++i) {
    // Request 513 lacks a required attribute; it is not loaded, so it stops nothing.
    xml += i == 512 ? row_xml(read, "Slave_ID") : row_xml(read);
  }
  xml += "</Modbus_Read><Modbus_Write>";
  for (int i = 0; i < 513; ++i)
    xml += row_xml(write);
  xml += "</Modbus_Write></R>";
  auto load = load_modbus_access_buffer(xml, ModbusMaster::Rtu, "d");
  EXPECT_FALSE(load.error);
  EXPECT_EQ(load.rows.read.size(), 512u);
  EXPECT_EQ(load.rows.write.size(), 512u);
  EXPECT_EQ(load.read_not_loaded, 88);
  EXPECT_EQ(load.write_not_loaded, 1);
  // The count picks the singular or plural sentence. With the default text table the lists are
  // named by their English captions, and only lists with a nonzero count get a line.
  EXPECT_EQ(modbus_not_loaded_message(load, ModbusMaster::Rtu, TextTable()),
            "Modbus Read: 88 requests were not loaded (a list holds at most 512); saving drops "
            "them.\nModbus Write: 1 request was not loaded (a list holds at most 512); saving "
            "drops it.");

  // When nothing was cut off, the message is empty.
  ModbusAccessLoad all_loaded;
  EXPECT_EQ(modbus_not_loaded_message(all_loaded, ModbusMaster::Rtu, TextTable()), "");
}

TEST(ModbusLoad, NotLoadedMessageInTheLoadedLanguage) {
  // Each window names the list by its own tab caption; the sentence comes from the text table.
  TextTable texts;
  // The message is the list's caption, ": ", the count, text 1856, the 512 limit and text 1858.
  // The RTU read caption and the TCP write caption are separate texts.
  texts.set(236, "RTU read");
  texts.set(288, "TCP write");
  texts.set(1856, " richieste non caricate (max ");
  texts.set(1858, ").");
  ModbusAccessLoad load;
  load.read_not_loaded = 3;
  EXPECT_EQ(modbus_not_loaded_message(load, ModbusMaster::Rtu, texts),
            "RTU read: 3 richieste non caricate (max 512).");
  load.read_not_loaded = 0;
  load.write_not_loaded = 2;
  EXPECT_EQ(modbus_not_loaded_message(load, ModbusMaster::Tcp, texts),
            "TCP write: 2 richieste non caricate (max 512).");
}

TEST(ModbusLoad, FullDocumentsLoadCheckAndWriteBackByteForByte) {
  TextTable texts;
  struct Full {
    const char* file;
    ModbusMaster master;
    ProductType type;
  };
  // Types 1 and 1001 share the RTU fixture, and 3 and 1003 share the TCP fixture, so each pair
  // must write the same bytes.
  for (const Full f :
       {Full{"rtu_full.xml", ModbusMaster::Rtu, 1}, Full{"rtu_full.xml", ModbusMaster::Rtu, 1001},
        Full{"tcp_full.xml", ModbusMaster::Tcp, 3},
        Full{"tcp_full.xml", ModbusMaster::Tcp, 1003}}) {
    SCOPED_TRACE(f.type);
    auto load = load_modbus_access(kData / f.file, f.master);
    ASSERT_FALSE(load.error) << load.error->message;
    // The fixtures fill both lists to the 512 limit, pass every rule, and are written back exactly
    // as stored.
    EXPECT_EQ(load.rows.read.size(), 512u);
    EXPECT_EQ(load.rows.write.size(), 512u);
    EXPECT_EQ(load.read_not_loaded + load.write_not_loaded, 0);
    EXPECT_TRUE(check_modbus_access(load.rows, f.type, texts, CheckMode::Every).empty());
    EXPECT_EQ(modbus_access_xml(load.rows, f.type), read_data(f.file));
  }
}

TEST(ModbusWrite, SampleDocumentIsWrittenBackWithItsDefaultsFilledIn) {
  auto load = load_modbus_access(kData / "rtu_sample.xml", ModbusMaster::Rtu);
  ASSERT_FALSE(load.error);
  // Absent optional attributes come back holding their defaults. The writer indents by two spaces
  // per level, puts a blank before "/>", and ends with a version comment after the root.
  EXPECT_EQ(
      modbus_access_xml(load.rows, 1),
      "<EtherNetIP_to_Modbus>\n"
      "  <Modbus_Read>\n"
      "    <row Enable=\"Y\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"100\" "
      "NPoint=\"10\" PollTime=\"1000\" MaxError=\"5\" Position=\"20\" Bit=\"\" Swap=\"Y\" "
      "Swap_Word=\"N\" Mnemonic=\"Boiler temperatures\" />\n"
      "    <row Enable=\"N\" Slave_ID=\"2\" Type=\"Coil Status\" Address=\"x\" NPoint=\"\" "
      "PollTime=\"\" MaxError=\"\" Position=\"\" Bit=\"\" Swap=\"N\" Swap_Word=\"N\" "
      "Mnemonic=\"\" />\n"
      "    <row Enable=\"Y\" Slave_ID=\"3\" Type=\"Coil Status\" Address=\"0\" NPoint=\"10\" "
      "PollTime=\"500\" MaxError=\"0\" Position=\"40\" Bit=\"3\" Swap=\"N\" Swap_Word=\"N\" "
      "Mnemonic=\"  blanks kept  \" />\n"
      "  </Modbus_Read>\n"
      "  <Modbus_Write>\n"
      "    <row Enable=\"Y\" Slave_ID=\"1\" Type=\"Coil Status\" Address=\"7\" NPoint=\"1\" "
      "UseFC1516=\"N\" PollTime=\"0\" OnChange=\"Y\" OnCMD=\"N\" MaxError=\"0\" Position=\"0\" "
      "Bit=\"0\" Swap=\"N\" Swap_Word=\"N\" Mnemonic=\"Pump\" />\n"
      "    <row Enable=\"Y\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"8\" NPoint=\"2\" "
      "UseFC1516=\"N\" PollTime=\"1000\" OnChange=\"N\" OnCMD=\"Y\" MaxError=\"3\" "
      "Position=\"2\" Bit=\"\" Swap=\"N\" Swap_Word=\"Y\" Mnemonic=\"Set points\" />\n"
      "  </Modbus_Write>\n"
      "</EtherNetIP_to_Modbus>\n"
      "<!--SW_VERSION = 1.306-->\n");
}

TEST(ModbusWrite, AttributesInTheTablesOrderAndTheVersionComment) {
  struct Expect {
    ProductType type;
    const char* root;
    const char* comment;
  };
  for (const Expect e :
       {Expect{1, "EtherNetIP_to_Modbus", "SW_VERSION = 1.306"},
        Expect{1001, "EtherNetIP_to_Modbus", "SW_VERSION = 1.306"},
        Expect{3, "PROFINET_Master_to_Modbus_TCP_Master", "SW_VERSION = 1.104"},
        Expect{1003, "PROFINET_Master_to_Modbus_TCP_Master", "SW_VERSION = 1.104"}}) {
    SCOPED_TRACE(e.type);
    // The dereference holds because every type in this list has a master.
    const ModbusMaster master = *modbus_master_of(e.type);
    ModbusRequest r;
    r.slave_id = "1";
    // Both key cells are set, so neither master's table ends at this row: RTU tables end at an
    // empty Slave ID, TCP tables at an empty Slave IP Address.
    r.ip_address = "1.2.3.4";
    ModbusAccess access{{r}, {r}};
    pugi::xml_document doc = build_modbus_access(access, e.type);
    pugi::xml_node root = doc.first_child();
    EXPECT_STREQ(root.name(), e.root);
    // The document holds the root and exactly one comment after it.
    ASSERT_EQ(root.next_sibling().type(), pugi::node_comment);
    EXPECT_STREQ(root.next_sibling().value(), e.comment);
    EXPECT_FALSE(root.next_sibling().next_sibling());
    EXPECT_STREQ(root.first_child().name(), "Modbus_Read");
    EXPECT_STREQ(root.first_child().next_sibling().name(), "Modbus_Write");
    // Only the two specs of this type's master are compared with the written row.
    for (const TableSpec& t : kTables) {
      if (t.master != master) continue;
      pugi::xml_node row = root.child(list_name(t.list)).child("row");
      std::vector<std::string> names;
      for (auto a : row.attributes())
        names.push_back(a.name());
      EXPECT_EQ(names, t.attributes) << list_name(t.list);
    }
  }
}

TEST(ModbusWrite, EachTableEndsAtItsFirstEmptyKey) {
  ModbusRequest a;
  a.slave_id = "1";
  a.ip_address = "10.0.0.1";
  a.mnemonic = "a";
  ModbusRequest b = a;
  b.mnemonic = "b";
  ModbusRequest no_slave = a;
  // Blanks and a tab count as empty, because the key cell is trimmed before it is tested.
  no_slave.slave_id = " \t ";
  ModbusRequest no_ip = a;
  no_ip.ip_address = "  ";

  // RTU: the read table ends at once; the write table is saved up to its own empty Slave ID.
  ModbusAccess rtu{{no_slave, a, b}, {a, b, no_slave, a}};
  auto load = load_modbus_access_buffer(modbus_access_xml(rtu, 1), ModbusMaster::Rtu, "d");
  ASSERT_FALSE(load.error);
  EXPECT_TRUE(load.rows.read.empty());
  ASSERT_EQ(load.rows.write.size(), 2u);
  EXPECT_EQ(load.rows.write[1].mnemonic, "b");

  // TCP: the tables end at the Slave IP Address; an empty Slave ID does not end them.
  ModbusAccess tcp{{a, no_slave, no_ip, b}, {no_ip, a}};
  load = load_modbus_access_buffer(modbus_access_xml(tcp, 3), ModbusMaster::Tcp, "d");
  ASSERT_FALSE(load.error);
  ASSERT_EQ(load.rows.read.size(), 2u);
  EXPECT_EQ(load.rows.read[1].slave_id, " \t ");
  EXPECT_TRUE(load.rows.write.empty());
}

TEST(ModbusWrite, At512RequestsPerList) {
  ModbusRequest r;
  r.slave_id = "7";
  // The writer drops the 88 extra read rows, so the reloaded document holds exactly 512 and
  // nothing is counted as not loaded.
  ModbusAccess access{std::vector<ModbusRequest>(600, r), std::vector<ModbusRequest>(3, r)};
  auto load = load_modbus_access_buffer(modbus_access_xml(access, 1), ModbusMaster::Rtu, "d");
  EXPECT_EQ(load.rows.read.size(), 512u);
  EXPECT_EQ(load.read_not_loaded, 0);
  EXPECT_EQ(load.rows.write.size(), 3u);
}

TEST(ModbusWrite, RoundTripKeepsEveryText) {
  for (ProductType type : {1, 3}) {
    SCOPED_TRACE(type);
    const ModbusMaster master = *modbus_master_of(type);
    ModbusAccess access;
    for (int list = 0; list < 2; ++list) {
      const auto& layout = modbus_layout(master, list == 0 ? ModbusList::Read : ModbusList::Write);
      std::vector<ModbusRequest>& rows = list == 0 ? access.read : access.write;
      for (int i = 0; i < 3; ++i) {
        ModbusRequest r;
        for (const ModbusColumn& c : layout.columns) {
          // Every cell gets a distinct text with blanks around it, such as " Slave_ID0 ". No key
          // cell is empty, and the blanks show that nothing is trimmed on the way.
          r.*c.cell = " " + std::string(c.attribute) + std::to_string(i) + " ";
        }
        rows.push_back(r);
      }
      rows[0].mnemonic = "   ";                     // blanks only
      rows[1].mnemonic = "tab\there, line\nbreak";  // control characters
      rows[2].mnemonic = "<&>\"' caff\xC3\xA8";     // markup and UTF-8
      rows[2].*layout.columns.back().cell = rows[2].mnemonic;
    }
    test::TempDir dir;
    const fs::path path = dir.path() / "doc.xml";
    // save_modbus_access returns a falsy value on success.
    ASSERT_FALSE(save_modbus_access(path, access, type));
    auto load = load_modbus_access(path, master);
    ASSERT_FALSE(load.error) << load.error->message;
    // The whole tables are compared, so blanks, tabs, line breaks, markup characters and UTF-8 all
    // survive the save and the load.
    EXPECT_EQ(load.rows, access);
    // Writing what was read gives the same bytes.
    EXPECT_EQ(modbus_access_xml(load.rows, type), dir.read("doc.xml"));
  }
}

TEST(ModbusWrite, SavingForATypeWithoutModbusMasterFailsAndWritesNothing) {
  test::TempDir dir;
  // Type 4 has no Modbus master, so there is no document to build. The save fails and no file is
  // left.
  auto failed = save_modbus_access(dir.path() / "doc.xml", ModbusAccess{}, 4);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(fs::exists(dir.path() / "doc.xml"));
}

TEST(ModbusLayout, KeysItemsAndFamilies) {
  EXPECT_EQ(modbus_master_of(1), ModbusMaster::Rtu);
  EXPECT_EQ(modbus_master_of(1001), ModbusMaster::Rtu);
  EXPECT_EQ(modbus_master_of(3), ModbusMaster::Tcp);
  EXPECT_EQ(modbus_master_of(1003), ModbusMaster::Tcp);
  // Types 2 and 4 have no Modbus master.
  EXPECT_FALSE(modbus_master_of(2));
  EXPECT_FALSE(modbus_master_of(4));

  const auto& rtu_read = modbus_layout(ModbusMaster::Rtu, ModbusList::Read);
  // The number column's header is a text of its own, kept outside columns.
  EXPECT_EQ(rtu_read.number_header_text, 238);
  EXPECT_EQ(rtu_read.columns.size(), 12u);
  // There are four read types and two write types, matching the type lists in the check messages.
  EXPECT_EQ(rtu_read.type_items.size(), 4u);
  EXPECT_EQ(modbus_layout(ModbusMaster::Rtu, ModbusList::Write).type_items.size(), 2u);
  EXPECT_EQ(modbus_layout(ModbusMaster::Tcp, ModbusList::Write).columns.size(), 16u);

  // The grid's header texts, columns 0 to last, as the windows show them.
  TextTable texts;
  // A default TextTable gives the English texts expected below.
  std::vector<std::string> headers{texts.text(rtu_read.number_header_text)};
  for (const ModbusColumn& c : rtu_read.columns)
    headers.push_back(texts.text(c.header_text));
  EXPECT_EQ(headers, (std::vector<std::string>{"N", "Enable", "Slave ID", "Type", "Address",
                                               "NPoint", "Poll Time", "Max Error", "Position",
                                               "Start Bit", "Swap", "Swap Word", "Mnemonic"}));
  const auto& tcp_write = modbus_layout(ModbusMaster::Tcp, ModbusList::Write);
  headers = {texts.text(tcp_write.number_header_text)};
  for (const ModbusColumn& c : tcp_write.columns)
    headers.push_back(texts.text(c.header_text));
  EXPECT_EQ(headers, (std::vector<std::string>{
                         "N", "Enable", "Slave IP Address", "Port", "Slave ID", "Type", "Address",
                         "NPoint", "Use FC 15/16", "Poll Time", "On Change", "On CMD", "Max Error",
                         "Position", "Start Bit", "Swap", "Mnemonic"}));
}

}  // namespace
}  // namespace orv
