// UTF-16 text (language files, spreadsheet files with a byte-order mark) as UTF-8, converted by
// the C library's iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The UTF-8 form of `bytes`, UTF-16 without its byte-order mark, little- or big-endian. Nothing
// when the bytes are no UTF-16: an odd count, a surrogate without its partner.
std::optional<std::string> utf8_from_utf16(std::string_view bytes, bool big_endian);

}  // namespace orv
