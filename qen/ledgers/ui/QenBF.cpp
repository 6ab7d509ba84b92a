// The payable detail ledger: the ledger window on the payable side (no revaluation currency).
#include "ledgers/ui/QenAF.h"

namespace qen {

TQenBFForm::TQenBFForm(CompanyContext& ctx, QWidget* parent) : TQenLedgerForm(ctx, LedgerSide::Payable, parent) {}

}  // namespace qen
