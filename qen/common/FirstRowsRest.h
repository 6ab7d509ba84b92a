#pragma once
// The start of a report run that can read the rest of a first-rows run by itself.

#include <utility>

#include "FunctionButtons.h"

namespace qen {

// What `kept` held (taken, `kept` left empty) when the frame reads the rest of a first-rows run:
// the result then keeps the rows the rest goes on from. Otherwise an empty rest, and the result
// and its group heads emptied. `Rest` is a pointer or an optional whose value has keptRows.
template <class Rest>
Rest TakeRest(TFunctionButtons& frame, Rest& kept) {
    Rest rest = frame.readingRest() ? std::move(kept) : Rest{};
    kept = Rest{};
    if (rest) {
        frame.mainTable().removeRowsFrom(rest->keptRows);
    } else {
        frame.mainTable().emptyTable();
        frame.groupHeadTable().emptyTable();
    }
    return rest;
}

}  // namespace qen
