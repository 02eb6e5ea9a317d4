// The device image compiler behind "Update Device": it reads the documents of a configuration
// folder as they are on disk, assembles the blocks of the product type in the image buffer and
// writes bin/bank.bin.
//
//   types 2 and 4:     KNX object table at 0, general parameter block at 24576: 26624 bytes
//   types 1/1001, 3/1003: Modbus master block at 0, KNX object table at 32768, general
//                      parameter block at 57344: 59392 bytes
//
// The image length never depends on the documents. A document that does not parse, or a KNX
// object or Modbus request that stops its reader, fails the compilation; nothing is then saved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/image/image_buffer.h"
#include "core/image/par_gen_block.h"
#include "core/product/product.h"
#include "core/util/result.h"

namespace orv {

// The length of the product type's image, 0 for a type this code base does not compile.
std::size_t image_length(ProductType type);

// Where the blocks start in the product type's image.
struct ImageLayout {
  std::size_t modbus_block = 0;  // meaningful when has_modbus_block
  bool has_modbus_block = false;
  std::size_t knx_table = 0;
  std::size_t par_gen_block = 0;
  std::size_t length = 0;
};
// The layout of a type with an image (types 1, 2, 3, 4, 1001, 1003); length 0 for the others.
ImageLayout image_layout(ProductType type);

// The file names of the documents the type's image is compiled from: ParGen.xml,
// KNX_SetAccess.xml and, for the Modbus master types, their family's request document. Empty for
// a type without an image. A missing document compiles as its defaults.
std::vector<std::string> image_document_names(ProductType type);

struct CompileSummary {
  std::size_t length = 0;        // bytes of the image
  uint32_t knx_objects = 0;      // KNX object records filled (the KNX in Write count)
  uint32_t modbus_requests = 0;  // Modbus master records filled (0 for types 2 and 4)
};

// Owns the image buffer and the general parameter record for the whole run; every compilation
// reinitialises them.
class ImageCompiler {
 public:
  // Compile_Bin: compiles the documents of `conf_folder` for `type`. `decimal_separator` ("," or
  // ".") converts the KNX multiplication factors. Fails when the folder does not exist, the type
  // has no image in this code base, or a document stops its reader.
  Result<CompileSummary> Compile_Bin(const std::filesystem::path& conf_folder, ProductType type,
                                     char decimal_separator);

  // The image of the last successful compilation; empty before one and after a failed one.
  std::span<const uint8_t> image() const;

  // The general parameter record as the last compilation left it.
  const ParGenRecord& record() const { return record_; }

  // Save_Bin: writes image() to `conf_folder`/bin/bank.bin, creating the bin folder when it is
  // missing, whole and atomically. Fails (and writes nothing) when there is no compiled image or
  // the file cannot be written.
  Status Save_Bin(const std::filesystem::path& conf_folder) const;

  // Writes image() to `file`, whole and atomically (its folder must exist).
  Status save_image(const std::filesystem::path& file) const;

 private:
  ImageBuffer buffer_;
  ParGenRecord record_;
  std::size_t length_ = 0;
  bool valid_ = false;
};

// One compilation with a fresh compiler: the image bytes and the summary, or the failure.
struct CompiledImage {
  std::vector<uint8_t> bytes;
  CompileSummary summary;
};
Result<CompiledImage> compile_image(const std::filesystem::path& conf_folder, ProductType type,
                                    char decimal_separator);

}  // namespace orv
