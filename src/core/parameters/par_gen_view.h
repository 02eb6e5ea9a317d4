// The general parameters as the Set Communication window shows them: its group boxes in their
// order, and in each box one line per labelled row with the row's value in the window's words
// (a list's item, dotted octets, "off" for a function that is not checked). A comparison names a
// changed parameter by it, and the commissioning report prints it.
#pragma once

#include <string>
#include <vector>

#include "core/parameters/par_gen_document.h"
#include "core/text/text_table.h"

namespace orv {

struct ParGenViewRow {
  int label_text = 0;  // the row's label or check box caption
  std::string label;   // its text, blanks around it taken away
  std::string value;   // the row's value in the window's words
};

struct ParGenViewBox {
  int title_text = 0;  // the group box's title
  std::string title;   // its text, blanks around it taken away
  std::vector<ParGenViewRow> rows;
};

// The boxes of the product type (1, 2, 3, 4 and their twins; the KNX box alone for any other
// type), in the window's order, with the texts of `texts`.
std::vector<ParGenViewBox> par_gen_view(const ParGenValues& values, const TextTable& texts);

}  // namespace orv
