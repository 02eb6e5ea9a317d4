// The characters a document can carry. XML 1.0 allows tab, line feed, carriage return and the
// characters from U+0020 up, except the surrogates and U+FFFE, U+FFFF; any other character (the
// other control characters) cannot be written into a document, not even as a character reference
// ("&#01;" is not well-formed), so the windows do not accept them as input.
#pragma once

namespace orv {

constexpr bool is_document_char(char32_t c) {
  if (c == 0x09 || c == 0x0A || c == 0x0D) return true;
  if (c < 0x20) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c == 0xFFFE || c == 0xFFFF) return false;
  return c <= 0x10FFFF;
}

}  // namespace orv
