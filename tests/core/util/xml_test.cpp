// find_attributes: one walk over an element's attributes gives what attribute(name) would give
// for every name, whatever the order of the attributes.
#include "core/util/xml.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace orv {
namespace {

struct FindCase {
  const char* name;
  const char* element;
};

TEST(FindAttributes, AgreesWithAttributeByName) {
  const FindCase cases[] = {
      {"in the order of the names", R"(<r Enable="Y" Source="1.1.1" Dest="1/2/3" Mnemonic="m"/>)"},
      {"reversed", R"(<r Mnemonic="m" Dest="1/2/3" Source="1.1.1" Enable="Y"/>)"},
      {"one left out", R"(<r Enable="Y" Dest="1/2/3" Mnemonic="m"/>)"},
      {"unknown ones between", R"(<r x="1" Enable="Y" y="2" Source="s" Dest="d" Mnemonic=""/>)"},
      {"twice: the first counts", R"(<r Source="first" Enable="Y" Source="second"/>)"},
      {"a prefix of a name is not the name", R"(<r Sourc="no" SourceX="no" Source="yes"/>)"},
      {"no attributes", R"(<r/>)"},
  };
  // The empty name stands for a column without attribute: it matches nothing.
  constexpr std::array<std::string_view, 5> kNames = {"", "Enable", "Source", "Dest", "Mnemonic"};
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.element));
    const pugi::xml_node row = doc.first_child();
    std::array<pugi::xml_attribute, kNames.size()> found;
    found.fill(row.first_attribute());  // stale content must be overwritten
    find_attributes(row, kNames, found);
    EXPECT_FALSE(found[0]);
    for (std::size_t i = 1; i < kNames.size(); ++i) {
      const pugi::xml_attribute expected = row.attribute(std::string(kNames[i]).c_str());
      EXPECT_EQ(found[i], expected) << kNames[i];
    }
  }
}

}  // namespace
}  // namespace orv
