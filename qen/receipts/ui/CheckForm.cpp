/*
 * Edits the notes of a receipt or payment in rows of controls and leaves the rules to a FiveNotes
 * object. That object holds the state: fromWidgets copies a control row into it, one of its rules
 * runs, and toWidgets shows what the rule left, with applyLock after it where locks may differ.
 * open fills the object before the modal loop starts; confirm closes the dialog or moves the focus
 * to the failed field. An event filter adds leave checks, F9 lookups and the double click on a
 * note number to the plain line edits.
 */
#include "receipts/ui/CheckForm.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Edits.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "common/Formats.h"
#include "common/Launching.h"

namespace qen {

namespace {
QString text(const CompanyContext& ctx, int n) { return LoadFormStr(ctx, QStringLiteral("QENCHECK"), n); }
template <typename W>
W* named(W* w, const char* name, int row) {
    // Names count from 1 while rows count from 0, so row 0 holds CheckNo1.
    w->setObjectName(QString::fromLatin1(name) + QString::number(row + 1));
    return w;
}
}  // namespace

TCheckForm::TCheckForm(CompanyContext& ctx, FiveNotes& notes, QWidget* parent)
    : QDialog(parent), ctx_(ctx), notes_(notes) {
    setObjectName(QStringLiteral("TCheckForm"));
    setWindowTitle(text(ctx, 10017));
    auto* grid = new QGridLayout;
    const int captions[] = {10010, 10011, 10012, 10013, 10014, 10015, 10016};
    for (int c = 0; c < 7; ++c) {
        auto* l = new QLabel(text(ctx, captions[c]), this);
        grid->addWidget(l, 0, c, Qt::AlignCenter);
        // Column 4 heads Bacc_No, whose meaning depends on the bill's side, so open needs the
        // label to reword it.
        if (c == 4) MLabel2 = l;
    }
    for (int i = 0; i < FiveNotes::kRows; ++i) {
        Row& r = rows[i];
        r.CASH_ID = named(new QCheckBox(text(ctx, 10010), this), "CASH_ID", i);
        r.Chk_Knd = named(new QComboBox(this), "Chk_Knd", i);
        for (int k = 0; k < 7; ++k) r.Chk_Knd->addItem(text(ctx, 10021 + k));
        r.CheckNo = named(new QLineEdit(this), "CheckNo", i);
        r.CheckNo->setMaxLength(20);
        r.Amtn = named(new MCurrencyEdit(this), "Amtn", i);
        r.Amtn->blankWhenZero = true;
        r.Bacc_No = named(new QLineEdit(this), "Bacc_No", i);
        r.CAS_NO = named(new QLineEdit(this), "CAS_NO", i);
        r.End_DD = named(new MDateEdit(ctx, this), "End_DD", i);
        r.DelBtn = named(new QPushButton(text(ctx, 10020), this), "DelBtn", i);
        // In a QDialog a push button is an auto-default one, and Enter in an edit could then clear
        // a row.
        r.DelBtn->setAutoDefault(false);
        int c = 0;
        for (QWidget* w : std::initializer_list<QWidget*>{r.CASH_ID, r.Chk_Knd, r.CheckNo, r.Amtn, r.Bacc_No, r.CAS_NO,
                                                          r.End_DD, r.DelBtn})
            grid->addWidget(w, i + 1, c++);
        for (QWidget* w : std::initializer_list<QWidget*>{r.CheckNo, r.Bacc_No, r.CAS_NO}) w->installEventFilter(this);
        connect(r.CASH_ID, &QCheckBox::toggled, this, [this, i](bool on) {
            // The row is read first, because toWidgets rewrites all of it from notes_ and would
            // drop text typed but not yet copied.
            fromWidgets(i);
            notes_.setCash(i, on);
            toWidgets(i);
            applyLock(i);
        });
        connect(r.DelBtn, &QPushButton::clicked, this, [this, i] { clearRow(i); });
    }
    auto* ok = new QPushButton(text(ctx, 10018), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto* cancel = new QPushButton(text(ctx, 10019), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton* b : {ok, cancel}) b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TCheckForm::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    const QString orv = ctx.orvDataName();
    banks_ = new MQueryWindow(ctx, orv, QStringLiteral("BANK"), QStringLiteral("BNK_NO"), QStringLiteral("NAME"), this);
    accounts_ = new MQueryWindow(ctx, orv, QStringLiteral("BACC"), QStringLiteral("BACC_NO"), QStringLiteral("NAME"), this);
}

int TCheckForm::open(const FiveNotesBill& bill, const FiveNotes::Numbers& numbers, const FiveNotes::Amounts& amounts,
                     const FiveNotes::Slots& kept) {
    // Comes first, since the caption, the rows and the locks below are all read from notes_.
    notes_.fill(bill, numbers, amounts, kept);
    MLabel2->setText(notes_.receipt() ? text(ctx_, 10000) : text(ctx_, 10014));
    const QString format = CurrencyEditFormat(ctx_, bill.currency.isEmpty() ? QStringLiteral("AMT") : QStringLiteral("AMT_WB"));
    // Accounts must match the bill's currency: a bill in USD lists those with CURID = USD, a bill
    // without a currency those where CURID is null or empty.
    Sql accounts(QStringLiteral("(BACC_TYPE = '1')"));
    if (bill.currency.isEmpty())
        accounts.add(QStringLiteral(" AND (CURID IS NULL OR CURID = '')"));
    else
        accounts.add(QStringLiteral(" AND (CURID = ?)"), {bill.currency});
    accounts_->condition = accounts;
    for (int i = 0; i < FiveNotes::kRows; ++i) {
        rows[i].Amtn->setDisplayFormat(format);
        toWidgets(i);
        applyLock(i);
    }
    if (rows[0].CheckNo->isEnabled()) rows[0].CheckNo->setFocus();
    return exec();
}

void TCheckForm::toWidgets(int i) {
    const NoteRow& n = notes_.rows[i];
    Row& r = rows[i];
    // setChecked would emit toggled, and its handler would read the old texts of the other
    // controls back over the new row.
    const QSignalBlocker block(r.CASH_ID);
    r.CASH_ID->setChecked(n.cash);
    r.Chk_Knd->setCurrentIndex(n.kind);
    r.CheckNo->setText(n.number);
    r.Amtn->setValue(n.amount);
    r.Bacc_No->setText(n.bank);
    r.CAS_NO->setText(n.cashAccount);
    // A date that could not be read stays in the edit as typed, so the user can correct it.
    if (!n.dueInvalid) r.End_DD->setDate(n.due);
}

void TCheckForm::fromWidgets(int i) {
    NoteRow& n = notes_.rows[i];
    const Row& r = rows[i];
    n.cash = r.CASH_ID->isChecked();
    // currentIndex is -1 with nothing selected; that is stored as kind 0.
    n.kind = std::max(0, r.Chk_Knd->currentIndex());
    n.number = r.CheckNo->text();
    n.amount = r.Amtn->value();
    n.bank = r.Bacc_No->text();
    n.cashAccount = r.CAS_NO->text();
    n.due = r.End_DD->date();
    // An empty date is not marked invalid, just text that yields no valid date.
    n.dueInvalid = !r.End_DD->isEmpty() && !n.due.isValid();
}

void TCheckForm::applyLock(int i) {
    const bool open = !notes_.rows[i].locked;
    Row& r = rows[i];
    for (QWidget* w : std::initializer_list<QWidget*>{r.CASH_ID, r.Chk_Knd, r.CheckNo, r.Amtn, r.Bacc_No, r.End_DD})
        w->setEnabled(open);
    r.CAS_NO->setEnabled(open && r.CASH_ID->isChecked());
}

void TCheckForm::clearRow(int i) {
    if (!notes_.clearRow(i)) return;
    toWidgets(i);
    // toWidgets passes over a date marked invalid, so the edit is emptied here in either case.
    rows[i].End_DD->clear();
    applyLock(i);
}

void TCheckForm::confirm() {
    for (int i = 0; i < FiveNotes::kRows; ++i) fromWidgets(i);
    FiveNotes::Failure failure;
    const bool ok = notes_.accept(&failure);
    // Rows are shown again whether or not accept succeeded, so the controls agree with what it
    // left in notes_.
    for (int i = 0; i < FiveNotes::kRows; ++i) {
        toWidgets(i);
        if (notes_.rows[i].number.isEmpty()) rows[i].End_DD->clear();
        applyLock(i);
    }
    if (ok) {
        accept();
        return;
    }
    if (failure.row < 0) return;
    Row& r = rows[failure.row];
    QWidget* focus = nullptr;
    switch (failure.field) {
    case FiveNotes::Field::Number: focus = r.CheckNo; break;
    case FiveNotes::Field::Amount: focus = r.Amtn; break;
    case FiveNotes::Field::Bank: focus = r.Bacc_No; break;
    case FiveNotes::Field::Due: focus = r.End_DD; break;
    case FiveNotes::Field::CashAccount: focus = r.CAS_NO; break;
    case FiveNotes::Field::None: break;
    }
    // A disabled edit cannot take the focus, as with the cash account of a row that is not cash.
    if (focus && focus->isEnabled()) focus->setFocus();
}

void TCheckForm::lookup(int i, QLineEdit* edit) {
    // Banks are searched just for Bacc_No on a receipt; a payment's Bacc_No and the cash account
    // search the accounts.
    MQueryWindow* w = edit == rows[i].Bacc_No && notes_.receipt() ? banks_ : accounts_;
    if (auto v = w->choose(edit->text().trimmed())) {
        edit->setText(*v);
        edit->setFocus();
    }
}

void TCheckForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F8) {
        confirm();
        return;
    }
    if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_1 && e->key() <= Qt::Key_5) {
        // Digit key codes are consecutive: Ctrl+3 gives 2, the third row.
        clearRow(e->key() - Qt::Key_1);
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TCheckForm::eventFilter(QObject* o, QEvent* e) {
    for (int i = 0; i < FiveNotes::kRows; ++i) {
        Row& r = rows[i];
        auto* edit = qobject_cast<QLineEdit*>(o);
        if (!edit || (edit != r.CheckNo && edit != r.Bacc_No && edit != r.CAS_NO)) continue;
        switch (e->type()) {
        case QEvent::FocusIn:
            onFocus_ = edit->text();
            break;
        case QEvent::FocusOut: {
            // Focus is also lost when the dialog hides or the edit is disabled; a check then would
            // pull it back to a field out of reach.
            if (!isVisible() || !edit->isEnabled()) break;
            fromWidgets(i);
            bool passed;
            if (edit == r.CheckNo)
                passed = notes_.leaveNumber(i, onFocus_);
            else if (edit == r.Bacc_No)
                passed = notes_.leaveBank(i, onFocus_);
            else
                passed = notes_.leaveCashAccount(i, onFocus_);
            toWidgets(i);
            // Deferred to the event loop, because during FocusOut the next widget is still about
            // to take the focus.
            if (!passed) QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
            break;
        }
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9 && edit != r.CheckNo) {
                lookup(i, edit);
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick:
            if (edit == r.CheckNo) {
                // Read before confirm, which rewrites the row's texts. The note's program starts
                // only if confirm accepted the dialog, which result() tells.
                const QString number = edit->text().trimmed();
                confirm();
                if (result() == QDialog::Accepted && !number.isEmpty())
                    RunMenuProgram(ctx_, notes_.noteProgramOf(i), number);
                return true;
            }
            break;
        default:
            break;
        }
        break;
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace qen
