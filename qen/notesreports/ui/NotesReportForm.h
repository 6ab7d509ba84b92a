#pragma once
// What the notes report windows add to the line report window: the date edits shown as the
// report's type needs them (a pair, the from-edit alone as a base date, or none) under the
// type's label, the condition dialog's department picker under COMBO_DEP as well as COMBODEP,
// and the status picker of ED_CHK_STS.

#include <QVector>
#include <utility>

#include "expense/ui/LineReportForm.h"

namespace qen {

class TQenNotesReportForm : public TQenLineReportForm {
    Q_OBJECT
public:
    enum class Dates { None, One, Pair };

protected:
    TQenNotesReportForm(CompanyContext& ctx, TFunctionButtons& frame, ReportPanelConditions& panel, int progressCaption,
                        int typeCaptions, QWidget* parent);
    virtual Dates dates() const { return Dates::Pair; }
    virtual QString dateLabel() const = 0;
    // The statuses the status picker offers, code and name.
    virtual QVector<std::pair<QString, QString>> statuses() const { return {}; }
    void showPanel() override;
};

}  // namespace qen
