// The shared text forms of the documents: integer and real texts, the KNX enumerations and the
// KNX addresses with their validation and 16-bit encoding. Free functions, no state, no messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// Leading blanks skipped, optional sign, decimal digits or hexadecimal after "$", "x" or "0x";
// nothing may follow; must fit a signed 32-bit integer. Anything else gives `fallback`.
int32_t Text_To_Int(std::string_view text, int32_t fallback);

// The user's decimal separator, "," or "." ("," when it cannot be told).
char Get_Decimal_Separator();

// Converts a real-number text, accepting both "," and "." as the separator. On failure stores
// 1.0 and returns false.
bool Text_To_Real(std::string_view text, char decimal_separator, float& out);

// "WRITE" 128, "READ" 0 (compared upper-cased, untrimmed), else the text as an integer, default 0.
uint16_t Apci_Code(std::string_view text);
// "SYSTEM" 0, "NORMAL" 1, "URGENT" 2, "LOW" 3, anything else 1.
uint8_t Priority_Code(std::string_view text);
// "NONE" 0 ... "FLOAT16 TO INT" 0x7000 (bits 12-14), anything else 0.
uint16_t Format_Code(std::string_view text);

// True when the text holds no ".".
bool Is_Group_Address(std::string_view text);

// 0 when `text` is a valid address of the kind (`group`), 1 when it is not. Callers trim first.
// A two-part individual address ("1.5") is refused.
int Check_KNX_Address(std::string_view text, bool group, bool zero_allowed);

// The 16-bit value of an address text (trimmed here); does not validate.
uint16_t Encode_KNX_Address(std::string_view text, bool group);

// Printed form of a 16-bit address: "A.L.D" for individual, "M/I/S" for group (three levels).
std::string Format_KNX_Address(uint16_t value, bool group);

// Trims blanks and control characters at both ends.
std::string_view trim(std::string_view text);

}  // namespace orv
