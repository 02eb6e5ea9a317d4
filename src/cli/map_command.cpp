// orvendal-cli map: the gateway's data area as the configuration folder fills it. Every enabled
// KNX object and Modbus request with its range of bits, then what the model found: KNX objects
// that overlap partially and Modbus read requests that fill the same bytes (warnings), objects that
// share one range, and objects or requests that nothing on the other side touches.
#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/area/area_documents.h"
#include "core/area/data_area.h"
#include "core/projects/projects.h"

namespace orv::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Help text that kCommand carries. Its exit statuses are the ones cmd_map returns: 2 for a missing
// folder, an unreadable document or a usage error, 1 when the model holds any warning, else 0.
constexpr std::string_view kUsage =
    "usage: orvendal-cli map DIR [--product-type N] [--json]\n"
    "\n"
    "Loads the KNX objects (KNX_SetAccess.xml) and, for the Modbus master types, the read and\n"
    "write requests of the configuration folder DIR, and prints the data area they fill: one line\n"
    "per enabled row with its table (knx, read, write), row number (a KNX row's number is the\n"
    "one the window's N column shows: enabled rows only are counted), first and last byte.bit\n"
    "and mnemonic, ordered by place, then one line per finding:\n"
    "  Warning: partial overlap   two KNX objects whose ranges intersect but differ\n"
    "  Warning: double fill       two Modbus read requests whose ranges intersect\n"
    "  shared                     two KNX objects with the same range\n"
    "  unlinked                   a KNX object no request touches, or a request no object\n"
    "                             touches (Modbus master types)\n"
    "\n"
    "options:\n"
    "  --product-type N   1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  --json             {\"areas\": [...], \"items\": [...], \"findings\": [...]}; rows are\n"
    "                     numbered from 1, bits from bit 0 of byte 0\n"
    "  -h, --help         this text\n"
    "\n"
    "exit status: 0 no warning, 1 warnings, 2 a document cannot be read or usage error\n";

// Command name, help text and operand name, used by usage_or_help and usage_error.
constexpr CommandUsage kCommand{"map", kUsage, "DIR"};

std::string json_text(const Json& value) {
  // Indents by two spaces and leaves non-ASCII characters unescaped. With
  // error_handler_t::replace, invalid UTF-8 in a mnemonic or name becomes U+FFFD instead of making
  // dump throw.
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

// A finding's row as {table, row}, where row is ref.shown(), the same number the text listing
// prints.
Json row_json(const area::RowRef& ref) {
  return Json{{"table", area::table_name(ref.table)}, {"row", ref.shown()}};
}

// Items go out in the model's own order; only the text listing sorts them. A finding with no
// second row gets "b": null.
void print_json(std::ostream& out, const area::DataArea& a) {
  Json areas = Json::array();
  for (const area::Area& x : a.areas)
    areas.push_back({{"name", area::table_name(x.table)}, {"bytes", x.bytes}});
  Json items = Json::array();
  for (const area::Item& i : a.items) {
    items.push_back({{"table", area::table_name(i.ref.table)},
                     {"row", i.ref.shown()},
                     {"first_bit", i.bits.first},
                     {"last_bit", i.bits.last}});
  }
  Json findings = Json::array();
  for (const area::Finding& f : a.findings) {
    findings.push_back({{"kind", area::finding_name(f.kind)},
                        {"a", row_json(f.a)},
                        {"b", f.b ? row_json(*f.b) : Json(nullptr)},
                        {"first_bit", f.bits.first},
                        {"last_bit", f.bits.last}});
  }
  out << json_text(Json{{"areas", areas}, {"items", items}, {"findings", findings}}) << "\n";
}

void print_text(std::ostream& out, const area::DataArea& a) {
  for (const area::Area& x : a.areas)
    out << "area " << area::table_name(x.table) << ": " << x.bytes << " bytes\n";
  // Pointers are sorted so the model stays untouched. stable_sort keeps the model's order among
  // items with the same table and first bit.
  std::vector<const area::Item*> order;
  for (const area::Item& i : a.items)
    order.push_back(&i);
  std::stable_sort(order.begin(), order.end(), [](const area::Item* x, const area::Item* y) {
    if (x->ref.table != y->ref.table) return x->ref.table < y->ref.table;
    return x->bits.first < y->bits.first;
  });
  // std::left stays set for every later field, while setw applies only to the next one. The widths
  // 6, 6, 10 and 10 here must match the row lines below, and the mnemonic stays unpadded at the
  // end.
  out << std::left << std::setw(6) << "table" << std::setw(6) << "row" << std::setw(10) << "first"
      << std::setw(10) << "last"
      << "mnemonic\n";
  for (const area::Item* i : order) {
    out << std::setw(6) << area::table_name(i->ref.table) << std::setw(6) << i->ref.shown()
        << std::setw(10) << area::byte_bit(i->bits.first) << std::setw(10)
        << area::byte_bit(i->bits.last) << i->mnemonic << "\n";
  }
  // Only findings whose warning() is true get the "Warning: " prefix; shared and unlinked lines
  // print bare.
  for (const area::Finding& f : a.findings)
    out << (f.warning() ? "Warning: " : "") << area::finding_text(f) << "\n";
}

}  // namespace

// Order of steps: parse the options, resolve the product type, check the folder, load the tables,
// build the model, then print it. Any failure before printing returns 2 and prints no listing.
int cmd_map(const std::vector<std::string>& args, Io io) {
  const CommandArgs a = parse_command_args(args, {"--product-type"}, {"--json"});
  if (const auto done = usage_or_help(a, io, kCommand)) return *done;
  std::string error;
  // product_type_option reports a bad --product-type by filling error; the returned type is not
  // used then.
  const ProductType type = product_type_option(a, io.build_type, error);
  if (!error.empty()) return usage_error(io, kCommand, error);

  const fs::path folder = a.positional[0];
  std::error_code ec;
  // The error_code overload keeps an unreadable or absent path from throwing; either case counts
  // as no folder.
  if (!fs::is_directory(folder, ec)) {
    io.err << "orvendal-cli map: " << folder.string()
           << ": the configuration folder does not exist\n";
    return 2;
  }
  // Set_Files maps the folder to its document paths. The product type decides which tables are
  // loaded, and the Modbus request lists only for master types.
  const Result<area::AreaTables> tables = area::load_area_tables(Set_Files(folder), type);
  if (!tables) {
    io.err << "orvendal-cli map: " << tables.error().message << "\n";
    return 2;
  }
  const area::DataArea model = area::build_data_area(tables->sources());
  if (a.has("--json")) {
    print_json(io.out, model);
  } else {
    print_text(io.out, model);
  }
  // The listing is printed in full even with warnings; only the status tells a caller that
  // warnings were found.
  return model.warning_count() > 0 ? 1 : 0;
}

}  // namespace orv::cli
