// orvendal-cli validate: each window of the product type loads its document as it does when it
// is shown, and runs the check of its OK button. One line per window that refuses, exactly the
// text of that window's error box.
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/area/area_documents.h"
#include "core/area/data_area.h"
#include "core/formats/formats.h"
#include "core/grid/grid_rules.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/modbus/modbus_check.h"
#include "core/parameters/par_gen_checks.h"
#include "core/projects/projects.h"
#include "core/settings/settings.h"
#include "core/text/text_table.h"
#include "core/text/window_captions.h"

namespace orv::cli {
namespace {

namespace fs = std::filesystem;

// The exit-status lines are what the last two statements of cmd_validate return. A language file
// that cannot be applied also returns 2.
constexpr std::string_view kUsage =
    "usage: orvendal-cli validate DIR [--product-type N] [--decimal-separator C]\n"
    "                             [--language NAME] [--all]\n"
    "\n"
    "Loads each document of the configuration folder DIR as its window loads it and runs that\n"
    "window's OK check: Set Communication (ParGen.xml), KNX Set Access (KNX_SetAccess.xml) and,\n"
    "for the Modbus master types, Set Modbus Access (ModbusM_SetAccess.xml) or Set Modbus TCP\n"
    "Master Access (ModbusTCPM_SetAccess.xml). For each window that refuses, prints one line\n"
    "\"<window caption>: <message>\" with the message of the window's error box. Then one line\n"
    "\"Warning: <finding>\" per overlap of KNX objects and double fill of Modbus read requests\n"
    "(see orvendal-cli map); warnings change no exit status.\n"
    "\n"
    "options:\n"
    "  --product-type N         1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  --decimal-separator C    \",\" or \".\"; accepted and checked, but it changes nothing:\n"
    "                           both are read as the decimal point everywhere\n"
    "  --language NAME          messages and captions from LANGUAGE/NAME.lng of the program\n"
    "                           folder (default: the built-in English texts)\n"
    "  --all                    every failing row of every window, one line each\n"
    "  -h, --help               this text\n"
    "\n"
    "exit status: 0 every window accepts, 1 a check fails, 2 a document cannot be read or usage\n"
    "error\n";

// The command name, usage text and positional placeholder that usage_or_help and usage_error
// print.
constexpr CommandUsage kCommand{"validate", kUsage, "DIR"};

// What the windows answered.
struct Outcome {
  // Set when a document could not be loaded; it gives exit status 2 and wins over `refused`.
  bool unreadable = false;
  // Set by any refusal line; it gives exit status 1 when nothing was unreadable.
  bool refused = false;
};

// Writes one stdout line per Error, prefixed with the window caption. An empty list prints nothing
// and leaves `outcome` as it was.
void report(Io io, const TextTable& texts, int caption, const std::vector<Error>& failures,
            Outcome& outcome) {
  for (const Error& e : failures) {
    io.out << texts.text(caption) << ": " << e.message << "\n";
    outcome.refused = true;
  }
}

// Rows after the end of a table (its first empty key cell) hold data: the window asks before
// saving without them; here one warning line says the same. It changes no exit status.
template <class Row>
void warn_rows_after_end(Io io, const TextTable& texts, int caption, std::span<const Row> rows,
                         const std::function<bool(const Row&)>& key_blank,
                         const std::function<bool(const Row&)>& used, std::string_view list = {},
                         const RowNamer& row_name = {}) {
  // rows_after_end numbers rows from 1, hence the r - 1 indexing. It yields nothing when no used
  // row follows the first blank key.
  const auto gap = rows_after_end(
      static_cast<int>(rows.size()),
      [&](int r) { return key_blank(rows[static_cast<std::size_t>(r - 1)]); },
      [&](int r) { return used(rows[static_cast<std::size_t>(r - 1)]); });
  if (!gap) return;
  // The warning goes to io.out and touches no Outcome field, so it cannot change the exit status.
  io.out << texts.text(caption) << ": warning: ";
  if (!list.empty()) io.out << list << ": ";
  io.out << rows_after_end_message(*gap, texts, false, row_name) << "\n";
}

// A cell of only whitespace counts as empty, because the text is trimmed first.
bool blank(std::string_view text) {
  return trim(text).empty();
}

// A load failure goes to io.err, while refusals go to io.out, and it forces exit status 2.
void unreadable(Io io, const TextTable& texts, int caption, const Error& e, Outcome& outcome) {
  io.err << texts.text(caption) << ": " << e.message << "\n";
  outcome.unreadable = true;
}

}  // namespace

int cmd_validate(const std::vector<std::string>& args, Io io) {
  // Three options take a value and --all is a bare flag.
  const CommandArgs a =
      parse_command_args(args, {"--product-type", "--decimal-separator", "--language"}, {"--all"});
  // When help was asked for, or the arguments are malformed, the returned status ends the command
  // here.
  if (const auto done = usage_or_help(a, io, kCommand)) return *done;
  std::string error;
  // Both option parsers write into the same `error`. It is tested once after both, so either bad
  // value gives a usage error.
  const ProductType type = product_type_option(a, io.build_type, error);
  const char separator = decimal_separator_option(a, error);
  if (!error.empty()) return usage_error(io, kCommand, error);
  const CheckMode mode = a.has("--all") ? CheckMode::Every : CheckMode::FirstFailure;

  // A default TextTable holds the built-in English messages and captions.
  TextTable texts;
  if (const std::string* language = a.value("--language")) {
    // A name that fails is_safe_language_name is a usage error, raised before
    // apply_language_option reads any file.
    if (!is_safe_language_name(*language)) {
      return usage_error(io, kCommand,
                         "--language takes a language name, not \"" + *language + "\"");
    }
    // A non-empty reason means the language file could not be applied, which is exit status 2
    // rather than a usage error.
    if (const std::string why = apply_language_option(texts, *language); !why.empty()) {
      io.err << "orvendal-cli validate: " << why << "\n";
      return 2;
    }
  }

  const fs::path folder = a.positional[0];
  std::error_code ec;
  // The error_code overload keeps filesystem errors from throwing; any error reads as "not a
  // directory".
  if (!fs::is_directory(folder, ec)) {
    io.err << "orvendal-cli validate: " << folder.string()
           << ": the configuration folder does not exist\n";
    return 2;
  }
  const DocumentPaths paths = Set_Files(folder);
  Outcome outcome;

  // Set Communication.
  auto values = load_par_gen(paths.par_gen, type);
  // A ParGen.xml load failure skips its check but does not clear area_readable, so the data-area
  // warnings still run.
  if (!values) {
    unreadable(io, texts, caption_text::kSetCommunication, values.error(), outcome);
  } else {
    report(io, texts, caption_text::kSetCommunication, check_par_gen(*values, texts, mode),
           outcome);
  }

  // The tables as the windows hold them, for the data area's warnings at the end.
  area::AreaTables area_tables;
  area_tables.type = type;
  // Cleared when the KNX or Modbus document is unreadable, because the model would then lack a
  // table.
  bool area_readable = true;

  // KNX Access.
  knx::LoadResult knx_rows = knx::load_document(paths.knx_access);
  if (knx_rows.error) {
    unreadable(io, texts, caption_text::kKnxAccess, *knx_rows.error, outcome);
    area_readable = false;
  } else {
    // ParGen.xml is read again here for the KNX window's setup, separately from `values` above.
    area_tables.setup = knx::window_setup(type, knx::read_general_values(paths.par_gen, type));
    area_tables.knx = knx::window_table(std::move(knx_rows.rows));
    const std::vector<knx::ObjectRow>& table = area_tables.knx;
    // The decimal separator reaches only the KNX check.
    report(io, texts, caption_text::kKnxAccess,
           knx::Controllo_dati(table, area_tables.setup, separator, texts, mode), outcome);
    // The key cell is source_address. A row counts as used when any cell from column 1 on, other
    // than a check box, is non-blank.
    warn_rows_after_end<knx::ObjectRow>(
        io, texts, caption_text::kKnxAccess, table,
        [](const knx::ObjectRow& o) { return blank(o.source_address); },
        [](const knx::ObjectRow& o) {
          for (int c = 1; c < knx::kColumnCount; ++c) {
            if (knx::kColumnKinds[static_cast<std::size_t>(c)] != knx::CellKind::CheckBox &&
                !blank(o.cell(c))) {
              return true;
            }
          }
          return false;
        },
        {}, [&](int row) { return knx::row_name(table, row, texts); });
  }

  // The Modbus master windows.
  if (const auto master = modbus_master_of(type)) {
    // The master kind picks both the caption and the RTU or TCP document.
    const bool rtu = *master == ModbusMaster::Rtu;
    const int caption = rtu ? caption_text::kModbusAccess : caption_text::kModbusTcpAccess;
    ModbusAccessLoad load = load_modbus_access(rtu ? paths.modbus_rtu : paths.modbus_tcp, *master);
    if (load.error) {
      unreadable(io, texts, caption, *load.error, outcome);
      area_readable = false;
    } else {
      report(io, texts, caption, check_modbus_access(load.rows, type, texts, mode), outcome);
      // The read and the write list each get their own trailing-rows warning, labelled with that
      // list's tab caption.
      for (ModbusList list : {ModbusList::Read, ModbusList::Write}) {
        const ModbusTableLayout& layout = modbus_layout(*master, list);
        const auto& rows = list == ModbusList::Read ? load.rows.read : load.rows.write;
        warn_rows_after_end<ModbusRequest>(
            io, texts, caption, rows,
            [&](const ModbusRequest& r) { return blank(r.*(layout.key)); },
            [&](const ModbusRequest& r) {
              for (const ModbusColumn& c : layout.columns) {
                if (c.kind != ModbusCellKind::CheckBox && !blank(r.*(c.cell))) return true;
              }
              return false;
            },
            // The tab captions follow the window's caption: read tab + 6, write tab + 7.
            texts.text(caption + (list == ModbusList::Read ? 6 : 7)));
      }
      // Stored only after the warnings are done, because the warnings read load.rows before it is
      // moved from.
      area_tables.master = master;
      area_tables.modbus = std::move(load.rows);
    }
  }

  // The data area's warnings (overlaps, double fills) after the errors, when the tables could be
  // read; they change no exit status.
  if (area_readable) {
    // The Sources point into area_tables, which lives until the end of the function.
    const area::DataArea model = area::build_data_area(area_tables.sources());
    for (const area::Finding& f : model.findings) {
      // Only PartialOverlap and DoubleFill are printed; Shared and Unlinked findings are skipped.
      if (f.warning()) io.out << "Warning: " << area::finding_text(f) << "\n";
    }
  }

  // An unreadable document outranks a refusal: 2, then 1, then 0.
  if (outcome.unreadable) return 2;
  return outcome.refused ? 1 : 0;
}

}  // namespace orv::cli
