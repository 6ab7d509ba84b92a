#pragma once
// The receivable statistics window TQenAHForm and its payable twin TQenBHForm: the condition
// panel (period, party or category range, salesmen or areas), the report frame's tool bar, the
// result grid and the chart of its figures, bound to a StatisticsReport. A double click on a row
// opens the detail ledger on it.

#include "ReportForm.h"
#include "statistics/Statistics.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qen {

class MDateEdit;
class MQueryWindow;
class ReportGraphView;
class ReportPickers;

class TQenStatisticsForm : public ReportForm {
    Q_OBJECT
public:
    TQenStatisticsForm(CompanyContext& ctx, StatisticsSide side, QWidget* parent = nullptr);
    ~TQenStatisticsForm() override;
    StatisticsReport& report() { return *report_; }
    ReportGraphView& graph() { return *graph_; }
    QSize sizeHint() const override;

    MDateEdit* B_DD = nullptr;
    MDateEdit* E_DD = nullptr;
    QLineEdit* B_Condition = nullptr;  // party or category from
    QLineEdit* E_Condition = nullptr;
    QLineEdit* EditPRD_DSC = nullptr;  // salesmen
    QLineEdit* EditAREA = nullptr;     // areas
    QPushButton* Btn = nullptr;        // range / areas switch of the area view
    QLabel* Lbl_Period = nullptr;
    QWidget* MPanel2 = nullptr;        // the condition panel

protected:
    void firstShow() override;
    void afterRun(int result) override;
    void readPanel() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showPanel();
    void writePanel();

    StatisticsReport* report_;
    ReportGraphView* graph_;
    ReportPickers* pickers_;
    MQueryWindow* categories_ = nullptr;
    QLabel *Lbl_Display, *Lbl_Bridge;
    bool rangeShown_ = false;  // the area view shows its party range (else its areas)
};

class TQenAHForm : public TQenStatisticsForm {
    Q_OBJECT
public:
    explicit TQenAHForm(CompanyContext& ctx, QWidget* parent = nullptr)
        : TQenStatisticsForm(ctx, StatisticsSide::Receivable, parent) {}
};

class TQenBHForm : public TQenStatisticsForm {
    Q_OBJECT
public:
    explicit TQenBHForm(CompanyContext& ctx, QWidget* parent = nullptr) : TQenStatisticsForm(ctx, StatisticsSide::Payable, parent) {}
};

}  // namespace qen
