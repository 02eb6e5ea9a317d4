// orvendal-cli table: one table of a configuration folder as a spreadsheet (CSV) file. Export
// writes the KNX objects or a Modbus request list with the document's attribute names as header;
// import reads such a file back, runs the check the table's window runs on OK and, when it passes,
// rewrites the document whole and atomically.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/dpt/datapoints_file.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/modbus/modbus_check.h"
#include "core/projects/projects.h"
#include "core/table_csv/table_csv.h"
#include "core/text/text_table.h"
#include "core/util/atomic_write.h"

namespace orv::cli {
namespace {

namespace fs = std::filesystem;

// Help text for kCommand, printed to stdout by -h and --help.
constexpr std::string_view kUsage =
    "usage: orvendal-cli table export DIR TABLE [-o FILE] [options]\n"
    "       orvendal-cli table import DIR TABLE FILE [options]\n"
    "\n"
    "TABLE is knx (the KNX objects of KNX_SetAccess.xml), or read or write (the request lists of\n"
    "the Modbus master types). The file is CSV: a header line of the document's attribute names,\n"
    "UTF-8 with a byte-order mark, fields quoted as RFC 4180 says, \";\" as separator when the\n"
    "decimal separator is \",\", else \",\".\n"
    "\n"
    "export writes the table's rows (up to its first row with an empty key cell) to FILE, or to\n"
    "the standard output without -o.\n"
    "import reads FILE (any column order; UTF-8 or UTF-16 with a byte-order mark, UTF-8, or\n"
    "Windows-1252; \",\" or \";\"), replaces the table with its rows, runs the window's OK check\n"
    "and writes the document. Unknown columns are named and ignored, missing ones take the\n"
    "document's defaults. A row that does not fit is named and nothing is written.\n"
    "\n"
    "options:\n"
    "  --product-type N         1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  --decimal-separator C    \",\" or \".\" (default \".\"): the separator of an export\n"
    "  -o FILE                  export: the file to write\n"
    "  -h, --help               this text\n"
    "\n"
    "exit status: 0 done, 1 the file or the check refused the rows, 2 a document or file cannot\n"
    "be read or written, or usage error\n";

// Command name, help text and operand summary, passed to usage_error.
constexpr CommandUsage kCommand{"table", kUsage, "export|import DIR TABLE"};

// Prefixes the message with the command name on stderr and returns code, so callers can write
// "return fail(...)".
int fail(Io io, const std::string& message, int code) {
  io.err << "orvendal-cli table: " << message << "\n";
  return code;
}

}  // namespace

int cmd_table(const std::vector<std::string>& args, Io io) {
  const CommandArgs a =
      parse_command_args(args, {"--product-type", "--decimal-separator", "-o"}, {});
  // Help is checked before the parse error, so -h prints the usage and returns 0 even next to a
  // bad option.
  if (a.help) {
    io.out << kUsage;
    return 0;
  }
  if (!a.error.empty()) return usage_error(io, kCommand, a.error);
  const bool exporting = !a.positional.empty() && a.positional[0] == "export";
  const bool importing = !a.positional.empty() && a.positional[0] == "import";
  if (!exporting && !importing) return usage_error(io, kCommand, "export or import comes first");
  // export takes "export DIR TABLE" as three operands; import adds FILE, making four.
  if (a.positional.size() != (exporting ? 3u : 4u)) {
    return usage_error(io, kCommand,
                       exporting ? "export takes DIR and TABLE" : "import takes DIR, TABLE, FILE");
  }
  if (importing && a.has("-o")) return usage_error(io, kCommand, "-o is an option of export");
  std::string error;
  const ProductType type = product_type_option(a, io.build_type, error);
  const char decimal = decimal_separator_option(a, error);
  // Both option parsers share error, so one check here covers a bad product type and a bad
  // separator.
  if (!error.empty()) return usage_error(io, kCommand, error);
  const std::optional<area::Table> table = area::table_from_name(a.positional[2]);
  if (!table) return usage_error(io, kCommand, "TABLE is knx, read or write");
  const std::optional<ModbusMaster> master = modbus_master_of(type);
  // The knx table exists for every product type. read and write need a Modbus master, so past this
  // line master is set whenever the table is not knx.
  if (*table != area::Table::Knx && !master) {
    return usage_error(io, kCommand,
                       "product type " + std::to_string(type) + " has no Modbus request lists");
  }

  const fs::path folder = a.positional[1];
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return fail(io, folder.string() + ": the configuration folder does not exist", 2);
  }
  const DocumentPaths paths = Set_Files(folder);
  // Rtu is passed only when there is no master, which by now means the table is knx.
  const std::vector<csv::CsvColumn> columns =
      csv::csv_columns(*table, master.value_or(ModbusMaster::Rtu));
  // For knx this is Write, but list is only read on the Modbus paths.
  const ModbusList list = *table == area::Table::Read ? ModbusList::Read : ModbusList::Write;
  // A TCP master uses the TCP document. Every other case, RTU or no master, points at the RTU
  // path, which only Modbus tables ever open.
  const fs::path modbus_path = master == ModbusMaster::Tcp ? paths.modbus_tcp : paths.modbus_rtu;
  TextTable texts;

  // The document as its window loads it: a table the window could not load whole is not
  // exported in part, nor replaced.
  knx::LoadResult knx_load;
  // read_whole() must hold before export or import. A load error's own message comes first;
  // otherwise a not-loaded message is built from the load result. Both give status 2.
  ModbusAccessLoad modbus_load;
  if (*table == area::Table::Knx) {
    knx_load = knx::load_document(paths.knx_access);
    if (!knx_load.read_whole()) {
      return fail(
          io, knx_load.error ? knx_load.error->message : knx::not_loaded_message(knx_load, texts),
          2);
    }
  } else {
    modbus_load = load_modbus_access(modbus_path, *master);
    if (!modbus_load.read_whole()) {
      return fail(io,
                  modbus_load.error ? modbus_load.error->message
                                    : modbus_not_loaded_message(modbus_load, *master, texts),
                  2);
    }
  }

  // The datapoint types of the group addresses, beside the documents.
  dpt::LoadedDatapoints datapoints;
  if (*table == area::Table::Knx) {
    // Only the knx table reads datapoint types. Their warnings are printed but do not stop the
    // command; a load failure gives status 2.
    auto loaded = dpt::load_datapoints(folder);
    if (!loaded) return fail(io, loaded.error().message, 2);
    datapoints = std::move(*loaded);
    for (const std::string& w : datapoints.warnings)
      io.err << "orvendal-cli table: " << w << "\n";
  }

  if (exporting) {
    // KNX rows are turned into text with their datapoint types. Modbus rows use the list named by
    // TABLE and the master's column set.
    const csv::TextRows rows =
        *table == area::Table::Knx
            ? csv::knx_text_rows(knx_load.rows, &datapoints.table)
            : csv::modbus_text_rows(
                  list == ModbusList::Read ? modbus_load.rows.read : modbus_load.rows.write,
                  *master, list);
    // csv_separator derives the field separator from --decimal-separator; per the help text, ","
    // as decimal gives ";".
    const std::string bytes = csv::write_csv(rows, columns, csv::csv_separator(decimal));
    if (const std::string* out = a.value("-o")) {
      // A failed atomic write of the -o file is status 2, as the help text gives for a file that
      // cannot be written.
      if (const Status s = write_file_atomic(*out, bytes)) return fail(io, s->message, 2);
    } else {
      io.out << bytes;
    }
    return 0;
  }

  const fs::path file = a.positional[3];
  const Result<std::string> bytes = read_file(file);
  if (!bytes) return fail(io, bytes.error().message, 2);
  // The import is capped at the row count of the table it replaces: knx::kRowCount for KNX
  // objects, kModbusMaxRequests for a request list.
  const int max_rows = *table == area::Table::Knx ? knx::kRowCount : kModbusMaxRequests;
  const csv::CsvImport imported = csv::read_csv(*bytes, columns, max_rows, texts);
  // A refused file is status 1, not 2: the file was read, but its rows did not fit.
  if (imported.refusal) return fail(io, file.string() + ": " + imported.refusal->message, 1);
  // Unknown column names are joined with ", " after a translated lead-in. This is a notice only;
  // the import goes on.
  if (!imported.unknown_columns.empty()) {
    std::string names;
    for (const std::string& n : imported.unknown_columns)
      names += (names.empty() ? "" : ", ") + n;
    io.err << "orvendal-cli table: " << file.string() << ": " << texts.text(csv::kCsvUnknownColumns)
           << names << "\n";
  }

  // Stays empty unless a save fails. Every refusal before it returns without writing anything.
  Status saved;
  if (*table == area::Table::Knx) {
    // The window's settings come from the general parameters of the par_gen document for this
    // product type, the same inputs the KNX window checks against.
    const knx::WindowSetup setup =
        knx::window_setup(type, knx::read_general_values(paths.par_gen, type));
    const std::vector<knx::ObjectRow> rows = knx::window_table(csv::knx_rows(imported.rows));
    // The KNX window's OK check runs with the chosen decimal separator. Only the first refusal is
    // reported, with status 1.
    const std::vector<Error> refused = knx::Controllo_dati(rows, setup, decimal, texts);
    if (!refused.empty()) return fail(io, refused.front().message, 1);
    // A file without the Datapoint column leaves the types as they are.
    const auto& missing = imported.missing_columns;
    const bool has_types =
        std::find(missing.begin(), missing.end(), csv::kDatapointColumn) == missing.end();
    // A copy of the loaded types. It is changed, and saved, only when the file has a Datapoint
    // column.
    dpt::DatapointTable types = datapoints.table;
    if (has_types) {
      // A datapoint conversion failure returns before either document is written.
      if (const Status s = csv::knx_datapoints(imported.rows, types))
        return fail(io, file.string() + ": " + s->message, 1);
    }
    saved = knx::save_document(paths.knx_access, rows, setup);
    // The datapoint types are written only after the KNX document saved without error.
    if (!saved && has_types) saved = dpt::save_datapoints(folder, types);
  } else {
    // A copy of the whole loaded access document, so the list not named by TABLE is saved back
    // unchanged.
    ModbusAccess access = modbus_load.rows;
    (list == ModbusList::Read ? access.read : access.write) =
        csv::modbus_rows(imported.rows, *master, list);
    const std::vector<Error> refused =
        check_modbus_access(access, type, texts, CheckMode::FirstFailure);
    if (!refused.empty()) return fail(io, refused.front().message, 1);
    saved = save_modbus_access(modbus_path, access, type);
  }
  // A failed save of either document is status 2, matching the help text's "cannot be written".
  if (saved) return fail(io, saved->message, 2);
  // A translated lead-in followed by the number of imported rows.
  io.out << texts.text(1849) << imported.rows.size() << "\n";
  return 0;
}

}  // namespace orv::cli
