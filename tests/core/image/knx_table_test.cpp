// The KNX object table block: record bytes, the compiler's reading rules and its errors, and the
// decoder used by `orvendal-cli dump`.
#include "core/image/knx_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orv {
namespace {

const std::filesystem::path kData = std::filesystem::path(ORVENDAL_TEST_DATA_DIR) / "knx";

using Bytes = std::vector<uint8_t>;
using Attributes = std::map<std::string, std::string>;

// The attributes of the Part's first example: 1.1.1 -> 1/2/3, Write, Low, byte mode at 10, 2.
Attributes example() {
  // Attributes is a std::map, so object_xml writes the attributes in name order rather than the
  // order listed here. The tests therefore rely on the compiler ignoring attribute order.
  return {{"Enable", "Y"},
          {"Source_Address", "1.1.1"},
          {"Destination_Address", "1/2/3"},
          {"APCI", "Write"},
          {"Priority", "Low"},
          {"Format", "None"},
          {"MultiplicationFactor", ""},
          {"Extended", "N"},
          {"ReTest", "N"},
          {"On_Command", "N"},
          {"On_Change", "N"},
          {"On_Timer", "N"},
          {"Poll_Time", ""},
          {"Position", "10"},
          {"Bit_Mode", "No"},
          {"Length", "2"},
          {"TimeOut", "0"},
          {"Mnemonic", "m"}};
}

// Values are inserted without escaping, so they must not contain a double quote, '<' or '&'.
std::string object_xml(const Attributes& a) {
  std::string s = "<row";
  for (const auto& [k, v] : a)
    s += " " + k + "=\"" + v + "\"";
  return s + "/>";
}

std::string document(const std::vector<Attributes>& objects) {
  std::string s = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
  for (const Attributes& a : objects)
    s += object_xml(a);
  // Every document ends with a comment after the root, which the compiler must accept.
  return s + "</KNX_in_Write></BACnet_to_KNX><!--SW_VERSION = 1.204-->";
}

Bytes initial_record() {
  return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F};
}

// Record index times 24 bytes; there is no bounds check.
Bytes record_bytes(const Bytes& table, std::size_t index) {
  auto first = table.begin() + static_cast<std::ptrdiff_t>(index * kKnxRecordSize);
  return Bytes(first, first + kKnxRecordSize);
}

// Keeps the table next to the result, so the bytes left by a failed compile can still be checked.
struct Compiled {
  Result<KnxTableCounts> result;
  Bytes table;
};

// Defaults are ',' as separator, product type 4 and dmx 1; only the DMX test changes the last two.
Compiled compile(const std::vector<Attributes>& objects, char separator = ',', ProductType type = 4,
                 int dmx = 1) {
  // The table starts filled with 0xEE, so any byte the compiler leaves alone stands out.
  Bytes table(kKnxTableSize, 0xEE);
  auto r =
      compile_knx_table_bytes(document(objects), "KNX_SetAccess.xml", type, separator, table, dmx);
  return {std::move(r), std::move(table)};
}

KnxObjectRecord compile_one(const Attributes& a, char separator = ',') {
  Compiled c = compile({a}, separator);
  EXPECT_TRUE(c.result.ok()) << c.result.error().message;
  // Decodes only the first 24-byte record, where the sole object lands.
  return decode_knx_record(std::span<const uint8_t>(c.table).first<kKnxRecordSize>());
}

// With no document the compile still succeeds: each of the 1024 records is rewritten from 0xEE to
// the unused pattern and both counts are zero. Without a count, decode_knx_table finds the used
// records from the bytes, so this table decodes to nothing.
TEST(KnxTable, NoDocumentGivesInitialRecordsAndZeroCounts) {
  test::TempDir dir;
  Bytes table(kKnxTableSize, 0xEE);
  auto r = compile_knx_table(dir.path() / "KNX_SetAccess.xml", 4, ',', table);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->knx_in_read, 0u);
  EXPECT_EQ(r->knx_in_write, 0u);
  for (std::size_t i = 0; i < kKnxRecordCount; ++i) {
    ASSERT_EQ(record_bytes(table, i), initial_record()) << "record " << i;
  }
  EXPECT_TRUE(decode_knx_table(table).empty());
}

TEST(KnxTable, ExampleRecordBytes) {
  Compiled c = compile({example()});
  ASSERT_TRUE(c.result.ok()) << c.result.error().message;
  EXPECT_EQ(c.result->knx_in_write, 1u);
  const Bytes expected = {0x00, 0x00, 0x00, 0x00,   // Poll_Time
                          0x00, 0x00, 0x00, 0x00,   // TimeOut
                          0x03,                     // Priority low
                          0x02,                     // Length
                          0x20, 0x00,               // Flags: group destination
                          0x80, 0x00,               // APCI write
                          0x01, 0x11,               // 1.1.1
                          0x03, 0x0A,               // 1/2/3
                          0x0A, 0x00,               // Position 10
                          0x00, 0x00, 0x80, 0x3F};  // 1.0
  EXPECT_EQ(record_bytes(c.table, 0), expected);
  // One object fills record 0 only; record 1 keeps the unused pattern.
  EXPECT_EQ(record_bytes(c.table, 1), initial_record());
}

TEST(KnxTable, SecondExampleAllFieldsSet) {
  Attributes a = example();
  a["Destination_Address"] = "15.15.255";
  a["Source_Address"] = "15.15.255";
  a["APCI"] = "512";
  a["Priority"] = "Urgent";
  a["Format"] = "Float16 to Int";
  a["MultiplicationFactor"] = "0,5";
  a["Extended"] = "Y";
  a["ReTest"] = "Y";
  a["On_Command"] = "Y";
  a["On_Change"] = "Y";
  a["On_Timer"] = "Y";
  a["Poll_Time"] = "70000";
  a["Position"] = "4";
  a["Bit_Mode"] = "3";
  a["Length"] = "200";
  a["TimeOut"] = "1500";
  // Separator '.' with the factor written as 0,5 still gives 0.5, and the APCI given as the number
  // 512 is stored as is.
  Compiled c = compile({a}, '.');
  ASSERT_TRUE(c.result.ok()) << c.result.error().message;
  const Bytes expected = {
      0x70, 0x11, 0x01, 0x00,   // 70000
      0xDC, 0x05, 0x00, 0x00,   // 1500
      0x02,                     // urgent
      0xC8,                     // 200 bits
      0x5B, 0x70,               // 0x7000 | bit mode | extended | on command | retest | change
      0x00, 0x02,               // 512
      0xFF, 0xFF,               // 15.15.255
      0xFF, 0xFF,               // 15.15.255, individual
      0x23, 0x00,               // 4 * 8 + 3
      0x00, 0x00, 0x00, 0x3F};  // 0.5
  EXPECT_EQ(record_bytes(c.table, 0), expected);
}

TEST(KnxTable, FieldRules) {
  // Each case starts from example(), applies changes, then erases removed, compiles with separator
  // '.' and checks the decoded first record.
  struct Case {
    const char* name;
    Attributes changes;
    std::vector<const char*> removed;
    std::function<void(const KnxObjectRecord&)> check;
  };
  // Cases worth noting: High gives the same priority 1 as normal. With On_Timer off, any Poll_Time
  // becomes 0; with it on, an empty Poll_Time gives 1000 but a missing one gives 0. A blank or
  // non-numeric factor becomes 1.0, and a non-numeric Length becomes 1.
  const Case cases[] = {
      {"bit mode 3 at position 4, length 5",
       {{"Bit_Mode", "3"}, {"Position", "4"}, {"Length", "5"}},
       {},
       [](const KnxObjectRecord& r) {
         EXPECT_EQ(r.Flags & kKnxFlagBitMode, kKnxFlagBitMode);
         // Bit mode stores Position * 8 + Bit_Mode: 4 * 8 + 3 = 35.
         EXPECT_EQ(r.Position, 35);
         EXPECT_EQ(r.Length, 5);
       }},
      {"bit mode no in lower case is byte mode",
       {{"Bit_Mode", "no"}},
       {},
       [](const KnxObjectRecord& r) {
         // Bit_Mode is compared without case, so 'no' keeps byte mode and Position stays the byte
         // 10.
         EXPECT_EQ(r.Flags & kKnxFlagBitMode, 0);
         EXPECT_EQ(r.Position, 10);
       }},
      {"no polling without the timer",
       {{"On_Timer", "N"}, {"Poll_Time", "500"}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.Poll_Time, 0u); }},
      {"empty poll time polls every 1000",
       {{"On_Timer", "Y"}, {"Poll_Time", ""}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.Poll_Time, 1000u); }},
      {"timer in lower case",
       {{"On_Timer", "y"}, {"Poll_Time", "250"}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.Poll_Time, 250u); }},
      {"timer without poll time",
       {{"On_Timer", "Y"}},
       {"Poll_Time"},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.Poll_Time, 0u); }},
      {"Swap All, extended, retest, group",
       {{"Format", "Swap All"}, {"Extended", "Y"}, {"ReTest", "Y"}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.Flags, 0x3032); }},
      {"individual destination clears the group bit",
       {{"Destination_Address", "1.1.4"}},
       {},
       [](const KnxObjectRecord& r) {
         // 1.1.4 is an individual address, 1 << 12 | 1 << 8 | 4 = 0x1104. The group bit is gone
         // and example() sets no other flag, so Flags is 0.
         EXPECT_EQ(r.Flags, 0);
         EXPECT_EQ(r.Destination_Address, 0x1104);
       }},
      {"factor 0,5 with separator dot",
       {{"MultiplicationFactor", "0,5"}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.MultiplicationFactor, 0.5f); }},
      {"factor not a number",
       {{"MultiplicationFactor", "abc"}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.MultiplicationFactor, 1.0f); }},
      {"factor blank",
       {{"MultiplicationFactor", "   "}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.MultiplicationFactor, 1.0f); }},
      {"priority normal in lower case",
       {{"Priority", "normal"}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.Priority, 1); }},
      {"priority High",
       {{"Priority", "High"}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.Priority, 1); }},
      {"APCI read", {{"APCI", "read"}}, {}, [](const KnxObjectRecord& r) { EXPECT_EQ(r.APCI, 0); }},
      {"optional attributes absent",
       {},
       {"Enable", "Format", "MultiplicationFactor", "On_Command", "On_Timer", "Poll_Time",
        "TimeOut", "Mnemonic"},
       [](const KnxObjectRecord& r) {
         // With the optional attributes gone, only the group-destination flag from 1/2/3 remains,
         // TimeOut is 0 and the factor is 1.0.
         EXPECT_EQ(r.Flags, kKnxFlagGroupDestination);
         EXPECT_EQ(r.TimeOut, 0u);
         EXPECT_EQ(r.MultiplicationFactor, 1.0f);
       }},
      {"length not a number is 1",
       {{"Length", "x"}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.Length, 1); }},
      {"byte-mode length keeps its low 8 bits",
       {{"Length", "300"}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.Length, 300 & 0xFF); }},
      {"bit-mode length 255 fits",
       {{"Bit_Mode", "0"}, {"Length", "255"}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.Length, 255); }},
      {"bit address kept to 16 bits",
       {{"Bit_Mode", "7"}, {"Position", "100000000"}},
       {},
       [](const KnxObjectRecord& r) {
         // Worked: 100000000 * 8 + 7 = 800000007, whose low 16 bits are 2055, so the bit address
         // wraps without an error.
         EXPECT_EQ(r.Position, static_cast<uint16_t>((100000000u * 8u + 7u) & 0xFFFFu));
       }},
      {"timeout -1 keeps its bits",
       {{"TimeOut", "-1"}},
       {},
       [](const KnxObjectRecord& r) { EXPECT_EQ(r.TimeOut, 0xFFFFFFFFu); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Attributes a = example();
    for (const auto& [k, v] : c.changes)
      a[k] = v;
    for (const char* k : c.removed)
      a.erase(k);
    c.check(compile_one(a, '.'));
  }
}

TEST(KnxTable, DisabledObjectsUseNoRecord) {
  Attributes first = example();
  Attributes second = example();
  // Enable is trimmed and compared without case: ' n ' disables, ' y ' enables, and an absent
  // Enable counts as enabled.
  second["Enable"] = " n ";
  second.erase("Priority");  // not read: the object is skipped first
  Attributes third = example();
  third["Enable"] = " y ";
  third["Source_Address"] = "1.1.3";
  Attributes fourth = example();
  fourth.erase("Enable");
  fourth["Source_Address"] = "1.1.4";
  Compiled c = compile({first, second, third, fourth});
  ASSERT_TRUE(c.result.ok()) << c.result.error().message;
  EXPECT_EQ(c.result->knx_in_write, 3u);
  EXPECT_EQ(c.result->knx_in_read, 0u);
  // Enabled objects are packed without gaps: the third object takes record 1 and the fourth record
  // 2, leaving record 3 unused.
  std::vector<DecodedKnxRecord> d = decode_knx_table(c.table);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].record.Source_Address, 0x1101);
  EXPECT_EQ(d[1].record.Source_Address, 0x1103);
  EXPECT_EQ(d[2].record.Source_Address, 0x1104);
  EXPECT_EQ(record_bytes(c.table, 3), initial_record());
}

TEST(KnxTable, MissingRequiredAttributeStopsTheCompilation) {
  for (const char* attr : {"Source_Address", "Destination_Address", "APCI", "Priority", "Extended",
                           "ReTest", "On_Change", "Position", "Bit_Mode", "Length"}) {
    SCOPED_TRACE(attr);
    Attributes bad = example();
    bad.erase(attr);
    // The bad object comes second, so the check covers a failure after one record was already
    // built.
    Compiled c = compile({example(), bad});
    ASSERT_FALSE(c.result.ok());
    const Error& e = c.result.error();
    // row is the 1-based position of the object in KNX_in_Write, counting the valid first object.
    EXPECT_EQ(e.row, 2);
    EXPECT_NE(e.message.find("KNX_SetAccess.xml"), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("object 2"), std::string::npos) << e.message;
    EXPECT_NE(e.message.find(attr), std::string::npos) << e.message;
    // Nothing of the failed compilation is left in the table.
    for (std::size_t i = 0; i < 2; ++i)
      EXPECT_EQ(record_bytes(c.table, i), initial_record());
  }
}

TEST(KnxTable, DmxModeNeedsNeitherApciNorOnChange) {
  Attributes a = example();
  a.erase("APCI");
  a.erase("On_Change");
  a["On_Command"] = "Y";
  // Type 11 with dmx 1 accepts an object lacking APCI and On_Change. It stores APCI 0 and clears
  // both On_Command and On_Change even though On_Command is Y.
  Compiled dmx = compile({a}, ',', 11, 1);
  ASSERT_TRUE(dmx.result.ok()) << dmx.result.error().message;
  KnxObjectRecord r =
      decode_knx_record(std::span<const uint8_t>(dmx.table).first<kKnxRecordSize>());
  EXPECT_EQ(r.APCI, 0);
  EXPECT_EQ(r.Flags & (kKnxFlagOnCommand | kKnxFlagOnChange), 0);

  // The exemption needs both: dmx 0 with type 11 fails, and so does type 4 with dmx 1.
  EXPECT_FALSE(compile({a}, ',', 11, 0).result.ok());
  EXPECT_FALSE(compile({a}, ',', 4, 1).result.ok());
}

TEST(KnxTable, DocumentFailures) {
  Bytes table(kKnxTableSize, 0xEE);
  for (const char* file : {"malformed.xml", "no_knx_in_write.xml"}) {
    SCOPED_TRACE(file);
    auto r = compile_knx_table(kData / file, 4, ',', table);
    ASSERT_FALSE(r.ok());
    // Both a malformed document and one without KNX_in_Write fail with the file name in the
    // message.
    EXPECT_NE(r.error().message.find(file), std::string::npos) << r.error().message;
  }
}

TEST(KnxTable, MoreThan1024EnabledObjectsStopTheCompilation) {
  // 1025 copies of example() are all enabled; the last gets its own addresses so the message can
  // be checked to name it.
  std::vector<Attributes> objects(1025, example());
  objects[1024]["Source_Address"] = "2.2.2";
  objects[1024]["Destination_Address"] = "3/4/5";
  Compiled c = compile(objects);
  ASSERT_FALSE(c.result.ok());
  // The 1025th enabled object is the one refused, since 1024 records fit. Its message names it by
  // 1-based number and by its source and destination.
  EXPECT_EQ(c.result.error().row, 1025);
  EXPECT_NE(c.result.error().message.find("object 1025 (2.2.2 -> 3/4/5)"), std::string::npos)
      << c.result.error().message;
  EXPECT_NE(c.result.error().message.find("1024"), std::string::npos);

  // A disabled object does not count.
  objects[3]["Enable"] = "N";
  // With object 4 disabled, 1024 enabled objects remain and fill the table exactly.
  Compiled fits = compile(objects);
  ASSERT_TRUE(fits.result.ok()) << fits.result.error().message;
  EXPECT_EQ(fits.result->knx_in_write, 1024u);
}

TEST(KnxTable, BitModeLengthAbove255StopsTheCompilation) {
  // Unlike byte mode, where Length 300 keeps its low 8 bits, a bit-mode Length above 255 is an
  // error, and -1 is not wrapped to 255.
  for (const char* length : {"256", "2040", "-1"}) {
    SCOPED_TRACE(length);
    Attributes a = example();
    a["Bit_Mode"] = "7";
    a["Extended"] = "Y";
    a["Length"] = length;
    a["Source_Address"] = "1.1.9";
    Compiled c = compile({example(), a});
    ASSERT_FALSE(c.result.ok());
    EXPECT_EQ(c.result.error().row, 2);
    EXPECT_NE(c.result.error().message.find("object 2 (1.1.9 -> 1/2/3)"), std::string::npos)
        << c.result.error().message;
    EXPECT_NE(c.result.error().message.find("Length"), std::string::npos);
  }
}

TEST(KnxTable, TooSmallTableIsRefusedWithoutWriting) {
  Bytes table(kKnxTableSize - 1, 0xEE);
  // One byte short of kKnxTableSize: the compile is refused before any byte changes.
  auto r = compile_knx_table_bytes(document({example()}), "doc", 4, ',', table);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST(KnxTable, WritesOnlyItsOwnBytes) {
  Bytes image(kKnxTableSize + 8, 0xEE);
  auto r = compile_knx_table_bytes(document({example()}), "doc", 4, ',', image);
  ASSERT_TRUE(r.ok());
  // The compile writes exactly kKnxTableSize bytes; the 8 after them keep 0xEE.
  for (std::size_t i = kKnxTableSize; i < image.size(); ++i)
    EXPECT_EQ(image[i], 0xEE);
}

TEST(KnxTable, LargeSampleFillsEveryRecord) {
  Bytes table(kKnxTableSize);
  auto r = compile_knx_table(kData / "large_1024.xml", 4, ',', table);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->knx_in_write, 1024u);
  EXPECT_EQ(decode_knx_table(table).size(), 1024u);
  // A count above the 1024 records is capped at 1024.
  EXPECT_EQ(decode_knx_table(table, 5000).size(), 1024u);
}

TEST(KnxTable, SampleDocumentRecords) {
  Bytes table(kKnxTableSize);
  auto r = compile_knx_table(kData / "examples.xml", 4, '.', table);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->knx_in_write, 2u);
  const Bytes second = {0xF4, 0x01, 0x00, 0x00, 0xDC, 0x05, 0x00, 0x00, 0x00, 0x05, 0x5B, 0x30,
                        0x00, 0x00, 0xFF, 0xFF, 0x04, 0x11, 0x23, 0x00, 0x00, 0x00, 0x00, 0x3F};
  EXPECT_EQ(record_bytes(table, 1), second);
  std::vector<DecodedKnxRecord> d = decode_knx_table(table);
  ASSERT_EQ(d.size(), 2u);
  // Addresses are rendered as text; the second destination shows with dots, so it is individual,
  // 0x1104.
  EXPECT_EQ(d[1].source_address_text, "15.15.255");
  EXPECT_EQ(d[1].destination_address_text, "1.1.4");
}

TEST(KnxTable, RecordEncodingRoundTrips) {
  KnxObjectRecord r;
  // Distinct values in every field show whether encode and decode place each one in the same
  // bytes.
  r.Poll_Time = 0x01020304;
  r.TimeOut = 0xA0B0C0D0;
  r.Priority = 3;
  r.Length = 0xFE;
  r.Flags = 0x7079;
  r.APCI = 0x03FF;
  r.Source_Address = 0x1234;
  r.Destination_Address = 0xFFFF;
  r.Position = 0xBEEF;
  r.MultiplicationFactor = -2.25f;
  std::array<uint8_t, kKnxRecordSize> bytes{};
  encode_knx_record(r, bytes);
  // Fields are little-endian: byte 0 is Poll_Time's low byte 0x04, byte 7 is TimeOut's high byte
  // 0xA0, and byte 19 is Position's high byte 0xBE.
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[7], 0xA0);
  EXPECT_EQ(bytes[19], 0xBE);
  EXPECT_EQ(decode_knx_record(bytes), r);
}

TEST(KnxTable, DecodedFieldsForTheDump) {
  Attributes bits = example();
  bits["Bit_Mode"] = "3";
  bits["Position"] = "4";
  bits["Length"] = "5";
  bits["MultiplicationFactor"] = "0,5";
  bits["Format"] = "Swap16";
  Compiled c = compile({example(), bits});
  ASSERT_TRUE(c.result.ok());
  // Passing the count from the compile decodes exactly the two records.
  std::vector<DecodedKnxRecord> d = decode_knx_table(c.table, c.result->knx_in_write);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].source_address_text, "1.1.1");
  EXPECT_EQ(d[0].destination_address_text, "1/2/3");
  std::map<std::string, KnxField> f;
  for (KnxField& field : knx_record_fields(d[1]))
    f[std::string(field.name)] = field;
  // index is 0-based, so the second record reads 1.
  EXPECT_EQ(f["index"].value, "1");
  EXPECT_EQ(f["priority"].value, "3");
  EXPECT_EQ(f["priority_name"].value, "Low");
  EXPECT_EQ(f["apci"].value, "128");
  EXPECT_EQ(f["apci_name"].value, "Write");
  // 0x1060 holds format 1 (Swap16) in the 0x1000 place plus the bit-mode and group-destination
  // bits.
  EXPECT_EQ(f["flags"].value, std::to_string(0x1060));
  EXPECT_EQ(f["bit_mode"].value, "true");
  EXPECT_EQ(f["bit_mode"].kind, KnxField::Kind::Boolean);
  EXPECT_EQ(f["extended"].value, "false");
  EXPECT_EQ(f["format"].value, "1");
  EXPECT_EQ(f["format_name"].value, "Swap16");
  EXPECT_EQ(f["source_address"].value, std::to_string(0x1101));
  EXPECT_EQ(f["source_address_text"].value, "1.1.1");
  EXPECT_EQ(f["source_address_text"].kind, KnxField::Kind::Text);
  EXPECT_EQ(f["destination_address_text"].value, "1/2/3");
  EXPECT_EQ(f["position"].value, "35");
  // The stored bit address 35 is split back into data_byte 35 / 8 = 4 and data_bit 35 % 8 = 3.
  EXPECT_EQ(f["data_byte"].value, "4");
  EXPECT_EQ(f["data_bit"].value, "3");
  EXPECT_EQ(f["length"].value, "5");
  // The factor was written 0,5 but is shown with a dot.
  EXPECT_EQ(f["multiplication_factor"].value, "0.5");
  EXPECT_EQ(f["multiplication_factor"].kind, KnxField::Kind::Number);
  // Every record yields 25 named fields.
  EXPECT_EQ(knx_record_fields(d[0]).size(), 25u);
  // Every name is snake_case.
  for (const KnxField& field : knx_record_fields(d[0])) {
    // Digits or upper case in a name fail this check.
    for (char ch : field.name) {
      EXPECT_TRUE((ch >= 'a' && ch <= 'z') || ch == '_') << field.name;
    }
  }
}

}  // namespace
}  // namespace orv
