// orvendal-cli decompile: the documents of an image, refused images, a folder that holds
// documents.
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

// The image of a fixture configuration.
fs::path compiled_fixture(const TempDir& dir, const std::string& name, const std::string& type) {
  // config copies the named fixture into dir, or leaves an empty folder when no such fixture
  // exists, so the compile works on a copy and the test data is never changed.
  const fs::path folder = config(dir, name);
  fs::path image = dir.path() / (name + ".bin");
  const auto r = cli({"compile", folder.string(), "--product-type", type, "-o", image.string()});
  // EXPECT rather than ASSERT, since a gtest ASSERT cannot return from a function that returns a
  // value; a failed compile is recorded and the caller still gets the path.
  EXPECT_EQ(r.code, 0) << r.err;
  return image;
}

TEST(DecompileCommand, FolderCompilesBackToTheImage) {
  struct Case {
    const char* fixture;
    const char* type;
    std::vector<std::string> documents;
  };
  const Case cases[] = {
      {"type4_custom", "4", {"ParGen.xml", "KNX_SetAccess.xml"}},
      {"type1_custom", "1", {"ParGen.xml", "KNX_SetAccess.xml", "ModbusM_SetAccess.xml"}},
      {"type3_custom", "1003", {"ParGen.xml", "KNX_SetAccess.xml", "ModbusTCPM_SetAccess.xml"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    const fs::path image = compiled_fixture(dir, c.fixture, c.type);
    const fs::path back = dir.path() / "new" / "back";
    const auto r = cli({"decompile", image.string(), back.string(), "--product-type", c.type});
    ASSERT_EQ(r.code, 0) << r.err;
    // A sound image gives an empty stderr; any doubt or warning would be written here.
    EXPECT_TRUE(r.err.empty()) << r.err;
    for (const auto& doc : c.documents)
      EXPECT_TRUE(fs::exists(back / doc)) << doc;
    const fs::path again = dir.path() / "again.bin";
    ASSERT_EQ(cli({"compile", back.string(), "--product-type", c.type, "-o", again.string()}).code,
              0);
    EXPECT_EQ(dir.read("again.bin"), dir.read(image.filename()));
  }
}

// Exit code 1 is for images that are read but refused; exit code 2 is for usage errors and a
// missing file. No case may leave a ParGen.xml behind.
TEST(DecompileCommand, RefusalsAndUsage) {
  TempDir dir;
  const fs::path image = compiled_fixture(dir, "type4_custom", "4");
  const std::string bytes = dir.read(image.filename());
  std::string bad_sum = bytes;
  // XOR with 1 flips the lowest bit of the byte at this offset; the "wrong sum" case expects that
  // change to be reported as the general parameter block's sum.
  bad_sum[24576 + 40] = static_cast<char>(bad_sum[24576 + 40] ^ 1);
  const fs::path bad = dir.write("bad.bin", bad_sum);
  // The first 1000 bytes make an image of the wrong length, and the message names that count.
  const fs::path short_image = dir.write("short.bin", bytes.substr(0, 1000));
  // All cases share one out folder, and it must hold no ParGen.xml until the --force run below, so
  // that run comes last.
  const std::string out = (dir.path() / "out").string();

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  const Case cases[] = {
      {"wrong sum", {bad.string(), out}, 1, "the general parameter block's sum is"},
      {"wrong length", {short_image.string(), out}, 1, "the image holds 1000 bytes"},
      {"another type's length",
       {image.string(), out, "--product-type", "1"},
       1,
       "an image of product type 1 holds 59392"},
      {"missing image", {(dir.path() / "none.bin").string(), out}, 2, "none.bin"},
      {"no DIR", {image.string()}, 2, "IMAGE and DIR are needed"},
      {"bad type", {image.string(), out, "--product-type", "5"}, 2, "--product-type must be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"decompile"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = cli(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out + "/ParGen.xml"));
  }

  // --force: as far as it goes, each doubt named.
  const auto forced = cli({"decompile", bad.string(), out, "--force"});
  // --force writes the documents of the bad-sum image, exits 0 and names the sum on stderr under
  // "doubtful:".
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_NE(forced.err.find("doubtful: the general parameter block's sum is"), std::string::npos)
      << forced.err;
  EXPECT_TRUE(fs::exists(out + "/ParGen.xml"));
}

// Accepting a doubtful image and replacing documents are two choices; --force makes both.
TEST(DecompileCommand, DoubtsAndOverwritingAreChosenApart) {
  TempDir dir;
  const fs::path image = compiled_fixture(dir, "type4_custom", "4");
  std::string damaged = dir.read(image.filename());
  // The same bit flip as in RefusalsAndUsage, so this image fails only on its sum.
  damaged[24576 + 40] = static_cast<char>(damaged[24576 + 40] ^ 1);
  const std::string doubtful = dir.write("doubtful.bin", damaged).string();
  struct Case {
    const char* name;
    std::string image;
    std::vector<std::string> options;
    int code;
    const char* says;  // on stderr
    bool replaced;
  };
  // A case ends with 1 and writes nothing when a doubt is not accepted or an existing document may
  // not be replaced. The empty "says" of the "overwrite" case matches any stderr, since find("")
  // returns 0.
  const Case cases[] = {
      {"neither", image.string(), {}, 1, "already holds ParGen.xml", false},
      {"overwrite", image.string(), {"--overwrite"}, 0, "", true},
      {"overwrite, doubtful", doubtful, {"--overwrite"}, 1, "sum is", false},
      {"accept doubtful, documents there",
       doubtful,
       {"--accept-doubtful"},
       1,
       "already holds ParGen.xml; nothing was written (--overwrite replaces them)",
       false},
      {"both", doubtful, {"--accept-doubtful", "--overwrite"}, 0, "doubtful: ", true},
      {"force", doubtful, {"--force"}, 0, "doubtful: ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir run;
    run.write("conf/ParGen.xml", "<Par_Gen/>");
    std::vector<std::string> args{"decompile", c.image, (run.path() / "conf").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = cli(args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // Two checks for one flag: the old ParGen.xml was rewritten, and KNX_SetAccess.xml, which was
    // absent before, now exists. When both are false, nothing was written.
    EXPECT_EQ(run.read("conf/ParGen.xml") != "<Par_Gen/>", c.replaced);
    EXPECT_EQ(fs::exists(run.path() / "conf" / "KNX_SetAccess.xml"), c.replaced);
  }
}

// An image made without ParGen.xml: a stale one in DIR is removed, and DIR compiles back to it.
TEST(DecompileCommand, OverwriteRemovesADocumentTheImageDoesNotGive) {
  TempDir dir;
  dir.write("plain/KNX_SetAccess.xml",
            "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write/></BACnet_to_KNX>");
  const fs::path image = dir.path() / "plain.bin";
  // No --product-type here, so the build type that cli passes (4) is used.
  ASSERT_EQ(cli({"compile", (dir.path() / "plain").string(), "-o", image.string()}).code, 0);
  dir.write("conf/ParGen.xml", "<Par_Gen><KNX_ID_DEV>1.2.3</KNX_ID_DEV></Par_Gen>");
  const std::string folder = (dir.path() / "conf").string();
  const auto r = cli({"decompile", image.string(), folder, "--overwrite"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The note that the image gives no ParGen.xml goes to stdout, not stderr.
  EXPECT_NE(r.out.find("no ParGen.xml"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(dir.path() / "conf" / "ParGen.xml"));
  const fs::path again = dir.path() / "again.bin";
  ASSERT_EQ(cli({"compile", folder, "-o", again.string()}).code, 0);
  // The images match, so no ParGen.xml survived in conf to change the compile.
  EXPECT_EQ(dir.read("again.bin"), dir.read("plain.bin"));
}

}  // namespace
}  // namespace orv
