// A KNX object typed by hand: when its row receives its first value, the empty cells of its lists,
// flags and size take what an import gives a new object (the import's defaults), so that the row
// passes the check once its addresses are typed.
#pragma once

#include <vector>

#include "core/ets/knx_import.h"
#include "core/knx/knx_access.h"

namespace orv::ets {

// Whether every cell of `row` after Enable is blank after trimming, the columns
// `first_column`..`last_column` left out (the cells just typed).
bool blank_but(const knx::ObjectRow& row, int first_column, int last_column);

// Fills the empty cells of APCI, Priority, Format ("None"), Extended ("N"), ReTest, OnCMD,
// OnChange, OnTimer, Bit Mode ("No"), Length ("1") and TimeOut ("0") with what the import gives a
// new object under `options`; a cell that holds text keeps it. Returns the columns it filled.
std::vector<int> fill_typed_row(knx::ObjectRow& row, const ImportOptions& options);

}  // namespace orv::ets
