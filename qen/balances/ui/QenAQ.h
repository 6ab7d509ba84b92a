#pragma once
// The customer account overview window TQenAQForm and its supplier twin TQenBQForm: the period,
// the condition panel of the type (party range, staff list or area list), the report frame's
// tool bar, the result grid and the graph, bound to an OverviewReport. A row opens nothing.

#include "ReportForm.h"
#include "balances/Overview.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class MDateEdit;
class ReportGraphView;
class ReportPickers;

class TQenOverviewForm : public ReportForm {
    Q_OBJECT
public:
    TQenOverviewForm(CompanyContext& ctx, BalanceSide side, QWidget* parent = nullptr);
    ~TQenOverviewForm() override;
    OverviewReport& report() { return *report_; }
    ReportGraphView* graph() { return graph_; }
    QSize sizeHint() const override;

    MDateEdit* B_DD = nullptr;
    MDateEdit* E_DD = nullptr;
    QLineEdit* B_Condition = nullptr;
    QLineEdit* E_Condition = nullptr;
    QLineEdit* EditPRD_DSC = nullptr;  // staff members (type 1)
    QLineEdit* EditAREA = nullptr;     // areas (type 3 of the customer window)
    QPushButton* Btn = nullptr;        // the customer window's switch of type 3 (Ctrl+1)

protected:
    void firstShow() override;
    void readPanel() override;
    void afterRun(int result) override;

private:
    void showPanel();
    void writePanel();

    OverviewReport* report_;
    ReportPickers* pickers_;
    ReportGraphView* graph_;
    QLabel *Lbl_Period, *Lbl_Display, *Lbl_Bridge;
    bool rangeShown_ = false;  // type 3: the customer range in place of the area list
};

class TQenAQForm : public TQenOverviewForm {
    Q_OBJECT
public:
    explicit TQenAQForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

class TQenBQForm : public TQenOverviewForm {
    Q_OBJECT
public:
    explicit TQenBQForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
