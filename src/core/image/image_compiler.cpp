/*
 * Works out where each buildable product type's blocks sit and drives one compilation. First the
 * KNX table and the Modbus block are set up in the buffer and the general parameter document fills
 * the record. Then the KNX and Modbus documents fill their areas and pass their counts to the
 * record, and the record is written last. The valid_ flag gates image, save_image and Save_Bin, so
 * only a finished compilation is ever returned or saved.
 */
#include "core/image/image_compiler.h"

#include <system_error>

#include "core/image/knx_table.h"
#include "core/image/modbus_blocks.h"
#include "core/parameters/par_gen_document.h"
#include "core/projects/projects.h"
#include "core/util/atomic_write.h"

namespace orv {
namespace fs = std::filesystem;

ImageLayout image_layout(ProductType type) {
  ImageLayout l;
  if (!find_product(type) || !is_buildable(type)) return l;
  // Example for base type 1 or 3: the Modbus block starts at 0, the KNX table at kModbusBlockSize
  // (32768), the parameter block at 32768 + kKnxTableSize (57344), and the image ends at 59392.
  // Types 2 and 4 start the KNX table at 0.
  switch (base_type(type)) {
    case 1:
    case 3:
      l.has_modbus_block = true;
      l.modbus_block = 0;
      l.knx_table = kModbusBlockSize;
      break;
    case 2:
    case 4:
      l.knx_table = 0;
      break;
    // An unknown base type returns the zeroed layout, whose length 0 means no image.
    default:
      return l;
  }
  l.par_gen_block = l.knx_table + kKnxTableSize;
  l.length = l.par_gen_block + Par_Gen_Block_Size;
  return l;
}

std::vector<std::string> image_document_names(ProductType type) {
  const ImageLayout layout = image_layout(type);
  if (layout.length == 0) return {};
  std::vector<std::string> names{kParGenFile, kKnxAccessFile};
  if (layout.has_modbus_block)
    names.emplace_back(base_type(type) == 1 ? kModbusRtuFile : kModbusTcpFile);
  return names;
}

std::size_t image_length(ProductType type) {
  return image_layout(type).length;
}

Result<CompileSummary> ImageCompiler::Compile_Bin(const fs::path& conf_folder, ProductType type,
                                                  char decimal_separator) {
  // These are cleared first so that a compilation failing partway leaves image() empty instead of
  // showing an earlier result.
  valid_ = false;
  length_ = 0;
  const ImageLayout layout = image_layout(type);
  if (layout.length == 0) {
    return make_error("product type " + std::to_string(type) + " has no device image here");
  }
  std::error_code ec;
  if (!fs::is_directory(conf_folder, ec)) {
    return make_error(conf_folder.string() + ": the configuration folder does not exist");
  }
  const DocumentPaths paths = Set_Files(conf_folder);

  // The record and the blocks are reinitialised: nothing of an earlier compilation survives.
  record_.Init_Par_Gen();
  std::span<uint8_t> knx_area = buffer_.area(layout.knx_table, kKnxTableSize);
  std::span<uint8_t> modbus_area;
  if (layout.has_modbus_block) modbus_area = buffer_.area(layout.modbus_block, kModbusBlockSize);
  init_knx_table(knx_area);
  if (layout.has_modbus_block) init_modbus_block(modbus_area);

  auto par_gen = read_par_gen_document(paths.par_gen);
  if (!par_gen) return par_gen.error();
  Read_Par_Gen(record_, *par_gen, type);

  auto knx = compile_knx_table(paths.knx_access, type, decimal_separator, knx_area);
  if (!knx) return knx.error();
  // The counts must reach the record before Write_Par_Gen below copies the record into the buffer.
  record_.set_knx_object_counts(knx->knx_in_read, knx->knx_in_write);

  CompileSummary summary;
  // The summary reports the KNX in Write count; the in Read count goes only into the record.
  summary.knx_objects = knx->knx_in_write;
  if (layout.has_modbus_block) {
    const fs::path& doc = base_type(type) == 1 ? paths.modbus_rtu : paths.modbus_tcp;
    auto modbus = compile_modbus_block(doc, type, modbus_area);
    if (!modbus) return modbus.error();
    record_.set_request_count(modbus->request_count);
    summary.modbus_requests = modbus->request_count;
  }

  if (!record_.Write_Par_Gen(buffer_, layout.par_gen_block)) {
    return make_error("the general parameter block does not fit the image buffer");
  }
  length_ = layout.length;
  valid_ = true;
  summary.length = length_;
  return summary;
}

std::span<const uint8_t> ImageCompiler::image() const {
  if (!valid_) return {};
  return buffer_.bytes().first(length_);
}

Status ImageCompiler::save_image(const fs::path& file) const {
  if (!valid_) return make_error("no device image has been compiled");
  const auto bytes = image();
  return write_file_atomic(
      file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Status ImageCompiler::Save_Bin(const fs::path& conf_folder) const {
  if (!valid_) return make_error("no device image has been compiled");
  const DocumentPaths paths = Set_Files(conf_folder);
  const fs::path bin = paths.image.parent_path();
  std::error_code ec;
  // The bin folder is created only when it is missing, and a failure to create it returns before
  // any file is written.
  if (!fs::is_directory(bin, ec)) {
    fs::create_directory(bin, ec);
    if (ec) return make_error(bin.string() + ": " + ec.message());
  }
  return save_image(paths.image);
}

Result<CompiledImage> compile_image(const fs::path& conf_folder, ProductType type,
                                    char decimal_separator) {
  ImageCompiler compiler;
  auto summary = compiler.Compile_Bin(conf_folder, type, decimal_separator);
  if (!summary) return summary.error();
  // The bytes are copied into a vector because the span points into the local compiler's buffer,
  // which is destroyed on return.
  const auto bytes = compiler.image();
  return CompiledImage{std::vector<uint8_t>(bytes.begin(), bytes.end()), *summary};
}

}  // namespace orv
