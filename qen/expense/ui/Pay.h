#pragma once
// The payment-method dialog (TPay_Form): the six settlement methods with their days, or cash,
// transfer and a note at once, over a PayMethodDialog.

#include <QDialog>

#include "expense/PayMethod.h"

class QButtonGroup;
class QSpinBox;
class QLabel;
class QLineEdit;

namespace qen {

class TPay_Form : public QDialog {
    Q_OBJECT
public:
    TPay_Form(CompanyContext& ctx, QWidget* owner);
    PayMethodDialog& logic() { return logic_; }

    QButtonGroup* Methods = nullptr;
    QLineEdit *Amt_Cash = nullptr, *Cash_Acc = nullptr, *Amt_Bank = nullptr, *Bank_Acc = nullptr, *Amt_Chk = nullptr,
              *Chk_No = nullptr, *Bank_No = nullptr, *End_DD = nullptr, *Rem_Edit = nullptr;
    QLabel* MessageLine = nullptr;
    // The days of the methods: 1 start day, interval, note term; 2 days after, note term; 4 note
    // term; 6 the six settings.
    QSpinBox *MSpinEdit4 = nullptr, *MSpinEdit5 = nullptr, *MSpinEdit6 = nullptr, *MSpinEdit1 = nullptr,
             *MSpinEdit2 = nullptr, *MSpinEdit3 = nullptr;
    QSpinBox *PreDD1 = nullptr, *PreDD2 = nullptr, *PreDD3 = nullptr, *EndDD2 = nullptr, *EndDD3 = nullptr,
             *ClsCHK_DD = nullptr;

    // Fills the dialog from the record; true (the record holds the result) when confirmed.
    bool run(PayParams& rec);
    void confirm();

private:
    void show(bool fromLogic);
    void take();
    void daysChanged();
    bool filling_ = false;
    CompanyContext& ctx_;
    PayMethodDialog logic_;
    QString noteOnEntry_;
};

// Shows the dialog over `owner` on the record; true when confirmed.
bool RunPayMethodDialog(CompanyContext& ctx, QWidget* owner, PayParams& rec);

}  // namespace qen
