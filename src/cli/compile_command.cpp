// orvendal-cli compile: the device image of a configuration folder, compiled as "Update Device"
// compiles it, written whole to DIR/bin/bank.bin (or the file of -o) only when the compilation
// succeeded.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/image/image_compiler.h"
#include "core/projects/projects.h"

namespace orv::cli {
namespace {

// Printed by --help and after every usage error of compile.
constexpr std::string_view kUsage =
    "usage: orvendal-cli compile DIR [--product-type N] [--decimal-separator C] [-o FILE]\n"
    "\n"
    "Compiles the configuration folder DIR into its device image, as \"Update Device\" does, and\n"
    "writes DIR/bin/bank.bin (the bin folder is created when missing). Prints one summary line.\n"
    "When a document cannot be read, prints why on stderr and writes nothing: an existing\n"
    "image stays as it was.\n"
    "\n"
    "options:\n"
    "  --product-type N         1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  --decimal-separator C    \",\" or \".\"; accepted and checked, but it changes nothing:\n"
    "                           both are read as the decimal point everywhere\n"
    "  -o, --output FILE        write the image to FILE instead (its folder must exist)\n"
    "  -h, --help               this text\n"
    "\n"
    "exit status: 0 written, 1 the compilation or the write failed, 2 usage error\n";

// One operand, the folder DIR.
constexpr CommandUsage kCommand{"compile", kUsage, "DIR"};

}  // namespace

int cmd_compile(const std::vector<std::string>& args, Io io) {
  // The four options take a value; compile has no flag options.
  const CommandArgs a =
      parse_command_args(args, {"--product-type", "--decimal-separator", "-o", "--output"}, {});
  if (const auto done = usage_or_help(a, io, kCommand)) return *done;
  // -o and --output name the same setting, so both at once is refused.
  if (a.has("-o") && a.has("--output")) return usage_error(io, kCommand, "-o is given twice");
  std::string error;
  const ProductType type = product_type_option(a, io.build_type, error);
  // Both readers write the same `error`; when both options are wrong, the separator's message
  // replaces the product type's.
  const char separator = decimal_separator_option(a, error);
  if (!error.empty()) return usage_error(io, kCommand, error);
  // The two spellings cannot both be set here, so whichever was given is used.
  const std::string* output = a.value("-o") ? a.value("-o") : a.value("--output");
  if (output && output->empty()) return usage_error(io, kCommand, "-o needs a file name");

  const std::filesystem::path folder = a.positional[0];
  ImageCompiler compiler;
  // Compiles before anything is written, so a failed compilation leaves an existing image
  // untouched.
  auto summary = compiler.Compile_Bin(folder, type, separator);
  if (!summary) {
    io.err << "orvendal-cli compile: " << summary.error().message << "\n";
    return 1;
  }
  // `target` names the written file in the summary line; without -o it is the folder's image path,
  // which Save_Bin writes.
  const std::filesystem::path target =
      output ? std::filesystem::path(*output) : Set_Files(folder).image;
  // The returned Status holds a value only on failure, which is why `saved` being set means the
  // write failed.
  const Status saved = output ? compiler.save_image(target) : compiler.Save_Bin(folder);
  if (saved) {
    io.err << "orvendal-cli compile: " << saved->message << "\n";
    return 1;
  }
  // One summary line on stdout: the file, then the image length and the counts from the
  // compilation.
  io.out << target.string() << ": " << summary->length << " bytes, " << summary->knx_objects
         << " KNX objects, " << summary->modbus_requests << " Modbus requests\n";
  return 0;
}

}  // namespace orv::cli
