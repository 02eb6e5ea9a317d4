#include "core/formats/formats.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif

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

// An address text cut at its first two separators, in one pass: part[0] before the first,
// part[1] between the first and the second (or everything after the first when there is no
// second), part[2] everything after the second (further separators included).
struct AddressParts {
  std::size_t separators = 0;    // how many `sep` the text holds
  bool other_separator = false;  // whether it holds `other`
  std::string_view part[3];
};

AddressParts split_address(std::string_view text, char sep, char other) {
  AddressParts out;
  std::size_t at[2] = {0, 0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == sep) {
      if (out.separators < 2) at[out.separators] = i;
      ++out.separators;
    } else if (c == other && other != '\0') {
      out.other_separator = true;
    }
  }
  if (out.separators == 0) {
    out.part[0] = text;
  } else if (out.separators == 1) {
    out.part[0] = text.substr(0, at[0]);
    out.part[1] = text.substr(at[0] + 1);
  } else {
    out.part[0] = text.substr(0, at[0]);
    out.part[1] = text.substr(at[0] + 1, at[1] - at[0] - 1);
    out.part[2] = text.substr(at[1] + 1);
  }
  return out;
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

bool parse_int32(std::string_view text, int32_t& result) {
  // The common case first: one to nine decimal digits and nothing else, which cannot overflow.
  if (!text.empty() && text.size() <= 9) {
    uint32_t v = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
      const auto d = static_cast<unsigned>(text[i] - '0');
      if (d > 9) break;
      v = v * 10 + d;
    }
    if (i == text.size()) {
      result = static_cast<int32_t>(v);
      return true;
    }
  }
  constexpr bool fallback = false;
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end && *p == ' ')
    ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

  // The magnitude may reach 2^31 only for a negative value.
  const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  uint64_t magnitude = 0;
  if (p != end && (*p == '$' || *p == 'x' || *p == 'X' ||
                   (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X')))) {
    p += *p == '0' ? 2 : 1;
    if (p == end) return fallback;
    for (; p != end; ++p) {
      const int d = hex_value(*p);
      if (d < 0) return fallback;  // something other than a digit follows
      magnitude = magnitude * 16 + static_cast<uint64_t>(d);
      if (magnitude > limit) return fallback;
    }
  } else {
    if (p == end) return fallback;
    for (; p != end; ++p) {
      const auto d = static_cast<unsigned>(*p - '0');
      if (d > 9) return fallback;
      magnitude = magnitude * 10 + d;
      if (magnitude > limit) return fallback;
    }
  }
  const int64_t value =
      negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  result = static_cast<int32_t>(value);
  return true;
}

char decimal_separator_from(std::string_view decimal_point) {
  if (!decimal_point.empty() && (decimal_point.front() == ',' || decimal_point.front() == '.')) {
    return decimal_point.front();
  }
  return ',';
}

char Get_Decimal_Separator() {
  // The user's locale as the environment names it; the process's global locale is not touched.
#ifndef _WIN32
  // Only its numeric category is loaded: the whole locale costs the command-line tool more than
  // its own start.
  const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", locale_t{});
  if (user == locale_t{}) return ',';
  const char* point = ::nl_langinfo_l(RADIXCHAR, user);
  const char separator = decimal_separator_from(point ? std::string_view(point) : "");
  ::freelocale(user);
  return separator;
#else
  try {
    const std::locale user("");
    const char point = std::use_facet<std::numpunct<char> >(user).decimal_point();
    return decimal_separator_from(std::string_view(&point, 1));
  } catch (...) {
    return ',';
  }
#endif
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
  if (equals_upper(text, "WRITE")) return 0x80;
  if (equals_upper(text, "READ")) return 0;
  return static_cast<uint16_t>(static_cast<uint32_t>(Text_To_Int(text, 0)) & 0xFFFFu);
}

uint8_t Priority_Code(std::string_view text) {
  if (equals_upper(text, "SYSTEM")) return 0;
  if (equals_upper(text, "NORMAL")) return 1;
  if (equals_upper(text, "URGENT")) return 2;
  if (equals_upper(text, "LOW")) return 3;
  return 1;
}

namespace {

struct FormatEntry {
  std::string_view name;
  uint16_t code;
};

constexpr FormatEntry kFormats[] = {
    {"NONE", 0x0000},
    {"SWAP16", 0x1000},
    {"SWAP32", 0x2000},
    {"SWAP ALL", 0x3000},
    {"INT TO FLOAT", 0x4000},
    {"FLOAT TO INT", 0x5000},
    {"FLOAT16 TO FLOAT32", 0x6000},
    {"FLOAT16 TO INT", 0x7000},
};

const FormatEntry* find_format(std::string_view text) {
  for (const auto& e : kFormats) {
    if (equals_upper(text, e.name)) return &e;
  }
  return nullptr;
}

}  // namespace

uint16_t Format_Code(std::string_view text) {
  const FormatEntry* e = find_format(text);
  return e != nullptr ? e->code : 0;
}

bool is_format_name(std::string_view text) {
  return find_format(text) != nullptr;
}

bool Is_Group_Address(std::string_view text) {
  return !contains(text, '.');
}

int Check_KNX_Address(std::string_view text, bool group, bool zero_allowed) {
  constexpr int kValid = 0;
  constexpr int kInvalid = 1;
  const AddressParts parts = split_address(text, group ? '/' : '.', group ? '.' : '/');
  // An individual address never holds a "/", a group address never a ".".
  if (parts.other_separator) return kInvalid;
  if (parts.separators == 0) {
    return in_range(Text_To_Int(text, -1), 1, 65535) ? kValid : kInvalid;
  }
  // At most three parts; an individual address has exactly three ("1.5" is not one).
  if (parts.separators > 2 || (!group && parts.separators == 1)) return kInvalid;

  if (!group) {
    const int32_t a = part_value(parts.part[0], -1);
    const int32_t l = part_value(parts.part[1], -1);
    const int32_t d = part_value(parts.part[2], -1);
    if (!in_range(a, 0, 15) || !in_range(l, 0, 15) || !in_range(d, 0, 255)) return kInvalid;
    if (!zero_allowed && a == 0 && l == 0 && d == 0) return kInvalid;
    return kValid;
  }
  const int32_t m = part_value(parts.part[0], -1);
  if (parts.separators == 1) {
    const int32_t s = part_value(parts.part[1], -1);
    if (!in_range(m, 0, 31) || !in_range(s, 0, 2047)) return kInvalid;
    return (m == 0 && s == 0) ? kInvalid : kValid;
  }
  const int32_t i = part_value(parts.part[1], -1);
  const int32_t s = part_value(parts.part[2], -1);
  if (!in_range(m, 0, 31) || !in_range(i, 0, 7) || !in_range(s, 0, 255)) return kInvalid;
  return (m == 0 && i == 0 && s == 0) ? kInvalid : kValid;
}

uint16_t Encode_KNX_Address(std::string_view text, bool group) {
  const std::string_view t = trim(text);
  const AddressParts parts = split_address(t, group ? '/' : '.', '\0');
  uint32_t value = 0;
  if (parts.separators == 0) {
    value = static_cast<uint32_t>(Text_To_Int(t, 0));
  } else if (!group) {
    // A text with a single "." is area and device, the line being 0.
    const bool two = parts.separators == 1;
    const auto a = static_cast<uint32_t>(part_value(parts.part[0], 0));
    const auto l = two ? 0u : static_cast<uint32_t>(part_value(parts.part[1], 0));
    const auto d = static_cast<uint32_t>(part_value(parts.part[two ? 1 : 2], 0));
    value = ((a & 0x0Fu) << 12) + ((l & 0x0Fu) << 8) + (d & 0xFFu);
  } else if (parts.separators == 1) {
    const auto m = static_cast<uint32_t>(part_value(parts.part[0], 0));
    const auto s = static_cast<uint32_t>(part_value(parts.part[1], 0));
    value = ((m & 0x1Fu) << 11) + (s & 0x7FFu);
  } else {
    const auto m = static_cast<uint32_t>(part_value(parts.part[0], 0));
    const auto i = static_cast<uint32_t>(part_value(parts.part[1], 0));
    const auto s = static_cast<uint32_t>(part_value(parts.part[2], 0));
    value = ((m & 0x1Fu) << 11) + ((i & 0x07u) << 8) + (s & 0xFFu);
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
