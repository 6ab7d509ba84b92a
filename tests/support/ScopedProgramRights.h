#pragma once
// The user's rights letters per program code for one test; the installed service comes back after.

#include <QString>
#include <functional>

#include "AccessRights.h"

namespace qen::test {

class ScopedProgramRights {
public:
    explicit ScopedProgramRights(std::function<QString(const QString& programCode)> letters) : installed_(ProgramRightsService()) {
        ProgramRightsService() = [letters = std::move(letters)](CompanyContext&, const QString& pgm) { return letters(pgm); };
    }
    ~ScopedProgramRights() { ProgramRightsService() = installed_; }
    ScopedProgramRights(const ScopedProgramRights&) = delete;
    ScopedProgramRights& operator=(const ScopedProgramRights&) = delete;

private:
    ProgramRightsFn installed_;
};

}  // namespace qen::test
