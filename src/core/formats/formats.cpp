#include "core/formats/formats.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>
#include <system_error>

namespace orv {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool contains(std::string_view text, char c) {
  return text.find(c) != std::string_view::npos;
}

// An address part: trimmed, converted with `fallback`.
int32_t part_value(std::string_view part, int32_t fallback) {
  return Text_To_Int(trim(part), fallback);
}

bool in_range(int32_t v, int32_t lo, int32_t hi) {
  return v >= lo && v <= hi;
}

// Splits at the first `sep`: the text before it and the rest after it. `rest` is empty and the
// result false when there is no `sep`.
bool cut(std::string_view text, char sep, std::string_view& head, std::string_view& rest) {
  const auto at = text.find(sep);
  if (at == std::string_view::npos) return false;
  head = text.substr(0, at);
  rest = text.substr(at + 1);
  return true;
}

// Position of the leading significant digit as a power of ten, from a real-number text already
// known to be well formed (digits, at most one '.', optional exponent). Only its sign is used,
// to tell an overflow from an underflow, so the exponent saturates.
long long decimal_magnitude(std::string_view text) {
  size_t i = 0;
  long long int_digits = 0;  // significant digits before the point
  long long leading_zeros_after_point = 0;
  bool seen_significant = false;
  while (i < text.size() && is_digit(text[i])) {
    if (text[i] != '0' || seen_significant) {
      seen_significant = true;
      ++int_digits;
    }
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) {
      if (!seen_significant) {
        if (text[i] == '0') {
          ++leading_zeros_after_point;
        } else {
          seen_significant = true;
        }
      }
      ++i;
    }
  }
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr long long kCap = 1000000000LL;
    while (i < text.size() && is_digit(text[i])) {
      if (exponent < kCap) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negative) exponent = -exponent;
  }
  const long long lead = int_digits > 0 ? int_digits - 1 : -(leading_zeros_after_point + 1);
  return lead + exponent;
}

// Whether `text` is digits with an optional '.' and fraction (at least one digit in all) and an
// optional exponent with at least one digit. No sign, no blanks.
bool is_real_body(std::string_view text) {
  size_t i = 0;
  size_t digits = 0;
  while (i < text.size() && is_digit(text[i]))
    ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i]))
      ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < text.size() && is_digit(text[i]))
      ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == text.size();
}

}  // namespace

std::string_view trim(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

int32_t Text_To_Int(std::string_view text, int32_t fallback) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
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
    if (magnitude > limit) return fallback;
    ++digits;
  }
  if (digits == 0) return fallback;
  const int64_t value =
      negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return static_cast<int32_t>(value);
}

char decimal_separator_from(std::string_view decimal_point) {
  if (!decimal_point.empty() && (decimal_point.front() == ',' || decimal_point.front() == '.')) {
    return decimal_point.front();
  }
  return ',';
}

char Get_Decimal_Separator() {
  // The user's locale as the environment names it; the process's global locale is not touched.
  try {
    const std::locale user("");
    const char point = std::use_facet<std::numpunct<char>>(user).decimal_point();
    return decimal_separator_from(std::string_view(&point, 1));
  } catch (...) {
    return ',';
  }
}

bool Text_To_Real(std::string_view text, char /*decimal_separator*/, float& out) {
  // Both "," and "." are read as the decimal point: with "." every "," is taken for ".", with
  // any other separator every "." is taken for it, which comes to the same thing.
  std::string body(trim(text));
  for (char& c : body) {
    if (c == ',') c = '.';
  }
  bool negative = false;
  std::string_view rest(body);
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (!is_real_body(rest)) {
    out = 1.0f;
    return false;
  }

  float value = 0.0f;
  const auto r =
      std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (decimal_magnitude(rest) > 0) {
      out = 1.0f;  // too large for a single-precision value
      return false;
    }
    // Too small: the nearest single-precision value, down to zero.
    double wide = 0.0;
    const auto rd =
        std::from_chars(rest.data(), rest.data() + rest.size(), wide, std::chars_format::general);
    value = rd.ec == std::errc{} ? static_cast<float>(wide) : 0.0f;
  } else if (r.ec != std::errc{} || r.ptr != rest.data() + rest.size()) {
    out = 1.0f;
    return false;
  }
  if (!std::isfinite(value)) {
    out = 1.0f;
    return false;
  }
  out = negative ? -value : value;
  return true;
}

uint16_t Apci_Code(std::string_view text) {
  const std::string up = upper_ascii(text);
  if (up == "WRITE") return 0x80;
  if (up == "READ") return 0;
  return static_cast<uint16_t>(static_cast<uint32_t>(Text_To_Int(text, 0)) & 0xFFFFu);
}

uint8_t Priority_Code(std::string_view text) {
  const std::string up = upper_ascii(text);
  if (up == "SYSTEM") return 0;
  if (up == "NORMAL") return 1;
  if (up == "URGENT") return 2;
  if (up == "LOW") return 3;
  return 1;
}

uint16_t Format_Code(std::string_view text) {
  struct Entry {
    std::string_view name;
    uint16_t code;
  };
  static constexpr Entry kFormats[] = {
      {"NONE", 0x0000},
      {"SWAP16", 0x1000},
      {"SWAP32", 0x2000},
      {"SWAP ALL", 0x3000},
      {"INT TO FLOAT", 0x4000},
      {"FLOAT TO INT", 0x5000},
      {"FLOAT16 TO FLOAT32", 0x6000},
      {"FLOAT16 TO INT", 0x7000},
  };
  const std::string up = upper_ascii(text);
  for (const auto& e : kFormats) {
    if (up == e.name) return e.code;
  }
  return 0;
}

bool Is_Group_Address(std::string_view text) {
  return !contains(text, '.');
}

int Check_KNX_Address(std::string_view text, bool group, bool zero_allowed) {
  constexpr int kValid = 0;
  constexpr int kInvalid = 1;
  auto plain_number = [&](std::string_view t) {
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
    if (!in_range(a, 0, 15) || !in_range(l, 0, 15) || !in_range(d, 0, 255)) return kInvalid;
    if (!zero_allowed && a == 0 && l == 0 && d == 0) return kInvalid;
    return kValid;
  }

  if (contains(text, '.')) return kInvalid;
  std::string_view main_part, rest, middle, sub;
  if (!cut(text, '/', main_part, rest)) return plain_number(text);
  const int32_t m = part_value(main_part, -1);
  if (!cut(rest, '/', middle, sub)) {
    const int32_t s = part_value(rest, -1);
    if (!in_range(m, 0, 31) || !in_range(s, 0, 2047)) return kInvalid;
    return (m == 0 && s == 0) ? kInvalid : kValid;
  }
  if (contains(sub, '/')) return kInvalid;
  const int32_t i = part_value(middle, -1);
  const int32_t s = part_value(sub, -1);
  if (!in_range(m, 0, 31) || !in_range(i, 0, 7) || !in_range(s, 0, 255)) return kInvalid;
  return (m == 0 && i == 0 && s == 0) ? kInvalid : kValid;
}

uint16_t Encode_KNX_Address(std::string_view text, bool group) {
  const std::string_view t = trim(text);
  uint32_t value = 0;
  if (!group) {
    std::string_view area, rest, line, device;
    if (!cut(t, '.', area, rest)) {
      value = static_cast<uint32_t>(Text_To_Int(t, 0));
    } else {
      // A text with a single "." is area and device, the line being 0.
      if (!cut(rest, '.', line, device)) {
        line = {};
        device = rest;
      }
      const auto a = static_cast<uint32_t>(part_value(area, 0));
      const auto l = static_cast<uint32_t>(part_value(line, 0));
      const auto d = static_cast<uint32_t>(part_value(device, 0));
      value = ((a & 0x0Fu) << 12) + ((l & 0x0Fu) << 8) + (d & 0xFFu);
    }
  } else {
    std::string_view main_part, rest, middle, sub;
    if (!cut(t, '/', main_part, rest)) {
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
  return static_cast<uint16_t>(value & 0xFFFFu);
}

std::string Format_KNX_Address(uint16_t value, bool group) {
  if (group) {
    return std::to_string((value >> 11) & 0x1F) + "/" + std::to_string((value >> 8) & 0x07) + "/" +
           std::to_string(value & 0xFF);
  }
  return std::to_string((value >> 12) & 0x0F) + "." + std::to_string((value >> 8) & 0x0F) + "." +
         std::to_string(value & 0xFF);
}

}  // namespace orv
