#pragma once
// The transfer between group companies: the paying company's side and the receiving company's
// side of one transfer, F2 new entry, F4 undo of the transfer written last (or of a half found
// without its other half), F8 execute after the user check of both companies, Esc close.
// TQENDI1Form is the user check.

#include <array>
#include <functional>
#include <memory>

#include "MForm.h"
#include "bank/GroupTransfer.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qen {

class MCurrencyEdit;
class MDateEdit;
class MQueryWindow;

// The user check: a user and a password of each company; OK when both pass.
class TQENDI1Form : public MForm {
    Q_OBJECT
public:
    TQENDI1Form(CompanyContext& ctx, GroupTransfer& transfer, QWidget* parent = nullptr);
    std::array<QComboBox*, 2> UserCombo{};
    std::array<QLineEdit*, 2> PasswordEdit{};
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    void OkBtnClick();
    void CancelBtnClick();
    int run() { return showModal(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    GroupTransfer& transfer_;
};

class TQENDIForm : public MForm {
    Q_OBJECT
public:
    explicit TQENDIForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQENDIForm() override;

    GroupTransfer& transfer() { return *transfer_; }

    MDateEdit* DateEdit = nullptr;
    QLineEdit* VoucherEdit = nullptr;
    MCurrencyEdit* AmountEdit = nullptr;
    QLabel* AmountLabel = nullptr;
    QComboBox* CurrencyCombo = nullptr;
    struct SideWidgets {
        QComboBox* company = nullptr;
        QLineEdit *bacc = nullptr, *dep = nullptr, *sal = nullptr, *acc = nullptr, *remark = nullptr;
        QLabel* number = nullptr;
    };
    std::array<SideWidgets, 2> Side;
    MCurrencyEdit* FeeEdit = nullptr;
    QLineEdit* FeeAccEdit = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* DeleteBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* ExitBtn = nullptr;

    void NewBtnClick();
    void DeleteBtnClick();
    void SaveBtnClick();
    void ExitBtnClick();
    // Shows the user check; true when it closed with OK. Tests may answer it themselves.
    std::function<bool(TQENDI1Form& check)> runUserCheck;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void chooseCompany(GroupTransfer::Side side, bool quiet);
    void fillInList();
    void enableEntry(bool on);
    void loadCurrencies();
    void makeLookups();
    void leaveCode(QLineEdit* edit, const std::function<int()>& check);
    void takeEntry();
    void showNumbers();
    void focusField(const QString& field);
    bool userCheckPassed();
    QWidget* fieldWidget(const QString& field) const;

    std::unique_ptr<GroupTransfer> transfer_;
    std::vector<MQueryWindow*> lookups_;
    bool loading_ = true;
};

}  // namespace qen
