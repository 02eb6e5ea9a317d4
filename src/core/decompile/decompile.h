// The way back from a device image to the documents of a configuration folder: the general
// parameter block becomes ParGen.xml, the KNX object table KNX_SetAccess.xml and, for the Modbus
// master types, the request block ModbusM_SetAccess.xml or ModbusTCPM_SetAccess.xml, each written
// by the writer its window uses. Compiling the documents gives the image back byte for byte for
// every image the compiler makes from documents that pass the windows' checks.
//
// What an image does not hold comes back as a fixed choice: mnemonics become "Object N" and
// "Request N", disabled rows and the rows after the end of a table are gone, a value comes back
// in one spelling ("Write", decimal numbers), the text boxes whose values the gateway does not
// read keep their defaults.
//
// An image is refused when its length is not the product type's, when the sum of its general
// parameter block is wrong, or when its records cannot come from a valid configuration (the
// decompiled documents fail a window's check, or compile to other bytes). With `accept_doubtful`
// such an image is decompiled as far as it goes and each doubtful field is named.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/image/knx_table.h"
#include "core/image/modbus_blocks.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/parameters/par_gen_document.h"
#include "core/product/product.h"
#include "core/util/result.h"

namespace orv {

// The documents of a configuration, as the windows hold them.
struct DecompiledConfiguration {
  ProductType type = 4;
  ParGenValues par_gen{4};
  // False when the general parameter block is the one the compiler makes without ParGen.xml: the
  // folder then gets none either.
  bool has_par_gen = true;
  std::vector<knx::ObjectRow> knx_rows;  // the objects, without the window's empty rows
  std::optional<ModbusAccess> modbus;    // types 1, 1001, 3, 1003
  // Why the image cannot come from a valid configuration (empty for a sound image). Only a
  // decompilation that accepts doubts returns a configuration with doubts.
  std::vector<std::string> doubts;
};

// The document texts, as the windows' writers write them.
struct DecompiledDocuments {
  std::string par_gen;      // ParGen.xml ("" when the folder has none)
  std::string knx_access;   // KNX_SetAccess.xml
  std::string modbus;       // the Modbus document (empty for types 2 and 4)
  std::string modbus_file;  // its file name ("" for types 2 and 4)
};

// Decompiles `image` of `type`. Without `accept_doubtful` a doubtful image is an Error whose
// message gives the reasons; with it, the configuration carries them in `doubts`.
Result<DecompiledConfiguration> decompile_image(std::span<const uint8_t> image, ProductType type,
                                                bool accept_doubtful = false);

DecompiledDocuments decompiled_documents(const DecompiledConfiguration& config);

// Compiles the document texts in memory as the image compiler compiles a folder holding them.
Result<std::vector<uint8_t>> compile_documents(const DecompiledDocuments& documents,
                                               ProductType type);

// The names of the documents a configuration folder may hold that are present in `folder`.
std::vector<std::string> documents_in(const std::filesystem::path& folder);

// Writes the documents into `folder` (created when missing), each whole and atomically. A folder
// that holds any document is left untouched unless `overwrite`; then the documents are replaced,
// a document the type's compiler reads that the image does not give (ParGen.xml of an image made
// without one) is removed, so that the folder compiles back to the image, and a Modbus document
// of the other family is left alone.
Status write_decompiled(const DecompiledConfiguration& config, const std::filesystem::path& folder,
                        bool overwrite);

// Fills a new, empty configuration folder from an image read from a gateway: the decompiled
// documents and bin/bank.bin (the image as it was read). Refuses an image no valid configuration
// makes, with the reason.
Status fill_configuration_from_image(const std::filesystem::path& folder, ProductType type,
                                     std::span<const uint8_t> image);

// The pieces of a decompilation, for a comparison of two images in the windows' words.
// The Set Communication window's values of a general parameter record (2044 bytes).
ParGenValues par_gen_values_of(std::span<const uint8_t> record, ProductType type);
// Whether the record is the one the compiler makes when the folder holds no ParGen.xml (the
// counts of the other blocks aside).
bool is_record_without_par_gen(std::span<const uint8_t> record, ProductType type);
// The KNX Access window's row of a record; `number` (from 1) makes the mnemonic "Object N".
knx::ObjectRow knx_row_of(const KnxObjectRecord& record, std::size_t number);
// A Modbus window's row of a record of `master`, in the read or the write list.
ModbusRequest modbus_row_of(const ModbusRecord& record, ModbusMaster master, bool write,
                            std::size_t number);
// Whether a Modbus record's function code reads (1 to 4).
bool is_modbus_read_function(uint8_t function_code);

// Where a byte of the type's image lies, for a message: "KNX object 3 (Flags)", "Modbus request 2
// (function code)", "general parameter block (ip_address)", "the general parameter block's sum".
std::string describe_image_byte(ProductType type, std::size_t offset);

}  // namespace orv
