// orvendal-cli read-back: the configuration image as the gateway holds it, read from its
// configuration area and saved whole.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/image/image_compiler.h"
#include "core/image/par_gen_block.h"
#include "core/update/update_session.h"
#include "core/update/updater_params.h"
#include "core/util/atomic_write.h"

namespace orv::cli {
namespace {

// Help text for kCommand. Unlike the other commands, a missing configuration area also ends with
// status 2.
constexpr std::string_view kUsage =
    "usage: orvendal-cli read-back --address A [-o FILE] [--product-type N]\n"
    "\n"
    "Reads the configuration image from the configuration area of the gateway at A (the address\n"
    "and the length of the product type: 26624 bytes at 0x62000 for type 4), checks the sum of\n"
    "its general parameter block and writes it whole to FILE (default bank-<A>.bin). When the\n"
    "sum is wrong the bytes are still saved, as FILE.bad.\n"
    "\n"
    "options:\n"
    "  --address A              the gateway's IPv4 address\n"
    "  -o, --output FILE        where the image goes\n"
    "  --product-type N         1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  -h, --help               this text\n"
    "\n"
    "exit status: 0 saved, 1 the gateway does not answer, the sum is wrong or FILE cannot be\n"
    "written, 2 usage error\n";

constexpr CommandUsage kCommand{"read-back", kUsage, "FILE"};

}  // namespace

int cmd_read_back(const std::vector<std::string>& args, Io io) {
  const CommandArgs a =
      parse_command_args(args, {"--address", "--product-type", "-o", "--output"}, {});
  // Parse errors and help are handled here. The operand count is checked next, because this
  // command takes no operand.
  if (const auto done = parse_error_or_help(a, io, kCommand)) return *done;
  if (!a.positional.empty()) return usage_error(io, kCommand, "no operand is taken; -o names FILE");
  // -o and --output are one option; giving both is refused instead of letting one win.
  if (a.has("-o") && a.has("--output")) return usage_error(io, kCommand, "-o is given twice");
  const std::string* address_text = a.value("--address");
  if (!address_text) return usage_error(io, kCommand, "--address is missing");
  const auto address = parse_device_address(*address_text);
  if (!address)
    return usage_error(io, kCommand, "\"" + *address_text + "\" is not an IPv4 address");
  std::string error;
  const ProductType type = product_type_option(a, io.build_type, error);
  if (!error.empty()) return usage_error(io, kCommand, error);
  // Either spelling yields the same value. An empty name is refused, which keeps the write from
  // targeting an empty path.
  const std::string* output = a.value("-o") ? a.value("-o") : a.value("--output");
  if (output && output->empty()) return usage_error(io, kCommand, "-o needs a file name");
  // Without -o, the file goes to the working folder, named "bank-" followed by the formatted
  // address and ".bin".
  const std::filesystem::path file =
      output ? std::filesystem::path(*output)
             : std::filesystem::path("bank-" + format_device_address(*address) + ".bin");

  // The product type fixes the start and length of the area read. A type without one ends here,
  // before any network traffic.
  const auto area = updater::configuration_area(type);
  if (!area) {
    io.err << "orvendal-cli read-back: product type " << type << " has no configuration area\n";
    return 2;
  }
  updater::MemoryRead read;
  read.address = *address;
  read.start = area->start;
  read.length = area->length;
  updater::SessionEvents events;
  // Session log lines go to stderr, which leaves stdout with only the final result line.
  events.log = [&io](const std::string& line) { io.err << line << std::endl; };
  auto bytes = updater::read_device_memory(read, events);
  if (!bytes) {
    io.err << "orvendal-cli read-back: " << format_device_address(*address) << ": "
           << bytes.error().message << "\n";
    return 1;
  }
  // A view over the read bytes, used by both writes below without copying them.
  const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const ImageLayout layout = image_layout(type);
  // The general parameter block sits at the offset the type's image layout gives. Its stored sum
  // is the 32-bit value just after its record of Par_Gen_Record_Size bytes. It is compared with
  // the additive sum of that record alone.
  const std::span<const uint8_t> block(bytes->data() + layout.par_gen_block, Par_Gen_Block_Size);
  const uint32_t stored = get_u32(block, Par_Gen_Record_Size);
  const uint32_t sum = additive_sum(block.first(Par_Gen_Record_Size));
  // On a mismatch the image is still kept, but under FILE.bad, and FILE itself is not written. The
  // status is 1 whether or not that save worked.
  if (stored != sum) {
    std::filesystem::path bad = file;
    bad += ".bad";
    // A Status that tests true carries an error; an empty one means the write succeeded.
    const Status st = write_file_atomic(bad, data);
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "the general parameter block's sum is 0x%X but its bytes add up to 0x%X", stored,
                  sum);
    io.err << "orvendal-cli read-back: " << buf << "; "
           << (st ? "the bytes could not be saved: " + st->message
                  : "the bytes are saved as " + bad.string())
           << "\n";
    return 1;
  }
  // Written atomically, so an interrupted write does not leave a partial image under FILE.
  if (Status st = write_file_atomic(file, data)) {
    io.err << "orvendal-cli read-back: " << st->message << "\n";
    return 1;
  }
  // Confirms the path, the byte count and the address on stdout; status 0.
  io.out << file.string() << ": " << bytes->size() << " bytes from "
         << format_device_address(*address) << "\n";
  return 0;
}

}  // namespace orv::cli
