// The payable balances: the balances window on the payable side.
#include "balances/ui/QenAM.h"

namespace qen {

TQenBMForm::TQenBMForm(CompanyContext& ctx, QWidget* parent) : TQenBalanceForm(ctx, BalanceSide::Payable, parent) {}

}  // namespace qen
