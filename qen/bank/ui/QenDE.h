#pragma once
// The account movement windows: the detail TQenDeForm and the summary TQenDgForm. The period and
// the accounts sit above the grid; the report frame's tool bar runs, prints and exports; the
// summary shows a chart of each account's opening, in, out and closing amounts and opens the
// detail of an account on a double click, which then runs once by itself.

#include "ReportForm.h"
#include "bank/AccountMovements.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qen {

class MDateEdit;
class ReportGraphView;
class ReportPickers;

// What both windows share: the period and the accounts above the grid.
class TQenMovementForm : public ReportForm {
    Q_OBJECT
public:
    TQenMovementForm(CompanyContext& ctx, AccountMovementReport* report, QWidget* parent);
    QSize sizeHint() const override { return {1060, 700}; }

    MDateEdit* MDateEdit1 = nullptr;
    MDateEdit* MDateEdit2 = nullptr;
    QLineEdit* BaccEdit = nullptr;

protected:
    // The period and the accounts above the grid.
    QHBoxLayout* makePanel();
    // The bar, the panel, then the grid over the graph; the saved settings are read last.
    void layOutWithGraph(QWidget* graph, int graphHeight, const QList<int>& sizes);
    void readPanel() override;
    void showPanel();

    AccountMovementReport* base_;
    ReportPickers* pickers_;
};

class TQenDeForm : public TQenMovementForm {
    Q_OBJECT
public:
    explicit TQenDeForm(CompanyContext& ctx, QWidget* parent = nullptr);
    AccountMovementDetail& report() { return *report_; }
    QPushButton* Amt_Btn = nullptr;
    // The bill a double click on the current cell opened, for the tests: kind and number.
    std::optional<std::pair<QString, QString>> lastOpened;

protected:
    void firstShow() override;
    void closeEvent(QCloseEvent* e) override;
    void windowMessage(int message, const QString& text, int sender) override;

private:
    void runOnce();
    AccountMovementDetail* report_;
    bool runArmed_ = false;
};

class TQenDgForm : public TQenMovementForm {
    Q_OBJECT
public:
    explicit TQenDgForm(CompanyContext& ctx, QWidget* parent = nullptr);
    AccountMovementSummary& report() { return *report_; }
    ReportGraphView& graph() { return *graph_; }

protected:
    void firstShow() override;

private:
    AccountMovementSummary* report_;
    ReportGraphView* graph_;
};

}  // namespace qen
