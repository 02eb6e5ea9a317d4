/*
 * Gives every command the same handling of shared options and operands. A command's parsed words
 * go first through usage_or_help (or parse_error_or_help when it counts its own operands), then
 * through the option readers, which gather a message in one error string for the caller to report
 * with usage_error. Usage errors exit with 2 and print the command's own usage text after the
 * message.
 */
#include "cli/command_args.h"

#include "core/settings/settings.h"
#include "core/text/text_table.h"

namespace orv::cli {

std::optional<ProductType> parse_product_type(std::string_view text) {
  // Text is compared with the decimal spelling of each type, so "01" or " 1" are not accepted.
  for (ProductType t : {1, 2, 3, 4, 1001, 1003}) {
    if (text == std::to_string(t)) return t;
  }
  return std::nullopt;
}

std::optional<char> parse_decimal_separator(std::string_view text) {
  // Only a one-character text can match, so text[0] is the separator.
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
    // The build's type comes back even on failure; callers must look at `error`, not at the
    // result.
    return build_type;
  }
  return *type;
}

char decimal_separator_option(const CommandArgs& args, std::string& error) {
  const std::string* text = args.value("--decimal-separator");
  // Without the option the user's locale is not asked: both separators are read alike
  // (Text_To_Real), so its answer would change nothing and loading it costs the command.
  if (!text) return '.';
  // A bad text sets `error`, and the caller reports it before the returned ',' is ever used.
  const auto sep = parse_decimal_separator(*text);
  if (!sep) {
    error = "--decimal-separator must be \",\" or \".\", not \"" + *text + "\"";
    return ',';
  }
  return *sep;
}

// Shared by every command for wrong words, wrong operand counts and bad option values, so all
// usage errors exit with 2.
int usage_error(Io io, const CommandUsage& usage, const std::string& message) {
  io.err << "orvendal-cli " << usage.name << ": " << message << "\n\n" << usage.text;
  return 2;
}

std::optional<int> parse_error_or_help(const CommandArgs& args, Io io, const CommandUsage& usage) {
  // Checked before --help, so a word that fails to parse is an error even when --help is given
  // too.
  if (!args.error.empty()) return usage_error(io, usage, args.error);
  if (args.help) {
    io.out << usage.text;
    return 0;
  }
  return std::nullopt;
}

std::optional<int> usage_or_help(const CommandArgs& args, Io io, const CommandUsage& usage) {
  if (const auto done = parse_error_or_help(args, io, usage)) return done;
  // A command with a second operand needs exactly two, with messages such as "IMAGE and DIR are
  // needed".
  if (!usage.second_operand.empty()) {
    if (args.positional.size() == 2) return std::nullopt;
    const std::string first(usage.operand);
    const std::string second(usage.second_operand);
    return usage_error(io, usage,
                       args.positional.size() < 2
                           ? first + " and " + second + " are needed"
                           : "only one " + first + " and one " + second + " are taken");
  }
  // Example messages: "DIR is missing" or "only one DIR is taken".
  if (args.positional.size() != 1) {
    const std::string operand(usage.operand);
    return usage_error(
        io, usage,
        args.positional.empty() ? operand + " is missing" : "only one " + operand + " is taken");
  }
  return std::nullopt;
}

std::string apply_language_option(TextTable& table, const std::string& name) {
  const ProgramFolders folders = locate_folders(running_program_folder());
  std::string current = name;
  // `current` is passed by reference and `name` stays as given, so the messages below quote the
  // name the user typed.
  switch (apply_language(table, folders.languages(), current)) {
    case LanguageLoad::Loaded:
      return {};
    case LanguageLoad::NotFound:
      // The loader falls back to English; only English itself may be absent as a file.
      if (name == kDefaultLanguage) return {};
      return "no language file \"" + name + ".lng\" in " + language_folders_text(folders);
    // Leaves the switch to return the message for an unreadable file.
    case LanguageLoad::Unreadable:
      break;
  }
  return "the language file \"" + name + ".lng\" in " + language_folders_text(folders) +
         " cannot be read as text";
}

}  // namespace orv::cli
