// orvendal-cli texts: the text table in language-file form, so that a translator can start a new
// language file from it and a reader can check which text a window shows.
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/settings/settings.h"
#include "core/text/text_table.h"

namespace orv::cli {
namespace {

constexpr std::string_view kUsage =
    "usage: orvendal-cli texts [--language NAME]\n"
    "\n"
    "Prints the text table as a language file: one line \"STRn = text\" per entry that is not a\n"
    "single blank, UTF-8. Texts that begin or end with a blank, and empty texts, stand between\n"
    "pilcrows (\xC2\xB6), so that the output read back as a language file gives the same table.\n"
    "\n"
    "options:\n"
    "  --language NAME   the built-in English texts with LANGUAGE/NAME.lng of the program\n"
    "                    folder applied (default: the built-in English texts alone)\n"
    "  -h, --help        this text\n";

constexpr CommandUsage kCommand{"texts", kUsage, ""};

}  // namespace

int cmd_texts(const std::vector<std::string>& args, Io io) {
  // --language is the only option this command takes; no flags are defined.
  const CommandArgs a = parse_command_args(args, {"--language NAME"}, {});
  // Holds an exit code when parsing failed or help was asked for, and the command ends with it.
  if (const auto done = parse_error_or_help(a, io, kCommand)) return *done;
  if (!a.positional.empty()) {
    return usage_error(io, kCommand, "unexpected argument \"" + a.positional.front() + "\"");
  }
  // Null when --language is absent; the table then stays the built-in English texts.
  const std::string* language = a.value("--language");

  TextTable table;
  if (language != nullptr) {
    // Returns empty on success, otherwise the reason. A failed language stops the command before
    // anything is printed.
    if (const std::string why = apply_language_option(table, *language); !why.empty()) {
      io.err << "orvendal-cli texts: " << why << "\n";
      return 1;
    }
  }

  // Entries that cannot be written are left out of the output and their numbers are collected
  // here. The rest still goes to out, so STR12 and STR40 holding line breaks give a printed table,
  // "2 entries ...: STR12 STR40" on err, and status 1.
  std::vector<int> left_out;
  io.out << format_language_file(table, &left_out);
  if (!left_out.empty()) {
    io.err << "orvendal-cli texts: " << left_out.size()
           << " entries hold a line break, a pilcrow or \"/#/\" and cannot be written:";
    for (const int i : left_out)
      io.err << " STR" << i;
    io.err << "\n";
    return 1;
  }
  return 0;
}

}  // namespace orv::cli
