// Text from outside (a project file's names and descriptions, a gateway's messages) made safe to
// show: the control characters that would steer a terminal, split a log line or hide text in a
// window are taken out before the text goes anywhere.
#pragma once

#include <string>
#include <string_view>

namespace orv {

enum class LineBreaks {
  Keep,   // tab, line feed and carriage return stay (a name written on two lines)
  Blank,  // each of them becomes a blank: one line of a log or a message
};

// `text` without the C0 controls (U+0000..U+001F, apart from what `breaks` keeps), DEL (U+007F)
// and the C1 controls (U+0080..U+009F, as UTF-8 "\xC2\x80".."\xC2\x9F"). Every other byte stays
// as it is: text that is no valid UTF-8 is not repaired here.
std::string without_control_chars(std::string_view text, LineBreaks breaks = LineBreaks::Keep);

}  // namespace orv
