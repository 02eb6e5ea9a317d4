// Project files: plain, ZipCrypto- and AES-protected archives built here with libzip; the right
// password opens them, a wrong one is told as wrong, the address style converts the integers, and
// a group key marks the address secured without ever leaving the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ets/group_addresses.h"
#include "ets_test_render.h"
#include "support/ets_fixtures.h"

namespace orv::ets {
namespace {

using test::Protection;

// A secret no output may hold.
constexpr const char* kGroupKey = "QkVTVC1LRVktTkVWRVItU0hPV04=";

const std::string kRanges =
    "<GroupRange Id=\"P-0A1B-0_GR-1\" RangeStart=\"2048\" RangeEnd=\"4095\" Name=\"Lighting\">"
    "<GroupRange Id=\"P-0A1B-0_GR-2\" RangeStart=\"2560\" RangeEnd=\"2815\" Name=\"Ground floor\">"
    "<GroupAddress Id=\"P-0A1B-0_GA-1\" Address=\"2563\" Name=\"Hall ceiling on/off\" "
    "DatapointType=\"DPST-1-1\" />"
    "<GroupAddress Id=\"P-0A1B-0_GA-2\" Address=\"2564\" Name=\"Hall temperature\" "
    "Description=\"north wall\" DatapointType=\"DPST-9-1 DPST-9-1\" />"
    "<GroupAddress Id=\"P-0A1B-0_GA-3\" Address=\"2565\" Name=\"Door lock\" "
    "DatapointType=\"DPT-1\" Key=\"" +
    std::string(kGroupKey) +
    "\" />"
    "<GroupAddress Id=\"P-0A1B-0_GA-4\" Address=\"2566\" Name=\"Spare\" />"
    "<GroupAddress Id=\"P-0A1B-0_GA-5\" Address=\"0\" Name=\"Zero\" />"
    "</GroupRange></GroupRange>";

const std::vector<std::string> kExpected = {"1/2/3|Hall ceiling on/off|Lighting>Ground floor|1.1",
                                            "1/2/4|Hall temperature|Lighting>Ground floor|9.1",
                                            "1/2/5|Door lock|Lighting>Ground floor|1|S",
                                            "1/2/6|Spare|Lighting>Ground floor|-"};

test::ProjectFixture fixture(Protection protection, const std::string& password = "") {
  test::ProjectFixture f;
  f.installation_xml = test::installation_xml(kRanges);
  f.protection = protection;
  f.password = password;
  f.schema = protection == Protection::Aes ? 21 : 20;
  return f;
}

struct OpenCase {
  const char* name;
  Protection protection;
  const char* password;  // the project's
  std::optional<std::string> typed;
  ReadFailure failure;
};

const std::vector<OpenCase> kOpenCases = {
    {"plain", Protection::None, "", std::nullopt, ReadFailure::None},
    {"plain, a password is not needed", Protection::None, "", "anything", ReadFailure::None},
    {"zipcrypto, right password", Protection::ZipCrypto, "Geheim-42", "Geheim-42",
     ReadFailure::None},
    {"zipcrypto, wrong password", Protection::ZipCrypto, "Geheim-42", "geheim-42",
     ReadFailure::WrongPassword},
    {"zipcrypto, no password", Protection::ZipCrypto, "Geheim-42", std::nullopt,
     ReadFailure::PasswordNeeded},
    {"aes, right password", Protection::Aes, "Passwörter€", "Passwörter€", ReadFailure::None},
    {"aes, wrong password", Protection::Aes, "Passwörter€", "Passworter€",
     ReadFailure::WrongPassword},
    {"aes, empty password", Protection::Aes, "Passwörter€", "", ReadFailure::WrongPassword},
    {"aes, no password", Protection::Aes, "Passwörter€", std::nullopt, ReadFailure::PasswordNeeded},
};

class ProjectOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ProjectOpen, PasswordDecides) {
  const OpenCase& c = GetParam();
  const std::string bytes = test::project_bytes(fixture(c.protection, c.password));
  EXPECT_EQ(project_is_protected(bytes), c.protection != Protection::None);
  const ReadResult r = read_project(bytes, c.typed);
  EXPECT_EQ(r.failure, c.failure) << r.message;
  if (c.failure == ReadFailure::None) {
    EXPECT_EQ(render(r.data.addresses), kExpected);
    EXPECT_EQ(render(r.data.skipped), std::vector<std::string>{"bad 0"});
  }
  if (c.failure == ReadFailure::WrongPassword) {
    EXPECT_EQ(r.message, "wrong password");
    EXPECT_TRUE(r.data.addresses.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Protections, ProjectOpen, ::testing::ValuesIn(kOpenCases),
                         case_name<OpenCase>);

// A wrong ZipCrypto password passes the one-byte header check for about one password in 256 and
// fails only later (broken stream or CRC): each of many wrong passwords must say "wrong".
TEST(ProjectPassword, EveryWrongZipCryptoPasswordIsWrongNotDamaged) {
  const std::string bytes = test::project_bytes(fixture(Protection::ZipCrypto, "right"));
  for (int i = 0; i < 600; ++i) {
    const ReadResult r = read_project(bytes, "wrong" + std::to_string(i));
    ASSERT_EQ(r.failure, ReadFailure::WrongPassword) << i << ": " << r.message;
  }
}

TEST(ProjectPassword, DerivedPasswordOfTheNewerProjects) {
  // PBKDF2-HMAC-SHA256 over the password's UTF-16 LE bytes, worked out independently.
  EXPECT_EQ(derived_project_password("Secret1"), "kMOkgumw/rXTOC6dUeLhc2ThJitlc4KFwYMjPO16tqI=");
  EXPECT_EQ(derived_project_password("Passwörter€"),
            "mFjCkhZY8uFvT9TrqUEUVt2FZZyxqd2jGkL42hlqjaY=");
}

TEST(ProjectContent, GroupKeyMarksSecuredAndIsNeverCopied) {
  const ReadResult r = read_project(test::project_bytes(fixture(Protection::None)), std::nullopt);
  ASSERT_TRUE(r.ok()) << r.message;
  for (const GroupAddress& a : r.data.addresses) {
    for (const std::string& text : {a.address, a.name, a.description}) {
      EXPECT_EQ(text.find(kGroupKey), std::string::npos);
    }
  }
  for (const Skipped& s : r.data.skipped) {
    EXPECT_EQ(s.what.find(kGroupKey), std::string::npos);
    EXPECT_EQ(s.detail.find(kGroupKey), std::string::npos);
  }
}

TEST(ProjectContent, AddressStyleConvertsTheIntegers) {
  struct Case {
    const char* style;
    AddressStyle expected;
    const char* text;
  };
  for (const Case& c : {Case{"ThreeLevel", AddressStyle::ThreeLevel, "1/2/3"},
                        Case{"TwoLevel", AddressStyle::TwoLevel, "1/515"},
                        Case{"Free", AddressStyle::Free, "2563"}}) {
    test::ProjectFixture f = fixture(Protection::None);
    f.style = c.style;
    const ReadResult r = read_project(test::project_bytes(f), std::nullopt);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.data.style, c.expected);
    ASSERT_FALSE(r.data.addresses.empty());
    EXPECT_EQ(r.data.addresses[0].address, c.text) << c.style;
    EXPECT_EQ(r.data.addresses[0].value, 2563);
  }
}

TEST(ProjectContent, OlderProjectFileNameAndReadExportDispatch) {
  test::ProjectFixture f = fixture(Protection::ZipCrypto, "pw");
  f.ets4_names = true;
  f.style = "TwoLevel";
  const ReadResult r = read_export(test::project_bytes(f), std::string("pw"));
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.data.style, AddressStyle::TwoLevel);
  ASSERT_EQ(r.data.addresses.size(), 4U);
  EXPECT_EQ(r.data.addresses[0].address, "1/515");
}

TEST(ProjectContent, GeneratedProjectReadsWhole) {
  test::ProjectFixture f;
  f.installation_xml = test::generated_installation(5000);
  const ReadResult r = read_project(test::project_bytes(f), std::nullopt);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.data.addresses.size(), 5000U);
  EXPECT_TRUE(r.data.skipped.empty());
}

TEST(ProjectFailures, DamagedOrForeignArchivesAreUnreadable) {
  const std::string good = test::project_bytes(fixture(Protection::None));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"no project folder", test::zip_bytes({{"readme.txt", "hello", Protection::None, ""}})},
      {"not a zip", std::string("PK\x03\x04garbage", 11)},
      {"installation file not XML",
       [] {
         test::ProjectFixture f = fixture(Protection::None);
         f.installation_xml = "<KNX><Project>";
         return test::project_bytes(f);
       }()},
  };
  for (const Case& c : cases) {
    const ReadResult r = read_project(c.bytes, std::nullopt);
    EXPECT_EQ(r.failure, ReadFailure::Unreadable) << c.name;
    EXPECT_FALSE(r.message.empty()) << c.name;
  }
}

}  // namespace
}  // namespace orv::ets
