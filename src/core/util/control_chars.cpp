/*
 * Copies the text byte by byte, dropping C0 controls, DEL and two-byte C1 sequences, and keeping
 * or blanking tab, line feed and carriage return.
 */
#include "core/util/control_chars.h"

namespace orv {

namespace {

bool is_break(char c) {
  return c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

std::string without_control_chars(std::string_view text, LineBreaks breaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (is_break(text[i])) {
      out += breaks == LineBreaks::Keep ? text[i] : ' ';
    } else if (b < 0x20 || b == 0x7F) {
      continue;
    } else if (b == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      ++i;  // a C1 control: both bytes go
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace orv
