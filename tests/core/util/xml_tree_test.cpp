// The document tree: the direct reader gives exactly pugixml's tree (and pugixml's message for a
// faulty document) for every input, and takes the plain documents the windows write; the
// attribute lookups agree with attribute(name).
#include "core/util/xml_tree.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/parameters/par_gen_document.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Which reader the automatic mode is expected to use for an input: its own direct reader, or a
// hand-off to pugixml.
enum class Way { Direct, Pugixml };

// One input of the table: a label for the failure trace, the exact bytes, and the reader that must
// end up reading them.
struct ReadCase {
  const char* name;
  std::string text;
  Way way;  // how Auto must read it
};

// Both ways agree on the result, the message and the whole tree.
void expect_same_tree(const std::string& text, Way way) {
  // direct loads with the default reader; reference is forced to pugixml and is the standard the
  // other is held to.
  XmlTree direct;
  XmlTree reference;
  // Both loads use the name "doc.xml", so messages that contain the name can be compared exactly.
  const XmlLoad a = direct.load_buffer(text, "doc.xml");
  const XmlLoad b = reference.load_buffer(text, "doc.xml", XmlReader::Pugixml);
  EXPECT_EQ(a.ok, b.ok);
  EXPECT_EQ(a.message, b.message);
  // Comparing the descriptions checks the whole tree, not only the success flag and the message.
  EXPECT_EQ(describe_tree(direct), describe_tree(reference));
  // The reader that actually ran must match the table. A case meant for the direct reader that
  // quietly falls back to pugixml fails here even though the trees agree.
  EXPECT_EQ(direct.read_directly(), way == Way::Direct);
  EXPECT_FALSE(reference.read_directly());
}

// Wraps each line, indented by four blanks, as a row of a List inside a Root, with line feeds as a
// written document has them. For example, rows({"<r/>"}) gives <Root>, <List>, <r/>, </List> and
// </Root> on five lines.
std::string rows(std::initializer_list<const char*> lines) {
  std::string out = "<Root>\n  <List>\n";
  for (const char* l : lines)
    out += std::string("    ") + l + "\n";
  return out + "  </List>\n</Root>\n";
}

// The first group of cases must stay on the direct path. The second holds input the direct reader
// hands to pugixml, which then decides the tree or the error message.
TEST(XmlTree, DirectReaderGivesPugixmlsTree) {
  using std::string_literals::operator""s;
  // The ""s literals keep their embedded NUL bytes, which a plain const char* string would cut off
  // at the first one.
  const ReadCase cases[] = {
      {"one element", "<a/>", Way::Direct},
      {"attributes with blanks around '='", R"(<a x = "1"  y='2' />)", Way::Direct},
      {"the other quote inside a value", R"(<a x="it's" y='say "hi"'/>)", Way::Direct},
      {"a value of 16 and more characters", R"(<a x="0123456789abcdefghij"/>)", Way::Direct},
      {"UTF-8 in values and text", "<a x=\"caf\xC3\xA9\">\xE2\x82\xAC 5</a>", Way::Direct},
      {"line ends CR LF between elements", "<a>\r\n  <b/>\r\n</a>\r\n", Way::Direct},
      {"blank text as the only content is kept", "<a><b>  </b><c> \n </c></a>", Way::Direct},
      {"blank text beside elements is dropped", "<a>  <b/>  <c/>  </a>", Way::Direct},
      {"text and elements mixed", "<a>x<b/>y <c>z</c> </a>", Way::Direct},
      {"comments before, inside and after the root",
       "<!-- head --><a><!--in--><b/><!-- - - --></a>\n<!--SW_VERSION = 1.0-->\n", Way::Direct},
      {"a blank before an end tag after a comment", "<a><!--c--> </a>", Way::Direct},
      {"a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a/>", Way::Direct},
      {"a byte-order mark and a declaration naming Latin-1",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x=\"1\"/>", Way::Direct},
      {"rows spelled alike",
       rows({R"(<row A="1" Bb="22" C="333"/>)", R"(<row A="4" Bb="55" C="666"/>)",
             R"(<row A="7" Bb="8" C="9999"/>)"}),
       Way::Direct},
      {"rows spelled differently",
       rows({R"(<row A="1" Bb="22" C="333"/>)", R"(<row Bb='x' A="y"/>)",
             R"(<row  A="1"   Bb = "2" C="3" D="4"/>)", R"(<row A="1" Bb="22" C="333"/>)",
             R"(<row/>)", R"(<row A="0123456789abcdefghijklmnop" Bb="" C="q"/>)",
             R"(<row A="1" Bb="22" C="333" />)"}),
       Way::Direct},
      {"names longer than 32 characters",
       rows({R"(<row An_attribute_name_longer_than_32_characters="1" B="2"/>)",
             R"(<row An_attribute_name_longer_than_32_characters="3" B="4"/>)"}),
       Way::Direct},
      {"a row that reuses the bytes of the previous one but ends early",
       rows({R"(<row A="1" B="2"/>)", R"(<row A="1"/>)", R"(<row A="1" B="2">t</row>)"}),
       Way::Direct},
      // Handed to pugixml: it converts these, or refuses them.
      {"a character reference in a value", R"(<a x="1 &amp; 2"/>)", Way::Pugixml},
      {"a character reference in text", "<a>&#65;</a>", Way::Pugixml},
      {"a tab in a value", "<a x=\"1\t2\"/>", Way::Pugixml},
      {"a line feed in a value", "<a x=\"1\n2\"/>", Way::Pugixml},
      {"'<' in a value", R"(<a x="1<2"/>)", Way::Pugixml},
      {"a carriage return in text", "<a>x\r\ny</a>", Way::Pugixml},
      {"a carriage return in kept blank text", "<a>\r\n</a>", Way::Pugixml},
      {"a carriage return in a comment", "<a/><!--x\r\ny-->", Way::Pugixml},
      {"CDATA", "<a><![CDATA[x]]></a>", Way::Pugixml},
      {"a DOCTYPE", "<!DOCTYPE a><a/>", Way::Pugixml},
      {"a processing instruction", "<a><?pi x?></a>", Way::Pugixml},
      {"a declaration naming Latin-1", "<?xml version=\"1.0\" encoding=\"latin1\"?><a x=\"\xE9\"/>",
       Way::Pugixml},
      {"a declaration in capitals", "<?XML version=\"1.0\"?><a/>", Way::Pugixml},
      {"a declaration after a blank", " <?xml version=\"1.0\"?><a/>", Way::Pugixml},
      {"a declaration without attributes", "<?xml?><a/>", Way::Pugixml},
      {"top-level text", "x<a/>", Way::Pugixml},
      {"two roots", "<a/><b/>", Way::Pugixml},
      {"a name with a non-ASCII letter", "<a\xC3\xA9/>", Way::Pugixml},
      {"UTF-16", "<\0a\0/\0>\0"s, Way::Pugixml},
      {"a NUL byte in a value", "<a x=\"1\0\"/>"s, Way::Pugixml},
      {"no blank between attributes", R"(<a x="1"y="2"/>)", Way::Pugixml},
      {"an unquoted value", "<a x=1/>", Way::Pugixml},
      {"an end tag that does not match", "<a><b></a></b>", Way::Pugixml},
      {"an end tag with a longer name", "<a></ab>", Way::Pugixml},
      {"an unterminated element", "<a><b/>", Way::Pugixml},
      {"an unterminated value", "<a x=\"1/>", Way::Pugixml},
      {"an unterminated comment", "<a/><!-- x", Way::Pugixml},
      {"no element at all", "<!-- only -->", Way::Pugixml},
      {"empty", "", Way::Pugixml},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same_tree(c.text, c.way);
  }
}

// Documents made by the program's own writers must all take the direct path: parameter sets of two
// sizes, a KNX object list and a Modbus access list.
TEST(XmlTree, TheWindowsDocumentsAreReadDirectly) {
  // Three rows that share their attribute spelling but differ in value: sources 1.1.1 to 1.1.3,
  // destinations 1/0/0, 1/0/40 and 1/0/80.
  std::vector<knx::ObjectRow> objects(3);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    knx::ObjectRow& r = objects[i];
    r.enable = "Y";
    r.source_address = "1.1." + std::to_string(i + 1);
    r.destination_address = "1/0/" + std::to_string(i * 40);
    r.apci = "Read";
    r.priority = "Low";
    r.format = "None";
    r.mnemonic = "it's";  // a '"' would be written as a character reference
  }
  ModbusAccess modbus;
  modbus.read.resize(2);
  modbus.read[0].ip_address = "127.0.0.1";
  modbus.read[1].ip_address = "127.0.0.2";
  const std::string documents[] = {
      par_gen_xml(ParGenValues(4)),
      par_gen_xml(ParGenValues(3)),
      knx::document_text(objects, knx::window_setup(4)),
      modbus_access_xml(modbus, 3),
  };
  for (const std::string& text : documents) {
    // The first 80 characters of a document identify it in a failure trace.
    SCOPED_TRACE(text.substr(0, 80));
    expect_same_tree(text, Way::Direct);
  }
}

// Files go through the same reader as buffers. A missing file leaves no root element and a folder
// is refused. A good file is read directly and gives the same tree as its bytes loaded from
// memory.
TEST(XmlTree, LoadsFiles) {
  const fs::path dir = fs::path(testing::TempDir()) / "orv-xml-tree";
  // Cleared first so that a folder left over from an earlier run cannot change the outcome.
  fs::remove_all(dir);
  fs::create_directories(dir / "folder.xml");
  const std::string text = "<a x=\"1\"><b>t</b></a>\n";
  // Binary mode writes the '\n' unchanged, so the file holds exactly the bytes of text that
  // from_bytes loads.
  std::ofstream(dir / "doc.xml", std::ios::binary) << text;

  XmlTree tree;
  XmlLoad load = tree.load_file(dir / "missing.xml");
  EXPECT_FALSE(load.exists);
  EXPECT_FALSE(tree.first_element());

  load = tree.load_file(dir / "folder.xml");
  EXPECT_TRUE(load.exists);
  EXPECT_FALSE(load.ok);
  EXPECT_NE(load.message.find("is a folder"), std::string::npos) << load.message;

  load = tree.load_file(dir / "doc.xml");
  ASSERT_TRUE(load.ok);
  EXPECT_TRUE(tree.read_directly());
  XmlTree from_bytes;
  from_bytes.load_buffer(text, "doc.xml");
  EXPECT_EQ(describe_tree(tree), describe_tree(from_bytes));
  EXPECT_EQ(tree.first_element().attribute(std::string_view("x")).value(), "1");
  fs::remove_all(dir);
}

// Both readers are run. For each element row, the reusable AttributeFinder and the one-call
// find_attributes must both return the same handles as attribute(name).
TEST(XmlTree, AttributeLookupsAgreeWithAttributeByName) {
  // One document: the finder sees the rows one after the other, as the readers do, so that what
  // it remembers from one spelling is tested against the next.
  const std::string text = rows({
      R"(<r Enable="Y" Source="1.1.1" Dest="1/2/3" Mnemonic="m"/>)",
      R"(<r Enable="N" Source="1.1.2" Dest="1/2/4" Mnemonic="n"/>)",
      R"(<r Mnemonic="m" Dest="1/2/3" Source="1.1.1" Enable="Y"/>)",
      R"(<r Enable="Y" Dest="1/2/3" Mnemonic="m"/>)",
      R"(<r x="1" Enable="Y" y="2" Source="s" Dest="d" Mnemonic=""/>)",
      R"(<r Source="first" Enable="Y" Source="second"/>)",
      R"(<r Sourc="no" SourceX="no" Source="yes"/>)",
      R"(<r/>)",
      R"(<r Enable="Y" Source="1.1.1" Dest="1/2/3" Mnemonic="m"/>)",
  });
  // The empty name stands for a column without attribute: it matches nothing.
  constexpr std::array<std::string_view, 5> kNames = {"", "Enable", "Source", "Dest", "Mnemonic"};
  // The finder is made once per tree and is fed every row in turn; find_attributes is called on
  // each row on its own for comparison.
  for (XmlReader reader : {XmlReader::Auto, XmlReader::Pugixml}) {
    XmlTree tree;
    ASSERT_TRUE(tree.load_buffer(text, "doc.xml", reader).ok);
    AttributeFinder finder(kNames);
    int number = 0;
    for (XmlNode row = tree.first_element().child("List").first_child(); row;
         row = row.next_sibling()) {
      // Only element rows are checked; any other node kind between the rows is skipped.
      if (!row.is_element()) continue;
      SCOPED_TRACE(testing::Message() << "row " << ++number);
      std::array<XmlAttribute, kNames.size()> found;
      std::array<XmlAttribute, kNames.size()> once;
      found.fill(row.attribute(0));  // stale content must be overwritten
      finder.find(row, found);
      find_attributes(row, kNames, once);
      EXPECT_FALSE(found[0]);
      for (std::size_t i = 1; i < kNames.size(); ++i) {
        const XmlAttribute expected = row.attribute(kNames[i]);
        EXPECT_EQ(found[i], expected) << kNames[i];
        EXPECT_EQ(once[i], expected) << kNames[i];
      }
    }
    // All nine rows were reached, so no row was lost by the reader or skipped as a non-element.
    EXPECT_EQ(number, 9);
  }
}

}  // namespace
}  // namespace orv
