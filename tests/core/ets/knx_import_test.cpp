// From group addresses to rows of the KNX access table: sizes, bit packing, untyped and secured
// addresses, re-import, capacity, and that what is imported passes the window's check.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/area/data_area.h"
#include "core/ets/knx_import.h"
#include "core/formats/formats.h"
#include "core/text/text_table.h"
#include "ets_test_render.h"
#include "support/temp_dir.h"

namespace orv::ets {
namespace {

// Builds an address as a reader would: `value` comes from the address text through
// Encode_KNX_Address. A main of 0 leaves the datapoint empty, which the import reports as untyped,
// and sub -1 means a main number only.
GroupAddress ga(const std::string& address, const std::string& name, int main, int sub = -1) {
  GroupAddress a;
  a.address = address;
  a.value = Encode_KNX_Address(address, true);
  a.name = name;
  if (main > 0) a.datapoint = Datapoint{main, sub};
  return a;
}

// Wraps a list as a reader's result with no ranges and no file findings.
Addresses of(std::vector<GroupAddress> list) {
  Addresses d;
  d.addresses = std::move(list);
  return d;
}

// Enable, Position, Bit Mode, Length, Extended of a row: "Y 0 No 2 N".
std::string place(const knx::ObjectRow& r) {
  // For a byte object, Bit Mode is "No" and Length counts bytes. For a bit object, Bit Mode is the
  // first bit inside the byte at Position and Length counts bits, so "Y 0 4 4 N" is four bits from
  // bit 4 of byte 0.
  return r.enable + " " + r.position + " " + r.bit_mode + " " + r.length + " " + r.extended;
}

// A row the table already holds, with every setting filled and the mnemonic "old name", so an
// import's rewrites can be told from what it left alone.
knx::ObjectRow existing_row(const std::string& dest, const std::string& position,
                            const std::string& bit_mode, const std::string& length) {
  knx::ObjectRow r;
  r.source_address = "1.1.5";
  r.destination_address = dest;
  r.apci = "Read";
  r.priority = "Normal";
  r.format = "None";
  r.extended = "N";
  r.retest = "N";
  r.on_command = "N";
  r.on_change = "N";
  r.on_timer = "N";
  r.position = position;
  r.bit_mode = bit_mode;
  r.length = length;
  r.timeout = "0";
  r.mnemonic = "old name";
  return r;
}

TEST(DatapointSizes, EverySizeClassOfTheTable) {
  struct Case {
    int main;
    SizeKind kind;
    bool bit_mode;
    int length;
  };
  // By main number, 1, 2 and 3 are 1, 2 and 4 bits. 5 is one byte, 9 two, 14 four and 16 fourteen.
  // 24 and 28 have no fixed length, and 0, 31 and 999 have no known size, so bit mode and length
  // are compared only for Known.
  for (const Case& c :
       std::vector<Case>{{1, SizeKind::Known, true, 1},      {2, SizeKind::Known, true, 2},
                         {23, SizeKind::Known, true, 2},     {3, SizeKind::Known, true, 4},
                         {5, SizeKind::Known, false, 1},     {238, SizeKind::Known, false, 1},
                         {9, SizeKind::Known, false, 2},     {246, SizeKind::Known, false, 2},
                         {10, SizeKind::Known, false, 3},    {254, SizeKind::Known, false, 3},
                         {14, SizeKind::Known, false, 4},    {241, SizeKind::Known, false, 4},
                         {252, SizeKind::Known, false, 5},   {251, SizeKind::Known, false, 6},
                         {219, SizeKind::Known, false, 6},   {19, SizeKind::Known, false, 8},
                         {275, SizeKind::Known, false, 8},   {16, SizeKind::Known, false, 14},
                         {285, SizeKind::Known, false, 16},  {24, SizeKind::Variable, false, 0},
                         {28, SizeKind::Variable, false, 0}, {0, SizeKind::Unknown, false, 0},
                         {31, SizeKind::Unknown, false, 0},  {999, SizeKind::Unknown, false, 0}}) {
    const DatapointSize d = datapoint_size(c.main);
    EXPECT_EQ(d.kind, c.kind) << c.main;
    if (c.kind == SizeKind::Known) {
      EXPECT_EQ(d.size.bit_mode, c.bit_mode) << c.main;
      EXPECT_EQ(d.size.length, c.length) << c.main;
    }
  }
}

TEST(ImportMapping, RowCarriesTheAddressNameSizeAndDefaults) {
  ImportOptions o;
  o.source_address = "1.1.200";
  o.apci = "Read";
  o.priority = "Urgent";
  // In a 1439-byte area the one-bit object takes bit 0 of byte 0. The 14-byte main 16 then takes
  // bytes 1 to 14, and the 16-byte main 285 starts at byte 15, the first free one.
  const MergeResult m = merge_into_table(
      {}, of({ga("1/2/3", "Hall", 1, 1), ga("1/2/4", "Text", 16), ga("1/2/5", "Big", 285)}), o,
      1439);
  ASSERT_EQ(m.added, 3);
  const knx::ObjectRow& r = m.table[0];
  EXPECT_EQ(r.source_address, "1.1.200");
  EXPECT_EQ(r.destination_address, "1/2/3");
  EXPECT_EQ(r.apci, "Read");
  EXPECT_EQ(r.priority, "Urgent");
  EXPECT_EQ(r.format, "None");
  EXPECT_EQ(r.on_change, "Y");
  EXPECT_EQ(r.mnemonic, "Hall");
  EXPECT_EQ(place(m.table[0]), "Y 0 0 1 N");
  EXPECT_EQ(place(m.table[1]), "Y 1 No 14 N");
  EXPECT_EQ(place(m.table[2]), "Y 15 No 16 Y");  // more than 14 bytes needs Extended
  // The row after the three new ones marks the end of the table.
  EXPECT_TRUE(knx::ends_table(m.table[3]));
}

TEST(ImportMapping, BitSizedObjectsArePackedIntoBytes) {
  // 1, 1 and 2 bits share byte 0; the 2-byte object takes bytes 1 and 2; 4 bits fill byte 0;
  // the next bit opens byte 3.
  const MergeResult m = merge_into_table(
      {},
      of({ga("0/0/1", "a", 1), ga("0/0/2", "b", 1), ga("0/0/3", "c", 2), ga("0/0/4", "d", 9),
          ga("0/0/5", "e", 3), ga("0/0/6", "f", 1), ga("0/0/7", "g", 3)}),
      {}, 1439);
  // Trace of the last two: byte 0 is full after e, so f opens byte 3 at bit 0, and g's four bits
  // fit from bit 1, giving "Y 3 1 4 N".
  std::vector<std::string> places;
  places.reserve(7);
  // The new rows follow the file's order, so row i belongs to the i-th address.
  for (int i = 0; i < 7; ++i)
    places.push_back(place(m.table[static_cast<std::size_t>(i)]));
  EXPECT_EQ(places, (std::vector<std::string>{"Y 0 0 1 N", "Y 0 1 1 N", "Y 0 2 2 N", "Y 1 No 2 N",
                                              "Y 0 4 4 N", "Y 3 0 1 N", "Y 3 1 4 N"}));
}

// `start` is the lowest byte the user allows (none when unset), and `area_bytes` is the size of
// the data area every place must lie in.
struct PlaceCase {
  const char* name;
  std::vector<knx::ObjectRow> table;
  std::vector<GroupAddress> addresses;
  std::optional<int> start;
  int area_bytes;
  std::vector<std::string> places;  // place() of each new row, "" when it was not added
};

knx::ObjectRow disabled(knx::ObjectRow r) {
  r.enable = "N";
  return r;
}

// In the first case bytes 2-3 and 8 are taken, so the four-byte object goes to 4-7, the first free
// run of four, and the one-byte object goes to 9. In the second, the existing four bits run from
// byte 1 bit 6 to byte 2 bit 1. A new bit object never crosses a byte, so "four more" skips byte
// 1's last two bits and starts at byte 2 bit 2. With start 3 and a 4-byte area only byte 3 is
// allowed, and the bit object gets no place.
const std::vector<PlaceCase> kPlaceCases = {
    {"byte objects take the lowest free bytes, gaps included",
     {existing_row("5/0/1", "2", "No", "2"), existing_row("5/0/2", "8", "No", "1")},
     {ga("6/0/1", "two", 9), ga("6/0/2", "four", 14), ga("6/0/3", "one", 5),
      ga("6/0/4", "two more", 9)},
     std::nullopt,
     1439,
     {"Y 0 No 2 N", "Y 4 No 4 N", "Y 9 No 1 N", "Y 10 No 2 N"}},
    {"bit objects fill the free bits of a partly used byte, each within one byte",
     {existing_row("5/0/1", "0", "No", "1"), existing_row("5/0/2", "1", "6", "4")},  // 1.6..2.1
     {ga("6/0/1", "four bits", 3), ga("6/0/2", "two bits", 2), ga("6/0/3", "four more", 3),
      ga("6/0/4", "one bit", 1)},
     std::nullopt,
     1439,
     {"Y 1 0 4 N", "Y 1 4 2 N", "Y 2 2 4 N", "Y 2 6 1 N"}},
    {"disabled objects take no place",
     {disabled(existing_row("5/0/1", "0", "No", "4"))},
     {ga("6/0/1", "a", 5)},
     std::nullopt,
     1439,
     {"Y 0 No 1 N"}},
    {"no place below the start the user gives",
     {existing_row("5/0/1", "100", "No", "1")},
     {ga("6/0/1", "byte", 5), ga("6/0/2", "bit", 1)},
     100,
     1439,
     {"Y 101 No 1 N", "Y 102 0 1 N"}},
    {"a full area below the start leaves no room",
     {},
     {ga("6/0/1", "a", 5), ga("6/0/2", "b", 1)},
     3,
     4,
     {"Y 3 No 1 N", ""}},
};

class ImportPlaces : public ::testing::TestWithParam<PlaceCase> {};

// Only added lines are read back. `row` is 1-based, hence the minus one; any other outcome gives
// "".
TEST_P(ImportPlaces, LowestFreePlaceThatFits) {
  const PlaceCase& c = GetParam();
  ImportOptions o;
  o.start_position = c.start;
  const MergeResult m = merge_into_table(c.table, of(c.addresses), o, c.area_bytes);
  std::vector<std::string> places;
  for (const ImportLine& line : m.lines) {
    places.push_back(line.outcome == Outcome::Added
                         ? place(m.table[static_cast<std::size_t>(line.row - 1)])
                         : std::string());
  }
  EXPECT_EQ(places, c.places);
}

INSTANTIATE_TEST_SUITE_P(DataArea, ImportPlaces, ::testing::ValuesIn(kPlaceCases),
                         case_name<PlaceCase>);

// The expected texts show the CR LF pair and the tab each becoming one space. With the path flag
// set, the range names from the root down are joined by "/" before the name. A RangeNode's second
// value is its parent's index, -1 for a root.
TEST(ImportMapping, MnemonicWithPathAndWithoutLineBreaks) {
  GroupAddress a = ga("1/2/3", "Hall ceiling\r\non/off\tnow", 1);
  const std::vector<RangeNode> ranges = {{"Lighting", -1}, {"Ground floor", 0}};
  a.range = 1;
  EXPECT_EQ(mnemonic_of(a, false, ranges), "Hall ceiling on/off now");
  EXPECT_EQ(mnemonic_of(a, true, ranges), "Lighting/Ground floor/Hall ceiling on/off now");
  // A path nested deeper than the bound keeps its innermost ranges.
  std::vector<RangeNode> deep;
  // A chain of 10000 ranges, each the child of the one before. The path to R9999 is far longer
  // than kMaxMnemonicPath, so only its innermost ranges are kept and the text stays within the
  // bound plus the name.
  deep.reserve(10000);
  for (int i = 0; i < 10000; ++i)
    deep.push_back({"R" + std::to_string(i), i - 1});
  a.range = 9999;
  const std::string m = mnemonic_of(a, true, deep);
  EXPECT_LE(m.size(), kMaxMnemonicPath + a.name.size());
  EXPECT_TRUE(m.ends_with("R9998/R9999/Hall ceiling on/off now")) << m;
}

struct UntypedCase {
  const char* name;
  UntypedChoice choice;
  GroupAddress address;
  Outcome outcome;
  Reason reason;
  std::string row;  // place() of the row, "" when none was written
};

// With Skip, a missing type, an unknown size (31) and a variable size (24) each get their own
// reason. With Disabled, the row renders "N  No  N": Enable "N", empty Position and Length, Bit
// Mode "No", Extended "N".
const std::vector<UntypedCase> kUntypedCases = {
    {"no type, skipped", UntypedChoice::Skip, ga("1/1/1", "x", 0), Outcome::Skipped,
     Reason::Untyped, ""},
    {"unknown size, skipped", UntypedChoice::Skip, ga("1/1/1", "x", 31), Outcome::Skipped,
     Reason::UnknownSize, ""},
    {"variable length, skipped", UntypedChoice::Skip, ga("1/1/1", "x", 24), Outcome::Skipped,
     Reason::VariableSize, ""},
    {"no type, imported disabled", UntypedChoice::Disabled, ga("1/1/1", "x", 0), Outcome::Added,
     Reason::DisabledUntyped, "N  No  N"},
    {"variable length, imported disabled", UntypedChoice::Disabled, ga("1/1/1", "x", 28),
     Outcome::Added, Reason::DisabledUntyped, "N  No  N"},
};

class UntypedAddresses : public ::testing::TestWithParam<UntypedCase> {};

TEST_P(UntypedAddresses, AreNotGuessed) {
  const UntypedCase& c = GetParam();
  ImportOptions o;
  o.untyped = c.choice;
  const MergeResult m = merge_into_table({}, of({c.address}), o, 1439);
  ASSERT_EQ(m.lines.size(), 1U);
  EXPECT_EQ(m.lines[0].outcome, c.outcome);
  EXPECT_EQ(m.lines[0].reason, c.reason);
  // When nothing was written, the first row is already the table's end.
  EXPECT_EQ(knx::ends_table(m.table[0]) ? std::string() : place(m.table[0]), c.row);
}

INSTANTIATE_TEST_SUITE_P(Choices, UntypedAddresses, ::testing::ValuesIn(kUntypedCases),
                         case_name<UntypedCase>);

// A secured address still gets a place, one bit at byte 0, but its row is written with Enable "N".
TEST(ImportMapping, SecuredAddressIsImportedDisabledWithItsPlace) {
  GroupAddress a = ga("1/1/1", "lock", 1);
  a.secured = true;
  const MergeResult m = merge_into_table({}, of({a}), {}, 1439);
  ASSERT_EQ(m.lines.size(), 1U);
  EXPECT_EQ(m.lines[0].outcome, Outcome::Added);
  EXPECT_EQ(m.lines[0].reason, Reason::Secured);
  EXPECT_EQ(place(m.table[0]), "N 0 0 1 N");
}

TEST(ImportReimport, SkipKeepsTheRowUpdateChangesNameAndSize) {
  const std::vector<knx::ObjectRow> table = {existing_row("1/2/3", "0", "No", "2"),
                                             existing_row("2563", "2", "No", "1")};
  // "2563" is 1/2/3 written as an integer: the address is matched by its value, the first row
  // that holds it is the one updated.
  const Addresses data = of({ga("1/2/3", "renamed", 9), ga("1/2/4", "new", 1)});

  ImportOptions skip;
  // With default options an existing address is skipped with reason Exists and points to row 1,
  // the first that holds it. Only 1/2/4 is added, as row 3, right after the two rows that are kept
  // unchanged.
  MergeResult m = merge_into_table(table, data, skip, 1439);
  EXPECT_EQ(m.added, 1);
  EXPECT_EQ(m.updated, 0);
  EXPECT_EQ(m.skipped, 1);
  EXPECT_EQ(m.lines[0].reason, Reason::Exists);
  EXPECT_EQ(m.lines[0].row, 1);
  EXPECT_EQ(m.table[0], table[0]);
  EXPECT_EQ(m.table[2].destination_address, "1/2/4");
  EXPECT_TRUE(knx::ends_table(m.table[3]));

  ImportOptions update;
  update.existing = ExistingChoice::Update;
  // With Update, 1/2/3's new type (main 9) is two bytes, the same as its row's length. The row
  // therefore keeps bytes 0-1 and only its mnemonic changes, while row 2, the integer form, is not
  // touched.
  m = merge_into_table(table, data, update, 1439);
  EXPECT_EQ(m.updated, 1);
  EXPECT_EQ(m.table[0].mnemonic, "renamed");
  EXPECT_EQ(place(m.table[0]), "Y 0 No 2 N");  // same size: same place
  EXPECT_EQ(m.table[0].apci, "Read");          // the user's settings stay
  EXPECT_EQ(m.table[1], table[1]);

  // Re-importing the result changes nothing more and adds nothing.
  const MergeResult again = merge_into_table(m.table, data, skip, 1439);
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(again.table, m.table);
}

TEST(ImportReimport, UpdateWithAnotherSizeMovesTheObject) {
  const std::vector<knx::ObjectRow> table = {existing_row("1/2/3", "0", "No", "1"),
                                             existing_row("1/2/9", "1", "No", "1")};
  ImportOptions o;
  o.existing = ExistingChoice::Update;
  // 1/2/9 holds byte 1, so four bytes from byte 0 do not fit; the first free run is bytes 2 to 5.
  // first_changed and last_changed are 1-based rows, here only row 1.
  const MergeResult m = merge_into_table(table, of({ga("1/2/3", "now 4 bytes", 14)}), o, 1439);
  EXPECT_EQ(place(m.table[0]), "Y 2 No 4 N");
  EXPECT_EQ(m.first_changed, 1);
  EXPECT_EQ(m.last_changed, 1);

  // Its old place is free for the new size, and for the objects after it.
  const MergeResult smaller = merge_into_table(
      {existing_row("1/2/3", "0", "No", "4"), existing_row("1/2/9", "4", "No", "1")},
      of({ga("1/2/3", "now 2 bytes", 9), ga("1/2/4", "new", 9)}), o, 1439);
  EXPECT_EQ(place(smaller.table[0]), "Y 0 No 2 N");
  EXPECT_EQ(place(smaller.table[2]), "Y 2 No 2 N");

  // An object that finds no room for its new size keeps its place: nothing is put over it.
  const MergeResult no_room = merge_into_table(
      {existing_row("1/2/3", "0", "No", "1"), existing_row("1/2/9", "1", "No", "1")},
      of({ga("1/2/3", "now 4 bytes", 14), ga("1/2/4", "new", 5)}), o, 2);
  // In a 2-byte area rows 1 and 2 already hold both bytes, so the four-byte size finds no room.
  // Row 1 keeps byte 0, so the new one-byte object finds none either.
  EXPECT_EQ(no_room.lines[0].reason, Reason::NoRoom);
  EXPECT_EQ(place(no_room.table[0]), "Y 0 No 1 N");
  EXPECT_EQ(no_room.lines[1].reason, Reason::NoRoom);
}

// However the file orders them, a row already in the table that cannot grow keeps its place and
// its name, and no new object is put on its bytes; a row that moves leaves its old place to the
// new objects.
TEST(ImportReimport, UpdateThenNoRoomWhateverTheFileOrder) {
  struct Case {
    const char* name;
    std::vector<GroupAddress> file;
    int area_bytes;
    std::string row1;      // place of the row already there
    std::string mnemonic;  // its name after the import
    std::string added;     // place of the new object; "" when it found no room
  };
  // In the third case the area has four bytes. 1/2/3 moves to bytes 2-3, and the new object,
  // although first in the file, gets byte 0, which the move set free; byte 1 stays with 1/2/9. In
  // the first two cases both bytes are full, so either order leaves row 1 and its "old name" as
  // they were.
  const std::vector<Case> cases = {
      {"new address first, the existing one cannot grow",
       {ga("1/2/4", "new", 5), ga("1/2/3", "now 4 bytes", 14)},
       2,
       "Y 0 No 1 N",
       "old name",
       ""},
      {"existing address first, it cannot grow",
       {ga("1/2/3", "now 4 bytes", 14), ga("1/2/4", "new", 5)},
       2,
       "Y 0 No 1 N",
       "old name",
       ""},
      {"a row that moves leaves its place to a new one",
       {ga("1/2/4", "new", 5), ga("1/2/3", "now 2 bytes", 9)},
       4,
       "Y 2 No 2 N",
       "now 2 bytes",
       "Y 0 No 1 N"},
  };
  ImportOptions o;
  o.existing = ExistingChoice::Update;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<knx::ObjectRow> table = {existing_row("1/2/3", "0", "No", "1"),
                                               existing_row("1/2/9", "1", "No", "1")};
    const MergeResult m = merge_into_table(table, of(c.file), o, c.area_bytes);
    EXPECT_EQ(place(m.table[0]), c.row1);
    EXPECT_EQ(m.table[0].mnemonic, c.mnemonic);
    EXPECT_EQ(m.table[1], table[1]);
    if (c.added.empty()) {
      EXPECT_TRUE(knx::ends_table(m.table[2]));
      EXPECT_EQ(m.added, 0);
    } else {
      EXPECT_EQ(place(m.table[2]), c.added);
    }
    // The lines stay in the file's order.
    ASSERT_EQ(m.lines.size(), c.file.size());
    for (std::size_t i = 0; i < c.file.size(); ++i)
      EXPECT_EQ(m.lines[i].address, c.file[i].address);
    // The data-area build over these rows may report only Unlinked findings; any other kind fails
    // the case.
    area::Sources sources;
    sources.knx = m.table;
    sources.knx_area_bytes = c.area_bytes;
    for (const area::Finding& f : area::build_data_area(sources).findings)
      EXPECT_EQ(f.kind, area::FindingKind::Unlinked) << area::finding_text(f);
  }
}

TEST(ImportReimport, SecuredAddressUpdatedInPlaceIsDisabled) {
  GroupAddress a = ga("1/2/3", "lock", 9);
  a.secured = true;
  ImportOptions o;
  o.existing = ExistingChoice::Update;
  // The secured row keeps bytes 0-1 in place and is reported Updated with reason Secured, but its
  // Enable turns to "N".
  const MergeResult m = merge_into_table({existing_row("1/2/3", "0", "No", "2")}, of({a}), o, 1439);
  ASSERT_EQ(m.lines.size(), 1U);
  EXPECT_EQ(m.lines[0].outcome, Outcome::Updated);
  EXPECT_EQ(m.lines[0].reason, Reason::Secured);
  EXPECT_EQ(place(m.table[0]), "N 0 No 2 N");
}

TEST(ImportCapacity, RowsAndDataAreaReportByName) {
  std::vector<knx::ObjectRow> table;
  // Two rows below kRowCount stay free, so "one" and "two" fill them, and "three" gets NoRow with
  // its name in the line.
  table.reserve(knx::kRowCount);
  for (int i = 0; i < knx::kRowCount - 2; ++i)
    table.push_back(existing_row(std::to_string(i + 1), "0", "No", "1"));
  const MergeResult rows = merge_into_table(
      table, of({ga("9/0/1", "one", 5), ga("9/0/2", "two", 5), ga("9/0/3", "three", 5)}), {}, 1439);
  EXPECT_EQ(rows.added, 2);
  ASSERT_EQ(rows.lines.size(), 3U);
  EXPECT_EQ(rows.lines[2].reason, Reason::NoRow);
  EXPECT_EQ(rows.lines[2].name, "three");

  // A data area of 4 bytes: two 2-byte objects fit, the 4-byte one does not, the 1-bit one
  // still does not (no byte left), the rest is imported.
  ImportOptions o;
  const MergeResult area = merge_into_table(
      {},
      of({ga("1/0/1", "a", 9), ga("1/0/2", "big", 14), ga("1/0/3", "b", 9), ga("1/0/4", "c", 1)}),
      o, 4);
  EXPECT_EQ(area.added, 2);
  EXPECT_EQ(area.lines[1].reason, Reason::NoRoom);
  EXPECT_EQ(area.lines[1].name, "big");
  EXPECT_EQ(area.lines[3].reason, Reason::NoRoom);
}

TEST(ImportCapacity, RowsAfterAGapMoveDownAndAreNotOverwritten) {
  knx::ObjectRow gap;  // no Source Add: the table ends here
  gap.destination_address = "9/9/9";
  const knx::ObjectRow after = existing_row("9/9/8", "50", "No", "1");
  const std::vector<knx::ObjectRow> table = {existing_row("5/0/1", "0", "No", "1"), gap, after};
  // The new rows go in before the gap, as rows 2 and 3. The gap and the row after it move down
  // unchanged to rows 4 and 5, so the changed span runs from row 2 to row 5.
  const MergeResult m =
      merge_into_table(table, of({ga("6/0/1", "a", 5), ga("6/0/2", "b", 5)}), {}, 1439);
  ASSERT_EQ(m.added, 2);
  EXPECT_EQ(m.table[0], table[0]);
  EXPECT_EQ(m.table[1].destination_address, "6/0/1");
  EXPECT_EQ(m.table[2].destination_address, "6/0/2");
  EXPECT_EQ(m.table[3], gap);
  EXPECT_EQ(m.table[4], after);
  EXPECT_EQ(m.first_changed, 2);
  EXPECT_EQ(m.last_changed, 5);
  EXPECT_EQ(m.lines[1].row, 3);

  // The rows that would move count against the 1024: a row of data in row 1024 leaves no room.
  std::vector<knx::ObjectRow> full(knx::kRowCount);
  full[0] = existing_row("5/0/1", "0", "No", "1");
  full[knx::kRowCount - 1] = after;
  // One more row would push the data in the last row past kRowCount, so nothing is added and the
  // table comes back as it was.
  const MergeResult no_row = merge_into_table(full, of({ga("6/0/1", "a", 5)}), {}, 1439);
  EXPECT_EQ(no_row.added, 0);
  EXPECT_EQ(no_row.lines[0].reason, Reason::NoRow);
  EXPECT_EQ(no_row.table, full);
}

TEST(ImportFindings, FileFindingsAndUnselectedAddressesAreReported) {
  Addresses d = of({ga("1/0/1", "kept", 1), ga("1/0/2", "left out", 1)});
  d.skipped.push_back({SkipReason::Range, "Lighting", "1/-/-", 2});
  d.skipped.push_back({SkipReason::Duplicate, "again 1/0/1", "duplicate of line 3", 7});
  // The last argument selects per address: the first is imported, and the second is reported
  // NotSelected. The file's findings follow the addresses in `lines`, and a finding's detail gets
  // its CSV line appended.
  const MergeResult m = merge_into_table({}, d, {}, 1439, {true, false});
  EXPECT_EQ(m.added, 1);
  EXPECT_EQ(m.skipped, 2);  // the unselected one and the duplicate; a range row is no address
  ASSERT_EQ(m.lines.size(), 4U);
  EXPECT_EQ(m.lines[1].reason, Reason::NotSelected);
  EXPECT_EQ(m.lines[2].reason, Reason::Range);
  EXPECT_EQ(m.lines[3].detail, "duplicate of line 3, line 7");
}

TEST(ImportCheck, ImportedRowsPassTheWindowsCheck) {
  std::vector<GroupAddress> list;
  // Twelve mains of bit, byte and longer sizes cycle over 240 addresses: 3/0/1 to 3/0/200, then
  // 3/1/1 to 3/1/40.
  const int mains[] = {1, 2, 3, 5, 7, 10, 12, 16, 19, 219, 252, 285};
  list.reserve(240);
  for (int i = 0; i < 240; ++i) {
    list.push_back(ga("3/" + std::to_string(i / 200) + "/" + std::to_string(i % 200 + 1),
                      "object " + std::to_string(i), mains[i % 12]));
  }
  ImportOptions o;
  o.untyped = UntypedChoice::Disabled;
  const MergeResult m = merge_into_table({}, of(list), o, 1439);
  EXPECT_GT(m.added, 0);
  const TextTable texts;
  // Controllo_dati is the table check the window runs, and any message it returns fails the test.
  const auto errors = knx::Controllo_dati(m.table, 4, '.', texts, CheckMode::Every);
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].message);
  // Everything placed lies inside the data area and no two objects share a bit.
  std::vector<int> used(std::size_t{1439} * 8, 0);
  for (const knx::ObjectRow& r : m.table) {
    if (knx::ends_table(r)) break;
    const int pos = std::stoi(r.position);
    const int len = std::stoi(r.length);
    // A byte object starts at bit pos*8 and spans len*8 bits. A bit object starts at its bit
    // inside byte pos and spans len bits, so "3 1 4" covers bits 25 to 28.
    const int first_bit = r.bit_mode == "No" ? pos * 8 : pos * 8 + std::stoi(r.bit_mode);
    const int bits = r.bit_mode == "No" ? len * 8 : len;
    for (int b = first_bit; b < first_bit + bits; ++b)
      EXPECT_EQ(used[static_cast<std::size_t>(b)]++, 0) << r.mnemonic;
  }
}

TEST(ImportDefaults, GatewayAddressFromItsDocument) {
  test::TempDir dir;
  // With no file the default address is returned. With the file, the blanks around the element's
  // text are dropped.
  EXPECT_EQ(gateway_address(dir.path() / "ParGen.xml", 4), "1.1.200");  // absent: its default
  dir.write("ParGen.xml", "<Par_Gen><KNX_ID_DEV> 1.2.77 </KNX_ID_DEV></Par_Gen>");
  EXPECT_EQ(gateway_address(dir.path() / "ParGen.xml", 4), "1.2.77");
}

}  // namespace
}  // namespace orv::ets
