#pragma once
// The customer statement of account window TQenASForm: the period, the customer range (type 0)
// or the salesman list (type 2), the report frame's tool bar and the result grid, bound to a
// StatementReport. A double click on a bill number opens the bill, the receipt of a receipt or
// note row, or the fax remittance.

#include "ReportForm.h"
#include "balances/Statement.h"

class QLabel;
class QLineEdit;

namespace qen {

class MDateEdit;
class ReportPickers;

class TQenASForm : public ReportForm {
    Q_OBJECT
public:
    explicit TQenASForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQenASForm() override;
    StatementReport& report() { return *report_; }
    QSize sizeHint() const override;
    void drillOut(const QModelIndex& index);

    MDateEdit* B_DD = nullptr;
    MDateEdit* E_DD = nullptr;
    QLineEdit* B_Condition = nullptr;
    QLineEdit* E_Condition = nullptr;
    QLineEdit* EditPRD_DSC = nullptr;

protected:
    void firstShow() override;
    void readPanel() override;
    void afterRun(int result) override;

private:
    void showPanel();
    void writePanel();

    StatementReport* report_;
    ReportPickers* pickers_;
    QLabel *Lbl_Period, *Lbl_Display, *Lbl_Bridge;
};

}  // namespace qen
