/*
 * Keeps one process-wide rights callback and asks it for a user's letters, answering with six N's
 * when nothing can be asked or nothing comes back.
 */
#include "AccessRights.h"

namespace qen {

ProgramRightsFn& ProgramRightsService() {
    static ProgramRightsFn service;
    return service;
}

QString ProgramRightsOf(CompanyContext* ctx, const QString& programCode) {
    const QString none = QStringLiteral("NNNNNN");
    if (!ctx || programCode.trimmed().isEmpty() || !ProgramRightsService()) return none;
    const QString letters = ProgramRightsService()(*ctx, programCode);
    return letters.isEmpty() ? none : letters;
}

}  // namespace qen
