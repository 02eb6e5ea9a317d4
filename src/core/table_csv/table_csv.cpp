/*
 * Converts access tables to and from CSV text. csv_columns builds, for one table, the column list
 * that both write_csv and read_csv work from: header name, import rule, default for a missing
 * column and key flag. On export, knx_text_rows or modbus_text_rows turn table rows into TextRows
 * for write_csv. On import, read_csv decodes the bytes, picks the separator, maps header names to
 * columns and checks every cell against its rule. Its rows then go back through knx_rows or
 * modbus_rows, and knx_datapoints takes the trailing Datapoint column into the datapoint table.
 */
#include "core/table_csv/table_csv.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/formats/formats.h"
#include "core/grid/enable_cell.h"
#include "core/util/csv_records.h"

namespace orv::csv {

namespace {

// The byte-order mark that every file written by write_csv starts with.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The poll time, length, time-out and position columns are checked as numbers before the grid cell
// kind is consulted. Every other column follows its grid kind, and a computed column becomes the
// row number.
ColumnKind knx_kind(int column) {
  switch (column) {
    case knx::ColPollTime:
    case knx::ColLength:
    case knx::ColTimeOut:
      return ColumnKind::Integer;
    case knx::ColPosition:
      return ColumnKind::IntegerList;
    default:
      break;
  }
  // kColumnKinds is indexed by grid column, so `column` must lie in 1..kColumnCount-1, as
  // csv_columns passes it.
  switch (knx::kColumnKinds[static_cast<std::size_t>(column)]) {
    case knx::CellKind::Computed:
      return ColumnKind::RowNumber;
    case knx::CellKind::CheckBox:
      return ColumnKind::CheckBox;
    case knx::CellKind::FreeText:
      return ColumnKind::Text;
    case knx::CellKind::ListFree:
      return ColumnKind::ListFree;
    case knx::CellKind::PickList:
      return ColumnKind::List;
  }
  // Reached only for a cell kind outside the named cases.
  return ColumnKind::Text;
}

template <std::size_t N>
std::vector<std::string> items(const std::array<std::string_view, N>& list) {
  return {list.begin(), list.end()};
}

// Only these four columns get fixed choices; every other column gets an empty item list.
std::vector<std::string> knx_items(int column) {
  switch (column) {
    case knx::ColApci:
      return items(knx::kApciChoices);
    case knx::ColPriority:
      return items(knx::kPriorityChoices);
    case knx::ColFormat:
      return items(knx::kFormatChoices);
    case knx::ColBitMode:
      return items(knx::kBitModeChoices);
    default:
      return {};
  }
}

// The type list offers the layout's type items, and position and bit lists are checked as integer
// lists. A text column is checked as a whole number when its attribute is one of the six numeric
// names, else it takes any text.
ColumnRule modbus_rule(const ModbusColumn& column, const ModbusTableLayout& layout) {
  switch (column.kind) {
    case ModbusCellKind::CheckBox:
      return {ColumnKind::CheckBox, {}};
    case ModbusCellKind::TypeList:
      return {ColumnKind::List, {layout.type_items.begin(), layout.type_items.end()}};
    case ModbusCellKind::PositionList:
    case ModbusCellKind::BitList:
      return {ColumnKind::IntegerList, {}};
    case ModbusCellKind::Text:
      break;
  }
  for (std::string_view number :
       {"Port", "Slave_ID", "Address", "NPoint", "PollTime", "MaxError"}) {
    if (column.attribute == number) return {ColumnKind::Integer, {}};
  }
  return {ColumnKind::Text, {}};
}

// A number as typed: an optional sign, digits, and at most one "." or "," among them.
bool looks_like_number(std::string_view t) {
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
  if (t.empty()) return false;
  int separators = 0;
  for (char c : t) {
    if (c == '.' || c == ',') {
      if (++separators > 1) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return t.front() != '.' && t.front() != ',';
}

// A spreadsheet opens a cell starting with these as a formula.
bool needs_guard(std::string_view t) {
  if (t.empty()) return false;
  const char c = t.front();
  if (c == '\'') return true;
  if (c != '=' && c != '+' && c != '-' && c != '@' && c != '\t' && c != '\r') return false;
  return !looks_like_number(t);
}

// Quotes a field that holds the separator, a quote, CR or LF, or that begins or ends with a blank
// or tab. Inner quotes are doubled, so a"b is written as "a""b".
void append_field(std::string& out, std::string_view text, char separator) {
  const bool quote =
      text.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos ||
      (!text.empty() &&
       (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t'));
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A refusal of the whole file, whose message joins the "nothing imported" text, the reason's text
// and the suffix; the row is not set here.
Error file_refusal(int text, std::string suffix, const TextTable& texts) {
  Error e;
  e.text = text;
  e.suffix = std::move(suffix);
  e.message = texts.text(kCsvNothingImported) + texts.text(text) + e.suffix;
  return e;
}

// A refusal of one cell: the message names the row, the column and the offending value, then the
// reason, and the suffix keeps the value.
Error cell_refusal(int reason, int row, std::string_view column, const std::string& value,
                   const TextTable& texts) {
  Error e;
  e.text = reason;
  e.row = row;
  e.suffix = value;
  e.message = texts.text(kCsvRow) + std::to_string(row) + texts.text(1873) + std::string(column) +
              texts.text(1874) + value + texts.text(reason);
  return e;
}

int refusal_text(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::CheckBox:
      return kPasteNotCheckWord;
    case ColumnKind::Integer:
    case ColumnKind::IntegerList:
      return kPasteNotInteger;
    default:
      return kPasteNotInList;
  }
}

// The text a cell stores for `text`: as it stands when the column holds it so (an item of its
// list, a check-box text, a whole number, any free text), else as a paste turns it.
std::optional<std::string> import_cell(std::string_view text, const ColumnRule& rule) {
  switch (rule.kind) {
    case ColumnKind::CheckBox:
      if (text == "Y" || text == "N" || text.empty()) return std::string(text);
      break;
    case ColumnKind::Integer:
    case ColumnKind::IntegerList:
      if (is_integer_text(text)) return std::string(text);
      break;
    case ColumnKind::List:
      if (std::find(rule.items.begin(), rule.items.end(), text) != rule.items.end()) {
        return std::string(text);
      }
      break;
    case ColumnKind::Text:
      return std::string(text);
    case ColumnKind::ListFree:
      // A list item in the list's spelling ("write" is "Write"), any other text as it stands.
      if (auto item = match_list_item(text, rule.items)) return item;
      return std::string(text);
    case ColumnKind::RowNumber:
      break;
  }
  return pasted_cell_text(text, rule);
}

// A record whose fields are all empty after trimming counts as blank, so a line of only separators
// and blanks is skipped like an empty line; a record with no fields is blank too.
bool blank_record(const std::vector<std::string>& fields) {
  return std::all_of(fields.begin(), fields.end(),
                     [](const std::string& f) { return trim(f).empty(); });
}

}  // namespace

// KNX columns start at grid column 1, and the source address column is the key. The Datapoint
// column is appended last, with no default and no key. Any table that is not Read uses the
// master's write list. A Modbus key is the column whose member pointer equals the layout's key.
std::vector<CsvColumn> csv_columns(area::Table table, ModbusMaster master) {
  std::vector<CsvColumn> out;
  if (table == area::Table::Knx) {
    for (int c = 1; c < knx::kColumnCount; ++c) {
      out.push_back({knx::kAttributeNames[static_cast<std::size_t>(c)],
                     {knx_kind(c), knx_items(c)},
                     knx::absent_attribute_default(c),
                     c == knx::ColSourceAddress});
    }
    out.push_back({kDatapointColumn, {ColumnKind::Text, {}}, std::nullopt, false});
    return out;
  }
  const ModbusTableLayout& layout =
      modbus_layout(master, table == area::Table::Read ? ModbusList::Read : ModbusList::Write);
  for (const ModbusColumn& c : layout.columns)
    out.push_back({c.attribute, modbus_rule(c, layout), c.if_absent, c.cell == layout.key});
  return out;
}

char csv_separator(char decimal_separator) {
  // Example: a decimal "," gives ";", and any other character gives ",".
  return decimal_separator == ',' ? ';' : ',';
}

// Stops at the first row that ends the table, or after kRowCount rows. Each text row holds grid
// columns 1..kColumnCount-1 and then the Datapoint text. That text stays empty when `types` is
// null, when the destination address does not parse, or when no type is known for the address.
TextRows knx_text_rows(std::span<const knx::ObjectRow> rows, const dpt::DatapointTable* types) {
  TextRows out;
  for (const knx::ObjectRow& r : rows) {
    if (knx::ends_table(r) || out.size() == static_cast<std::size_t>(knx::kRowCount)) break;
    std::vector<std::string>& cells = out.emplace_back();
    for (int c = 1; c < knx::kColumnCount; ++c)
      cells.push_back(r.cell(c));
    std::string type;
    if (types) {
      const auto address = dpt::parse_group_address(r.cell(knx::ColDestinationAddress));
      const auto it = address ? types->types.find(*address) : types->types.end();
      if (it != types->types.end()) type = dpt::type_text(it->second);
    }
    cells.push_back(std::move(type));
  }
  return out;
}

Status knx_datapoints(const TextRows& rows, dpt::DatapointTable& types) {
  // Text cell 0 is grid column 1, hence the -1. The Datapoint cell is the last one, one past the
  // grid's columns, and shorter rows are skipped.
  constexpr auto kDestination = static_cast<std::size_t>(knx::ColDestinationAddress - 1);
  constexpr auto kType = static_cast<std::size_t>(knx::kColumnCount - 1);
  // Pass one checks every row and remembers each address's first type and row, so a bad cell or a
  // conflict returns before `types` is touched. Example: address 1/2/3 with 9.001 in row 1 and an
  // empty cell in row 3 is refused at row 3, naming row 1.
  std::map<uint16_t, std::pair<std::optional<dpt::Type>, int>> seen;  // type, first row
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    if (rows[i].size() <= kType) continue;
    const auto address = dpt::parse_group_address(rows[i][kDestination]);
    const std::string_view cell = trim(rows[i][kType]);
    std::optional<dpt::Type> type;
    if (!cell.empty()) {
      // The type is parsed before the address is checked, so a bad type cell refuses the import
      // even in a row whose address does not parse.
      type = dpt::parse_type(cell);
      if (!type) {
        Error e = make_error("row " + std::to_string(row) + ": \"" + std::string(cell) +
                             "\" is not a datapoint type (9.001, DPST-9-1, DPT-9 or 9.1)");
        e.row = row;
        return e;
      }
    }
    if (!address) continue;
    const auto [it, added] = seen.emplace(*address, std::pair{type, row});
    if (!added && it->second.first != type) {
      Error e = make_error("row " + std::to_string(row) + ": the datapoint type of " +
                           Format_KNX_Address(*address, true) + " differs from row " +
                           std::to_string(it->second.second) + "'s");
      e.row = row;
      return e;
    }
  }
  // Pass two: each seen address gets its type, or loses any stored type when its cell was empty.
  // Addresses absent from the rows keep their entries.
  for (const auto& [address, entry] : seen) {
    if (entry.first)
      types.types[address] = *entry.first;
    else
      types.types.erase(address);
  }
  return std::nullopt;
}

// Text cell c-1 goes to grid column c. A short row leaves its remaining cells at their defaults,
// and the trailing Datapoint cell is never copied.
std::vector<knx::ObjectRow> knx_rows(const TextRows& rows) {
  std::vector<knx::ObjectRow> out(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (int c = 1; c < knx::kColumnCount && static_cast<std::size_t>(c) <= rows[i].size(); ++c)
      out[i].cell(c) = rows[i][static_cast<std::size_t>(c - 1)];
  }
  return out;
}

// Only the first modbus_table_length rows are written, each cell read through its column's member
// pointer in the layout's order.
TextRows modbus_text_rows(const std::vector<ModbusRequest>& rows, ModbusMaster master,
                          ModbusList list) {
  const ModbusTableLayout& layout = modbus_layout(master, list);
  TextRows out;
  const std::size_t n = modbus_table_length(rows, master);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<std::string>& cells = out.emplace_back();
    for (const ModbusColumn& c : layout.columns)
      cells.push_back(rows[i].*(c.cell));
  }
  return out;
}

// Cells beyond the layout's columns are dropped; missing ones leave the request's member at its
// default.
std::vector<ModbusRequest> modbus_rows(const TextRows& rows, ModbusMaster master, ModbusList list) {
  const ModbusTableLayout& layout = modbus_layout(master, list);
  std::vector<ModbusRequest> out(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t c = 0; c < layout.columns.size() && c < rows[i].size(); ++c)
      out[i].*(layout.columns[c].cell) = rows[i][c];
  }
  return out;
}

// Header names are quoted where needed but never guarded. A row shorter than the column list gets
// empty fields.
std::string write_csv(const TextRows& rows, std::span<const CsvColumn> columns, char separator) {
  std::string out(kBom);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) out += separator;
    append_field(out, columns[c].attribute, separator);
  }
  out += "\r\n";
  for (const std::vector<std::string>& row : rows) {
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) out += separator;
      // For a missing cell the reference binds to a temporary empty string, whose lifetime the
      // const reference extends.
      const std::string& text = c < row.size() ? row[c] : std::string();
      // Every column: a stranger's document may hold any text in any attribute, and disabled
      // rows are written as they stand.
      if (needs_guard(text)) {
        append_field(out, "'" + text, separator);
      } else {
        append_field(out, text, separator);
      }
    }
    out += "\r\n";
  }
  return out;
}

CsvImport read_csv(std::string_view bytes, std::span<const CsvColumn> columns, int max_rows,
                   const TextTable& texts) {
  CsvImport out;
  const std::optional<std::string> text = decode_language_bytes(bytes);
  // Decoding fails when the bytes do not fit their byte-order mark.
  if (!text) {
    out.refusal =
        file_refusal(kCsvUnreadable, "the bytes do not match their byte-order mark", texts);
    return out;
  }
  // The separator the header line uses: ";" when it holds more of them than ",", else ",".
  out.separator = detect_csv_separator(*text, ",;", ',');
  // RFC 4180: blanks around a field belong to it, a stray quote is an error.
  auto records = read_csv_records(*text, out.separator, {.strict = true});
  if (!records) {
    out.refusal = file_refusal(kCsvUnreadable, records.error().message, texts);
    return out;
  }
  std::vector<std::vector<std::string>> lines;
  for (CsvRecord& r : *records)
    lines.push_back(std::move(r.fields));
  // The header is the first non-blank record; blank records before it are ignored.
  auto first = std::find_if(lines.begin(), lines.end(),
                            [](const auto& fields) { return !blank_record(fields); });
  if (first == lines.end()) {
    out.refusal = file_refusal(kCsvNoHeader, "", texts);
    return out;
  }

  // Which field of a line feeds each column; -1: the column is missing.
  std::vector<int> field_of(columns.size(), -1);
  // Header names match attributes exactly after trimming. A repeated name keeps its first field,
  // and later copies are reported as unknown, like any name that is no column; empty names are
  // dropped silently.
  for (std::size_t f = 0; f < first->size(); ++f) {
    const std::string name(trim((*first)[f]));
    auto it = std::find_if(columns.begin(), columns.end(),
                           [&](const CsvColumn& c) { return c.attribute == name; });
    const auto index = static_cast<std::size_t>(it - columns.begin());
    // Because of the short-circuit, field_of[index] is read only when `it` found a column.
    if (it == columns.end() || field_of[index] >= 0) {
      if (!name.empty()) out.unknown_columns.push_back(name);
      continue;
    }
    field_of[index] = static_cast<int>(f);
  }
  int enable = -1;
  // Also finds the Enable column. A missing key column refuses the file; any other missing column
  // is listed and later filled with its if_absent default.
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].attribute == "Enable") enable = static_cast<int>(c);
    if (field_of[c] >= 0) continue;
    if (columns[c].key) {
      out.refusal = file_refusal(kCsvNoKey, std::string(columns[c].attribute), texts);
      return out;
    }
    out.missing_columns.emplace_back(columns[c].attribute);
  }

  // `row` counts only non-blank data lines, so it is the table row used in messages and in the
  // limit check. With max_rows 3, a fourth data line refuses the file with "3".
  int row = 0;
  for (auto line = first + 1; line != lines.end(); ++line) {
    if (blank_record(*line)) continue;
    ++row;
    if (row > max_rows) {
      out.refusal = file_refusal(kCsvTooManyRows, std::to_string(max_rows), texts);
      out.rows.clear();
      return out;
    }
    std::vector<std::string> raw(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const int f = field_of[c];
      // A missing column takes its default or empty; a line too short for its field leaves the
      // cell empty.
      if (f < 0) {
        raw[c] = columns[c].if_absent ? std::string(*columns[c].if_absent) : std::string();
      } else if (static_cast<std::size_t>(f) < line->size()) {
        raw[c] = (*line)[static_cast<std::size_t>(f)];
        // The guard the writer put before a text that looks like a formula.
        if (!raw[c].empty() && raw[c].front() == '\'') {
          raw[c].erase(0, 1);
        }
      }
    }
    // Disabled rows are kept as they stand, as the window saves them.
    bool enabled = true;
    // The Enable cell is matched by its own rule, and the row is enabled only when that match
    // succeeds and is_enabled_cell accepts it. Without an Enable column every row is enabled.
    if (enable >= 0) {
      const auto e = import_cell(raw[static_cast<std::size_t>(enable)],
                                 columns[static_cast<std::size_t>(enable)].rule);
      enabled = e && is_enabled_cell(*e);
    }
    std::vector<std::string>& cells = out.rows.emplace_back();
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // In a disabled row every cell except Enable is kept raw. The Enable cell is still checked,
      // so a bad Enable value refuses the row.
      std::optional<std::string> cell = !enabled && static_cast<int>(c) != enable
                                            ? std::optional<std::string>(raw[c])
                                            : import_cell(raw[c], columns[c].rule);
      if (!cell) {
        out.refusal = cell_refusal(refusal_text(columns[c].rule.kind), row, columns[c].attribute,
                                   raw[c], texts);
        out.rows.clear();
        return out;
      }
      // The blank-key check applies to disabled rows too. Every refusal clears the rows, so no
      // partial import remains.
      if (columns[c].key && trim(*cell).empty()) {
        out.refusal = cell_refusal(kCsvBlankKey, row, columns[c].attribute, "", texts);
        out.rows.clear();
        return out;
      }
      cells.push_back(std::move(*cell));
    }
  }
  return out;
}

}  // namespace orv::csv
