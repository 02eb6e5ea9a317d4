// orvendal-cli decompile: a device image back to the documents of a configuration folder, written
// as the windows write them, so that compiling the folder gives the image back byte for byte.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/decompile/decompile.h"
#include "core/util/atomic_write.h"

namespace orv::cli {
namespace {

constexpr std::string_view kUsage =
    "usage: orvendal-cli decompile IMAGE DIR [--product-type N] [--accept-doubtful]\n"
    "                              [--overwrite] [--force]\n"
    "\n"
    "Writes the documents of the device image IMAGE into the configuration folder DIR (created\n"
    "when missing): ParGen.xml, KNX_SetAccess.xml and, for the Modbus master types, the Modbus\n"
    "document, as the windows write them. Compiling DIR gives IMAGE back byte for byte.\n"
    "Mnemonics come back as \"Object N\" and \"Request N\"; disabled rows and the spelling that\n"
    "was typed are not in an image.\n"
    "\n"
    "An image whose length is not the product type's, whose general parameter block has a wrong\n"
    "sum, or whose records no valid configuration makes is refused with the reason. A DIR that\n"
    "already holds documents is left untouched.\n"
    "\n"
    "options:\n"
    "  --product-type N         1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  --accept-doubtful        decompile a doubtful image as far as it goes, naming each\n"
    "                           doubtful field on stderr\n"
    "  --overwrite              replace the documents of DIR; a document the image does not\n"
    "                           give (ParGen.xml of an image made without one) is removed\n"
    "  --force                  both --accept-doubtful and --overwrite\n"
    "  -h, --help               this text\n"
    "\n"
    "exit status: 0 written, 1 the image was refused or a document could not be written,\n"
    "2 usage error or IMAGE cannot be read\n";

// Two operands, the image file and then the target folder.
constexpr CommandUsage kCommand{"decompile", kUsage, "IMAGE", "DIR"};

}  // namespace

int cmd_decompile(const std::vector<std::string>& args, Io io) {
  // Only --product-type takes a value; the other three are flags.
  const CommandArgs a =
      parse_command_args(args, {"--product-type"}, {"--accept-doubtful", "--overwrite", "--force"});
  if (const auto done = usage_or_help(a, io, kCommand)) return *done;
  std::string error;
  const ProductType type = product_type_option(a, io.build_type, error);
  if (!error.empty()) return usage_error(io, kCommand, error);
  // --force turns on both behaviours; the two separate flags can also be combined.
  const bool accept_doubtful = a.has("--accept-doubtful") || a.has("--force");
  const bool overwrite = a.has("--overwrite") || a.has("--force");

  const std::filesystem::path image_file = a.positional[0];
  const std::filesystem::path folder = a.positional[1];
  // An image that cannot be read exits with 2, as the usage says, not with the 1 of a refused
  // image.
  auto bytes = read_file(image_file);
  if (!bytes) {
    io.err << "orvendal-cli decompile: " << bytes.error().message << "\n";
    return 2;
  }
  // Views the file's bytes as unsigned bytes without copying them, so `bytes` must stay alive
  // while `image` is used.
  const std::span<const uint8_t> image(reinterpret_cast<const uint8_t*>(bytes->data()),
                                       bytes->size());
  auto config = decompile_image(image, type, accept_doubtful);
  // A refused image exits with 1, its file named before the reason.
  if (!config) {
    io.err << "orvendal-cli decompile: " << image_file.string() << ": " << config.error().message
           << "\n";
    return 1;
  }
  // Each doubt goes to stderr before the documents are written.
  for (const std::string& doubt : config->doubts) {
    io.err << "orvendal-cli decompile: doubtful: " << doubt << "\n";
  }
  // `overwrite` decides whether a folder that already holds documents is replaced or refused; a
  // set Status is the failure.
  if (Status st = write_decompiled(*config, folder, overwrite)) {
    io.err << "orvendal-cli decompile: " << st->message << "\n";
    return 1;
  }
  // The summary line counts KNX objects, and Modbus requests only when the configuration has a
  // Modbus part.
  io.out << folder.string() << ": " << config->knx_rows.size() << " KNX objects";
  if (config->modbus) {
    io.out << ", " << config->modbus->read.size() << " Modbus read and "
           << config->modbus->write.size() << " write requests";
  }
  // Says when the folder gets no ParGen.xml because the image holds only its defaults.
  if (!config->has_par_gen) io.out << ", no ParGen.xml (the image holds its defaults)";
  io.out << "\n";
  return 0;
}

}  // namespace orv::cli
