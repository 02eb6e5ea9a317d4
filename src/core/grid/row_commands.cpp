/*
 * Keeps an access table's cells in one flat row-major vector, with row 1 first, and builds the row
 * commands on cell and set_cell, which ignore any position outside the table. Copy_Row fills the
 * shared clipboard from one row. Paste_Row checks the copy mark, the clipboard size, the row and
 * whether the row is in use before it writes. Insert_Row and Delete_Row shift only the data
 * columns, so column 0 keeps its row numbers.
 */
#include "core/grid/row_commands.h"

#include <algorithm>
#include <utility>

#include "core/formats/formats.h"

namespace orv {

namespace {

const std::string kEmpty;

bool blank(const std::string& text) {
  return trim(text).empty();
}

}  // namespace

// Rows are clamped to at least 0 and columns to at least 1. Check columns at 0 or outside the
// table set no is_check_ flag, but check_columns_ keeps them as given.
AccessTable::AccessTable(int rows, int columns, std::vector<int> check_columns)
    : rows_(std::max(rows, 0)),
      columns_(std::max(columns, 1)),
      check_columns_(std::move(check_columns)),
      is_check_(static_cast<std::size_t>(columns_), 0),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(columns_)) {
  for (int c : check_columns_) {
    if (c > 0 && c < columns_) is_check_[static_cast<std::size_t>(c)] = 1;
  }
}

bool AccessTable::is_check_column(int column) const {
  return column >= 0 && column < columns_ && is_check_[static_cast<std::size_t>(column)] != 0;
}

const std::string& AccessTable::cell(int row, int column) const {
  // Outside the table a reference to one shared empty string is returned, so callers need no
  // bounds test.
  if (!valid_row(row) || column < 0 || column >= columns_) return kEmpty;
  return cells_[at(row, column)];
}

void AccessTable::set_cell(int row, int column, std::string text) {
  if (!valid_row(row) || column < 0 || column >= columns_) return;
  cells_[at(row, column)] = std::move(text);
}

void AccessTable::reset(const std::vector<Fill>& filled) {
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 0; c < columns_; ++c)
      cells_[at(r, c)].clear();
    cells_[at(r, 0)] = std::to_string(r);
    for (const Fill& f : filled) {
      if (f.column > 0 && f.column < columns_) cells_[at(r, f.column)] = f.text;
    }
  }
}

std::vector<std::string> AccessTable::row_cells(int first, int last) const {
  // The range is clamped to the table: rows 0..99 of a 10-row table give rows 1..10, that is 10 ×
  // column_count texts.
  first = std::max(first, 1);
  last = std::min(last, rows_);
  if (last < first) return {};
  return std::vector<std::string>(
      cells_.begin() + static_cast<std::ptrdiff_t>(at(first, 0)),
      cells_.begin() + static_cast<std::ptrdiff_t>(at(last, 0)) + columns_);
}

void AccessTable::set_row_cells(int first, const std::vector<std::string>& cells) {
  if (!valid_row(first)) return;
  const std::size_t start = at(first, 0);
  // The copy stops at the table's end, so texts beyond the last row are left out.
  const std::size_t count = std::min(cells.size(), cells_.size() - start);
  std::copy_n(cells.begin(), count, cells_.begin() + static_cast<std::ptrdiff_t>(start));
}

void Copy_Row(const AccessTable& table, int row, std::vector<std::string>& clipboard) {
  if (!table.valid_row(row)) return;
  clipboard.clear();
  for (int c = 1; c < table.column_count(); ++c)
    clipboard.push_back(table.cell(row, c));
}

PasteResult Paste_Row(AccessTable& table, int row, bool copy_mark,
                      const std::vector<std::string>& clipboard, bool overwrite) {
  if (!copy_mark) return PasteResult::NotCopied;
  if (clipboard.size() != static_cast<std::size_t>(table.column_count() - 1)) {
    return PasteResult::WrongSize;
  }
  if (!table.valid_row(row)) return PasteResult::NoRow;
  // Only non-check columns make a row count as used, so a row with only check boxes set is
  // overwritten without asking.
  if (!overwrite) {
    for (int c = 1; c < table.column_count(); ++c) {
      if (!table.is_check_column(c) && !blank(table.cell(row, c))) return PasteResult::AskOverwrite;
    }
  }
  for (int c = 1; c < table.column_count(); ++c) {
    table.set_cell(row, c, clipboard[static_cast<std::size_t>(c - 1)]);
  }
  return PasteResult::Pasted;
}

void Insert_Row(AccessTable& table, int Num_Row) {
  if (!table.valid_row(Num_Row)) return;
  // The loop runs bottom-up so each row is copied down before it is overwritten. When Num_Row is
  // the last row the loop does nothing and that row is only emptied.
  for (int r = table.row_count() - 1; r >= Num_Row; --r) {
    for (int c = 1; c < table.column_count(); ++c)
      table.set_cell(r + 1, c, table.cell(r, c));
  }
  for (int c = 1; c < table.column_count(); ++c)
    table.set_cell(Num_Row, c, std::string());
}

void Delete_Row(AccessTable& table, int Num_Row) {
  if (!table.valid_row(Num_Row)) return;
  // The loop runs top-down, the mirror of Insert_Row: row r takes row r+1 before row r+1 is itself
  // replaced.
  for (int r = Num_Row; r < table.row_count(); ++r) {
    for (int c = 1; c < table.column_count(); ++c)
      table.set_cell(r, c, table.cell(r + 1, c));
  }
  for (int c = 1; c < table.column_count(); ++c) {
    table.set_cell(table.row_count(), c, std::string());
  }
}

}  // namespace orv
