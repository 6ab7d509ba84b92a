/*
 * Builds the notes summary window over a new payable-side report.
 */
#include "notesreports/ui/QenCh.h"

namespace qen {

TQenChForm::TQenChForm(CompanyContext& ctx, QWidget* parent)
    : TQenNotesSummaryForm(ctx, new NotesSummaryReport(ctx, NotesSummaryReport::Side::Payable), parent) {}

}  // namespace qen
