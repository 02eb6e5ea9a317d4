/*
 * Fills the empty settings cells of a hand-typed KNX object row with the import's defaults and
 * fixed values, and tells whether a row was blank apart from the cells just typed. fill_typed_row
 * returns the columns it wrote, so a caller can tell which cells took defaults.
 */
#include "core/ets/typed_row.h"

#include <string>
#include <utility>

#include "core/formats/formats.h"

namespace orv::ets {

bool blank_but(const knx::ObjectRow& row, int first_column, int last_column) {
  // The scan starts after Enable, so the Enable cell and any column before it never count against
  // blankness.
  for (int c = knx::ColEnable + 1; c < knx::kColumnCount; ++c) {
    if (c >= first_column && c <= last_column) continue;
    if (!trim(row.cell(c)).empty()) return false;
  }
  return true;
}

std::vector<int> fill_typed_row(knx::ObjectRow& row, const ImportOptions& options) {
  const std::pair<int, const std::string*> defaults[] = {
      {knx::ColApci, &options.apci},          {knx::ColPriority, &options.priority},
      {knx::ColReTest, &options.retest},      {knx::ColOnCommand, &options.on_command},
      {knx::ColOnChange, &options.on_change}, {knx::ColOnTimer, &options.on_timer},
  };
  static const std::string kNone = "None";
  static const std::string kNo = "No";
  static const std::string kN = "N";
  static const std::string kOne = "1";
  static const std::string kZero = "0";
  const std::pair<int, const std::string*> fixed[] = {
      {knx::ColFormat, &kNone}, {knx::ColExtended, &kN},   {knx::ColBitMode, &kNo},
      {knx::ColLength, &kOne},  {knx::ColTimeOut, &kZero},
  };
  std::vector<int> filled;
  auto fill = [&](int column, const std::string& value) {
    std::string& cell = row.cell(column);
    // A cell holding only blanks counts as empty and is overwritten; an empty option value leaves
    // the cell as it is and unreported.
    if (!trim(cell).empty() || value.empty()) return;
    cell = value;
    filled.push_back(column);
  };
  for (const auto& [column, value] : defaults)
    fill(column, *value);
  for (const auto& [column, value] : fixed)
    fill(column, *value);
  return filled;
}

}  // namespace orv::ets
