#include "core/image/image_buffer.h"

#include <algorithm>

namespace orv {
namespace {

bool fits(std::size_t size, std::size_t offset, std::size_t count) {
  return offset <= size && count <= size - offset;
}

}  // namespace

bool ImageBuffer::write(std::size_t offset, std::span<const uint8_t> bytes) {
  if (!fits(bytes_.size(), offset, bytes.size())) return false;
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

std::span<uint8_t> ImageBuffer::area(std::size_t offset, std::size_t count) {
  if (!fits(bytes_.size(), offset, count)) return {};
  return std::span<uint8_t>(bytes_).subspan(offset, count);
}

bool put_u8(std::span<uint8_t> to, std::size_t offset, uint8_t value) {
  if (!fits(to.size(), offset, 1)) return false;
  to[offset] = value;
  return true;
}

bool put_u16(std::span<uint8_t> to, std::size_t offset, uint16_t value) {
  if (!fits(to.size(), offset, 2)) return false;
  to[offset] = static_cast<uint8_t>(value & 0xFF);
  to[offset + 1] = static_cast<uint8_t>(value >> 8);
  return true;
}

bool put_u32(std::span<uint8_t> to, std::size_t offset, uint32_t value) {
  if (!fits(to.size(), offset, 4)) return false;
  for (std::size_t i = 0; i < 4; ++i)
    to[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  return true;
}

uint8_t get_u8(std::span<const uint8_t> from, std::size_t offset) {
  return fits(from.size(), offset, 1) ? from[offset] : 0;
}

uint16_t get_u16(std::span<const uint8_t> from, std::size_t offset) {
  if (!fits(from.size(), offset, 2)) return 0;
  return static_cast<uint16_t>(from[offset] | (from[offset + 1] << 8));
}

uint32_t get_u32(std::span<const uint8_t> from, std::size_t offset) {
  if (!fits(from.size(), offset, 4)) return 0;
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(from[offset + i]) << (8 * i);
  return v;
}

}  // namespace orv
