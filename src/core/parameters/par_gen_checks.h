// The checks of the Set Communication window's OK (Controllo_Dati): the rules of the boxes the
// product type shows, in their fixed order. Pure functions of the values; the window shows the
// message of the returned Error in its error box.
#pragma once

#include <vector>

#include "core/parameters/par_gen_document.h"
#include "core/text/text_table.h"
#include "core/util/result.h"

namespace orv {

// The first broken rule for the product type of `values`, or nothing when every entry is valid.
// The Error's `text` is the message's text number and `message` the whole text of the error box
// (texts 909 and 910 are followed by their limit, which is also the `suffix`).
//
// Numeric entries are converted with Text_To_Int and default -1, untrimmed, so an empty or
// non-numeric entry is out of every range. The gateway's own individual addresses are trimmed and
// must pass Check_KNX_Address as individual addresses with 0.0.0 refused.
Status Controllo_Dati(const ParGenValues& values, const TextTable& texts);

// The same rules. FirstFailure: at most the first broken rule (as Controllo_Dati); Every: every
// broken rule in checking order.
std::vector<Error> check_par_gen(const ParGenValues& values, const TextTable& texts,
                                 CheckMode mode);

}  // namespace orv
