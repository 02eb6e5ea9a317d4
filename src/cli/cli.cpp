/*
 * Dispatches one orvendal-cli command line: the word after the program name picks a command, and
 * every later word goes unchanged to that command's function together with the output streams and
 * the build's product type. Help and version are answered here, and a missing or unknown command
 * is a usage error with exit code 2.
 */
#include "cli/cli.h"

#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"

namespace orv::cli {
namespace {

// Printed on `out` for help and on `err` after a usage error.
constexpr std::string_view kUsage =
    "usage: orvendal-cli [--help] [--version] COMMAND [ARGS...]\n"
    "\n"
    "commands:\n"
    "  texts [--language NAME]      print the text table as a language file\n"
    "  compile DIR [options]        compile a configuration folder into its device image\n"
    "  validate DIR [options]       run the windows' checks on a configuration folder\n"
    "  dump FILE [options]          decode a device image\n"
    "  map DIR [options]            the data area: used ranges, overlaps, unlinked rows\n"
    "  table export|import ...      a table of a configuration folder as a CSV file\n"
    "  import-ets FILE DIR [options]  import KNX objects from an ETS export or project\n"
    "  decompile IMAGE DIR [opts]   write the documents of a device image into a folder\n"
    "  ping ADDRESS [options]       the Update Device window's echo\n"
    "  update DIR --address A       compile a folder and update the gateway at A\n"
    "  update --fleet FILE.csv      update the gateways a file lists, several at once\n"
    "  read-back --address A        read the configuration image from a gateway\n"
    "  diff A B [options]           compare folders, image files and gateways\n"
    "  report DIR [options]         the commissioning report of a folder as a PDF\n"
    "  monitor DIR --address A      both sides of every object, live\n"
    "  write DIR OBJECT VALUE ...   write a value to the gateway's registers or the bus\n"
    "\n"
    "Run 'orvendal-cli COMMAND --help' for the options of a command.\n";

}  // namespace

int run(int argc, char** argv, ProductType build_type, std::ostream& out, std::ostream& err) {
  // No command at all is a usage error.
  if (argc < 2) {
    err << kUsage;
    return 2;
  }
  const std::string_view cmd = argv[1];
  // Help goes to `out` with exit 0, unlike the usage printed after an error.
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    out << kUsage;
    return 0;
  }
  if (cmd == "--version") {
    out << product(build_type).version << '\n';
    return 0;
  }
  // Only the words after the command name reach the command.
  std::vector<std::string> args(argv + 2, argv + argc);
  Io io{out, err, build_type};
  // Each name is compared exactly; the first match runs and its exit code is returned as it is.
  if (cmd == "texts") return cmd_texts(args, io);
  if (cmd == "compile") return cmd_compile(args, io);
  if (cmd == "validate") return cmd_validate(args, io);
  if (cmd == "dump") return cmd_dump(args, io);
  if (cmd == "map") return cmd_map(args, io);
  if (cmd == "table") return cmd_table(args, io);
  if (cmd == "import-ets") return cmd_import_ets(args, io);
  if (cmd == "decompile") return cmd_decompile(args, io);
  if (cmd == "ping") return cmd_ping(args, io);
  if (cmd == "update") return cmd_update(args, io);
  if (cmd == "read-back") return cmd_read_back(args, io);
  if (cmd == "diff") return cmd_diff(args, io);
  if (cmd == "report") return cmd_report(args, io);
  if (cmd == "monitor") return cmd_monitor(args, io);
  if (cmd == "write") return cmd_write(args, io);
  // The unknown word is quoted, followed by the full usage text.
  err << "orvendal-cli: unknown command \"" << cmd << "\"\n\n" << kUsage;
  return 2;
}

}  // namespace orv::cli
