/*
 * Converts between KNX datapoint types, their raw payload bytes and readable text. Two static
 * tables drive it: kMains gives each main type's coding kind and width in bits, and kSubs gives
 * each subtype's name, unit, scale, decimals, range and value names; codec_of joins the two into a
 * Codec. decode checks the payload's size and unused bits, then switches on the kind to fill a
 * Value with text, number, unit and an out-of-range note. encode takes either a number or a text.
 * A text is first tried in the kind's own forms (names, "control, On", times, dates, colours) and
 * otherwise read as a number, so both paths end in encode_number and share its range and width
 * checks.
 */
#include "core/dpt/dpt.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace orv::dpt {
namespace {

// How a main type codes its value.
enum class Kind {
  None,
  Bool,          // 1.x: 1 bit
  Control,       // 2.x: control bit and value bit
  Step,          // 3.x: direction bit and a 3-bit step code
  Char,          // 4.x: one character
  Unsigned,      // 5.x, 7.x, 12.x: unsigned integer of 1, 2 or 4 bytes, times a scale
  Signed,        // 6.x, 8.x, 13.x: two's complement integer, times a scale
  Float16,       // 9.x
  TimeOfDay,     // 10.001
  Date,          // 11.001
  Float32,       // 14.x: IEEE 754 single
  Text14,        // 16.x
  Scene,         // 17.001
  SceneControl,  // 18.001
  DateTime,      // 19.001
  Enum,          // 20.x
  Rgb,           // 232.600
};

// One row per main type. Widths under 8 bits still take one byte, whose upper bits must be clear;
// wider types take bits / 8 bytes.
struct MainInfo {
  int main;
  Kind kind;
  int bits;
};

// Searched linearly by main_info. A main type not listed here, such as 15, makes codec_of fail, so
// decode and encode refuse it and is_known returns false.
constexpr std::array<MainInfo, 20> kMains = {{
    {1, Kind::Bool, 1},        {2, Kind::Control, 2},       {3, Kind::Step, 4},
    {4, Kind::Char, 8},        {5, Kind::Unsigned, 8},      {6, Kind::Signed, 8},
    {7, Kind::Unsigned, 16},   {8, Kind::Signed, 16},       {9, Kind::Float16, 16},
    {10, Kind::TimeOfDay, 24}, {11, Kind::Date, 24},        {12, Kind::Unsigned, 32},
    {13, Kind::Signed, 32},    {14, Kind::Float32, 32},     {16, Kind::Text14, 112},
    {17, Kind::Scene, 8},      {18, Kind::SceneControl, 8}, {19, Kind::DateTime, 64},
    {20, Kind::Enum, 8},       {232, Kind::Rgb, 24},
}};

// Returns a pointer into the static table, or nullptr when the main number is not listed.
const MainInfo* main_info(int main) {
  for (const MainInfo& m : kMains)
    if (m.main == main) return &m;
  return nullptr;
}

// NaN marks a subtype with no range. note_range and encode_number test only min with isnan and
// then skip the check, so a row gives either both limits or neither.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// A subtype: unit, scale (value = raw × num ÷ den, exact for the percentages), decimals shown,
// range of the value, and for the enumerated types their names ("Off|On"; "0=Auto|1=Comfort" where
// the numbers are not 0, 1, ...).
struct Sub {
  int main;
  int sub;
  const char* name;
  const char* unit;
  double num = 1;  // value = raw × num ÷ den
  double den = 1;
  // Digits after the point that fixed() rounds to before it drops trailing zeros.
  int decimals = 0;
  double min = kNone;
  double max = kNone;
  // Parsed by names_of. An item's position is its value unless it starts with "n=", which sets the
  // value for that item and the numbering after it.
  const char* names = nullptr;
};

// The upper bound of every 9.x subtype and, negated, the lower bound of those that may be
// negative.
constexpr double kF16Hi = 670760;  // the physical limit the 9.x subtypes name

// clang-format off
const Sub kSubs[] = {
    {1, 1, "switch", "", 1, 1, 0, kNone, kNone, "Off|On"},
    {1, 2, "boolean", "", 1, 1, 0, kNone, kNone, "False|True"},
    {1, 3, "enable", "", 1, 1, 0, kNone, kNone, "Disable|Enable"},
    {1, 4, "ramp", "", 1, 1, 0, kNone, kNone, "No ramp|Ramp"},
    {1, 5, "alarm", "", 1, 1, 0, kNone, kNone, "No alarm|Alarm"},
    {1, 6, "binary value", "", 1, 1, 0, kNone, kNone, "Low|High"},
    {1, 7, "step", "", 1, 1, 0, kNone, kNone, "Decrease|Increase"},
    {1, 8, "up/down", "", 1, 1, 0, kNone, kNone, "Up|Down"},
    {1, 9, "open/close", "", 1, 1, 0, kNone, kNone, "Open|Close"},
    {1, 10, "start", "", 1, 1, 0, kNone, kNone, "Stop|Start"},
    {1, 11, "state", "", 1, 1, 0, kNone, kNone, "Inactive|Active"},
    {1, 12, "invert", "", 1, 1, 0, kNone, kNone, "Not inverted|Inverted"},
    {1, 15, "reset", "", 1, 1, 0, kNone, kNone, "No action|Reset"},
    {1, 16, "acknowledge", "", 1, 1, 0, kNone, kNone, "No action|Acknowledge"},
    {1, 17, "trigger", "", 1, 1, 0, kNone, kNone, "Trigger 0|Trigger 1"},
    {1, 18, "occupancy", "", 1, 1, 0, kNone, kNone, "Not occupied|Occupied"},
    {1, 19, "window/door", "", 1, 1, 0, kNone, kNone, "Closed|Open"},
    {1, 21, "logical function", "", 1, 1, 0, kNone, kNone, "OR|AND"},
    {1, 22, "scene A/B", "", 1, 1, 0, kNone, kNone, "Scene A|Scene B"},
    {1, 23, "shutter/blinds mode", "", 1, 1, 0, kNone, kNone, "Only up/down|Up/down and step/stop"},
    {1, 24, "day/night", "", 1, 1, 0, kNone, kNone, "Day|Night"},
    {2, 1, "switch control", "", 1, 1, 0, kNone, kNone, "Off|On"},
    {2, 2, "boolean control", "", 1, 1, 0, kNone, kNone, "False|True"},
    {2, 3, "enable control", "", 1, 1, 0, kNone, kNone, "Disable|Enable"},
    {2, 7, "step control", "", 1, 1, 0, kNone, kNone, "Decrease|Increase"},
    {2, 8, "up/down control", "", 1, 1, 0, kNone, kNone, "Up|Down"},
    {2, 9, "open/close control", "", 1, 1, 0, kNone, kNone, "Open|Close"},
    {2, 10, "start control", "", 1, 1, 0, kNone, kNone, "Stop|Start"},
    {3, 7, "dimming control", "", 1, 1, 0, kNone, kNone, "decrease|increase"},
    {3, 8, "blind control", "", 1, 1, 0, kNone, kNone, "up|down"},
    {4, 1, "character (ASCII)", ""},
    {4, 2, "character (ISO 8859-1)", ""},
    {5, 1, "percentage (0..100 %)", "%", 100, 255, 1, 0, 100},
    {5, 3, "angle", "°", 360, 255, 1, 0, 360},
    {5, 4, "percentage (0..255 %)", "%", 1, 1, 0, 0, 255},
    {5, 5, "ratio", "", 1, 1, 0, 0, 255},
    {5, 6, "tariff", "", 1, 1, 0, 0, 254},
    {5, 10, "counter pulses", "pulses", 1, 1, 0, 0, 255},
    {6, 1, "percentage (-128..127 %)", "%", 1, 1, 0, -128, 127},
    {6, 10, "counter pulses", "pulses", 1, 1, 0, -128, 127},
    {7, 1, "pulses", "pulses"},
    {7, 2, "time (ms)", "ms"},
    {7, 3, "time (10 ms)", "ms", 10},
    {7, 4, "time (100 ms)", "ms", 100},
    {7, 5, "time (s)", "s"},
    {7, 6, "time (min)", "min"},
    {7, 7, "time (h)", "h"},
    {7, 11, "length", "mm"},
    {7, 12, "current", "mA"},
    {7, 13, "brightness", "lx"},
    {7, 600, "colour temperature", "K"},
    {8, 1, "pulses difference", "pulses"},
    {8, 2, "time lag (ms)", "ms"},
    {8, 3, "time lag (10 ms)", "ms", 10},
    {8, 4, "time lag (100 ms)", "ms", 100},
    {8, 5, "time lag (s)", "s"},
    {8, 6, "time lag (min)", "min"},
    {8, 7, "time lag (h)", "h"},
    {8, 10, "percentage difference", "%", 1, 100, 2},
    {8, 11, "rotation angle", "°"},
    {8, 12, "length", "m"},
    {9, 1, "temperature", "°C", 1, 1, 2, -273, kF16Hi},
    {9, 2, "temperature difference", "K", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 3, "kelvin per hour", "K/h", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 4, "lux", "lx", 1, 1, 2, 0, kF16Hi},
    {9, 5, "wind speed", "m/s", 1, 1, 2, 0, kF16Hi},
    {9, 6, "pressure", "Pa", 1, 1, 2, 0, kF16Hi},
    {9, 7, "humidity", "%", 1, 1, 2, 0, kF16Hi},
    {9, 8, "air quality", "ppm", 1, 1, 2, 0, kF16Hi},
    {9, 9, "air flow", "m³/h", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 10, "time (s)", "s", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 11, "time (ms)", "ms", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 20, "voltage", "mV", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 21, "current", "mA", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 22, "power density", "W/m²", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 23, "kelvin per percent", "K/%", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 24, "power", "kW", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 25, "volume flow", "l/h", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 26, "rain amount", "l/m²", 1, 1, 2, -kF16Hi, kF16Hi},
    {9, 27, "temperature", "°F", 1, 1, 2, -459.6, kF16Hi},
    {9, 28, "wind speed", "km/h", 1, 1, 2, 0, kF16Hi},
    {9, 29, "absolute humidity", "g/m³", 1, 1, 2, 0, kF16Hi},
    {9, 30, "concentration", "µg/m³", 1, 1, 2, 0, kF16Hi},
    {10, 1, "time of day", ""},
    {11, 1, "date", ""},
    {12, 1, "counter pulses", "pulses"},
    {12, 100, "counter time (s)", "s"},
    {12, 101, "counter time (min)", "min"},
    {12, 102, "counter time (h)", "h"},
    {13, 1, "counter pulses", "pulses"},
    {13, 2, "flow rate", "m³/h", 1, 10000, 4},
    {13, 10, "active energy", "Wh"},
    {13, 11, "apparent energy", "VAh"},
    {13, 12, "reactive energy", "VARh"},
    {13, 13, "active energy", "kWh"},
    {13, 14, "apparent energy", "kVAh"},
    {13, 15, "reactive energy", "kVARh"},
    {13, 16, "active energy", "MWh"},
    {13, 100, "long time period", "s"},
    {14, 0, "acceleration", "m/s²"},
    {14, 1, "angular acceleration", "rad/s²"},
    {14, 7, "angle", "°"},
    {14, 17, "density", "kg/m³"},
    {14, 19, "electric current", "A"},
    {14, 27, "electric potential", "V"},
    {14, 31, "energy", "J"},
    {14, 33, "frequency", "Hz"},
    {14, 39, "length", "m"},
    {14, 51, "mass", "kg"},
    {14, 54, "phase angle", "rad"},
    {14, 56, "power", "W"},
    {14, 57, "power factor", ""},
    {14, 58, "pressure", "Pa"},
    {14, 65, "speed", "m/s"},
    {14, 68, "temperature", "°C"},
    {14, 69, "absolute temperature", "K"},
    {14, 76, "volume", "m³"},
    {14, 77, "volume flux", "m³/s"},
    {14, 80, "apparent power", "VA"},
    {16, 0, "text (ASCII)", ""},
    {16, 1, "text (ISO 8859-1)", ""},
    {17, 1, "scene number", ""},
    {18, 1, "scene control", ""},
    {19, 1, "date and time", ""},
    {20, 1, "system clock mode", "", 1, 1, 0, kNone, kNone, "Autonomous|Slave|Master"},
    {20, 2, "building mode", "", 1, 1, 0, kNone, kNone,
     "Building in use|Building not used|Building protection"},
    {20, 3, "occupancy mode", "", 1, 1, 0, kNone, kNone, "Occupied|Standby|Not occupied"},
    {20, 4, "priority", "", 1, 1, 0, kNone, kNone, "High|Medium|Low|Void"},
    {20, 5, "light application mode", "", 1, 1, 0, kNone, kNone,
     "Normal|Presence simulation|Night round"},
    {20, 8, "PSU mode", "", 1, 1, 0, kNone, kNone, "Disabled|Enabled|Auto"},
    {20, 12, "HVAC error class", "", 1, 1, 0, kNone, kNone,
     "No fault|Sensor fault|Process fault|Actuator fault|Other fault"},
    {20, 102, "HVAC mode", "", 1, 1, 0, kNone, kNone,
     "Auto|Comfort|Standby|Economy|Building protection"},
    {20, 103, "DHW mode", "", 1, 1, 0, kNone, kNone,
     "Auto|Legio protect|Normal|Reduced|Off/frost protect"},
    {20, 104, "load priority", "", 1, 1, 0, kNone, kNone, "None|Shift load priority|Absolute load priority"},
    {20, 105, "HVAC control mode", "", 1, 1, 0, kNone, kNone,
     "Auto|Heat|Morning warmup|Cool|Night purge|Precool|Off|Test|Emergency heat|Fan only|"
     "Free cool|Ice|Maximum heating mode|Economic heat/cool mode|Dehumidification|"
     "Calibration mode|Emergency cool mode|Emergency steam mode|20=NoDem"},
    {232, 600, "colour RGB", ""},
};
// clang-format on

std::vector<TypeInfo> make_known() {
  // Builds the list that known_types() caches: one TypeInfo per row of kSubs, in table order,
  // holding the type, name and unit.
  std::vector<TypeInfo> v;
  for (const Sub& s : kSubs)
    if (s.name) v.push_back({{s.main, s.sub}, s.name, s.unit});
  return v;
}

// Linear search for the exact main and subtype. It returns nullptr for an unlisted subtype; the
// Codec then falls back to scale 1, no unit, no decimals and no range.
const Sub* sub_info(Type t) {
  for (const Sub& s : kSubs)
    if (s.name && s.main == t.main && s.sub == t.sub) return &s;
  return nullptr;
}

// What the codec works with for a type: its main type's coding and whatever its subtype adds.
struct Codec {
  // Not null in any Codec that codec_of returns.
  const MainInfo* main = nullptr;
  // May be null. A known main type with an unlisted subtype still decodes and encodes, using the
  // neutral defaults that the accessors below give.
  const Sub* sub = nullptr;
  Type type;

  // Gives an empty view rather than a null pointer, so callers can test empty().
  std::string_view unit() const { return sub && sub->unit ? std::string_view(sub->unit) : ""; }
  // Without a subtype row the scale is 1/1, there are no decimals, and min and max are NaN, so no
  // range check applies.
  double num() const { return sub ? sub->num : 1; }
  double den() const { return sub ? sub->den : 1; }
  int decimals() const { return sub ? sub->decimals : 0; }
  double min() const { return sub ? sub->min : kNone; }
  double max() const { return sub ? sub->max : kNone; }
};

// Fails only for an unknown main type; an unknown subtype is accepted with sub left null.
Result<Codec> codec_of(Type t) {
  Codec c;
  c.type = t;
  c.main = main_info(t.main);
  if (!c.main)
    return make_error("datapoint type " + type_text(t) + " is not one the program knows");
  c.sub = sub_info(t);
  return c;
}

// Prefixes every codec error with the type text, for example "9.001: …".
Error fail(const Codec& c, const std::string& what) {
  return make_error(type_text(c.type) + ": " + what);
}

// Upper-case hex pairs separated by single spaces: {0x7F, 0xFF} gives "7F FF", and an empty span
// gives an empty string.
std::string hex_bytes(std::span<const uint8_t> b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (const uint8_t x : b) {
    if (!s.empty()) s += ' ';
    s += kHex[x >> 4];
    s += kHex[x & 15];
  }
  return s;
}

// ---- numbers as text ----------------------------------------------------------------------

std::string fixed(double v, int decimals) {
  // Rounds with to_chars to the given decimals, then strips trailing zeros and a bare point. At 1
  // decimal, 50.196 gives "50.2" and 100.0 gives "100"; -0.04 gives "-0", which becomes "0".
  std::array<char, 64> buf{};
  auto r =
      std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  std::string s(buf.data(), r.ptr);
  // Zeros are stripped only when there is a point. Without this check the zeros of a whole number
  // such as "100" would be stripped too.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0')
      s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}

// The shortest text that reads back as the same double.
std::string shortest(double v) {
  std::array<char, 64> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

// The float overload gives the shortest text that reads back as the same float, so 21.1f shows as
// "21.1" rather than as its longer double expansion.
std::string shortest(float v) {
  std::array<char, 64> buf{};
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

// Drops only spaces and tabs at both ends; other whitespace stays.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Case-insensitive for ASCII letters only; every other byte, including each byte of UTF-8, must
// match exactly.
bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lo = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; };
    if (lo(a[i]) != lo(b[i])) return false;
  }
  return true;
}

// A number's text without its unit (the type's own, optional) and with a decimal point for a
// decimal comma; nullopt when no number is left.
std::optional<std::string> number_text(std::string_view text, std::string_view unit) {
  text = trim(text);
  // The unit is removed only when something stands before it, so "21.5 °C" becomes "21.5", while a
  // text that is only the unit is left as it is and fails later.
  if (!unit.empty() && text.size() > unit.size() && text.ends_with(unit))
    text = trim(text.substr(0, text.size() - unit.size()));
  if (text.empty()) return std::nullopt;
  std::string s(text);
  // A comma becomes the decimal point only when there is no point and exactly one comma. "21,5"
  // becomes "21.5"; "1,000,000" stays as it is, and from_chars then stops at the first comma, so
  // the text is refused.
  if (s.find('.') == std::string::npos) {
    const auto comma = s.find(',');
    if (comma != std::string::npos && s.find(',', comma + 1) == std::string::npos) s[comma] = '.';
  }
  // from_chars takes no leading plus, so one plus is removed. A lone "+", a second plus ("++1")
  // and "-+1" are refused.
  if (s[0] == '+') s.erase(0, 1);
  if (s.empty() || s[0] == '+' || (s[0] == '-' && s.size() > 1 && s[1] == '+')) return std::nullopt;
  return s;
}

// The number of a text (double, or float for the 4-byte float type so that the shortest text of
// a float gives that float), when it is a finite one.
template <class F>
std::optional<F> parse_number(std::string_view text, std::string_view unit) {
  // from_chars must consume the whole text and give a finite value. "12abc", "inf" and "nan" are
  // refused, and so is a magnitude beyond the type, which from_chars reports as an error.
  auto s = number_text(text, unit);
  if (!s) return std::nullopt;
  F v = 0;
  auto r = std::from_chars(s->data(), s->data() + s->size(), v);
  if (r.ec != std::errc() || r.ptr != s->data() + s->size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// ---- names of enumerated values -------------------------------------------------------------

struct Named {
  int value;
  std::string_view name;
};

// Splits the '|'-separated list. Each item takes the next value, and an "n=Name" item sets it to n
// and continues from n + 1: in the 20.105 list the items before "20=NoDem" get 0 … 17 and that
// item gets 20. A null list gives an empty vector.
std::vector<Named> names_of(const char* names) {
  std::vector<Named> v;
  if (!names) return v;
  std::string_view all(names);
  int next = 0;
  while (!all.empty()) {
    const auto bar = all.find('|');
    std::string_view item = all.substr(0, bar);
    all = bar == std::string_view::npos ? std::string_view() : all.substr(bar + 1);
    const auto eq = item.find('=');
    if (eq != std::string_view::npos) {
      int n = 0;
      std::from_chars(item.data(), item.data() + eq, n);
      next = n;
      item = item.substr(eq + 1);
    }
    v.push_back({next++, item});
  }
  return v;
}

// Reparses the list on every call. Returns nullopt when no item has the value, and for a null
// list.
std::optional<std::string_view> name_of(const char* names, int value) {
  for (const Named& n : names_of(names))
    if (n.value == value) return n.name;
  return std::nullopt;
}

// Matches names case-insensitively, so "on" and "ON" both give 1 for 1.001; the first matching
// item wins.
std::optional<int> value_of(const char* names, std::string_view text) {
  for (const Named& n : names_of(names))
    if (iequal(n.name, text)) return n.value;
  return std::nullopt;
}

// A whole number in [lo, hi] written as decimal digits.
std::optional<int64_t> parse_int(std::string_view text, int64_t lo, int64_t hi) {
  // Refuses an empty text, any character that from_chars does not consume and any value outside
  // [lo, hi]. from_chars takes a leading minus but not a plus, so "+5" fails.
  text = trim(text);
  int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
    return std::nullopt;
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

// ---- characters -------------------------------------------------------------------------------

// A character of the payload as text: printable Latin-1 as UTF-8, the rest as \xNN (no control
// character reaches a terminal).
void append_char(std::string& out, uint8_t ch) {
  // Escapes C0 controls, DEL, C1 controls and the backslash, so latin1_of reads the text back to
  // the same byte. A line feed gives \x0A and a backslash gives two backslashes.
  if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0) || ch == '\\') {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (ch == '\\') {
      out += "\\\\";
      return;
    }
    out += "\\x";
    out += kHex[ch >> 4];
    out += kHex[ch & 15];
  } else if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else {
    // Latin-1 bytes from 0xA0 upward become two-byte UTF-8: 0xE9 gives C3 A9.
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// UTF-8 text (with \xNN and \\ escapes) to Latin-1 bytes; nullopt where a character is beyond
// Latin-1 or the UTF-8 is broken.
std::optional<std::vector<uint8_t>> latin1_of(std::string_view text) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    // A doubled backslash stands for one. A single backslash not followed by x and at least two
    // more characters reaches the c < 0x80 branch and is kept literally.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out.push_back('\\');
      i += 2;
    } else if (c == '\\' && i + 3 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      uint8_t v = 0;
      // Both characters after \x must be hex digits: \x41 gives 0x41, while \xZZ or \x4G makes the
      // whole text unreadable.
      auto r = std::from_chars(text.data() + i + 2, text.data() + i + 4, v, 16);
      if (r.ec != std::errc() || r.ptr != text.data() + i + 4) return std::nullopt;
      out.push_back(v);
      i += 4;
    } else if (c < 0x80) {
      out.push_back(c);
      ++i;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size() &&
               (static_cast<uint8_t>(text[i + 1]) & 0xC0) == 0x80) {
      const int cp = ((c & 0x1F) << 6) | (static_cast<uint8_t>(text[i + 1]) & 0x3F);
      if (cp < 0x80 || cp > 0xFF) return std::nullopt;
      out.push_back(static_cast<uint8_t>(cp));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// ---- the 2-byte float ------------------------------------------------------------------------

std::string hundredths_text(int64_t h) {
  // Writes h / 100 with integer arithmetic only, so the text is exact. 2150 gives "21.5", 2100
  // gives "21" and -5 gives "-0.05"; there are at most two decimals, and a trailing zero is
  // dropped.
  std::string s = h < 0 ? "-" : "";
  const uint64_t a = h < 0 ? static_cast<uint64_t>(-h) : static_cast<uint64_t>(h);
  s += std::to_string(a / 100);
  const auto frac = static_cast<unsigned>(a % 100);
  if (frac != 0) {
    s += '.';
    s += static_cast<char>('0' + frac / 10);
    if (frac % 10 != 0) s += static_cast<char>('0' + frac % 10);
  }
  return s;
}

// ---- times and dates ------------------------------------------------------------------------

constexpr std::array<std::string_view, 8> kDays = {"",    "Mon", "Tue", "Wed",
                                                   "Thu", "Fri", "Sat", "Sun"};

// Zero-padded two digits for values 0 … 99: 7 gives "07".
std::string two(int v) {
  std::string s;
  s += static_cast<char>('0' + v / 10);
  s += static_cast<char>('0' + v % 10);
  return s;
}

// Applies the Gregorian leap-year rule: February has 29 days in 2024 and 2000 but not in 1900. The
// month must be 1 … 12, which every caller checks first.
int days_in_month(int year, int month) {
  static constexpr std::array<int, 12> kDaysIn = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDaysIn[static_cast<size_t>(month - 1)];
}

// 1 = Monday ... 7 = Sunday.
int day_of_week(int y, int m, int d) {
  static constexpr std::array<int, 12> t = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  const int w =
      (y + y / 4 - y / 100 + y / 400 + t[static_cast<size_t>(m - 1)] + d) % 7;  // 0 = Sunday
  // The formula gives 0 for Sunday. It is mapped to 7 to match kDays and the 3-bit day field of
  // the payloads.
  return w == 0 ? 7 : w;
}

struct Hms {
  // 0 means that no day of the week was given.
  int day = 0;
  int h = 0, m = 0, s = 0;
};

// "[Day ]HH:MM[:SS]"; "24:00:00" too where `end_of_day` (the date and time type has it).
std::optional<Hms> parse_time(std::string_view text, bool end_of_day = false) {
  text = trim(text);
  Hms t;
  // A day prefix is three letters, matched case-insensitively, then a space: "mon 08:30" gives day
  // 1.
  for (int d = 1; d <= 7; ++d) {
    if (text.size() > 4 && iequal(text.substr(0, 3), kDays[static_cast<size_t>(d)]) &&
        text[3] == ' ') {
      t.day = d;
      text = trim(text.substr(4));
      break;
    }
  }
  const auto c1 = text.find(':');
  if (c1 == std::string_view::npos) return std::nullopt;
  const auto c2 = text.find(':', c1 + 1);
  // Hour 24 is allowed only with end_of_day, and even then only as 24:00 or 24:00:00.
  auto h = parse_int(text.substr(0, c1), 0, end_of_day ? 24 : 23);
  auto m = parse_int(
      text.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1), 0,
      59);
  // Seconds default to 0 when only HH:MM is given. A third colon leaves "SS:…" as the seconds
  // text, which fails.
  std::optional<int64_t> s = 0;
  if (c2 != std::string_view::npos) s = parse_int(text.substr(c2 + 1), 0, 59);
  if (!h || !m || !s || (*h == 24 && (*m != 0 || *s != 0))) return std::nullopt;
  t.h = static_cast<int>(*h);
  t.m = static_cast<int>(*m);
  t.s = static_cast<int>(*s);
  return t;
}

struct Ymd {
  int y = 0, m = 0, d = 0;
};

// "YYYY-MM-DD" with the year in [lo, hi].
std::optional<Ymd> parse_date(std::string_view text, int lo, int hi) {
  text = trim(text);
  const auto d1 = text.find('-');
  if (d1 == std::string_view::npos) return std::nullopt;
  const auto d2 = text.find('-', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  // Field widths are not fixed, so "2024-3-7" is accepted. The day's limit comes from the parsed
  // year and month: 2023-02-29 fails and 2024-02-29 passes.
  auto y = parse_int(text.substr(0, d1), lo, hi);
  auto m = parse_int(text.substr(d1 + 1, d2 - d1 - 1), 1, 12);
  if (!y || !m) return std::nullopt;
  auto d =
      parse_int(text.substr(d2 + 1), 1, days_in_month(static_cast<int>(*y), static_cast<int>(*m)));
  if (!d) return std::nullopt;
  return Ymd{static_cast<int>(*y), static_cast<int>(*m), static_cast<int>(*d)};
}

std::string date_text(int y, int m, int d) {
  // The year is not padded; callers limit it to four digits.
  return std::to_string(y) + "-" + two(m) + "-" + two(d);
}

// ---- integers of 1, 2 or 4 bytes, most significant byte first -----------------------------

uint32_t load_be(std::span<const uint8_t> p) {
  // Big-endian: {0x01, 0x2C} gives 300. Callers pass 1 to 4 bytes.
  uint32_t v = 0;
  for (const uint8_t b : p)
    v = (v << 8) | b;
  return v;
}

// The inverse of load_be. It keeps the low `bytes` bytes of v, most significant first, and drops
// the higher bits: store_be(0x1234, 1) gives {0x34}.
std::vector<uint8_t> store_be(uint32_t v, int bytes) {
  std::vector<uint8_t> out(static_cast<size_t>(bytes));
  for (int i = bytes - 1; i >= 0; --i) {
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    v >>= 8;
  }
  return out;
}

std::string range_text(const Codec& c, double lo, double hi) {
  // With the type's decimals and unit, 5.001 gives "(0 … 100 %)".
  std::string s = "(" + fixed(lo, c.decimals()) + " … " + fixed(hi, c.decimals());
  if (!c.unit().empty()) s += " " + std::string(c.unit());
  return s + ")";
}

// The subtype's range as a note for a decoded value outside it.
void note_range(const Codec& c, Value& v) {
  // Decoding does not fail outside the subtype's range: the value is kept and marked. A 9.001
  // reading of -300 gets "out of range (-273 … 670760 °C)".
  if (!v.number) return;
  const double lo = c.min(), hi = c.max();
  if (std::isnan(lo)) return;
  if (*v.number < lo || *v.number > hi) v.out_of_range = "out of range " + range_text(c, lo, hi);
}

Result<std::vector<uint8_t>> encode_number(const Codec& c, double x, std::string_view shown);

}  // namespace

// ---- types --------------------------------------------------------------------------------------

std::optional<Type> parse_type(std::string_view text) {
  // Accepts three forms and returns nullopt for anything else.
  text = trim(text);
  // At most five characters, all consumed by from_chars, with a value of at most 65535.
  auto number = [](std::string_view s) -> std::optional<int> {
    int v = 0;
    if (s.empty() || s.size() > 5) return std::nullopt;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || v > 65535) return std::nullopt;
    return v;
  };
  auto prefixed = [&](std::string_view prefix) {
    return text.size() > prefix.size() && iequal(text.substr(0, prefix.size()), prefix);
  };
  Type t;
  // "DPST-9-1" gives 9.1. The prefix is matched case-insensitively and must be followed by
  // something.
  if (prefixed("DPST-")) {
    const std::string_view rest = text.substr(5);
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto m = number(rest.substr(0, dash));
    auto s = number(rest.substr(dash + 1));
    if (!m || !s) return std::nullopt;
    t = {*m, *s};
  } else if (prefixed("DPT-")) {
    auto m = number(text.substr(4));
    if (!m) return std::nullopt;
    t = {*m, Type::kNoSub};
  } else {
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    auto m = number(text.substr(0, dot));
    auto s = number(text.substr(dot + 1));
    if (!m || !s) return std::nullopt;
    t = {*m, *s};
  }
  // Main type 0 is refused here. A main number that no table lists passes here and is refused
  // later by codec_of.
  if (t.main < 1) return std::nullopt;
  return t;
}

// Pads the subtype to three digits: 9.1 gives "9.001" and 7.600 gives "7.600". A longer subtype is
// not cut.
std::string type_text(Type type) {
  if (type.sub == Type::kNoSub) return "DPT-" + std::to_string(type.main);
  std::string sub = std::to_string(type.sub);
  while (sub.size() < 3)
    sub.insert(sub.begin(), '0');
  return std::to_string(type.main) + "." + sub;
}

// Gives 0 for an unknown main type, otherwise the width from kMains: 1 for 1.x, 112 for 16.x.
int size_bits(Type type) {
  const MainInfo* m = main_info(type.main);
  return m ? m->bits : 0;
}

// Only the main type decides, so 9.999 counts as known and is coded as a 2-byte float with no
// unit.
bool is_known(Type type) {
  return main_info(type.main) != nullptr;
}

// Gives "9.001 temperature (°C)" for a listed subtype. An unlisted subtype gives only the type
// text, and an empty unit adds no parentheses.
std::string type_label(Type type) {
  std::string s = type_text(type);
  if (const Sub* sub = sub_info(type)) {
    s += ' ';
    s += sub->name;
    if (sub->unit && *sub->unit) s += std::string(" (") + sub->unit + ")";
  }
  return s;
}

std::span<const TypeInfo> known_types() {
  // Built once, on the first call, and kept for the program's life, so the returned span stays
  // valid.
  static const std::vector<TypeInfo> known = make_known();
  return known;
}

// Gives "21.5 °C", or "-300 °C (out of range (-273 … 670760 °C))"; the unit comes before the note.
std::string Value::display() const {
  std::string s = text;
  if (!unit.empty()) {
    s += ' ';
    s += unit;
  }
  if (!out_of_range.empty()) s += " (" + out_of_range + ")";
  return s;
}

// ---- the 2-byte float ---------------------------------------------------------------------------

std::optional<int64_t> float16_hundredths(uint16_t raw) {
  // 0x7FFF is the invalid value and gives nullopt. Otherwise the value is 0.01 × M × 2^E, with E
  // in bits 11–14 and M taken from bits 0–10 plus the sign bit. The result is in exact hundredths:
  // 0x0C1A has E = 1 and M = 0x41A = 1050, which gives 2100, that is 21.
  if (raw == 0x7FFF) return std::nullopt;
  const int e = (raw >> 11) & 0x0F;
  int m = raw & 0x07FF;
  // With the sign bit set, the mantissa is M − 2048, so 0x8000 gives -2048 hundredths (-20.48).
  if (raw & 0x8000) m -= 2048;
  return static_cast<int64_t>(m) * (int64_t{1} << e);
}

std::optional<uint16_t> float16_encode(double value) {
  // Outside the range nothing is rounded into it.
  if (!std::isfinite(value) || value < kFloat16Min || value > kFloat16Max) return std::nullopt;
  const double h = value * 100;
  // Tries exponents from 0 upward and takes the first whose rounded mantissa fits in -2048 … 2047,
  // which keeps the most precision. For 21.5 (2150 hundredths), E = 0 does not fit, and E = 1
  // gives 1075, so the bits are 0x0C33.
  for (int e = 0; e <= 15; ++e) {
    const double scaled = h / static_cast<double>(1 << e);
    // Keeps llround within values it can return; mantissas this large cannot fit anyway.
    if (scaled > 1e9 || scaled < -1e9) continue;
    const long long m = std::llround(scaled);  // halves away from zero
    if (m < -2048 || m > 2047) continue;
    // A negative m sets the sign bit and keeps its low 11 bits: m = -100 at E = 0 gives 0x879C,
    // which decodes back to -100.
    const auto bits = static_cast<uint16_t>((m < 0 ? 0x8000 : 0) | (e << 11) | (m & 0x07FF));
    // A value whose coding would equal the invalid 0x7FFF is refused rather than sent.
    if (bits == 0x7FFF) return std::nullopt;
    return bits;
  }
  return std::nullopt;
}

// ---- decoding -----------------------------------------------------------------------------------

Result<Value> decode(Type type, std::span<const uint8_t> payload) {
  auto codec = codec_of(type);
  if (!codec) return codec.error();
  const Codec& c = *codec;
  const int bits = c.main->bits;
  // Types narrower than a byte still take one byte. 16.x takes 14 bytes and 19.x takes eight.
  const size_t bytes = bits < 8 ? 1 : static_cast<size_t>(bits / 8);
  if (payload.size() != bytes) {
    return fail(c, "the payload has " + std::to_string(payload.size()) + " byte" +
                       (payload.size() == 1 ? "" : "s") + ", the type " + std::to_string(bytes));
  }
  // For the narrow types the unused high bits must be zero, so 1.001 with payload 02 is refused.
  if (bits < 8 && (payload[0] >> bits) != 0)
    return fail(c, "bits above the type's " + std::to_string(bits) + " are set (" +
                       hex_bytes(payload) + ")");

  Value v;
  v.unit = c.unit();
  const char* names = c.sub ? c.sub->names : nullptr;
  switch (c.main->kind) {
    case Kind::Bool: {
      const int b = payload[0];
      auto n = name_of(names, b);
      v.text = n ? std::string(*n) : std::to_string(b);
      v.number = b;
      break;
    }
    case Kind::Control: {
      // Bit 1 is the control flag and bit 0 the value: payload 03 for 2.001 gives "control, On".
      // number keeps the raw 0 … 3, so encode(type, number) gives the same byte back.
      const int ctl = payload[0] >> 1, val = payload[0] & 1;
      auto n = name_of(names, val);
      v.text = std::string(ctl ? "control, " : "no control, ") +
               (n ? std::string(*n) : std::to_string(val));
      v.number = payload[0];
      break;
    }
    case Kind::Step: {
      // Bit 3 is the direction and bits 0–2 the step code: 0B for 3.007 gives "increase, step 3",
      // and code 0 gives "stop". After the width check dir is 0 or 1, and each list used here has
      // two names, so *n is always set.
      const int dir = payload[0] >> 3, step = payload[0] & 7;
      auto n = name_of(names ? names : "decrease|increase", dir);
      v.text = std::string(*n) + ", " +
               (step == 0 ? std::string("stop") : "step " + std::to_string(step));
      v.number = payload[0];
      break;
    }
    case Kind::Char: {
      // Only subtype 2 accepts bytes above 0x7F. Every other subtype of 4, listed or not, is read
      // as ASCII.
      if (c.type.sub != 2 && payload[0] > 0x7F)
        return fail(c, "the character " + hex_bytes(payload) + " is not ASCII");
      append_char(v.text, payload[0]);
      break;
    }
    case Kind::Unsigned:
    case Kind::Signed: {
      // Signed values are sign-extended: the bytes are shifted to the top of a 32-bit word and
      // shifted back arithmetically, so 8.x bytes FF 38 give -200.
      uint32_t raw = load_be(payload);
      double x = 0;
      if (c.main->kind == Kind::Signed) {
        const int shift = 32 - 8 * static_cast<int>(bytes);
        x = static_cast<double>(static_cast<int32_t>(raw << shift) >> shift);
      } else {
        x = static_cast<double>(raw);
      }
      // Applies the scale: 5.001 with raw 128 gives 128 × 100 ÷ 255 = 50.196…, shown with one
      // decimal as "50.2".
      x = x * c.num() / c.den();
      v.number = x;
      v.text = fixed(x, c.decimals());
      note_range(c, v);
      break;
    }
    case Kind::Float16: {
      const auto raw = static_cast<uint16_t>((payload[0] << 8) | payload[1]);
      const auto h = float16_hundredths(raw);
      if (!h) return fail(c, "7F FF is the invalid value");
      v.number = static_cast<double>(*h) / 100;
      // Built from the integer hundredths rather than from the double, so the text stays exact.
      v.text = hundredths_text(*h);
      note_range(c, v);
      break;
    }
    case Kind::Float32: {
      // Reads the four bytes big-endian as an IEEE single; NaN and the infinities are refused.
      const auto f = std::bit_cast<float>(load_be(payload));
      if (!std::isfinite(f)) return fail(c, hex_bytes(payload) + " is not a finite number");
      v.number = f;
      v.text = shortest(f);
      break;
    }
    case Kind::TimeOfDay: {
      // Byte 0 holds the day in bits 5–7 (0 means none, 1 means Monday) and the hour in bits 0–4.
      // Payload 2C 1E 00 gives "Mon 12:30:00"; set reserved bits push minute or second above 59
      // and are refused.
      const int day = payload[0] >> 5, h = payload[0] & 0x1F;
      const int m = payload[1], s = payload[2];
      if (h > 23 || m > 59 || s > 59) return fail(c, hex_bytes(payload) + " is no time of day");
      v.text = (day ? std::string(kDays[static_cast<size_t>(day)]) + " " : std::string()) + two(h) +
               ":" + two(m) + ":" + two(s);
      break;
    }
    case Kind::Date: {
      const int d = payload[0], m = payload[1], yy = payload[2];
      if (yy > 99 || m < 1 || m > 12) return fail(c, hex_bytes(payload) + " is no date");
      // Two-digit year window: 90 … 99 are 1990 … 1999 and 0 … 89 are 2000 … 2089, the same window
      // that encode accepts.
      const int y = yy >= 90 ? 1900 + yy : 2000 + yy;
      if (d < 1 || d > days_in_month(y, m)) return fail(c, hex_bytes(payload) + " is no date");
      v.text = date_text(y, m, d);
      break;
    }
    case Kind::Text14: {
      // Stops at the first zero byte, so the padding that encode adds is not shown and bytes after
      // it are not checked.
      for (const uint8_t ch : payload) {
        if (ch == 0) break;
        if (c.type.sub != 1 && ch > 0x7F)
          return fail(c, "the text holds " + hex_bytes(std::span(&ch, 1)) + ", which is not ASCII");
        append_char(v.text, ch);
      }
      break;
    }
    case Kind::Scene: {
      // Scene numbers 0 … 63 are shown as sent; bits 6 and 7 must be clear.
      if (payload[0] > 63)
        return fail(c, "the reserved bits of " + hex_bytes(payload) + " are set");
      v.number = payload[0];
      v.text = std::to_string(payload[0]);
      break;
    }
    case Kind::SceneControl: {
      // Bit 7 selects learn, bits 0–5 the scene, and bit 6 is reserved: 85 gives "learn 5". number
      // keeps the whole byte for encoding back.
      if (payload[0] & 0x40)
        return fail(c, "the reserved bit of " + hex_bytes(payload) + " is set");
      v.number = payload[0];
      v.text = std::string(payload[0] & 0x80 ? "learn " : "activate ") +
               std::to_string(payload[0] & 0x3F);
      break;
    }
    case Kind::DateTime: {
      // Byte 6 holds the flags: bit 7 marks the value faulty, bit 3 or bit 4 hides the date, bit 1
      // hides the time. The year is 1900 plus byte 0, so 1900 … 2155, and the masks drop the
      // day-of-week and reserved bits.
      const uint8_t flags = payload[6];
      if (flags & 0x80) return fail(c, "the sender marks the date and time as faulty");
      const int y = 1900 + payload[0], mo = payload[1] & 0x0F, d = payload[2] & 0x1F;
      const int h = payload[3] & 0x1F, mi = payload[4] & 0x3F, s = payload[5] & 0x3F;
      const bool no_date = (flags & 0x18) != 0, no_time = (flags & 0x02) != 0;
      std::string text;
      if (!no_date) {
        if (mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo))
          return fail(c, hex_bytes(payload) + " holds no date");
        text = date_text(y, mo, d);
      }
      if (!no_time) {
        // Hour 24 is accepted only as 24:00:00.
        if (h > 24 || mi > 59 || s > 59 || (h == 24 && (mi || s)))
          return fail(c, hex_bytes(payload) + " holds no time of day");
        if (!text.empty()) text += ' ';
        text += two(h) + ":" + two(mi) + ":" + two(s);
      }
      // With both the date and the time flagged missing, the text is empty.
      v.text = text;
      break;
    }
    case Kind::Enum: {
      // Without a names list any byte is shown as a number. With a list, a byte that names no item
      // is still shown, but it is marked.
      const int x = payload[0];
      v.number = x;
      if (!names) {
        v.text = std::to_string(x);
      } else if (auto n = name_of(names, x)) {
        v.text = std::string(*n);
      } else {
        v.text = std::to_string(x);
        v.out_of_range = "not one of the type's values";
      }
      break;
    }
    case Kind::Rgb: {
      // Three bytes as #RRGGBB: 11 22 33 gives "#112233".
      v.text = "#" + hex_bytes(payload);
      v.text.erase(std::remove(v.text.begin(), v.text.end(), ' '), v.text.end());
      break;
    }
    case Kind::None:
      break;
  }
  return v;
}

// ---- encoding -----------------------------------------------------------------------------------

namespace {

// Checks the subtype's range first, then the kind's own limits, then packs the bytes. `shown` is
// the user's text for messages; for a bare number the shortest text of x is used instead.
Result<std::vector<uint8_t>> encode_number(const Codec& c, double x, std::string_view shown) {
  const std::string value = shown.empty() ? shortest(x) : std::string(shown);
  const double lo = c.min(), hi = c.max();
  // The subtype range is in displayed units: 5.001 refuses 101 with "101 is out of range (0 … 100
  // %)".
  if (!std::isnan(lo) && (x < lo || x > hi))
    return fail(c, value + " is out of range " + range_text(c, lo, hi));
  const int bits = c.main->bits;
  const int bytes = bits < 8 ? 1 : bits / 8;
  switch (c.main->kind) {
    case Kind::Bool:
    case Kind::Control:
    case Kind::Step:
    case Kind::Scene:
    case Kind::Enum: {
      // The top raw value follows from the width: 1 for 1.x, 3 for 2.x, 15 for 3.x and 255 for
      // 20.x. Scenes stop at 63 because their top bits are reserved.
      const int64_t top = c.main->kind == Kind::Scene ? 63 : (int64_t{1} << bits) - 1;
      if (x != std::floor(x) || x < 0 || x > static_cast<double>(top))
        return fail(c, value + " is out of range (0 … " + std::to_string(top) + ")");
      // With a names list only named values pass: 20.102 accepts 0 … 4, and 20.105 accepts 0 … 17
      // and 20 but not 18.
      if (c.main->kind == Kind::Enum && c.sub && c.sub->names &&
          !name_of(c.sub->names, static_cast<int>(x)))
        return fail(c, value + " is not one of the type's values");
      return std::vector<uint8_t>{static_cast<uint8_t>(x)};
    }
    case Kind::SceneControl:
      // Bit 6 of a scene control is reserved, so 64 … 127 and 192 … 255 are refused.
      if (x != std::floor(x) || x < 0 || x > 255 || (static_cast<int>(x) & 0x40))
        return fail(c, value + " is no scene control value");
      return std::vector<uint8_t>{static_cast<uint8_t>(x)};
    case Kind::Unsigned:
    case Kind::Signed: {
      // Converts back to the raw integer. For 5.001, 50 gives 50 × 255 ÷ 100 = 127.5, which rounds
      // to 128 and decodes as "50.2".
      const double raw_exact = x * c.den() / c.num();
      // Unscaled types need a whole number, while scaled ones round to the nearest step.
      if (c.num() == 1 && c.den() == 1 && raw_exact != std::floor(raw_exact))
        return fail(c, value + " is not a whole number");
      const double raw = std::round(raw_exact);  // halves away from zero
      const bool is_signed = c.main->kind == Kind::Signed;
      // The raw field's range is -128 … 127, -32768 … 32767 or -2^31 … 2^31−1 for signed types,
      // and 0 up to 255, 65535 or 2^32−1 for unsigned ones. The message converts it to displayed
      // units.
      const double rlo = is_signed ? -std::ldexp(1.0, 8 * bytes - 1) : 0;
      const double rhi =
          is_signed ? std::ldexp(1.0, 8 * bytes - 1) - 1 : std::ldexp(1.0, 8 * bytes) - 1;
      if (raw < rlo || raw > rhi)
        return fail(c, value + " is out of range " +
                           range_text(c, rlo * c.num() / c.den(), rhi * c.num() / c.den()));
      const auto r =
          is_signed ? static_cast<uint32_t>(static_cast<int64_t>(raw)) : static_cast<uint32_t>(raw);
      return store_be(r, bytes);
    }
    case Kind::Float16: {
      auto raw = float16_encode(x);
      // The message gives the limits of the 2-byte float itself; a narrower subtype range was
      // already checked above.
      if (!raw) return fail(c, value + " is out of range (-671088.64 … 670433.28)");
      return std::vector<uint8_t>{static_cast<uint8_t>(*raw >> 8), static_cast<uint8_t>(*raw)};
    }
    case Kind::Float32: {
      // Rounds to the nearest float. Only values beyond the float range become infinite and are
      // refused.
      const auto f = static_cast<float>(x);
      if (!std::isfinite(f)) return fail(c, value + " is too large for a 4-byte float");
      return store_be(std::bit_cast<uint32_t>(f), 4);
    }
    // Char, Text14, TimeOfDay, Date, DateTime and Rgb have no numeric form.
    default:
      return fail(c, "takes no number");
  }
}

}  // namespace

Result<std::vector<uint8_t>> encode(Type type, double number) {
  auto codec = codec_of(type);
  if (!codec) return codec.error();
  // NaN and the infinities are refused before the range check, since a NaN compares false against
  // every limit and would pass it.
  if (!std::isfinite(number)) return fail(*codec, "takes no infinite or undefined number");
  return encode_number(*codec, number, "");
}

// Tries the kind's own text forms first. Kinds whose case breaks fall through to reading a plain
// number, so 1.001 takes "On" as well as "1". Char, Text14, times, dates, date-times and colours
// return in every case and never reach the number.
Result<std::vector<uint8_t>> encode(Type type, std::string_view text) {
  auto codec = codec_of(type);
  if (!codec) return codec.error();
  const Codec& c = *codec;
  const std::string_view t = trim(text);
  const char* names = c.sub ? c.sub->names : nullptr;
  // Messages quote the trimmed text, not the raw input.
  const std::string quoted = "\"" + std::string(t) + "\"";
  auto bad = [&](std::string_view expected) {
    return fail(c, quoted + " is not " + std::string(expected));
  };
  switch (c.main->kind) {
    case Kind::Bool:
      // Names are matched case-insensitively; a null names list matches nothing, and the text then
      // goes on to the number path.
      if (auto n = value_of(names, t)) return std::vector<uint8_t>{static_cast<uint8_t>(*n)};
      break;
    case Kind::Control: {
      for (int ctl = 0; ctl <= 1; ++ctl) {
        const std::string_view prefix = ctl ? "control, " : "no control, ";
        // The prefix must be followed by a value: "no control, Off" gives 00 and "control, On"
        // gives 03.
        if (t.size() > prefix.size() && iequal(t.substr(0, prefix.size()), prefix)) {
          const std::string_view rest = trim(t.substr(prefix.size()));
          std::optional<int> val = value_of(names, rest);
          // After the prefix the value may also be written as 0 or 1.
          if (!val) {
            auto n = parse_int(rest, 0, 1);
            if (n) val = static_cast<int>(*n);
          }
          if (!val) return bad("a control value (\"control, On\", \"no control, Off\" or 0 … 3)");
          return std::vector<uint8_t>{static_cast<uint8_t>(ctl << 1 | *val)};
        }
      }
      break;
    }
    case Kind::Step: {
      // Only a text with a comma is read as a step: "increase, step 3" gives 0B and "decrease,
      // stop" gives 00. A bare number goes on to be read as the raw 0 … 15.
      const auto comma = t.find(',');
      if (comma != std::string_view::npos) {
        auto dir = value_of(names ? names : "decrease|increase", trim(t.substr(0, comma)));
        const std::string_view rest = trim(t.substr(comma + 1));
        std::optional<int64_t> step;
        if (iequal(rest, "stop"))
          step = 0;
        else if (rest.size() > 5 && iequal(rest.substr(0, 5), "step "))
          step = parse_int(rest.substr(5), 1, 7);
        if (!dir || !step)
          return bad("a step (\"increase, step 3\", \"decrease, stop\" or 0 … 15)");
        return std::vector<uint8_t>{static_cast<uint8_t>(*dir << 3 | *step)};
      }
      break;
    }
    case Kind::Char: {
      // Uses the untrimmed text when trimming leaves nothing, so a single space or tab still
      // counts as one character.
      auto b = latin1_of(t.empty() ? text : t);
      if (!b || b->size() != 1 || (c.type.sub != 2 && (*b)[0] > 0x7F))
        return bad(c.type.sub == 2 ? "one ISO 8859-1 character" : "one ASCII character");
      return *b;
    }
    case Kind::Text14: {
      // Reads the untrimmed text, so leading and trailing spaces count. "Hi" gives 48 69 followed
      // by twelve zero bytes.
      auto b = latin1_of(text);
      if (!b) return bad(c.type.sub == 1 ? "ISO 8859-1 text" : "ASCII text");
      if (c.type.sub != 1 &&
          std::any_of(b->begin(), b->end(), [](uint8_t ch) { return ch > 0x7F; }))
        return bad("ASCII text");
      // The length is counted in bytes after escapes are read, so \x41 counts as one character.
      if (b->size() > 14) return fail(c, quoted + " is longer than 14 characters");
      b->resize(14, 0);
      return *b;
    }
    case Kind::TimeOfDay: {
      auto tm = parse_time(t);
      if (!tm) return bad("a time of day (\"[Mon ]HH:MM[:SS]\")");
      // The day goes in bits 5–7 above the hour: "Mon 12:30" gives 2C 1E 00. Hour 24 is refused
      // here.
      return std::vector<uint8_t>{static_cast<uint8_t>(tm->day << 5 | tm->h),
                                  static_cast<uint8_t>(tm->m), static_cast<uint8_t>(tm->s)};
    }
    case Kind::Date: {
      // Only 1990 … 2089 fit the two-digit year that decode reads back: 2024-03-07 gives 07 03 18.
      auto d = parse_date(t, 1990, 2089);
      if (!d) return bad("a date from 1990-01-01 to 2089-12-31 (\"YYYY-MM-DD\")");
      return std::vector<uint8_t>{static_cast<uint8_t>(d->d), static_cast<uint8_t>(d->m),
                                  static_cast<uint8_t>(d->y % 100)};
    }
    case Kind::DateTime: {
      // "YYYY-MM-DD HH:MM:SS", or the date alone, or the time alone (the flags say which is
      // missing), as decode() shows them; no working-day information, the clock's quality clear.
      std::optional<Ymd> d;
      std::optional<Hms> tm;
      const auto space = t.find(' ');
      // With a space both parts are required. If either fails, the date is cleared so that the
      // check below fails.
      if (space != std::string_view::npos) {
        d = parse_date(t.substr(0, space), 1900, 2155);
        tm = parse_time(t.substr(space + 1), true);
        if (!d || !tm) d.reset();
      } else if (t.find(':') != std::string_view::npos) {
        tm = parse_time(t, true);
      } else if (!t.empty()) {
        d = parse_date(t, 1900, 2155);
      }
      // An empty text is accepted and encodes with both the date and the time flagged missing
      // (flags 3E).
      const bool ok = t.empty() || (space != std::string_view::npos ? d.has_value() : (d || tm));
      // A day prefix is refused in the time, since the weekday is computed from the date instead.
      if (!ok || (tm && tm->day != 0)) return bad("a date and time (\"YYYY-MM-DD HH:MM:SS\")");
      uint8_t flags = 0x20;    // no working-day information
      if (!d) flags |= 0x1C;   // no year, no date, no day of the week
      if (!tm) flags |= 0x02;  // no time
      // Missing parts are filled with 1900-01-01 and 00:00:00, so each byte still holds an
      // in-range field.
      const Ymd date = d.value_or(Ymd{1900, 1, 1});
      const Hms time = tm.value_or(Hms{});
      // The weekday is computed from the date, 0 without one: "2024-03-07 12:30:00" gives 7C 03 07
      // 8C 1E 00 20 00.
      const int dow = d ? day_of_week(date.y, date.m, date.d) : 0;
      return std::vector<uint8_t>{static_cast<uint8_t>(date.y - 1900),
                                  static_cast<uint8_t>(date.m),
                                  static_cast<uint8_t>(date.d),
                                  static_cast<uint8_t>(dow << 5 | time.h),
                                  static_cast<uint8_t>(time.m),
                                  static_cast<uint8_t>(time.s),
                                  flags,
                                  0x00};
    }
    case Kind::SceneControl: {
      // "activate 5" gives 05 and "learn 5" gives 85. A bare number falls through to the number
      // path, where bit 6 is checked.
      for (const bool learn : {false, true}) {
        const std::string_view prefix = learn ? "learn " : "activate ";
        if (t.size() > prefix.size() && iequal(t.substr(0, prefix.size()), prefix)) {
          auto n = parse_int(t.substr(prefix.size()), 0, 63);
          if (!n) return bad("a scene control (\"activate 0\" … \"learn 63\")");
          return std::vector<uint8_t>{static_cast<uint8_t>((learn ? 0x80 : 0) | *n)};
        }
      }
      break;
    }
    case Kind::Enum:
      // A name gives its value, including a set one such as "NoDem" (20) for 20.105. Anything else
      // goes to the number path and its names check.
      if (auto n = value_of(names, t)) return std::vector<uint8_t>{static_cast<uint8_t>(*n)};
      break;
    case Kind::Rgb: {
      // Takes exactly six hex digits with an optional '#'. from_chars would also accept fewer
      // digits, hence the size check: "#FF8000" gives FF 80 00.
      std::string_view h = t;
      if (!h.empty() && h.front() == '#') h.remove_prefix(1);
      uint32_t rgb = 0;
      auto r = std::from_chars(h.data(), h.data() + h.size(), rgb, 16);
      if (h.size() != 6 || r.ec != std::errc() || r.ptr != h.data() + h.size())
        return bad("a colour (\"#RRGGBB\")");
      return store_be(rgb, 3);
    }
    // Unsigned, Signed, Float16 and Float32 take no text form other than a number.
    default:
      break;
  }
  // The unit is optional after the number: "21,5 °C" for 9.001 reads as 21.5.
  std::optional<double> x = parse_number<double>(t, c.unit());
  if (x && c.main->kind == Kind::Float32) {
    // For 4-byte floats the text is read again as a float, so the nearest float to the written
    // decimal is used. A text beyond the float range fails this read, keeps the double, and
    // encode_number then refuses it as too large.
    if (auto f = parse_number<float>(t, c.unit())) x = *f;  // too large: refused below
  }
  if (!x) {
    // The message lists the names when the subtype has them; for 1.001 it reads: one of "Off",
    // "On", or a number.
    std::string expected = "a number";
    if (names) {
      expected = "one of ";
      for (const Named& n : names_of(names))
        expected += "\"" + std::string(n.name) + "\", ";
      expected += "or a number";
    }
    return bad(expected);
  }
  // The trimmed text goes along so that range messages show the value as the user wrote it.
  return encode_number(c, *x, t);
}

}  // namespace orv::dpt
