// The KNX Access window's data check: every rule with its exact message.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/knx/knx_access.h"
#include "core/text/text_table.h"
#include "support/knx_rows.h"

namespace orv::knx {
namespace {

// The build supplies ORVENDAL_TEST_DATA_DIR; the load test at the end reads defaults.xml and
// large_1024.xml from its knx subfolder.
const std::filesystem::path kData = std::filesystem::path(ORVENDAL_TEST_DATA_DIR) / "knx";

// A function-local static, built once on first use and shared by every test; its default texts are
// the ones the constants below spell out.
const TextTable& texts() {
  static const TextTable t;
  return t;
}

// Expected rule texts from the default table. A full message is "Error row " + the row's N number
// + rule text + an optional suffix, so each rule text starts with "!!" and needs no extra blank.
constexpr const char* kSource =
    "!! [KNX in Write] Source Address must be a valid KNX Individual Address (Ex. 15.15.255)";
constexpr const char* kDestIndividual =
    "!! [KNX in Write] Destination Address must be a valid KNX Individual Address (Ex. "
    "15.15.255)";
constexpr const char* kDestGroup =
    "!! [KNX in Write] Destination Address must be a valid KNX Group Address (Ex. 31/2047 or "
    "31/7/255)";
constexpr const char* kApci =
    "!! [KNX in Write] APCI must be between 0 and 1023 or use the value Read or Write";
constexpr const char* kPriority =
    "!! [KNX in Write] Priority must be System or Urgent or Normal or Low";
constexpr const char* kFormat = "!! [KNX in Write] Format is not correct";
constexpr const char* kFactor = "!! [KNX in Write] Mul. Factor must be a valid Float";
constexpr const char* kPoll = "!! [KNX in Write] Poll Time must be between 1 and 100000000";
// The check appends the last valid position as the suffix. Type 4's data area holds 1439 bytes, so
// position 1439 is refused with "1438"; type 8's 455 bytes give "454".
constexpr const char* kPosition = "!! [KNX in Write] Position must be between 0 and ";
constexpr const char* kBitMode = "!! [KNX in Write] Bit Mode must be \"No\" or between 0 and 7";
// The suffix is the largest length allowed: 14 bytes, 255 when Extended is on, and 8 times those
// (112 and 2040) in bit mode.
constexpr const char* kLength = "!! [KNX in Write] Length must be between 1 and ";
// The suffix is the size of the data area, 1439 in type 4 and 455 in type 8, not the last
// position.
constexpr const char* kEnd = "!! [KNX in Write] Position plus Length must be minor or equal to ";
constexpr const char* kTimeOut =
    "!! [KNX in Write] TimeOut must be between 0 and 100000000 milliseconds";

// One edit on valid_row() plus the single result expected from it; type and separator default to
// product type 4 and a comma.
struct RowCase {
  const char* name;
  std::function<void(ObjectRow&)> edit;
  int text;  // 0: passes
  std::string message = "";
  ProductType type = 4;
  char separator = ',';
};

// For example, msg(1, kLength, "14") gives "Error row 1!! [KNX in Write] Length must be between 1
// and 14".
std::string msg(int row, const std::string& rule, const std::string& suffix = "") {
  return "Error row " + std::to_string(row) + rule + suffix;
}

TEST(KnxCheck, EachRuleOnRowOne) {
  const RowCase cases[] = {
      {"valid row passes", [](ObjectRow&) {}, 0},
      {"source 16.0.1", [](ObjectRow& r) { r.source_address = "16.0.1"; }, 218, msg(1, kSource)},
      {"source 1.1.256", [](ObjectRow& r) { r.source_address = "1.1.256"; }, 218, msg(1, kSource)},
      {"source two-part refused", [](ObjectRow& r) { r.source_address = "1.5"; }, 218,
       msg(1, kSource)},
      {"source group form refused", [](ObjectRow& r) { r.source_address = "1/2/3"; }, 218,
       msg(1, kSource)},
      {"source 0.0.0 allowed", [](ObjectRow& r) { r.source_address = "0.0.0"; }, 0},
      {"source trimmed", [](ObjectRow& r) { r.source_address = "  15.15.255 "; }, 0},
      {"source plain 65535", [](ObjectRow& r) { r.source_address = "65535"; }, 0},
      {"source plain 0 refused", [](ObjectRow& r) { r.source_address = "0"; }, 218,
       msg(1, kSource)},
      {"group 0/0 refused", [](ObjectRow& r) { r.destination_address = "0/0"; }, 229,
       msg(1, kDestGroup)},
      {"group 0/0/0 refused", [](ObjectRow& r) { r.destination_address = "0/0/0"; }, 229,
       msg(1, kDestGroup)},
      {"group 32/1 refused", [](ObjectRow& r) { r.destination_address = "32/1"; }, 229,
       msg(1, kDestGroup)},
      {"group 1/8/1 refused", [](ObjectRow& r) { r.destination_address = "1/8/1"; }, 229,
       msg(1, kDestGroup)},
      {"group empty refused", [](ObjectRow& r) { r.destination_address = " "; }, 229,
       msg(1, kDestGroup)},
      {"group 31/2047 accepted", [](ObjectRow& r) { r.destination_address = "31/2047"; }, 0},
      {"group 31/7/255 accepted", [](ObjectRow& r) { r.destination_address = "31/7/255"; }, 0},
      {"group blanks inside", [](ObjectRow& r) { r.destination_address = " 1 / 2 / 3 "; }, 0},
      {"individual destination 0.0.0", [](ObjectRow& r) { r.destination_address = "0.0.0"; }, 0},
      {"individual destination 1.1.256", [](ObjectRow& r) { r.destination_address = "1.1.256"; },
       219, msg(1, kDestIndividual)},
      {"individual destination two-part", [](ObjectRow& r) { r.destination_address = "1.5"; }, 219,
       msg(1, kDestIndividual)},
      {"APCI read lower case", [](ObjectRow& r) { r.apci = "read"; }, 0},
      {"APCI 1023", [](ObjectRow& r) { r.apci = "1023"; }, 0},
      {"APCI 0", [](ObjectRow& r) { r.apci = "0"; }, 0},
      {"APCI hex $3FF", [](ObjectRow& r) { r.apci = "$3FF"; }, 0},
      {"APCI 1024", [](ObjectRow& r) { r.apci = "1024"; }, 220, msg(1, kApci)},
      {"APCI empty", [](ObjectRow& r) { r.apci = ""; }, 220, msg(1, kApci)},
      {"APCI Write with a blank", [](ObjectRow& r) { r.apci = "Write "; }, 220, msg(1, kApci)},
      {"priority normal lower case", [](ObjectRow& r) { r.priority = "normal"; }, 221,
       msg(1, kPriority)},
      {"priority with blank", [](ObjectRow& r) { r.priority = "Low "; }, 221, msg(1, kPriority)},
      {"priority System", [](ObjectRow& r) { r.priority = "System"; }, 0},
      {"format blank", [](ObjectRow& r) { r.format = "  "; }, 350, msg(1, kFormat)},
      // A text outside the list would be compiled as "None" without a word.
      {"format outside the list", [](ObjectRow& r) { r.format = "Swap 16"; }, 350,
       msg(1, kFormat)},
      {"format in other letters", [](ObjectRow& r) { r.format = "swap all"; }, 0},
      {"factor not a number", [](ObjectRow& r) { r.multiplication_factor = "abc"; }, 997,
       msg(1, kFactor)},
      {"factor with dot", [](ObjectRow& r) { r.multiplication_factor = "0.5"; }, 0},
      {"factor with comma, separator dot", [](ObjectRow& r) { r.multiplication_factor = "0,5"; }, 0,
       "", 4, '.'},
      {"factor blank not checked", [](ObjectRow& r) { r.multiplication_factor = "   "; }, 0},
      {"factor hidden in type 10", [](ObjectRow& r) { r.multiplication_factor = "abc"; }, 0, "",
       10},
      {"poll 0 when polling",
       [](ObjectRow& r) {
         // Flags are upper-cased before comparing, so "y" turns polling on and the poll time is
         // checked.
         r.on_timer = "y";
         r.poll_time = "0";
       },
       222, msg(1, kPoll)},
      {"poll 100000001 when polling",
       [](ObjectRow& r) {
         r.on_timer = "Y";
         r.poll_time = "100000001";
       },
       222, msg(1, kPoll)},
      {"poll 100000000 when polling",
       [](ObjectRow& r) {
         // The poll bounds are inclusive: 100000000 passes, while 100000001 and 0 are refused.
         r.on_timer = "Y";
         r.poll_time = "100000000";
       },
       0},
      {"poll not checked without timer", [](ObjectRow& r) { r.poll_time = "abc"; }, 0},
      {"position 1439", [](ObjectRow& r) { r.position = "1439"; }, 223, msg(1, kPosition, "1438")},
      {"position -1", [](ObjectRow& r) { r.position = "-1"; }, 223, msg(1, kPosition, "1438")},
      {"position empty", [](ObjectRow& r) { r.position = ""; }, 223, msg(1, kPosition, "1438")},
      {"position 455 in type 8", [](ObjectRow& r) { r.position = "455"; }, 223,
       msg(1, kPosition, "454"), 8},
      {"bit mode 8", [](ObjectRow& r) { r.bit_mode = "8"; }, 224, msg(1, kBitMode)},
      {"bit mode empty", [](ObjectRow& r) { r.bit_mode = ""; }, 224, msg(1, kBitMode)},
      {"bit mode no lower case", [](ObjectRow& r) { r.bit_mode = "no"; }, 0},
      {"length 15 in byte mode", [](ObjectRow& r) { r.length = "15"; }, 225, msg(1, kLength, "14")},
      {"length 15 extended",
       [](ObjectRow& r) {
         // Extended raises the byte-mode length limit from 14 to 255, so 15 passes here but fails
         // in the case above.
         r.length = "15";
         r.extended = "y";
       },
       0},
      {"length 256 extended",
       [](ObjectRow& r) {
         r.length = "256";
         r.extended = "Y";
       },
       225, msg(1, kLength, "255")},
      {"length 0", [](ObjectRow& r) { r.length = "0"; }, 225, msg(1, kLength, "14")},
      {"length 113 bits",
       [](ObjectRow& r) {
         // With a bit number set, the length counts bits: 113 exceeds 14 * 8 = 112, and with
         // Extended 2041 exceeds 255 * 8 = 2040.
         r.bit_mode = "0";
         r.length = "113";
       },
       225, msg(1, kLength, "112")},
      {"length 2041 bits extended",
       [](ObjectRow& r) {
         r.bit_mode = "0";
         r.extended = "Y";
         r.length = "2041";
       },
       225, msg(1, kLength, "2040")},
      {"position 1430 length 10",
       [](ObjectRow& r) {
         // 1430 + 10 = 1440 bytes passes the 1439-byte area, while 1430 + 9 ends exactly at it.
         r.position = "1430";
         r.length = "10";
       },
       226, msg(1, kEnd, "1439")},
      {"position 1430 length 9",
       [](ObjectRow& r) {
         r.position = "1430";
         r.length = "9";
       },
       0},
      {"bit 7 extended 2040 at 1183",
       [](ObjectRow& r) {
         // Bits counted from bit 7 of byte 1183 run to 1183*8 + 7 + 2040 - 1 = 11510, which is in
         // byte 11510 / 8 = 1438, the last byte of type 4. From byte 1184 they reach 11518, in
         // byte 1439, and the end rule fires.
         r.bit_mode = "7";
         r.extended = "Y";
         r.length = "2040";
         r.position = "1183";
       },
       0},
      {"bit 7 extended 2040 at 1184",
       [](ObjectRow& r) {
         r.bit_mode = "7";
         r.extended = "Y";
         r.length = "2040";
         r.position = "1184";
       },
       226, msg(1, kEnd, "1439")},
      {"timeout -1", [](ObjectRow& r) { r.timeout = "-1"; }, 987, msg(1, kTimeOut)},
      {"timeout empty", [](ObjectRow& r) { r.timeout = ""; }, 987, msg(1, kTimeOut)},
      {"timeout 100000000", [](ObjectRow& r) { r.timeout = "100000000"; }, 0},
      {"timeout 100000001", [](ObjectRow& r) { r.timeout = "100000001"; }, 987, msg(1, kTimeOut)},
      {"first failing rule wins",
       [](ObjectRow& r) {
         // Only one error per row is reported, and priority is checked before time-out, so the bad
         // time-out never shows.
         r.priority = "x";
         r.timeout = "x";
       },
       221, msg(1, kPriority)},
      {"APCI not checked in DMX mode", [](ObjectRow& r) { r.apci = "x"; }, 0, "", 11},
      // A destination holding a "." is an individual address, even with a "/" in it.
      {"destination 1/2.3 gives the individual message",
       [](ObjectRow& r) { r.destination_address = "1/2.3"; }, 219, msg(1, kDestIndividual)},
      {"destination plain 4660 is a group address",
       [](ObjectRow& r) { r.destination_address = "4660"; }, 0},
      {"destination plain 0 refused", [](ObjectRow& r) { r.destination_address = "0"; }, 229,
       msg(1, kDestGroup)},
      // Numbers are converted untrimmed: leading blanks are skipped, trailing ones are not.
      {"position with a leading blank", [](ObjectRow& r) { r.position = " 10"; }, 0},
      {"position with a trailing blank", [](ObjectRow& r) { r.position = "10 "; }, 223,
       msg(1, kPosition, "1438")},
      {"length with a trailing blank", [](ObjectRow& r) { r.length = "2 "; }, 225,
       msg(1, kLength, "14")},
      {"APCI with a leading blank is a number", [](ObjectRow& r) { r.apci = " 5"; }, 0},
      {"APCI with a leading blank before Read", [](ObjectRow& r) { r.apci = " Read"; }, 220,
       msg(1, kApci)},
      {"APCI -1", [](ObjectRow& r) { r.apci = "-1"; }, 220, msg(1, kApci)},
      {"priority upper case refused", [](ObjectRow& r) { r.priority = "NORMAL"; }, 221,
       msg(1, kPriority)},
      // Flags and the bit mode are compared upper-cased but untrimmed.
      {"OnTimer with a blank does not poll",
       [](ObjectRow& r) {
         // Upper-casing keeps the blank, so " Y" differs from "Y"; no polling is assumed and the
         // poll time of 0 goes unchecked.
         r.on_timer = " Y";
         r.poll_time = "0";
       },
       0},
      {"bit mode with a blank is no bit number", [](ObjectRow& r) { r.bit_mode = " No"; }, 224,
       msg(1, kBitMode)},
      {"extended with a blank is not extended",
       [](ObjectRow& r) {
         // "Y " is not "Y", so Extended stays off and the 14-byte limit applies.
         r.extended = "Y ";
         r.length = "15";
       },
       225, msg(1, kLength, "14")},
      {"factor with comma, separator comma", [](ObjectRow& r) { r.multiplication_factor = "0,5"; },
       0},
      {"factor with an exponent", [](ObjectRow& r) { r.multiplication_factor = " -1.5E3 "; }, 0},
      {"factor with two separators", [](ObjectRow& r) { r.multiplication_factor = "1.000,5"; }, 997,
       msg(1, kFactor)},
      {"factor checked before poll time",
       [](ObjectRow& r) {
         // This and the following cases pin the order of the rules, which decides the one message
         // a row gets.
         r.multiplication_factor = "x";
         r.on_timer = "Y";
         r.poll_time = "0";
       },
       997, msg(1, kFactor)},
      {"position checked before bit mode",
       [](ObjectRow& r) {
         r.position = "1439";
         r.bit_mode = "9";
       },
       223, msg(1, kPosition, "1438")},
      {"last byte 1438, one byte", [](ObjectRow& r) {
         // The last byte of the area, 1438, with one byte fits exactly.
         r.position = "1438";
         r.length = "1";
       },
       0},
      {"bit 0, 8 bits at 1438",
       [](ObjectRow& r) {
         // Eight bits from bit 0 of byte 1438 stay inside that byte. Two bits from bit 7 spill
         // into byte 1439, one past the area.
         r.bit_mode = "0";
         r.length = "8";
         r.position = "1438";
       },
       0},
      {"bit 7, 2 bits at 1438",
       [](ObjectRow& r) {
         r.bit_mode = "7";
         r.length = "2";
         r.position = "1438";
       },
       226, msg(1, kEnd, "1439")},
      {"end of the data area of type 8",
       [](ObjectRow& r) {
         // Type 8's area holds 455 bytes: 450 + 6 = 456 is too long, and the suffix names 455.
         r.position = "450";
         r.length = "6";
       },
       226, msg(1, kEnd, "455"), 8},
      {"length checked before the end of the data area",
       [](ObjectRow& r) {
         // Length 15 breaks both the length and the end rule, but only the length message appears.
         r.position = "1438";
         r.length = "15";
       },
       225, msg(1, kLength, "14")},
      {"end of the data area checked before time-out",
       [](ObjectRow& r) {
         r.position = "1438";
         r.length = "2";
         r.timeout = "x";
       },
       226, msg(1, kEnd, "1439")},
  };
  // Each case starts from a fresh valid row, so edits never carry from one case to the next.
  for (const RowCase& c : cases) {
    std::vector<ObjectRow> rows = {valid_row()};
    c.edit(rows[0]);
    std::vector<Error> e = Controllo_dati(rows, c.type, c.separator, texts());
    if (c.text == 0) {
      // The ternary keeps e[0] from being read when the vector is empty.
      EXPECT_TRUE(e.empty()) << c.name << ": " << (e.empty() ? "" : e[0].message);
      continue;
    }
    // ASSERT returns from the whole test, so a wrong count stops the later cases and e[0] is never
    // read past the end.
    ASSERT_EQ(e.size(), 1u) << c.name;
    EXPECT_EQ(e[0].text, c.text) << c.name;
    EXPECT_EQ(e[0].row, 1) << c.name;
    EXPECT_EQ(e[0].message, c.message) << c.name;
  }
}

// Product type 12 checks positions against two areas chosen by the APCI. Read rows use
// PROFINET_NB_OUT (100, last position 99) and write rows use PROFINET_NB_IN (50, last position
// 49).
TEST(KnxCheck, PerDirectionAreasOfTheFieldbusTypes) {
  GeneralValues g;
  g.PROFINET_NB_OUT = 100;  // read area of types 12, 1012
  g.PROFINET_NB_IN = 50;    // write area
  WindowSetup s = window_setup(12, g);
  std::vector<ObjectRow> rows = {valid_row()};
  // Lower-case "read" counts as Read, as the APCI cases above show.
  rows[0].apci = "read";
  rows[0].position = "100";
  std::vector<Error> e = Controllo_dati(rows, s, ',', texts());
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].text, 223);
  EXPECT_EQ(e[0].suffix, "99");
  EXPECT_EQ(e[0].message, msg(1, kPosition, "99"));

  rows[0].apci = "Write";
  rows[0].position = "50";
  e = Controllo_dati(rows, s, ',', texts());
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].message, msg(1, kPosition, "49"));

  rows[0].position = "49";
  EXPECT_TRUE(Controllo_dati(rows, s, ',', texts()).empty());
  // Type 4 has one area only.
  rows[0].position = "1000";
  // Type 4 ignores these values and keeps its 1439-byte area, so position 1000 passes.
  EXPECT_TRUE(Controllo_dati(rows, window_setup(4, g), ',', texts()).empty());
}

TEST(KnxCheck, TableLevelRules) {
  {
    SCOPED_TRACE("empty table passes");
    EXPECT_TRUE(Controllo_dati(std::vector<ObjectRow>{}, 4, ',', texts()).empty());
    // 1024 default-constructed rows must also produce no failure.
    EXPECT_TRUE(Controllo_dati(std::vector<ObjectRow>(1024), 4, ',', texts()).empty());
  }
  {
    SCOPED_TRACE("a disabled row is not checked");
    std::vector<ObjectRow> rows = {valid_row()};
    // Enable "N" skips every check of the row, so the bad APCI and length go unreported.
    rows[0].enable = "N";
    rows[0].apci = "bad";
    rows[0].length = "999";
    EXPECT_TRUE(Controllo_dati(rows, 4, ',', texts()).empty());
  }
  {
    SCOPED_TRACE("the table ends at an empty source");
    // The blank source of grid row 2 ends the table, so row 3's out-of-range 99.99.99 is never
    // checked.
    std::vector<ObjectRow> rows(3, valid_row());
    rows[1].source_address = " ";
    rows[2].source_address = "99.99.99";
    EXPECT_TRUE(Controllo_dati(rows, 4, ',', texts()).empty());
  }
  {
    SCOPED_TRACE("the message names the row by its N number, Error::row is the grid row");
    std::vector<ObjectRow> rows(4, valid_row());
    // Disabled grid row 2 gets no N number, so grid rows 3 and 4 show 2 and 3. In the default mode
    // only the first failing row is reported, and the disabled row's bad length is ignored.
    rows[1].enable = "N";
    rows[1].length = "0";
    rows[2].length = "15";
    rows[3].timeout = "-1";
    std::vector<Error> e = Controllo_dati(rows, 4, ',', texts());
    ASSERT_EQ(e.size(), 1u);
    // Grid row 3 is the second enabled row: its N column shows 2.
    EXPECT_EQ(e[0].message, "Error row 2!! [KNX in Write] Length must be between 1 and 14");
    EXPECT_EQ(e[0].row, 3);
    EXPECT_EQ(e[0].suffix, "14");

    // CheckMode::Every reports one error per failing row, each with its grid row in Error::row and
    // its N number in the message.
    std::vector<Error> all = Controllo_dati(rows, 4, ',', texts(), CheckMode::Every);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].row, 3);
    EXPECT_EQ(all[1].row, 4);
    EXPECT_EQ(all[1].text, 987);
    EXPECT_EQ(all[1].message,
              "Error row 3!! [KNX in Write] TimeOut must be between 0 and 100000000 milliseconds");
  }
  {
    SCOPED_TRACE("an Enable written in lower case is checked");
    std::vector<ObjectRow> rows = {valid_row()};
    // Unlike the flags, Enable is trimmed as well as upper-cased, so " y " still enables the row
    // and its empty priority fails.
    rows[0].enable = " y ";
    rows[0].priority = "";
    std::vector<Error> e = Controllo_dati(rows, 4, ',', texts());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].text, 221);
  }
}

// Every message of the KNX table names a row as its N column shows it.
TEST(KnxRowName, TheNumberTheNColumnShows) {
  // Rows 2, 5 and 6 stay enabled and get N numbers 1, 2 and 3; " n " also counts as disabled.
  std::vector<ObjectRow> rows(6, valid_row());
  rows[0].enable = "N";  // before any enabled row
  rows[2].enable = "N";
  rows[3].enable = " n ";
  // This fills the number field of each enabled row, which shown_number and row_name read.
  CompileRowNumber(rows);
  struct Case {
    int row;
    int shown;
    std::string name;
  } cases[] = {
      {1, 0, "(a disabled row before 1)"},  {2, 1, "1"}, {3, 0, "(the disabled row after 1)"},
      {4, 0, "(the disabled row after 1)"}, {5, 2, "2"}, {6, 3, "3"},
      {0, 0, "(a disabled row before 1)"},  // outside the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // A disabled row, or a row outside the table such as 0, shows 0 and is named after the last
    // enabled row before it. With none before it, it gets the "before 1" phrase.
    EXPECT_EQ(shown_number(rows, c.row), c.shown);
    EXPECT_EQ(row_name(rows, c.row, texts()), c.name);
    // Where the row has an N, it is the N column's text.
    if (c.shown > 0) {
      EXPECT_EQ(rows[static_cast<std::size_t>(c.row - 1)].number, c.name);
    }
  }
  // Text 1602 supplies only the phrase; row_name appends the number and the closing parenthesis.
  TextTable t;
  t.set(1602, "(riga disattivata dopo ");
  EXPECT_EQ(row_name(rows, 4, t), "(riga disattivata dopo 1)");
}

// The "Error row " prefix is text 207 and the rule text is its own number, so replacing both in
// the table changes the whole message. The suffix "14" is still appended.
TEST(KnxCheck, MessagesComeFromTheTextTable) {
  TextTable t;
  t.set(207, "Errore riga ");
  t.set(225, " Lunghezza fra 1 e ");
  std::vector<ObjectRow> rows = {valid_row()};
  rows[0].length = "15";
  std::vector<Error> e = Controllo_dati(rows, 4, ',', t);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].message, "Errore riga 1 Lunghezza fra 1 e 14");
}

TEST(KnxCheck, LoadedNormalLowerCasePassesAndLargeSampleIsValid) {
  LoadResult defaults = load_document(kData / "defaults.xml");
  ASSERT_FALSE(defaults.error.has_value());
  EXPECT_TRUE(Controllo_dati(defaults.rows, 4, ',', texts()).empty());

  LoadResult large = load_document(kData / "large_1024.xml");
  ASSERT_EQ(large.rows.size(), 1024u);
  std::vector<Error> e = Controllo_dati(large.rows, 4, ',', texts(), CheckMode::Every);
  // GoogleTest builds the streamed text only when the expectation fails, so e[0] is read only when
  // e is not empty.
  EXPECT_TRUE(e.empty()) << e.size() << " failures, first: " << e[0].message;
}

// The Check list names the column of each rule, so that a click there selects the right cell.
TEST(RuleColumn, EveryRuleNamesItsColumn) {
  // Clicking a message selects its cell through this map. Both destination rules share a column,
  // the length and end rules both point at Length, and 207 is the row prefix, not a rule, so it
  // maps to 0.
  const std::pair<int, int> cases[] = {{218, ColSourceAddress},
                                       {219, ColDestinationAddress},
                                       {229, ColDestinationAddress},
                                       {220, ColApci},
                                       {221, ColPriority},
                                       {350, ColFormat},
                                       {997, ColMultiplicationFactor},
                                       {222, ColPollTime},
                                       {223, ColPosition},
                                       {224, ColBitMode},
                                       {225, ColLength},
                                       {226, ColLength},
                                       {987, ColTimeOut},
                                       {207, 0}};
  for (const auto& [text, column] : cases)
    EXPECT_EQ(rule_column(text), column) << text;
}

}  // namespace
}  // namespace orv::knx
