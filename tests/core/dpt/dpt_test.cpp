// The datapoint codec: type names, the KNX 2-byte float's edges, scaling, every main type's
// coding both ways, and the payloads and values it must refuse rather than clamp.
#include "core/dpt/dpt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orv::dpt {
namespace {

using Bytes = std::vector<uint8_t>;

// Fails the test when the text does not parse, yet returns a default Type so the caller carries on
// and reports its own failures.
Type T(const char* text) {
  auto t = parse_type(text);
  EXPECT_TRUE(t) << text;
  return t.value_or(Type{});
}

TEST(DatapointType, ParsesTheFormsFilesAndProjectsUse) {
  struct Case {
    const char* text;
    std::optional<Type> expected;
  };
  // Leading zeros in the subtype are optional, case and surrounding spaces are ignored, and DPT-
  // without a subtype gives kNoSub; a missing part, main type 0, a sign, a second dot, an
  // oversized main number or two types on one line are refused.
  const Case cases[] = {
      {"9.001", Type{9, 1}},       {"9.1", Type{9, 1}},       {"DPST-9-1", Type{9, 1}},
      {"dpst-9-1", Type{9, 1}},    {" 9.001 ", Type{9, 1}},   {"DPT-9", Type{9, Type::kNoSub}},
      {"232.600", Type{232, 600}}, {"14.000", Type{14, 0}},   {"12.1200", Type{12, 1200}},
      {"9", std::nullopt},         {"9.", std::nullopt},      {".1", std::nullopt},
      {"9.x", std::nullopt},       {"DPST-9", std::nullopt},  {"DPT-", std::nullopt},
      {"0.001", std::nullopt},     {"9.001.2", std::nullopt}, {"-9.1", std::nullopt},
      {"99999.1", std::nullopt},   {"", std::nullopt},        {"DPST-9-1 DPST-9-2", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_type(c.text), c.expected) << c.text;
}

TEST(DatapointType, WritesMainDotThreeDigitSubtype) {
  EXPECT_EQ(type_text({9, 1}), "9.001");
  EXPECT_EQ(type_text({232, 600}), "232.600");
  EXPECT_EQ(type_text({12, 1200}), "12.1200");
  EXPECT_EQ(type_text({1, Type::kNoSub}), "DPT-1");
  // Sizes are in bits: 3.x is 4, 16.x carries 14 bytes (112 bits), 19.x carries 8 bytes (64), and
  // main type 15, having no coding, has size 0.
  EXPECT_EQ(size_bits({1, 1}), 1);
  EXPECT_EQ(size_bits({3, 7}), 4);
  EXPECT_EQ(size_bits({9, Type::kNoSub}), 16);
  EXPECT_EQ(size_bits({16, 0}), 112);
  EXPECT_EQ(size_bits({19, 1}), 64);
  EXPECT_EQ(size_bits({15, 0}), 0);
  // Only subtypes in the known list get a name and unit; kNoSub and unlisted types fall back to
  // their plain text.
  EXPECT_EQ(type_label({9, 1}), "9.001 temperature (°C)");
  EXPECT_EQ(type_label({1, 1}), "1.001 switch");
  EXPECT_EQ(type_label({9, Type::kNoSub}), "DPT-9");
  EXPECT_EQ(type_label({15, 0}), "15.000");
  // Every entry in the known list must have a size and must come back unchanged from type_text
  // followed by parse_type.
  for (const TypeInfo& info : known_types()) {
    EXPECT_GT(size_bits(info.type), 0) << type_text(info.type);
    EXPECT_EQ(parse_type(type_text(info.type)), info.type);
  }
}

// The 2-byte float at the values where a computed exponent or a float rounding lands one step
// off, and at both ends of its range.
TEST(DatapointCodec, Float16Edges) {
  struct Case {
    double value;
    uint16_t raw;
    const char* text;
  };
  // The coding is hundredths = M << E, where M is two's complement with its sign in bit 15 and 11
  // bits in 0 to 10, and E sits in bits 11 to 14. For example, 21.5 is 2150 hundredths, too big
  // for M, so E=1 and M=1075 (0x433), giving 0x0800 | 0x433 = 0x0C33. Likewise, 670433.28 is 2046
  // << 15 (0x7FFE) and -671088.64 is -2048 << 15 (0xF800).
  const Case cases[] = {
      {0, 0x0000, "0"},
      {0.01, 0x0001, "0.01"},
      {-0.01, 0x87FF, "-0.01"},
      {20.47, 0x07FF, "20.47"},
      {20.48, 0x0C00, "20.48"},
      {40.96, 0x1400, "40.96"},
      {81.92, 0x1C00, "81.92"},
      {-20.48, 0x8000, "-20.48"},
      {21.5, 0x0C33, "21.5"},
      {41.5, 0x140E, "41.52"},
      {670433.28, 0x7FFE, "670433.28"},
      {-671088.64, 0xF800, "-671088.64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto enc = encode(Type{9, Type::kNoSub}, c.value);
    ASSERT_TRUE(enc) << enc.error().message;
    EXPECT_EQ(*enc, (Bytes{static_cast<uint8_t>(c.raw >> 8), static_cast<uint8_t>(c.raw)}));
    auto dec = decode(Type{9, Type::kNoSub}, *enc);
    ASSERT_TRUE(dec);
    EXPECT_EQ(dec->text, c.text);
  }
  // 41.5 lies halfway between two codings: the one away from zero, and no digits beyond it.
  auto v = decode(T("9.001"), Bytes{0x14, 0x0E});
  ASSERT_TRUE(v);
  EXPECT_EQ(v->display(), "41.52 °C");
  EXPECT_DOUBLE_EQ(*v->number, 41.52);

  // 0x7FFF, the top mantissa at the top exponent, is the coding's invalid value, so decoding it is
  // an error rather than 670760.96.
  auto invalid = decode(T("9.001"), Bytes{0x7F, 0xFF});
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().message, "9.001: 7F FF is the invalid value");
  // The values that would need 0x7FFF, or more, are refused.
  for (const double too_big : {670760.96, 670433.29, 670600.0, 700000.0, -671088.65, -671100.0}) {
    EXPECT_FALSE(encode(Type{9, Type::kNoSub}, too_big)) << too_big;
  }
  EXPECT_FALSE(float16_encode(std::numeric_limits<double>::infinity()));
}

TEST(DatapointCodec, Float16DecodesEveryCodingToItsExactHundredths) {
  // The counter is 32-bit so that raw <= 0xFFFF can become false; a uint16_t would wrap from
  // 0xFFFF to 0 and never stop.
  for (uint32_t raw = 0; raw <= 0xFFFF; ++raw) {
    const auto r = static_cast<uint16_t>(raw);
    auto h = float16_hundredths(r);
    if (r == 0x7FFF) {
      EXPECT_FALSE(h);
      continue;
    }
    ASSERT_TRUE(h);
    const int e = (r >> 11) & 15;
    // With the sign bit set, the 11 low bits are read as a negative two's-complement mantissa, so
    // 0x87FF gives 2047 - 2048 = -1.
    const int m = (r & 0x8000) ? (r & 0x7FF) - 2048 : (r & 0x7FF);
    ASSERT_EQ(*h, static_cast<int64_t>(m) << e);
    // Encoding the decoded value gives a coding of the same value (not always the same bits:
    // 0x0800 and 0x0400... are one value written twice).
    auto back = float16_encode(static_cast<double>(*h) / 100);
    ASSERT_TRUE(back) << raw;
    ASSERT_EQ(float16_hundredths(*back), h) << raw;
  }
}

TEST(DatapointCodec, PercentScalingRoundsToNearest) {
  for (int p = 0; p <= 100; ++p) {
    auto enc = encode(T("5.001"), static_cast<double>(p));
    ASSERT_TRUE(enc);
    // The byte is p * 255 / 100 rounded half up: 50 gives 127.5 + 0.5, so 128, which decodes to
    // 50.196... and is shown as 50.2.
    const int expected = static_cast<int>(p * 255.0 / 100 + 0.5);
    EXPECT_EQ((*enc)[0], expected) << p;
    auto dec = decode(T("5.001"), *enc);
    ASSERT_TRUE(dec);
    EXPECT_EQ(std::lround(*dec->number), p);
    // The text shown encodes back to the same byte.
    auto again = encode(T("5.001"), dec->text);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *enc) << dec->text;
  }
  EXPECT_EQ(decode(T("5.001"), Bytes{128})->display(), "50.2 %");
  EXPECT_EQ(decode(T("5.001"), Bytes{255})->text, "100");
  // 5.003 maps 0…255 onto 0…360 degrees, so 180 gives 127.5 and rounds to 128.
  EXPECT_EQ(decode(T("5.003"), Bytes{255})->display(), "360 °");
  EXPECT_EQ(*encode(T("5.003"), "180"), Bytes{128});
}

// One row per coding: the text encodes to the bytes, and the bytes decode to the text.
TEST(DatapointCodec, EachMainTypeBothWays) {
  struct Case {
    const char* type;
    const char* text;
    Bytes bytes;
  };
  // Examples of the codings: for 3.007, 0x0B is the direction bit 3 plus step 3. For 10.001, 0x2C
  // holds day 1 in the top three bits and hour 12 in the low five. 11.001 keeps day, month and a
  // two-digit year (90 is 1990, 26 is 2026). 8.010 counts hundredths (1234 = 0x04D2), 7.003 counts
  // tens (65 = 0x41) and 13.002 counts ten-thousandths. 14.x is an IEEE single (21.5 =
  // 0x41AC0000). 16.x pads with zeros to 14 bytes. For 18.001, 0x85 is the learn bit plus scene 5,
  // and 19.001 stores the year minus 1900.
  const Case cases[] = {
      {"1.001", "On", {1}},
      {"1.001", "Off", {0}},
      {"1.009", "Close", {1}},
      {"DPT-1", "1", {1}},
      {"2.001", "control, On", {3}},
      {"2.001", "no control, Off", {0}},
      {"3.007", "increase, step 3", {0x0B}},
      {"3.007", "decrease, stop", {0x00}},
      {"3.008", "down, step 1", {0x09}},
      {"4.001", "A", {0x41}},
      {"4.002", "é", {0xE9}},
      {"4.001", "\\x07", {0x07}},
      {"5.010", "200", {200}},
      {"6.001", "-128", {0x80}},
      {"6.010", "127", {0x7F}},
      {"7.001", "65535", {0xFF, 0xFF}},
      {"7.003", "650", {0x00, 0x41}},
      {"7.013", "500", {0x01, 0xF4}},
      {"8.001", "-32768", {0x80, 0x00}},
      {"8.010", "12.34", {0x04, 0xD2}},
      {"8.010", "-0.01", {0xFF, 0xFF}},
      {"9.001", "21.5", {0x0C, 0x33}},
      {"9.001", "-272.96", {0xA1, 0x56}},
      {"10.001", "Mon 12:34:56", {0x2C, 0x22, 0x38}},
      {"10.001", "00:00:00", {0, 0, 0}},
      {"11.001", "2026-12-13", {13, 12, 26}},
      {"11.001", "1990-01-01", {1, 1, 90}},
      {"12.001", "4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"12.100", "3600", {0, 0, 0x0E, 0x10}},
      {"13.001", "-2147483648", {0x80, 0, 0, 0}},
      {"13.013", "12345", {0, 0, 0x30, 0x39}},
      {"13.002", "1.2345", {0, 0, 0x30, 0x39}},
      {"14.068", "21.5", {0x41, 0xAC, 0x00, 0x00}},
      {"14.056", "-0.1", {0xBD, 0xCC, 0xCC, 0xCD}},
      {"16.000", "KNX is OK", {'K', 'N', 'X', ' ', 'i', 's', ' ', 'O', 'K', 0, 0, 0, 0, 0}},
      {"16.001", "Grüße", {'G', 'r', 0xFC, 0xDF, 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"16.000", "", Bytes(14, 0)},
      {"17.001", "63", {63}},
      {"18.001", "learn 5", {0x85}},
      {"18.001", "activate 0", {0x00}},
      {"19.001", "2026-12-13 12:34:56", {126, 12, 13, 0xEC, 34, 56, 0x20, 0}},
      {"19.001", "2026-12-13", {126, 12, 13, 0xE0, 0, 0, 0x22, 0}},
      {"19.001", "24:00:00", {0, 1, 1, 24, 0, 0, 0x3C, 0}},
      {"20.102", "Comfort", {1}},
      {"20.102", "Building protection", {4}},
      {"20.105", "NoDem", {20}},
      {"DPT-20", "7", {7}},
      {"232.600", "#FF8000", {0xFF, 0x80, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.text);
    auto enc = encode(T(c.type), c.text);
    ASSERT_TRUE(enc) << enc.error().message;
    EXPECT_EQ(*enc, c.bytes);
    auto dec = decode(T(c.type), c.bytes);
    ASSERT_TRUE(dec) << dec.error().message;
    EXPECT_EQ(dec->text, c.text);
    // A decoded value inside the type's range carries no out-of-range note.
    EXPECT_TRUE(dec->out_of_range.empty());
  }
}

TEST(DatapointCodec, TextsTheEncoderAlsoTakes) {
  struct Case {
    const char* type;
    const char* text;
    Bytes bytes;
  };
  // The encoder also accepts a comma as decimal separator, a trailing unit, a plus sign, spaces, a
  // time without seconds and a hex colour without #. For 7.003, 655 is 65.5 steps and rounds away
  // from zero to 66 (0x42).
  const Case cases[] = {
      {"1.001", "on", {1}},
      {"1.001", "0", {0}},
      {"2.001", "2", {2}},
      {"3.007", "15", {15}},
      {"9.001", "21,5", {0x0C, 0x33}},
      {"9.001", "21.5 °C", {0x0C, 0x33}},
      {"9.001", " +21.5 ", {0x0C, 0x33}},
      {"10.001", "8:05", {8, 5, 0}},
      {"20.102", "3", {3}},
      {"232.600", "00ff10", {0, 0xFF, 0x10}},
      {"5.001", "50.2 %", {128}},
      {"7.003", "655", {0x00, 0x42}},  // 65.5 steps: away from zero
  };
  for (const Case& c : cases) {
    auto enc = encode(T(c.type), c.text);
    ASSERT_TRUE(enc) << c.type << " \"" << c.text << "\": " << enc.error().message;
    EXPECT_EQ(*enc, c.bytes) << c.type << " " << c.text;
  }
}

// What the codec must refuse, never clamp or wrap: each row names a fragment of the reason.
TEST(DatapointCodec, RefusesValuesTheTypeCannotCarry) {
  struct Case {
    const char* type;
    const char* text;
    const char* reason;
  };
  // 9.001 is held to its subtype's range of -273…670760, which is narrower than the coding, while
  // DPT-9 is held only to the coding's limits. Fractions are refused for whole-number types rather
  // than rounded, 2026-02-29 fails because 2026 has no 29 February, and 1e400 overflows a double,
  // so it is not a number.
  const Case cases[] = {
      {"1.001", "2", "out of range"},
      {"1.001", "maybe", "\"maybe\" is not one of \"Off\", \"On\", or a number"},
      {"3.007", "16", "out of range"},
      {"4.001", "é", "one ASCII character"},
      {"4.001", "AB", "one ASCII character"},
      {"5.001", "101", "out of range (0 … 100 %)"},
      {"5.001", "-1", "out of range"},
      {"5.010", "256", "out of range"},
      {"6.001", "-129", "out of range"},
      {"7.001", "65536", "out of range"},
      {"7.001", "7.5", "not a whole number"},
      {"7.001", "-1", "out of range"},
      {"8.001", "32768", "out of range"},
      {"9.001", "-300", "-300 is out of range (-273 … 670760 °C)"},
      {"9.004", "-1", "out of range"},
      {"DPT-9", "670760.96", "out of range (-671088.64 … 670433.28)"},
      {"9.001", "1e400", "not a number"},
      {"9.001", "nan", "not a number"},
      {"9.001", "12 K", "not a number"},
      {"10.001", "24:00:00", "time of day"},
      {"11.001", "2026-02-29", "date"},
      {"11.001", "2090-01-01", "date"},
      {"12.001", "-1", "out of range"},
      {"13.001", "2147483648", "out of range"},
      {"14.068", "1e39", "too large"},
      {"16.000", "fifteen chars!!", "longer than 14 characters"},
      {"16.000", "Grüße", "ASCII text"},
      {"16.001", "€", "ISO 8859-1 text"},
      {"17.001", "64", "out of range"},
      {"18.001", "learn 64", "scene control"},
      {"19.001", "2026-12-13 25:00", "date and time"},
      {"19.001", "24:00:01", "date and time"},
      {"20.102", "5", "not one of the type's values"},
      {"20.102", "Party", "not one of"},
      {"232.600", "#FF80", "colour"},
      {"15.000", "1", "not one the program knows"},
  };
  for (const Case& c : cases) {
    auto enc = encode(T(c.type), c.text);
    ASSERT_FALSE(enc) << c.type << " \"" << c.text << "\"";
    EXPECT_NE(enc.error().message.find(c.reason), std::string::npos)
        << c.type << " \"" << c.text << "\": " << enc.error().message;
  }
  // A number cannot stand in for a text type, and NaN is refused like any value that is not a
  // number.
  EXPECT_FALSE(encode(T("16.000"), 1.0));
  EXPECT_FALSE(encode(T("9.001"), std::numeric_limits<double>::quiet_NaN()));
}

TEST(DatapointCodec, RefusesPayloadsThatAreNoValue) {
  struct Case {
    const char* type;
    Bytes bytes;
    const char* reason;
  };
  // A payload must be exactly the type's size, and set bits above the type's width are an error
  // rather than being masked off; for example, 0x02 for 1.001 sets bit 1 of a 1-bit type. Hour
  // 0x18 (24), minute 60, 31 February, the NaN 0x7FC00000 and month 13 hold no value either.
  const Case cases[] = {
      {"1.001", {0x02}, "bits above the type's 1 are set (02)"},
      {"1.001", {}, "the payload has 0 bytes, the type 1"},
      {"2.001", {0x04}, "bits above"},
      {"3.007", {0x10}, "bits above"},
      {"9.001", {0x0C}, "the payload has 1 byte, the type 2"},
      {"9.001", {0x0C, 0x33, 0x00}, "the payload has 3 bytes"},
      {"4.001", {0x80}, "not ASCII"},
      {"10.001", {0x18, 0, 0}, "no time of day"},
      {"10.001", {0x00, 60, 0}, "no time of day"},
      {"11.001", {31, 2, 26}, "no date"},
      {"11.001", {1, 1, 100}, "no date"},
      {"14.068", {0x7F, 0xC0, 0, 0}, "not a finite number"},
      {"16.000", {'A', 0xE9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not ASCII"},
      {"17.001", {0x40}, "reserved bits"},
      {"18.001", {0x40}, "reserved bit"},
      {"19.001", {126, 12, 13, 0xEC, 34, 56, 0xA0, 0}, "faulty"},
      {"19.001", {126, 13, 13, 0xEC, 34, 56, 0x20, 0}, "holds no date"},
  };
  for (const Case& c : cases) {
    auto dec = decode(T(c.type), c.bytes);
    ASSERT_FALSE(dec) << c.type << " " << c.reason;
    EXPECT_NE(dec.error().message.find(c.reason), std::string::npos)
        << c.type << ": " << dec.error().message;
  }
}

TEST(DatapointCodec, OutOfRangeValuesAreShownWithANote) {
  // 0xA0AD has the sign set, E = 4 and M = 0x0AD - 2048 = -1875, so -1875 << 4 = -30000
  // hundredths, which is -300. Decoding keeps this value below the subtype's -273 and adds a note,
  // where encoding refuses it.
  auto cold = decode(T("9.001"), Bytes{0xA0, 0xAD});
  ASSERT_TRUE(cold);
  EXPECT_EQ(cold->text, "-300");
  EXPECT_EQ(cold->display(), "-300 °C (out of range (-273 … 670760 °C))");
  auto mode = decode(T("20.102"), Bytes{9});
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->display(), "9 (not one of the type's values)");
  // A control character never reaches the screen as itself.
  auto text = decode(T("16.001"), Bytes{'a', 0x1B, '[', '2', 'J', 0x85, '\\', 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "a\\x1B[2J\\x85\\\\");
  EXPECT_EQ(*encode(T("16.001"), text->text),
            (Bytes{'a', 0x1B, '[', '2', 'J', 0x85, '\\', 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DatapointCodec, UnknownSubtypeUsesItsMainTypesCoding) {
  // 9.999 is not in the known list, but its main type has a coding, so it decodes with that coding
  // and no unit and counts as known; main type 15 has no coding, so is_known is false and decoding
  // refuses.
  auto v = decode(T("9.999"), Bytes{0x0C, 0x33});
  ASSERT_TRUE(v);
  EXPECT_EQ(v->display(), "21.5");
  EXPECT_TRUE(is_known(T("9.999")));
  EXPECT_FALSE(is_known(T("15.000")));
  EXPECT_FALSE(decode(T("15.000"), Bytes{0, 0, 0, 0}));
}

}  // namespace
}  // namespace orv::dpt
