#pragma once
// The notes payable summary window TQenChForm (see QenCe.h).

#include "notesreports/ui/QenCe.h"

namespace qen {

class TQenChForm : public TQenNotesSummaryForm {
    Q_OBJECT
public:
    explicit TQenChForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
