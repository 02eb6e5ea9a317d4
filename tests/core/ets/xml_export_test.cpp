// The XML group-address export: nesting of any depth, DPTs lists, the older form without types,
// and files that are no export.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ets/group_addresses.h"
#include "ets_test_render.h"

namespace orv::ets {
namespace {

// Every case body is placed between this head and a closing tag. The head begins with a UTF-8
// byte-order mark, ends its lines with CRLF, declares the export namespace, and puts a comment
// before the root element, so reading has to get past all of these.
const std::string kHead =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
    "<!-- exported -->\r\n"
    "<GroupAddress-Export xmlns=\"http://knx.org/xml/ga-export/01\">\r\n";

// One export body and what reading it must give. Going by the expected strings, each address
// renders as address, name, its enclosing range names joined by '>', and one type, with '-' when
// there is none.
struct XmlCase {
  const char* name;
  std::string body;
  AddressStyle style;
  std::vector<std::string> addresses;
  std::vector<std::string> skipped;
};

// In the first case "DPST-1-1, DPST-5-1" must give "5.1", so only the last entry in DPTs counts.
// The style is expected to follow the address form: "1/2/3" is three-level, "0/515" two-level, and
// plain numbers such as "321" free. In the last case "1/9/1" (middle above 7) and the element with
// no Address are both skipped as bad. The second "0/0/1" is reported as a duplicate, and only the
// first one is kept.
const std::vector<XmlCase> kCases = {
    {"three levels, the address's own type last in DPTs",
     "<GroupRange Name=\"Lighting\" RangeStart=\"2048\" RangeEnd=\"4095\">"
     "<GroupRange Name=\"Ground floor\" RangeStart=\"2560\" RangeEnd=\"2815\">"
     "<GroupAddress Name=\"Hall ceiling on/off\" Address=\"1/2/3\" DPTs=\"DPST-1-1\" />"
     "<GroupAddress Name=\"Hall dimmer\" Address=\"1/2/6\" DPTs=\"DPST-1-1, DPST-5-1\" "
     "Description=\"two objects\" />"
     "<GroupAddress Name=\"Hall spare\" Address=\"1/2/7\" />"
     "</GroupRange></GroupRange>",
     AddressStyle::ThreeLevel,
     {"1/2/3|Hall ceiling on/off|Lighting>Ground floor|1.1",
      "1/2/6|Hall dimmer|Lighting>Ground floor|5.1", "1/2/7|Hall spare|Lighting>Ground floor|-"},
     {}},
    {"free levels: ranges of any depth, addresses beside sub-ranges",
     "<GroupRange Name=\"Site\" RangeStart=\"1\" RangeEnd=\"5000\">"
     "<GroupAddress Name=\"Site alarm\" Address=\"10\" DPTs=\"DPST-1-5\" />"
     "<GroupRange Name=\"Hall A\" RangeStart=\"100\" RangeEnd=\"999\">"
     "<GroupRange Name=\"Row 3\" RangeStart=\"300\" RangeEnd=\"399\">"
     "<GroupRange Name=\"Bay 2\" RangeStart=\"320\" RangeEnd=\"329\">"
     "<GroupAddress Name=\"Bay light\" Address=\"321\" DPTs=\"DPST-1-1\" />"
     "</GroupRange></GroupRange>"
     "<GroupAddress Name=\"Hall temperature\" Address=\"150\" DPTs=\"DPST-9-1\" />"
     "</GroupRange></GroupRange>",
     AddressStyle::Free,
     {"10|Site alarm|Site|1.5", "321|Bay light|Site>Hall A>Row 3>Bay 2|1.1",
      "150|Hall temperature|Site>Hall A|9.1"},
     {}},
    {"two levels, older form without DPTs",
     "<GroupRange Name=\"Central\" RangeStart=\"0\" RangeEnd=\"2047\">"
     "<GroupAddress Name=\"All off\" Address=\"0/515\" />"
     "</GroupRange>",
     AddressStyle::TwoLevel,
     {"0/515|All off|Central|-"},
     {}},
    {"bad addresses and duplicates are reported",
     "<GroupRange Name=\"R\" RangeStart=\"0\" RangeEnd=\"2047\">"
     "<GroupAddress Name=\"Bad\" Address=\"1/9/1\" />"
     "<GroupAddress Name=\"None\" />"
     "<GroupAddress Name=\"First\" Address=\"0/0/1\" DPTs=\"DPST-1-1\" />"
     "<GroupAddress Name=\"Again\" Address=\"0/0/1\" DPTs=\"DPST-1-1\" />"
     "</GroupRange>",
     AddressStyle::ThreeLevel,
     {"0/0/1|First|R|1.1"},
     {"bad 0", "bad 0", "duplicate 0"}},
};

class XmlExport : public ::testing::TestWithParam<XmlCase> {};

// The case is wrapped in the head and the closing tag. r.ok() is asserted first so that a failed
// read stops the case and prints its message instead of comparing empty data.
TEST_P(XmlExport, ReadsTheTree) {
  const XmlCase& c = GetParam();
  const ReadResult r = read_xml_export(kHead + c.body + "</GroupAddress-Export>\r\n");
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(render_addresses(r.data), c.addresses);
  EXPECT_EQ(render(r.data.skipped), c.skipped);
  EXPECT_EQ(r.data.style, c.style);
}

// case_name names each instance from the case's name field.
INSTANTIATE_TEST_SUITE_P(Forms, XmlExport, ::testing::ValuesIn(kCases), case_name<XmlCase>);

// A foreign root element, a cut-off element and a bare declaration with no root must each fail as
// Unreadable and still carry a message.
TEST(XmlExportFailures, NoExportOrNoXmlIsUnreadable) {
  for (const char* text :
       {"<KNX_SetAccess />", "<GroupAddress-Export><GroupRange", "<?xml version=\"1.0\"?>"}) {
    const ReadResult r = read_xml_export(text);
    EXPECT_EQ(r.failure, ReadFailure::Unreadable) << text;
    EXPECT_FALSE(r.message.empty()) << text;
  }
}

// Only the leading bytes decide. A byte-order mark or leading blanks before '<' still mean XML,
// and the ZIP signature "PK\x03\x04" means a project. Anything else, even empty input, falls back
// to CSV.
TEST(XmlExportFailures, AnyFileIsToldByItsBytes) {
  EXPECT_EQ(file_kind(kHead), FileKind::Xml);
  EXPECT_EQ(file_kind("  <GroupAddress-Export/>"), FileKind::Xml);
  EXPECT_EQ(file_kind(std::string("PK\x03\x04rest", 8)), FileKind::Project);
  EXPECT_EQ(file_kind("\"Group name\";\"Address\""), FileKind::Csv);
  EXPECT_EQ(file_kind(""), FileKind::Csv);
}

}  // namespace
}  // namespace orv::ets
