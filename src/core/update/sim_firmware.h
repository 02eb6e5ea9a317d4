// The demonstration firmware files (FWK-04.sim and its siblings in MASTER): a 32-byte header
// naming the product type the firmware is for, the length of what follows and its CRC-32, then
// filler. The gateway simulator refuses a file whose header does not match its product type or
// whose length or CRC-32 is wrong.
//
// Header, little-endian like everything the gateway keeps in its memory:
//   0   8  magic "ORVFWSIM"
//   8   4  format version, 1
//   12  4  base product type (1 for FWK-01.sim, which types 1 and 1001 share)
//   16  4  length of the payload that follows the header
//   20  4  CRC-32 (IEEE 802.3, the one of zip and PNG) of the payload
//   24  8  file stem, "FWK-04", padded with zero bytes
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/product/product.h"
#include "core/util/result.h"

namespace orv {

inline constexpr std::size_t kSimFirmwareHeaderSize = 32;
inline constexpr char kSimFirmwareMagic[8] = {'O', 'R', 'V', 'F', 'W', 'S', 'I', 'M'};
inline constexpr uint32_t kSimFirmwareVersion = 1;

struct SimFirmwareHeader {
  uint32_t version = kSimFirmwareVersion;
  uint32_t product_type = 0;
  uint32_t length = 0;
  uint32_t crc32 = 0;
  std::string name;  // "FWK-04"
};

// CRC-32 of `bytes`, continuing from `crc` (0 to start).
uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

// A firmware file for `type`'s base type whose payload is `payload_length` bytes of filler that
// depends only on the type. `name` goes into the header ("FWK-04").
std::vector<uint8_t> make_sim_firmware(ProductType type, const std::string& name,
                                       std::size_t payload_length);

// The header at the start of `bytes` (at least kSimFirmwareHeaderSize of them), or an Error when
// they do not start with the magic and version 1.
Result<SimFirmwareHeader> parse_sim_firmware_header(std::span<const uint8_t> bytes);

// Whether the start of a firmware file (at least its header) is for a gateway of `gateway_type`:
// header and base product type. The gateway looks at this before the rest has arrived.
Status check_sim_firmware_header(std::span<const uint8_t> bytes, ProductType gateway_type);

// Whether `bytes` (the whole file) is a firmware for a gateway of `gateway_type`: header, base
// product type, length and CRC-32. The Error's message says what is wrong in the words the
// gateway sends back to the updater.
Status check_sim_firmware(std::span<const uint8_t> bytes, ProductType gateway_type);

}  // namespace orv
