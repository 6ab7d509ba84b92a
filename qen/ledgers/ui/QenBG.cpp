/*
 * Builds the shared summary window for the payable side, named TQenBGForm.
 */
#include "ledgers/ui/QenBG.h"

namespace qen {

TQenBGForm::TQenBGForm(CompanyContext& ctx, QWidget* parent) : TQenSummaryForm(ctx, SummaryReport::Side::Payable, parent) {
    setObjectName(QStringLiteral("TQenBGForm"));
}

}  // namespace qen
