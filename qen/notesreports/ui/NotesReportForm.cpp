/*
 * Adds the department and status pickers to the report form and fits its date edits to what the
 * report asks for. The pickers are registered by button name, and each writes its choice into the
 * dialog control it is handed.
 */
#include "notesreports/ui/NotesReportForm.h"

#include <QLabel>

#include "Edits.h"
#include "FunctionButtons.h"
#include "FunctionButtonsBar.h"
#include "common/ConditionLists.h"
#include "common/ReportLookups.h"

namespace qen {

TQenNotesReportForm::TQenNotesReportForm(CompanyContext& ctx, TFunctionButtons& frame, ReportPanelConditions& panel,
                                         int progressCaption, int typeCaptions, QWidget* parent)
    : TQenLineReportForm(ctx, frame, panel, QString(), progressCaption, typeCaptions, parent) {
    bar_->dialogButtons.insert(QStringLiteral("BTNDEP"), [this](DialogControl& dep) {
        if (frame_->running()) return;
        // The combo box goes by either name. Without one, or at item 0, the last argument below is
        // true; in mode 1 the list keeps a single code.
        const DialogControl* mode = frame_->dialogControl(QStringLiteral("COMBO_DEP"));
        if (!mode) mode = frame_->dialogControl(QStringLiteral("COMBODEP"));
        if (const auto picked = PickCodeList(this->ctx(), CodeKind::Department, dep.text, !mode || mode->itemIndex == 0))
            dep.text = *picked;
    });
    bar_->dialogButtons.insert(QStringLiteral("BTNCHK_STS"), [this](DialogControl& sts) {
        if (frame_->running()) return;
        const QStringList chosen = SplitCodeList(sts.text.trimmed());
        QStringList available, selected;
        // Codes in the text that statuses() does not know reach neither list, so they are gone
        // once the dialog is accepted.
        for (const auto& [code, name] : statuses()) (chosen.contains(code) ? selected : available) << DisplayItem(code, name);
        if (SelectItemsDialog(this->ctx(), available, selected, 5)) sts.text = ConditionListToCodes(true, selected);
    });
}

void TQenNotesReportForm::showPanel() {
    // The base class sets up the panel first; the visibility set below must come after it to last.
    TQenLineReportForm::showPanel();
    const Dates d = dates();
    Lbl_Period->setText(dateLabel());
    Lbl_Period->setVisible(d != Dates::None);
    B_DD->setVisible(d != Dates::None);
    E_DD->setVisible(d == Dates::Pair);
    // The "~" between the two date edits.
    for (QLabel* l : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l->text() == QLatin1String("~")) l->setVisible(d == Dates::Pair);
}

}  // namespace qen
