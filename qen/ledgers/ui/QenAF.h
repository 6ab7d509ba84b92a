#pragma once
// The receivable detail ledger window TQenAFForm and its payable twin TQenBFForm: the period and
// the condition panel of the type, the report frame's tool bar and the result grid, bound to a
// LedgerReport. A double click opens the bill, voucher, note or order of the cell; a drill-in
// string (WM_OPENWITHPARAM) sets the conditions and makes the report.

#include "ReportForm.h"
#include "ledgers/Ledger.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qen {

class MDateEdit;
class ReportPickers;

class TQenLedgerForm : public ReportForm {
    Q_OBJECT
public:
    TQenLedgerForm(CompanyContext& ctx, LedgerSide side, QWidget* parent = nullptr);
    ~TQenLedgerForm() override;
    LedgerReport& report() { return *report_; }
    QSize sizeHint() const override;
    // The grid's double click on a cell.
    void drillOut(const QModelIndex& index);

    MDateEdit* B_DD = nullptr;
    MDateEdit* E_DD = nullptr;
    QLineEdit* B_Condition = nullptr;
    QLineEdit* E_Condition = nullptr;
    QLineEdit* EditPRD_DSC = nullptr;
    QPushButton* Btn = nullptr;        // area list / party range (area view)
    QPushButton* Cur_IDBtn = nullptr;  // revaluation currency (receivable)

protected:
    void firstShow() override;
    void readPanel() override;
    void afterRun(int result) override;
    void windowMessage(int message, const QString& text, int sender) override;

private:
    void showTypeConditions();
    void writePanel();

    LedgerReport* report_;
    ReportPickers* pickers_;
    QLabel *Lbl_Period, *Lbl_Display, *Lbl_Bridge;
    bool listMode_ = true;  // the area view shows its area list
};

class TQenAFForm : public TQenLedgerForm {
    Q_OBJECT
public:
    explicit TQenAFForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

class TQenBFForm : public TQenLedgerForm {
    Q_OBJECT
public:
    explicit TQenBFForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
