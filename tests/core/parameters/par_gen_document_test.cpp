/*
 * Tests how the parameter document is read and written for each product type. A file or string is
 * parsed into a ParGenValues holding one entry per element of that type, and par_gen_xml and
 * save_par_gen turn the values back into text. Absent or unusable elements take their default.
 * Parse-level tests use read_text on an in-memory string and never touch the disk. File-level
 * tests work in a test::TempDir, and the round-trip tests save, reload and compare the whole value
 * set with operator==.
 */
#include "core/parameters/par_gen_document.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "core/util/xml.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

// Parses an in-memory document under the file name "ParGen.xml" and maps it onto the window values
// of a product type, type 4 unless one is given, so the loading rules can be checked without
// writing a file. A parse failure is reported with its message.
ParGenValues read_text(std::string_view xml, ProductType type = 4) {
  auto doc = parse_par_gen_document(xml, "ParGen.xml");
  EXPECT_TRUE(doc.ok()) << doc.error().message;
  return window_values(*doc, type);
}

// A missing file is not an error: load_par_gen succeeds and every element of the type takes its
// default.
TEST(ParGenDocument, MissingFileGivesTheDefaultsOfType4) {
  test::TempDir dir;
  auto values = load_par_gen(dir.path() / "ParGen.xml", 4);
  ASSERT_TRUE(values.ok());
  EXPECT_EQ(values->list_index("KNX_TYPE"), 0);
  EXPECT_EQ(values->text("KNX_ID_DEV"), "1.1.200");
  EXPECT_EQ(values->text("Modbus_TCP_Slave_Port"), "502");
  EXPECT_FALSE(values->checked("Modbus_TCP_Slave_EN_DIAGNOSTIC"));
  EXPECT_EQ(values->text("Modbus_TCP_Slave_DIAGNOSTIC_REG"), "0");
  EXPECT_FALSE(values->checked("Modbus_TCP_Slave_Read_Input_Register"));
  const char* octets[][2] = {{"IP1", "192"},  {"IP2", "168"},  {"IP3", "0"},   {"IP4", "5"},
                             {"SM1", "255"},  {"SM2", "255"},  {"SM3", "255"}, {"SM4", "0"},
                             {"GAT1", "192"}, {"GAT2", "168"}, {"GAT3", "0"},  {"GAT4", "1"}};
  for (const auto& o : octets) {
    EXPECT_EQ(values->text(std::string("Modbus_TCP_Slave_") + o[0]), o[1]) << o[0];
  }
  EXPECT_FALSE(values->checked("Modbus_TCP_Slave_EN_GAT"));
  // 19 entries are the 2 KNX keys, the 4 Modbus TCP slave keys, the 12 octet keys and EN_GAT.
  EXPECT_EQ(values->entries().size(), 19u);
}

// The writer puts no whitespace between elements and emits no XML declaration. It follows the root
// with a newline, then the version comment and a final newline. A check is written as 0 or 1, and
// a list as its item index.
TEST(ParGenDocument, WriterOnType4DefaultsGivesTheExactDocument) {
  const std::string expected =
      "<Par_Gen>"
      "<KNX_TYPE>0</KNX_TYPE>"
      "<KNX_ID_DEV>1.1.200</KNX_ID_DEV>"
      "<Modbus_TCP_Slave_Port>502</Modbus_TCP_Slave_Port>"
      "<Modbus_TCP_Slave_EN_DIAGNOSTIC>0</Modbus_TCP_Slave_EN_DIAGNOSTIC>"
      "<Modbus_TCP_Slave_DIAGNOSTIC_REG>0</Modbus_TCP_Slave_DIAGNOSTIC_REG>"
      "<Modbus_TCP_Slave_Read_Input_Register>0</Modbus_TCP_Slave_Read_Input_Register>"
      "<Modbus_TCP_Slave_IP1>192</Modbus_TCP_Slave_IP1>"
      "<Modbus_TCP_Slave_IP2>168</Modbus_TCP_Slave_IP2>"
      "<Modbus_TCP_Slave_IP3>0</Modbus_TCP_Slave_IP3>"
      "<Modbus_TCP_Slave_IP4>5</Modbus_TCP_Slave_IP4>"
      "<Modbus_TCP_Slave_SM1>255</Modbus_TCP_Slave_SM1>"
      "<Modbus_TCP_Slave_SM2>255</Modbus_TCP_Slave_SM2>"
      "<Modbus_TCP_Slave_SM3>255</Modbus_TCP_Slave_SM3>"
      "<Modbus_TCP_Slave_SM4>0</Modbus_TCP_Slave_SM4>"
      "<Modbus_TCP_Slave_GAT1>192</Modbus_TCP_Slave_GAT1>"
      "<Modbus_TCP_Slave_GAT2>168</Modbus_TCP_Slave_GAT2>"
      "<Modbus_TCP_Slave_GAT3>0</Modbus_TCP_Slave_GAT3>"
      "<Modbus_TCP_Slave_GAT4>1</Modbus_TCP_Slave_GAT4>"
      "<Modbus_TCP_Slave_EN_GAT>0</Modbus_TCP_Slave_EN_GAT>"
      "</Par_Gen>\n"
      "<!--SW_VERSION = 1.204-->\n";
  EXPECT_EQ(par_gen_xml(ParGenValues(4)), expected);
}

// The version comment depends on the product type, and 1001 and 1003 share the comment of 1 and 3.
// The comment must be the root's only following sibling.
TEST(ParGenDocument, WrittenDocumentHasRootFirstAndTheVersionCommentAfterIt) {
  struct Case {
    ProductType type;
    const char* comment;
  };
  for (const Case c : {Case{1, "SW_VERSION = 1.306"}, Case{1001, "SW_VERSION = 1.306"},
                       Case{2, "SW_VERSION = 1.201"}, Case{3, "SW_VERSION = 1.104"},
                       Case{1003, "SW_VERSION = 1.104"}, Case{4, "SW_VERSION = 1.204"}}) {
    SCOPED_TRACE(c.type);
    pugi::xml_document doc;
    const std::string xml = par_gen_xml(ParGenValues(c.type));
    // Parsing the output back with the shared XML loader shows the writer produces well-formed
    // XML.
    ASSERT_TRUE(load_xml_buffer(doc, xml, "ParGen.xml").ok);
    const pugi::xml_node root = doc.first_child();
    EXPECT_EQ(root.type(), pugi::node_element);
    EXPECT_STREQ(root.name(), "Par_Gen");
    const pugi::xml_node comment = root.next_sibling();
    EXPECT_EQ(comment.type(), pugi::node_comment);
    EXPECT_STREQ(comment.value(), c.comment);
    EXPECT_FALSE(comment.next_sibling());
    EXPECT_EQ(xml.find("<?xml"), std::string::npos);
  }
}

// Edits keep their text exactly, blanks included; lists and check boxes their encoding.
TEST(ParGenDocument, RoundTripKeepsEveryValueOfEveryBuiltType) {
  // Covers every type the element tables build in full, including the 1001 and 1003 variants.
  for (ProductType type : {1, 2, 3, 4, 1001, 1003}) {
    SCOPED_TRACE(type);
    test::TempDir dir;
    ParGenValues values(type);
    int n = 0;
    for (const auto& entry : values.entries()) {
      const ParGenElement& e = *entry.element;
      switch (e.kind) {
        case ElementKind::Edit:
          // Each edit gets distinct text with leading and trailing blanks and all five XML special
          // characters. The round trip therefore needs both escaping and whitespace preservation,
          // and a value landing in the wrong element would show. For example, the first edit
          // becomes " v0 <&>\"' ".
          values.set_text(e.name, " v" + std::to_string(n++) + " <&>\"' ");
          break;
        case ElementKind::List:
          // Selects the last item, so a two-item list is set to index 1; an index that differs
          // from the default proves the list was really written.
          values.set_list_index(e.name, static_cast<int>(e.items.size()) - 1);
          break;
        case ElementKind::Check:
          values.set_checked(e.name, true);
          break;
      }
    }
    // save_par_gen returns an empty Status on success and a Status holding the error otherwise.
    ASSERT_FALSE(save_par_gen(dir.path() / "ParGen.xml", values).has_value());
    auto back = load_par_gen(dir.path() / "ParGen.xml", type);
    ASSERT_TRUE(back.ok()) << back.error().message;
    EXPECT_EQ(*back, values);
  }
}

// Texts that a trimming or whitespace-collapsing reader would change must come back byte for byte,
// and so must non-ASCII text.
TEST(ParGenDocument, RoundTripKeepsBlanksEmptyTextsAndUnicode) {
  test::TempDir dir;
  ParGenValues values(4);
  values.set_text("KNX_ID_DEV", "  1.1.5 ");         // blanks around a valid address
  values.set_text("Modbus_TCP_Slave_Port", "   ");   // only blanks
  values.set_text("Modbus_TCP_Slave_IP1", "");       // empty
  values.set_text("Modbus_TCP_Slave_IP2", "\t1\t");  // tabs
  values.set_text("Modbus_TCP_Slave_DIAGNOSTIC_REG", "Régistre ünïcode");
  values.set_list_index("KNX_TYPE", 1);
  ASSERT_FALSE(save_par_gen(dir.path() / "ParGen.xml", values).has_value());
  auto back = load_par_gen(dir.path() / "ParGen.xml", 4);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->text("KNX_ID_DEV"), "  1.1.5 ");
  EXPECT_EQ(back->text("Modbus_TCP_Slave_Port"), "   ");
  EXPECT_EQ(back->text("Modbus_TCP_Slave_IP1"), "");
  EXPECT_EQ(back->text("Modbus_TCP_Slave_IP2"), "\t1\t");
  EXPECT_EQ(back->text("Modbus_TCP_Slave_DIAGNOSTIC_REG"), "Régistre ünïcode");
  EXPECT_EQ(back->list_index("KNX_TYPE"), 1);  // written back unchanged
  EXPECT_EQ(*back, values);
}

// Unknown elements are accepted on load but are not kept in the values. Saving rewrites the file
// to exactly what par_gen_xml gives, so the unknown element is gone.
TEST(ParGenDocument, SaveReplacesTheWholeFileAndDropsUnknownElements) {
  test::TempDir dir;
  const auto path = dir.write("ParGen.xml",
                              "<Par_Gen><Unknown>x</Unknown><KNX_ID_DEV>1.1.9</KNX_ID_DEV>"
                              "</Par_Gen>");
  auto values = load_par_gen(path, 4);
  ASSERT_TRUE(values.ok());
  EXPECT_EQ(values->text("KNX_ID_DEV"), "1.1.9");
  ASSERT_FALSE(save_par_gen(path, *values).has_value());
  const std::string text = dir.read("ParGen.xml");
  EXPECT_EQ(text.find("Unknown"), std::string::npos);
  EXPECT_EQ(text, par_gen_xml(*values));
}

// save_par_gen does not create missing folders; the failure comes back as a Status with a
// non-empty message.
TEST(ParGenDocument, SaveIntoAMissingFolderFailsWithAMessage) {
  test::TempDir dir;
  const Status s = save_par_gen(dir.path() / "missing" / "ParGen.xml", ParGenValues(4));
  ASSERT_TRUE(s.has_value());
  EXPECT_FALSE(s->message.empty());
}

// One loading rule: a document, the element looked at, and the text that text() gives for it.
// text() gives a list as its index and a check as "0" or "1".
struct ReadCase {
  const char* name;
  const char* xml;
  const char* element;
  const char* expected;  // the value the window shows
};

class ParGenReadRules : public testing::TestWithParam<ReadCase> {};

// Every case is read as product type 4.
TEST_P(ParGenReadRules, WindowLoadingRule) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(read_text(c.xml).text(c.element), c.expected);
}

// The root's name is never checked, but the document's first node must be an element, or every
// value takes its default. An element counts only if it is a direct child of the root, is the
// first of its name, and holds exactly one text or CDATA node. A check is set only by the exact
// text "1". A list reading that is not an integer gives the default index. An integer outside the
// items gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParGenReadRules,
    testing::Values(
        ReadCase{"root_only_gives_defaults", "<Par_Gen/>", "KNX_ID_DEV", "1.1.200"},
        ReadCase{"root_name_not_checked", "<Other><KNX_ID_DEV>2.2.2</KNX_ID_DEV></Other>",
                 "KNX_ID_DEV", "2.2.2"},
        ReadCase{"comment_first_reads_as_all_missing",
                 "<!--x--><Par_Gen><KNX_ID_DEV>2.2.2</KNX_ID_DEV></Par_Gen>", "KNX_ID_DEV",
                 "1.1.200"},
        ReadCase{"declaration_first_reads_as_all_missing",
                 "<?xml version=\"1.0\"?><Par_Gen><KNX_ID_DEV>2.2.2</KNX_ID_DEV></Par_Gen>",
                 "KNX_ID_DEV", "1.1.200"},
        ReadCase{"empty_element_gives_empty_edit", "<Par_Gen><KNX_ID_DEV/></Par_Gen>", "KNX_ID_DEV",
                 ""},
        ReadCase{"blanks_only_are_kept", "<Par_Gen><KNX_ID_DEV>   </KNX_ID_DEV></Par_Gen>",
                 "KNX_ID_DEV", "   "},
        ReadCase{"blanks_around_are_kept", "<Par_Gen><KNX_ID_DEV> 1.1.5 </KNX_ID_DEV></Par_Gen>",
                 "KNX_ID_DEV", " 1.1.5 "},
        ReadCase{"cdata_gives_its_text",
                 "<Par_Gen><KNX_ID_DEV><![CDATA[ 1.1.7]]></KNX_ID_DEV></Par_Gen>", "KNX_ID_DEV",
                 " 1.1.7"},
        ReadCase{"child_element_counts_as_missing",
                 "<Par_Gen><KNX_ID_DEV><a>1.1.1</a></KNX_ID_DEV></Par_Gen>", "KNX_ID_DEV",
                 "1.1.200"},
        ReadCase{"several_nodes_count_as_missing",
                 "<Par_Gen><KNX_ID_DEV>1.1.1<!--c--></KNX_ID_DEV></Par_Gen>", "KNX_ID_DEV",
                 "1.1.200"},
        ReadCase{"first_element_of_a_name_decides",
                 "<Par_Gen><KNX_ID_DEV><a/></KNX_ID_DEV><KNX_ID_DEV>3.3.3</KNX_ID_DEV></Par_Gen>",
                 "KNX_ID_DEV", "1.1.200"},
        ReadCase{"nested_element_is_not_a_parameter",
                 "<Par_Gen><Group><KNX_ID_DEV>3.3.3</KNX_ID_DEV></Group></Par_Gen>", "KNX_ID_DEV",
                 "1.1.200"},
        ReadCase{"check_1_is_checked",
                 "<Par_Gen><Modbus_TCP_Slave_EN_GAT>1</Modbus_TCP_Slave_EN_GAT></Par_Gen>",
                 "Modbus_TCP_Slave_EN_GAT", "1"},
        ReadCase{"check_true_is_clear",
                 "<Par_Gen><Modbus_TCP_Slave_EN_GAT>true</Modbus_TCP_Slave_EN_GAT></Par_Gen>",
                 "Modbus_TCP_Slave_EN_GAT", "0"},
        ReadCase{"check_01_is_clear",
                 "<Par_Gen><Modbus_TCP_Slave_EN_GAT>01</Modbus_TCP_Slave_EN_GAT></Par_Gen>",
                 "Modbus_TCP_Slave_EN_GAT", "0"},
        ReadCase{"check_blank_1_is_clear",
                 "<Par_Gen><Modbus_TCP_Slave_EN_GAT> 1</Modbus_TCP_Slave_EN_GAT></Par_Gen>",
                 "Modbus_TCP_Slave_EN_GAT", "0"},
        ReadCase{"list_integer", "<Par_Gen><KNX_TYPE>1</KNX_TYPE></Par_Gen>", "KNX_TYPE", "1"},
        ReadCase{"list_not_an_integer_gives_default", "<Par_Gen><KNX_TYPE>TP</KNX_TYPE></Par_Gen>",
                 "KNX_TYPE", "0"},
        ReadCase{"list_outside_items_gives_no_selection",
                 "<Par_Gen><KNX_TYPE>2</KNX_TYPE></Par_Gen>", "KNX_TYPE", "-1"},
        ReadCase{"list_minus_one_stays_no_selection", "<Par_Gen><KNX_TYPE>-1</KNX_TYPE></Par_Gen>",
                 "KNX_TYPE", "-1"},
        ReadCase{"element_of_another_type_ignored",
                 "<Par_Gen><ModbusM_TIMEOUT>5</ModbusM_TIMEOUT></Par_Gen>", "ModbusM_TIMEOUT", ""}),
    [](const testing::TestParamInfo<ReadCase>& param_info) {
      // The case name becomes the test name suffix, which is why the case names use only letters,
      // digits and underscores.
      return std::string(param_info.param.name);
    });

// Each list falls back to its own default: 7 for ModbusM_BAUDRATE and 1 for ModbusM_DATABITS under
// type 1. Empty text counts as not an integer, just like "fast".
TEST(ParGenDocument, ListOfAnotherTypeFallsBackToItsOwnDefaultIndex) {
  const auto v = read_text(
      "<Par_Gen><ModbusM_BAUDRATE>fast</ModbusM_BAUDRATE>"
      "<ModbusM_DATABITS></ModbusM_DATABITS></Par_Gen>",
      1);
  EXPECT_EQ(v.list_index("ModbusM_BAUDRATE"), 7);
  EXPECT_EQ(v.list_index("ModbusM_DATABITS"), 1);
}

// A fixed element always shows its built-in text whatever the file holds: 34964 under type 12 and
// 44818 under type 13. A non-fixed neighbour in the same file is still read.
TEST(ParGenDocument, FixedPortsAlwaysShowTheirValue) {
  const auto v = read_text(
      "<Par_Gen><PROFINET_PORT>1</PROFINET_PORT>"
      "<PROFINET_NAME_STA>plc</PROFINET_NAME_STA></Par_Gen>",
      12);
  EXPECT_EQ(v.text("PROFINET_PORT"), "34964");
  EXPECT_EQ(v.text("PROFINET_NAME_STA"), "plc");
  EXPECT_EQ(read_text("<Par_Gen><EtherNetIP_Port>2</EtherNetIP_Port></Par_Gen>", 13)
                .text("EtherNetIP_Port"),
            "44818");
}

// The closing tag does not match the open KNX_ID_DEV, so parsing fails. The error message names
// the full path and an offset, and the error's text field is -1.
TEST(ParGenDocument, MalformedFileFailsWithFileNameAndPosition) {
  test::TempDir dir;
  const auto path = dir.write("ParGen.xml", "<Par_Gen><KNX_ID_DEV>1.1.1</Par_Gen>");
  auto values = load_par_gen(path, 4);
  ASSERT_FALSE(values.ok());
  EXPECT_NE(values.error().message.find(path.string()), std::string::npos)
      << values.error().message;
  EXPECT_NE(values.error().message.find("offset"), std::string::npos) << values.error().message;
  EXPECT_EQ(values.error().text, -1);
}

// Names outside the type's table are refused: has is false, the setters return false and text
// gives "". Types 1 and 1001 have the same elements, yet their values are unequal, so equality
// also compares the product type.
TEST(ParGenValuesTest, AccessorsWorkOnTheTypesOwnElementsOnly) {
  ParGenValues v(4);
  EXPECT_TRUE(v.has("KNX_ID_DEV"));
  EXPECT_FALSE(v.has("ModbusM_TIMEOUT"));
  EXPECT_FALSE(v.set_text("ModbusM_TIMEOUT", "1"));
  EXPECT_EQ(v.text("ModbusM_TIMEOUT"), "");
  EXPECT_TRUE(v.set_checked("Modbus_TCP_Slave_EN_GAT", true));
  EXPECT_EQ(v.text("Modbus_TCP_Slave_EN_GAT"), "1");
  EXPECT_TRUE(v.set_list_index("KNX_TYPE", -1));
  EXPECT_EQ(v.text("KNX_TYPE"), "-1");
  EXPECT_EQ(v.product_type(), 4);
  EXPECT_FALSE(v == ParGenValues(4));
  EXPECT_FALSE(ParGenValues(1) == ParGenValues(1001));
}

}  // namespace
}  // namespace orv
