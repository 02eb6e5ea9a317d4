// Small texts written in many places, written once: letter case of ASCII letters (never the
// locale's), a number in hexadecimal, a time in seconds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace orv {

inline char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with its ASCII letters in lower case; every other byte as it is.
inline std::string lower_ascii(std::string text) {
  for (char& c : text)
    c = lower_ascii(c);
  return text;
}

// Whether `a` and `b` are the same text when their ASCII letters are compared without letter case
// ("Coil Status" and "COIL status").
inline bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

// The order of `a` and `b` with their ASCII letters in lower case, byte by byte (unsigned).
inline bool less_ignoring_case(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(lower_ascii(x)) < static_cast<unsigned char>(lower_ascii(y));
  });
}

// "0x" and the upper-case hexadecimal digits of `value`, at least `digits` of them: 0x62000,
// 0x0000ABCD.
inline std::string hex_text(uint32_t value, int digits = 1) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", std::clamp(digits, 1, 8), value);
  return buf;
}

// A time in seconds to a tenth: "2.5 s".
inline std::string seconds_text(double seconds) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.1f s", seconds);
  return buf;
}

}  // namespace orv
