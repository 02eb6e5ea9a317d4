// What the live view knows of a configuration before it talks to anything: one row per object the
// gateway runs, with its group address, datapoint type and registers, and the rules that turn the
// bytes of either side into a value (through the object's Format, by the runtime rules of
// core/twin) and a typed value back into the bytes of either side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/dpt/dpt.h"
#include "core/product/product.h"
#include "core/twin/twin_rules.h"
#include "core/util/result.h"

namespace orv::live {

// Datapoint types by group address (16-bit main/middle/sub).
using DatapointTypes = std::map<uint16_t, dpt::Type>;

// One object of the table.
struct LiveObject {
  int row = 0;  // the KNX Access window's N number (from 1)
  std::string mnemonic;
  std::string group_address;  // "1/2/3" (the destination as the document writes it otherwise)
  twin::TwinObject object;
  std::optional<dpt::Type> type;
  std::size_t first_register = 0;  // registers covering the object's bytes
  std::size_t register_count = 0;
};

struct Plan {
  std::vector<LiveObject> objects;     // in row order
  std::vector<std::string> skipped;    // objects the gateway does not run, and why
  std::optional<uint16_t> diagnostic;  // the diagnostic register, when the function is on
  uint16_t slave_port = 502;           // the general parameters' Modbus TCP slave port
  // The registers covering every object: one block, read in as few requests as allowed.
  std::size_t first_register = 0;
  std::size_t register_count = 0;
};

// The plan of the objects of a compiled image (the twin's reading of it), with the mnemonics of
// the KNX access rows in N order and the datapoint types by group address.
Result<Plan> make_plan(std::span<const uint8_t> image, const std::vector<std::string>& mnemonics,
                       const DatapointTypes& types);

// The plan of a configuration folder: compiled as "Update Device" compiles it.
Result<Plan> load_plan(const std::filesystem::path& folder, ProductType type,
                       const DatapointTypes& types);
// The same with the datapoint types of the folder's Datapoints.csv; a line of it that cannot be
// read is named in `skipped`.
Result<Plan> load_plan(const std::filesystem::path& folder, ProductType type);

// The rows OBJECT names: an N number ("12"), a group address ("1/2/3", every object on it) or a
// mnemonic (exactly, every object that bears it). None found is an Error naming OBJECT.
Result<std::vector<const LiveObject*>> find_objects(const Plan& plan, std::string_view text);

// ---- values ---------------------------------------------------------------------------------

// A value of one side: number, boolean or text (without a datapoint type: the payload's bytes
// read as an unsigned integer).
using Scalar = std::variant<std::monostate, double, bool, std::string>;

struct Decoded {
  twin::Payload payload;  // the value as the bus carries it
  Scalar value;
  std::string text;    // "21.5 °C", or why there is no value
  bool valid = false;  // false: `text` says why (refused by the Format, invalid coding)
};

// The value of a telegram's payload for the object.
Decoded decode_payload(const LiveObject& o, const twin::Payload& payload);
// The value of the object's bytes in the area (byte_count bytes from first_byte), through its
// Format towards the bus.
Decoded decode_area(const LiveObject& o, std::span<const uint8_t> object_bytes);

// The payload carrying a value typed by the user ("21.5", "on", "75 %") for the object. Without a
// datapoint type: by the object's Format (2-byte float, 4-byte float) or an unsigned integer of the
// object's size. A value outside the type's range is refused, never clamped.
Result<twin::Payload> encode_value(const LiveObject& o, std::string_view text);
// The size of the object's value on the bus in bits (the short form up to 6).
int payload_bits(const LiveObject& o);

// "0c1a"
std::string hex(std::span<const uint8_t> bytes);

// ---- the area as registers ------------------------------------------------------------------

// Bytes [first register * 2, ...) of the area from `registers` read from `first_register`.
std::vector<uint8_t> area_of_registers(std::span<const uint16_t> registers,
                                       twin::RegisterOrder order);
std::vector<uint16_t> registers_of_area(std::span<const uint8_t> bytes, twin::RegisterOrder order);

// ---- the byte-order lens for a register pair ------------------------------------------------

struct LensRow {
  std::string order;  // "ABCD", "CDAB", "BADC", "DCBA"
  uint8_t bytes[4] = {};
  std::optional<double> float16;  // the first two bytes as a 2-byte KNX float (none: invalid)
  double float32 = 0;             // the four as a 4-byte KNX float (IEEE single)
  int32_t int32 = 0;
  uint32_t uint32 = 0;
  int16_t int16 = 0;  // the first two bytes
  uint16_t uint16 = 0;
};
// Registers `first` and `second` as the PLC reads them (A the high byte of `first`).
std::vector<LensRow> byte_order_lens(uint16_t first, uint16_t second);

}  // namespace orv::live
