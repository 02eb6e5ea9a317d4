// Valid_IP: which remembered addresses prefill the octet edits, and with which texts.
#include "core/update/valid_ip.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace orv {
namespace {

struct ValidIpCase {
  const char* name;
  const char* text;
  std::optional<std::array<std::string, 4>> expected;
};
// Makes failure output show the case name instead of a byte dump.
void PrintTo(const ValidIpCase& c, std::ostream* os) {
  *os << c.name;
}

class ValidIp : public ::testing::TestWithParam<ValidIpCase> {};

// Valid_IP returns the four octet texts trimmed but otherwise as written, or nullopt when the text
// is refused.
TEST_P(ValidIp, Splits) {
  EXPECT_EQ(Valid_IP(GetParam().text), GetParam().expected);
}

using Octets = std::array<std::string, 4>;

// Each test is named after its case's name field. In texts_kept_as_written, 010, 0x1 and $FF are
// accepted but come back unchanged rather than converted. An octet of 256, a negative or empty
// octet, letters, empty text, or a count other than four are all refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidIp,
    ::testing::Values(
        ValidIpCase{"default_address", "192.168.2.205", Octets{"192", "168", "2", "205"}},
        ValidIpCase{"blanks_trimmed_around_each_octet", " 10 . 0 .0. 7 ",
                    Octets{"10", "0", "0", "7"}},
        ValidIpCase{"texts_kept_as_written", "010.0x1.$FF.0", Octets{"010", "0x1", "$FF", "0"}},
        ValidIpCase{"zeros_and_255", "0.0.0.255", Octets{"0", "0", "0", "255"}},
        ValidIpCase{"three_octets_refused", "192.168.2", std::nullopt},
        ValidIpCase{"octet_of_256_refused", "192.168.2.256", std::nullopt},
        ValidIpCase{"negative_octet_refused", "192.-1.2.5", std::nullopt},
        ValidIpCase{"five_octets_refused", "192.168.2.205.1", std::nullopt},
        ValidIpCase{"empty_octet_refused", "192..2.205", std::nullopt},
        ValidIpCase{"letters_refused", "gateway.local.x.y", std::nullopt},
        ValidIpCase{"empty_text_refused", "", std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace orv
