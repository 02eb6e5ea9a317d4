/*
 * Turns pasted text into the text each column stores and decides where a pasted block lands.
 * check_word, match_list_item and is_integer_text each normalise one cell, and pasted_cell_text
 * picks among them by column kind. plan_paste works in a fixed order: it places the block, checks
 * the row range, then converts every cell, and it drops the whole plan at the first refusal.
 * rows_after_end finds the first row with a blank key and the used rows after it, and the message
 * builders put their texts together from the text table.
 */
#include "core/grid/grid_rules.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/formats/formats.h"
#include "core/grid/row_commands.h"
#include "core/text/text_table.h"

namespace orv {

namespace {

// Letters upper-cased one byte at a time (ASCII); "ì" (UTF-8 C3 AC) becomes "Ì" (C3 8C) so
// that the Italian "sì" is found in any letter case.
std::string upper_word(std::string_view text) {
  // The two-byte sequence for "ì" is caught before the byte-wise upper-casing, because toupper
  // sees each of its bytes alone.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\xC3' && i + 1 < text.size() && text[i + 1] == '\xAC') {
      out += "\xC3\x8C";
      ++i;
      continue;
    }
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// Upper-cased with every blank left out: the form two list texts are compared in.
std::string list_key(std::string_view text) {
  std::string out;
  for (char c : upper_word(text)) {
    if (!std::isspace(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// The words are kept upper-cased to match upper_word's output; plain "SI" also catches the yes
// typed without its accent.
constexpr std::array<std::string_view, 10> kTrueWords = {"Y",    "YES", "1",    "TRUE",      "X",
                                                         "WAHR", "JA",  "VERO", "S\xC3\x8C", "SI"};
constexpr std::array<std::string_view, 7> kFalseWords = {"N",      "NO",   "0",    "FALSE",
                                                         "FALSCH", "NEIN", "FALSO"};

}  // namespace

std::optional<std::string> check_word(std::string_view text) {
  const std::string_view t = trim(text);
  // A blank cell gives the empty text rather than nothing, so an emptied check box is accepted.
  if (t.empty()) return std::string();
  const std::string word = upper_word(t);
  for (std::string_view yes : kTrueWords) {
    if (word == yes) return std::string("Y");
  }
  for (std::string_view no : kFalseWords) {
    if (word == no) return std::string("N");
  }
  return std::nullopt;
}

std::optional<std::string> match_list_item(std::string_view text,
                                           std::span<const std::string> items) {
  const std::string key = list_key(text);
  // The first matching item wins, so of two items that differ only in case or blanks the earlier
  // one is taken.
  for (const std::string& item : items) {
    if (list_key(item) == key) return item;
  }
  return std::nullopt;
}

bool is_integer_text(std::string_view text) {
  // Whatever text_to_int32 reads is accepted first; otherwise only one leading "-" followed by at
  // least one digit and nothing else passes: "-12" passes, while "-" alone fails the digit test.
  if (text_to_int32(text)) return true;  // what the image compiler reads as a number ("$3FF")
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> pasted_cell_text(std::string_view text, const ColumnRule& rule) {
  // Only the numeric and list kinds use the trimmed text; Text and the ListFree fallback keep the
  // pasted text with its blanks, and check_word trims by itself.
  const std::string_view t = trim(text);
  switch (rule.kind) {
    case ColumnKind::RowNumber:
      return std::nullopt;
    case ColumnKind::CheckBox:
      return check_word(text);
    case ColumnKind::Text:
      return std::string(text);
    case ColumnKind::Integer:
    case ColumnKind::IntegerList:
      if (t.empty()) return std::string();
      if (!is_integer_text(t)) return std::nullopt;
      return std::string(t);
    case ColumnKind::List:
      if (t.empty()) return std::string();
      return match_list_item(t, rule.items);
    case ColumnKind::ListFree:
      // ListFree never refuses: a matching text takes the list's spelling, and any other text is
      // kept as pasted.
      if (auto item = match_list_item(t, rule.items)) return item;
      return std::string(text);
  }
  return std::nullopt;
}

PastePlan plan_paste(const CellBlock& block, const PasteTarget& target,
                     std::span<const ColumnRule> columns, int row_count) {
  PastePlan plan;
  const int column_count = static_cast<int>(columns.size());
  // Example with 6 rules (5 data columns): a block 6 wide carries the number column, a block 5
  // wide fills the data columns, and a narrower block lands on the target's column.
  const int data_columns = column_count - 1;
  std::size_t widest = 0;
  for (const auto& line : block)
    widest = std::max(widest, line.size());
  const int width = static_cast<int>(widest);
  // An empty block, a block whose lines are all empty, or a table without data columns is refused
  // as misaligned.
  if (block.empty() || width == 0 || data_columns <= 0) {
    plan.refusal = PasteRefusal{kPasteMisaligned, 0, 0, {}};
    return plan;
  }

  const bool row_target = target.whole_rows || target.column == 0;
  int skip = 0;  // cells left out at the start of each line (the number column)
  int column = target.column;
  if (width == column_count && (row_target || target.column == 1)) {
    skip = 1;
    column = 1;
  } else if (width == data_columns && row_target) {
    column = 1;
  } else if (row_target || column < 1 || column + width - 1 > data_columns) {
    plan.refusal = PasteRefusal{kPasteMisaligned, 0, 0, {}};
    return plan;
  }

  // One line over several whole rows fills each of them.
  const bool fill = block.size() == 1 && target.whole_rows && target.last_row > target.first_row;
  const int lines = fill ? target.last_row - target.first_row + 1 : static_cast<int>(block.size());
  if (target.first_row < 1 || target.first_row + lines - 1 > row_count) {
    plan.refusal = PasteRefusal{kPasteBeyondTable, 0, 0, {}};
    return plan;
  }

  plan.row = target.first_row;
  plan.column = column;
  plan.cells.reserve(static_cast<std::size_t>(lines));
  for (int i = 0; i < static_cast<int>(block.size()); ++i) {
    const auto& source = block[static_cast<std::size_t>(i)];
    std::vector<std::string> line;
    for (std::size_t j = static_cast<std::size_t>(skip); j < source.size(); ++j) {
      // With skip 1, the first cell of the source line is dropped and its second cell lands on
      // column 1.
      const int c = column + static_cast<int>(j) - skip;
      const ColumnRule& rule = columns[static_cast<std::size_t>(c)];
      std::optional<std::string> text = pasted_cell_text(source[j], rule);
      if (!text) {
        // CheckBox and List have their own messages; every other kind that refuses reports the
        // integer message.
        const int why = rule.kind == ColumnKind::CheckBox ? kPasteNotCheckWord
                        : rule.kind == ColumnKind::List   ? kPasteNotInList
                                                          : kPasteNotInteger;
        plan.refusal = PasteRefusal{why, target.first_row + i, c, source[j]};
        // Cells converted so far are dropped, so a refused plan carries nothing to apply.
        plan.cells.clear();
        return plan;
      }
      line.push_back(std::move(*text));
    }
    plan.cells.push_back(std::move(line));
  }
  if (fill) {
    // The first line is copied out before resize, because resize may reallocate and leave a
    // reference to front() dangling.
    const std::vector<std::string> first = plan.cells.front();
    plan.cells.resize(static_cast<std::size_t>(lines), first);
  }
  return plan;
}

namespace {

std::string name_of_row(int row, const RowNamer& row_name) {
  return row_name ? row_name(row) : std::to_string(row);
}

}  // namespace

std::string paste_refusal_message(const PasteRefusal& refusal, std::string_view column_title,
                                  const TextTable& texts, const RowNamer& row_name) {
  // A refusal without a row (misaligned, or beyond the table) is just its message. Otherwise the
  // fixed texts 1872 to 1874 frame the row name, the column title and the value, and the reason
  // comes last.
  if (refusal.row <= 0) return texts.text(refusal.text);
  return texts.text(1872) + name_of_row(refusal.row, row_name) + texts.text(1873) +
         std::string(column_title) + texts.text(1874) + refusal.value + texts.text(refusal.text);
}

std::optional<RowsAfterEnd> rows_after_end(int row_count, const std::function<bool(int)>& key_blank,
                                           const std::function<bool(int)>& used) {
  // Example with 10 rows: the key is first blank at row 4 and rows 6 and 9 are used, which gives
  // {end 4, first 6, last 9}. With no blank key, or nothing used after it, the result is nothing.
  int end = 0;
  for (int r = 1; r <= row_count; ++r) {
    if (key_blank(r)) {
      end = r;
      break;
    }
  }
  if (end == 0) return std::nullopt;
  RowsAfterEnd out{end, 0, 0};
  for (int r = end + 1; r <= row_count; ++r) {
    if (!used(r)) continue;
    if (out.first == 0) out.first = r;
    out.last = r;
  }
  if (out.first == 0) return std::nullopt;
  return out;
}

std::optional<RowsAfterEnd> rows_after_end(const AccessTable& table, int key_column) {
  return rows_after_end(
      table.row_count(), [&](int r) { return trim(table.cell(r, key_column)).empty(); },
      [&](int r) {
        // Column 0 and the check-box columns are skipped, so a row whose only text is in its check
        // boxes does not count as used.
        for (int c = 1; c < table.column_count(); ++c) {
          if (!table.is_check_column(c) && !trim(table.cell(r, c)).empty()) return true;
        }
        return false;
      });
}

std::string rows_after_end_message(const RowsAfterEnd& rows, const TextTable& texts, bool question,
                                   const RowNamer& row_name) {
  std::string out = texts.text(kRowsAfterEndFirst) + name_of_row(rows.first, row_name) +
                    texts.text(kRowsAfterEndTo) + name_of_row(rows.last, row_name) +
                    texts.text(kRowsAfterEndLost);
  if (question) out += texts.text(kRowsAfterEndQuestion);
  return out;
}

}  // namespace orv
