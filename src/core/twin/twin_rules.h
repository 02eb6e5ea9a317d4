// The runtime of a type 4 gateway as the twin plays it: the configuration an image holds (the KNX
// object table and the general parameters the runtime needs), the data area the Modbus side sees
// as holding registers, and the Formats that carry a value between a telegram's payload and the
// object's bytes in the area, in both directions.
//
// These are the rules a gateway's firmware follows as we read the object fields; docs/twin.md
// states each of them with an example. Everything a real gateway does differently is changed
// here and nowhere else: the simulator and the live monitor only call these functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/image/knx_table.h"
#include "core/util/result.h"

namespace orv::twin {

// The data area of a type 4 gateway: 1439 bytes (Max_Num_Byte), served as 720 registers; the
// last register's low byte exists only on the Modbus side.
inline constexpr std::size_t kAreaBytes = 1439;
inline constexpr std::size_t kAreaRegisters = (kAreaBytes + 1) / 2;  // 720
// A type 4 image: the KNX object table, then the general parameter block (record and sum).
inline constexpr std::size_t kImageBytes = kKnxTableSize + 2048;  // 26624

enum class Format : uint8_t {
  None = 0,
  Swap16 = 1,
  Swap32 = 2,
  SwapAll = 3,
  IntToFloat = 4,
  FloatToInt = 5,
  Float16ToFloat32 = 6,
  Float16ToInt = 7,
};
const char* format_name(Format f);  // "None", "Swap16", ... as the windows offer them

enum class RegisterOrder { HighFirst, LowFirst };

// ---- the configuration ------------------------------------------------------------------------

// One object of the table with what the runtime needs of it.
struct TwinObject {
  std::size_t index = 0;  // record number
  KnxObjectRecord record;
  Format format = Format::None;
  bool bit_mode = false;
  bool group = false;      // the destination is a group address
  bool write = false;      // APCI Write (0x0080): the area's value goes out as GroupValueWrite
  bool read = false;       // APCI Read (0x0000): GroupValueRead every Poll_Time
  uint32_t first_bit = 0;  // bit mode: bit address of the first bit (byte x 8 + bit)
  // The area bytes the object covers (bit mode: the bytes its bits touch).
  std::size_t first_byte = 0;
  std::size_t byte_count = 0;
  // Int to Float: the size of the integer on the bus, from the object's datapoint type when one is
  // known (1, 2, 4 or 8); 0 = unknown (a received payload brings its own size, 4 bytes are sent).
  std::size_t bus_size = 0;
};

struct Configuration {
  std::vector<TwinObject> objects;     // the objects the twin runs
  std::vector<std::string> skipped;    // one line per record it cannot run, saying why
  uint16_t slave_port = 502;           // Modbus TCP slave port
  std::optional<uint16_t> diagnostic;  // register of the status word, when the function is on
  uint16_t individual_address = 0;     // the gateway's own KNX address
};

// Reads a type 4 image (the bytes from the start of the KNX object table; at least kImageBytes).
// Fails when it is shorter, when the sum closing the general parameters does not match (an erased
// or half-written flash holds no configuration), or when the object count exceeds 1024. A record
// the runtime cannot run (Length 0, data ending beyond the area, a numeric Format whose area size
// is not one it can hold) is left out and named in `skipped`.
Result<Configuration> read_configuration(std::span<const uint8_t> image);

// ---- Formats
// ---------------------------------------------------------------------------------------

enum class Refusal {
  None,
  PayloadSize,  // the payload is not the size the object's Format takes
  Invalid,      // the bus value is "invalid" (0x7FFF), NaN or infinite
  DoesNotFit,   // the value does not fit the place it goes to
  ZeroFactor,   // a numeric Format divides by a Multiplication Factor of 0
};
const char* refusal_text(Refusal r);

// A telegram's payload: its bytes; `short_form` when the value travels inside the APCI byte
// (up to 6 bits, then `bytes` holds one byte with the value).
struct Payload {
  std::vector<uint8_t> bytes;
  bool short_form = false;
  bool operator==(const Payload&) const = default;
};

// The object's bytes in the area (byte_count bytes from first_byte) after `payload` arrived, or why
// it was refused. `area_bytes` are the object's current bytes (bit mode keeps the bits around the
// object's own).
struct ToArea {
  std::vector<uint8_t> bytes;
  Refusal refusal = Refusal::None;
};
ToArea payload_to_area(const TwinObject& o, const Payload& payload,
                       std::span<const uint8_t> area_bytes);

// The payload that carries the object's bytes (`area_bytes`: byte_count bytes from first_byte) to
// the bus, or why not.
struct ToBus {
  Payload payload;
  Refusal refusal = Refusal::None;
};
ToBus area_to_payload(const TwinObject& o, std::span<const uint8_t> area_bytes);

// ---- the data area as registers
// --------------------------------------------------------------------

uint16_t register_value(std::span<const uint8_t> area, std::size_t r, RegisterOrder order);
void set_register(std::span<uint8_t> area, std::size_t r, uint16_t value, RegisterOrder order);

// ---- the status word of the diagnostic register
// ---------------------------------------------------

inline constexpr uint16_t kStatusRunning = 0x0001;       // a configuration runs
inline constexpr uint16_t kStatusKnxConnected = 0x0002;  // the KNX tunnel is up
inline constexpr uint16_t kStatusRefused = 0x0004;       // a value has been refused since start
inline constexpr uint16_t kStatusKnxLost = 0x0008;       // a telegram could not be sent
// Bits 8-15: the number of refused values, 255 when more.
uint16_t status_word(bool running, bool knx_connected, uint64_t refused, bool knx_lost);

}  // namespace orv::twin
