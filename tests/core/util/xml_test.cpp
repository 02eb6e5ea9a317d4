// The XML helpers the document readers share: loading a file, the first child element of a name,
// and reading a row's attributes by column in one pass.
#include "core/util/xml.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// One XmlLoad is taken through the outcomes of load_xml_file. An absent path has exists false. A
// folder named like a file exists but is not ok, and its message says so. A malformed file's
// message begins with its path and a colon and names an offset. A good file loads.
TEST(LoadXmlFile, MissingFolderUnreadableAndParsed) {
  test::TempDir dir;
  // A directory with an .xml name, so the folder case is reached through a path that looks like a
  // document.
  fs::create_directories(dir.path() / "folder.xml");
  const fs::path doc = dir.write("doc.xml", "<a x=\"1\"><b>t</b></a>\n");
  // The end tag </a> comes while <b> is still open, so parsing fails.
  const fs::path bad = dir.write("bad.xml", "<a><b></a>");

  // The same document object is reused for every load; only the last, successful load is inspected
  // for content.
  pugi::xml_document xml;
  XmlLoad load = load_xml_file(xml, dir.path() / "missing.xml");
  EXPECT_FALSE(load.exists);
  EXPECT_FALSE(load.ok);

  load = load_xml_file(xml, dir.path() / "folder.xml");
  EXPECT_TRUE(load.exists);
  EXPECT_FALSE(load.ok);
  EXPECT_NE(load.message.find("is a folder"), std::string::npos) << load.message;

  load = load_xml_file(xml, bad);
  EXPECT_TRUE(load.exists);
  EXPECT_FALSE(load.ok);
  EXPECT_EQ(load.message.rfind(bad.string() + ": ", 0), 0u) << load.message;
  EXPECT_NE(load.message.find("at offset"), std::string::npos) << load.message;

  load = load_xml_file(xml, doc);
  ASSERT_TRUE(load.ok);
  EXPECT_STREQ(xml.first_child().attribute("x").value(), "1");
}

// The same text is loaded twice. With the default options the DOCTYPE and processing instructions
// are dropped, so the element comes first. With kDocumentParseOptions every node is kept in order,
// and node_kind gives each its name.
TEST(LoadXmlFile, DocumentsKeepEveryNode) {
  const std::string text = "<!DOCTYPE a><?pi x?><a><?pi y?>t</a>";
  pugi::xml_document settings;
  ASSERT_TRUE(load_xml_buffer(settings, text, "doc.xml").ok);
  EXPECT_EQ(settings.first_child().type(), pugi::node_element);
  EXPECT_EQ(settings.first_child().first_child().type(), pugi::node_pcdata);

  pugi::xml_document document;
  ASSERT_TRUE(load_xml_buffer(document, text, "doc.xml", kDocumentParseOptions).ok);
  pugi::xml_node n = document.first_child();
  EXPECT_EQ(n.type(), pugi::node_doctype);
  EXPECT_EQ(node_kind(n), "a DOCTYPE");
  n = n.next_sibling();
  EXPECT_EQ(n.type(), pugi::node_pi);
  EXPECT_EQ(node_kind(n), "a processing instruction");
  n = n.next_sibling();
  EXPECT_EQ(n.type(), pugi::node_element);
  EXPECT_EQ(n.first_child().type(), pugi::node_pi);
}

TEST(ChildElement, TakesElementsOnly) {
  pugi::xml_document doc;
  ASSERT_TRUE(load_xml_buffer(doc, "<r><?List x?><!--List--><List n='1'/><List n='2'/></r>",
                              "doc.xml", kDocumentParseOptions)
                  .ok);
  const pugi::xml_node root = doc.first_child();
  // root.child matches by name across node kinds, so it returns the processing instruction named
  // List; child_element skips ahead to the first element, the one with n='1'.
  EXPECT_EQ(root.child("List").type(), pugi::node_pi);  // why child_element exists
  EXPECT_STREQ(child_element(root, "List").attribute("n").value(), "1");
  // A name that is only a prefix, a parent that is not an element and a null node each give an
  // empty node.
  EXPECT_FALSE(child_element(root, "Lis"));
  EXPECT_FALSE(child_element(root.first_child(), "List"));  // a processing instruction
  EXPECT_FALSE(child_element(pugi::xml_node(), "List"));
}

// The empty name stands for a column without attribute; two names share a length; one is long.
constexpr std::array<std::string_view, 6> kNames = {
    "", "Enable", "Source", "Dest", "Mnemonic", "An_attribute_name_longer_than_32_characters"};
// kColumns is constexpr, so the static_asserts below check column() at compile time. column gives
// the index in kNames, or kNone for the empty name and for any near miss. That includes a name of
// over 32 characters that differs only in its last character.
constexpr AttributeColumns kColumns{kNames};

static_assert(kColumns.column("Enable") == 1);
static_assert(kColumns.column("Source") == 2);
static_assert(kColumns.column("An_attribute_name_longer_than_32_characters") == 5);
static_assert(kColumns.column("") == AttributeColumns::kNone);
static_assert(kColumns.column("Sourc") == AttributeColumns::kNone);
static_assert(kColumns.column("An_attribute_name_longer_than_32_characterz") ==
              AttributeColumns::kNone);

// For each row, read must leave in every column exactly what element.attribute(name) returns: the
// first of two duplicates, nothing for a prefix, a longer name or other letter case, and an empty
// attribute where nothing matches.
TEST(AttributeColumns, AgreesWithAttributeByName) {
  struct Row {
    const char* name;
    const char* element;
  };
  const Row rows[] = {
      {"in the order of the names", R"(<r Enable="Y" Source="1.1.1" Dest="1/2/3" Mnemonic="m"/>)"},
      {"reversed", R"(<r Mnemonic="m" Dest="1/2/3" Source="1.1.1" Enable="Y"/>)"},
      {"one left out", R"(<r Enable="Y" Dest="1/2/3" Mnemonic="m"/>)"},
      {"unknown ones between", R"(<r x="1" Enable="Y" y="2" Source="s" Dest="d" Mnemonic=""/>)"},
      {"twice: the first counts", R"(<r Source="first" Enable="Y" Source="second"/>)"},
      {"a prefix of a name is not the name", R"(<r Sourc="no" SourceX="no" Source="yes"/>)"},
      {"a prefix of the next column's name", R"(<r Enable="Y" Sourc="no" Source="yes"/>)"},
      {"the next column's name and more", R"(<r Enable="Y" SourceX="no" Source="yes"/>)"},
      {"letter case counts", R"(<r enable="no" ENABLE="no"/>)"},
      {"a long name", R"(<r An_attribute_name_longer_than_32_characters="1" Dest="2"/>)"},
      {"no attributes", R"(<r/>)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(row.element));
    const pugi::xml_node element = doc.first_child();
    std::array<pugi::xml_attribute, kNames.size()> found;
    found.fill(element.first_attribute());  // stale content must be overwritten
    kColumns.read(element, found);
    // Column 0 has the empty name and must stay empty even when the row has attributes.
    EXPECT_FALSE(found[0]);
    for (std::size_t c = 1; c < kNames.size(); ++c) {
      EXPECT_EQ(found[c], element.attribute(std::string(kNames[c]).c_str())) << kNames[c];
    }
  }
}

}  // namespace
}  // namespace orv
