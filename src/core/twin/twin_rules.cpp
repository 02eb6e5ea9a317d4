/*
 * Turns a type 4 image into the objects a Twin runs, and holds the rules that convert each
 * object's value between its bytes in the data area and a KNX payload. read_configuration checks
 * the image's size and general-parameter sum, then decodes each KNX record into a TwinObject.
 * Records it cannot place are listed in `skipped` instead of failing the whole image.
 * payload_to_area and area_to_payload are the two directions of one object's Format: bit-mode
 * objects move single bits, swapping Formats reorder bytes, and numeric ones scale by the
 * multiplication factor, multiplying towards the area and dividing towards the bus. The register
 * and status helpers map the area onto Modbus registers.
 */
#include "core/twin/twin_rules.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/dpt/dpt.h"
#include "core/formats/formats.h"
#include "core/image/par_gen_block.h"
#include "core/util/byte_order.h"

namespace orv::twin {
namespace {

// Formats that scale a value by the multiplication factor. The others (None and the swaps) move
// bytes unchanged or reordered.
bool numeric(Format f) {
  return f == Format::IntToFloat || f == Format::FloatToInt || f == Format::Float16ToFloat32 ||
         f == Format::Float16ToInt;
}

// Halves away from zero; nothing when the result is outside [lo, hi].
std::optional<int64_t> round_into(double v, int64_t lo, int64_t hi) {
  // For example 2.5 gives 3 and -2.5 gives -3; NaN and infinities are refused before rounding. The
  // range test is done in double before the cast, so an out-of-range value never reaches the
  // conversion.
  if (!std::isfinite(v)) return std::nullopt;
  const double r = std::round(v);
  if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) return std::nullopt;
  return static_cast<int64_t>(r);
}

int64_t min_signed(std::size_t bytes) {
  // For 2 bytes: -(1 << 15) = -32768 and (1 << 15) - 1 = 32767. Eight bytes or more use the full
  // int64_t range, where the shift would overflow.
  return bytes >= 8 ? std::numeric_limits<int64_t>::min() : -(int64_t{1} << (8 * bytes - 1));
}
int64_t max_signed(std::size_t bytes) {
  return bytes >= 8 ? std::numeric_limits<int64_t>::max() : (int64_t{1} << (8 * bytes - 1)) - 1;
}

// A signed integer of 1 to 8 bytes, high byte first.
int64_t load_signed(std::span<const uint8_t> b) {
  uint64_t u = 0;
  for (uint8_t x : b)
    u = (u << 8) | x;
  const auto bits = static_cast<unsigned>(8 * b.size());
  // Sign extension: for the bytes FF 38, u is 0xFF38 and bit 15 is set, so the upper bits are
  // filled with ones and the result is -200. Eight bytes already fill all 64 bits, so they need no
  // extension.
  if (bits < 64 && (u >> (bits - 1)) & 1u) u |= ~uint64_t{0} << bits;
  return static_cast<int64_t>(u);
}
std::vector<uint8_t> store_signed(int64_t v, std::size_t bytes) {
  std::vector<uint8_t> out(bytes);
  auto u = static_cast<uint64_t>(v);
  // Stores the lowest byte last, so -200 into 2 bytes gives FF 38, the inverse of load_signed.
  // Bits above `bytes` are dropped, which is why callers range-check first.
  for (std::size_t i = bytes; i-- > 0;) {
    out[i] = static_cast<uint8_t>(u);
    u >>= 8;
  }
  return out;
}

std::vector<uint8_t> store_float32(float f) {
  // Stored high byte first, the same order load_float32 reads through load_be32.
  const auto u = std::bit_cast<uint32_t>(f);
  return {static_cast<uint8_t>(u >> 24), static_cast<uint8_t>(u >> 16),
          static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
}
float load_float32(std::span<const uint8_t> b) {
  return std::bit_cast<float>(load_be32(b.data()));
}

// A double as an IEEE single: nothing when it is not finite or too large for one.
std::optional<float> to_float32(double v) {
  // Finite doubles beyond float's largest value are refused rather than cast.
  if (!std::isfinite(v) || std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
    return std::nullopt;
  }
  return static_cast<float>(v);
}

double factor_of(const TwinObject& o) {
  return static_cast<double>(o.record.MultiplicationFactor);
}

// The bytes swapped by a swapping Format (each is its own inverse).
std::vector<uint8_t> swapped(Format f, std::span<const uint8_t> in) {
  std::vector<uint8_t> out(in.begin(), in.end());
  // Swap16 exchanges the bytes of each pair (AB CD becomes BA DC). Swap32 exchanges the halves of
  // each four-byte group (ABCD becomes CDAB). A trailing group too short for the step keeps its
  // order.
  switch (f) {
    case Format::Swap16:
      for (std::size_t i = 0; i + 1 < out.size(); i += 2)
        std::swap(out[i], out[i + 1]);
      break;
    case Format::Swap32:
      for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        std::swap(out[i], out[i + 2]);
        std::swap(out[i + 1], out[i + 3]);
      }
      break;
    case Format::SwapAll:
      std::reverse(out.begin(), out.end());
      break;
    default:
      break;
  }
  return out;
}

ToArea bits_to_area(const TwinObject& o, const Payload& p, std::span<const uint8_t> area_bytes) {
  const std::size_t n = o.record.Length;
  const std::size_t value_bytes = (n + 7) / 8;
  // A value of up to 6 bits may also come as one byte with short_form set. Otherwise the payload
  // must have exactly (n + 7) / 8 bytes, for example 2 bytes for 12 bits.
  const bool short_ok = p.short_form && n <= 6 && p.bytes.size() == 1;
  if (!short_ok && p.bytes.size() != value_bytes) return {{}, Refusal::PayloadSize};
  // Bit i of the value: bit i % 8 of the i / 8-th byte from the end.
  auto value_bit = [&](std::size_t i) {
    return (static_cast<unsigned>(p.bytes[p.bytes.size() - 1 - i / 8]) >> (i % 8)) & 1u;
  };
  // Bits above the object's length must be zero. With n = 3, the byte 0x0D has bit 3 set, so it is
  // refused as not fitting.
  for (std::size_t i = n; i < 8 * p.bytes.size(); ++i) {
    if (value_bit(i)) return {{}, Refusal::DoesNotFit};
  }
  // Starts from the area's current bytes, so bits outside the object stay unchanged.
  std::vector<uint8_t> out(area_bytes.begin(), area_bytes.end());
  for (std::size_t i = 0; i < n; ++i) {
    // Area bit a lies in bit a % 8 of area byte a / 8, indexed from the object's first byte. For
    // example, first_bit 13 with first_byte 1 puts value bit 0 in bit 5 of out[0].
    const std::size_t a = o.first_bit + i;
    auto& byte = out[a / 8 - o.first_byte];
    const auto mask = static_cast<uint8_t>(1u << (a % 8));
    byte = value_bit(i) ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
  }
  return {std::move(out), Refusal::None};
}

ToBus bits_to_bus(const TwinObject& o, std::span<const uint8_t> area_bytes) {
  const std::size_t n = o.record.Length;
  Payload p;
  // Up to 6 bits go out as one short-form byte. Longer values use (n + 7) / 8 bytes, with value
  // bit 0 in the last byte's lowest bit, which is the layout bits_to_area reads.
  p.short_form = n <= 6;
  p.bytes.assign(p.short_form ? 1 : (n + 7) / 8, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t a = o.first_bit + i;
    if ((static_cast<unsigned>(area_bytes[a / 8 - o.first_byte]) >> (a % 8)) & 1u) {
      p.bytes[p.bytes.size() - 1 - i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
  }
  return {std::move(p), Refusal::None};
}

}  // namespace

const char* format_name(Format f) {
  switch (f) {
    case Format::None:
      return "None";
    case Format::Swap16:
      return "Swap16";
    case Format::Swap32:
      return "Swap32";
    case Format::SwapAll:
      return "Swap All";
    case Format::IntToFloat:
      return "Int to Float";
    case Format::FloatToInt:
      return "Float to Int";
    case Format::Float16ToFloat32:
      return "Float16 to Float32";
    case Format::Float16ToInt:
      return "Float16 to Int";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

const char* refusal_text(Refusal r) {
  switch (r) {
    case Refusal::None:
      return "accepted";
    case Refusal::PayloadSize:
      return "the payload is not the size the object takes";
    case Refusal::Invalid:
      return "the value is invalid";
    case Refusal::DoesNotFit:
      return "the value does not fit";
    case Refusal::ZeroFactor:
      return "the multiplication factor is 0";
  }
  return "?";
}

// ---- configuration
// ----------------------------------------------------------------------------------

Result<Configuration> read_configuration(std::span<const uint8_t> image) {
  // The size check comes first because the sum and the records below are read at fixed offsets.
  if (image.size() < kImageBytes) {
    return make_error("the image holds " + std::to_string(image.size()) +
                      " bytes; a type 4 image " + "has " + std::to_string(kImageBytes));
  }
  // The general-parameter record follows the KNX table, and the 32-bit little-endian sum of its
  // bytes follows the record.
  const auto record = image.subspan(kKnxTableSize, Par_Gen_Record_Size);
  const uint32_t stored = load_le32(image.data() + kKnxTableSize + Par_Gen_Record_Size);
  if (additive_sum(record) != stored) {
    return make_error("the sum of the general parameters does not match");
  }
  const uint32_t count = load_le32(record.data() + par_gen_field::Knx_Write_Objects);
  if (count > kKnxRecordCount) {
    return make_error("the general parameters count " + std::to_string(count) +
                      " KNX objects; the table holds at most 1024");
  }
  Configuration c;
  c.slave_port = load_le16(record.data() + par_gen_field::Slave_Port);
  const uint32_t diag = load_le32(record.data() + par_gen_field::Diagnostic_Register);
  // The stored register number is one-based, with 0 meaning none, so a stored 1 names register 0.
  // Because 0 is handled here, diag - 1 below cannot wrap.
  if (diag != 0) {
    if (diag - 1 < kAreaRegisters) {
      c.diagnostic = static_cast<uint16_t>(diag - 1);
    } else {
      c.skipped.push_back("diagnostic register " + std::to_string(diag - 1) +
                          " lies beyond the 720 registers of the area: no status word");
    }
  }
  c.individual_address = load_le16(record.data() + par_gen_field::Knx_Individual_Address);

  c.objects.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    TwinObject o;
    // index is the record number and stays so even when earlier records are skipped, so it need
    // not equal the object's position in objects.
    o.index = i;
    o.record = decode_knx_record(image.subspan(i * kKnxRecordSize).first<kKnxRecordSize>());
    const auto& r = o.record;
    o.format = static_cast<Format>((r.Flags & kKnxFlagFormatMask) >> 12);
    o.bit_mode = (r.Flags & kKnxFlagBitMode) != 0;
    o.group = (r.Flags & kKnxFlagGroupDestination) != 0;
    // APCI 0x0080 marks a Write object and 0x0000 a Read object. Any other value makes the object
    // neither, so it neither polls nor sends on change.
    o.write = r.APCI == 0x0080;
    o.read = r.APCI == 0x0000;
    auto skip = [&](const std::string& why) {
      c.skipped.push_back("object " + std::to_string(i + 1) + " (" +
                          Format_KNX_Address(r.Destination_Address, o.group) + "): " + why);
    };
    if (r.Length == 0) {
      skip("Length 0");
      continue;
    }
    if (o.bit_mode) {
      // In bit mode, Position is a bit number. For example, Position 13 and Length 6 end at bit
      // 19, so first_byte is 1 and byte_count is (19 + 7) / 8 - 1 = 2.
      o.first_bit = r.Position;
      o.first_byte = o.first_bit / 8;
      const std::size_t end_bit = std::size_t{o.first_bit} + r.Length;
      o.byte_count = (end_bit + 7) / 8 - o.first_byte;
      if (end_bit > kAreaBytes * 8) {
        skip("its bits end beyond the data area");
        continue;
      }
    } else {
      o.first_byte = r.Position;
      o.byte_count = r.Length;
      if (o.first_byte + o.byte_count > kAreaBytes) {
        skip("its bytes end beyond the data area");
        continue;
      }
      // Float results are stored as 4-byte singles in the area and integer results are at most 64
      // bits. Other lengths are therefore skipped here instead of being refused at every
      // conversion.
      const bool to_float = o.format == Format::IntToFloat || o.format == Format::Float16ToFloat32;
      const bool to_int = o.format == Format::FloatToInt || o.format == Format::Float16ToInt;
      if ((to_float && r.Length != 4) || (to_int && r.Length > 8)) {
        skip(std::string("Format \"") + format_name(o.format) + "\" cannot hold " +
             std::to_string(r.Length) + " bytes in the area");
        continue;
      }
    }
    c.objects.push_back(o);
  }
  return c;
}

// ---- Formats
// --------------------------------------------------------------------------------------------

ToArea payload_to_area(const TwinObject& o, const Payload& p, std::span<const uint8_t> area_bytes) {
  // Bit-mode objects ignore the Format.
  if (o.bit_mode) return bits_to_area(o, p, area_bytes);
  const std::size_t len = o.record.Length;
  const double f = factor_of(o);
  auto refused = [](Refusal r) { return ToArea{{}, r}; };
  if (!numeric(o.format)) {
    // Swaps and None take exactly Length bytes; the short form is accepted only for a one-byte
    // object.
    if (p.bytes.size() != len || (p.short_form && len != 1)) return refused(Refusal::PayloadSize);
    return {swapped(o.format, p.bytes), Refusal::None};
  }
  double bus = 0;
  switch (o.format) {
    case Format::Float16ToInt:
    case Format::Float16ToFloat32: {
      if (p.bytes.size() != 2 || p.short_form) return refused(Refusal::PayloadSize);
      // The 2-byte value is turned into hundredths; when that gives nothing, the payload is
      // refused as Invalid.
      const auto hundredths = dpt::float16_hundredths(load_be16(p.bytes.data()));
      if (!hundredths) return refused(Refusal::Invalid);
      bus = static_cast<double>(*hundredths) / 100.0;
      break;
    }
    case Format::FloatToInt: {
      if (p.bytes.size() != 4 || p.short_form) return refused(Refusal::PayloadSize);
      const float v = load_float32(p.bytes);
      if (!std::isfinite(v)) return refused(Refusal::Invalid);
      bus = static_cast<double>(v);
      break;
    }
    case Format::IntToFloat: {
      // A bus_size of 0 accepts any signed integer of 1 to 8 bytes; any other bus_size accepts
      // only that size.
      const std::size_t want = o.bus_size;
      if (p.bytes.empty() || p.bytes.size() > 8 || p.short_form ||
          (want != 0 && p.bytes.size() != want)) {
        return refused(Refusal::PayloadSize);
      }
      bus = static_cast<double>(load_signed(p.bytes));
      break;
    }
    default:
      break;
  }
  // Towards the area the factor multiplies. For example, Float16ToInt with factor 10 and 21.5 on
  // the bus stores 215 as a signed integer of Length bytes.
  const double area = bus * f;
  if (o.format == Format::Float16ToInt || o.format == Format::FloatToInt) {
    const auto n = round_into(area, min_signed(len), max_signed(len));
    if (!n) return refused(Refusal::DoesNotFit);
    return {store_signed(*n, len), Refusal::None};
  }
  // IntToFloat and Float16ToFloat32 store an IEEE single; values too large for one do not fit.
  const auto single = to_float32(area);
  if (!single) return refused(Refusal::DoesNotFit);
  return {store_float32(*single), Refusal::None};
}

ToBus area_to_payload(const TwinObject& o, std::span<const uint8_t> area_bytes) {
  if (o.bit_mode) return bits_to_bus(o, area_bytes);
  auto refused = [](Refusal r) { return ToBus{{}, r}; };
  // Byte-moving Formats send the swapped area bytes as a normal (not short-form) payload.
  if (!numeric(o.format)) return {Payload{swapped(o.format, area_bytes), false}, Refusal::None};
  const double f = factor_of(o);
  // Towards the bus the factor divides, so a factor of 0 is refused here.
  if (f == 0.0) return refused(Refusal::ZeroFactor);
  const bool from_float = o.format == Format::IntToFloat || o.format == Format::Float16ToFloat32;
  double area = 0;
  if (from_float) {
    const float v = load_float32(area_bytes);
    if (!std::isfinite(v)) return refused(Refusal::Invalid);
    area = static_cast<double>(v);
  } else {
    area = static_cast<double>(load_signed(area_bytes));
  }
  // For example, IntToFloat with factor 0.1 and 12.6 in the area gives about 126, which is rounded
  // to 126 and sent as 00 00 00 7E when bus_size is 0.
  const double bus = area / f;
  switch (o.format) {
    case Format::Float16ToInt:
    case Format::Float16ToFloat32: {
      const auto raw = dpt::float16_encode(bus);
      if (!raw) return refused(Refusal::DoesNotFit);
      return {Payload{{static_cast<uint8_t>(*raw >> 8), static_cast<uint8_t>(*raw)}, false},
              Refusal::None};
    }
    case Format::FloatToInt: {
      const auto single = to_float32(bus);
      if (!single) return refused(Refusal::DoesNotFit);
      return {Payload{store_float32(*single), false}, Refusal::None};
    }
    default: {  // Int to Float
      // Without a configured bus size the integer goes out as 4 bytes.
      const std::size_t size = o.bus_size == 0 ? 4 : o.bus_size;
      const auto n = round_into(bus, min_signed(size), max_signed(size));
      if (!n) return refused(Refusal::DoesNotFit);
      return {Payload{store_signed(*n, size), false}, Refusal::None};
    }
  }
}

// ---- registers and status
// ---------------------------------------------------------------------------

uint16_t register_value(std::span<const uint8_t> area, std::size_t r, RegisterOrder order) {
  // Bytes past the area read as 0, and set_register drops writes to them. With the bytes 12 34,
  // HighFirst gives 0x1234 and LowFirst gives 0x3412.
  const uint8_t first = 2 * r < area.size() ? area[2 * r] : 0;
  const uint8_t second = 2 * r + 1 < area.size() ? area[2 * r + 1] : 0;
  return order == RegisterOrder::HighFirst ? static_cast<uint16_t>((first << 8) | second)
                                           : static_cast<uint16_t>((second << 8) | first);
}

void set_register(std::span<uint8_t> area, std::size_t r, uint16_t value, RegisterOrder order) {
  const auto high = static_cast<uint8_t>(value >> 8);
  const auto low = static_cast<uint8_t>(value);
  const uint8_t first = order == RegisterOrder::HighFirst ? high : low;
  const uint8_t second = order == RegisterOrder::HighFirst ? low : high;
  if (2 * r < area.size()) area[2 * r] = first;
  if (2 * r + 1 < area.size()) area[2 * r + 1] = second;
}

uint16_t status_word(bool running, bool knx_connected, uint64_t refused, bool knx_lost) {
  uint16_t w = 0;
  if (running) w |= kStatusRunning;
  if (knx_connected) w |= kStatusKnxConnected;
  if (refused > 0) w |= kStatusRefused;
  if (knx_lost) w |= kStatusKnxLost;
  // The refusal count, capped at 255, fills the high byte. For example, 300 refusals put 0xFF
  // there, alongside the refused flag.
  w = static_cast<uint16_t>(w | (std::min<uint64_t>(refused, 255) << 8));
  return w;
}

}  // namespace orv::twin
