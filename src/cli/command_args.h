// Option parsing shared by the compile, validate and dump commands: "--name VALUE",
// "--name=VALUE", flags, "-h"/"--help", and "--" before positional words that begin with "-".
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "core/product/product.h"

namespace orv::cli {

struct CommandArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> values;  // option name (with dashes) -> value
  std::set<std::string, std::less<>> flags;
  bool help = false;
  std::string error;  // a usage error, empty when the words parse

  bool has(std::string_view option) const { return values.count(option) || flags.count(option); }
  const std::string* value(std::string_view option) const;
};

// `value_options` take a value ("--product-type", "-o"); `flag_options` do not ("--all").
CommandArgs parse_command_args(const std::vector<std::string>& args,
                               const std::vector<std::string_view>& value_options,
                               const std::vector<std::string_view>& flag_options);

// "1", "2", "3", "4", "1001" or "1003" exactly; nothing for any other text.
std::optional<ProductType> parse_product_type(std::string_view text);

// "," or "." exactly.
std::optional<char> parse_decimal_separator(std::string_view text);

// --product-type from `args` or the build's type; sets `error` when the text is not accepted.
ProductType product_type_option(const CommandArgs& args, ProductType build_type,
                                std::string& error);

// --decimal-separator from `args` or the user's (Get_Decimal_Separator).
char decimal_separator_option(const CommandArgs& args, std::string& error);

// How a command names itself and its one operand in its messages.
struct CommandUsage {
  std::string_view name;     // "compile"
  std::string_view text;     // the usage text, for --help and after a usage error
  std::string_view operand;  // "DIR", "FILE"
};

// "orvendal-cli NAME: MESSAGE", a blank line and the usage text on io.err; returns 2.
int usage_error(Io io, const CommandUsage& usage, const std::string& message);

// The start every such command shares: words that do not parse, or not exactly one operand, are a
// usage error (2); --help prints the usage (0). Nothing: the command goes on.
std::optional<int> usage_or_help(const CommandArgs& args, Io io, const CommandUsage& usage);

}  // namespace orv::cli
