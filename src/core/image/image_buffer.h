// The image buffer: the bytes of the device image are assembled here, block after block, before
// they are written to bin/bank.bin. Every write is bounds-checked: a block that would reach past
// the buffer writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "core/util/byte_order.h"  // the fields of the blocks: put_u16, get_u32, ...

namespace orv {

// 128 KiB: no product type's image comes near it (type 4 uses 26624 bytes, types 1 and 3 59392).
inline constexpr std::size_t Image_Buffer_Size = 131072;

class ImageBuffer {
 public:
  // All zeros. The memory comes zeroed from the system (calloc), so a compilation touches only
  // the pages of the image it assembles, not the whole 128 KiB.
  ImageBuffer();
  ImageBuffer(const ImageBuffer& other);
  ImageBuffer& operator=(const ImageBuffer& other);

  // Copies `bytes` to `offset`. Returns false, and writes nothing, when the bytes would not fit.
  bool write(std::size_t offset, std::span<const uint8_t> bytes);

  // The bytes [offset, offset + count) for a writer that fills them itself, or an empty span when
  // they are not all inside the buffer.
  std::span<uint8_t> area(std::size_t offset, std::size_t count);

  std::span<const uint8_t> bytes() const { return {bytes_.get(), Image_Buffer_Size}; }
  std::size_t size() const { return Image_Buffer_Size; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
};

}  // namespace orv
