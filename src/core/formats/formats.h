// The shared text forms of the documents: integer and real texts, the KNX enumerations and the
// KNX addresses with their validation and 16-bit encoding. Free functions, no state, no messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/texts.h"

namespace orv {

// Leading spaces skipped, optional sign, decimal digits or hexadecimal after "$", "x" or "0x";
// nothing may follow; must fit a signed 32-bit integer. Anything else gives `fallback`.
// A hexadecimal text is a magnitude like a decimal one: "0x7FFFFFFF" is the largest,
// "0x80000000" does not fit, "-0x80000000" is the smallest.
inline int32_t Text_To_Int(std::string_view text, int32_t fallback);

// The same without a fallback: false (value untouched) where Text_To_Int would give its
// fallback. The result goes through a reference: an optional returned from an out-of-line
// function is assembled on the stack in parts and read back whole, which stalls the processor.
bool parse_int32(std::string_view text, int32_t& value);
inline std::optional<int32_t> text_to_int32(std::string_view text) {
  int32_t value = 0;
  if (parse_int32(text, value)) return value;
  return std::nullopt;
}

inline int32_t Text_To_Int(std::string_view text, int32_t fallback) {
  int32_t value = fallback;
  parse_int32(text, value);
  return value;
}

// The user's decimal separator, "," or "." ("," when it cannot be told), from the locale the
// environment names (LC_ALL, LC_NUMERIC, LANG); the process's global locale is not changed.
char Get_Decimal_Separator();

// The separator for a locale's decimal point: its first character when that is "," or ".",
// otherwise ",".
char decimal_separator_from(std::string_view decimal_point);

// Converts a real-number text, accepting both "," and "." as the separator, whatever the
// process's locale: optional sign, digits with an optional fraction, optional exponent, blanks
// around it. Rounded to single precision; a value too small for it becomes 0, one too large
// fails. On failure stores 1.0 and returns false.
bool Text_To_Real(std::string_view text, char decimal_separator, float& out);

// "WRITE" 128, "READ" 0 (compared upper-cased, untrimmed), else the text as an integer, default 0.
uint16_t Apci_Code(std::string_view text);
// "SYSTEM" 0, "NORMAL" 1, "URGENT" 2, "LOW" 3, anything else 1.
uint8_t Priority_Code(std::string_view text);
// "NONE" 0 ... "FLOAT16 TO INT" 0x7000 (bits 12-14), anything else 0.
uint16_t Format_Code(std::string_view text);
// Whether Format_Code knows `text` (any letter case, untrimmed); any other text counts as "NONE".
bool is_format_name(std::string_view text);

// True when the text holds no ".".
bool Is_Group_Address(std::string_view text);

// 0 when `text` is a valid address of the kind (`group`), 1 when it is not. Callers trim first.
// A two-part individual address ("1.5") is refused.
int Check_KNX_Address(std::string_view text, bool group, bool zero_allowed);
// Whether Check_KNX_Address accepts `text` as a group address ("1/2/3", "1/515", "4611").
inline bool is_valid_group_address(std::string_view text, bool zero_allowed) {
  return Check_KNX_Address(text, true, zero_allowed) == 0;
}
// Whether Check_KNX_Address accepts `text` as an individual address ("1.1.200").
inline bool is_valid_individual_address(std::string_view text, bool zero_allowed) {
  return Check_KNX_Address(text, false, zero_allowed) == 0;
}

// The 16-bit value of an address text (trimmed here); does not validate.
uint16_t Encode_KNX_Address(std::string_view text, bool group);

// Printed form of a 16-bit address: "A.L.D" for individual, "M/I/S" for group (three levels).
std::string Format_KNX_Address(uint16_t value, bool group);

// Trims blanks and control characters at both ends.
std::string_view trim(std::string_view text);

// Whether `text` with its ASCII letters upper-cased equals `upper` (already upper case): the
// comparison the readers make of "y", "Write", "coil status" without building the upper-cased
// copy.
inline bool equals_upper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

}  // namespace orv
