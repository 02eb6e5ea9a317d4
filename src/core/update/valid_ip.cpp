/*
 * Splits a remembered gateway address into the four octet texts of the Update Device window, or
 * gives nullopt when it cannot be split or an octet is out of range.
 */
#include "core/update/valid_ip.h"

#include "core/formats/formats.h"

namespace orv {

std::optional<std::array<std::string, 4>> Valid_IP(std::string_view ip) {
  std::array<std::string, 4> octets;
  std::string_view rest = trim(ip);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    octets[i] = std::string(trim(rest.substr(0, dot)));
    rest = trim(rest.substr(dot + 1));
  }
  // The rest after the third dot is not split again, so any further dots stay in the fourth octet.
  octets[3] = std::string(rest);
  for (const std::string& octet : octets) {
    // Text that does not convert yields the default 1000, which fails the 0..255 check.
    const int32_t value = Text_To_Int(octet, 1000);
    if (value < 0 || value > 255) return std::nullopt;
  }
  return octets;
}

}  // namespace orv
