// The access tables of the configurator (KNX objects, Modbus read and write requests) are grids of
// text cells with a fixed number of rows and the same four row commands: Delete, Insert, Copy and
// Paste. Copy and Paste share one clipboard row for the whole program; each table keeps a copy
// mark so that a row copied in one table is pasted only into that table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orv {

// The rows of an access table as its window shows them. Rows are numbered 1 .. row_count() as the
// user sees them (the header row 0 is the window's business and is not stored). Column 0 holds the
// row number and is never touched by the row commands; the data columns are 1 .. last. Check-box
// columns hold "Y" (checked), "N" (unchecked) or the empty text (emptied).
class AccessTable {
 public:
  AccessTable() = default;
  // `rows` empty rows of `columns` columns; `check_columns` lists the check-box columns.
  AccessTable(int rows, int columns, std::vector<int> check_columns = {});

  int row_count() const { return rows_; }
  int column_count() const { return columns_; }
  bool is_check_column(int column) const;
  const std::vector<int>& check_columns() const { return check_columns_; }

  // Row 1 .. row_count(), column 0 .. column_count() - 1; outside the table: the empty text.
  const std::string& cell(int row, int column) const;
  // Ignored outside the table.
  void set_cell(int row, int column, std::string text);

  // Sets every cell of rows 1 .. row_count(): column 0 to the row number, the columns of
  // `filled` to their text, every other cell to the empty text.
  struct Fill {
    int column;
    std::string text;
  };
  void reset(const std::vector<Fill>& filled);

  bool valid_row(int row) const { return row >= 1 && row <= rows_; }

  // The cells of rows first..last, row after row, every column (an undo step keeps them).
  std::vector<std::string> row_cells(int first, int last) const;
  // Writes cells taken by row_cells back from row `first` on.
  void set_row_cells(int first, const std::vector<std::string>& cells);

 private:
  std::size_t at(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_) +
           static_cast<std::size_t>(column);
  }

  int rows_ = 0;
  int columns_ = 0;
  std::vector<int> check_columns_;
  std::vector<char> is_check_;
  std::vector<std::string> cells_;
};

// Clears `clipboard` and appends the texts of columns 1 .. last of `row`. A row outside the table
// leaves the clipboard unchanged.
void Copy_Row(const AccessTable& table, int row, std::vector<std::string>& clipboard);

// What Paste_Row did, or which message the window shows: the value is the text number.
enum class PasteResult {
  Pasted = 0,
  NotCopied = 348,     // "Error!!! Copy a valid row before Paste it"
  WrongSize = 347,     // "Error in the Copy values!!! Copy a valid row before Paste it"
  AskOverwrite = 346,  // "Row Already used. Do you want to overwrite the values?"
  NoRow = -1,          // the row is outside the table (no current row): nothing was done
};

// Writes the clipboard into columns 1 .. last of `row` when `copy_mark` is set and the clipboard
// holds one text per data column. A row holding text in a column other than a check-box column is
// in use: unless `overwrite` is true the row is left alone and AskOverwrite comes back; the caller
// asks the question and calls again with `overwrite` true on Yes. The table is unchanged whenever
// the result is not Pasted.
PasteResult Paste_Row(AccessTable& table, int row, bool copy_mark,
                      const std::vector<std::string>& clipboard, bool overwrite = false);

// Moves rows `Num_Row` .. second-to-last one row down and empties the data columns of `Num_Row`;
// the last row's entry is lost. A row outside the table does nothing.
void Insert_Row(AccessTable& table, int Num_Row);

// Moves rows `Num_Row` + 1 .. last one row up and empties the data columns of the last row. A
// row outside the table does nothing.
void Delete_Row(AccessTable& table, int Num_Row);

// The copy marks of a window's tables: a copy in one table sets its mark and clears the others, so
// a row copied there can be pasted only there. Every mark is cleared when the window is shown.
enum class GridTable { Read = 0, Write = 1 };

struct CopyMarks {
  bool Do_Copy_In_Read = false;
  bool Do_Copy_In_Write = false;

  void clear() { Do_Copy_In_Read = Do_Copy_In_Write = false; }
  void copied(GridTable table) {
    Do_Copy_In_Read = table == GridTable::Read;
    Do_Copy_In_Write = table == GridTable::Write;
  }
  bool marked(GridTable table) const {
    return table == GridTable::Read ? Do_Copy_In_Read : Do_Copy_In_Write;
  }
};

}  // namespace orv
