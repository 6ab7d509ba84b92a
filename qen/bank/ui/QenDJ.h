#pragma once
// The rebuild dialog of the monthly account totals: a first and a last year-month, F8 runs, Esc
// closes. The host may run it unattended: WM_QUERYBATCHINFO gives it a batch mode and asks its
// identity, WM_OPENWITHPARAM "1" or "2" makes it run on its own when shown and close.

#include "MForm.h"
#include "bank/AccountTotalsRebuild.h"

class QLabel;
class QPushButton;

namespace qen {

class MYEARSMONTHSEdit;

class TQenDJForm : public MForm {
    Q_OBJECT
public:
    explicit TQenDJForm(CompanyContext& ctx, QWidget* parent = nullptr);
    MYEARSMONTHSEdit* F_YYMM_Edit = nullptr;
    MYEARSMONTHSEdit* E_YYMM_Edit = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* ExitBtn = nullptr;

    int batchMode() const { return batchMode_; }
    int runParameter() const { return runParam_; }
    // The result of the last run, nothing before one.
    std::optional<AccountTotalsRebuild::Result> lastResult;

    void SaveBtnClick();
    void ExitBtnClick();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void start();
    void finish();

    AccountTotalsRebuild rebuild_;
    int batchMode_ = 0;
    int runParam_ = 0;
    bool started_ = false;
};

}  // namespace qen
