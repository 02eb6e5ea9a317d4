/*
 * Checks how a version text becomes a number and is compared with the program's own version. It
 * also checks the per-type entries and addresses on the maker's site. Conv_Version takes the part
 * after the first blank, reads one digit, skips the next character whatever it is and reads three
 * more digits. It returns them as one four-digit value, or -1 when the text does not fit.
 * is_newer_version compares a reply against the own version. version_entry, the address builders
 * and maker_site_text are tried on regular types and on types 1001 and 1003.
 */
#include "core/version/version.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

struct ConvCase {
  const char* name;
  const char* text;
  int32_t value;
};

class ConvVersionTable : public ::testing::TestWithParam<ConvCase> {};

// The value is the four digits without the separator: "VER. 1.205" gives 1205 and "VER. 0.000"
// gives 0.
TEST_P(ConvVersionTable, ReadsTheFourDigits) {
  EXPECT_EQ(Conv_Version(GetParam().text), GetParam().value) << GetParam().text;
}

// "A B 1.205" gives -1 because only the first blank splits the text, leaving "B 1.205". A
// two-digit major or a short minor also gives -1, while digits after the fifth character are
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConvVersionTable,
    ::testing::Values(ConvCase{"reply_with_prefix", "VER. 1.205", 1205},
                      ConvCase{"own_version_without_blank", "1.204", 1204},
                      ConvCase{"number_without_prefix", "1.300", 1300},
                      ConvCase{"comma_separator_is_skipped", "VER. 1,300", 1300},
                      ConvCase{"any_separator_is_skipped", "VER. 1x300", 1300},
                      ConvCase{"short_number", "VER. 2.0", -1},
                      ConvCase{"two_digit_major_is_no_number", "VER. 10.100", -1},
                      ConvCase{"blanks_around_the_number", "VER.   1.205  ", 1205},
                      ConvCase{"only_the_first_blank_splits", "A B 1.205", -1},
                      ConvCase{"extra_characters_after_five_ignored", "VER. 1.2059", 1205},
                      ConvCase{"zero_version", "VER. 0.000", 0},
                      ConvCase{"error_page", "<html><body>Server Error</body></html>", -1},
                      ConvCase{"empty", "", -1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

struct ReplyCase {
  const char* name;
  const char* reply;
  bool newer;
};

class CheckDecisionTable : public ::testing::TestWithParam<ReplyCase> {};

// Each row compares against own version 1.204. In this table a reply counts as newer only when it
// reads as more than 1204, so "VER. 1.204" does not, nor do empty, blank, zero or unreadable
// replies.
TEST_P(CheckDecisionTable, AgainstOwnVersion1204) {
  EXPECT_EQ(is_newer_version(GetParam().reply, "1.204"), GetParam().newer) << GetParam().reply;
}

// Replies are accepted in any letter case, with surrounding blanks and with a trailing CR LF, as
// the 0.000 and 1.205 rows show.
INSTANTIATE_TEST_SUITE_P(
    Replies, CheckDecisionTable,
    ::testing::Values(ReplyCase{"newer", "VER. 1.205", true},
                      ReplyCase{"same", "VER. 1.204", false},
                      ReplyCase{"older", "VER. 1.203", false},
                      ReplyCase{"no_version_any_case_and_blanks", "  ver. 0.000 ", false},
                      ReplyCase{"no_version_with_line_end", "VER. 0.000\r\n", false},
                      ReplyCase{"bare_number_newer", "1.300", true},
                      ReplyCase{"trailing_line_end_newer", "VER. 1.205\r\n", true},
                      ReplyCase{"comma_separator_newer", "VER. 1,300", true},
                      ReplyCase{"short_number", "VER. 2.0", false},
                      ReplyCase{"two_digit_major", "VER. 10.100", false},
                      ReplyCase{"empty_reply_failed_request", "", false},
                      ReplyCase{"blank_reply", "   ", false},
                      ReplyCase{"error_page", "<html>404</html>", false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// With an empty own version no reply counts as newer, not even 9.999.
TEST(CheckDecision, WithoutOwnVersionNothingIsNewer) {
  EXPECT_FALSE(is_newer_version("VER. 9.999", ""));
}

// Type 4 has both a software code and a version, and type 25 has a code. Type 1001 has neither,
// and the unknown type 99 has no code.
TEST(VersionEntry, MakerTypesHaveCodeAndVersionTwinsNone) {
  EXPECT_EQ(version_entry(4).sw_code, "CFG-K04");
  EXPECT_EQ(version_entry(4).version, "1.204");
  EXPECT_EQ(version_entry(25).sw_code, "CFG-K25");
  EXPECT_TRUE(version_entry(1001).sw_code.empty());
  EXPECT_TRUE(version_entry(1001).version.empty());
  EXPECT_TRUE(version_entry(99).sw_code.empty());
}

// Each address appends a fixed path to the site. maker_page_url gives the same result whether or
// not the site ends with a slash.
TEST(MakerSite, AddressesOfTypeFour) {
  const std::string site = "http://www.arvelon.example";
  EXPECT_EQ(version_query_url(site, 4),
            "http://www.arvelon.example/home/download/GetversionSW.asp?nomesw=CFG-K04");
  EXPECT_EQ(download_page_url(site, 4),
            "http://www.arvelon.example/Home/download/download.asp#GWK-04");
  EXPECT_EQ(maker_page_url(site, 4), "http://www.arvelon.example/HOME/default.asp?frompg=CFG-K04");
  EXPECT_EQ(maker_page_url(site + "/", 4),
            "http://www.arvelon.example/HOME/default.asp?frompg=CFG-K04");
}

// Type 1003 has no maker page, so its page address is empty. Its version query ends with an empty
// code, and its download anchor is the one type 1 uses.
TEST(MakerSite, TwinsHaveNoPageAnEmptyQueryAndTheDownloadAnchorOfTypeOne) {
  const std::string site = "http://127.0.0.1:8080";
  EXPECT_FALSE(has_maker_page(1003));
  EXPECT_EQ(maker_page_url(site, 1003), "");
  EXPECT_EQ(version_query_url(site, 1003),
            "http://127.0.0.1:8080/home/download/GetversionSW.asp?nomesw=");
  EXPECT_EQ(download_page_url(site, 1003),
            "http://127.0.0.1:8080/Home/download/download.asp#GWK-01");
  EXPECT_EQ(download_page_url(site, 3), "http://127.0.0.1:8080/Home/download/download.asp#GWK-03");
}

// The shown text drops the scheme, a trailing slash and any path, and keeps the port.
TEST(MakerSite, ShownTextIsTheHost) {
  EXPECT_EQ(maker_site_text("http://www.arvelon.example"), "www.arvelon.example");
  EXPECT_EQ(maker_site_text("http://127.0.0.1:8080/"), "127.0.0.1:8080");
  EXPECT_EQ(maker_site_text("www.arvelon.example/x"), "www.arvelon.example");
}

}  // namespace
}  // namespace orv
