#include "core/grid/cell_block.h"

#include <algorithm>

namespace orv {

namespace {

bool needs_quotes(const std::string& cell) {
  return cell.find_first_of("\t\n\r\"") != std::string::npos;
}

}  // namespace

std::string cells_to_tsv(const CellBlock& block) {
  std::string out;
  for (std::size_t r = 0; r < block.size(); ++r) {
    if (r > 0) out += '\n';
    for (std::size_t c = 0; c < block[r].size(); ++c) {
      if (c > 0) out += '\t';
      const std::string& cell = block[r][c];
      if (!needs_quotes(cell)) {
        out += cell;
        continue;
      }
      out += '"';
      for (char ch : cell) {
        if (ch == '"') out += '"';
        out += ch;
      }
      out += '"';
    }
  }
  return out;
}

CellBlock tsv_to_cells(std::string_view text) {
  CellBlock rows;
  if (text.empty()) return rows;
  std::vector<std::string> row;
  std::string cell;
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool row_open = false;
  while (i < n) {
    row_open = true;
    // One cell: quoted when it starts with a double quote.
    cell.clear();
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell += text[i++];
      }
      // Anything between the closing quote and the separator belongs to the cell as written.
      while (i < n && text[i] != '\t' && text[i] != '\n' && text[i] != '\r')
        cell += text[i++];
    } else {
      while (i < n && text[i] != '\t' && text[i] != '\n' && text[i] != '\r')
        cell += text[i++];
    }
    row.push_back(cell);
    if (i >= n) break;
    if (text[i] == '\t') {
      ++i;
      if (i >= n) row.emplace_back();  // a tab at the very end ends with an empty cell
      continue;
    }
    // A line break ends the row.
    if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    ++i;
    rows.push_back(std::move(row));
    row.clear();
    row_open = false;
  }
  if (row_open) rows.push_back(std::move(row));
  return rows;
}

}  // namespace orv
