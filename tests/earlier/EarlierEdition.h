#pragma once
// The earlier edition for one test; the edition of the run comes back after.

#include "Edition.h"

namespace qen::test {

class ScopedEdition {
public:
    explicit ScopedEdition(Edition e) : before_(CurrentEdition()) { SetEdition(e); }
    ~ScopedEdition() { SetEdition(before_); }
    ScopedEdition(const ScopedEdition&) = delete;
    ScopedEdition& operator=(const ScopedEdition&) = delete;

private:
    Edition before_;
};

}  // namespace qen::test
