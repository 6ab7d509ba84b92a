/*
 * Builds the issued notes window over a new worksheet-kind report.
 */
#include "notesreports/ui/Qenck.h"

namespace qen {

TQenckForm::TQenckForm(CompanyContext& ctx, QWidget* parent)
    : TQenIssuedNotesForm(ctx, new IssuedNotesReport(ctx, IssuedNotesReport::Kind::Worksheet), parent) {}

}  // namespace qen
