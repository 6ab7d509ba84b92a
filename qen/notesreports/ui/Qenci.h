#pragma once
// The notes payable ageing window TQenCIForm (see qencf.h).

#include "notesreports/ui/qencf.h"

namespace qen {

class TQenCIForm : public TQenNotesAgeingForm {
    Q_OBJECT
public:
    explicit TQenCIForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
