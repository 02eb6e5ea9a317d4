// The fleet file of `orvendal-cli update --fleet`, the log a resumed run reads, and the usage
// errors of update, read-back and ping (nothing here sends a packet).
#include "cli/update_fleet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/image_commands_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::TempDir;

// A configuration folder with a document of every product type.
void configuration(const TempDir& dir, const std::string& name) {
  // KNX_SetAccess.xml appears among the documents listed for product types 3 and 4 in the error
  // texts below, so folders made here pass the check that a folder holds at least one document of
  // its type.
  dir.write(fs::path(name) / "KNX_SetAccess.xml", "<KNX_SetAccess/>");
}

TEST(FleetFile, LinesBecomeJobs) {
  TempDir dir;
  configuration(dir, "a");
  configuration(dir, "b, c");
  // Mixes leading marker bytes, CRLF endings, a blank line, comment lines (one indented) and a
  // quoted folder name holding a comma; only the three data lines become jobs.
  const std::string text =
      "\xEF\xBB\xBF# folder, address, options\r\n"
      "\n"
      "a, 127.0.0.50\r\n"
      "\"b, c\" , 127.0.0.051 , no-firmware no-read-back product-type=1003\n"
      "   # a comment after blanks\n" +
      (dir.path() / "a").string() + ",127.0.0.52,no-config";
  // The last argument is the product type for lines that give none; the relative folders a and "b,
  // c" are resolved against dir.
  auto jobs = cli::parse_fleet(text, "fleet.csv", dir.path(), 4);
  ASSERT_TRUE(jobs) << jobs.error().message;
  ASSERT_EQ(jobs->size(), 3u);
  const auto& a = (*jobs)[0];
  EXPECT_EQ(a.line, 3);
  EXPECT_EQ(a.folder, dir.path() / "a");
  EXPECT_EQ(a.address, "127.0.0.50");
  EXPECT_EQ(a.product_type, 4);
  // With no option words, all three operations (firmware, configuration, read-back) are on.
  EXPECT_TRUE(a.firmware && a.configuration && a.read_back);
  const auto& b = (*jobs)[1];
  // The surrounding quotes and the blanks around the field are removed, and the inner comma stays
  // part of the folder name.
  EXPECT_EQ(b.folder_text, "b, c");
  EXPECT_EQ(b.address, "127.0.0.51");
  // product-type=1003 overrides the default of 4 for this line only.
  EXPECT_EQ(b.product_type, 1003);
  EXPECT_FALSE(b.firmware);
  EXPECT_FALSE(b.read_back);
  EXPECT_TRUE(b.configuration);
  const auto& c = (*jobs)[2];
  EXPECT_EQ(c.folder, dir.path() / "a");  // an absolute folder stays
  EXPECT_FALSE(c.configuration);
}

TEST(FleetFile, EveryBadLineIsNamed) {
  TempDir dir;
  configuration(dir, "a");
  fs::create_directories(dir.path() / "empty");
  dir.write("rtu only/ModbusM_SetAccess.xml", "<ModbusM_SetAccess/>");
  struct Case {
    const char* name;
    const char* line;
    const char* says;
  };
  const Case cases[] = {
      {"one field", "a", "not 1 field(s)"},
      {"four fields", "a,127.0.0.50,no-config,x", "not 4 field(s)"},
      {"empty folder", ",127.0.0.50", "the configuration folder is empty"},
      {"missing folder", "nowhere,127.0.0.50", "does not exist"},
      {"bad address", "a,127.0.0.300", "\"127.0.0.300\" is not an IPv4 address"},
      {"unknown word", "a,127.0.0.50,fast", "unknown option word \"fast\""},
      {"bad type", "a,127.0.0.50,product-type=5", "\"product-type=5\""},
      {"open quote", "\"a,127.0.0.50", "a quoted field is not closed"},
      {"same gateway twice", "a,127.0.0.9", "the gateway 127.0.0.9 is already on line 1"},
      {"no operation", "a,127.0.0.50,no-config no-firmware", "nothing would be sent"},
      {"folder without documents", "empty,127.0.0.50",
       "holds none of the documents of product type 4 (ParGen.xml, KNX_SetAccess.xml)"},
      {"another type's document", "rtu only,127.0.0.50",
       "holds none of the documents of product type 4"},
      {"a type's own document missing", "rtu only,127.0.0.50,product-type=3",
       "holds none of the documents of product type 3 (ParGen.xml, KNX_SetAccess.xml, "
       "ModbusTCPM_SetAccess.xml)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("a,127.0.0.9\n") + c.line + "\n";
    auto jobs = cli::parse_fleet(text, "fleet.csv", dir.path(), 4);
    ASSERT_FALSE(jobs);
    const std::string& m = jobs.error().message;
    // Every message begins with the file name as given and the line number, followed by the
    // reason.
    EXPECT_TRUE(m.starts_with("fleet.csv line 2: ")) << m;
    EXPECT_NE(m.find(c.says), std::string::npos) << m;
  }
  // All of them at once, one line each.
  auto all = cli::parse_fleet("x,1.2.3.4\ny,1.2.3.5\na,1.2.3.6\n", "f.csv", dir.path(), 4);
  ASSERT_FALSE(all);
  EXPECT_NE(all.error().message.find("f.csv line 1: "), std::string::npos);
  EXPECT_NE(all.error().message.find("\nf.csv line 2: "), std::string::npos);
  EXPECT_EQ(all.error().message.find("line 3"), std::string::npos);
  // A file holding only comments and blank lines gives no jobs and counts as an error.
  EXPECT_FALSE(cli::parse_fleet("# nothing\n\n", "f.csv", dir.path(), 4));
}

TEST(FleetLog, OnlyUpdatedGatewaysAreSkippedOnResume) {
  const std::string log =
      R"({"folder":"a","address":"127.0.0.50","result":"updated"})"
      "\n"
      R"({"folder":"b","address":"127.0.0.51","result":"failed"})"
      "\n"
      "not json\n"
      R"({"folder":"c","address":7,"result":"updated"})"
      "\n"
      R"({"folder":"d","address":"127.0.0.53","result":"upd)";  // a run cut off mid-line
  // Only complete JSON lines whose address is a string and whose result is "updated" count: the
  // failed line, the non-JSON line, the numeric address and the cut-off last line are all passed
  // over. The key joins folder and address with a newline.
  EXPECT_EQ(cli::updated_in_log(log), (std::vector<std::string>{"a\n127.0.0.50"}));
  cli::GatewayJob job;
  job.folder_text = "a";
  job.address = "127.0.0.50";
  // The key is built from folder_text, the folder as written in the fleet file, so it matches the
  // folder field written to the log without resolving a path.
  EXPECT_EQ(cli::resume_key(job), "a\n127.0.0.50");
}

TEST(UpdateCommands, UsageErrorsSendNothing) {
  TempDir dir;
  configuration(dir, "a");
  fs::create_directories(dir.path() / "empty");
  const std::string a = (dir.path() / "a").string();
  const std::string empty = (dir.path() / "empty").string();
  // The second line names a folder without documents, so a fleet run must refuse it with the same
  // check a single update uses.
  const std::string empty_fleet =
      dir.write("empty.csv", "a,127.0.0.50\nempty,127.0.0.51\n").string();
  const std::string fleet = dir.write("fleet.csv", "a,127.0.0.300\n").string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {"update without address", {"update", a}, 2, "--address is missing"},
      {"update bad address", {"update", a, "--address", "1.2.3"}, 2, "is not an IPv4 address"},
      {"update without DIR", {"update", "--address", "127.0.0.50"}, 2, "DIR is missing"},
      {"fleet with address",
       {"update", "--fleet", fleet, "--address", "127.0.0.50"},
       2,
       "--address belongs on the lines of the fleet file"},
      {"jobs without fleet",
       {"update", a, "--address", "127.0.0.50", "--jobs", "2"},
       2,
       "--jobs goes with --fleet"},
      {"jobs zero", {"update", "--fleet", fleet, "--jobs", "0"}, 2, "--jobs must be 1 to 64"},
      {"bad fleet line",
       {"update", "--fleet", fleet},
       2,
       "fleet.csv line 1: \"127.0.0.300\" is not an IPv4 address\nNothing was sent."},
      {"folder without documents",
       {"update", empty, "--address", "127.0.0.50"},
       2,
       "holds none of the documents of product type 4 (ParGen.xml, KNX_SetAccess.xml): it would "
       "send the factory defaults, and the gateway would lose its address\nNothing was sent."},
      {"no operation",
       {"update", a, "--address", "127.0.0.50", "--no-firmware", "--no-config"},
       2,
       "nothing would be sent"},
      {"fleet with an empty folder",
       {"update", "--fleet", empty_fleet},
       2,
       "empty.csv line 2: " + empty + " holds none of the documents"},
      {"read-back without address", {"read-back"}, 2, "--address is missing"},
      {"read-back operand",
       {"read-back", "x", "--address", "127.0.0.50"},
       2,
       "no operand is taken"},
      {"ping count", {"ping", "127.0.0.50", "--count", "0"}, 2, "--count must be"},
      {"ping no address", {"ping"}, 2, "ADDRESS is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = cli(c.args);
    // All usage errors exit with 2 and explain themselves on standard error.
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // None of the refused runs leaves a bin folder in either configuration.
  EXPECT_FALSE(fs::exists(dir.path() / "a" / "bin"));
  EXPECT_FALSE(fs::exists(dir.path() / "empty" / "bin"));
}

}  // namespace
}  // namespace orv
