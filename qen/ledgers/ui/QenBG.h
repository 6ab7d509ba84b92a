#pragma once
// The payable summary window: the receivable summary's window on the payable side.

#include "ledgers/ui/QenAG.h"

namespace qen {

class TQenBGForm : public TQenSummaryForm {
    Q_OBJECT
public:
    explicit TQenBGForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
