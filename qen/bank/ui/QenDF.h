#pragma once
// The bank funds forecast window TQenDfForm: the period and the accounts above the grid, the
// report frame's tool bar, and the chart of each account's expected balance under the grid; a
// double click on a note number opens the note.

#include "bank/FundsForecast.h"
#include "bank/ui/QenDE.h"

namespace qen {

class TQenDfForm : public TQenMovementForm {
    Q_OBJECT
public:
    explicit TQenDfForm(CompanyContext& ctx, QWidget* parent = nullptr);
    BankFundsForecast& report() { return *report_; }
    ReportGraphView& graph() { return *graph_; }
    // The note a double click opened, for the tests.
    std::optional<std::pair<QString, QString>> lastOpened;

protected:
    void firstShow() override;

private:
    BankFundsForecast* report_;
    ReportGraphView* graph_;
};

}  // namespace qen
