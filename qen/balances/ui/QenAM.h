#pragma once
// The receivable balances window TQenAMForm and its payable twin TQenBMForm: the period, the
// condition panel of the type, the report frame's tool bar and the result grid, bound to a
// BalanceReport. A double click on a bill number opens the bill.

#include "ReportForm.h"
#include "balances/Balance.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class MDateEdit;
class MQueryWindow;
class ReportPickers;

class TQenBalanceForm : public ReportForm {
    Q_OBJECT
public:
    TQenBalanceForm(CompanyContext& ctx, BalanceSide side, QWidget* parent = nullptr);
    ~TQenBalanceForm() override;
    BalanceReport& report() { return *report_; }
    QSize sizeHint() const override;
    void drillOut(const QModelIndex& index);

    MDateEdit* B_DD = nullptr;
    MDateEdit* E_DD = nullptr;
    QLineEdit* B_CUST = nullptr;
    QLineEdit* E_CUST = nullptr;
    QLineEdit* B_SALM = nullptr;
    QLineEdit* E_SALM = nullptr;
    QLineEdit* EditSALM = nullptr;  // salesmen (type 1)
    QLineEdit* EditAREA = nullptr;  // areas (type 5 of the receivable window)
    QPushButton* Btn = nullptr;     // the receivable window's range switch (Ctrl+1)
    MQueryWindow* Salm_Win = nullptr;  // the salesmen lookup of the salesman range

protected:
    void firstShow() override;
    void readPanel() override;
    void afterRun(int result) override;

private:
    void showTypeConditions();
    void writePanel();

    BalanceReport* report_;
    ReportPickers* pickers_;
    QLabel *Lbl_Period, *Lbl_Display, *Lbl_Salesmen, *Two_Labl, *One_Labl;
    bool partyShown_ = true;  // types 3, 4 and 5 of the receivable window: the party range shows
};

class TQenAMForm : public TQenBalanceForm {
    Q_OBJECT
public:
    explicit TQenAMForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

class TQenBMForm : public TQenBalanceForm {
    Q_OBJECT
public:
    explicit TQenBMForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
