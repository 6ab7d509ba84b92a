#pragma once
// The receivable summary window TQenAGForm and its payable twin TQenBGForm: the condition panel
// (period, party range, salesmen or areas), the report frame's tool bar and the result grid,
// bound to a SummaryReport. A double click on a bill number opens its bill.

#include "ReportForm.h"
#include "ledgers/Summary.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qen {

class MDateEdit;
class ReportPickers;

class TQenSummaryForm : public ReportForm {
    Q_OBJECT
public:
    TQenSummaryForm(CompanyContext& ctx, SummaryReport::Side side, QWidget* parent = nullptr);
    ~TQenSummaryForm() override;
    SummaryReport& report() { return *report_; }
    ReportPickers& pickers() { return *pickers_; }
    QSize sizeHint() const override;

    MDateEdit* B_DD = nullptr;
    MDateEdit* E_DD = nullptr;
    QLineEdit* B_Condition = nullptr;  // party from
    QLineEdit* E_Condition = nullptr;  // party to
    QLineEdit* EditPRD_DSC = nullptr;  // salesmen (view 1)
    QLineEdit* EditAREA = nullptr;     // areas (view 2)
    QPushButton* Btn = nullptr;        // range / areas switch (view 2)
    QLabel* Lbl_Period = nullptr;

    // A double click on the grid's cell: the bill of a bill number (RunMenuProgram).
    bool openBillAt(int row, int column);

protected:
    void firstShow() override;
    void readPanel() override;

private:
    void showPanel(bool range);

    SummaryReport* report_;
    ReportPickers* pickers_;
    QLabel *Lbl_Display, *Lbl_Bridge, *Lbl_Tilde;
};

class TQenAGForm : public TQenSummaryForm {
    Q_OBJECT
public:
    explicit TQenAGForm(CompanyContext& ctx, QWidget* parent = nullptr)
        : TQenSummaryForm(ctx, SummaryReport::Side::Receivable, parent) {}
};

}  // namespace qen
