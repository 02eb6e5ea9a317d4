/*
 * Builds the live Plan, the group-addressed objects of a compiled image with their Modbus register
 * spans, and converts values between bus payloads, text and registers. make_plan reads the
 * configuration and pairs each record with the mnemonic of the enabled row at the same index. The
 * load_plan overloads compile the folder and load the datapoint types first. Decoding and encoding
 * use the object's datapoint type, or one implied by its Format, and otherwise treat the payload
 * as a big-endian unsigned integer. The lens shows two registers in four byte orders.
 */
#include "core/live/live_plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/dpt/datapoints_file.h"
#include "core/formats/formats.h"
#include "core/image/image_compiler.h"
#include "core/knx/knx_access.h"
#include "core/projects/projects.h"

namespace orv::live {
namespace {

// Lowercase digits indexed by a nibble value.
constexpr char kHexDigits[] = "0123456789abcdef";

// The type a value is read by when the configuration gives none: the bus side of a numeric Format.
std::optional<dpt::Type> implied_type(const LiveObject& o) {
  // A configured type always wins; otherwise Float16 formats imply main type 9 and FloatToInt main
  // type 14.
  if (o.type) return o.type;
  switch (o.object.format) {
    case twin::Format::Float16ToInt:
    case twin::Format::Float16ToFloat32:
      return dpt::Type{9, dpt::Type::kNoSub};
    case twin::Format::FloatToInt:
      return dpt::Type{14, dpt::Type::kNoSub};
    default:
      return std::nullopt;
  }
}

// Bytes of the value on the bus when no datapoint type says it.
std::size_t untyped_bytes(const LiveObject& o) {
  // In bit mode the record Length counts bits: up to 6 fit one byte, and otherwise they round up
  // to whole bytes, so 12 bits take 2. IntToFloat uses bus_size, and 4 while it is unset.
  if (o.object.bit_mode)
    return o.object.record.Length <= 6 ? 1 : (o.object.record.Length + 7u) / 8u;
  if (o.object.format == twin::Format::IntToFloat)
    return o.object.bus_size == 0 ? 4 : o.object.bus_size;
  return o.object.byte_count;
}

}  // namespace

// Two lowercase digits per byte, high nibble first; an empty span gives an empty string.
std::string hex(std::span<const uint8_t> bytes) {
  std::string s;
  s.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    s += kHexDigits[b >> 4];
    s += kHexDigits[b & 15];
  }
  return s;
}

Result<Plan> make_plan(std::span<const uint8_t> image, const std::vector<std::string>& mnemonics,
                       const DatapointTypes& types) {
  auto configuration = twin::read_configuration(image);
  if (!configuration) return configuration.error();
  Plan plan;
  plan.skipped = configuration->skipped;
  plan.diagnostic = configuration->diagnostic;
  plan.slave_port = configuration->slave_port;
  std::size_t lo = SIZE_MAX, hi = 0;
  for (const twin::TwinObject& t : configuration->objects) {
    if (!t.group) continue;  // an individual destination takes no part
    LiveObject o;
    // Rows are numbered from 1: index 0 is row 1.
    o.row = static_cast<int>(t.index) + 1;
    // When there are fewer mnemonics than records, the mnemonic stays empty.
    if (t.index < mnemonics.size()) o.mnemonic = mnemonics[t.index];
    o.group_address = Format_KNX_Address(t.record.Destination_Address, true);
    o.object = t;
    if (const auto it = types.find(t.record.Destination_Address); it != types.end()) {
      o.type = it->second;
      const int bits = dpt::size_bits(it->second);
      // The bus size is taken from the type only when its bits make whole bytes, so a 16-bit type
      // gives 2.
      if (t.format == twin::Format::IntToFloat && bits >= 8 && bits % 8 == 0)
        o.object.bus_size = static_cast<std::size_t>(bits / 8);
    }
    o.first_register = t.first_byte / 2;
    // Covers every register a byte touches: first_byte 3 with byte_count 4 spans bytes 3..6, so
    // first register 1 and count 3.
    o.register_count = (t.first_byte + t.byte_count - 1) / 2 - o.first_register + 1;
    lo = std::min(lo, o.first_register);
    // hi is one past the last register used by any object.
    hi = std::max(hi, o.first_register + o.register_count);
    plan.objects.push_back(std::move(o));
  }
  // With no group objects, the plan's register span keeps its default values.
  if (!plan.objects.empty()) {
    plan.first_register = lo;
    plan.register_count = hi - lo;
  }
  return plan;
}

Result<Plan> load_plan(const std::filesystem::path& folder, ProductType type,
                       const DatapointTypes& types) {
  auto compiled = compile_image(folder, type, '.');
  if (!compiled) return compiled.error();
  // The records are the enabled rows in table order: record i is the row numbered i + 1.
  const knx::LoadResult rows = knx::load_document(Set_Files(folder).knx_access);
  std::vector<std::string> mnemonics;
  // Only enabled rows are counted, so the index of each mnemonic matches its record.
  for (const knx::ObjectRow& r : rows.rows)
    if (knx::is_enabled(r)) mnemonics.push_back(r.mnemonic);
  return make_plan(compiled->bytes, mnemonics, types);
}

Result<Plan> load_plan(const std::filesystem::path& folder, ProductType type) {
  auto datapoints = dpt::load_datapoints(folder);
  if (!datapoints) return datapoints.error();
  auto plan = load_plan(folder, type, datapoints->table.types);
  // Datapoint warnings join the skipped list only when the plan was built.
  if (plan)
    plan->skipped.insert(plan->skipped.end(), datapoints->warnings.begin(),
                         datapoints->warnings.end());
  return plan;
}

Result<std::vector<const LiveObject*>> find_objects(const Plan& plan, std::string_view text) {
  std::vector<const LiveObject*> found;
  const std::string_view t = trim(text);
  // At most six digits, so stoi cannot overflow; such text is read only as a row number.
  const bool digits = !t.empty() && t.size() <= 6 &&
                      std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) {
    const int n = std::stoi(std::string(t));
    for (const LiveObject& o : plan.objects)
      if (o.row == n) found.push_back(&o);
  } else if (t.find('/') != std::string_view::npos) {
    // A group address is matched only when the text contains '/' and passes the address check.
    if (Check_KNX_Address(t, true, false) == 0) {
      const uint16_t ga = Encode_KNX_Address(t, true);
      for (const LiveObject& o : plan.objects)
        if (o.object.record.Destination_Address == ga) found.push_back(&o);
    }
  }
  // Mnemonics are searched unless the text was all digits, including when a group address matched
  // nothing.
  if (found.empty() && !digits) {
    for (const LiveObject& o : plan.objects)
      if (o.mnemonic == text) found.push_back(&o);
  }
  if (found.empty())
    return make_error("no object of the configuration is \"" + std::string(text) +
                      "\" (an N number, a group address or a mnemonic)");
  return found;
}

// ---- values ---------------------------------------------------------------------------------

Decoded decode_payload(const LiveObject& o, const twin::Payload& payload) {
  Decoded d;
  d.payload = payload;
  // A failed decode puts its message in both text and value and leaves valid false.
  if (const auto type = implied_type(o); type && dpt::is_known(*type)) {
    auto v = dpt::decode(*type, payload.bytes);
    if (!v) {
      d.text = v.error().message;
      d.value = d.text;
      return d;
    }
    d.valid = true;
    d.text = v->display();
    // Main type 1 yields a boolean, other numbers a double, everything else the decoded text.
    if (type->main == 1 && v->number)
      d.value = *v->number != 0;
    else if (v->number)
      d.value = *v->number;
    else
      d.value = v->text;
    return d;
  }
  // More than 8 bytes cannot fit a 64-bit integer, so such payloads are shown as hex.
  if (payload.bytes.size() > 8) {
    d.valid = true;
    d.value = hex(payload.bytes);
    d.text = std::get<std::string>(d.value);
    return d;
  }
  // Big-endian: bytes 0C 33 give 3123.
  uint64_t u = 0;
  for (uint8_t b : payload.bytes)
    u = (u << 8) | b;
  d.valid = true;
  d.value = static_cast<double>(u);
  d.text = std::to_string(u);
  return d;
}

Decoded decode_area(const LiveObject& o, std::span<const uint8_t> object_bytes) {
  const twin::ToBus bus = twin::area_to_payload(o.object, object_bytes);
  // A refused area gives the refusal text as its value, with valid false.
  if (bus.refusal != twin::Refusal::None) {
    Decoded d;
    d.text = twin::refusal_text(bus.refusal);
    d.value = d.text;
    return d;
  }
  return decode_payload(o, bus.payload);
}

int payload_bits(const LiveObject& o) {
  // Bit mode counts the record Length; otherwise the type's size, or the untyped byte count times
  // 8.
  if (o.object.bit_mode) return o.object.record.Length;
  if (const auto type = implied_type(o)) {
    const int bits = dpt::size_bits(*type);
    if (bits > 0) return bits;
  }
  return static_cast<int>(untyped_bytes(o) * 8);
}

Result<twin::Payload> encode_value(const LiveObject& o, std::string_view text) {
  twin::Payload p;
  if (const auto type = implied_type(o); type && dpt::is_known(*type)) {
    auto bytes = dpt::encode(*type, trim(text));
    if (!bytes) return bytes.error();
    p.bytes = std::move(*bytes);
    // Types of at most 6 bits are sent in the short form.
    p.short_form = dpt::size_bits(*type) <= 6;
    return p;
  }
  // An unsigned integer of the object's size.
  const std::string t(trim(text));
  std::size_t used = 0;
  unsigned long long v = 0;
  try {
    // Signs are refused first because stoull accepts "-1" and wraps it. Base 0 also accepts 0x hex
    // and leading-zero octal.
    if (t.empty() || t[0] == '-' || t[0] == '+') throw std::invalid_argument(t);
    v = std::stoull(t, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  // Trailing characters, such as "12abc", make the text refused.
  if (used == 0 || used != t.size())
    return make_error("\"" + std::string(text) + "\" is not an unsigned integer");
  const int bits = payload_bits(o);
  // The bits < 64 test avoids a shift by 64; with 8 bits, 300 >> 8 is 1, so it is refused.
  if (bits < 64 && v >> bits != 0)
    return make_error("\"" + std::string(text) + "\" does not fit " + std::to_string(bits) +
                      " bits");
  // At most 6 bits take one byte, otherwise bits round up to bytes; the value is written
  // big-endian from the last byte.
  const std::size_t n = bits <= 6 ? 1 : static_cast<std::size_t>((bits + 7) / 8);
  p.bytes.resize(n);
  for (std::size_t i = n; i-- > 0;) {
    p.bytes[i] = static_cast<uint8_t>(v);
    v >>= 8;
  }
  p.short_form = bits <= 6;
  return p;
}

// ---- registers --------------------------------------------------------------------------------

std::vector<uint8_t> area_of_registers(std::span<const uint16_t> registers,
                                       twin::RegisterOrder order) {
  // Each register fills two bytes, placed by set_register in the given order.
  std::vector<uint8_t> bytes(registers.size() * 2);
  for (std::size_t r = 0; r < registers.size(); ++r)
    twin::set_register(bytes, r, registers[r], order);
  return bytes;
}

std::vector<uint16_t> registers_of_area(std::span<const uint8_t> bytes, twin::RegisterOrder order) {
  std::vector<uint8_t> even(bytes.begin(), bytes.end());
  // An odd byte count is padded with a zero byte so the last register is complete.
  if (even.size() % 2) even.push_back(0);
  std::vector<uint16_t> registers(even.size() / 2);
  for (std::size_t r = 0; r < registers.size(); ++r)
    registers[r] = twin::register_value(even, r, order);
  return registers;
}

// ---- lens -------------------------------------------------------------------------------------

std::vector<LensRow> byte_order_lens(uint16_t first, uint16_t second) {
  // Splits the registers into bytes A B C D, and for each of four orders reads them as 32-bit
  // unsigned, signed and float. The first two bytes are also read as 16-bit integers.
  const uint8_t a = static_cast<uint8_t>(first >> 8), b = static_cast<uint8_t>(first),
                c = static_cast<uint8_t>(second >> 8), d = static_cast<uint8_t>(second);
  const struct {
    const char* name;
    uint8_t v[4];
  } orders[] = {{"ABCD", {a, b, c, d}},
                {"CDAB", {c, d, a, b}},
                {"BADC", {b, a, d, c}},
                {"DCBA", {d, c, b, a}}};
  std::vector<LensRow> rows;
  for (const auto& ord : orders) {
    LensRow r;
    r.order = ord.name;
    std::memcpy(r.bytes, ord.v, 4);
    r.uint32 =
        uint32_t{ord.v[0]} << 24 | uint32_t{ord.v[1]} << 16 | uint32_t{ord.v[2]} << 8 | ord.v[3];
    r.int32 = static_cast<int32_t>(r.uint32);
    r.float32 = static_cast<double>(std::bit_cast<float>(r.uint32));
    r.uint16 = static_cast<uint16_t>(ord.v[0] << 8 | ord.v[1]);
    r.int16 = static_cast<int16_t>(r.uint16);
    // float16 stays unset when float16_hundredths gives no value.
    if (const auto h = dpt::float16_hundredths(r.uint16))
      r.float16 = static_cast<double>(*h) / 100.0;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace orv::live
