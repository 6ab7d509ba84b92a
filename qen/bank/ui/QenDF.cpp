/*
 * Builds the bank funds forecast window: the base form supplies the period, the accounts and the
 * grid, and the constructor adds the chart and the double click that opens the note behind a cell.
 * The chart is refreshed after a finished run and on the first show.
 */
#include "bank/ui/QenDF.h"

#include <QTableView>

#include "DataSetModel.h"
#include "FunctionButtonsBar.h"
#include "ReportGraphView.h"
#include "common/Launching.h"

namespace qen {

TQenDfForm::TQenDfForm(CompanyContext& ctx, QWidget* parent)
    : TQenMovementForm(ctx, new BankFundsForecast(ctx), parent), report_(static_cast<BankFundsForecast*>(base_)) {
    report_->setParent(this);
    setObjectName(QStringLiteral("TQenDfForm"));
    graph_ = new ReportGraphView(report_->frame().graphTable(), this);
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid() || report_->frame().running()) return;
        // drillTarget is given only the field, so the record must first be moved to the clicked
        // row.
        report_->frame().mainTable().setRecNo(i.row());
        lastOpened = report_->drillTarget(model_->fieldAt(i.column()));
        if (lastOpened) RunMenuProgram(report_->ctx(), lastOpened->first, lastOpened->second);
    });
    connect(&report_->frame(), &TFunctionButtons::runFinished, graph_, [this](int) { graph_->refresh(); });
    layOutWithGraph(graph_, 220, {400, 260});
}

void TQenDfForm::firstShow() {
    report_->show();
    ReportForm::firstShow();
    graph_->refresh();
}

}  // namespace qen
