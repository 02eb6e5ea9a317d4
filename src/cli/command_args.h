// What the commands share beyond the parsing of their words (core/util/command_line.h): the
// product type and decimal separator options, and how a usage error is told.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "core/product/product.h"
#include "core/util/command_line.h"

namespace orv {
class TextTable;
}

namespace orv::cli {

// "1", "2", "3", "4", "1001" or "1003" exactly; nothing for any other text.
std::optional<ProductType> parse_product_type(std::string_view text);

// "," or "." exactly.
std::optional<char> parse_decimal_separator(std::string_view text);

// --product-type from `args` or the build's type; sets `error` when the text is not accepted.
ProductType product_type_option(const CommandArgs& args, ProductType build_type,
                                std::string& error);

// --decimal-separator from `args`, else ".": both separators are read alike, so the user's locale
// is not asked.
char decimal_separator_option(const CommandArgs& args, std::string& error);

// How a command names itself and its operands in its messages.
struct CommandUsage {
  std::string_view name;                 // "compile"
  std::string_view text;                 // the usage text, for --help and after a usage error
  std::string_view operand;              // "DIR", "FILE"
  std::string_view second_operand = {};  // "DIR" for a command that takes two, else empty
};

// "orvendal-cli NAME: MESSAGE", a blank line and the usage text on io.err; returns 2.
int usage_error(Io io, const CommandUsage& usage, const std::string& message);

// The start every command shares: words that do not parse are a usage error (2); --help prints
// the usage (0). Nothing: the command goes on.
std::optional<int> parse_error_or_help(const CommandArgs& args, Io io, const CommandUsage& usage);

// parse_error_or_help, then the operands: not exactly one (or two, with a second operand) is a
// usage error (2).
std::optional<int> usage_or_help(const CommandArgs& args, Io io, const CommandUsage& usage);

// Applies LANGUAGE/NAME.lng of the program's language folders to `table`, as the configurator
// loads it (`--language NAME`). Empty when it applied (or NAME is the built-in English without a
// file); else why not, for the command's error line.
std::string apply_language_option(TextTable& table, const std::string& name);

}  // namespace orv::cli
