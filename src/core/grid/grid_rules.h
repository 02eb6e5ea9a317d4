// What an access table's columns accept, and how a pasted block of cells lands in them. The grids
// of the KNX and Modbus windows paste through plan_paste: it decides where the block goes, turns
// every cell into the text its column stores (a list's own spelling, "Y"/"N" for a check box) and
// refuses the whole paste when one cell does not fit, so that a paste is applied whole or not at
// all. The same file knows where a table's saved part ends and which rows after it hold data.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/grid/cell_block.h"

namespace orv {

class TextTable;
class AccessTable;

enum class ColumnKind {
  RowNumber,    // column 0: never written by a paste
  CheckBox,     // "Y" / "N"
  Text,         // any text
  Integer,      // a whole number typed or pasted as digits
  List,         // one of the items, nothing else
  ListFree,     // one of the items or any text (KNX APCI: "Read", "Write" or a number)
  IntegerList,  // a whole number; the items are offered only as a help (Position)
};

struct ColumnRule {
  ColumnKind kind = ColumnKind::Text;
  std::vector<std::string> items;  // the list's texts, in its order
};

// The check-box text of a pasted word: "Y" for Y, YES, 1, TRUE, X and the true words of the
// shipped languages (WAHR, JA, VERO, SÌ/SI), "N" for N, NO, 0, FALSE, FALSCH, NEIN, FALSO, the
// empty text for a blank cell (an emptied box); letter case and blanks around are ignored.
// Any other text: nothing.
std::optional<std::string> check_word(std::string_view text);

// The list item that `text` names when letter case and blanks are ignored ("swap 16" names
// "Swap16", "holding reg" names nothing), in the list's spelling.
std::optional<std::string> match_list_item(std::string_view text,
                                           std::span<const std::string> items);

// A whole number as a numeric cell takes it: digits with an optional "-", or any text the
// program reads as an integer (a "$" hexadecimal number).
bool is_integer_text(std::string_view text);

// What a cell of `rule` stores for a pasted text, or nothing when the column refuses it. A blank
// text always empties the cell.
std::optional<std::string> pasted_cell_text(std::string_view text, const ColumnRule& rule);

// Why a paste was refused; `text` is the text number of the message, row and column name the
// first cell that does not fit (0 for a block that does not line up with the table).
struct PasteRefusal {
  int text = 0;
  int row = 0;
  int column = 0;
  std::string value;
};

inline constexpr int kPasteMisaligned = 1870;   // the block does not line up with the columns
inline constexpr int kPasteBeyondTable = 1871;  // the block reaches past the last row
inline constexpr int kPasteNotInList = 1875;
inline constexpr int kPasteNotCheckWord = 1876;
inline constexpr int kPasteNotInteger = 1877;

// Where a paste goes: the selected rows (1-based) and the column of the current cell. A whole
// row selected by its number (or the number cell itself, column 0) is a row target.
struct PasteTarget {
  int first_row = 1;
  int last_row = 1;
  int column = 1;
  bool whole_rows = false;
};

// A paste ready to be applied: `cells` go with their first cell at (row, column); every cell
// already holds the text its column stores. Or the refusal, and nothing to apply.
struct PastePlan {
  int row = 0;
  int column = 0;
  CellBlock cells;
  std::optional<PasteRefusal> refusal;
};

// Lines up `block` with a table of `columns.size()` columns (columns[0] is the row number) and
// `row_count` rows:
// - a block as wide as the table carries the number column: its first cell of each line is left
//   out and the rest lands on column 1, whether the target is a row, its number or its Enable
//   cell; on any other column it is refused;
// - a block as wide as the data columns lands on column 1 when the target is a row or its number;
// - any other block lands on the target's column; on a row target, or when it would reach past
//   the last column, it is refused;
// - one line pasted on several whole rows fills each of them;
// - a block reaching past the last row is refused.
// Then every cell is turned into its column's text; the first that does not fit refuses the
// whole paste.
PastePlan plan_paste(const CellBlock& block, const PasteTarget& target,
                     std::span<const ColumnRule> columns, int row_count);

// How a table's messages name its row `row` (1-based); unset: the row number. The KNX table
// names a row by its N number (knx::row_name).
using RowNamer = std::function<std::string(int row)>;

// The message of a refused paste, in the language of `texts`: "Nothing was pasted: ..." and,
// for a cell, its row (named by `row_name`), the column's title and the value.
std::string paste_refusal_message(const PasteRefusal& refusal, std::string_view column_title,
                                  const TextTable& texts, const RowNamer& row_name = {});

// Rows that follow the end of a table and hold data: the saved part of a table ends at its first
// row whose key cell is blank; rows after it are lost on saving. `first` and `last` are the first
// and the last such row holding data (1-based), `end` the row that ends the table.
struct RowsAfterEnd {
  int end = 0;
  int first = 0;
  int last = 0;
};

// Over rows 1..row_count: `key_blank(r)` tells whether row r's key cell is blank, `used(r)`
// whether it holds data worth keeping. Nothing when no row after the end holds data.
std::optional<RowsAfterEnd> rows_after_end(int row_count, const std::function<bool(int)>& key_blank,
                                           const std::function<bool(int)>& used);

// The same over a grid's table: the key is `key_column`; a row is used when one of its
// columns other than the number and the check boxes holds a text that is not blank.
std::optional<RowsAfterEnd> rows_after_end(const AccessTable& table, int key_column);

// "Rows N to M follow an empty row and will not be saved." with " Save anyway?" when `question`.
std::string rows_after_end_message(const RowsAfterEnd& rows, const TextTable& texts, bool question,
                                   const RowNamer& row_name = {});

inline constexpr int kRowsAfterEndFirst = 1878;     // "Rows "
inline constexpr int kRowsAfterEndTo = 1879;        // " to "
inline constexpr int kRowsAfterEndLost = 1880;      // " follow an empty row and will not be saved."
inline constexpr int kRowsAfterEndQuestion = 1881;  // " Save anyway?"

}  // namespace orv
