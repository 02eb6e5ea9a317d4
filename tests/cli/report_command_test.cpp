// orvendal-cli report: the PDF read back with pdftotext (every object, every page's foot) and its
// pages drawn with pdftoppm (the map's colours are there). Runs the built programs, as a user does.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::ShellRun;

// `command` with its stderr in its output.
ShellRun shell(const std::string& command) {
  // Appending 2>&1 lets the tests show a failing program's messages through `out`.
  return test::run_shell(command + " 2>&1");
}

std::string quoted(const fs::path& p) {
  // Single quotes keep the shell from splitting or expanding the temporary paths.
  return "'" + p.string() + "'";
}

std::string report(const std::string& args) {
  // Runs the built program from ORVENDAL_PROGRAM_DIR with `args` pasted in as they stand, so
  // callers quote any paths themselves.
  return quoted(fs::path(ORVENDAL_PROGRAM_DIR) / "orvendal-cli") + " report " + args;
}

bool have(const char* tool) {
  // `command -v` exits 0 only when the tool can be found on PATH.
  return shell(std::string("command -v ") + tool).code == 0;
}

// The largest configuration: 1024 objects, each its own group address and mnemonic.
fs::path largest(const TempDir& dir) {
  // Group addresses are (i/256+1)/((i/32)%8)/(i%256); for example i = 300 gives 2/1/44. The first
  // and last parts together fix i, so all 1024 addresses differ. Object i sits at byte i with
  // length 1, which keeps bytes 0..1023 inside the 1439-byte area.
  std::string doc = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
  std::string datapoints = "Group address,Datapoint type\r\n";
  for (int i = 0; i < 1024; ++i) {
    const std::string ga = std::to_string(i / 256 + 1) + "/" + std::to_string((i / 32) % 8) + "/" +
                           std::to_string(i % 256);
    doc += "<row Enable='Y' Source_Address='1.1.1' Destination_Address='" + ga +
           "' APCI='Write' Priority='Low' Format='None' MultiplicationFactor='' Extended='N' "
           "ReTest='N' On_Command='N' On_Change='Y' On_Timer='N' Poll_Time='' Position='" +
           std::to_string(i) + "' Bit_Mode='No' Length='1' TimeOut='0' Mnemonic='Object name " +
           std::to_string(i + 1) + "'/>";
    // Only even objects get a datapoint type, so the report shows both typed and untyped
    // addresses.
    if (i % 2 == 0) datapoints += ga + ",5.001\r\n";
  }
  doc += "</KNX_in_Write></BACnet_to_KNX>";
  dir.write("Big/KNX_SetAccess.xml", doc);
  dir.write("Big/Datapoints.csv", datapoints);
  return dir.path() / "Big";
}

TEST(ReportCommand, EveryObjectOnEveryPageWithItsFoot) {
  // The test reads the PDF only through these three poppler tools, so without them it cannot check
  // anything.
  if (!have("pdftotext") || !have("pdftoppm") || !have("pdfinfo")) {
    GTEST_SKIP() << "poppler-utils (pdftotext, pdftoppm, pdfinfo) is not installed";
  }
  TempDir dir;
  const fs::path folder = largest(dir);
  const fs::path pdf = dir.path() / "big.pdf";
  ShellRun r = shell(report(quoted(folder) + " -o " + quoted(pdf) +
                            " --engineer 'A. Engineer' --site 'Hall 7' --page a4"));
  ASSERT_EQ(r.code, 0) << r.out;
  ASSERT_TRUE(fs::exists(pdf));

  ShellRun info = shell("pdfinfo " + quoted(pdf));
  ASSERT_EQ(info.code, 0);
  EXPECT_NE(info.out.find("(A4)"), std::string::npos) << info.out;

  ShellRun text = shell("pdftotext -layout " + quoted(pdf) + " -");
  ASSERT_EQ(text.code, 0);
  // Fixed texts the report's front pages must carry: title, engineer and site as passed above,
  // section headings and a datapoint type from Datapoints.csv.
  for (const char* want : {"Commissioning report", "CFG-K04", "1.204", "A. Engineer", "Hall 7",
                           "Communication parameters", "IP ADDRESS", "Data Area", "5.001"}) {
    EXPECT_NE(text.out.find(want), std::string::npos) << want;
  }
  for (int i = 0; i < 1024; ++i) {
    // The trailing newline keeps "Object name 1" from being found inside "Object name 10" or
    // "Object name 1024".
    const std::string mnemonic = "Object name " + std::to_string(i + 1) + "\n";
    EXPECT_NE(text.out.find(mnemonic), std::string::npos) << mnemonic;
  }
  // Pages are separated by form feeds; each has its number and the image's fingerprint.
  std::vector<std::string> pages;
  // pdftotext ends each page with a form feed, so this splits the text into pages; anything after
  // the last form feed is not a page and is dropped.
  std::size_t start = 0;
  for (std::size_t ff; (ff = text.out.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(text.out.substr(start, ff - start));
  // 1024 objects need more than ten pages, which proves the table continues over pages.
  ASSERT_GT(pages.size(), 10u);
  const std::string of = " of " + std::to_string(pages.size());
  std::smatch hex;
  // The first run of 64 lowercase hex digits is taken as the image fingerprint; every page must
  // then show that same line, not just some hash.
  ASSERT_TRUE(std::regex_search(text.out, hex, std::regex("[0-9a-f]{64}")));
  const std::string sha = "Image SHA-256: " + hex.str();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    EXPECT_NE(pages[p].find("Page " + std::to_string(p + 1) + of), std::string::npos) << p + 1;
    EXPECT_NE(pages[p].find(sha), std::string::npos) << p + 1;
  }

  // The first page drawn: text and colour (the table's header row) are on it.
  const fs::path picture = dir.path() / "page";
  // Draws only page 1 at 30 dpi; pdftoppm adds its own page suffix to the "page" prefix, so the
  // loop below looks for any .ppm file in the folder.
  ASSERT_EQ(shell("pdftoppm -r 30 -f 1 -l 1 " + quoted(pdf) + " " + quoted(picture)).code, 0);
  fs::path ppm;
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().extension() == ".ppm") ppm = e.path();
  ASSERT_FALSE(ppm.empty());
  // A page at this resolution with text and a coloured header row comes to more than 10000 bytes;
  // the check only proves that a full page was drawn.
  EXPECT_GT(fs::file_size(ppm), 10000u);

  // Letter, and the German texts of the shipped language file.
  r = shell(report(quoted(folder) + " -o " + quoted(dir.path() / "de.pdf") +
                   " --page letter --language Deutsch"));
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(shell("pdfinfo " + quoted(dir.path() / "de.pdf")).out.find("(letter)"),
            std::string::npos);
  text = shell("pdftotext " + quoted(dir.path() / "de.pdf") + " -");
  EXPECT_NE(text.out.find("Inbetriebnahmeprotokoll"), std::string::npos);
  EXPECT_NE(text.out.find("Seite 1 von "), std::string::npos);
}

TEST(ReportCommand, RefusalsAndUsage) {
  TempDir dir;
  // A document that is never closed: the report is refused with status 1 and no report.pdf is left
  // behind.
  dir.write("bad/KNX_SetAccess.xml", "<BACnet_to_KNX>");
  ShellRun r = shell(report(quoted(dir.path() / "bad")));
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "bad" / "report.pdf"));
  dir.write("ok/KNX_SetAccess.xml", "<BACnet_to_KNX><KNX_in_Write/></BACnet_to_KNX>");
  // An unknown page size, language or missing argument is a usage error (2), while a --live file
  // that is not there is an input failure (1).
  EXPECT_EQ(shell(report(quoted(dir.path() / "ok") + " --page a3")).code, 2);
  EXPECT_EQ(shell(report(quoted(dir.path() / "ok") + " --language Klingon")).code, 2);
  EXPECT_EQ(
      shell(report(quoted(dir.path() / "ok") + " --live " + quoted(dir.path() / "no.jsonl"))).code,
      1);
  EXPECT_EQ(shell(report("")).code, 2);
  // Without -o the PDF is written into the configuration folder as report.pdf.
  r = shell(report(quoted(dir.path() / "ok")));
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(fs::exists(dir.path() / "ok" / "report.pdf"));
  r = shell(report("--help"));
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("usage: orvendal-cli report"), std::string::npos);
}

}  // namespace
}  // namespace orv
