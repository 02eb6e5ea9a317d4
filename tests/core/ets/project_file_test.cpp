// Project files: plain, ZipCrypto- and AES-protected archives built here with libzip; the right
// password opens them, a wrong one is told as wrong, the address style converts the integers, and
// a group key marks the address secured without ever leaving the reader.
#include <gtest/gtest.h>

#include <atomic>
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

// The ranges are given as integers. Lighting covers 2048 to 4095 (main group 1 in three levels),
// and Ground floor covers 2560 to 2815 (1/2/0 to 1/2/255), so 2563 to 2566 read as 1/2/3 to 1/2/6.
// The Key attribute marks Door lock secured, Spare has no type, and address 0 ends up as a
// finding.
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

// The doubled "DPST-9-1 DPST-9-1" gives a single 9.1. The Zero address is absent here and appears
// only as the one finding.
const std::vector<std::string> kExpected = {"1/2/3|Hall ceiling on/off|Lighting>Ground floor|1.1",
                                            "1/2/4|Hall temperature|Lighting>Ground floor|9.1",
                                            "1/2/5|Door lock|Lighting>Ground floor|1|S",
                                            "1/2/6|Spare|Lighting>Ground floor|-"};

// Every fixture holds the same installation; only the archive protection, the password and the
// schema number vary.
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

// Each wrong password differs from the right one only in one letter's case or accent. A password
// given to a plain project is ignored, an empty one for AES counts as wrong, and none at all asks
// for one.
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
  // Protection is judged from the archive bytes alone, with no password.
  EXPECT_EQ(project_is_protected(bytes), c.protection != Protection::None);
  const ReadResult r = read_project(bytes, c.typed);
  EXPECT_EQ(r.failure, c.failure) << r.message;
  if (c.failure == ReadFailure::None) {
    EXPECT_EQ(render_addresses(r.data), kExpected);
    EXPECT_EQ(render(r.data.skipped), std::vector<std::string>{"bad 0"});
  }
  // A wrong password gives the fixed message and no partial list of addresses.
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
  // At one in 256, 600 wrong passwords can be expected to include about two that pass the header
  // check, so the later failures are reached too.
  for (int i = 0; i < 600; ++i) {
    const ReadResult r = read_project(bytes, "wrong" + std::to_string(i));
    ASSERT_EQ(r.failure, ReadFailure::WrongPassword) << i << ": " << r.message;
  }
}

TEST(ProjectPassword, DerivedPasswordOfTheNewerProjects) {
  // PBKDF2-HMAC-SHA256 over the password's UTF-16 LE bytes, worked out independently.
  EXPECT_EQ(derived_project_password("Secret1"), "kMBzsrcv/dIDHC8cBrWbu9HcNyjhw6HWfCDvLG11tyO=");
  EXPECT_EQ(derived_project_password("Passwörter€"),
            "mFjCkhZY8uFvT9TrqUEUVt2FZZyxqd2jGkL42hlqjaY=");
}

// Door lock carries the key in the file, yet no address text and no finding may hold it.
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
  // The same integer 2563 becomes 1/2/3, 1/515 (its low 11 bits) or 2563 according to the
  // project's style, while `value` stays the integer.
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
  // ets4_names builds the archive with the older entry names. read_export gets only bytes and a
  // password, and must still read it as a project.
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
  // All 5000 generated addresses must be read, with no finding.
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
  // "not a zip" is the 4-byte zip local-header signature followed by garbage, 11 bytes in all. The
  // last case is a valid archive whose installation XML breaks off. Every case must fail as
  // Unreadable with a message.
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

// The window's Cancel: the reading stops between two pieces of an entry.
TEST(ProjectContent, CancelStopsTheReading) {
  // With Cancel already set, the reading stops before any address. Once it is cleared, the same
  // bytes read whole.
  std::atomic<bool> cancel{true};
  const ReadResult r =
      read_export(test::project_bytes(fixture(Protection::None)), std::nullopt, &cancel);
  EXPECT_EQ(r.failure, ReadFailure::Cancelled);
  EXPECT_TRUE(r.data.addresses.empty());
  cancel = false;
  EXPECT_TRUE(
      read_export(test::project_bytes(fixture(Protection::None)), std::nullopt, &cancel).ok());
}

// A stranger's file is bounded by ProjectLimits: each limit refuses the file and names itself.
TEST(ProjectLimitsTest, EachLimitRefusesAndSaysWhich) {
  test::ProjectFixture big = fixture(Protection::None);
  big.installation_xml = test::generated_installation(2000);  // about 600 KB unpacked
  // Two megabytes of blanks pack about a thousand times.
  test::ProjectFixture bomb = fixture(Protection::None);
  // The blanks sit inside an XML comment, so the file stays valid but packs far beyond the default
  // ratio; 2 << 20 is 2,097,152 bytes.
  bomb.installation_xml =
      test::installation_xml(kRanges + "<!--" + std::string(std::size_t{2} << 20, ' ') + "-->");
  test::ProjectFixture protected_big = big;
  protected_big.protection = Protection::ZipCrypto;
  protected_big.password = "pw";
  struct Case {
    const char* name;
    const test::ProjectFixture* project;
    ProjectLimits limits;
    std::string says;  // empty: read whole
  };
  // Builds limits from a byte bound per entry, a byte bound over all entries, an entry count and
  // an unpacked-to-packed ratio.
  auto limits = [](std::uint64_t entry, std::uint64_t total, int entries, std::uint64_t ratio) {
    ProjectLimits l;
    l.entry_bytes = entry;
    l.total_bytes = total;
    l.entries = entries;
    l.ratio = ratio;
    return l;
  };
  // Each case sets the limit under test low and leaves the byte and entry limits it does not test
  // at 1 << 30 bytes or 20 entries, so the refusal can only come from that one. The ratio case
  // uses the defaults, and its message shows a ratio of 200.
  const std::vector<Case> cases = {
      {"the defaults let a project through", &big, {}, ""},
      {"bytes of one entry", &big, limits(100000, 1U << 30, 20, 200),
       "0.xml unpacks to more than 100000 bytes (the limit for one entry)"},
      {"bytes of all entries", &big, limits(1U << 30, 300000, 20, 200),
       "unpack to more than 300000 bytes (the limit for one project file)"},
      {"a protected project is bounded alike", &protected_big, limits(1U << 30, 50000, 20, 200),
       "unpack to more than 50000 bytes (the limit for one project file)"},
      {"entries read", &big, limits(1U << 30, 1U << 30, 1, 200),
       "it has more than 1 entries to read (the limit for one project file)"},
      {"ratio of unpacked to packed bytes", &bomb, {}, "0.xml unpacks to more than 200 times"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets the password "pw"; the unprotected fixtures ignore it.
    const ReadResult r = read_project(test::project_bytes(*c.project), std::string("pw"),
                                      PasswordForm::Typed, c.limits);
    if (c.says.empty()) {
      ASSERT_TRUE(r.ok()) << r.message;
      EXPECT_EQ(r.data.addresses.size(), 2000U);
      continue;
    }
    EXPECT_EQ(r.failure, ReadFailure::Unreadable);
    // A refusal is an Unreadable failure whose message starts with the fixed prefix and names the
    // limit, and no address is returned.
    EXPECT_TRUE(r.message.starts_with("the project file is refused: ")) << r.message;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
    EXPECT_TRUE(r.data.addresses.empty());
  }
}

// Only the GroupAddresses elements are parsed; a file where they cannot be parsed alone is read
// whole from a fresh copy. Either way every installation counts.
TEST(ProjectContent, InstallationFilesOfEveryShape) {
  // One range with one address each; the integers 1 and 2 read as 0/0/1 and 0/0/2.
  const std::string a1 =
      "<GroupRange Name=\"One\"><GroupAddress Address=\"1\" Name=\"First\" "
      "DatapointType=\"DPST-1-1\" /></GroupRange>";
  const std::string a2 =
      "<GroupRange Name=\"Two\"><GroupAddress Address=\"2\" Name=\"Second\" "
      "DatapointType=\"DPST-1-1\" /></GroupRange>";
  // Builds one installation whose element names can all carry a namespace prefix such as "k:".
  auto installation = [](const std::string& ranges, const std::string& prefix = "") {
    return "<" + prefix + "Installation Name=\"\"><" + prefix + "Topology />" + "<" + prefix +
           "GroupAddresses><" + prefix + "GroupRanges>" + ranges + "</" + prefix +
           "GroupRanges></" + prefix + "GroupAddresses></" + prefix + "Installation>";
  };
  auto file = [](const std::string& installations, const std::string& root = "KNX",
                 const std::string& attributes = "") {
    return "<?xml version=\"1.0\"?><" + root + attributes + "><Project><Installations>" +
           installations + "</Installations></Project></" + root + ">";
  };
  struct Case {
    const char* name;
    std::string xml;
    std::vector<std::string> addresses;
  };
  // Each shape must give its addresses in file order with their range names. In the third, the
  // comment holds a closing GroupAddresses tag before the real one.
  const std::vector<Case> cases = {
      {"two installations",
       file(installation(a1) + installation(a2)),
       {"0/0/1|First|One|1.1", "0/0/2|Second|Two|1.1"}},
      {"a stray closing tag outside the group addresses",
       file(installation(a1) + "</Stray>" + installation(a2)),
       {"0/0/1|First|One|1.1", "0/0/2|Second|Two|1.1"}},
      {"a closing tag in a comment: the whole file, parsed from a fresh copy",
       file("<Installation><GroupAddresses><!-- </GroupAddresses> --><GroupRanges>" + a1 +
            "</GroupRanges></GroupAddresses></Installation>" + installation(a2)),
       {"0/0/1|First|One|1.1", "0/0/2|Second|Two|1.1"}},
      {"prefixed names: the whole file",
       "<k:KNX xmlns:k=\"http://knx.org/xml/project/20\"><k:Project><k:Installations>" +
           installation("<k:GroupRange Name=\"One\"><k:GroupAddress Address=\"1\" Name=\"First\" "
                        "DatapointType=\"DPST-1-1\" /></k:GroupRange>",
                        "k:") +
           "</k:Installations></k:Project></k:KNX>",
       {"0/0/1|First|One|1.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ProjectFixture f = fixture(Protection::None);
    f.installation_xml = c.xml;
    const ReadResult r = read_project(test::project_bytes(f), std::nullopt);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(render_addresses(r.data), c.addresses);
  }
}

// Ranges nested a hundred thousand deep: read without recursion, each range once.
TEST(ProjectContent, RangesNestedDeepAreReadWithoutRecursion) {
  // 100000 GroupRange elements, each opened inside the last, with one address at the bottom and
  // one after the last closing tag.
  constexpr int kDepth = 100000;
  std::string ranges;
  for (int i = 0; i < kDepth; ++i)
    ranges += "<GroupRange Name=\"R\">";
  ranges += "<GroupAddress Address=\"7\" Name=\"Deep\" DatapointType=\"DPST-1-1\" />";
  for (int i = 0; i < kDepth; ++i)
    ranges += "</GroupRange>";
  ranges += "<GroupAddress Address=\"8\" Name=\"Top\" DatapointType=\"DPST-1-1\" />";
  test::ProjectFixture f = fixture(Protection::None);
  f.installation_xml = test::installation_xml(ranges);
  ProjectLimits limits;
  limits.ratio = 2000;  // the same tag again and again packs more than any real project
  const ReadResult r =
      read_project(test::project_bytes(f), std::nullopt, PasswordForm::Typed, limits);
  ASSERT_TRUE(r.ok()) << r.message;
  // Deep lies under every range, so its path has kDepth names; Top lies outside them all, so its
  // range is -1.
  ASSERT_EQ(r.data.addresses.size(), 2U);
  EXPECT_EQ(r.data.ranges.size(), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(range_names(r.data.ranges, r.data.addresses[0]).size(),
            static_cast<std::size_t>(kDepth));
  EXPECT_EQ(r.data.addresses[1].range, -1);
}

// An AES entry checks the password before its first byte: damage found after that check is
// damage, not a wrong password, and the window stops asking for one.
TEST(ProjectPassword, DamagedAesProjectIsDamagedNotWrongPassword) {
  const std::string password = "Passwörter€";
  // The inner entries are encrypted with the password derived from the typed one, as in the newer
  // projects.
  const std::string zip_password = derived_project_password(password);
  std::string inner =
      test::zip_bytes({{"project.xml", "<KNX><Project><ProjectInformation /></Project></KNX>",
                        Protection::Aes, zip_password},
                       {"0.xml", test::installation_xml(kRanges), Protection::Aes, zip_password}});
  // After 0.xml's local header (30 bytes, the name, the extra fields) come the salt (16 bytes) and
  // the password verifier (2): a byte of the encrypted data 20 bytes further on is flipped.
  const std::size_t name = inner.find("0.xml");
  ASSERT_NE(name, std::string::npos);
  ASSERT_GE(name, 30U);
  const std::size_t header = name - 30;
  // Reads a little-endian 16-bit field. Offsets 26 and 28 of a local header hold the lengths of
  // the name and of the extra fields.
  auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(inner[at])) |
           static_cast<std::size_t>(static_cast<unsigned char>(inner[at + 1])) << 8;
  };
  const std::size_t data = header + 30 + u16(header + 26) + u16(header + 28);
  // XOR with 0x55 changes one encrypted byte while the salt and verifier stay intact, so the right
  // password passes the check and the damage is found later.
  inner[data + 16 + 2 + 20] = static_cast<char>(inner[data + 16 + 2 + 20] ^ 0x55);
  // The damaged inner archive is wrapped, unprotected, in an outer archive named like a project.
  const std::string bytes = test::zip_bytes({{"P-0A1B.zip", inner, Protection::None, ""}});
  const ReadResult right = read_project(bytes, password);
  EXPECT_EQ(right.failure, ReadFailure::Unreadable) << right.message;
  EXPECT_TRUE(right.message.starts_with("damaged archive: ")) << right.message;
  // With a wrong password the verifier check fails first, so the answer is WrongPassword, not
  // damage.
  EXPECT_EQ(read_project(bytes, std::string("wrong")).failure, ReadFailure::WrongPassword);
}

// Text from the file reaches terminals and windows: its control characters are taken out.
TEST(ProjectContent, ControlCharactersOfNamesAreTakenOut) {
  test::ProjectFixture f = fixture(Protection::None);
  // &#x1B;, &#x07;, &#x9B; and &#x08; are escape, bell, the C1 control CSI and backspace. Each is
  // removed and the visible characters around it stay, so "Na&#x1B;]0;title&#x07;me" becomes
  // "Na]0;titleme".
  f.installation_xml = test::installation_xml(
      "<GroupRange Name=\"Ran&#x1B;[2Jge\"><GroupAddress Address=\"1\" "
      "Name=\"Na&#x1B;]0;title&#x07;me\" Description=\"De&#x9B;sc\" DatapointType=\"DPST-1-1\" />"
      "<GroupAddress Address=\"0\" Name=\"Ba&#x08;d\" /></GroupRange>");
  const ReadResult r = read_project(test::project_bytes(f), std::nullopt);
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(r.data.addresses.size(), 1U);
  EXPECT_EQ(render_addresses(r.data), std::vector<std::string>{"0/0/1|Na]0;titleme|Ran[2Jge|1.1"});
  EXPECT_EQ(r.data.addresses[0].description, "Desc");
  // Address 0 is still reported, with its name cleaned to "Bad".
  ASSERT_EQ(r.data.skipped.size(), 1U);
  EXPECT_EQ(r.data.skipped[0].what, "Bad");
}

}  // namespace
}  // namespace orv::ets
