// orvendal-cli texts: the text table as a language file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/image_commands_support.h"
#include "core/text/text_table.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Folder of the built program, holding orvendal-cli and its LANGUAGE subfolder; the shell run and
// the direct language loads below both resolve their paths from it.
const fs::path kProgramFolder = ORVENDAL_PROGRAM_DIR;

// Parses the command's output with the reader a language file goes through, so matching entries
// show that the printed listing reads back as the same table.
TextTable read_back(const std::string& file) {
  TextTable table;
  table.Read_Language_Bytes(file);
  return table;
}

TEST(TextsCommand, PrintsTheEnglishTableSoThatItReadsBack) {
  const test::CommandRun r = test::cli({"texts"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // A default-constructed TextTable is the built-in English table, and every one of its entries
  // must come back unchanged from the printed text.
  EXPECT_EQ(read_back(r.out).entries(), TextTable().entries());
  // An entry whose text is a single blank is left out of the listing, so no line may begin with
  // that key followed by a space.
  EXPECT_EQ(r.out.find("STR198 "), std::string::npos) << "single blanks are not listed";
}

TEST(TextsCommand, GrepFindsTheExactEnglishText) {
  const std::string cli = (kProgramFolder / "orvendal-cli").string();
  // Goes through a real shell so that grep sees the exact bytes written; the anchored pattern can
  // match only the line of key STR123, and grep exits with 0 only when it matches.
  const test::ShellRun r = test::run_shell("'" + cli + "' texts | grep '^STR123 '");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "STR123 = Error KNX!! ID Device must be a valid KNX Address (Ex. 1.1.20)\n");
}

TEST(TextsCommand, ProtectsBlanksWithPilcrows) {
  const std::string out = test::cli({"texts"}).out;
  // Texts with leading or trailing blanks are wrapped in the pilcrow bytes so the blanks survive
  // reading back; STR35 has no such blanks and is printed bare.
  EXPECT_NE(out.find("\nSTR9 = \xC2\xB6None Configuration Opened \xC2\xB6\n"), std::string::npos);
  EXPECT_NE(out.find("\nSTR44 = \xC2\xB6 / \xC2\xB6\n"), std::string::npos);
  EXPECT_NE(out.find("\nSTR35 = List of Avaliable Configurations\n"), std::string::npos);
}

class ShippedLanguageCli : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ShippedLanguageCli, PrintsTheLoadedLanguageSoThatItReadsBack) {
  const std::vector<std::string>& args = GetParam();
  // Takes the name after the '=' of the last argument; for the separate-argument form find returns
  // npos, npos + 1 wraps to 0, and the whole last argument ("Italiano") is the name.
  const std::string name = args.back().substr(args.back().find('=') + 1);
  const test::CommandRun r = test::cli(args);
  ASSERT_EQ(r.code, 0) << r.err;
  TextTable loaded;
  std::string current = name;
  // Loads the same shipped file directly, so the expected table comes from the language loader
  // rather than from the command's output.
  ASSERT_EQ(apply_language(loaded, kProgramFolder / "LANGUAGE", current), LanguageLoad::Loaded);
  EXPECT_EQ(read_back(r.out).entries(), loaded.entries());
  // Entry 17 must differ from the built-in English, so a silent fallback to English on both sides
  // cannot make the comparison above pass.
  EXPECT_NE(read_back(r.out).text(17), TextTable().text(17)) << "entry 17 is translated";
}

INSTANTIATE_TEST_SUITE_P(
    Languages, ShippedLanguageCli,
    ::testing::Values(std::vector<std::string>{"texts", "--language", "Italiano"},
                      std::vector<std::string>{"texts", "--language=Deutsch"}));

TEST(TextsCommand, EnglishWithoutAFileIsTheBuiltInTable) {
  // The expectation is the built-in table, which holds only while no English.lng is shipped; with
  // one present the test is skipped.
  if (fs::exists(kProgramFolder / "LANGUAGE" / "English.lng"))
    GTEST_SKIP() << "English.lng shipped";
  const test::CommandRun r = test::cli({"texts", "--language", "English"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(read_back(r.out).entries(), TextTable().entries());
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  const char* in_err;  // a part of the message on standard error
};

class TextsFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TextsFailureTest, ReportsOnStandardErrorOnly) {
  const test::CommandRun r = test::cli(GetParam().args);
  // Exit code 1 is for a language that cannot be loaded and 2 for a malformed command line, as the
  // cases below set out.
  EXPECT_EQ(r.code, GetParam().code);
  // A failing run writes nothing to standard output, so no partial table reaches a pipe or file.
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(GetParam().in_err), std::string::npos) << r.err;
}

// The last argument names each instance after the name field of its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextsFailureTest,
    ::testing::Values(
        FailureCase{"unknown_language", {"texts", "--language", "Klingon"}, 1, "Klingon.lng"},
        FailureCase{"path_as_language",
                    {"texts", "--language", "../LANGUAGE/Italiano"},
                    1,
                    "no language file"},
        FailureCase{"unknown_option", {"texts", "--bogus"}, 2, "usage: orvendal-cli texts"},
        FailureCase{"language_without_name", {"texts", "--language"}, 2, "needs a NAME"},
        FailureCase{"stray_argument", {"texts", "Italiano"}, 2, "unexpected argument"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TextsCommand, HelpGoesToStandardOutput) {
  // Help exits with 0 and goes to standard output, unlike usage errors, which go to standard error
  // with code 2.
  const test::CommandRun r = test::cli({"texts", "--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("--language NAME"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace orv
