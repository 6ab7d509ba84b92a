#pragma once
// The base of a report window over a report frame: the progress window of its runs, the frame's
// tool bar, and the read-only result grid of the frame's main table. Around every run the window
// reads its condition panel into the report and shows the progress (before), then hides it and
// applies the frame's columns (after; afterRun). The first show gives the bar its grid and builds
// the report (firstShow). A running report's window stays open; a closing one keeps the user's
// column layout.
//
// Order of calls: the derived window sets FormRcID, makes its panel's widgets, then calls
// setUpFrame() and lays the window out.

#include "MForm.h"

class QTableView;

namespace qen {

class DataSetModel;
class FunctionButtonsBar;
class MProgressForm;
class TFunctionButtons;

class ReportForm : public MForm {
    Q_OBJECT
public:
    ~ReportForm() override;
    FunctionButtonsBar& bar() { return *bar_; }
    QTableView& grid() { return *grid_; }

protected:
    explicit ReportForm(CompanyContext& ctx, QWidget* parent = nullptr);
    // The progress window captioned `progressCaption`, the tool bar titled with text 10000 and
    // the grid "BBDBGrid" of the frame's main table.
    void setUpFrame(TFunctionButtons& frame, const QString& progressCaption);

    // Before a run: the panel's conditions into the report.
    virtual void readPanel() {}
    // After a run (the progress window is hidden): the frame's columns on the grid.
    virtual void afterRun(int result);
    // The first show: the bar gets its grid.
    virtual void firstShow();

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    TFunctionButtons* frame_ = nullptr;
    MProgressForm* progress_ = nullptr;
    FunctionButtonsBar* bar_ = nullptr;
    QTableView* grid_ = nullptr;
    DataSetModel* model_ = nullptr;
    bool shown_ = false;
};

}  // namespace qen
