// The decompiler on arbitrary bytes. The first byte picks the product type (its low four bits),
// a forced decompilation (bit 7) and whether the rest is fitted first (bit 6: cut or padded with
// the type's initial content to its length, and the general parameter block's sum set, so that
// the records themselves are examined); the rest is the image. Never a crash; an image is either
// refused with a reason or gives documents that compile, and an image accepted without force
// compiles back to itself byte for byte.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "core/decompile/decompile.h"
#include "core/image/image_compiler.h"
#include "core/image/knx_table.h"
#include "core/image/par_gen_block.h"

namespace {

constexpr orv::ProductType kTypes[] = {1, 2, 3, 4, 1001, 1003};

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_decompile: %s\n", what);
  __builtin_trap();
}

// The bytes cut or padded to the type's length over its initial content, the sum set.
std::vector<uint8_t> fitted(std::span<const uint8_t> bytes, orv::ProductType type) {
  const orv::ImageLayout l = orv::image_layout(type);
  std::vector<uint8_t> image(l.length, 0);
  orv::init_knx_table(std::span<uint8_t>(image).subspan(l.knx_table, orv::kKnxTableSize));
  std::copy_n(bytes.begin(), std::min(bytes.size(), image.size()), image.begin());
  const std::span<uint8_t> block(image.data() + l.par_gen_block, orv::Par_Gen_Block_Size);
  orv::put_u32(block, orv::Par_Gen_Record_Size,
               orv::additive_sum(block.first(orv::Par_Gen_Record_Size)));
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const orv::ProductType type = kTypes[(selector & 0x0F) % std::size(kTypes)];
  const bool force = (selector & 0x80) != 0;
  std::span<const uint8_t> rest(data + 1, size - 1);
  std::vector<uint8_t> image(rest.begin(), rest.end());
  if ((selector & 0x40) != 0) image = fitted(rest, type);

  auto config = orv::decompile_image(image, type, force);
  if (!config) {
    check(!force, "a forced decompilation was refused");
    check(!config.error().message.empty(), "a refusal without a reason");
    return 0;
  }
  const auto documents = orv::decompiled_documents(*config);
  auto compiled = orv::compile_documents(documents, type);
  check(static_cast<bool>(compiled), "the documents do not compile");
  if (!force) {
    check(config->doubts.empty(), "doubts without force");
    check(*compiled == image, "an accepted image does not compile back to itself");
  }
  return 0;
}
