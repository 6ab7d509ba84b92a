#pragma once
// The check-code formula editor of the invoice window: the method, formula 1 and 2, the buttons
// that append formula characters, test (button or F9), F8 confirm, clear and Esc. Shown modally.

#include <QList>
#include <QPointer>
#include <memory>

#include "common/InvoiceCheckCode.h"
#include "MForm.h"

class QComboBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class TInv_No1Form : public MForm {
    Q_OBJECT
public:
    explicit TInv_No1Form(CompanyContext& ctx, QWidget* owner = nullptr);
    ~TInv_No1Form() override;

    CheckCodeFormulaEditor& editor() { return *editor_; }
    bool saved() const { return editor_->saved(); }

    // The invoice number shown by the invoice window, used as the sample of a test.
    QString invoiceNo;

    QComboBox* ChkBox = nullptr;
    QLineEdit* MEdit1 = nullptr;
    QLineEdit* MEdit2 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* TestBtn1 = nullptr;
    QPushButton* TestBtn2 = nullptr;
    QList<QPushButton*> CharButtons;
    QPushButton* F8Btn = nullptr;
    QPushButton* ESCBtn = nullptr;
    QPushButton* ClearBtn = nullptr;

    // Loads the stored formula and shows the window until it closes: mrOK when a formula was
    // saved, else mrCancel.
    int ShowModal();

    void testFormula(int which);
    void confirm();
    void clearFormula();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void showFormulas();
    void showMethod();

    std::unique_ptr<CheckCodeFormulaEditor> editor_;
};

}  // namespace qen
