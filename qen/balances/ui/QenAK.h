#pragma once
// The rebuild dialog of the receivable and payable balances: a customer range, at most one
// option, F8 runs after two questions, Esc closes. The host may run it unattended:
// WM_QUERYBATCHINFO gives it a batch mode and a job name and asks the key of the job's stored
// range; WM_OPENWITHPARAM "1" or "2" makes it run on its own when shown and close.

#include <QString>
#include <optional>

#include "MForm.h"
#include "balances/ArpRebuild.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qen {

class MProgressForm;

class TQenAkForm : public MForm {
    Q_OBJECT
public:
    explicit TQenAkForm(CompanyContext& ctx, QWidget* parent = nullptr);
    QLineEdit* F_Cus_No_Edit = nullptr;
    QLineEdit* E_Cus_No_Edit = nullptr;
    QCheckBox* MCheckBox1 = nullptr;  // the advances too
    QCheckBox* MCheckBox2 = nullptr;  // only the item lines of other income and expense bills
    QCheckBox* MCheckBox3 = nullptr;  // only the transaction methods
    QCheckBox* MCheckBox4 = nullptr;  // only the summary rows without a bill
    QCheckBox* MCheckBox5 = nullptr;  // the credit figures too
    QPushButton* SaveBtn = nullptr;
    QPushButton* ExitBtn = nullptr;
    MProgressForm* progress() const { return progress_; }

    int batchMode() const { return batchMode_; }
    int runParameter() const { return runParam_; }
    // Whether the last run succeeded; nothing before one.
    std::optional<bool> lastResult;

    // The key under which an unattended job keeps its customer range (REPORTS.REPORTNAME):
    // the job's name, the same in every language.
    QString jobKey() const { return jobName_.isEmpty() ? QStringLiteral("QENAK") : jobName_.left(40); }

    void SaveBtnClick();
    void ExitBtnClick();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void start();
    void optionClicked(QCheckBox* box);
    std::optional<QString> storedRange() const;
    bool storeRange();

    MProgressForm* progress_ = nullptr;
    int batchMode_ = 0;
    int runParam_ = 0;
    bool started_ = false;
    QString jobName_;
};

}  // namespace qen
