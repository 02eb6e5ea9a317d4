// Multi-byte integers in byte buffers. The gateway keeps every field of its memory, the device
// image and the firmware header included, least significant byte first (little-endian, "le");
// the boot protocol, TFTP and ICMP carry theirs most significant byte first (network order,
// "be").
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orv {

// ---- at a place the caller has checked holds the bytes ------------------------------------------

constexpr uint16_t load_le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

constexpr uint32_t load_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr void store_le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr void store_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr uint16_t load_be16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

constexpr uint32_t load_be32(const uint8_t* p) {
  return (static_cast<uint32_t>(load_be16(p)) << 16) | load_be16(p + 2);
}

constexpr void store_be16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

constexpr void store_be32(uint8_t* p, uint32_t v) {
  store_be16(p, static_cast<uint16_t>(v >> 16));
  store_be16(p + 2, static_cast<uint16_t>(v));
}

// ---- appended to a packet being built, network order --------------------------------------------

inline void append_be16(std::vector<uint8_t>& out, uint16_t v) {
  const std::size_t at = out.size();
  out.resize(at + 2);
  store_be16(out.data() + at, v);
}

inline void append_be32(std::vector<uint8_t>& out, uint32_t v) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  store_be32(out.data() + at, v);
}

// ---- fields of a block, little-endian, checked against the span ---------------------------------
// A store outside the span does nothing and returns false; a load outside it gives 0.

constexpr bool fits_in(std::size_t size, std::size_t offset, std::size_t count) {
  return offset <= size && count <= size - offset;
}

constexpr bool put_u8(std::span<uint8_t> to, std::size_t offset, uint8_t value) {
  if (!fits_in(to.size(), offset, 1)) return false;
  to[offset] = value;
  return true;
}

constexpr bool put_u16(std::span<uint8_t> to, std::size_t offset, uint16_t value) {
  if (!fits_in(to.size(), offset, 2)) return false;
  store_le16(to.data() + offset, value);
  return true;
}

constexpr bool put_u32(std::span<uint8_t> to, std::size_t offset, uint32_t value) {
  if (!fits_in(to.size(), offset, 4)) return false;
  store_le32(to.data() + offset, value);
  return true;
}

constexpr uint8_t get_u8(std::span<const uint8_t> from, std::size_t offset) {
  return fits_in(from.size(), offset, 1) ? from[offset] : 0;
}

constexpr uint16_t get_u16(std::span<const uint8_t> from, std::size_t offset) {
  return fits_in(from.size(), offset, 2) ? load_le16(from.data() + offset) : 0;
}

constexpr uint32_t get_u32(std::span<const uint8_t> from, std::size_t offset) {
  return fits_in(from.size(), offset, 4) ? load_le32(from.data() + offset) : 0;
}

}  // namespace orv
