// The words of a command line as orvendal-cli's commands and gateway-sim take them.
#include "core/util/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

// "--product-type", "-o" and "--language NAME" take values, and the word after the space only
// names the value in the "needs a NAME" message; "--all" is the only flag.
CommandArgs parse(const std::vector<std::string>& words) {
  return parse_command_args(words, {"--product-type", "-o", "--language NAME"}, {"--all"});
}

TEST(CommandLine, TakesValuesFlagsAndOperands) {
  const CommandArgs a =
      parse({"DIR", "--product-type", "3", "--language=Italiano", "--all", "-o", "out.bin"});
  EXPECT_EQ(a.error, "");
  EXPECT_EQ(a.positional, std::vector<std::string>{"DIR"});
  // value() returns a pointer that is null when the option was not given, so the assert stops the
  // test before the dereference.
  ASSERT_NE(a.value("--product-type"), nullptr);
  EXPECT_EQ(*a.value("--product-type"), "3");
  EXPECT_EQ(*a.value("--language"), "Italiano");
  EXPECT_EQ(*a.value("-o"), "out.bin");
  EXPECT_TRUE(a.has("--all"));
  EXPECT_FALSE(a.help);
  EXPECT_EQ(a.value("--all"), nullptr) << "a flag has no value";
}

TEST(CommandLine, WordsThatAreNoOptions) {
  // "-" alone, an empty word, and everything after "--" are operands; a value may begin with "-".
  const CommandArgs a = parse({"-", "", "-o", "-x", "--", "--all", "-h"});
  EXPECT_EQ(a.error, "");
  // "-x" is no error because it is the value of -o, and "--" itself is dropped while "--all" and
  // "-h" after it stay operands.
  EXPECT_EQ(a.positional, (std::vector<std::string>{"-", "", "--all", "-h"}));
  EXPECT_EQ(*a.value("-o"), "-x");
  EXPECT_FALSE(a.has("--all"));
  EXPECT_FALSE(a.help);
}

// Either -h or --help sets help, before or after other words.
TEST(CommandLine, HelpAnywhere) {
  EXPECT_TRUE(parse({"DIR", "-h"}).help);
  EXPECT_TRUE(parse({"--help", "--all"}).help);
}

// "--product-type=" gives a value that is present but empty, while a bare "--product-type" at the
// end is an error.
TEST(CommandLine, AnEmptyValueAfterTheEqualsSign) {
  const CommandArgs a = parse({"--product-type="});
  EXPECT_EQ(a.error, "");
  EXPECT_EQ(*a.value("--product-type"), "");
}

// The words to parse and the exact error message they must produce.
struct ErrorCase {
  const char* name;
  std::vector<std::string> words;
  const char* error;
};

class CommandLineErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CommandLineErrors, SaysWhy) {
  EXPECT_EQ(parse(GetParam().words).error, GetParam().error);
}

// Messages are compared whole; "--all=yes", "-o=x" and the single word "--language NAME" are each
// reported as unknown options and are not split into an option and a value.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineErrors,
    ::testing::Values(ErrorCase{"unknown_option", {"DIR", "--bogus"}, "unknown option \"--bogus\""},
                      ErrorCase{"unknown_short_option", {"-x"}, "unknown option \"-x\""},
                      ErrorCase{
                          "value_missing", {"--product-type"}, "--product-type needs a value"},
                      ErrorCase{"named_value_missing", {"--language"}, "--language needs a NAME"},
                      ErrorCase{"value_given_twice",
                                {"--product-type", "3", "--product-type=4"},
                                "--product-type is given twice"},
                      ErrorCase{"flag_with_a_value", {"--all=yes"}, "unknown option \"--all=yes\""},
                      ErrorCase{"equals_on_a_short_option", {"-o=x"}, "unknown option \"-o=x\""},
                      ErrorCase{"the_value_name_is_not_part_of_the_option",
                                {"--language NAME", "x"},
                                "unknown option \"--language NAME\""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace orv
