// orvendal-cli import-ets: exit codes, the lines and the JSON it prints, the document it writes,
// and the protected projects (the password only from a file or the standard input).
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/image_commands_support.h"
#include "core/knx/knx_access.h"
#include "support/ets_fixtures.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::TempDir;

// Semicolon-separated, with quoted fields and CRLF line ends. Two ranges, two typed addresses and
// one untyped address. The quoted description contains a ';', which must not split the field.
const std::string kCsv =
    "\"Group name\";\"Address\";\"Central\";\"Unfiltered\";\"Description\";\"DatapointType\";"
    "\"Security\"\r\n"
    "\"Lighting\";\"1/-/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
    "\"Ground floor\";\"1/2/-\";\"\";\"\";\"\";\"\";\"Auto\"\r\n"
    "\"Hall ceiling on/off\";\"1/2/3\";\"\";\"\";\"switch; east side\";\"DPST-1-1\";\"Auto\"\r\n"
    "\"Hall temperature\";\"1/2/4\";\"\";\"\";\"\";\"DPT-9\";\"Auto\"\r\n"
    "\"Spare\";\"1/2/5\";\"\";\"\";\"\";\"\";\"Auto\"\r\n";

// dir is declared before config, so dir.path() is valid when config is initialised.
struct Folder {
  TempDir dir;
  fs::path config = dir.path() / "conf";
  Folder() { fs::create_directories(config); }
  std::string file(const std::string& name, const std::string& bytes) const {
    return dir.write(name, bytes).string();
  }
  std::vector<knx::ObjectRow> rows() const {
    // The rows are read back through knx::load_document, the same reader the program uses.
    return knx::load_document(config / "KNX_SetAccess.xml").rows;
  }
};

TEST(ImportEtsCommand, ImportsReportsAndWritesACheckedDocument) {
  Folder f;
  // --with-path puts the names of the enclosing ranges into the mnemonic, joined by '/', as
  // rows[0] shows.
  const auto r = cli({"import-ets", f.file("ga.csv", kCsv), f.config.string(), "--with-path"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "added 1/2/3 \"Hall ceiling on/off\" row 1 (DPT 1.001)\n"
            "added 1/2/4 \"Hall temperature\" row 2 (DPT 9)\n"
            "skipped 1/2/5 \"Spare\": no datapoint type: the size is not known\n"
            "skipped \"Lighting\": a range, not an address (1/-/-, line 2)\n"
            "skipped \"Ground floor\": a range, not an address (1/2/-, line 3)\n"
            "2 added, 0 updated, 1 skipped\n");
  const auto rows = f.rows();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].source_address, "1.1.200");  // the gateway's default address
  EXPECT_EQ(rows[0].mnemonic, "Lighting/Ground floor/Hall ceiling on/off");
  EXPECT_EQ(rows[1].position, "1");
  // DPT 9 is a two-byte value, so its Length is 2.
  EXPECT_EQ(rows[1].length, "2");
  // The written folder passes validate.
  EXPECT_EQ(cli({"validate", f.config.string()}).code, 0);
  // The addresses' datapoint types, beside the documents.
  EXPECT_EQ(f.dir.read("conf/Datapoints.csv"),
            "Group address,Datapoint type\r\n1/2/3,1.001\r\n1/2/4,DPT-9\r\n");

  // Again: nothing new, nothing duplicated.
  const auto again = cli({"import-ets", f.file("ga.csv", kCsv), f.config.string()});
  // A second import with nothing new exits 1 and adds no duplicate rows.
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.out.find("skipped 1/2/3 \"Hall ceiling on/off\": already in the table (row 1)"),
            std::string::npos)
      << again.out;
  EXPECT_EQ(f.rows().size(), 2U);

  const auto update =
      cli({"import-ets", f.file("ga.csv", kCsv), f.config.string(), "--existing", "update"});
  EXPECT_EQ(update.code, 0);
  EXPECT_EQ(f.rows()[0].mnemonic, "Hall ceiling on/off");
}

TEST(ImportEtsCommand, OptionsSetTheDefaultsOfTheNewObjects) {
  Folder f;
  // With no --source-address, the KNX_ID_DEV of ParGen.xml becomes the source address of new rows.
  f.dir.write("conf/ParGen.xml", "<Par_Gen><KNX_ID_DEV>1.1.77</KNX_ID_DEV></Par_Gen>");
  const auto r = cli({"import-ets", f.file("ga.csv", kCsv), f.config.string(), "--apci", "read",
                      "--priority", "Urgent", "--start-position", "100", "--untyped", "disabled"});
  EXPECT_EQ(r.code, 0) << r.err;
  const auto rows = f.rows();
  // Three rows: with --untyped disabled, "Spare" is imported disabled instead of skipped.
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].source_address, "1.1.77");
  EXPECT_EQ(rows[0].apci, "Read");
  EXPECT_EQ(rows[0].priority, "Urgent");
  EXPECT_EQ(rows[0].position, "100");
  EXPECT_EQ(rows[2].enable, "N");  // untyped: disabled, Length empty
  EXPECT_EQ(rows[2].length, "");

  Folder g;
  // --source-address wins over the default 1.1.200 of a folder without ParGen.xml.
  EXPECT_EQ(
      cli({"import-ets", g.file("ga.csv", kCsv), g.config.string(), "--source-address", "1.1.9"})
          .code,
      0);
  EXPECT_EQ(g.rows()[0].source_address, "1.1.9");
}

TEST(ImportEtsCommand, DryRunWritesNothing) {
  Folder f;
  const auto r = cli({"import-ets", f.file("ga.csv", kCsv), f.config.string(), "--dry-run"});
  // A dry run still exits 0 and reports what it would add, but neither document is created.
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("2 added, 0 updated, 1 skipped (dry run: nothing written)"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(f.config / "KNX_SetAccess.xml"));
  EXPECT_FALSE(fs::exists(f.config / "Datapoints.csv"));
}

TEST(ImportEtsCommand, JsonReport) {
  Folder f;
  const auto r = cli({"import-ets", f.file("ga.csv", kCsv), f.config.string(), "--json"});
  EXPECT_EQ(r.code, 0);
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["format"], "csv");
  EXPECT_EQ(j["address_style"], "three-level");
  EXPECT_EQ(j["written"], true);
  EXPECT_EQ(j["added"], 2);
  EXPECT_EQ(j["skipped"], 1);
  EXPECT_TRUE(j["check"].is_null());
  // Five lines: two added, one skipped address and the two ranges. check is null in this run.
  ASSERT_EQ(j["lines"].size(), 5U);
  EXPECT_EQ(j["lines"][0]["outcome"], "added");
  EXPECT_EQ(j["lines"][0]["address"], "1/2/3");
  EXPECT_EQ(j["lines"][0]["row"], 1);
  EXPECT_EQ(j["lines"][2]["reason"], "no datapoint type: the size is not known");
}

TEST(ImportEtsCommand, ExitCodes) {
  Folder f;
  const std::string csv = f.file("ga.csv", kCsv);
  const std::string untyped =
      f.file("untyped.csv", "\"Spare\";\"1/2/5\";\"\";\"\";\"\";\"\";\"Auto\"\r\n");
  const std::string conf = f.config.string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  };
  // A file with nothing importable exits 1. Every bad option, the 1439 start position, and each
  // missing or unreadable input exits 2.
  const std::vector<Case> cases = {
      {"nothing importable", {untyped, conf}, 1},
      {"no DIR", {csv}, 2},
      {"three operands", {csv, conf, conf}, 2},
      {"both password sources", {csv, conf, "--password-file", csv, "--password-stdin"}, 2},
      {"APCI", {csv, conf, "--apci", "Send"}, 2},
      {"priority", {csv, conf, "--priority", "normal!"}, 2},
      {"untyped", {csv, conf, "--untyped", "guess"}, 2},
      {"existing", {csv, conf, "--existing", "replace"}, 2},
      {"source address", {csv, conf, "--source-address", "1/2/3"}, 2},
      {"start position", {csv, conf, "--start-position", "1439"}, 2},
      {"no such file", {(f.dir.path() / "none.csv").string(), conf}, 2},
      {"no such folder", {csv, (f.dir.path() / "none").string()}, 2},
      {"unreadable XML export", {f.file("bad.xml", "<GroupAddress-Export><x"), conf}, 2},
      {"unreadable password file", {csv, conf, "--password-file", "/nonexistent/pw"}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"import-ets"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = cli(args);
    EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
  }
  // None of these runs wrote the document.
  EXPECT_FALSE(fs::exists(f.config / "KNX_SetAccess.xml"));
}

TEST(ImportEtsCommand, DocumentThatCannotBeReadIsLeftAlone) {
  Folder f;
  const std::string broken = "<BACnet_to_KNX><KNX_in_Write><row Enable=\"Y\"";
  // The KNX document already in conf is cut short, so it cannot be read.
  f.dir.write("conf/KNX_SetAccess.xml", broken);
  const auto r = cli({"import-ets", f.file("ga.csv", kCsv), f.config.string()});
  EXPECT_EQ(r.code, 2);
  // The import refuses with 2 and leaves the unreadable document byte for byte as it was.
  EXPECT_EQ(f.dir.read("conf/KNX_SetAccess.xml"), broken);
}

TEST(ImportEtsCommand, ProtectedProjects) {
  Folder f;
  test::ProjectFixture p;
  // Group addresses in their 16-bit form: 2563 = 1·2048 + 2·256 + 3, which is 1/2/3, and 2564 is
  // 1/2/4. The second has a Key, which makes it a Data Secure address.
  p.installation_xml = test::installation_xml(
      "<GroupRange Name=\"Lighting\" RangeStart=\"2048\" RangeEnd=\"4095\">"
      "<GroupAddress Address=\"2563\" Name=\"Hall\" DatapointType=\"DPST-1-1\" />"
      "<GroupAddress Address=\"2564\" Name=\"Lock\" DatapointType=\"DPST-1-1\" Key=\"c2VjcmV0\" />"
      "</GroupRange>");
  p.protection = test::Protection::Aes;
  p.schema = 21;
  p.password = "Geheim";
  const std::string project = f.file("site.knxproj", test::project_bytes(p));
  const std::string right = f.file("right.txt", "Geheim\n");
  // The wrong password differs only in the case of one letter, so the match is case-sensitive.
  const std::string wrong = f.file("wrong.txt", "geheim\n");
  const std::string conf = f.config.string();

  // Without a password source the import stops with 2; with the wrong password it stops with 2 and
  // writes no document.
  auto r = cli({"import-ets", project, conf});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("protected by a password"), std::string::npos) << r.err;
  r = cli({"import-ets", project, conf, "--password-file", wrong});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("wrong password"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(f.config / "KNX_SetAccess.xml"));

  r = cli({"import-ets", project, conf, "--password-file", right});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "added 1/2/3 \"Hall\" row 1 (DPT 1.001)\n"
            // A disabled row has no N: it is named after the enabled row before it.
            "added 1/2/4 \"Lock\" row (the disabled row after 1): a Data Secure address: "
            "imported disabled (the gateway "
            "cannot read secured telegrams) (DPT 1.001)\n"
            "2 added, 0 updated, 0 skipped\n");
  const auto rows = f.rows();
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[1].enable, "N");
  // The Key attribute's text does not appear in the written document.
  EXPECT_EQ(f.dir.read("conf/KNX_SetAccess.xml").find("c2VjcmV0"), std::string::npos);

  // The built program, the password on its standard input.
  Folder g;
  const std::string project2 = g.file("site.knxproj", test::project_bytes(p));
  // The shell redirects the password file into the program's standard input. With the wrong
  // password, --existing update still ends with 2.
  const auto ok = test::program("import-ets '" + project2 + "' '" + g.config.string() +
                                "' --password-stdin < '" + right + "'");
  EXPECT_EQ(ok.code, 0) << ok.out;
  const auto bad = test::program("import-ets '" + project2 + "' '" + g.config.string() +
                                 "' --password-stdin --existing update < '" + wrong + "'");
  EXPECT_EQ(bad.code, 2);
}

// Typed on a terminal, the password of --password-stdin is not echoed.
TEST(ImportEtsCommand, PasswordFromATerminalIsNotEchoed) {
  Folder f;
  test::ProjectFixture p;
  p.installation_xml = test::installation_xml(
      "<GroupRange Name=\"Lighting\"><GroupAddress Address=\"2563\" Name=\"Hall\" "
      "DatapointType=\"DPST-1-1\" /></GroupRange>");
  p.protection = test::Protection::ZipCrypto;
  p.password = "Geheim-Wort";
  const std::string project = f.file("site.knxproj", test::project_bytes(p));
  const std::string conf = f.config.string();
  const std::string program = std::string(ORVENDAL_PROGRAM_DIR) + "/orvendal-cli";
  int terminal = -1;
  // forkpty gives the child a pseudo-terminal as its standard input and output, so the program
  // sees a terminal.
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(program.c_str(), program.c_str(), "import-ets", project.c_str(), conf.c_str(),
          "--password-stdin", static_cast<char*>(nullptr));
    // Only reached when execl fails; _exit keeps the forked copy from running the rest of the
    // test.
    _exit(127);
  }
  // The password is typed once the program has turned the echo off.
  bool quiet = false;
  // Up to 2000 checks 5 ms apart, about 10 s, waiting until the program has cleared ECHO on the
  // terminal.
  for (int i = 0; i < 2000 && !quiet; ++i) {
    termios t{};
    quiet = tcgetattr(terminal, &t) == 0 && (t.c_lflag & ECHO) == 0;
    if (!quiet) usleep(5000);
  }
  EXPECT_TRUE(quiet);
  const std::string typed = "Geheim-Wort\n";
  EXPECT_EQ(write(terminal, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::string shown;
  // Collect all output until no byte arrives for 20 s or the terminal gives no more data.
  for (;;) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) break;
    char piece[4096];
    const ssize_t n = read(terminal, piece, sizeof piece);
    if (n <= 0) break;
    shown.append(piece, static_cast<std::size_t>(n));
  }
  int status = 0;
  // Reap the child before closing the master side and checking its exit status.
  waitpid(child, &status, 0);
  close(terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
  EXPECT_NE(shown.find("added 1/2/3"), std::string::npos) << shown;
  // The typed password must not be echoed back into the output.
  EXPECT_EQ(shown.find("Geheim-Wort"), std::string::npos) << shown;
}

}  // namespace
}  // namespace orv
