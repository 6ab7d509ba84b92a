/*
 * Builds the notes detail window over a new payable-side report.
 */
#include "notesreports/ui/QenCg.h"

namespace qen {

TQenCgForm::TQenCgForm(CompanyContext& ctx, QWidget* parent)
    : TQenNotesDetailForm(ctx, new NotesDetailReport(ctx, NotesDetailReport::Side::Payable), parent) {}

}  // namespace qen
