/*
 * Puts a CurrencyChoice on screen and hands it what the user does. Text typed in an edit goes to
 * the choice when the edit is left, and showChoice() or showRate() then writes back what the
 * choice made of it. F8 takes in a rate still being typed before it asks the choice to confirm,
 * while Esc and closing the window cancel. The exit slots and F8 share busy_ and ModalResult as
 * guards, so that focus changes caused by the window itself are not checked again.
 */
#include "common/ui/InvCURIDForm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Edits.h"
#include "common/Formats.h"
#include "HostInterface.h"
#include "MQueryWindow.h"
#include "Prompt.h"

namespace qen {

namespace {
// Installs the dialog as a side effect of static initialisation: the comma expression calls the
// setter and then yields true, so the bool only exists to make the call run.
[[maybe_unused]] const bool g_installed = (SetCurrencyDialogRunner(&RunCurrencyForm), true);
}  // namespace

TInvCURIDForm::TInvCURIDForm(CurrencyChoice& choice, QWidget* parent) : MForm(choice.ctx(), parent), choice_(choice) {
    FormRcID = QStringLiteral("INVCURID");
    setObjectName(QStringLiteral("TInvCURIDForm"));
    setWindowFlags(windowFlags() | Qt::Dialog);
    setWindowTitle(LoadFormStr(10001));

    CUR_IDEdit = new MDBEdit(this);
    CUR_IDEdit->setObjectName(QStringLiteral("CUR_IDEdit"));
    NameEdit = new MDBEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setReadOnly(true);
    NCUREdit = new MCurrencyEdit(this);
    NCUREdit->setObjectName(QStringLiteral("NCUREdit"));
    NCUREdit->setDisplayFormat(NumberDisplayFormat(choice_.ratePlaces()));
    F8Btn = new QPushButton(LoadFormStr(10022), this);
    F8Btn->setObjectName(QStringLiteral("F8Btn"));
    ESCBtn = new QPushButton(LoadFormStr(10023), this);
    ESCBtn->setObjectName(QStringLiteral("ESCBtn"));

    // With a buddy the label shows form text n; without one it shows "=" and n is ignored.
    auto caption = [this](int n, QWidget* buddy) {
        auto* l = new MLabel(this);
        l->setText(buddy ? LoadFormStr(n) : QStringLiteral("="));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (buddy) l->setBuddy(buddy);
        return l;
    };
    auto* grid = new QGridLayout;
    grid->addWidget(caption(10013, CUR_IDEdit), 0, 0);
    grid->addWidget(CUR_IDEdit, 0, 1, 1, 3);
    grid->addWidget(caption(10012, NameEdit), 1, 0);
    grid->addWidget(NameEdit, 1, 1, 1, 3);
    grid->addWidget(caption(10021, NCUREdit), 2, 0);
    grid->addWidget(caption(0, nullptr), 2, 1);
    grid->addWidget(NCUREdit, 2, 2);
    grid->addWidget(caption(0, nullptr), 2, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(F8Btn);
    buttons->addWidget(ESCBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setTabOrder(CUR_IDEdit, NameEdit);
    setTabOrder(NameEdit, NCUREdit);
    setTabOrder(NCUREdit, F8Btn);
    setTabOrder(F8Btn, ESCBtn);

    // Each currency once: a row whose code and name came in an earlier row is left out.
    CURQWin = new MQueryWindow(ctx(), ctx().orvDataName(), QStringLiteral("CUR_ID"), QStringLiteral("CUR_ID"),
                               QStringLiteral("NAME"), this);
    CURQWin->caption = LoadFormStr(10011);
    // COALESCE gives a null name a value to compare, because NULL = NULL is not true in SQL and
    // repeated rows without a name would all stay. Of two rows with equal code and name and IJ_DD
    // 1 and 2, the one with 2 is left out.
    CURQWin->condition =
        Sql(QStringLiteral("NOT EXISTS (SELECT 1 FROM CUR_ID E WHERE E.CUR_ID = CUR_ID.CUR_ID "
                           "AND COALESCE(E.NAME, ?) = COALESCE(CUR_ID.NAME, ?) AND E.IJ_DD < CUR_ID.IJ_DD)"),
            {QString(""), QString("")});
    CURQWin->attachTo(CUR_IDEdit);
    // Closes the lookup and cancels the dialog, but only notes that the program is wanted;
    // ShowModal() starts it once the modal loop has ended.
    if (auto* edit = CURQWin->findChild<QPushButton*>(QStringLiteral("EditBtn")))
        connect(edit, &QPushButton::clicked, this, [this] {
            CURQWin->reject();
            openCurrencyProgram_ = true;
            ESCBtnClick();
        });

    connect(CUR_IDEdit, &QLineEdit::editingFinished, this, &TInvCURIDForm::CUR_IDEditExit);
    connect(NCUREdit, &QLineEdit::editingFinished, this, &TInvCURIDForm::NCUREditExit);
    connect(F8Btn, &QPushButton::clicked, this, &TInvCURIDForm::F8BtnClick);
    connect(ESCBtn, &QPushButton::clicked, this, &TInvCURIDForm::ESCBtnClick);
    // The filter sees keys before the focused control does, so F8, Esc and Enter work from every
    // control here.
    for (QWidget* w : std::initializer_list<QWidget*>{CUR_IDEdit, NameEdit, NCUREdit, F8Btn, ESCBtn})
        w->installEventFilter(this);
    showChoice();
}

TInvCURIDForm::~TInvCURIDForm() = default;

// setText() does not emit editingFinished, so writing the choice back does not run the exit slots.
void TInvCURIDForm::showChoice() {
    CUR_IDEdit->setText(choice_.code);
    NameEdit->setText(choice_.name);
    showRate();
}

void TInvCURIDForm::showRate() {
    // A choice without a rate leaves the edit empty, which is distinct from a rate of 0.
    if (choice_.rate)
        NCUREdit->setValue(*choice_.rate);
    else
        NCUREdit->clear();
}

// setFocus() can take the focus from the rate edit, whose editingFinished then runs
// NCUREditExit(); busy_ makes that call return at once. A ModalResult other than 0 means the
// dialog is already ending, so the code is no longer checked.
void TInvCURIDForm::CUR_IDEditExit() {
    if (busy_ || ModalResult != 0) return;
    busy_ = true;
    const auto r = choice_.leaveCode(CUR_IDEdit->text());
    if (r == CurrencyChoice::CodeResult::NotFound) {
        CUR_IDEdit->setFocus();
        CUR_IDEdit->selectAll();
    } else if (r != CurrencyChoice::CodeResult::Unchanged) {
        showChoice();
    }
    busy_ = false;
}

bool TInvCURIDForm::NCUREditExit() {
    // A guarded call returns true because nothing was refused.
    if (busy_ || ModalResult != 0) return true;
    busy_ = true;
    const bool ok = choice_.leaveRate(NCUREdit->text());
    if (ok) {
        showRate();
    } else {
        NCUREdit->setFocus();
        NCUREdit->selectAll();
    }
    busy_ = false;
    return ok;
}

void TInvCURIDForm::F8BtnClick() {
    // The rate is compared without thousands separators, so a displayed 1,234.5 equals a
    // rateText() of 1234.5 and is not taken in again. A refused rate stops here, before confirm().
    if (busy_ || ModalResult != 0) return;
    // F8 comes without leaving the edit being typed in.
    if (StripThousandsSeparators(NCUREdit->text()).trimmed() != choice_.rateText() && !NCUREditExit()) return;
    // The code goes in as typed, without leaveCode(); confirm() answers BadCode when it does not
    // accept it.
    choice_.code = CUR_IDEdit->text();
    busy_ = true;
    const auto r = choice_.confirm();
    busy_ = false;
    switch (r) {
    case CurrencyChoice::ConfirmResult::Saved:
        setModalResult(mrOK);
        break;
    case CurrencyChoice::ConfirmResult::BadCode:
        CUR_IDEdit->setFocus();
        CUR_IDEdit->selectAll();
        break;
    case CurrencyChoice::ConfirmResult::BadRate:
        NameEdit->setText(choice_.name);
        showRate();
        NCUREdit->setFocus();
        break;
    }
}

void TInvCURIDForm::ESCBtnClick() {
    choice_.cancel();
    setModalResult(mrCancel);
}

int TInvCURIDForm::ShowModal() {
    ModalResult = 0;
    openCurrencyProgram_ = false;
    runModal();
    // Runs after the dialog has ended, so the program does not start under a modal window. A host
    // without RunEXE skips it.
    if (openCurrencyProgram_ && host().RunEXE) host().RunEXE(QStringLiteral("EH"));
    return ModalResult;
}

void TInvCURIDForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    // Starting on the read-only name means that enterCode() waits until the focus moves to the
    // code edit.
    NameEdit->setFocus();
}

void TInvCURIDForm::closeEvent(QCloseEvent* e) {
    // Closing by the window frame counts as Esc; a result set earlier, such as mrOK, is kept.
    if (ModalResult == 0) ESCBtnClick();
    MForm::closeEvent(e);
}

bool TInvCURIDForm::formKey(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
        ESCBtnClick();
        return true;
    case Qt::Key_F8:
        F8BtnClick();
        return true;
    default:
        return false;
    }
}

void TInvCURIDForm::keyPressEvent(QKeyEvent* e) {
    if (!formKey(e)) MForm::keyPressEvent(e);
}

bool TInvCURIDForm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn && o == CUR_IDEdit) choice_.enterCode(CUR_IDEdit->text());
    // The order matters: form keys first, then Enter, which moves on like Tab, then the rate's own
    // check. Keys without text, such as the arrows, skip that check, but Backspace carries a
    // control character and is put to rateKeyAllowed() too.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (formKey(k)) return true;
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && qobject_cast<QLineEdit*>(o)) {
            focusNextPrevChild(true);
            return true;
        }
        if (o == NCUREdit && !k->text().isEmpty() && !choice_.rateKeyAllowed(k->text())) return true;
    }
    return MForm::eventFilter(o, e);
}

void RunCurrencyForm(CurrencyChoice& choice) {
    TInvCURIDForm form(choice);
    // The modal result is dropped, as the caller holds the choice that the dialog worked on.
    form.ShowModal();
}

}  // namespace qen
