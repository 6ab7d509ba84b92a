#pragma once
// The customer account movements window TQenAJForm and its supplier twin TQenBJForm: the
// condition panel (period, party range, salesmen or areas), the report frame's tool bar and the
// result grid, bound to an AccountStatementReport. A double click on a bill number opens its
// bill, on a voucher number its voucher, on a CK number its CK bill.

#include "ReportForm.h"
#include "statistics/AccountStatement.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qen {

class MDateEdit;
class ReportPickers;

class TQenAccountStatementForm : public ReportForm {
    Q_OBJECT
public:
    TQenAccountStatementForm(CompanyContext& ctx, AccountStatementReport::Side side, QWidget* parent = nullptr);
    ~TQenAccountStatementForm() override;
    AccountStatementReport& report() { return *report_; }
    QSize sizeHint() const override;

    MDateEdit* MDateEdit1 = nullptr;  // period from
    MDateEdit* MDateEdit2 = nullptr;  // period to
    QLineEdit* MEdit1 = nullptr;      // party from
    QLineEdit* MEdit2 = nullptr;      // party to
    QLineEdit* SalmEdit = nullptr;    // salesmen (type 2)
    QLineEdit* AreaEdit = nullptr;    // areas (type 3)
    QPushButton* Btn = nullptr;       // areas / party range switch (type 3)

    // A double click on the grid's cell; false when it opens nothing.
    bool openAt(int row, int column);

protected:
    void firstShow() override;
    void readPanel() override;

private:
    void showPanel(bool range);

    AccountStatementReport* report_;
    ReportPickers* pickers_;
    QLabel *MLabel1, *MLabel2, *MLabel3, *MLabelTilde;
    int shownType_ = -1;
};

class TQenAJForm : public TQenAccountStatementForm {
    Q_OBJECT
public:
    explicit TQenAJForm(CompanyContext& ctx, QWidget* parent = nullptr)
        : TQenAccountStatementForm(ctx, AccountStatementReport::Side::Receivable, parent) {}
};

class TQenBJForm : public TQenAccountStatementForm {
    Q_OBJECT
public:
    explicit TQenBJForm(CompanyContext& ctx, QWidget* parent = nullptr)
        : TQenAccountStatementForm(ctx, AccountStatementReport::Side::Payable, parent) {}
};

}  // namespace qen
