// KNX Access rows that pass every check of the KNX Access window.
#pragma once

#include <string>
#include <utility>

#include "core/knx/knx_access.h"

namespace orv::knx {

// 1.1.1 -> 1/2/3, "Write", "Low", Format "None", all check boxes "N", byte mode at position 10,
// length 2.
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

// The same row sent on change, to `dest` at `position`, named `mnemonic`.
inline ObjectRow object_row(std::string dest, std::string position, std::string mnemonic) {
  ObjectRow r = valid_row();
  r.destination_address = std::move(dest);
  r.on_change = "Y";
  r.position = std::move(position);
  r.mnemonic = std::move(mnemonic);
  return r;
}

}  // namespace orv::knx
