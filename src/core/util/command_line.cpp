/*
 * Reads the words in order and sorts each into `positional`, `values` or `flags`, or sets `help`.
 * A value option is recognised by looking up its name in `value_options`, whose entries may carry
 * a value name after a blank. Parsing stops at the first word that fails: `error` is set and the
 * result holds only what was read before that word.
 */
#include "core/util/command_line.h"

#include <algorithm>
#include <optional>

namespace orv {
namespace {

// The option name of a `value_options` entry and what its missing value is called.
struct ValueOption {
  std::string_view name;
  std::string_view value_name;
};

// Compares the part of each entry before its first blank with `name`. For example, "--language
// NAME" matches "--language" and gives the value name "NAME", while an entry without a blank gives
// an empty value name. The first entry that matches wins.
std::optional<ValueOption> find_value_option(const std::vector<std::string_view>& options,
                                             std::string_view name) {
  for (std::string_view entry : options) {
    const std::size_t blank = entry.find(' ');
    if (entry.substr(0, blank) != name) continue;
    if (blank == std::string_view::npos) return ValueOption{name, {}};
    return ValueOption{name, entry.substr(blank + 1)};
  }
  return std::nullopt;
}

}  // namespace

const std::string* CommandArgs::value(std::string_view option) const {
  auto it = values.find(option);
  return it == values.end() ? nullptr : &it->second;
}

CommandArgs parse_command_args(const std::vector<std::string>& args,
                               const std::vector<std::string_view>& value_options,
                               const std::vector<std::string_view>& flag_options) {
  CommandArgs out;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty word, a lone "-" and every word after "--" are positional.
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
      out.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      out.help = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inline_value;
    // Only words starting with "--" are split at the first '=': "--out=a=b" gives the name "--out"
    // and the value "a=b", but "-o=x" stays whole and is then rejected as unknown.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    if (const auto option = find_value_option(value_options, name)) {
      // "--out=a --out b" fails here, whatever form each of the two uses.
      if (out.values.count(name)) {
        out.error = name + " is given twice";
        return out;
      }
      if (inline_value) {
        out.values[name] = *inline_value;
      } else if (i + 1 < args.size()) {
        // The next word is taken as the value even if it begins with "-": "--out --all" stores
        // "--all".
        out.values[name] = args[++i];
      } else {
        out.error = name + " needs " +
                    (option->value_name.empty() ? std::string("a value")
                                                : "a " + std::string(option->value_name));
        return out;
      }
    } else if (std::find(flag_options.begin(), flag_options.end(), name) != flag_options.end() &&
               !inline_value) {
      out.flags.insert(name);
    } else {
      out.error = "unknown option \"" + arg + "\"";
      return out;
    }
  }
  return out;
}

}  // namespace orv
