// The Enable cell that begins every row of an access table (KNX objects, Modbus requests).
#pragma once

#include <string_view>

#include "core/formats/formats.h"

namespace orv {

// True when the cell, trimmed, is "Y" in either letter case: the table's window checks such a
// row and the image compiler takes it into the device image. Any other text leaves the row out
// of both.
inline bool is_enabled_cell(std::string_view enable) {
  return equals_upper(trim(enable), "Y");
}

}  // namespace orv
