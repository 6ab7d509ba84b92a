#pragma once
// The currency and rate dialog: a currency code with its lookup, its name and the rate to local
// currency. The rules live in CurrencyChoice; SelectBillCurrency and AskCurrencyText show it.

#include <QPointer>

#include "common/CurrencyDialog.h"
#include "MForm.h"

class QEventLoop;
class QLineEdit;
class QPushButton;

namespace qen {

class MCurrencyEdit;
class MQueryWindow;

class TInvCURIDForm : public MForm {
    Q_OBJECT
public:
    // Works on the company of the choice.
    explicit TInvCURIDForm(CurrencyChoice& choice, QWidget* parent = nullptr);
    ~TInvCURIDForm() override;

    QLineEdit* CUR_IDEdit;
    QLineEdit* NameEdit;
    MCurrencyEdit* NCUREdit;
    QPushButton* F8Btn;
    QPushButton* ESCBtn;
    MQueryWindow* CURQWin;

    // Shows the window modally until F8 saves (mrOK) or Esc, closing or the lookup's edit
    // button cancels (mrCancel).
    int ShowModal();

    void CUR_IDEditExit();  // the code edit was left
    bool NCUREditExit();    // the rate edit was left; false when its text was refused
    void F8BtnClick();
    void ESCBtnClick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void showChoice();
    void showRate();
    bool formKey(QKeyEvent* e);
    CurrencyChoice& choice_;
    bool busy_ = false, openCurrencyProgram_ = false;
};

// Shows the dialog on a choice (installed as the currency dialog of the module).
void RunCurrencyForm(CurrencyChoice& choice);

}  // namespace qen
