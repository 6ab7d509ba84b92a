#pragma once
// The hourglass while a routine works; the window layer installs the hook that shows it.

#include <functional>

namespace qen {

struct BusyHooks {
    std::function<void()> begin, end;
};
BusyHooks& busyHooks();

class BusyCursor {
public:
    BusyCursor() {
        if (busyHooks().begin) busyHooks().begin();
    }
    ~BusyCursor() {
        if (busyHooks().end) busyHooks().end();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace qen
