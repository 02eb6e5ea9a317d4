// A block of cells as spreadsheets put it on the system clipboard: tab-separated text, one line per
// row. A cell holding a tab, a line break or a double quote is written between double quotes with
// its quotes doubled, the way spreadsheets read it back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

using CellBlock = std::vector<std::vector<std::string>>;

// Rows joined with "\n" (no line break after the last row), cells with "\t".
std::string cells_to_tsv(const CellBlock& block);

// Reads tab-separated text: lines end with "\r\n", "\n" or "\r"; one line break at the very end
// is dropped; quoted cells may hold tabs, line breaks and doubled quotes. Empty text gives no rows.
CellBlock tsv_to_cells(std::string_view text);

}  // namespace orv
