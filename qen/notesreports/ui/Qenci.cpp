/*
 * Builds the notes ageing window over a new payable-side report.
 */
#include "notesreports/ui/Qenci.h"

namespace qen {

TQenCIForm::TQenCIForm(CompanyContext& ctx, QWidget* parent)
    : TQenNotesAgeingForm(ctx, new NotesAgeingReport(ctx, NotesAgeingReport::Side::Payable), parent) {}

}  // namespace qen
