/*
 * Tests Text_To_Real, Get_Decimal_Separator and decimal_separator_from. Text_To_Real accepts a
 * point or a comma as the decimal mark whichever separator is passed, and rounds to single
 * precision. On refusal it returns false and stores 1.0 in its output. The locale tests show that
 * the conversion ignores the global C++ locale. The separator tests set LC_ALL and LOCPATH through
 * ScopedEnv to show that Get_Decimal_Separator follows the environment's locale, gives a comma
 * when that locale cannot be loaded, and leaves the process locale as it was.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <optional>
#include <string>

#include "core/formats/formats.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

std::string row_name(std::string name) {
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

struct RealCase {
  const char* name;
  std::string text;
  char separator;
  std::optional<float> expected;  // nothing: the text is refused
};

class TextToRealTest : public ::testing::TestWithParam<RealCase> {};

TEST_P(TextToRealTest, Converts) {
  const RealCase& c = GetParam();
  // Preset to a value that no row expects, so a call that never writes out fails in both branches.
  float out = -123.0f;
  const bool ok = Text_To_Real(c.text, c.separator, out);
  if (c.expected) {
    EXPECT_TRUE(ok) << "text \"" << c.text << "\"";
    EXPECT_EQ(out, *c.expected) << "text \"" << c.text << "\"";
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared separately for the
    // negative-zero and underflow rows.
    EXPECT_EQ(std::signbit(out), std::signbit(*c.expected));
  } else {
    EXPECT_FALSE(ok) << "text \"" << c.text << "\" gave " << out;
    EXPECT_EQ(out, 1.0f) << "a refused text stores 1.0";
  }
}

// Rows with std::nullopt expect a refusal. Underflow goes to zero and keeps its sign. Overflow,
// infinities, NaN, hexadecimal forms and any trailing text are refused. 16777217 becomes 16777216
// because 2^24+1 has no exact single-precision value.
const RealCase kRealCases[] = {
    // Either separator is read, whatever the user's one is.
    {"point with comma separator", "2.5", ',', 2.5f},
    {"comma with comma separator", "2,5", ',', 2.5f},
    {"comma with point separator", "2,5", '.', 2.5f},
    {"point with point separator", "2.5", '.', 2.5f},
    {"integer", "42", ',', 42.0f},
    {"negative", "-2.5", ',', -2.5f},
    {"negative zero", "-0", ',', -0.0f},
    {"plus sign", "+3,25", ',', 3.25f},
    {"no integer part", ".5", '.', 0.5f},
    {"no fraction digits", "5.", '.', 5.0f},
    {"blanks around", "  1,5  ", ',', 1.5f},
    {"tabs and newline around", "\t1.5\r\n", '.', 1.5f},
    {"exponent", "1e3", ',', 1000.0f},
    {"capital exponent with sign", "1,5E-2", ',', 0.015f},
    {"exponent plus", "2e+2", '.', 200.0f},
    {"exponent with leading zeros", "1e007", '.', 1e7f},
    {"rounded to single precision", "16777217", '.', 16777216.0f},
    {"tenth is the nearest single", "0.1", '.', 0.1f},
    {"largest single", "3.4028235e38", '.', FLT_MAX},
    {"below the smallest single becomes zero", "1e-50", '.', 0.0f},
    {"huge negative exponent becomes zero", "1e-99999999999999999999", '.', 0.0f},
    {"subnormal single", "1e-40", '.', 1e-40f},
    {"negative underflow keeps its sign", "-1e-50", '.', -0.0f},
    // Refused
    {"empty", "", ',', std::nullopt},
    {"blanks only", "   ", ',', std::nullopt},
    {"word", "abc", ',', std::nullopt},
    {"number then word", "1.5abc", ',', std::nullopt},
    {"two separators", "1.2.3", ',', std::nullopt},
    {"thousands separator", "1,000.5", '.', std::nullopt},
    {"blank inside", "1 000", ',', std::nullopt},
    {"blank after sign", "- 1", ',', std::nullopt},
    {"two signs", "+-1", ',', std::nullopt},
    {"separator alone", ",", ',', std::nullopt},
    {"sign alone", "-", ',', std::nullopt},
    {"exponent without digits", "1e", ',', std::nullopt},
    {"exponent sign without digits", "1e+", ',', std::nullopt},
    {"exponent alone", "e5", ',', std::nullopt},
    {"fractional exponent", "1e2.5", '.', std::nullopt},
    {"hexadecimal", "0x1p3", '.', std::nullopt},
    {"dollar hexadecimal", "$10", '.', std::nullopt},
    {"inf", "inf", '.', std::nullopt},
    {"infinity", "-Infinity", '.', std::nullopt},
    {"nan", "NaN", '.', std::nullopt},
    {"overflow", "1e39", '.', std::nullopt},
    {"negative overflow", "-3.5e38", '.', std::nullopt},
    {"huge exponent", "1e99999999999999999999", '.', std::nullopt},
    {"many digits overflow", std::string(60, '9'), '.', std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Formats, TextToRealTest, ::testing::ValuesIn(kRealCases),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

// A locale whose decimal point is a comma, to show the conversion does not use the global one.
struct CommaPoint : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(TextToReal, DoesNotDependOnTheGlobalLocale) {
  // std::locale::global returns the previous global locale, which is kept here for the restore.
  // The new facet is owned by the locale built around it.
  const std::locale before =
      std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  float out = 0;
  const bool point_ok = Text_To_Real("2.5", ',', out);
  // Each result is copied out before the next call writes to out again.
  const float point_value = out;
  const bool comma_ok = Text_To_Real("2,5", '.', out);
  const float comma_value = out;
  std::locale::global(before);
  EXPECT_TRUE(point_ok);
  EXPECT_EQ(point_value, 2.5f);
  EXPECT_TRUE(comma_ok);
  EXPECT_EQ(comma_value, 2.5f);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is read before it is overwritten. A variable that was unset stays an empty
  // optional, so the destructor unsets it instead of setting it to an empty string.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DecimalSeparator, PointFromTheCLocale) {
  ScopedEnv all("LC_ALL", "C");
  EXPECT_EQ(Get_Decimal_Separator(), '.');
}

TEST(DecimalSeparator, CommaWhenTheLocaleCannotBeLoaded) {
  // A locale name that matches nothing installed makes loading fail, which takes the comma
  // fallback.
  ScopedEnv all("LC_ALL", "xx_NOWHERE.bogus");
  EXPECT_EQ(Get_Decimal_Separator(), ',');
}

// A locale whose decimal point is a comma: an installed one, or one compiled into a temporary
// folder with the system's localedef and found through LOCPATH.
TEST(DecimalSeparator, CommaFromAGermanLocale) {
  // Installed locales are tried first. The first one std::locale can build is used and the test
  // returns; only when none exists is a locale compiled.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "it_IT.UTF-8", "it_IT.utf8"}) {
    try {
      // std::locale throws for a name it cannot load, so a throw means this locale is not
      // installed.
      std::locale probe(name);
    } catch (...) {
      continue;
    }
    ScopedEnv all("LC_ALL", name);
    EXPECT_EQ(Get_Decimal_Separator(), ',') << name;
    return;
  }
  test::TempDir dir;
  // localedef compiles the de_DE source into the temporary folder with its output discarded. A
  // nonzero status skips the test instead of failing it.
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (dir.path() / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    GTEST_SKIP() << "no locale with a decimal comma is installed and localedef cannot make one";
  }
  // LOCPATH points the C library at the temporary folder, so that LC_ALL can name the locale
  // compiled there.
  ScopedEnv locpath("LOCPATH", dir.path().c_str());
  ScopedEnv all("LC_ALL", "de_DE.UTF-8");
  // Run in a child process: the C library keeps (and never frees) its copy of LOCPATH once it
  // has loaded a locale through it, which the leak checker would otherwise report.
  EXPECT_EXIT(std::_Exit(Get_Decimal_Separator() == ',' ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(DecimalSeparator, LeavesTheProcessLocaleAlone) {
  // Both locales are saved as strings, because the pointer setlocale returns can be overwritten by
  // later calls.
  const std::string c_before = std::setlocale(LC_NUMERIC, nullptr);
  const std::string cpp_before = std::locale().name();
  // C.UTF-8 is set only in the environment; the checks show the function does not install it in
  // the process.
  ScopedEnv all("LC_ALL", "C.UTF-8");
  (void)Get_Decimal_Separator();
  EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), c_before);
  EXPECT_EQ(std::locale().name(), cpp_before);
}

struct SeparatorCase {
  const char* name;
  std::string decimal_point;
  char expected;
};

class DecimalSeparatorFromTest : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(DecimalSeparatorFromTest, OnlyCommaOrPoint) {
  EXPECT_EQ(decimal_separator_from(GetParam().decimal_point), GetParam().expected);
}

// Only a point as the first character gives a point. Anything else gives a comma, the empty text
// and multi-byte text included.
const SeparatorCase kSeparatorCases[] = {
    {"comma", ",", ','},
    {"point", ".", '.'},
    {"empty gives comma", "", ','},
    {"semicolon gives comma", ";", ','},
    {"arabic decimal separator gives comma", "\xd9\xab", ','},
    {"first character counts", ".,", '.'},
};

INSTANTIATE_TEST_SUITE_P(Formats, DecimalSeparatorFromTest, ::testing::ValuesIn(kSeparatorCases),
                         [](const auto& param_info) { return row_name(param_info.param.name); });

}  // namespace
}  // namespace orv
