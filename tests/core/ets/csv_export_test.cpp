// The CSV group-address export: every layout, separator and encoding the tool writes, with and
// without header, and the rows that are not addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ets/group_addresses.h"
#include "ets_test_render.h"

namespace orv::ets {
namespace {

// One table row: `bytes` is the whole file as it comes from disk, `addresses` the expected
// render_addresses texts in order, and `skipped` the findings as "reason line", with CSV lines
// counted from 1 and the header included.
struct CsvCase {
  const char* name;
  std::string bytes;
  AddressStyle style;
  std::vector<std::string> addresses;
  std::vector<std::string> skipped;
};

// The text (Latin-1 characters only) as UTF-16 LE after its byte-order mark.
std::string utf16le_with_mark(const std::u16string& text) {
  // FF FE is the UTF-16 LE byte-order mark. Each character follows as its low byte, then its high
  // byte, so for Latin-1 text the second byte is always zero: u'ü' (0x00FC) gives FC 00.
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

const std::string kHeader11 =
    "\"Group name\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";\"DatapointType\";"
    "\"Security\"\r\n";

const std::vector<CsvCase> kCases = {
    {"1/1 semicolon with header, ranges and a description holding the separator",
     kHeader11 + "\"Lighting\";\"1/-/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
                 "\"Ground floor\";\"1/2/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
                 "\"Hall ceiling on/off\";\"1/2/3\";\"\";\"\";\"switch; east side\";\"DPST-1-1\";"
                 "\"Auto\"\r\n"
                 "\"Hall temperature\";\"1/2/4\";\"\";\"\";\"\";\"DPT-9\";\"Auto\"\r\n"
                 "\"Spare\";\"1/2/5\";\"\";\"\";\"\";\"\";\"Auto\"\r\n",
     AddressStyle::ThreeLevel,
     {"1/2/3|Hall ceiling on/off|Lighting>Ground floor|1.1",
      "1/2/4|Hall temperature|Lighting>Ground floor|9", "1/2/5|Spare|Lighting>Ground floor|-"},
     {"range 2", "range 3"}},
    {"1/1 comma without header",
     "\"Lighting\",\"1/-/-\",\"\",\"\",\"\",\"\",\"Auto\"\n"
     "\"Hall, east\",\"1/0/7\",\"\",\"\",\"a, b\",\"DPST-5-1\",\"Auto\"\n",
     AddressStyle::ThreeLevel,
     {"1/0/7|Hall, east|Lighting|5.1"},
     {"range 1"}},
    {"3/1 semicolon with header: names by level, unquoted blank cells",
     "\"Main\";\"Middle\";\"Sub\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";"
     "\"DatapointType\";\"Security\"\r\n"
     "\"Lighting\"; ; ;\"1/-/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
     " ;\"Ground floor\"; ;\"1/2/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
     " ; ;\"Hall ceiling on/off\";\"1/2/3\";\"\";\"\";\"\";\"DPST-1-1\";\"Auto\"\r\n",
     AddressStyle::ThreeLevel,
     {"1/2/3|Hall ceiling on/off|Lighting>Ground floor|1.1"},
     {"range 2", "range 3"}},
    {"3/1 tab without header",
     "\"Heating\"\t \t \t\"2/-/-\"\t\"\"\t\"\"\t\"\"\t\"\"\t\"Auto\"\n"
     " \t\"Valves\"\t \t\"2/1/-\"\t\"\"\t\"\"\t\"\"\t\"\"\t\"Auto\"\n"
     " \t \t\"Valve kitchen\"\t\"2/1/10\"\t\"\"\t\"\"\t\"\"\t\"DPST-5-1\"\t\"Auto\"\n",
     AddressStyle::ThreeLevel,
     {"2/1/10|Valve kitchen|Heating>Valves|5.1"},
     {"range 1", "range 2"}},
    {"3/3 with header: the address in three number columns",
     "\"Main\",\"Middle\",\"Sub\",\"Main\",\"Middle\",\"Sub\",\"Central\",\"Unfiltered\","
     "\"Description\",\"DatapointType\",\"Security\"\n"
     "\"Blinds\",,,\"3\",,,\"\",\"\",\"\",\"\",\"Auto\"\n"
     ",\"South\",,\"3\",\"4\",,\"\",\"\",\"\",\"\",\"Auto\"\n"
     ",,\"Blind up/down\",\"3\",\"4\",\"5\",\"\",\"\",\"\",\"DPST-1-8\",\"Auto\"\n",
     AddressStyle::ThreeLevel,
     {"3/4/5|Blind up/down|Blinds>South|1.8"},
     {"range 2", "range 3"}},
    {"multi-line description and doubled quotes: the next record keeps its line number",
     kHeader11 +
         "\"Scene \"\"evening\"\"\";\"4/0/1\";\"\";\"\";\"first line\r\nsecond; line\r\nthird\";"
         "\"DPST-17-1\";\"Auto\"\r\n"
         "\"Broken\";\"4/0/x\";\"\";\"\";\"\";\"\";\"Auto\"\r\n",
     AddressStyle::ThreeLevel,
     {"4/0/1|Scene \"evening\"||17.1"},
     {"bad 5"}},
    {"two-level project",
     kHeader11 + "\"Central\";\"1/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
                 "\"All off\";\"1/515\";\"\";\"\";\"\";\"DPST-1-1\";\"Auto\"\r\n",
     AddressStyle::TwoLevel,
     {"1/515|All off|Central|1.1"},
     {"range 2"}},
    {"free-level project",
     kHeader11 + "\"Alarm\";\"300\";\"\";\"\";\"\";\"DPT-1\";\"On\"\r\n"
                 "\"Zero\";\"0\";\"\";\"\";\"\";\"DPT-1\";\"Auto\"\r\n",
     AddressStyle::Free,
     {"300|Alarm||1|S"},
     {"bad 3"}},
    {"bad, short and duplicate rows are reported with their lines",
     kHeader11 + "\"Out of range\";\"1/8/3\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
                 "\"Short\"\r\n"
                 "\"First\";\"5/0/1\";\"\";\"\";\"\";\"DPST-1-1\";\"Auto\"\r\n"
                 "\"Second\";\"5/0/1\";\"\";\"\";\"\";\"DPST-9-1\";\"Auto\"\r\n",
     AddressStyle::ThreeLevel,
     {"5/0/1|First||1.1"},
     {"bad 2", "unreadable 3", "duplicate 5"}},
    {"UTF-8 with byte-order mark",
     "\xEF\xBB\xBF" + kHeader11 +
         "\"Küche Decke\";\"1/1/1\";\"\";\"\";\"\";\"DPST-1-1\";\"Auto\"\r\n",
     AddressStyle::ThreeLevel,
     {"1/1/1|Küche Decke||1.1"},
     {}},
    {"Windows-1252 without mark",
     kHeader11 + "\"K\xFC"
                 "che \x80\";\"1/1/2\";\"\";\"\";\"\";\"DPST-1-1\";\"Auto\"\r\n",
     AddressStyle::ThreeLevel,
     {"1/1/2|Küche €||1.1"},
     {}},
    {"UTF-16 LE with mark",
     utf16le_with_mark(u"\"K\u00FC\";\"1/1/3\";\"\";\"\";\"\";\"DPT-5\";\"\"\r\n"),
     AddressStyle::ThreeLevel,
     {"1/1/3|Kü||5"},
     {}},
};

class CsvExport : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvExport, ReadsAddressesAndReportsTheRest) {
  const CsvCase& c = GetParam();
  // Only the raw bytes go in, so encoding, separator, header and layout must all be worked out
  // from the content.
  const Addresses r = read_csv_export(c.bytes);
  EXPECT_EQ(render_addresses(r), c.addresses);
  EXPECT_EQ(render(r.skipped), c.skipped);
  // The style is asserted only for cases that expect addresses, so a case expecting none leaves
  // r.style unchecked.
  if (!c.addresses.empty()) {
    EXPECT_EQ(r.style, c.style);
  }
}

// case_name turns each row's name into the test name, with every character other than a letter or
// digit becoming "_".
INSTANTIATE_TEST_SUITE_P(Layouts, CsvExport, ::testing::ValuesIn(kCases), case_name<CsvCase>);

// The file is comma-separated with LF line ends, and the quoted description must keep both its
// comma and its line break.
TEST(CsvExportText, DescriptionKeepsItsLineBreaksAndSeparators) {
  const Addresses r = read_csv_export(
      "\"Group name\",\"Address\",\"Central\",\"Unfiltered\",\"Description\",\"DatapointType\","
      "\"Security\"\n\"A\",\"1/1/1\",\"\",\"\",\"one, two\nthree\",\"DPST-1-1\",\"Auto\"\n");
  ASSERT_EQ(r.addresses.size(), 1U);
  EXPECT_EQ(r.addresses[0].description, "one, two\nthree");
}

TEST(CsvExportText, EmptyAndBlankFilesGiveNothing) {
  // An empty file, a file of blank CR LF lines only, and a file holding only the UTF-8 byte-order
  // mark must each yield no address and no finding.
  for (const char* text : {"", "\r\n\r\n", "\xEF\xBB\xBF"}) {
    const Addresses r = read_csv_export(text);
    EXPECT_TRUE(r.addresses.empty()) << text;
    EXPECT_TRUE(r.skipped.empty()) << text;
  }
}

TEST(Datapoints, TextsOfTheExports) {
  struct Case {
    const char* text;
    int main;
    int sub;
  };
  // A main of 0 marks a text that must not parse. "DPT-14" has no subtype, so sub is -1, and lower
  // case is accepted. Of "DPST-5-1,DPST-1-1" the later entry, 1.1, is expected, and a repeated
  // type counts once. "9.001" gives 9 and 1.
  for (const Case& c : std::vector<Case>{{"DPST-9-1", 9, 1},
                                         {"DPT-14", 14, -1},
                                         {"dpst-1-1", 1, 1},
                                         {"DPST-5-1,DPST-1-1", 1, 1},
                                         {"DPST-1-1 DPST-1-1", 1, 1},
                                         {"9.001", 9, 1},
                                         {"", 0, 0},
                                         {"DPST-x-1", 0, 0},
                                         {"Switch", 0, 0}}) {
    const auto d = parse_datapoint(c.text);
    if (c.main == 0) {
      EXPECT_FALSE(d.has_value()) << c.text;
    } else {
      ASSERT_TRUE(d.has_value()) << c.text;
      EXPECT_EQ(d->main, c.main) << c.text;
      EXPECT_EQ(d->sub, c.sub) << c.text;
    }
  }
}

TEST(Datapoints, AddressTextByStyle) {
  // Three levels split the 16 bits 5/3/8: 0x0A03 = 00001 010 00000011 gives 1, 2, 3. Two levels
  // keep the low 11 bits together: 0x203 = 515. 0xFFFF shows the largest values of each part.
  EXPECT_EQ(address_text(0x0A03, AddressStyle::ThreeLevel), "1/2/3");
  EXPECT_EQ(address_text(0xFFFF, AddressStyle::ThreeLevel), "31/7/255");
  EXPECT_EQ(address_text(0x0A03, AddressStyle::TwoLevel), "1/515");
  EXPECT_EQ(address_text(0xFFFF, AddressStyle::TwoLevel), "31/2047");
  // Free style prints the plain integer.
  EXPECT_EQ(address_text(300, AddressStyle::Free), "300");
}

}  // namespace
}  // namespace orv::ets
