// orvendal-cli compile: the image of a configuration folder, written only on success.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/image_commands_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::config;
using test::TempDir;

// An empty configuration still compiles to a full image of 26624 bytes in DIR/bin/bank.bin. The
// summary line gives the path, the size and the counts, and the last four bytes are compared with
// fixed values.
TEST(CompileCommand, EmptyConfigurationWritesTheDefaultImage) {
  TempDir dir;
  const fs::path folder = config(dir, "empty");
  const auto r = cli({"compile", folder.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, (folder / "bin" / "bank.bin").string() +
                       ": 26624 bytes, 0 KNX objects, 0 Modbus requests\n");
  EXPECT_TRUE(r.err.empty());
  const std::string image = dir.read("empty/bin/bank.bin");
  ASSERT_EQ(image.size(), 26624u);
  EXPECT_EQ(image.substr(26620), std::string("\x28\x11\x00\x00", 4));
}

// With -o the image is written elsewhere and DIR/bin is never created; product type 1001 gives a
// 59392-byte image. The second run checks that the --option=value forms are accepted too.
TEST(CompileCommand, ProductTypeAndOutputFile) {
  TempDir dir;
  const fs::path folder = config(dir, "type1_custom");
  const fs::path file = dir.path() / "image.bin";
  const auto r = cli({"compile", folder.string(), "--product-type", "1001", "-o", file.string(),
                      "--decimal-separator", ","});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, file.string() + ": 59392 bytes, 0 KNX objects, 2 Modbus requests\n");
  EXPECT_EQ(fs::file_size(file), 59392u);
  EXPECT_FALSE(fs::exists(folder / "bin"));
  const auto eq =
      cli({"compile", folder.string(), "--product-type=3", "--output=" + file.string()});
  EXPECT_EQ(eq.code, 0) << eq.err;
}

// Both separators are read as the decimal point: the option is accepted and checked, changes
// nothing, and says so in the help of both commands that take it.
TEST(CompileCommand, DecimalSeparatorChangesNothingAndSaysSo) {
  TempDir dir;
  const fs::path folder = config(dir, "type4_custom");  // a factor written "0.5"
  // The images made with ",", with "." and with no separator must be byte-identical.
  ASSERT_EQ(cli({"compile", folder.string(), "--decimal-separator", ","}).code, 0);
  const std::string comma = dir.read("type4_custom/bin/bank.bin");
  ASSERT_EQ(cli({"compile", folder.string(), "--decimal-separator", "."}).code, 0);
  EXPECT_EQ(dir.read("type4_custom/bin/bank.bin"), comma);
  ASSERT_EQ(cli({"compile", folder.string()}).code, 0);
  EXPECT_EQ(dir.read("type4_custom/bin/bank.bin"), comma);
  // The help of both commands must say that the option changes nothing.
  for (const char* command : {"compile", "validate"}) {
    const auto help = cli({command, "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("--decimal-separator C    \",\" or \".\"; accepted and checked, but it "
                            "changes nothing"),
              std::string::npos)
        << help.out;
  }
}

// Compiling the same folder again gives the same bytes.
TEST(CompileCommand, CompilingTwiceGivesIdenticalFiles) {
  TempDir dir;
  const fs::path folder = config(dir, "type4_custom");
  ASSERT_EQ(cli({"compile", folder.string()}).code, 0);
  const std::string first = dir.read("type4_custom/bin/bank.bin");
  ASSERT_EQ(cli({"compile", folder.string()}).code, 0);
  EXPECT_EQ(dir.read("type4_custom/bin/bank.bin"), first);
  const auto r = cli({"compile", folder.string()});
  EXPECT_NE(r.out.find("2 KNX objects"), std::string::npos) << r.out;
}

TEST(CompileCommand, MalformedDocumentsLeaveThePreviousImageUntouched) {
  struct Case {
    const char* file;
    const char* text;
  };
  // Each case truncates one document so that its XML is malformed.
  for (const Case c : {Case{"ParGen.xml", "<Par_Gen><KNX_ID_DEV>1.1.1</Par_Gen>"},
                       Case{"KNX_SetAccess.xml", "<BACnet_to_KNX><KNX_in_Write><row"}}) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    const fs::path folder = config(dir, "type4_custom");
    // The explicit length of 22 keeps the embedded NUL byte, so the later comparison checks the
    // old file byte for byte.
    const std::string previous("previous image \0 bytes", 22);
    dir.write("type4_custom/bin/bank.bin", previous);
    dir.write(std::string("type4_custom/") + c.file, c.text);
    const auto r = cli({"compile", folder.string()});
    // A failure gives exit status 1, nothing on the output, and the name of the bad file on the
    // error stream.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("type4_custom/bin/bank.bin"), previous);
    // Nothing else appeared beside it (no temporary file left behind).
    int files = 0;
    for (const auto& e : fs::directory_iterator(folder / "bin"))
      files += e.is_regular_file();
    EXPECT_EQ(files, 1);
  }
}

// A failing compile with -o must create neither the output file nor DIR/bin.
TEST(CompileCommand, MalformedParGenWritesNoOutputFile) {
  TempDir dir;
  const fs::path folder = config(dir, "malformed_pargen");
  const fs::path file = dir.path() / "out.bin";
  EXPECT_EQ(cli({"compile", folder.string(), "-o", file.string()}).code, 1);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(folder / "bin"));
}

// A missing folder and an output in a directory that does not exist both fail with status 1 and a
// message.
TEST(CompileCommand, FailuresOfTheWork) {
  TempDir dir;
  const auto missing = cli({"compile", (dir.path() / "nowhere").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_FALSE(missing.err.empty());
  const fs::path folder = config(dir, "empty");
  const auto unwritable =
      cli({"compile", folder.string(), "-o", (dir.path() / "no" / "such" / "x.bin").string()});
  EXPECT_EQ(unwritable.code, 1);
  EXPECT_FALSE(unwritable.err.empty());
}

TEST(CompileCommand, UsageErrors) {
  // Each entry is a usage error: DIR missing or given twice, an unaccepted product type (5, the
  // leading-zero 04, or none), a bad separator, an unknown option, -o without a file, or a
  // repeated option.
  const std::vector<std::vector<std::string>> cases = {
      {"compile"},
      {"compile", "a", "b"},
      {"compile", "a", "--product-type", "5"},
      {"compile", "a", "--product-type", "04"},
      {"compile", "a", "--product-type"},
      {"compile", "a", "--decimal-separator", ";"},
      {"compile", "a", "--bogus"},
      {"compile", "a", "-o"},
      {"compile", "a", "--product-type", "1", "--product-type", "4"},
  };
  for (const auto& args : cases) {
    const auto r = cli(args);
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_NE(r.err.find("usage: orvendal-cli compile"), std::string::npos);
  }
  // --help is not an error: it exits with 0 and prints the usage on the output.
  const auto help = cli({"compile", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("usage: orvendal-cli compile DIR"), std::string::npos);
}

TEST(CompileCommand, ExitCodesOfTheProgram) {
  TempDir dir;
  const fs::path folder = config(dir, "empty");
  // test::program takes a whole command line, so the paths are put in single quotes; exit statuses
  // 0, 1 and 2 are each checked once.
  EXPECT_EQ(test::program("compile '" + folder.string() + "'").code, 0);
  EXPECT_EQ(test::program("compile '" + (dir.path() / "nowhere").string() + "'").code, 1);
  EXPECT_EQ(test::program("compile").code, 2);
}

}  // namespace
}  // namespace orv
