#pragma once
// The other-information dialog of a bill: maker, approver, approval date, print mark and the
// source bill, which a click opens.

#include <QDialog>
#include <QPointer>

#include "common/Approval.h"

class QLabel;
class QPushButton;

namespace qen {

class MHBKey;

class TChk_ManForm : public QDialog {
    Q_OBJECT
public:
    TChk_ManForm(CompanyContext& ctx, QWidget* owner);
    ~TChk_ManForm() override;
    CompanyContext& ctx() const { return ctx_; }
    void showInfo(const BillOtherInfo& info);
    void openSource();  // a click on the source number

    QLabel* Usr_Lbl;
    QLabel* Chk_ManBtn;
    QLabel* Cls_Date_Lbl;
    QLabel* Prt_Sw_Lbl;
    QPushButton* Bil_No_Lbl;
    QLabel* MLabel2;
    QPushButton* ExitBtn;

private:
    CompanyContext& ctx_;
    BillOtherInfo info_;
};

// Shows the dialog for the bill of the tool bar; one dialog serves every call of a company while
// its owner lives.
void ShowBillOtherInfo(CompanyContext& ctx, QWidget* owner, MHBKey& hbKey, const QString& sourceNoField,
                       const QString& sourceText);
// The dialog currently kept (nullptr when none).
TChk_ManForm* CurrentChkManForm();

}  // namespace qen
