// The address check of the Update Device window: whether the remembered gateway address can be
// split into the four octet edits.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// Valid_IP: the text, trimmed, split at its first three dots into four octet texts, each trimmed
// (the fourth is everything after the third dot); valid only when every octet converts with
// Text_To_Int (default 1000) to 0..255. Returns the four octet texts, or nullopt.
std::optional<std::array<std::string, 4>> Valid_IP(std::string_view ip);

}  // namespace orv
