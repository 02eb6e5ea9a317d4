// Text from outside loses the characters that steer a terminal or split a log line, and nothing
// else.
#include "core/util/control_chars.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

// Each case gives the expected result with line breaks kept and with LineBreaks::Blank, where the
// last case shows CR, LF and tab each becoming one space.
TEST(ControlChars, OnlyControlsGo) {
  struct Case {
    const char* name;
    std::string text;
    std::string kept;   // LineBreaks::Keep
    std::string blank;  // LineBreaks::Blank
  };
  // The escape byte alone goes, so "[31m" stays; the explicit length 9 keeps the embedded NUL a
  // literal would end on; U+009B goes as a whole two-byte sequence while U+00A0, also led by 0xC2,
  // stays.
  const Case cases[] = {
      {"plain text stays", "Hall ceiling on/off", "Hall ceiling on/off", "Hall ceiling on/off"},
      {"UTF-8 stays", "Küche €", "Küche €", "Küche €"},
      {"terminal escape", "red\x1B[31m!", "red[31m!", "red[31m!"},
      {"bell, backspace, NUL, DEL",
       std::string("a\x07"
                   "b\x08"
                   "c\0d\x7F"
                   "e",
                   9),
       "abcde", "abcde"},
      {"C1 control (CSI as UTF-8)",
       "x\xC2\x9B"
       "2Jy",
       "x2Jy", "x2Jy"},
      {"no-break space is no control",
       "a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b"},
      {"line breaks and tab", "one\r\ntwo\tthree\n", "one\r\ntwo\tthree\n", "one  two three "},
      {"a lone lead byte at the end stays", "end\xC2", "end\xC2", "end\xC2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_control_chars(c.text), c.kept) << c.name;
    EXPECT_EQ(without_control_chars(c.text, LineBreaks::Blank), c.blank) << c.name;
  }
}

}  // namespace
}  // namespace orv
