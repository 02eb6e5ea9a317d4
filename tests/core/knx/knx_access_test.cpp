// Loading, writing and row numbering of the KNX access document.
#include "core/knx/knx_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/text_table.h"
#include "support/knx_rows.h"
#include "support/temp_dir.h"

namespace orv::knx {
namespace {

// Root of the sample documents; ORVENDAL_TEST_DATA_DIR must be defined by the build, and
// defaults.xml, stops_at_object_3.xml, malformed.xml, no_knx_in_write.xml and large_1024.xml are
// read from its knx subfolder.
const std::filesystem::path kData = std::filesystem::path(ORVENDAL_TEST_DATA_DIR) / "knx";

// Builds one row element with every attribute present. The source address cycles through i % 256
// (i = 257 gives "1.1.1"), and the mnemonic "m<i>" keeps rows apart, so a test can check which
// object came last.
std::string object_xml(int i) {
  return "<row Enable=\"Y\" Source_Address=\"1.1." + std::to_string(i % 256) +
         "\" Destination_Address=\"1/0/1\" APCI=\"Write\" Priority=\"Low\" Format=\"None\" "
         "MultiplicationFactor=\"\" Extended=\"N\" ReTest=\"N\" On_Command=\"N\" On_Change=\"N\" "
         "On_Timer=\"N\" Poll_Time=\"\" Position=\"0\" Bit_Mode=\"No\" Length=\"1\" "
         "TimeOut=\"0\" Mnemonic=\"m" +
         std::to_string(i) + "\"/>";
}

// Wraps the objects, numbered from 1, in the root with an empty KNX_in_Read and a KNX_in_Write
// section. With zero objects the write section is still present, only empty.
std::string document_with(int objects) {
  std::string s = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
  for (int i = 1; i <= objects; ++i)
    s += object_xml(i);
  return s + "</KNX_in_Write></BACnet_to_KNX>";
}

// A file that does not exist is an empty table, not a failure: no error, no rows and nothing
// counted as not loaded.
TEST(KnxLoad, MissingFileGivesAnEmptyTableWithoutError) {
  test::TempDir dir;
  LoadResult r = load_document(dir.path() / "KNX_SetAccess.xml");
  EXPECT_TRUE(r.rows.empty());
  EXPECT_FALSE(r.error.has_value());
  EXPECT_EQ(r.not_loaded, 0);
}

// defaults.xml leaves out the optional attributes, and each expected value here is the default the
// loader fills in. The row number is not stored in the document, so it comes back blank.
TEST(KnxLoad, AbsentOptionalAttributesTakeTheWindowDefaults) {
  LoadResult r = load_document(kData / "defaults.xml");
  ASSERT_FALSE(r.error.has_value()) << r.error->message;
  ASSERT_EQ(r.rows.size(), 3u);
  const ObjectRow& row = r.rows[0];
  EXPECT_EQ(row.enable, "Y");
  EXPECT_EQ(row.priority, "Normal");
  EXPECT_EQ(row.format, "None");
  EXPECT_EQ(row.multiplication_factor, "");
  EXPECT_EQ(row.on_command, "N");
  EXPECT_EQ(row.on_timer, "N");
  EXPECT_EQ(row.timeout, "0");
  EXPECT_EQ(row.number, "");
}

// Only the exact spellings System, Urgent and Low are kept. A change of case, a trailing blank or
// the value High all load as Normal.
TEST(KnxLoad, UnknownPriorityIsShownAsNormal) {
  struct Case {
    const char* name;
    const char* stored;
    const char* shown;
  } cases[] = {
      {"lower-case normal", "normal", "Normal"}, {"High", "High", "Normal"},
      {"blank after", "Low ", "Normal"},         {"System kept", "System", "System"},
      {"Urgent kept", "Urgent", "Urgent"},       {"Low kept", "Low", "Low"},
  };
  for (const Case& c : cases) {
    std::string doc = document_with(1);
    // 14 is the length of Priority="Low", so replace swaps exactly that attribute for the stored
    // value of the case.
    doc.replace(doc.find("Priority=\"Low\""), 14, std::string("Priority=\"") + c.stored + "\"");
    LoadResult r = load_document_bytes(doc, "KNX_SetAccess.xml");
    ASSERT_EQ(r.rows.size(), 1u) << c.name;
    EXPECT_EQ(r.rows[0].priority, c.shown) << c.name;
  }
}

// Loading stops at the first object that lacks a required attribute. The error row is the 1-based
// object index, the message names both the attribute and the file, and the rows read before it are
// kept.
TEST(KnxLoad, StopsAtAnObjectLackingARequiredAttributeKeepingTheRowsBefore) {
  LoadResult r = load_document(kData / "stops_at_object_3.xml");
  ASSERT_TRUE(r.error.has_value());
  EXPECT_EQ(r.error->row, 3);
  EXPECT_NE(r.error->message.find("object 3 lacks the attribute APCI"), std::string::npos)
      << r.error->message;
  EXPECT_NE(r.error->message.find("stops_at_object_3.xml"), std::string::npos);
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[0].mnemonic, "one");
  EXPECT_EQ(r.rows[1].mnemonic, "two");  // element named "object": still an object
}

// Each listed attribute has no default. The loop deletes one of them at a time from the second of
// two objects, so every case must stop at row 2 and keep exactly the first row.
TEST(KnxLoad, EveryAttributeWithoutDefaultStopsTheLoading) {
  for (const char* attr :
       {"Source_Address", "Destination_Address", "APCI", "Extended", "ReTest", "On_Change",
        "Poll_Time", "Position", "Bit_Mode", "Length", "Mnemonic"}) {
    std::string doc = document_with(2);
    // Remove the attribute from the second object only.
    const std::size_t second = doc.find("<row", doc.find("<row") + 1);
    // The search starts at the second object, so the copy of the attribute in the first object is
    // left alone. The leading blank keeps one name from matching the tail of another.
    const std::size_t at = doc.find(std::string(" ") + attr + "=\"", second);
    // The inner find gives the opening quote and the outer find the closing one, so erase removes
    // the blank through that quote, for example ` APCI="Write"`.
    const std::size_t end = doc.find('"', doc.find('"', at) + 1);
    doc.erase(at, end - at + 1);
    LoadResult r = load_document_bytes(doc, "doc");
    ASSERT_TRUE(r.error.has_value()) << attr;
    EXPECT_EQ(r.error->row, 2) << attr;
    EXPECT_EQ(r.rows.size(), 1u) << attr;
  }
}

// Failures of the whole document, whether it is not well formed or has no KNX_in_Write section,
// report row 0 and name the file. Unlike a failure at one object, they keep no rows.
TEST(KnxLoad, DocumentFailuresLoadNothing) {
  for (const char* file : {"malformed.xml", "no_knx_in_write.xml"}) {
    LoadResult r = load_document(kData / file);
    ASSERT_TRUE(r.error.has_value()) << file;
    EXPECT_NE(r.error->message.find(file), std::string::npos) << r.error->message;
    EXPECT_EQ(r.error->row, 0);
    EXPECT_TRUE(r.rows.empty());
  }
}

// With 1030 objects the first 1024 are kept, the last being m1024. The 6 beyond the limit only
// raise not_loaded and set no error.
TEST(KnxLoad, MoreThan1024ObjectsLoadsTheFirstAndCountsTheRest) {
  LoadResult r = load_document_bytes(document_with(1030), "big");
  EXPECT_FALSE(r.error.has_value());
  ASSERT_EQ(r.rows.size(), 1024u);
  EXPECT_EQ(r.rows.back().mnemonic, "m1024");
  EXPECT_EQ(r.not_loaded, 6);
}

// With nothing left out the message is empty. With the default table the wording changes between 1
// and 6 objects. Entries set in the table replace the English wording around the count and the
// limit, while the "KNX in Write: " prefix stays.
TEST(KnxLoad, NotLoadedMessageComesFromTheTextTable) {
  LoadResult r;
  EXPECT_EQ(not_loaded_message(r, TextTable()), "") << "every object loaded";
  r.not_loaded = 6;
  EXPECT_EQ(not_loaded_message(r, TextTable()),
            "KNX in Write: 6 objects were not loaded (the table holds at most 1024); saving drops "
            "them.");
  r.not_loaded = 1;
  EXPECT_EQ(not_loaded_message(r, TextTable()),
            "KNX in Write: 1 object was not loaded (the table holds at most 1024); saving drops "
            "it.");

  TextTable texts;
  texts.set(1853, " Objekt wurde nicht geladen (höchstens ");
  texts.set(1857, ").");
  EXPECT_EQ(not_loaded_message(r, texts),
            "KNX in Write: 1 Objekt wurde nicht geladen (höchstens 1024).");
}

// A document at exactly the limit loads every row and counts nothing as not loaded.
TEST(KnxLoad, LargeSampleLoadsAll1024) {
  LoadResult r = load_document(kData / "large_1024.xml");
  ASSERT_FALSE(r.error.has_value());
  EXPECT_EQ(r.rows.size(), 1024u);
  EXPECT_EQ(r.not_loaded, 0);
}

// The expected text fixes the bytes written: a two-space indent, the attributes in column order, a
// blank before "/>", and the version comment on its own line after the root. Type 4 gives 1.204.
TEST(KnxWrite, WritesTheDocumentInItsOrderWithTheVersionComment) {
  ObjectRow row = valid_row();
  row.mnemonic = "lamp";
  std::vector<ObjectRow> rows = {row};
  const std::string expected =
      "<BACnet_to_KNX>\n"
      "  <KNX_in_Read />\n"
      "  <KNX_in_Write>\n"
      "    <row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"1/2/3\" "
      "APCI=\"Write\" Priority=\"Low\" Format=\"None\" MultiplicationFactor=\"\" Extended=\"N\" "
      "ReTest=\"N\" On_Command=\"N\" On_Change=\"N\" On_Timer=\"N\" Poll_Time=\"\" "
      "Position=\"10\" Bit_Mode=\"No\" Length=\"2\" TimeOut=\"0\" Mnemonic=\"lamp\" />\n"
      "  </KNX_in_Write>\n"
      "</BACnet_to_KNX>\n"
      "<!--SW_VERSION = 1.204-->\n";
  // The cells other than the mnemonic are the ones valid_row() supplies, as the expected text
  // shows.
  EXPECT_EQ(document_text(rows, window_setup(4)), expected);
}

// With no rows the write section is written self-closing, and that text must load back with no
// error and no rows.
TEST(KnxWrite, EmptyTableGivesADocumentWithoutObjects) {
  const std::string text = document_text({}, window_setup(4));
  EXPECT_NE(text.find("<KNX_in_Write />"), std::string::npos) << text;
  LoadResult r = load_document_bytes(text, "empty");
  EXPECT_FALSE(r.error.has_value());
  EXPECT_TRUE(r.rows.empty());
}

// Writing stops at the first row whose source address is blank, and three spaces count as blank.
// Rows 4 and 5 are therefore never written, even the one with its own mnemonic, and only two rows
// load back.
TEST(KnxWrite, StopsAtTheFirstRowWithoutSourceAddress) {
  std::vector<ObjectRow> rows(5, valid_row());
  rows[2].source_address = "   ";
  rows[3].mnemonic = "after the end";
  LoadResult r = load_document_bytes(document_text(rows, window_setup(4)), "doc");
  EXPECT_EQ(r.rows.size(), 2u);
}

// A disabled row is not checked on save. An invalid APCI and a negative position are written and
// read back unchanged, field for field.
TEST(KnxWrite, DisabledRowsAreSavedAsTheyAre) {
  ObjectRow row = valid_row();
  row.enable = "N";
  row.apci = "nonsense";
  row.position = "-7";
  std::vector<ObjectRow> rows = {row};
  LoadResult r = load_document_bytes(document_text(rows, window_setup(4)), "doc");
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0], row);
}

// The round trip through a file keeps leading and trailing blanks, tabs, newlines, XML special
// characters and non-ASCII text exactly. Saving must therefore escape the values, and loading must
// not trim them.
TEST(KnxWrite, RoundTripKeepsBlanksAndEveryCell) {
  ObjectRow a = valid_row();
  a.source_address = " 1.1.1 ";
  a.destination_address = "  1 / 2 / 3";
  a.apci = "write ";
  a.multiplication_factor = " 0,5 ";
  a.poll_time = "  ";
  a.mnemonic = "  ";
  ObjectRow b = valid_row();
  b.enable = "N";
  b.priority = "Urgent";
  b.format = "Float16 to Int";
  b.mnemonic = "Küche <1> & \"2\" 'x'";
  ObjectRow c = valid_row();
  c.mnemonic = "  leading and trailing  ";
  c.poll_time = "\t1000\n";
  std::vector<ObjectRow> rows = {a, b, c};

  test::TempDir dir;
  const auto path = dir.path() / "KNX_SetAccess.xml";
  ASSERT_FALSE(save_document(path, rows, window_setup(4)).has_value());
  LoadResult r = load_document(path);
  ASSERT_FALSE(r.error.has_value());
  EXPECT_EQ(r.rows, rows);
  // A second write of what was read gives the same bytes.
  EXPECT_EQ(document_text(r.rows, window_setup(4)), dir.read("KNX_SetAccess.xml"));
}

// One row with a factor, APCI Write and both triggers on is written under three setups. The row
// read back shows which cells each setup rewrote.
TEST(KnxWrite, ProductTypeExceptions) {
  ObjectRow row = valid_row();
  row.multiplication_factor = "2,5";
  row.apci = "Write";
  row.on_command = "Y";
  row.on_change = "Y";
  std::vector<ObjectRow> rows = {row};

  // Mul. Factor hidden: written empty.
  LoadResult t10 = load_document_bytes(document_text(rows, window_setup(10)), "t10");
  ASSERT_EQ(t10.rows.size(), 1u);
  EXPECT_EQ(t10.rows[0].multiplication_factor, "");
  EXPECT_EQ(t10.rows[0].apci, "Write");

  // DMX mode 1: APCI "Read", On_Command and On_Change "N".
  LoadResult t11 = load_document_bytes(document_text(rows, window_setup(11)), "t11");
  ASSERT_EQ(t11.rows.size(), 1u);
  EXPECT_EQ(t11.rows[0].apci, "Read");
  EXPECT_EQ(t11.rows[0].on_command, "N");
  EXPECT_EQ(t11.rows[0].on_change, "N");
  // Type 11 keeps the factor: the forced values reach only APCI, On_Command and On_Change.
  EXPECT_EQ(t11.rows[0].multiplication_factor, "2,5");

  // DMX mode 0: cells as they are.
  GeneralValues dmx0;
  // Only the DMX mode is changed; every other general value keeps its default.
  dmx0.DMX_DMX = 0;
  LoadResult t11b = load_document_bytes(document_text(rows, window_setup(1011, dmx0)), "t1011");
  ASSERT_EQ(t11b.rows.size(), 1u);
  EXPECT_EQ(t11b.rows[0].apci, "Write");
  EXPECT_EQ(t11b.rows[0].on_change, "Y");
}

// The comment tracks the product type, and 1001 and 1003 get the same version as 1 and 3. Type 14
// gets no comment at all, which the check after the loop asserts.
TEST(KnxWrite, VersionCommentFollowsTheProductType) {
  struct Case {
    ProductType type;
    const char* comment;
  } cases[] = {{4, "<!--SW_VERSION = 1.204-->"},    {1, "<!--SW_VERSION = 1.306-->"},
               {1001, "<!--SW_VERSION = 1.306-->"}, {2, "<!--SW_VERSION = 1.201-->"},
               {3, "<!--SW_VERSION = 1.104-->"},    {1003, "<!--SW_VERSION = 1.104-->"}};
  for (const Case& c : cases) {
    const std::string text = document_text({}, window_setup(c.type));
    // Searching for the closing root tag, a newline and the comment together checks that the
    // comment directly follows the root.
    EXPECT_NE(text.find("</BACnet_to_KNX>\n" + std::string(c.comment)), std::string::npos)
        << c.type << ": " << text;
  }
  EXPECT_EQ(document_text({}, window_setup(14)).find("<!--"), std::string::npos);
}

// A row counts as enabled when Enable is "Y", with surrounding blanks ignored, so " Y " is
// numbered 2. Enabled rows are numbered 1, 2, 3 in order, and every other row's old number is
// cleared, including the row whose Enable is empty.
TEST(KnxRows, CompileRowNumberNumbersTheEnabledRows) {
  std::vector<ObjectRow> rows(6);
  const char* enable[] = {"Y", "N", " Y ", "", "Y", "N"};
  for (std::size_t i = 0; i < 6; ++i) {
    rows[i].enable = enable[i];
    rows[i].number = "old";
  }
  CompileRowNumber(rows);
  const char* expected[] = {"1", "", "2", "", "3", ""};
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(rows[i].number, expected[i]) << "row " << i + 1;
}

// window_table pads the loaded rows to 1024. A padding row holds Enable "Y" and blank cells, so it
// is numbered too. Index 2 gets "2" because index 1 is disabled, and index 1023 gets 1023, which
// is 1024 rows minus the one disabled row.
TEST(KnxRows, WindowTableFillsResetRowsAndNumbersThem) {
  std::vector<ObjectRow> loaded(2, valid_row());
  loaded[1].enable = "N";
  std::vector<ObjectRow> table = window_table(loaded);
  ASSERT_EQ(table.size(), 1024u);
  EXPECT_EQ(table[0].number, "1");
  EXPECT_EQ(table[1].number, "");
  EXPECT_EQ(table[2].number, "2");  // a reset row holds Enable "Y"
  EXPECT_EQ(table[2].enable, "Y");
  EXPECT_EQ(table[2].source_address, "");
  EXPECT_EQ(table[1023].number, "1023");
}

// cell(c) returns a writable reference to the field for column c. The checks pin columns 2, 7, 17
// and 18 to their fields and the attribute name of ColTimeOut to "TimeOut".
TEST(KnxRows, CellAccessFollowsTheColumns) {
  ObjectRow row;
  for (int c = 0; c < kColumnCount; ++c)
    row.cell(c) = "c" + std::to_string(c);
  EXPECT_EQ(row.source_address, "c2");
  EXPECT_EQ(row.multiplication_factor, "c7");
  EXPECT_EQ(row.timeout, "c17");
  EXPECT_EQ(row.mnemonic, "c18");
  EXPECT_EQ(kAttributeNames[ColTimeOut], "TimeOut");
}

// Each case fixes the data area, the three visibility flags and the client width for one type and
// set of general values. For type 11 in DMX mode 1 the data area equals DMX_Num_Channels (300) and
// OnCMD and APCI are hidden. For 1011 in mode 0 the area equals its 64 channels and every column
// stays visible.
TEST(KnxSetup, DataAreaAndLayoutByProductType) {
  struct Case {
    const char* name;
    ProductType type;
    GeneralValues general;
    int max_num_byte;
    bool mul_factor_visible;
    bool on_command_visible;
    bool apci_visible;
    int width;
  } cases[] = {
      {"type 4", 4, {}, 1439, true, true, true, 1205},
      {"type 1001", 1001, {}, 1439, true, true, true, 1205},
      {"type 8", 8, {}, 455, true, true, true, 1205},
      {"type 10 hides Mul. Factor", 10, {}, 1439, false, true, true, 1205},
      {"type 12 hides OnCMD", 12, {}, 1438, true, false, true, 1205},
      {"type 11 DMX mode 1",
       11,
       {.DMX_DMX = 1, .DMX_Num_Channels = 300},
       300,
       true,
       false,
       false,
       1062},
      {"type 1011 DMX mode 0",
       1011,
       {.DMX_DMX = 0, .DMX_Num_Channels = 64},
       64,
       true,
       true,
       true,
       1141},
  };
  for (const Case& c : cases) {
    WindowSetup s = window_setup(c.type, c.general);
    EXPECT_EQ(s.Max_Num_Byte, c.max_num_byte) << c.name;
    EXPECT_EQ(s.mul_factor_visible, c.mul_factor_visible) << c.name;
    EXPECT_EQ(s.on_command_visible, c.on_command_visible) << c.name;
    EXPECT_EQ(s.apci_visible, c.apci_visible) << c.name;
    EXPECT_EQ(s.client_width, c.width) << c.name;
  }
  // Type 12 takes PROFINET_NB_IN as the write-out size and PROFINET_NB_OUT as the read-in size.
  // Type 13 takes EtherNetIP_NB_IN as the read-in size and EtherNetIP_NB_OUT as the write-out
  // size. Type 13 keeps a Max_Num_Byte of 1439 whatever the area sizes are.
  GeneralValues g;
  g.PROFINET_NB_IN = 100;
  g.PROFINET_NB_OUT = 200;
  g.EtherNetIP_NB_IN = 10;
  g.EtherNetIP_NB_OUT = 20;
  EXPECT_EQ(window_setup(12, g).Num_Byte_Write_OutPROFI, 100);
  EXPECT_EQ(window_setup(12, g).Num_Byte_Read_InPROFI, 200);
  EXPECT_EQ(window_setup(13, g).Num_Byte_Read_InPROFI, 10);
  EXPECT_EQ(window_setup(13, g).Num_Byte_Write_OutPROFI, 20);
  EXPECT_EQ(window_setup(13, g).Max_Num_Byte, 1439);
}

// The choices run from "0" to Max_Num_Byte - 1. A count of zero or below gives none, and a huge
// count is capped at 65536 entries.
TEST(KnxSetup, PositionChoicesRunFromZeroToTheLastByte) {
  std::vector<std::string> p = position_choices(window_setup(4).Max_Num_Byte);
  ASSERT_EQ(p.size(), 1439u);
  EXPECT_EQ(p.front(), "0");
  EXPECT_EQ(p.back(), "1438");
  EXPECT_TRUE(position_choices(0).empty());
  EXPECT_TRUE(position_choices(-3).empty());
  EXPECT_EQ(position_choices(100000000).size(), 65536u);
}

// For type 11 every element is read. A value that is not an integer falls back to its default
// (1438), and an absent EtherNetIP_NB_IN takes 496. Type 4 ignores the file and gets the defaults
// DMX mode 1 and 512 channels, and a missing file gives the defaults.
TEST(KnxSetup, GeneralValuesComeFromParGenForTheTypesThatNeedThem) {
  test::TempDir dir;
  // The version comment after the root does not stop the values from being read.
  const auto pargen = dir.write("ParGen.xml",
                                "<Par_Gen><DMX_DMX>0</DMX_DMX><DMX_Num_Channels>256"
                                "</DMX_Num_Channels><PROFINET_NB_IN>x</PROFINET_NB_IN>"
                                "<EtherNetIP_NB_OUT>400</EtherNetIP_NB_OUT></Par_Gen>"
                                "<!--SW_VERSION = 1.104-->");
  GeneralValues t11 = read_general_values(pargen, 11);
  EXPECT_EQ(t11.DMX_DMX, 0);
  EXPECT_EQ(t11.DMX_Num_Channels, 256);
  EXPECT_EQ(t11.PROFINET_NB_IN, 1438);  // not an integer: default
  EXPECT_EQ(t11.EtherNetIP_NB_OUT, 400);
  EXPECT_EQ(t11.EtherNetIP_NB_IN, 496);

  GeneralValues t4 = read_general_values(pargen, 4);
  EXPECT_EQ(t4.DMX_DMX, 1);
  EXPECT_EQ(t4.DMX_Num_Channels, 512);

  GeneralValues absent = read_general_values(dir.path() / "none.xml", 12);
  EXPECT_EQ(absent.PROFINET_NB_OUT, 1438);

  // The area sizes a stranger's document names are held to the window check's ranges.
  const auto huge = dir.write("Huge.xml",
                              "<Par_Gen><PROFINET_NB_IN>99999999</PROFINET_NB_IN>"
                              "<PROFINET_NB_OUT>0</PROFINET_NB_OUT>"
                              "<EtherNetIP_NB_IN>-1</EtherNetIP_NB_IN>"
                              "<EtherNetIP_NB_OUT>70000</EtherNetIP_NB_OUT></Par_Gen>");
  // Out-of-range values are clamped, not replaced by defaults. For PROFINET, 99999999 becomes 1438
  // and 0 becomes 1. For EtherNetIP, -1 becomes 0 and 70000 becomes 500.
  const GeneralValues bounded = read_general_values(huge, 13);
  EXPECT_EQ(bounded.PROFINET_NB_IN, 1438);
  EXPECT_EQ(bounded.PROFINET_NB_OUT, 1);
  EXPECT_EQ(bounded.EtherNetIP_NB_IN, 0);
  EXPECT_EQ(bounded.EtherNetIP_NB_OUT, 500);
}

// The root may have any name. A comment before the root makes every element count as missing, as
// does an element that holds a child element. Only the first element of a name is used, and a
// document that is not well formed gives the defaults. DMX_Num_Channels is clamped: 2147483647
// gives 512 and -5 gives 24.
TEST(KnxSetup, GeneralValuesFollowTheLookupRuleOfParGen) {
  struct Case {
    const char* name;
    const char* xml;
    int channels;  // DMX_Num_Channels as read for type 11
  } cases[] = {
      {"plain element", "<Par_Gen><DMX_Num_Channels>64</DMX_Num_Channels></Par_Gen>", 64},
      {"root of any name", "<X><DMX_Num_Channels>64</DMX_Num_Channels></X>", 64},
      {"comment first: every element missing",
       "<!--c--><Par_Gen><DMX_Num_Channels>64</DMX_Num_Channels></Par_Gen>", 512},
      {"child element counts as missing",
       "<Par_Gen><DMX_Num_Channels>64<a/></DMX_Num_Channels></Par_Gen>", 512},
      {"first element of a name decides",
       "<Par_Gen><DMX_Num_Channels><a/></DMX_Num_Channels>"
       "<DMX_Num_Channels>64</DMX_Num_Channels></Par_Gen>",
       512},
      {"not well formed", "<Par_Gen><DMX_Num_Channels>64</Par_Gen>", 512},
      // The number sizes the data area: held to the ParGen window's range where it is read.
      {"above the range", "<Par_Gen><DMX_Num_Channels>2147483647</DMX_Num_Channels></Par_Gen>",
       512},
      {"below the range", "<Par_Gen><DMX_Num_Channels>-5</DMX_Num_Channels></Par_Gen>", 24},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case means each ParGen.xml is read on its own.
    test::TempDir dir;
    const auto pargen = dir.write("ParGen.xml", c.xml);
    EXPECT_EQ(read_general_values(pargen, 11).DMX_Num_Channels, c.channels) << c.name;
  }
}

}  // namespace
}  // namespace orv::knx
