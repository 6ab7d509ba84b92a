#pragma once
// The user's rights on a program code, as letters "YYYYYY": display, append, update, print,
// delete, other. The module installs the service when it is loaded; without it, or without a
// program code, there are no rights at all.

#include <QString>
#include <functional>

namespace qen {

class CompanyContext;

using ProgramRightsFn = std::function<QString(CompanyContext&, const QString& programCode)>;
ProgramRightsFn& ProgramRightsService();

// The letters of `programCode` for the user of `ctx`; "NNNNNN" when no service, context or code.
QString ProgramRightsOf(CompanyContext* ctx, const QString& programCode);

}  // namespace qen
