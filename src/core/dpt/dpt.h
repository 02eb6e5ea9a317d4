// KNX datapoint types: what the bytes of a group telegram mean. A type is a main number (its
// size and coding) and a subtype (its unit and range), written "9.001". The codec turns a
// telegram's payload into a value with its text and unit, and a text or number back into the
// payload; a payload that is invalid, or a value the type cannot carry, is an error, never
// clamped to the nearest value that fits.
//
// Payloads of up to 6 bits (main types 1, 2 and 3) are one byte holding the value in its low
// bits, as the short form of a group telegram carries them; longer ones are exactly their bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/result.h"

namespace orv::dpt {

// A datapoint type. `sub` is kNoSub when only the main type is known ("DPT-9").
struct Type {
  static constexpr int kNoSub = -1;
  int main = 0;
  int sub = kNoSub;
  friend bool operator==(const Type&, const Type&) = default;
  friend auto operator<=>(const Type&, const Type&) = default;
};

// "9.001", "9.1", "DPST-9-1" or "DPT-9" (blanks around it ignored); nullopt for anything else.
std::optional<Type> parse_type(std::string_view text);

// "9.001" (the subtype in at least three digits), or "DPT-9" for a main type alone.
std::string type_text(Type type);

// Size of the type's payload in bits (1, 2, 4, 8, 16, ...), 0 for a main type the codec does
// not know.
int size_bits(Type type);

// What the codec knows of a type: its name and unit (both may be empty).
struct TypeInfo {
  Type type;
  std::string_view name;
  std::string_view unit;
};

// Every subtype the codec knows, by type; the window's list of types.
std::span<const TypeInfo> known_types();

// The type as a person reads it: "9.001 temperature (°C)", "1.001 switch", "DPT-9"; a type the
// codec does not know is its text alone.
std::string type_label(Type type);

// Whether the codec can decode and encode the type (its main type is known).
bool is_known(Type type);

// A decoded payload.
struct Value {
  std::string text;              // "21.5", "On", "2026-12-13", "#FF8000"
  std::string_view unit;         // "°C", or empty
  std::optional<double> number;  // the value as a number, where it is one
  // Set when the payload is a valid coding but outside the subtype's range (-300 °C): the
  // value is shown as it is, with this note.
  std::string out_of_range;
  // "21.5 °C", with the out-of-range note in brackets.
  std::string display() const;
};

// The value of a payload, or why it is none (wrong size, the type's invalid coding, bits that
// must be zero set, a field out of its range).
Result<Value> decode(Type type, std::span<const uint8_t> payload);

// The payload of a value written as text: a number (with an optional unit, "21.5 °C"; a decimal
// comma is taken too), one of the type's names ("On", "Comfort"), or the type's own form
// ("12:30:00", "2026-12-13", "#FF8000", a text for 16.x). Also takes every text decode() gives.
Result<std::vector<uint8_t>> encode(Type type, std::string_view text);

// The payload of a number; types whose values are no numbers (texts, dates) refuse it.
Result<std::vector<uint8_t>> encode(Type type, double number);

// ---- the KNX 2-byte float (main type 9), as the other parts of the program need it ------------

// The largest and smallest values the 2-byte float carries (0x7FFF is its invalid coding).
inline constexpr double kFloat16Max = 670433.28;
inline constexpr double kFloat16Min = -671088.64;

// The value in hundredths (exact), or nullopt for the invalid coding 0x7FFF.
std::optional<int64_t> float16_hundredths(uint16_t raw);
// The coding of a value, rounded to the nearest the float carries (halves away from zero), or
// nullopt when the value is outside kFloat16Min..kFloat16Max or not finite.
std::optional<uint16_t> float16_encode(double value);

}  // namespace orv::dpt
