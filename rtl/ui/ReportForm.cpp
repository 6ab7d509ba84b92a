/*
 * Connects a report frame's runs to the widgets of its window. setUpFrame() must come before the
 * first show, because firstShow() uses the bar, grid and model made there; the frame's signals
 * then lead to readPanel() and afterRun(), which derived windows may override.
 */
#include "ReportForm.h"

#include <QCloseEvent>
#include <QTableView>

#include "DataSetModel.h"
#include "FunctionButtons.h"
#include "FunctionButtonsBar.h"
#include "MProgressForm.h"

namespace qen {

ReportForm::ReportForm(CompanyContext& ctx, QWidget* parent) : MForm(ctx, parent) {}

ReportForm::~ReportForm() = default;

void ReportForm::setUpFrame(TFunctionButtons& frame, const QString& progressCaption) {
    frame_ = &frame;
    progress_ = new MProgressForm(ctx(), this);
    progress_->setCaption(progressCaption);
    frame.setProgress(progress_);

    bar_ = new FunctionButtonsBar(frame, this);
    bar_->title = LoadFormStr(10000);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("BBDBGrid"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    model_ = new DataSetModel(&frame.mainTable(), this);
    model_->readOnly = true;
    grid_->setModel(model_);

    // The panel is read before the progress window appears, so the run starts with the conditions
    // now on screen.
    connect(&frame, &TFunctionButtons::runStarted, this, [this] {
        readPanel();
        progress_->show();
    });
    connect(&frame, &TFunctionButtons::runFinished, this, [this](int result) {
        progress_->hide();
        afterRun(result);
    });
}

void ReportForm::afterRun(int) { bar_->applyColumns(); }

void ReportForm::firstShow() { bar_->setGrid(grid_, model_); }

void ReportForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    // A window hidden and shown again gets another show event; the bar is given its grid once.
    if (shown_) return;
    shown_ = true;
    firstShow();
}

void ReportForm::closeEvent(QCloseEvent* e) {
    // A running report is ended by its progress window, not by closing the window under it.
    if (frame_ && !frame_->mayClose()) {
        e->ignore();
        return;
    }
    // A window never shown has not given its bar a grid, so no layout is saved for it.
    if (shown_ && frame_) frame_->saveColumnLayout(bar_->columnLayout());
    MForm::closeEvent(e);
}

}  // namespace qen
