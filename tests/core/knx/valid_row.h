// A row that passes every check of the KNX Access window: 1.1.1 -> 1/2/3, "Write", "Low", Format
// "None", all check boxes "N", byte mode at position 10, length 2.
#pragma once

#include "core/knx/knx_access.h"

namespace orv::knx {

inline ObjectRow valid_row() {
  ObjectRow r;
  r.enable = "Y";
  r.source_address = "1.1.1";
  r.destination_address = "1/2/3";
  r.apci = "Write";
  r.priority = "Low";
  r.format = "None";
  r.extended = "N";
  r.retest = "N";
  r.on_command = "N";
  r.on_change = "N";
  r.on_timer = "N";
  r.position = "10";
  r.bit_mode = "No";
  r.length = "2";
  r.timeout = "0";
  return r;
}

}  // namespace orv::knx
