// The words of a command line, as the programs of this code base take them (orvendal-cli's
// commands, gateway-sim): "--name VALUE", "--name=VALUE", flags, "-h"/"--help", and "--" before
// positional words that begin with "-". An option that takes a value may be given once.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct CommandArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> values;  // option name (with dashes) -> value
  std::set<std::string, std::less<>> flags;
  bool help = false;
  std::string error;  // why the words do not parse (the first reason), empty when they do

  bool has(std::string_view option) const { return values.count(option) || flags.count(option); }
  // The option's value, or nullptr when it was not given.
  const std::string* value(std::string_view option) const;
};

// `value_options` take a value ("--product-type", "-o"); an entry may name its value after a
// blank ("--language NAME"), which the error for a missing value then uses ("--language needs a
// NAME" rather than "needs a value"). `flag_options` take none ("--all").
CommandArgs parse_command_args(const std::vector<std::string>& args,
                               const std::vector<std::string_view>& value_options,
                               const std::vector<std::string_view>& flag_options);

}  // namespace orv
