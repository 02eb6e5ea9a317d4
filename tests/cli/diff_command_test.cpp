// orvendal-cli diff between folders and image files: one line per difference, the exit codes,
// the JSON and the usage errors. Against a gateway: tests/e2e/cli_diff.sh.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/image_commands_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::TempDir;

// One KNX write object row; each test makes its variants by replacing a piece of this text.
constexpr const char* kObjects =
    "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>"
    "<row Enable='Y' Source_Address='1.1.1' Destination_Address='1/2/3' APCI='Write' "
    "Priority='Low' Format='None' MultiplicationFactor='' Extended='N' ReTest='N' On_Command='N' "
    "On_Change='Y' On_Timer='N' Poll_Time='' Position='12' Bit_Mode='No' Length='2' TimeOut='0' "
    "Mnemonic='Hall'/>"
    "</KNX_in_Write></BACnet_to_KNX>";

std::string with(std::string text, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced. from must be present: find would return npos, and
  // std::string::replace throws out_of_range for that position.
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(DiffCommand, FoldersAndImages) {
  TempDir dir;
  dir.write("a/KNX_SetAccess.xml", kObjects);
  // Two fields change in b, so two lines are expected, in field order: Priority before Position.
  dir.write("b/KNX_SetAccess.xml", with(with(kObjects, "Low", "Normal"), "'12'", "'14'"));
  dir.write("c/KNX_SetAccess.xml", with(kObjects, "Hall", "Hall light"));
  const std::string a = (dir.path() / "a").string();
  const std::string b = (dir.path() / "b").string();
  const std::string c = (dir.path() / "c").string();

  // Exit 1 means the two sides behave differently. Each line names the object by its destination
  // address and row.
  auto r = cli({"diff", a, b});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out,
            "KNX Set Access 1/2/3 (row 1): Priority: Low → Normal\n"
            "KNX Set Access 1/2/3 (row 1): Position: 12 → 14\n");

  // A mnemonic is no change of the device; against an image it is not even known.
  r = cli({"diff", a, c});
  // The only difference is the mnemonic, so the line is still printed but the exit code is 0.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "KNX Set Access 1/2/3 (row 1): Mnemonic: Hall → Hall light\n");
  ASSERT_EQ(cli({"compile", c, "-o", (dir.path() / "c.bin").string()}).code, 0);
  // The compiled image holds no mnemonic, so a folder compared with it shows no difference at all.
  r = cli({"diff", a, (dir.path() / "c.bin").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "");

  r = cli({"diff", a, b, "--json"});
  EXPECT_EQ(r.code, 1);
  // The JSON holds the same two differences; "device": true marks a change that reaches the
  // device, and same_behaviour is false.
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["a"]["kind"], "folder");
  EXPECT_EQ(j["same_behaviour"], false);
  ASSERT_EQ(j["differences"].size(), 2u);
  const auto& d = j["differences"][0];
  EXPECT_EQ(d["kind"], "changed");
  EXPECT_EQ(d["window"], "knx");
  EXPECT_EQ(d["where"], "1/2/3");
  EXPECT_EQ(d["row_a"], 1);
  EXPECT_EQ(d["field"], "Priority");
  EXPECT_EQ(d["a"], "Low");
  EXPECT_EQ(d["b"], "Normal");
  EXPECT_EQ(d["device"], true);
}

TEST(DiffCommand, SidesThatCannotBeReadAndUsage) {
  TempDir dir;
  dir.write("a/KNX_SetAccess.xml", kObjects);
  const std::string a = (dir.path() / "a").string();
  // A type-2 image is refused by a type-4 comparison (without a ParGen.xml the two types' images
  // are the same bytes).
  dir.write("a/ParGen.xml", "<Par_Gen><KNX_ID_DEV>1.1.5</KNX_ID_DEV></Par_Gen>");
  ASSERT_EQ(cli({"compile", a, "--product-type", "2", "-o", (dir.path() / "t2.bin").string()}).code,
            0);
  // Without --product-type the comparison is for type 4 and refuses the type-2 image with exit
  // code 2; naming type 2 makes both sides readable and equal.
  auto r = cli({"diff", a, (dir.path() / "t2.bin").string()});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("not an image of product type 4"), std::string::npos) << r.err;
  r = cli({"diff", a, (dir.path() / "t2.bin").string(), "--product-type", "2"});
  EXPECT_EQ(r.code, 0) << r.err;

  // A side that cannot be read (a missing image, an XML document cut short) ends with exit code 2,
  // not 1.
  r = cli({"diff", a, (dir.path() / "missing.bin").string()});
  EXPECT_EQ(r.code, 2);
  dir.write("bad/KNX_SetAccess.xml", "<BACnet_to_KNX>");
  EXPECT_EQ(cli({"diff", a, (dir.path() / "bad").string()}).code, 2);

  // Usage errors, each exit code 2: one operand, three, a bad --address, --address without a
  // value, an unknown type, an unknown option. --help exits 0.
  EXPECT_EQ(cli({"diff", a}).code, 2);
  EXPECT_EQ(cli({"diff", a, a, a}).code, 2);
  EXPECT_EQ(cli({"diff", a, "--address", "300.1.1.1"}).code, 2);
  EXPECT_EQ(cli({"diff", a, "--address"}).code, 2);
  EXPECT_EQ(cli({"diff", a, a, "--product-type", "7"}).code, 2);
  EXPECT_EQ(cli({"diff", a, a, "--bogus"}).code, 2);
  r = cli({"diff", "--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("usage: orvendal-cli diff"), std::string::npos);
}

}  // namespace
}  // namespace orv
