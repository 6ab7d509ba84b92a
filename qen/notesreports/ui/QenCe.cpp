/*
 * Binds a notes summary report to its window: the constructor ties the report's lifetime to the
 * window, builds the party lookup and the graph, and hooks the report's two callbacks before the
 * window is laid out. After that the report's conditions drive the panel, and a double click asks
 * the report for a program and starts it from here.
 */
#include "notesreports/ui/QenCe.h"

#include "Language.h"
#include "MQueryWindow.h"
#include "ReportGraphView.h"
#include "common/Launching.h"
#include "receiptreports/ui/PartyLookup.h"

namespace qen {

TQenNotesSummaryForm::TQenNotesSummaryForm(CompanyContext& ctx, NotesSummaryReport* report, QWidget* parent)
    : TQenNotesReportForm(ctx, report->frame(), report->conditions, 10100, 10021, parent), report_(report) {
    report->setParent(this);
    const QString set = report->formRcId();
    setObjectName(report->receivable() ? QStringLiteral("TQenCeForm") : QStringLiteral("TQenChForm"));
    customers_ = MakePartyLookup(ctx, report->receivable(), qen::LoadFormStr(ctx, set, 13001),
                                 {qen::LoadFormStr(ctx, set, 11021), qen::LoadFormStr(ctx, set, 11022)}, this);
    customers_->setObjectName(QStringLiteral("Cus_Win"));
    graphView_ = new ReportGraphView(report->frame().graphTable(), this);
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    layOut({}, graphView_);
}

QString TQenNotesSummaryForm::panelLabel() const { return qen::LoadFormStr(ctx(), report_->formRcId(), 11001); }
QString TQenNotesSummaryForm::dateLabel() const { return qen::LoadFormStr(ctx(), report_->formRcId(), 11002); }

// Gives the caller no target even after a launch, because the program is started here. lastDetail
// is overwritten by each call, so it is empty when the report names no target.
std::optional<std::pair<QString, QString>> TQenNotesSummaryForm::drillTarget(const QString&) {
    // Any cell of a row opens the detail of its party and period.
    lastDetail = report_->drillTarget();
    if (lastDetail) RunDllProgram(lastDetail->first, lastDetail->second);
    return std::nullopt;
}

TQenCeForm::TQenCeForm(CompanyContext& ctx, QWidget* parent)
    : TQenNotesSummaryForm(ctx, new NotesSummaryReport(ctx, NotesSummaryReport::Side::Receivable), parent) {}

}  // namespace qen
