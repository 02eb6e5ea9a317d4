// An access table as a spreadsheet file: the KNX objects, or the read or write requests of a
// Modbus master, as CSV. The header line holds the document's attribute names; the file is UTF-8
// with a byte-order mark (spreadsheets need it to show umlauts), fields are quoted as RFC 4180
// says, and the separator is ";" where the decimal separator is "," (as spreadsheets of such
// locales expect), else ",".
//
// Reading takes what spreadsheets write: a byte-order mark selects the encoding, else UTF-8 when
// the bytes are valid UTF-8, else Windows-1252; the separator is the one the header line uses;
// columns are found by header name in any order (unknown ones are reported and ignored, missing
// ones get the document's defaults); list and check-box cells are matched as a paste matches them.
// A row that does not fit is named with its reason and nothing is imported.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/area/data_area.h"
#include "core/dpt/datapoints_file.h"
#include "core/grid/grid_rules.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/text/text_table.h"
#include "core/util/result.h"

namespace orv::csv {

// The data cells of a table's rows, in the order of its columns (the grid's columns 1..N).
using TextRows = std::vector<std::vector<std::string>>;

// One column of a table's file.
struct CsvColumn {
  std::string_view attribute;                 // header name, the document's attribute
  ColumnRule rule;                            // how a cell is matched on import
  std::optional<std::string_view> if_absent;  // a missing column's cells; nothing: empty
  bool key = false;  // the table ends at its first row whose key cell is blank
};

// The columns of `table`: the KNX objects (any master), or a request list of `master`. The KNX
// objects' last column, "Datapoint", is the datapoint type of the row's destination address (kept
// in Datapoints.csv, not in the document).
inline constexpr std::string_view kDatapointColumn = "Datapoint";
std::vector<CsvColumn> csv_columns(area::Table table, ModbusMaster master);

// ";" when the decimal separator is ",", else ",".
char csv_separator(char decimal_separator);

// The rows that count (up to the first row whose key cell is blank) as text rows, and back. The
// Datapoint cell of a KNX row is the type `types` holds for its destination address, if any.
TextRows knx_text_rows(std::span<const knx::ObjectRow> rows,
                       const dpt::DatapointTable* types = nullptr);
std::vector<knx::ObjectRow> knx_rows(const TextRows& rows);
TextRows modbus_text_rows(const std::vector<ModbusRequest>& rows, ModbusMaster master,
                          ModbusList list);
std::vector<ModbusRequest> modbus_rows(const TextRows& rows, ModbusMaster master, ModbusList list);

// The file's bytes: byte-order mark, header line, one line per row, lines ended by CR LF. A free
// text that a spreadsheet would take for a formula (it starts with "=", "+", "-", "@", a tab or
// a CR, and is no number) is written with a "'" before it, as is one that starts with "'"; the
// reader takes that "'" away again.
// The Datapoint cells of imported KNX rows into `types`: a type for each destination address
// whose cell names one, none for one whose cell is empty. A cell that names no type, or two rows
// of one address with different types, refuse the import (Error::row = the table row).
Status knx_datapoints(const TextRows& rows, dpt::DatapointTable& types);

std::string write_csv(const TextRows& rows, std::span<const CsvColumn> columns, char separator);

// What reading a file gave.
struct CsvImport {
  TextRows rows;                             // every row, cells in the columns' order
  std::vector<std::string> unknown_columns;  // header names that are no column: ignored
  std::vector<std::string> missing_columns;  // columns not in the file: their defaults
  char separator = ',';                      // the separator found
  std::optional<Error> refusal;              // set: nothing is to be imported
};

// Reads a file of `columns` for a table of at most `max_rows` rows. Fully blank lines are
// skipped. Refused (Error::row = the table row, 0 for the file itself): bytes that are not text,
// a malformed quote, no header line, no key column, a blank key cell in a row that holds data,
// more rows than the table holds, a cell its column does not take. A row whose Enable cell is not
// "Y" keeps its other cells as they stand: the window saves such rows as they are and neither
// checks nor compiles them.
CsvImport read_csv(std::string_view bytes, std::span<const CsvColumn> columns, int max_rows,
                   const TextTable& texts);

// Text numbers of the import's messages.
inline constexpr int kCsvNothingImported = 1717;  // "Nothing was imported: "
inline constexpr int kCsvRow = 1718;              // "Nothing was imported. Row "
inline constexpr int kCsvNoHeader = 1719;         // "the file has no header line."
inline constexpr int kCsvNoKey = 1720;            // "the file has no column "
inline constexpr int kCsvTooManyRows = 1721;      // "the table holds at most "
inline constexpr int kCsvUnreadable = 1722;       // "the file is no CSV text: "
inline constexpr int kCsvBlankKey = 1723;         // "\" is empty: the table would end here."
inline constexpr int kCsvUnknownColumns = 1724;   // "These columns are not known and were ..."

}  // namespace orv::csv
