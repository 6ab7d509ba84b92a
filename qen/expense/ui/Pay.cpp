/*
 * Lets the user choose one of six settlement methods for a bill and enter its cash, transfer and
 * note amounts. The rules and working values live in logic_; the dialog moves data between it and
 * the controls, with take reading the controls and showState writing them back. Handlers therefore
 * call take before they change logic_, or the refill would lose what was just typed. While
 * showState fills the controls, filling_ keeps their signals from being treated as user input. run
 * opens the record, shows the dialog modally and writes the result back only when it was accepted.
 */
#include "expense/ui/Pay.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "Database.h"
#include "Edits.h"
#include "HeadPanel.h"
#include "HostInterface.h"
#include "Language.h"
#include "MForm.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/Launching.h"

namespace qen {

namespace {
// The private message of a double click on the note number.
constexpr int kOpenNote = 1125;

// The dialog's own captions, by the company language.
struct Caption {
    const char *gb, *big5, *eng;
};
// Language 1 takes the big5 text and 2 the English one; any other value falls back to gb.
QString text(const CompanyContext& ctx, const Caption& c) {
    switch (ctx.language()) {
    case 1: return QString::fromUtf8(c.big5);
    case 2: return QString::fromUtf8(c.eng);
    default: return QString::fromUtf8(c.gb);
    }
}
QString invpay(const CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("INVPAY"), n); }

const Caption kTitle{"交易方式设定", "交易方式設定", "Settlement method"};
const Caption kOk{"F8 确认", "F8 確認", "F8 OK"}, kCancel{"ESC 取消", "ESC 取消", "ESC Cancel"};
const Caption kBillDate{"交易日期", "交易日期", "Bill date"};
// These are fragments of one sentence with the spin boxes between them, so order and punctuation
// matter: in English the row reads "From day 5, every 30 days; note due 60 days after closing" for
// the values 5, 30 and 60.
const Caption kMonthly{"每月", "每月", "From day"}, kEvery{"日起，每隔", "日起，每隔", ", every"},
    kClosing{"天结账，票期为结账日后", "天結帳，票期為結帳日後", "days; note due"},
    kDays{"天", "天", "days after closing"};
const Caption kUpTo{"交易日期在本月", "交易日期在本月", "Bills dated up to day"},
    kAfterDay{"交易日期在本月", "交易日期在本月", "Bills dated after day"},
    kBefore{"日之前，结账日在下", "日之前，結帳日在下", ", closing"}, kAfter{"日之后，结账日在下", "日之後，結帳日在下", ", closing"},
    kMonthOn{"月的", "月的", "month(s) on, day"}, kDayMark{"号", "號", ""}, kNoteTerm{"票期为结账日后", "票期為結帳日後", "Note due"};
const Caption kCash{"现金金额", "現金金額", "Cash"}, kCashAcc{"现金账户", "現金帳戶", "Cash account"},
    kBank{"转账金额", "轉帳金額", "Transfer"}, kBankAcc{"银行账户", "銀行帳戶", "Bank account"},
    kNote{"票据金额", "票據金額", "Note"}, kNoteNo{"票据号码", "票據號碼", "Note no."}, kDue{"到期日", "到期日", "Due date"};

QLabel* label(QWidget* parent, const QString& t) { return new QLabel(t, parent); }

QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi) {
    auto* b = new QSpinBox(parent);
    b->setObjectName(QLatin1String(name));
    b->setRange(lo, hi);
    // Without keyboard tracking valueChanged waits until typing ends, so entering 30 does not
    // first recompute the dates for 3.
    b->setKeyboardTracking(false);
    b->setAlignment(Qt::AlignRight);
    b->setMaximumWidth(90);
    return b;
}

// A row of texts and inputs, left aligned.
QHBoxLayout* row(std::initializer_list<QWidget*> items) {
    auto* r = new QHBoxLayout;
    for (QWidget* w : items) r->addWidget(w);
    r->addStretch();
    return r;
}

// Strips the grouping commas before parsing, so "1,250.50" is read as 1250.50. An empty edit gives
// nothing, which take stores like a zero amount.
std::optional<Decimal> amountIn(const MCurrencyEdit* e) {
    QString t = e->text().trimmed();
    t.remove(u',');
    if (t.isEmpty()) return std::nullopt;
    return Decimal::parse(t);
}
}  // namespace

// Only builds the controls; run fills them and sets the captions and lookup conditions that depend
// on the record. buildLookups comes last because it attaches windows to edits that buildAmounts
// creates.
TPay_Form::TPay_Form(CompanyContext& ctx, QWidget* owner) : QDialog(owner), ctx_(ctx), logic_(ctx) {
    setObjectName(QStringLiteral("PAY_FORM"));
    setWindowTitle(text(ctx, kTitle));
    auto* main = new QVBoxLayout(this);
    buildMethods();
    main->addWidget(UpperBevel);

    DateRow = new QWidget(this);
    MEdit2 = new MDateEdit(ctx, this);
    MEdit2->setObjectName(QStringLiteral("MEdit2"));
    // The bill date is display only: showState sets it, and without a focus policy the Tab key
    // passes it by.
    MEdit2->setReadOnly(true);
    MEdit2->setFocusPolicy(Qt::NoFocus);
    MEdit2->setMaximumWidth(120);
    Pay_DD = new MDateEdit(ctx, DateRow);
    Pay_DD->setObjectName(QStringLiteral("Pay_DD"));
    Chk_DD = new MDateEdit(ctx, DateRow);
    Chk_DD->setObjectName(QStringLiteral("Chk_DD"));
    auto* dates = new QHBoxLayout(DateRow);
    dates->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{
             label(DateRow, LoadFormResourceStr(ctx, QStringLiteral("ORVEA"), 10610)), Pay_DD,
             label(DateRow, LoadFormResourceStr(ctx, QStringLiteral("ORVEA"), 10611)), Chk_DD})
        dates->addWidget(w);
    auto* dateLine = new QHBoxLayout;
    dateLine->addWidget(label(this, text(ctx, kBillDate)));
    dateLine->addWidget(MEdit2);
    dateLine->addWidget(DateRow);
    dateLine->addStretch(1);
    main->addLayout(dateLine);

    buildAmounts();
    main->addWidget(Amounts);
    MessageLine = new QLabel(this);
    MessageLine->setObjectName(QStringLiteral("MessageLine"));
    MessageLine->setFrameShape(QFrame::StyledPanel);
    main->addWidget(MessageLine);

    auto* buttons = new QHBoxLayout;
    OkBtn = new QPushButton(text(ctx, kOk), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    // F8 confirms at once (a button's own key would click it a moment later).
    connect(new QShortcut(QKeySequence(Qt::Key_F8), this), &QShortcut::activated, this, &TPay_Form::confirm);
    CancelBtn = new QPushButton(text(ctx, kCancel), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Neither button takes over the Enter key as a default, which leaves Enter in an edit to
    // keyPressEvent to move the focus on.
    for (QPushButton* b : {OkBtn, CancelBtn}) b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    main->addLayout(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &TPay_Form::confirm);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Leaving a date only stores it; unlike the amount edits there is no check here, and confirm
    // reads both dates again with readDates.
    for (MDateEdit* d : {Pay_DD, Chk_DD})
        connect(d, &QLineEdit::editingFinished, this, [this] { take(); });
    buildLookups();
}

// Nothing of the edits runs while QDialog's destructor hides the dialog (its members are gone by
// then), and the edits go before the memory table they show.
TPay_Form::~TPay_Form() {
    SilenceWidgets(this);
    delete Amounts;
}

// Lays out the methods and their inputs, one row each except the sixth, which has one radio button
// and three rows of inputs. An input added here must also be added to methodOf, showSpins and take
// to take part in the dialog.
void TPay_Form::buildMethods() {
    UpperBevel = new QFrame(this);
    UpperBevel->setObjectName(QStringLiteral("UpperBevel"));
    UpperBevel->setFrameShape(QFrame::StyledPanel);
    QWidget* p = UpperBevel;
    auto* grid = new QGridLayout(UpperBevel);
    Methods = new QButtonGroup(this);
    for (int i = 1; i <= 6; ++i) {
        auto* b = new QRadioButton(p);
        b->setObjectName(QStringLiteral("MRadioButton%1").arg(i));
        // The button id is the method number itself; logic_.method holds the same number as text,
        // so method "4" is button 4.
        Methods->addButton(b, i);
    }
    const auto radio = [this](int i) { return Methods->button(i); };
    // The ranges also limit what showSpins can display, since QSpinBox clamps a value set from
    // code: a 0 for PreDD1 would show as 1, and the next take would store that 1.
    MSpinEdit4 = spin(p, "MSpinEdit4", 0, 31);
    MSpinEdit5 = spin(p, "MSpinEdit5", 0, 10000);
    MSpinEdit6 = spin(p, "MSpinEdit6", 0, 10000);
    MSpinEdit1 = spin(p, "MSpinEdit1", 0, 10000);
    MSpinEdit2 = spin(p, "MSpinEdit2", 0, 10000);
    MSpinEdit3 = spin(p, "MSpinEdit3", 0, 10000);
    PreDD1 = spin(p, "PreDD1", 1, 31);
    PreDD2 = spin(p, "PreDD2", 0, 12);
    PreDD3 = spin(p, "PreDD3", 1, 31);
    EndDD1 = spin(p, "EndDD1", 1, 31);
    // EndDD1 repeats the day of PreDD1, from which the second row continues. showSpins sets it
    // from the same working value, so it needs no handler and is not read back.
    EndDD1->setReadOnly(true);
    EndDD1->setFocusPolicy(Qt::NoFocus);
    EndDD2 = spin(p, "EndDD2", 0, 12);
    EndDD3 = spin(p, "EndDD3", 1, 31);
    ClsCHK_DD = spin(p, "ClsCHK_DD", 1, 1000);
    Rem_Edit = new QLineEdit(p);
    Rem_Edit->setObjectName(QStringLiteral("Rem_Edit"));
    DaysLabel = label(p, {});
    const CompanyContext& c = ctx_;
    grid->addWidget(radio(1), 0, 0);
    grid->addLayout(row({label(p, text(c, kMonthly)), MSpinEdit4, label(p, text(c, kEvery)), MSpinEdit5,
                         label(p, text(c, kClosing)), MSpinEdit6, label(p, text(c, kDays))}),
                    0, 1);
    grid->addWidget(radio(2), 1, 0);
    grid->addLayout(row({DaysLabel, MSpinEdit1, label(p, invpay(c, 11007)), MSpinEdit2, label(p, invpay(c, 11008))}), 1, 1);
    grid->addWidget(radio(3), 2, 0);
    grid->addWidget(radio(4), 3, 0);
    grid->addLayout(row({label(p, invpay(c, 11010)), MSpinEdit3, label(p, invpay(c, 11008))}), 3, 1);
    grid->addWidget(radio(5), 4, 0);
    grid->addWidget(Rem_Edit, 4, 1);
    grid->addWidget(radio(6), 5, 0);
    grid->addLayout(row({label(p, text(c, kUpTo)), PreDD1, label(p, text(c, kBefore)), PreDD2, label(p, text(c, kMonthOn)),
                         PreDD3, label(p, text(c, kDayMark))}),
                    5, 1);
    grid->addLayout(row({label(p, text(c, kAfterDay)), EndDD1, label(p, text(c, kAfter)), EndDD2, label(p, text(c, kMonthOn)),
                         EndDD3, label(p, text(c, kDayMark))}),
                    6, 1);
    grid->addLayout(row({label(p, text(c, kNoteTerm)), ClsCHK_DD, label(p, text(c, kDays))}), 7, 1);
    grid->setColumnStretch(1, 1);

    // idClicked comes from the user's click and not from the setChecked in showState, so refilling
    // the controls does not select a method again.
    connect(Methods, &QButtonGroup::idClicked, this, [this](int id) {
        select(id);
        if (logic_.cashEnabled()) Amt_Cash->setFocus();
    });
    for (QSpinBox* b : {MSpinEdit4, MSpinEdit5, MSpinEdit6, MSpinEdit1, MSpinEdit2, MSpinEdit3, PreDD1, PreDD2, PreDD3, EndDD2,
                        EndDD3, ClsCHK_DD}) {
        b->installEventFilter(this);
        if (auto* inner = b->findChild<QLineEdit*>()) inner->installEventFilter(this);  // its focus goes there
        // The handler passes the method that owns the box, so changing a value also switches to
        // that method when another one is chosen.
        connect(b, &QSpinBox::valueChanged, this, [this, b] { spinChanged(methodOf(b)); });
    }
    Rem_Edit->installEventFilter(this);
    // textEdited reports typing only, not the setText in showSpins. The remark of method 5 doubles
    // as the message, so both are updated with each change.
    connect(Rem_Edit, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (logic_.method != u"5") return;
        logic_.remark = t;
        logic_.message = t;
        MessageLine->setText(t);
    });
}

// Binds the edits to the fields of logic_.MemTbl. The three name displays have no field and are
// filled by showState.
void TPay_Form::buildAmounts() {
    Amounts = new HeadPanel(ctx_, &logic_.MemTbl, 3, this);
    Amounts->setObjectName(QStringLiteral("Amounts"));
    HeadPanel& h = *Amounts;
    const CompanyContext& c = ctx_;
    const auto named = [](auto* e, const char* name) {
        e->setObjectName(QLatin1String(name));
        return e;
    };
    Amt_Cash = named(h.amount(QStringLiteral("AMT_CASH"), text(c, kCash)), "Amt_Cash");
    Cash_Acc = named(h.text(QStringLiteral("CASH_ACC"), text(c, kCashAcc)), "Cash_Acc");
    CashName = named(h.display({}), "CashName");
    Amt_Bank = named(h.amount(QStringLiteral("AMT_BANK"), text(c, kBank)), "Amt_Bank");
    Bank_Acc = named(h.text(QStringLiteral("BANK_ACC"), text(c, kBankAcc)), "Bank_Acc");
    BankName = named(h.display({}), "BankName");
    Amt_Chk = named(h.amount(QStringLiteral("AMT_CHK"), text(c, kNote)), "Amt_Chk");
    Chk_No = named(h.text(QStringLiteral("CHK_NO"), text(c, kNoteNo)), "Chk_No");
    End_DD = named(h.date(QStringLiteral("END_DD"), text(c, kDue)), "End_DD");
    Bank_No = named(h.text(QStringLiteral("BANK_NO"), {}), "Bank_No");
    BankNoName = named(h.display({}), "BankNoName");
    // The caption of Bank_No is created empty because it depends on the side of the bill; it is
    // found through its buddy and kept so that run can set its text.
    for (QLabel* l : Amounts->findChildren<QLabel*>())
        if (l->buddy() == Bank_No) NoteBankLabel = l;
    // Lets through partly typed amounts such as "-", "1,234." or an empty edit, and blocks letters
    // and a second decimal point.
    static const QRegularExpression number(QStringLiteral("-?[0-9,]*(\\.[0-9]*)?"));
    for (MCurrencyEdit* a : {Amt_Cash, Amt_Bank, Amt_Chk}) {
        a->blankWhenZero = true;
        a->setValidator(new QRegularExpressionValidator(number, a));
    }
    Cash_Acc->setMaxLength(4);
    Bank_Acc->setMaxLength(4);
    Chk_No->setMaxLength(10);
    Bank_No->setMaxLength(7);
    // Connected after the panel's own write-back, so the checks see the value left.
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{Amt_Cash, Cash_Acc, Amt_Bank, Bank_Acc, Amt_Chk, Chk_No, End_DD, Bank_No}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::editingFinished, this, [this, e] { leaveEdit(e); });
    }
}

void TPay_Form::buildLookups() {
    const QString orv = ctx_.orvDataName();
    const auto lookup = [&](const char* table, const char* result, const char* detail, const char* program,
                            const QString& caption) {
        auto* w = new MQueryWindow(ctx_, orv, QLatin1String(table), QLatin1String(result), QLatin1String(detail), this);
        w->caption = caption;
        // The edit button leaves the dialog for the master program.
        const QString code = QLatin1String(program);
        // The dialog is cancelled before the program starts, so entries not yet confirmed are not
        // written back to the caller's record.
        w->onEdit = [this, code](MQueryWindow&) {
            reject();
            if (host().RunEXE) host().RunEXE(code);
        };
        return w;
    };
    // Cash and bank accounts come from the same table; the condition set in run tells them apart.
    // Bank_No gets its lookup only in run, because that depends on the side.
    CashLookup = lookup("BACC", "BACC_NO", "NAME", "EMB", text(ctx_, kCashAcc));
    BankLookup = lookup("BACC", "BACC_NO", "NAME", "EMB", text(ctx_, kBankAcc));
    NoteBankLookup = lookup("BANK", "BNK_NO", "NAME", "EMA", {});
    NoteAccountLookup = lookup("BACC", "BACC_NO", "ID_CODE", "EMB", {});
    Amounts->lookup(Cash_Acc, CashLookup);
    Amounts->lookup(Bank_Acc, BankLookup);
}

// Gives the method an input belongs to, or 0 for one that belongs to none, such as an amount edit.
// Events may come from the line edit inside a spin box, so that is first traced to its parent.
int TPay_Form::methodOf(QObject* input) const {
    if (input && qobject_cast<QSpinBox*>(input->parent())) input = input->parent();
    if (input == MSpinEdit4 || input == MSpinEdit5 || input == MSpinEdit6) return 1;
    if (input == MSpinEdit1 || input == MSpinEdit2) return 2;
    if (input == MSpinEdit3) return 4;
    if (input == Rem_Edit) return 5;
    if (input == PreDD1 || input == PreDD2 || input == PreDD3 || input == EndDD2 || input == EndDD3 || input == ClsCHK_DD) return 6;
    return 0;
}

// take comes first so that amounts and days still in the controls reach the working values before
// showState overwrites the controls.
void TPay_Form::select(int m) {
    take();
    logic_.remember();
    logic_.selectMethod(QString::number(m));
    showState();
}

// Ignores the changes showSpins makes itself; otherwise take would run halfway through the refill
// and copy old control values over new working ones. The method is selected only when it differs,
// while the recompute follows each change by the user.
void TPay_Form::spinChanged(int m) {
    if (filling_ || m == 0) return;
    take();
    if (logic_.method != QString::number(m)) logic_.selectMethod(QString::number(m));
    logic_.recompute();
    showState();
}

void TPay_Form::leaveEdit(QLineEdit* e) {
    // Enter and the focus leaving after it end the same edit: it is checked once.
    if (filling_ || (e == left_ && e->text() == leftText_)) return;
    // eventFilter clears left_ when the edit gets the focus again, so a refused value that is left
    // a second time unchanged is still checked.
    left_ = e;
    leftText_ = e->text();
    take();  // what the other edits hold stays when the dialog shows the row again
    PayMethodDialog& l = logic_;
    bool ok = true;
    if (e == Cash_Acc) ok = l.leaveAccount(false);
    else if (e == Bank_Acc) ok = l.leaveAccount(true);
    else if (e == Bank_No) ok = l.leaveNoteBank();
    else if (e == Chk_No) {
        // The check gets the note number as it stood when the edit was entered. That number is
        // then renewed, so a later check compares with the latest entry. The due date below works
        // the same way.
        ok = l.leaveNoteNo(noteOnEntry_);
        noteOnEntry_ = l.entry("CHK_NO");
    } else if (e == End_DD) {
        l.leaveDueDate(dueOnEntry_);
        dueOnEntry_ = l.noteDue();
    } else {
        l.remember();
    }
    showState();
    if (!ok) {
        // The focus goes back once the edit has been left.
        refusedOnLeave_ = true;
        QTimer::singleShot(0, e, [e] {
            e->setFocus();
            e->selectAll();
        });
    }
}

// The working values into the controls.
void TPay_Form::showSpins() {
    const PayMethodDialog& l = logic_;
    MSpinEdit4->setValue(l.startDay);
    MSpinEdit5->setValue(l.intDays);
    MSpinEdit6->setValue(l.periodChkDays);
    MSpinEdit1->setValue(l.payDays);
    MSpinEdit2->setValue(l.chkDays);
    MSpinEdit3->setValue(l.noteDays);
    // The order of the boxes is the index order of logic_.six and must match the one in take.
    // EndDD1 stays outside the array, as it only mirrors index 0.
    QSpinBox* six[6] = {PreDD1, PreDD2, PreDD3, EndDD2, EndDD3, ClsCHK_DD};
    for (int i = 0; i < 6; ++i) six[i]->setValue(l.six[i]);
    EndDD1->setValue(l.six[0]);
    // Setting an equal text again would move the cursor to the end while the user types.
    if (Rem_Edit->text() != l.remark) Rem_Edit->setText(l.remark);
}

// Redraws the whole dialog from logic_: values, chosen method, what is enabled, and names. It can
// be called after any change, provided take has stored what the controls held.
void TPay_Form::showState() {
    PayMethodDialog& l = logic_;
    // Besides the spin boxes this covers focus changes: disabling the focused widget below moves
    // the focus on, which could otherwise start a check or select another method midway.
    filling_ = true;
    showSpins();
    const bool all = !l.onlyImmediateNote();
    // When only an immediate note is allowed, method 4 and its MSpinEdit3 stay usable and the
    // other methods are disabled.
    for (int i = 1; i <= 6; ++i) Methods->button(i)->setEnabled(all || i == 4);
    for (QWidget* w : UpperBevel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != Methods->button(4) && w != MSpinEdit3 && !qobject_cast<QRadioButton*>(w)) w->setEnabled(all);
    // An empty or unknown method has no button, and the lookup then gives null and leaves the
    // present choice.
    if (QAbstractButton* b = Methods->button(l.method.toInt())) b->setChecked(true);
    // A record without a valid bill date shows today's date.
    const QDate bill = l.record().BillDate.isValid() ? l.record().BillDate : QDate::currentDate();
    MEdit2->setDate(bill);
    Pay_DD->setDate(l.payDate);
    Chk_DD->setDate(l.chkDate);
    // The date row and the message line take turns: exactly one of them is meant to show,
    // depending on the method.
    DateRow->setVisible(l.datesShown());
    MessageLine->setVisible(!l.datesShown());
    MessageLine->setText(l.message);
    Amounts->refresh(true);
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{Amt_Cash, Cash_Acc, CashName, Amt_Bank, Bank_Acc, BankName})
        e->setEnabled(l.cashEnabled());
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{Amt_Chk, Chk_No, Bank_No, BankNoName, End_DD}) e->setEnabled(l.noteEnabled());
    // A caption is greyed with its edit, except where the edit takes no focus; that caption stays
    // enabled.
    for (QLabel* c : Amounts->findChildren<QLabel*>())
        if (c->buddy()) c->setEnabled(c->buddy()->isEnabled() || c->buddy()->focusPolicy() == Qt::NoFocus);
    CashName->setText(l.nameOf("CASH_ACC"));
    BankName->setText(l.nameOf("BANK_ACC"));
    BankNoName->setText(l.nameOf("BANK_NO"));
    filling_ = false;
}

// What the controls hold into the working values and the memory table.
void TPay_Form::take() {
    PayMethodDialog& l = logic_;
    l.startDay = MSpinEdit4->value();
    l.intDays = MSpinEdit5->value();
    l.periodChkDays = MSpinEdit6->value();
    l.payDays = MSpinEdit1->value();
    l.chkDays = MSpinEdit2->value();
    l.noteDays = MSpinEdit3->value();
    QSpinBox* six[6] = {PreDD1, PreDD2, PreDD3, EndDD2, EndDD3, ClsCHK_DD};
    for (int i = 0; i < 6; ++i) l.six[i] = six[i]->value();
    l.remark = Rem_Edit->text();
    // A date edit that holds no date leaves what was taken before; the save refuses it.
    QDate d;
    // Dates are taken only while the method shows them; otherwise the hidden edits would overwrite
    // the working dates.
    if (l.datesShown()) {
        if (Pay_DD->holdsDate(&d)) l.payDate = d;
        if (Chk_DD->holdsDate(&d)) l.chkDate = d;
    }
    if (!l.MemTbl.isOpen()) return;
    // Compares both values in their bindable form and writes only a real difference, so calling
    // take repeatedly does not set unchanged fields again.
    const auto put = [&](const char* field, const QVariant& v) {
        if (Database::bindable(l.MemTbl.value(QLatin1String(field))) != Database::bindable(v)) l.setEntry(field, v);
    };
    const std::pair<MCurrencyEdit*, const char*> amounts[] = {{Amt_Cash, "AMT_CASH"}, {Amt_Bank, "AMT_BANK"}, {Amt_Chk, "AMT_CHK"}};
    for (const auto& [e, f] : amounts) {
        const auto v = amountIn(e);
        // Empty and zero amounts are both stored as NULL: "0.00" clears the field, while "1,250"
        // stores 1250.
        put(f, v && !v->isZero() ? v->toVariant() : QVariant());
    }
    const std::pair<QLineEdit*, const char*> texts[] = {{Cash_Acc, "CASH_ACC"}, {Bank_Acc, "BANK_ACC"}, {Chk_No, "CHK_NO"}, {Bank_No, "BANK_NO"}};
    // Codes are stored trimmed, and one of blanks only becomes NULL.
    for (const auto& [e, f] : texts) put(f, e->text().trimmed().isEmpty() ? QVariant() : QVariant(e->text().trimmed()));
    if (End_DD->holdsDate(&d)) put("END_DD", d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant());
}

// Receives the message that eventFilter posts for a double click on the note number.
bool TPay_Form::event(QEvent* e) {
    if (e->type() == QenMessageEvent::eventType() && static_cast<QenMessageEvent*>(e)->message() == kOpenNote) {
        openNote();
        return true;
    }
    return QDialog::event(e);
}

bool TPay_Form::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        // Entering an input of a method selects that method.
        if (const int m = methodOf(o); m && logic_.method != QString::number(m) && !filling_) select(m);
        if (o == left_) left_ = nullptr;
        if (o == Chk_No) noteOnEntry_ = logic_.entry("CHK_NO");
        if (o == End_DD) dueOnEntry_ = logic_.noteDue();
    }
    if (o == Chk_No && e->type() == QEvent::MouseButtonDblClick) {
        // Posting lets the edit finish its mouse event before openNote closes the dialog; the
        // event queue takes ownership of the message.
        QCoreApplication::postEvent(this, new QenMessageEvent(kOpenNote, {}));
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TPay_Form::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter in the last input of a method stays there; elsewhere it moves on.
        QWidget* f = focusWidget();
        // The focus may be reported on the spin box or on the line edit inside it, so both are
        // compared.
        for (QSpinBox* last : {MSpinEdit2, MSpinEdit3, MSpinEdit6, PreDD3, EndDD3})
            if (f == last || (f && f->parentWidget() == last)) return;
        focusNextChild();
        return;
    }
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(e);
    }
}

void TPay_Form::confirm() {
    // The F8 shortcut calls this method without going through the button, so the disabled state of
    // a read-only record has to be tested here.
    if (!OkBtn->isEnabled()) return;
    // The edit left posts what it holds; a check that refused it keeps the dialog as it is.
    refusedOnLeave_ = false;
    // Moving the focus ends the current edit at once, which runs leaveEdit and may set
    // refusedOnLeave_. The flag must therefore be cleared before this line and tested after it.
    OkBtn->setFocus();
    if (refusedOnLeave_ || !readDates()) return;
    take();
    if (!logic_.confirm()) {
        showState();
        // The field that logic_ refused decides which edit gets the focus; a field not listed here
        // leads to Amt_Cash. The state is shown first, so that isEnabled below is up to date.
        const QString f = logic_.refusedField();
        QLineEdit* e = f == u"CASH_ACC" ? Cash_Acc : f == u"BANK_ACC" ? Bank_Acc : f == u"CHK_NO" ? Chk_No
                       : f == u"END_DD" ? End_DD : f == u"BANK_NO" ? Bank_No : Amt_Cash;
        if (e->isEnabled()) e->setFocus();
        return;
    }
    accept();
}

// Checks the dates without storing them; take does that afterwards. The first date that cannot be
// read ends the check, and its caption tells readDate which one is meant.
bool TPay_Form::readDates() {
    QDate d;
    if (logic_.datesShown() && !DateRow->isHidden()) {
        if (!Pay_DD->readDate(LoadFormResourceStr(ctx_, QStringLiteral("ORVEA"), 10610), &d)) return false;
        if (!Chk_DD->readDate(LoadFormResourceStr(ctx_, QStringLiteral("ORVEA"), 10611), &d)) return false;
    }
    // A disabled due date is not checked, so a method without a note can be confirmed whatever
    // that edit holds.
    return !End_DD->isEnabled() || End_DD->readDate(text(ctx_, kDue), &d);
}

// Closes the dialog and opens the program of the note. The number is read first, while the edit
// still holds it. With changes pending the user chooses to confirm them or drop them; without
// changes the dialog is simply cancelled.
void TPay_Form::openNote() {
    take();
    const QString no = Chk_No->text().trimmed();
    if (logic_.changed()) {
        if (MessageDlg(invpay(ctx_, 15004), MsgDlgType::Confirmation, mbYes | mbNo) == mrYes) {
            confirm();
            if (result() != QDialog::Accepted) return;  // refused: the dialog stays, nothing opens
        } else {
            reject();
        }
    } else {
        reject();
    }
    RunMenuProgram(ctx_, logic_.noteProgram(), no);
}

bool TPay_Form::run(PayParams& rec) {
    setResult(0);
    // Opening comes before the rest, because the captions below and the remembered note number and
    // due date are read from the opened record.
    logic_.open(rec);
    noteOnEntry_ = logic_.entry("CHK_NO");
    dueOnEntry_ = logic_.noteDue();
    // Captions by side.
    for (int i = 1; i <= 6; ++i) Methods->button(i)->setText(logic_.methodCaption(i));
    DaysLabel->setText(logic_.deliveryDaysLabel());
    if (NoteBankLabel) NoteBankLabel->setText(logic_.noteBankLabel());
    // The lookups offer the accounts of the line's currency.
    const auto accounts = [&](const char* type) {
        return rec.CurId.trimmed().isEmpty()
                   ? Sql(QStringLiteral("(BACC_TYPE = ?) AND ((CURID = '') OR (CURID IS NULL))"), {QLatin1String(type)})
                   : Sql(QStringLiteral("(BACC_TYPE = ?) AND (CURID = ?)"), {QLatin1String(type), rec.CurId.trimmed()});
    };
    CashLookup->condition = accounts("2");
    BankLookup->condition = accounts("1");
    NoteAccountLookup->condition = accounts("1");
    // Receivable notes look up a bank in BANK, the others an account in BACC, using the condition
    // set just above.
    Amounts->lookup(Bank_No, rec.Receivable ? NoteBankLookup : NoteAccountLookup);
    OkBtn->setEnabled(!rec.ReadOnly);
    if (ctx_.record.ShowExtras == 0) {
        // The trade terms are not offered: the methods go and the dialog closes up.
        UpperBevel->hide();
        adjustSize();
    }
    showState();
    // Cancelling returns before writeBack, so the entries are not copied into the record.
    if (exec() != QDialog::Accepted) return false;
    logic_.writeBack(rec);
    return true;
}

// Builds a new dialog for each call, so no entries carry over from one record to the next. Gives
// true only when the user confirmed.
bool RunPayMethodDialog(CompanyContext& ctx, QWidget* owner, PayParams& rec) {
    TPay_Form dialog(ctx, owner);
    return dialog.run(rec);
}

}  // namespace qen
