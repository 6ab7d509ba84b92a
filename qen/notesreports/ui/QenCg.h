#pragma once
// The notes payable detail window TQenCgForm: the receivable window's design over the notes
// payable (see Qencd.h).

#include "notesreports/ui/Qencd.h"

namespace qen {

class TQenCgForm : public TQenNotesDetailForm {
    Q_OBJECT
public:
    explicit TQenCgForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
