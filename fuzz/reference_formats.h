// The integer and KNX-address conversions as they were before they were made faster, kept
// word for word: fuzz_formats checks that the core's answers never differ from these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/formats/formats.h"

namespace orv::reference {

using orv::trim;

// Declared here because part_value in detail calls it before its definition below.
inline int32_t Text_To_Int(std::string_view text, int32_t fallback);

namespace detail {

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Gives 0 to 15 for a hex digit of either case and -1 for any other character, which Text_To_Int
// treats as a reason to fall back.
inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline bool contains(std::string_view text, char c) {
  return text.find(c) != std::string_view::npos;
}

// An address part: trimmed, converted with `fallback`.
inline int32_t part_value(std::string_view part, int32_t fallback) {
  return Text_To_Int(trim(part), fallback);
}

inline bool in_range(int32_t v, int32_t lo, int32_t hi) {
  return v >= lo && v <= hi;
}

// Splits at the first `sep`: the text before it and the rest after it. `rest` is empty and the
// result false when there is no `sep`.
inline bool cut(std::string_view text, char sep, std::string_view& head, std::string_view& rest) {
  // For example cut("1.2.3", '.') gives head "1" and rest "2.3"; a leading separator gives an
  // empty head, which then converts to the fallback.
  const auto at = text.find(sep);
  if (at == std::string_view::npos) return false;
  head = text.substr(0, at);
  rest = text.substr(at + 1);
  return true;
}

}  // namespace detail

using namespace detail;

// Skips leading spaces only, then an optional sign, then an optional hex prefix "$", "x", "X" or
// "0x"; every later character must be a digit of the base, so a trailing space or letter gives
// `fallback`. For example "-$80000000" is base 16 with magnitude 2^31, equal to the negative
// limit, and returns INT32_MIN.
inline int32_t Text_To_Int(std::string_view text, int32_t fallback) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  // The sign comes before the prefix: "-0x10" is -16, while "0x-10" falls back at the '-'.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }

  // The magnitude may reach 2^31 only for a negative value.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t magnitude = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i) {
    const int d = base == 16 ? hex_value(text[i]) : (is_digit(text[i]) ? text[i] - '0' : -1);
    if (d < 0) return fallback;  // something other than a digit follows
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checked after every digit, so the magnitude never passes 2^31 and the next multiply by 16
    // cannot overflow 64 bits.
    if (magnitude > limit) return fallback;
    ++digits;
  }
  // "", "+", "$" and text of only spaces reach here with no digit.
  if (digits == 0) return fallback;
  const int64_t value =
      negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return static_cast<int32_t>(value);
}

// Returns 0 for valid and 1 for invalid; `zero_allowed` is only consulted for individual
// addresses.
inline int Check_KNX_Address(std::string_view text, bool group, bool zero_allowed) {
  constexpr int kValid = 0;
  constexpr int kInvalid = 1;
  auto plain_number = [&](std::string_view t) {
    // The -1 fallback lies outside 1..65535, so unparsable text is invalid; "0" is invalid here
    // whatever `zero_allowed` says.
    return in_range(Text_To_Int(t, -1), 1, 65535) ? kValid : kInvalid;
  };

  if (!group) {
    if (contains(text, '/')) return kInvalid;
    std::string_view area, rest, line, device;
    if (!cut(text, '.', area, rest)) return plain_number(text);
    // An individual address has three parts; "1.5" is not one.
    if (!cut(rest, '.', line, device)) return kInvalid;
    if (contains(device, '.')) return kInvalid;
    const int32_t a = part_value(area, -1);
    const int32_t l = part_value(line, -1);
    const int32_t d = part_value(device, -1);
    // A part that fails to parse comes back as -1 and fails its range.
    if (!in_range(a, 0, 15) || !in_range(l, 0, 15) || !in_range(d, 0, 255)) return kInvalid;
    if (!zero_allowed && a == 0 && l == 0 && d == 0) return kInvalid;
    return kValid;
  }

  if (contains(text, '.')) return kInvalid;
  std::string_view main_part, rest, middle, sub;
  if (!cut(text, '/', main_part, rest)) return plain_number(text);
  const int32_t m = part_value(main_part, -1);
  // Two-level group form, main/sub: "0/0" is invalid, "0/1" valid.
  if (!cut(rest, '/', middle, sub)) {
    const int32_t s = part_value(rest, -1);
    if (!in_range(m, 0, 31) || !in_range(s, 0, 2047)) return kInvalid;
    return (m == 0 && s == 0) ? kInvalid : kValid;
  }
  // "1/2/3/4" leaves "3/4" as the sub part and is refused.
  if (contains(sub, '/')) return kInvalid;
  const int32_t i = part_value(middle, -1);
  const int32_t s = part_value(sub, -1);
  if (!in_range(m, 0, 31) || !in_range(i, 0, 7) || !in_range(s, 0, 255)) return kInvalid;
  return (m == 0 && i == 0 && s == 0) ? kInvalid : kValid;
}

// Encodes without validating: a part that fails to parse counts as 0. For example "1.2.3" gives
// (1<<12)+(2<<8)+3 = 4611 and group "1/2/3" gives (1<<11)+(2<<8)+3 = 2563.
inline uint16_t Encode_KNX_Address(std::string_view text, bool group) {
  const std::string_view t = trim(text);
  uint32_t value = 0;
  if (!group) {
    std::string_view area, rest, line, device;
    if (!cut(t, '.', area, rest)) {
      value = static_cast<uint32_t>(Text_To_Int(t, 0));
    } else {
      // A text with a single "." is area and device, the line being 0.
      if (!cut(rest, '.', line, device)) {
        // "1.5" encodes as area 1, device 5: (1<<12)+5 = 4101, though Check_KNX_Address refuses
        // it.
        line = {};
        device = rest;
      }
      const auto a = static_cast<uint32_t>(part_value(area, 0));
      const auto l = static_cast<uint32_t>(part_value(line, 0));
      const auto d = static_cast<uint32_t>(part_value(device, 0));
      // The masks keep each part in its own bits, so an area of 17 encodes as 1.
      value = ((a & 0x0Fu) << 12) + ((l & 0x0Fu) << 8) + (d & 0xFFu);
    }
  } else {
    std::string_view main_part, rest, middle, sub;
    if (!cut(t, '/', main_part, rest)) {
      // A plain number is cast and cut to its low 16 bits below, so -1 becomes 0xFFFF.
      value = static_cast<uint32_t>(Text_To_Int(t, 0));
    } else if (!cut(rest, '/', middle, sub)) {
      const auto m = static_cast<uint32_t>(part_value(main_part, 0));
      const auto s = static_cast<uint32_t>(part_value(rest, 0));
      value = ((m & 0x1Fu) << 11) + (s & 0x7FFu);
    } else {
      const auto m = static_cast<uint32_t>(part_value(main_part, 0));
      const auto i = static_cast<uint32_t>(part_value(middle, 0));
      const auto s = static_cast<uint32_t>(part_value(sub, 0));
      value = ((m & 0x1Fu) << 11) + ((i & 0x07u) << 8) + (s & 0xFFu);
    }
  }
  // Keeps only the low 16 bits of a plain number larger than 65535.
  return static_cast<uint16_t>(value & 0xFFFFu);
}

}  // namespace orv::reference
