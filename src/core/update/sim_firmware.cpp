/*
 * Builds and checks simulated firmware images: a 32-byte little-endian header followed by
 * generated filler. make_sim_firmware writes the filler first and then stamps magic, version, base
 * product type, payload length, the payload's CRC-32 and the name. parse_sim_firmware_header reads
 * those fields back, and check_sim_firmware_header adds the product-type comparison.
 * check_sim_firmware runs that check first and then compares the declared length and the CRC with
 * the bytes that came. The CRC lookup table is computed at compile time.
 */
#include "core/update/sim_firmware.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/util/byte_order.h"
#include "core/util/texts.h"

namespace orv {
namespace {

// Holds one entry per byte value, each made by eight reflected shift-and-xor steps.
constexpr std::array<uint32_t, 256> make_crc_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}
constexpr auto kCrcTable = make_crc_table();

}  // namespace

uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  // Inverting before and after lets a result be passed back in as crc: crc32(b, crc32(a)) equals
  // the CRC of a followed by b, and empty input with 0 gives 0.
  crc = ~crc;
  for (uint8_t b : bytes)
    crc = kCrcTable[(crc ^ b) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

std::vector<uint8_t> make_sim_firmware(ProductType type, const std::string& name,
                                       std::size_t payload_length) {
  // Header and filler depend only on the base type, so types sharing a base, given the same name,
  // get identical files.
  const auto base = static_cast<uint32_t>(base_type(type));
  std::vector<uint8_t> out(kSimFirmwareHeaderSize + payload_length, 0);
  // Filler: a simple generator seeded by the type, so every type's file differs and every build
  // produces the same bytes.
  uint32_t x = 0x9E3779B9u ^ (base * 0x01000193u);
  for (std::size_t i = 0; i < payload_length; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[kSimFirmwareHeaderSize + i] = static_cast<uint8_t>(x);
  }
  std::memcpy(out.data(), kSimFirmwareMagic, sizeof kSimFirmwareMagic);
  store_le32(out.data() + 8, kSimFirmwareVersion);
  store_le32(out.data() + 12, base);
  store_le32(out.data() + 16, static_cast<uint32_t>(payload_length));
  // The CRC covers only the payload and is computed after the filler is written.
  store_le32(out.data() + 20, crc32(std::span<const uint8_t>(out).subspan(kSimFirmwareHeaderSize)));
  // Name bytes past 8 are dropped, and a shorter name leaves the zero bytes from the vector's
  // initialisation, which end the name for strnlen.
  std::memcpy(out.data() + 24, name.data(), std::min<std::size_t>(name.size(), 8));
  return out;
}

Result<SimFirmwareHeader> parse_sim_firmware_header(std::span<const uint8_t> bytes) {
  // Size and magic are checked before any field is read, so the reads up to offset 31 stay in
  // range.
  if (bytes.size() < kSimFirmwareHeaderSize ||
      std::memcmp(bytes.data(), kSimFirmwareMagic, sizeof kSimFirmwareMagic) != 0) {
    return make_error("not a firmware file: it does not start with the ORVFWSIM header");
  }
  SimFirmwareHeader h;
  h.version = load_le32(bytes.data() + 8);
  if (h.version != kSimFirmwareVersion) {
    return make_error("firmware header version " + std::to_string(h.version) +
                      " is not supported (expected 1)");
  }
  h.product_type = load_le32(bytes.data() + 12);
  h.length = load_le32(bytes.data() + 16);
  h.crc32 = load_le32(bytes.data() + 20);
  const auto* name = reinterpret_cast<const char*>(bytes.data() + 24);
  // strnlen stops at the first zero byte or after 8 bytes, so the name is read only from the
  // header's own field.
  h.name.assign(name, strnlen(name, 8));
  return h;
}

Status check_sim_firmware_header(std::span<const uint8_t> bytes, ProductType gateway_type) {
  auto h = parse_sim_firmware_header(bytes);
  if (!h) return h.error();
  const auto base = static_cast<uint32_t>(base_type(gateway_type));
  const auto* info = find_product(gateway_type);
  // A product type with no entry is shown as "?".
  const std::string device = info ? std::string(info->device_name) : "?";
  if (h->product_type != base) {
    return make_error("firmware " + h->name + " is for product type " +
                      std::to_string(h->product_type) + "; this gateway (" + device +
                      ", product type " + std::to_string(gateway_type) +
                      ") takes only firmware for product type " + std::to_string(base));
  }
  // An empty Status means the header fits this gateway.
  return std::nullopt;
}

Status check_sim_firmware(std::span<const uint8_t> bytes, ProductType gateway_type) {
  if (auto st = check_sim_firmware_header(bytes, gateway_type)) return st;
  // The check above has already validated the header, so h holds a value here.
  auto h = parse_sim_firmware_header(bytes);
  // This cannot wrap, because the header check required at least kSimFirmwareHeaderSize bytes.
  const std::size_t payload = bytes.size() - kSimFirmwareHeaderSize;
  if (h->length != payload) {
    return make_error("firmware " + h->name + " is damaged: its header announces " +
                      std::to_string(h->length) + " bytes, " + std::to_string(payload) +
                      " arrived");
  }
  const uint32_t crc = crc32(bytes.subspan(kSimFirmwareHeaderSize));
  if (crc != h->crc32) {
    return make_error("firmware " + h->name + " is damaged: CRC-32 " + hex_text(crc, 8) +
                      " does not match " + hex_text(h->crc32, 8) + " of its header");
  }
  return std::nullopt;
}

}  // namespace orv
