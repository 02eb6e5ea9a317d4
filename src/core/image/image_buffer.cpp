/*
 * Allocates the fixed-size image buffer already zeroed with calloc, releases it through the Free
 * deleter, and lets write and area touch only ranges that fits_in accepts.
 */
#include "core/image/image_buffer.h"

#include <algorithm>
#include <new>

namespace orv {
namespace {

uint8_t* zeroed_buffer() {
  void* p = std::calloc(Image_Buffer_Size, 1);
  // A failed allocation is reported as std::bad_alloc, the same way new reports one.
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<uint8_t*>(p);
}

}  // namespace

ImageBuffer::ImageBuffer() : bytes_(zeroed_buffer()) {}

// Each copy gets its own zeroed allocation before the bytes are copied in, so two buffers never
// share memory.
ImageBuffer::ImageBuffer(const ImageBuffer& other) : bytes_(zeroed_buffer()) {
  std::copy_n(other.bytes_.get(), Image_Buffer_Size, bytes_.get());
}

ImageBuffer& ImageBuffer::operator=(const ImageBuffer& other) {
  if (this != &other) std::copy_n(other.bytes_.get(), Image_Buffer_Size, bytes_.get());
  return *this;
}

bool ImageBuffer::write(std::size_t offset, std::span<const uint8_t> bytes) {
  if (!fits_in(Image_Buffer_Size, offset, bytes.size())) return false;
  std::copy(bytes.begin(), bytes.end(), bytes_.get() + offset);
  return true;
}

std::span<uint8_t> ImageBuffer::area(std::size_t offset, std::size_t count) {
  if (!fits_in(Image_Buffer_Size, offset, count)) return {};
  return {bytes_.get() + offset, count};
}

}  // namespace orv
