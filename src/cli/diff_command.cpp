// orvendal-cli diff: any two of a configuration folder, a device image file and a gateway,
// compared in the windows' words.
#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/compare/compare.h"
#include "core/text/text_table.h"
#include "core/update/updater_params.h"

namespace orv::cli {
namespace {

// Printed by --help and after every usage error of diff.
constexpr std::string_view kUsage =
    "usage: orvendal-cli diff A B [--product-type N] [--json]\n"
    "\n"
    "Compares two configurations, each a configuration folder, a device image file or\n"
    "--address ADDRESS (the configuration area of the gateway at ADDRESS, read as read-back\n"
    "reads it). A folder is compared as what it compiles to; between two folders mnemonics and\n"
    "disabled rows are compared too. One line per difference: a general parameter by its box\n"
    "and label in Set Communication, a KNX object by its destination address with its row on\n"
    "each side (the KNX Access window's N), a Modbus request by its slave and address; objects\n"
    "on one side only, and objects that only moved to another row (no change of the device).\n"
    "An image of another product type is refused.\n"
    "\n"
    "options:\n"
    "  --address ADDRESS        a gateway as A or B (may be given twice)\n"
    "  --product-type N         1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  --json                   one JSON object with every difference\n"
    "  -h, --help               this text\n"
    "\n"
    "exit status: 0 the gateway would behave the same, 1 it would not, 2 usage error or a side\n"
    "cannot be read\n";

// The two operand names appear in usage messages and in each difference's text.
constexpr CommandUsage kCommand{"diff", kUsage, "A", "B"};

// One side as given: `gateway` is true for an --address word, and `text` is the address or the
// path, which also names the side in the output.
struct Operand {
  bool gateway = false;
  std::string text;
};

// These strings are the JSON "kind" values; an unlisted value gives an empty string.
std::string_view kind_name(compare::Kind kind) {
  switch (kind) {
    case compare::Kind::Changed:
      return "changed";
    case compare::Kind::OnlyA:
      return "only-a";
    case compare::Kind::OnlyB:
      return "only-b";
    case compare::Kind::Moved:
      return "moved";
  }
  return "";
}

std::string_view group_name(compare::Group group) {
  switch (group) {
    case compare::Group::Communication:
      return "communication";
    case compare::Group::Knx:
      return "knx";
    case compare::Group::ModbusRead:
      return "modbus-read";
    case compare::Group::ModbusWrite:
      return "modbus-write";
  }
  return "";
}

std::string_view side_kind_name(compare::SideKind kind) {
  switch (kind) {
    case compare::SideKind::Folder:
      return "folder";
    case compare::SideKind::Image:
      return "image";
    case compare::SideKind::Gateway:
      return "gateway";
  }
  return "";
}

// A row of 0 or less is written as JSON null; a negative row also marks the difference as disabled
// below.
nlohmann::ordered_json row_json(int row) {
  if (row <= 0) return nullptr;
  return row;
}

}  // namespace

int cmd_diff(const std::vector<std::string>& args, Io io) {
  // The operands in their order: words that are no option, and each --address.
  std::vector<Operand> operands;
  // Options other than --address, collected for parse_command_args.
  std::vector<std::string> options;
  // After "--" every word is an operand, even one starting with '-'.
  bool after_dashes = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& w = args[i];
    // An empty word or one without a leading '-' is a path operand.
    if (after_dashes || w.empty() || w[0] != '-') {
      operands.push_back({false, w});
    } else if (w == "--") {
      after_dashes = true;
    } else if (w == "--address") {
      // "--address" as the last word has no value to take.
      if (i + 1 == args.size()) return usage_error(io, kCommand, "--address needs an ADDRESS");
      operands.push_back({true, args[++i]});
    } else if (w.rfind("--address=", 0) == 0) {
      // Ten is the length of "--address=", so the rest is the address.
      operands.push_back({true, w.substr(10)});
    } else {
      options.push_back(w);
      // The next word belongs to --product-type, so it is kept from the operands; a missing one is
      // left for the parser to report.
      if (w == "--product-type" && i + 1 < args.size()) options.push_back(args[++i]);
    }
  }
  // Only the options are parsed here; the operands were collected above.
  const CommandArgs a = parse_command_args(options, {"--product-type"}, {"--json"});
  // The operand count is checked below instead of by usage_or_help, because an --address also
  // counts as an operand.
  if (const auto done = parse_error_or_help(a, io, kCommand)) return *done;
  // Exactly two sides, whether paths, gateways or one of each.
  if (operands.size() != 2) {
    return usage_error(io, kCommand,
                       "two configurations are needed (folders, image files or --address)");
  }
  std::string error;
  const ProductType type = product_type_option(a, io.build_type, error);
  if (!error.empty()) return usage_error(io, kCommand, error);
  // Stays all zero for a side that is not a gateway; only gateway sides are filled.
  std::array<std::array<uint8_t, 4>, 2> addresses{};
  for (std::size_t i = 0; i < 2; ++i) {
    if (!operands[i].gateway) continue;
    const auto address = parse_device_address(operands[i].text);
    if (!address) {
      return usage_error(io, kCommand, "\"" + operands[i].text + "\" is not an IPv4 address");
    }
    addresses[i] = *address;
  }

  updater::SessionEvents events;
  // The gateway session's log lines go to stderr and are flushed one by one, keeping stdout for
  // the result.
  events.log = [&io](const std::string& line) { io.err << line << std::endl; };
  std::vector<compare::Side> sides;
  for (std::size_t i = 0; i < 2; ++i) {
    auto side = operands[i].gateway ? compare::load_gateway(addresses[i], type, events)
                                    : compare::load_path(operands[i].text, type);
    if (!side) {
      io.err << "orvendal-cli diff: " << side.error().message << "\n";
      // A side that cannot be loaded exits with 2, as a usage error does.
      return 2;
    }
    sides.push_back(std::move(*side));
  }

  // A default-built TextTable, so captions and texts come without a --language option.
  const TextTable texts;
  const compare::Comparison c = compare::compare_sides(sides[0], sides[1], type, texts);
  const std::string& name_a = operands[0].text;
  const std::string& name_b = operands[1].text;
  // With --json everything goes out as a single object; otherwise each difference is one line of
  // text.
  if (a.has("--json")) {
    nlohmann::ordered_json j;
    for (std::size_t i = 0; i < 2; ++i) {
      j[i == 0 ? "a" : "b"] = {{"kind", side_kind_name(sides[i].kind)}, {"name", operands[i].text}};
    }
    j["product_type"] = type;
    j["same_behaviour"] = c.same_behaviour();
    j["differences"] = nlohmann::ordered_json::array();
    for (const compare::Difference& d : c.differences) {
      nlohmann::ordered_json e;
      e["kind"] = kind_name(d.kind);
      e["window"] = group_name(d.group);
      e["caption"] = compare::group_caption(d.group, type, texts);
      e["where"] = d.where;
      e["row_a"] = row_json(d.row_a);
      e["row_b"] = row_json(d.row_b);
      // A negative row on either side marks a disabled row.
      e["disabled"] = d.row_a < 0 || d.row_b < 0;
      e["field"] = d.field;
      e["a"] = d.a;
      e["b"] = d.b;
      e["device"] = d.device;
      e["text"] = compare::difference_text(d, type, texts, name_a, name_b);
      j["differences"].push_back(std::move(e));
    }
    // Indented by two spaces, with invalid UTF-8 in the texts replaced rather than making the dump
    // throw.
    io.out << j.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  } else {
    for (const compare::Difference& d : c.differences) {
      io.out << compare::difference_text(d, type, texts, name_a, name_b) << "\n";
    }
  }
  // The exit code says whether the gateway would behave the same, not whether any difference was
  // listed.
  return c.same_behaviour() ? 0 : 1;
}

}  // namespace orv::cli
