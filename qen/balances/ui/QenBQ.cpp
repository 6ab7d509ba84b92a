// The supplier account overview: the overview window on the payable side.
#include "balances/ui/QenAQ.h"

namespace qen {

TQenBQForm::TQenBQForm(CompanyContext& ctx, QWidget* parent) : TQenOverviewForm(ctx, BalanceSide::Payable, parent) {}

}  // namespace qen
