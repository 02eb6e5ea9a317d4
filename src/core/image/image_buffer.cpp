#include "core/image/image_buffer.h"

#include <algorithm>

namespace orv {

bool ImageBuffer::write(std::size_t offset, std::span<const uint8_t> bytes) {
  if (!fits_in(bytes_.size(), offset, bytes.size())) return false;
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

std::span<uint8_t> ImageBuffer::area(std::size_t offset, std::size_t count) {
  if (!fits_in(bytes_.size(), offset, count)) return {};
  return std::span<uint8_t>(bytes_).subspan(offset, count);
}

}  // namespace orv
