#include "cli/command_args.h"

#include <algorithm>

#include "core/formats/formats.h"

namespace orv::cli {

const std::string* CommandArgs::value(std::string_view option) const {
  auto it = values.find(option);
  return it == values.end() ? nullptr : &it->second;
}

CommandArgs parse_command_args(const std::vector<std::string>& args,
                               const std::vector<std::string_view>& value_options,
                               const std::vector<std::string_view>& flag_options) {
  CommandArgs out;
  auto is_in = [](const std::vector<std::string_view>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    if (is_in(value_options, name)) {
      if (out.values.count(name)) {
        out.error = name + " is given twice";
        return out;
      }
      if (inline_value) {
        out.values[name] = *inline_value;
      } else if (i + 1 < args.size()) {
        out.values[name] = args[++i];
      } else {
        out.error = name + " needs a value";
        return out;
      }
    } else if (is_in(flag_options, name) && !inline_value) {
      out.flags.insert(name);
    } else {
      out.error = "unknown option \"" + arg + "\"";
      return out;
    }
  }
  return out;
}

std::optional<ProductType> parse_product_type(std::string_view text) {
  for (ProductType t : {1, 2, 3, 4, 1001, 1003}) {
    if (text == std::to_string(t)) return t;
  }
  return std::nullopt;
}

std::optional<char> parse_decimal_separator(std::string_view text) {
  if (text == "," || text == ".") return text[0];
  return std::nullopt;
}

ProductType product_type_option(const CommandArgs& args, ProductType build_type,
                                std::string& error) {
  const std::string* text = args.value("--product-type");
  if (!text) return build_type;
  const auto type = parse_product_type(*text);
  if (!type) {
    error = "--product-type must be 1, 2, 3, 4, 1001 or 1003, not \"" + *text + "\"";
    return build_type;
  }
  return *type;
}

char decimal_separator_option(const CommandArgs& args, std::string& error) {
  const std::string* text = args.value("--decimal-separator");
  if (!text) return Get_Decimal_Separator();
  const auto sep = parse_decimal_separator(*text);
  if (!sep) {
    error = "--decimal-separator must be \",\" or \".\", not \"" + *text + "\"";
    return ',';
  }
  return *sep;
}

int usage_error(Io io, const CommandUsage& usage, const std::string& message) {
  io.err << "orvendal-cli " << usage.name << ": " << message << "\n\n" << usage.text;
  return 2;
}

std::optional<int> usage_or_help(const CommandArgs& args, Io io, const CommandUsage& usage) {
  if (!args.error.empty()) return usage_error(io, usage, args.error);
  if (args.help) {
    io.out << usage.text;
    return 0;
  }
  if (args.positional.size() != 1) {
    const std::string operand(usage.operand);
    return usage_error(
        io, usage,
        args.positional.empty() ? operand + " is missing" : "only one " + operand + " is taken");
  }
  return std::nullopt;
}

}  // namespace orv::cli
