#pragma once
// The payment-method dialog (TPay_Form): the six settlement methods with their days, or cash,
// transfer and a note at once, over a PayMethodDialog. The methods' controls sit in the upper
// bevel (hidden, with the dialog shrunk, when the company hides the trade-terms controls); the
// amounts, accounts and note are a panel on the dialog's memory table.

#include <QDialog>
#include <QPointer>

#include "expense/PayMethod.h"

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qen {

class HeadPanel;
class MCurrencyEdit;
class MDateEdit;
class MQueryWindow;

class TPay_Form : public QDialog {
    Q_OBJECT
public:
    TPay_Form(CompanyContext& ctx, QWidget* owner);
    ~TPay_Form() override;
    PayMethodDialog& logic() { return logic_; }

    // The methods (radio ids 1 to 6) and their inputs.
    QFrame* UpperBevel = nullptr;
    QButtonGroup* Methods = nullptr;
    QSpinBox *MSpinEdit4 = nullptr, *MSpinEdit5 = nullptr, *MSpinEdit6 = nullptr;  // 1: start day, interval, note term
    QSpinBox *MSpinEdit1 = nullptr, *MSpinEdit2 = nullptr;                         // 2: days after, note term
    QSpinBox* MSpinEdit3 = nullptr;                                                // 4: note term
    QLineEdit* Rem_Edit = nullptr;                                                 // 5
    QSpinBox *PreDD1 = nullptr, *PreDD2 = nullptr, *PreDD3 = nullptr, *EndDD1 = nullptr, *EndDD2 = nullptr,
             *EndDD3 = nullptr, *ClsCHK_DD = nullptr;  // 6
    QLabel* DaysLabel = nullptr;  // before MSpinEdit1
    // The bill date, and the settlement and note due dates of methods 1, 2 and 6.
    MDateEdit *MEdit2 = nullptr, *Pay_DD = nullptr, *Chk_DD = nullptr;
    QWidget* DateRow = nullptr;
    // The amounts, accounts and note, with the names of the codes.
    HeadPanel* Amounts = nullptr;
    MCurrencyEdit *Amt_Cash = nullptr, *Amt_Bank = nullptr, *Amt_Chk = nullptr;
    QLineEdit *Cash_Acc = nullptr, *Bank_Acc = nullptr, *Chk_No = nullptr, *Bank_No = nullptr;
    MDateEdit* End_DD = nullptr;
    QLineEdit *CashName = nullptr, *BankName = nullptr, *BankNoName = nullptr;
    QLabel* NoteBankLabel = nullptr;
    QLabel* MessageLine = nullptr;
    QPushButton *OkBtn = nullptr, *CancelBtn = nullptr;
    // The lookups: cash and bank accounts of the line's currency, the bank of a received note,
    // the account of an issued one.
    MQueryWindow *CashLookup = nullptr, *BankLookup = nullptr, *NoteBankLookup = nullptr, *NoteAccountLookup = nullptr;

    // Fills the dialog from the record; true (the record holds the result) when confirmed.
    bool run(PayParams& rec);
    void confirm();
    // The double click on the note number: asks to keep a change, then opens the note.
    void openNote();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void buildMethods();
    void buildAmounts();
    void buildLookups();
    void select(int m);
    void showState();
    void showSpins();
    // The date edits in use hold a date or nothing; false, after the message naming the first
    // that does not, which takes the focus.
    bool readDates();
    void take();
    void spinChanged(int m);
    void leaveEdit(QLineEdit* e);
    int methodOf(QObject* input) const;
    CompanyContext& ctx_;
    PayMethodDialog logic_;
    bool filling_ = false;
    bool refusedOnLeave_ = false;
    QString noteOnEntry_;
    QPointer<QLineEdit> left_;  // the edit last left, with the text it was left with
    QString leftText_;
    QDate dueOnEntry_;
};

// Shows the dialog over `owner` on the record; true when confirmed.
bool RunPayMethodDialog(CompanyContext& ctx, QWidget* owner, PayParams& rec);

}  // namespace qen
