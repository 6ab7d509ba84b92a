#include "notesreports/ui/qencf.h"

#include "Language.h"
#include "MQueryWindow.h"
#include "ReportGraphView.h"
#include "receiptreports/ui/PartyLookup.h"

namespace qen {

TQenNotesAgeingForm::TQenNotesAgeingForm(CompanyContext& ctx, NotesAgeingReport* report, QWidget* parent)
    : TQenNotesReportForm(ctx, report->frame(), report->conditions, 10100, 10000, parent), report_(report) {
    report->setParent(this);
    const QString set = report->formRcId();
    setObjectName(report->receivable() ? QStringLiteral("TQenCFForm") : QStringLiteral("TQenCIForm"));
    customers_ = MakePartyLookup(ctx, report->receivable(), qen::LoadFormStr(ctx, set, 10111),
                                 {qen::LoadFormStr(ctx, set, 10112), qen::LoadFormStr(ctx, set, 10113)}, this);
    graphView_ = new ReportGraphView(report->frame().graphTable(), this);
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    layOut({}, graphView_);
    // One view: the caption is the report's own.
    setWindowTitle(LoadFormStr(10000));
}

QString TQenNotesAgeingForm::panelLabel() const { return qen::LoadFormStr(ctx(), report_->formRcId(), 10001); }
QString TQenNotesAgeingForm::dateLabel() const { return qen::LoadFormStr(ctx(), report_->formRcId(), 10002); }

TQenCFForm::TQenCFForm(CompanyContext& ctx, QWidget* parent)
    : TQenNotesAgeingForm(ctx, new NotesAgeingReport(ctx, NotesAgeingReport::Side::Receivable), parent) {}

}  // namespace qen
