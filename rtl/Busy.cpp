/*
 * Holds the process-wide hook pair that BusyCursor objects call.
 */
#include "Busy.h"

namespace qen {
BusyHooks& busyHooks() {
    static BusyHooks hooks;
    return hooks;
}
}  // namespace qen
