/*
 * Turns a device image into report lines: first its size and additive sum, then, only when its
 * length matches the layout known for the product type, the general parameter block with its
 * computed and stored sums and its decoded fields, and the KNX object table with its first sixteen
 * objects. The record's field decoding and the KNX table decoding both come from the image
 * library; this code only picks the offsets from `image_layout` and formats the results.
 */
#include "image_report.h"

#include <cstdio>

#include "core/image/image_compiler.h"
#include "core/image/knx_table.h"
#include "core/image/par_gen_block.h"
#include "core/util/byte_order.h"

namespace orv::sim {
namespace {

std::string hex32(uint32_t v) {
  // "0x%08X" always writes ten characters, so 16 bytes leave room for the terminator; 255 becomes
  // "0x000000FF".
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

}  // namespace

std::vector<std::string> describe_image(ProductType type, std::span<const uint8_t> image) {
  std::vector<std::string> lines;
  const auto layout = image_layout(type);
  lines.push_back("device image: " + std::to_string(image.size()) + " bytes, additive sum " +
                  hex32(additive_sum(image)));
  // A length of zero means no layout is known for the type, so only the summary line is returned.
  if (layout.length == 0) return lines;
  if (image.size() != layout.length) {
    lines.push_back("  the image of product type " + std::to_string(type) + " has " +
                    std::to_string(layout.length) + " bytes; this one cannot be decoded");
    return lines;
  }
  const auto record = image.subspan(layout.par_gen_block, Par_Gen_Record_Size);
  const uint32_t sum = additive_sum(record);
  // The stored sum is the 32-bit word that directly follows the record, so a block at +100 with a
  // record of size R has its sum at +100+R.
  const uint32_t stored = get_u32(image, layout.par_gen_block + Par_Gen_Record_Size);
  lines.push_back("  general parameter block at +" + std::to_string(layout.par_gen_block) +
                  ": sum " + hex32(sum) + ", stored " + hex32(stored) +
                  (sum == stored ? " (correct)" : " (WRONG: the gateway would refuse it)"));
  for (const auto& f : decode_par_gen_record(record, type)) {
    lines.push_back("    " + f.name + " = " + f.text);
  }
  const uint32_t read_objects = get_u32(record, par_gen_field::Knx_Read_Objects);
  const uint32_t write_objects = get_u32(record, par_gen_field::Knx_Write_Objects);
  // The table is decoded with the Write object count only; the Read count is merely reported.
  const auto knx = decode_knx_table(image.subspan(layout.knx_table, kKnxTableSize), write_objects);
  lines.push_back("  KNX object table at +" + std::to_string(layout.knx_table) + ": " +
                  std::to_string(read_objects) + " KNX in Read, " + std::to_string(write_objects) +
                  " KNX in Write objects");
  // A handful of objects tells whether the table is what was meant; dump shows them all.
  constexpr std::size_t kShown = 16;
  for (const auto& r : knx) {
    // Listing stops at the first object whose index reaches 16, and the rest is counted from the
    // list size, so 40 decoded objects end with "... and 24 more objects".
    if (r.index >= kShown) {
      lines.push_back("    ... and " + std::to_string(knx.size() - kShown) + " more objects");
      break;
    }
    std::string line = "    object " + std::to_string(r.index) + ":";
    for (const auto& f : knx_record_fields(r))
      line += " " + std::string(f.name) + "=" + f.value;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace orv::sim
