// Datapoints.csv: the forms it takes, the lines it cannot read (named and kept), the order and
// line ends it is written in.
#include "core/dpt/datapoints_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace orv::dpt {
namespace {

// The input mixes a UTF-8 byte order mark, CRLF and bare LF line ends, spaces around a type, a
// blank line, a two-part address and a plain number, and every one of them must parse without a
// warning.
TEST(DatapointsFile, ReadsEveryFormOfType) {
  const LoadedDatapoints got = parse_datapoints(
      "\xEF\xBB\xBFGroup address,Datapoint type\r\n"
      "1/2/3,9.001\r\n"
      "31/7/255, DPST-1-1 \n"
      "0/0/1,DPT-5\r\n"
      "2/1,9.1\r\n"
      "\r\n"
      "4096,232.600\r\n");
  EXPECT_TRUE(got.warnings.empty());
  // Three-part addresses pack as main<<11 | middle<<8 | sub, so 1/2/3 is 0x0800 + 0x0200 + 3 =
  // 0x0A03 and 31/7/255 fills all 16 bits; 2/1 packs as main<<11 | sub, giving 0x1001, and 4096 is
  // taken as the raw value 0x1000.
  const std::map<uint16_t, Type> expected = {{0x0A03, {9, 1}},
                                             {0xFFFF, {1, 1}},
                                             {0x0001, {5, Type::kNoSub}},
                                             {0x1001, {9, 1}},
                                             {0x1000, {232, 600}}};
  EXPECT_EQ(got.table.types, expected);
}

TEST(DatapointsFile, NamesAndKeepsTheLinesItCannotRead) {
  const std::string text =
      "Group address,Datapoint type\r\n"
      "1/2/3,9.001\r\n"
      "1/2/x,9.001\r\n"
      "1/2/4;9.001\r\n"
      "1/2/5,nine\r\n"
      "1/2/3,5.001\r\n"
      "32/0/0,1.001\r\n"
      "\x1B[2J,1.001\r\n";
  const LoadedDatapoints got = parse_datapoints(text);
  // Only the first 1/2/3 survives: a repeated address keeps the type from its first line, and
  // 32/0/0 is refused because the main group stops at 31.
  EXPECT_EQ(got.table.types.size(), 1u);
  const std::vector<std::string> warnings = {
      "Datapoints.csv line 3: \"1/2/x,9.001\": not a group address",
      "Datapoints.csv line 4: \"1/2/4;9.001\": not an address and a datapoint type separated by a "
      "comma",
      "Datapoints.csv line 5: \"1/2/5,nine\": not a datapoint type (9.001, DPST-9-1, DPT-9 or 9.1)",
      "Datapoints.csv line 6: \"1/2/3,5.001\": the address has a datapoint type on an earlier line",
      "Datapoints.csv line 7: \"32/0/0,1.001\": not a group address",
      "Datapoints.csv line 8: \"?[2J,1.001\": not a group address",
  };
  EXPECT_EQ(got.warnings, warnings);
  // Written back: the readable lines sorted, the others as they stood, after them.
  EXPECT_EQ(datapoints_text(got.table), text);
}

TEST(DatapointsFile, WritesSortedByAddressWithCrLf) {
  DatapointTable t;
  // The table is a map keyed by address, so inserting out of order still writes in address order;
  // kNoSub is written as DPT-9, and a subtype above 999 keeps all four digits.
  t.types[0x0A04] = {1, 1};
  t.types[0x0001] = {9, Type::kNoSub};
  t.types[0x0A03] = {12, 1200};
  EXPECT_EQ(datapoints_text(t),
            "Group address,Datapoint type\r\n0/0/1,DPT-9\r\n1/2/3,12.1200\r\n1/2/4,1.001\r\n");
  // Parsing the written text must give back an equal table, so every form the writer uses is one
  // the reader accepts.
  EXPECT_EQ(parse_datapoints(datapoints_text(t)).table, t);
}

TEST(DatapointsFile, LoadAndSaveBesideTheDocuments) {
  test::TempDir dir;
  // No file: no types, and saving none writes none.
  auto loaded = load_datapoints(dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->table.types.empty());
  // save_datapoints returns a false value on success, which is what every ASSERT_FALSE on it here
  // checks; with no types and no file, it creates nothing.
  EXPECT_FALSE(save_datapoints(dir.path(), {}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Datapoints.csv"));

  DatapointTable t;
  t.types[0x0A03] = {9, 1};
  // A line in unreadable is written out as it stands and read back as a line that cannot be read,
  // hence the single warning below and a table still equal to t.
  t.unreadable = {"by hand"};
  ASSERT_FALSE(save_datapoints(dir.path(), t));
  loaded = load_datapoints(dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->table, t);
  EXPECT_EQ(loaded->warnings.size(), 1u);
  // Emptied: the file stays, with its header.
  ASSERT_FALSE(save_datapoints(dir.path(), {}));
  EXPECT_EQ(dir.read("Datapoints.csv"), "Group address,Datapoint type\r\n");

  // 5u << 20 is 5 MiB (5,242,880 bytes), over the 4 MiB limit, so loading returns an error instead
  // of a table.
  dir.write("Datapoints.csv", std::string(5u << 20, 'x'));
  loaded = load_datapoints(dir.path());
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().message.find("larger than 4 MiB"), std::string::npos);
}

}  // namespace
}  // namespace orv::dpt
