#pragma once
// The issued notes window of the cheque-issuing worksheets TQenckForm (see Qencn.h).

#include "notesreports/ui/Qencn.h"

namespace qen {

class TQenckForm : public TQenIssuedNotesForm {
    Q_OBJECT
public:
    explicit TQenckForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
