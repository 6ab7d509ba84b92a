/*
 * Enters, saves and undoes a transfer between bank accounts of two companies. TQENDIForm keeps the
 * paying and the receiving side as parallel widgets indexed by side; takeEntry copies them into a
 * GroupTransfer object, which checks, numbers, executes and undoes the transfer, and showNumbers
 * brings its numbers and remarks back. A change of company passes through chooseCompany, which
 * refreshes lookups, currencies and previews in that order. Saving needs a readable date, a passed
 * checkEntry and then a check of both companies' users in TQENDI1Form; undoing asks for that check
 * only for a half this window did not write.
 */
#include "bank/ui/QenDI.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "Busy.h"
#include "Edits.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "common/Formats.h"
#include "Edition.h"

namespace qen {

namespace {

using S = GroupTransfer::Side;
constexpr S kOut = GroupTransfer::Out;
constexpr S kIn = GroupTransfer::In;
// Parts the company number from the user in the combo items of the check dialog; OkBtnClick splits
// at it, so both places must use the same text.
const QString kSeparator = QStringLiteral("  ");

QString sidePrefix(S s) { return s == kOut ? QStringLiteral("Out") : QStringLiteral("In"); }

template <typename W>
W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

}  // namespace

// ---------------------------------------------------------------- user check

TQENDI1Form::TQENDI1Form(CompanyContext& ctx, GroupTransfer& transfer, QWidget* parent)
    : MForm(ctx, parent), transfer_(transfer) {
    FormRcID = QStringLiteral("QENDI");
    setObjectName(QStringLiteral("TQENDI1Form"));
    setWindowFlag(Qt::Dialog);
    setWindowTitle(LoadFormStr(12000));
    auto* grid = new QGridLayout;
    for (S s : {kOut, kIn}) {
        UserCombo[s] = named(new QComboBox(this), sidePrefix(s) + QStringLiteral("UserCombo"));
        PasswordEdit[s] = named(new QLineEdit(this), sidePrefix(s) + QStringLiteral("PasswordEdit"));
        PasswordEdit[s]->setEchoMode(QLineEdit::Password);
        const QString compNo = transfer.companyNo(s);
        CompanyContext* c = transfer.company(s);
        if (c) {
            QSqlQuery q = Database::exec(UsersDatabase(*c), Sql(QStringLiteral("SELECT USR FROM PSWD WHERE COMPNO = ? ORDER BY USR"), {compNo}));
            while (q.next()) UserCombo[s]->addItem(compNo + kSeparator + q.value(0).toString().trimmed());
        }
        const int row = s == kOut ? 0 : 2;
        grid->addWidget(new QLabel(LoadFormStr(s == kOut ? 12001 : 12002), this), row, 0);
        grid->addWidget(UserCombo[s], row, 1);
        grid->addWidget(new QLabel(LoadFormStr(12003), this), row + 1, 0);
        grid->addWidget(PasswordEdit[s], row + 1, 1);
    }
    OkBtn = named(new QPushButton(LoadFormStr(12004), this), QStringLiteral("OkBtn"));
    CancelBtn = named(new QPushButton(LoadFormStr(12005), this), QStringLiteral("CancelBtn"));
    connect(OkBtn, &QPushButton::clicked, this, &TQENDI1Form::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TQENDI1Form::CancelBtnClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addLayout(buttons);
    resize(380, 170);
}

void TQENDI1Form::OkBtnClick() {
    // Takes what follows the first separator, so an item made of C1, two spaces and U7 gives U7;
    // an empty combo gives an empty user.
    auto user = [&](S s) { return UserCombo[s]->currentText().section(kSeparator, 1).trimmed(); };
    S failed = kOut;
    const int tag = transfer_.checkUsers(user(kOut), PasswordEdit[kOut]->text(), user(kIn), PasswordEdit[kIn]->text(), &failed);
    if (tag == 0) {
        setModalResult(mrOK);
        close();
        return;
    }
    // Only message 10066 has a place for a company number; every other failure is shown as 10056.
    QString text = LoadFormStr(tag == 10066 ? 10066 : 10056);
    if (tag == 10066) text = text.arg(transfer_.companyNo(failed));
    MessageDlg(text, MsgDlgType::Error, mbOK);
    PasswordEdit[failed]->setFocus();
}

void TQENDI1Form::CancelBtnClick() {
    setModalResult(mrCancel);
    close();
}

void TQENDI1Form::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() == Qt::NoModifier) {
        if (e->key() == Qt::Key_F8) return OkBtnClick();
        if (e->key() == Qt::Key_Escape) return CancelBtnClick();
    }
    MForm::keyPressEvent(e);
}

// ---------------------------------------------------------------- the transfer

TQENDIForm::TQENDIForm(CompanyContext& ctx, QWidget* parent)
    : MForm(ctx, parent), transfer_(std::make_unique<GroupTransfer>(ctx)) {
    FormRcID = QStringLiteral("QENDI");
    FormName = QStringLiteral("UDBC");
    setObjectName(QStringLiteral("TQENDIForm"));
    setWindowTitle(LoadFormStr(10000));

    DateEdit = named(new MDateEdit(ctx, this), QStringLiteral("DateEdit"));
    VoucherEdit = named(new QLineEdit(this), QStringLiteral("VoucherEdit"));
    AmountEdit = named(new MCurrencyEdit(this), QStringLiteral("AmountEdit"));
    AmountLabel = named(new QLabel(LoadFormStr(10003), this), QStringLiteral("AmountLabel"));
    CurrencyCombo = named(new QComboBox(this), QStringLiteral("CurrencyCombo"));
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(LoadFormStr(11001), this), 0, 0);
    top->addWidget(DateEdit, 0, 1);
    top->addWidget(new QLabel(LoadFormStr(11002), this), 0, 2);
    top->addWidget(VoucherEdit, 0, 3);
    top->addWidget(new QLabel(LoadFormStr(11004), this), 1, 0);
    top->addWidget(CurrencyCombo, 1, 1);
    top->addWidget(AmountLabel, 1, 2);
    top->addWidget(AmountEdit, 1, 3);

    auto* sides = new QHBoxLayout;
    for (S s : {kOut, kIn}) {
        const QString p = sidePrefix(s);
        SideWidgets& w = Side[s];
        auto* box = named(new QGroupBox(LoadFormStr(s == kOut ? 11005 : 11006), this), p + QStringLiteral("Box"));
        auto* g = new QGridLayout(box);
        int row = 0;
        auto add = [&](int caption, QWidget* edit) {
            g->addWidget(new QLabel(LoadFormStr(caption), box), row, 0);
            g->addWidget(edit, row++, 1);
        };
        w.company = named(new QComboBox(box), p + QStringLiteral("CompCombo"));
        w.bacc = named(new QLineEdit(box), p + QStringLiteral("BaccEdit"));
        w.dep = named(new QLineEdit(box), p + QStringLiteral("DepEdit"));
        w.sal = named(new QLineEdit(box), p + QStringLiteral("SalEdit"));
        w.acc = named(new QLineEdit(box), p + QStringLiteral("AccEdit"));
        w.remark = named(new QLineEdit(box), p + QStringLiteral("RemarkEdit"));
        w.remark->setMaxLength(100);
        w.number = named(new QLabel(box), p + QStringLiteral("NumberLabel"));
        add(11007, w.company);
        add(11008, w.bacc);
        add(11009, w.dep);
        add(11010, w.sal);
        add(11011, w.acc);
        if (s == kOut) {
            FeeEdit = named(new MCurrencyEdit(box), QStringLiteral("FeeEdit"));
            FeeAccEdit = named(new QLineEdit(box), QStringLiteral("FeeAccEdit"));
            add(11012, FeeEdit);
            add(11013, FeeAccEdit);
        }
        add(11014, w.remark);
        add(11015, w.number);
        sides->addWidget(box);

        // loading_ keeps index changes made by code from reopening companies while the window
        // fills itself.
        connect(w.company, &QComboBox::currentIndexChanged, this, [this, s] {
            if (!loading_) chooseCompany(s, false);
        });
        connect(w.bacc, &QLineEdit::editingFinished, this, [this, s] {
            leaveCode(Side[s].bacc, [this, s] { return transfer_->checkAccount(s); });
        });
        connect(w.dep, &QLineEdit::editingFinished, this, [this, s] {
            leaveCode(Side[s].dep, [this, s] { return transfer_->checkDepartment(s); });
            // Writes back the department held in the entry after the check, so a value changed
            // there shows in the field; after a refused code both are empty.
            Side[s].dep->setText(transfer_->entry[s].dep);
        });
        connect(w.sal, &QLineEdit::editingFinished, this, [this, s] {
            leaveCode(Side[s].sal, [this, s] { return transfer_->checkStaff(s); });
        });
        connect(w.acc, &QLineEdit::editingFinished, this, [this, s] {
            leaveCode(Side[s].acc, [this, s] { return transfer_->checkLedgerAccount(s, transfer_->entry[s].accNo); });
        });
    }
    connect(FeeAccEdit, &QLineEdit::editingFinished, this, [this] {
        leaveCode(FeeAccEdit, [this] { return transfer_->checkLedgerAccount(kOut, transfer_->feeAccNo); });
    });
    connect(DateEdit, &QLineEdit::editingFinished, this, [this] {
        QDate typed;
        // A date that cannot be read stops here, and one read as no valid date becomes today.
        // takeEntry then hands the date over before the currencies and the preview numbers are
        // asked for, and showNumbers comes last to display the result.
        if (!DateEdit->readDate(LoadFormStr(11001), &typed)) return;
        if (!typed.isValid()) DateEdit->setDate(QDate::currentDate());
        takeEntry();
        loadCurrencies();
        transfer_->previewNumbers();
        showNumbers();
    });
    connect(CurrencyCombo, &QComboBox::currentIndexChanged, this, [this] {
        const QString cur = CurrencyCombo->currentText().trimmed();
        AmountLabel->setText(cur.isEmpty() ? LoadFormStr(10003) : cur);
        CompanyContext* out = transfer_->company(kOut);
        // Decimals are 2 without a paying company, otherwise AmtPoint for the blank currency and
        // ForeignAmtPoint for a named one. Amounts already typed are rounded to the new places, so
        // going from 2 places to 0 turns 10.25 into 10.
        const int places = !out ? 2 : cur.isEmpty() ? out->record.AmtPoint : out->record.ForeignAmtPoint;
        for (MCurrencyEdit* e : {AmountEdit, FeeEdit}) {
            e->setDisplayFormat(NumberDisplayFormat(places));
            e->setValue(e->value().round(places));
        }
    });
    for (MCurrencyEdit* e : {AmountEdit, FeeEdit})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            // The places are counted from the display format, so they follow the currency last
            // chosen: 0.00 has 4 characters with the dot at 1, giving 4 - 1 - 1 = 2. Without a dot
            // the value is rounded to a whole number.
            const QString f = e->displayFormat();
            const int dot = f.indexOf(u'.');
            e->setValue(e->value().round(dot < 0 ? 0 : int(f.size() - dot - 1)));
        });

    NewBtn = named(new QPushButton(LoadFormStr(11016), this), QStringLiteral("NewBtn"));
    DeleteBtn = named(new QPushButton(LoadFormStr(11017), this), QStringLiteral("DeleteBtn"));
    SaveBtn = named(new QPushButton(LoadFormStr(11018), this), QStringLiteral("SaveBtn"));
    ExitBtn = named(new QPushButton(LoadFormStr(11019), this), QStringLiteral("ExitBtn"));
    connect(NewBtn, &QPushButton::clicked, this, &TQENDIForm::NewBtnClick);
    connect(DeleteBtn, &QPushButton::clicked, this, &TQENDIForm::DeleteBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TQENDIForm::SaveBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &TQENDIForm::ExitBtnClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {NewBtn, DeleteBtn, SaveBtn, ExitBtn}) buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(sides);
    v->addLayout(buttons);
    resize(720, 420);

    // Opening: every company to pay from, every other one to pay into; no message yet.
    Side[kOut].company->addItems(transfer_->companies());
    NewBtnClick();
    loading_ = false;
    DateEdit->setFocus();
}

// The lookups read through the companies' connections: they go before the companies do.
TQENDIForm::~TQENDIForm() {
    // As children of the window the lookups would otherwise be deleted by the base class
    // destructor, which runs after the members, transfer_ among them, are gone.
    for (MQueryWindow* w : lookups_) delete w;
}

// Refreshes all that depends on the pair of companies. A new paying company also rebuilds the
// receiving list, which can switch the receiving company, so on is worked out only after that.
// takeEntry follows loadCurrencies so that the transfer gets the currency really selected. quiet
// silences the messages here, while fillInList goes by loading_.
void TQENDIForm::chooseCompany(S side, bool quiet) {
    const bool opened = transfer_->openCompany(side, Side[side].company->currentText());
    if (!opened && !quiet) {
        MessageDlg(LoadFormStr(10062), MsgDlgType::Information, mbOK);
        Side[side].company->setFocus();
    }
    if (side == kOut) fillInList();
    const bool on = transfer_->company(kOut) && transfer_->company(kIn);
    makeLookups();
    enableEntry(on);
    if (on) loadCurrencies();
    takeEntry();
    transfer_->previewNumbers();
    // A half of an earlier transfer between the two that stands without its other half is offered
    // to the undo.
    if (on && transfer_->findUnpaired()) {
        // enableEntry runs again because the Delete button depends on unpaired(), which
        // findUnpaired has just settled.
        enableEntry(on);
        const S alone = transfer_->unpairedSide();
        if (!quiet)
            MessageDlg(LoadFormStr(10069).arg(transfer_->unpaired().no[alone], transfer_->companyNo(alone)),
                       MsgDlgType::Information, mbOK);
    }
    showNumbers();
}

// The receiving list holds every company but the paying one; its choice stays when it can.
void TQENDIForm::fillInList() {
    // With companies A, B and C and A paying, the list is B and C. If C was receiving and B now
    // pays, the list is A and C, and C stays; if B itself was receiving, it is not found and max
    // turns -1 into 0, choosing A.
    QComboBox* in = Side[kIn].company;
    const QString out = Side[kOut].company->currentText();
    const QString kept = in->currentText();
    QStringList others = transfer_->companies();
    others.removeAll(out);
    {
        const QSignalBlocker block(in);
        in->clear();
        in->addItems(others);
        in->setCurrentIndex(std::max(0, int(others.indexOf(kept))));
    }
    const QString chosen = in->currentText();
    // The signals were blocked, so a changed choice must be opened here; a receiving company that
    // is already open and still chosen is left as it is.
    if (chosen != transfer_->companyNo(kIn) || !transfer_->company(kIn)) {
        const bool opened = transfer_->openCompany(kIn, chosen);
        if (!opened && !loading_) MessageDlg(LoadFormStr(10062), MsgDlgType::Information, mbOK);
    }
}

// The company combos are left out, so another pair can be chosen when one of them fails to open.
// Save is off while a written transfer exists; Delete needs something to undo, either that
// transfer or a lone half.
void TQENDIForm::enableEntry(bool on) {
    QList<QWidget*> fields{DateEdit, VoucherEdit, AmountEdit, CurrencyCombo, FeeEdit, FeeAccEdit};
    for (const SideWidgets& w : Side) fields << w.bacc << w.dep << w.sal << w.acc << w.remark;
    for (QWidget* f : fields) f->setEnabled(on);
    NewBtn->setEnabled(on);
    SaveBtn->setEnabled(on && !transfer_->written().exists());
    DeleteBtn->setEnabled(on && (transfer_->written().exists() || transfer_->unpaired().exists()));
}

void TQENDIForm::loadCurrencies() {
    const QString kept = CurrencyCombo->currentText();
    {
        const QSignalBlocker block(CurrencyCombo);
        CurrencyCombo->clear();
        CurrencyCombo->addItem(QStringLiteral("    "));
        for (const GroupTransfer::Currency& c : transfer_->commonCurrencies()) CurrencyCombo->addItem(c.curId);
        // Filling the combo selects its first item, so the index is put to -1 while signals are
        // blocked. The choice made below is then a change each time and runs the currency handler,
        // which sets the label and the decimals even when the blank item is chosen again.
        CurrencyCombo->setCurrentIndex(-1);
    }
    const int keep = kept.trimmed().isEmpty() ? -1 : CurrencyCombo->findText(kept);
    CurrencyCombo->setCurrentIndex(keep < 0 ? 0 : keep);
}

void TQENDIForm::makeLookups() {
    // Each lookup is bound to the company context it was made with, so a change of company calls
    // for new ones.
    for (MQueryWindow* w : lookups_) delete w;
    lookups_.clear();
    auto lookup = [&](S s, QLineEdit* edit, const char* table, const char* field, bool ledger) {
        CompanyContext* c = transfer_->company(s);
        if (!c) return;
        auto* w = new MQueryWindow(*c, c->orvDataName(), QString::fromLatin1(table), QString::fromLatin1(field),
                                   QStringLiteral("NAME"), this);
        if (ledger) w->condition = Sql(QStringLiteral("CLS = '0'"));
        w->attachTo(edit);
        lookups_.push_back(w);
    };
    for (S s : {kOut, kIn}) {
        lookup(s, Side[s].bacc, "BACC", "BACC_NO", false);
        lookup(s, Side[s].dep, "DEPT", "DEP", false);
        lookup(s, Side[s].sal, "SALM", "SAL_NO", false);
        lookup(s, Side[s].acc, "ACCN", "ACC_NO", true);
    }
    lookup(kOut, FeeAccEdit, "ACCN", "ACC_NO", true);
}

// check returns 0 or the number of the message to show. The first takeEntry gives it the typed
// code; the second, after the clear, keeps the refused code from staying in the transfer.
void TQENDIForm::leaveCode(QLineEdit* edit, const std::function<int()>& check) {
    takeEntry();
    const int tag = check();
    if (tag == 0) return;
    MessageDlg(LoadFormStr(tag), MsgDlgType::Information, mbOK);
    edit->clear();
    takeEntry();
}

void TQENDIForm::takeEntry() {
    GroupTransfer& t = *transfer_;
    t.date = DateEdit->date();
    t.voucherText = VoucherEdit->text().trimmed();
    t.amount = AmountEdit->value();
    t.fee = FeeEdit->value();
    t.curId = CurrencyCombo->currentText().trimmed();
    t.feeAccNo = FeeAccEdit->text().trimmed();
    for (S s : {kOut, kIn}) {
        GroupTransfer::SideEntry& e = t.entry[s];
        e.baccNo = Side[s].bacc->text().trimmed();
        e.dep = Side[s].dep->text().trimmed();
        e.salNo = Side[s].sal->text().trimmed();
        e.accNo = Side[s].acc->text().trimmed();
        e.remark = Side[s].remark->text().trimmed();
    }
}

void TQENDIForm::showNumbers() {
    // A written transfer comes first, then a lone half that was found; without either, the
    // previewed numbers are shown. The remarks come from the entry, so takeEntry must have run
    // before, or typed remarks are overwritten.
    const GroupTransfer::Written& w = transfer_->written().exists() ? transfer_->written() : transfer_->unpaired();
    for (S s : {kOut, kIn}) {
        Side[s].number->setText(w.exists() ? w.no[s] : transfer_->previewed[s]);
        Side[s].remark->setText(transfer_->entry[s].remark);
    }
}

// Maps a field name from checkEntry to its widget. Shared fields are matched first; then OutBacc
// loses three characters and InBacc two, both giving Bacc. A name that fits no field leads to the
// company combo of its side, which is the paying one unless the name begins with In.
QWidget* TQENDIForm::fieldWidget(const QString& field) const {
    if (field == u"Amount") return AmountEdit;
    if (field == u"FeeAcc") return FeeAccEdit;
    if (field == u"Cur") return CurrencyCombo;
    if (field.endsWith(u"Date")) return DateEdit;
    const S s = field.startsWith(u"In") ? kIn : kOut;
    const QString f = field.mid(s == kIn ? 2 : 3);
    if (f == u"Bacc") return Side[s].bacc;
    if (f == u"Dep") return Side[s].dep;
    if (f == u"Sal") return Side[s].sal;
    if (f == u"Acc") return Side[s].acc;
    return Side[s].company;
}

void TQENDIForm::focusField(const QString& field) {
    if (QWidget* w = fieldWidget(field)) w->setFocus();
}

void TQENDIForm::NewBtnClick() {
    transfer_->clearEntry();
    const bool wasLoading = loading_;
    // While loading_ is set, fillInList opens the receiving company without a message. The old
    // value is kept and put back, because the constructor calls this with its own loading still
    // going on.
    loading_ = true;
    {
        const QSignalBlocker block(Side[kOut].company);
        Side[kOut].company->setCurrentIndex(0);
    }
    for (QLineEdit* e : {static_cast<QLineEdit*>(VoucherEdit), FeeAccEdit}) e->clear();
    for (const SideWidgets& w : Side)
        for (QLineEdit* e : {w.bacc, w.dep, w.sal, w.acc, w.remark}) e->clear();
    AmountEdit->setValue(Decimal());
    FeeEdit->setValue(Decimal());
    DateEdit->setDate(QDate::currentDate());
    {
        const QSignalBlocker block(Side[kIn].company);
        Side[kIn].company->clear();
    }
    chooseCompany(kOut, wasLoading);
    loading_ = wasLoading;
}

void TQENDIForm::SaveBtnClick() {
    if (!SaveBtn->isEnabled()) return;
    if (QDate typed; !DateEdit->readDate(LoadFormStr(11001), &typed)) return;
    takeEntry();
    QString field;
    // The entry is checked before the users are asked, so passwords are typed only for an entry
    // that has passed.
    if (transfer_->checkEntry(&field) != 0) {
        focusField(field);
        return;
    }
    if (!userCheckPassed()) return;
    // Save is off while execute runs and comes back only if it fails, so a written transfer is not
    // saved a second time. A failure that leaves a lone half enables Delete for it.
    SaveBtn->setEnabled(false);
    bool done = false;
    {
        BusyCursor busy;
        done = transfer_->execute();
    }
    showNumbers();
    SaveBtn->setEnabled(!done);
    DeleteBtn->setEnabled(done || transfer_->unpaired().exists());
}

bool TQENDIForm::userCheckPassed() {
    // The dialog is made anew for each check, so nothing typed stays for the next. runUserCheck,
    // when set, gives the answer in place of running it.
    TQENDI1Form check(ctx(), *transfer_, this);
    return runUserCheck ? runUserCheck(check) : check.run() == mrOK;
}

void TQENDIForm::DeleteBtnClick() {
    const bool alone = !transfer_->written().exists();
    if (!DeleteBtn->isEnabled() || (alone && !transfer_->unpaired().exists())) return;
    if (MessageDlg(LoadFormStr(10032), MsgDlgType::Confirmation, mbOK | mbCancel) != mrOK) return;
    // A half found alone was written by no user checked here: both companies' users are asked.
    if (alone && !transfer_->usersChecked() && !userCheckPassed()) return;
    bool done = false;
    {
        BusyCursor busy;
        done = transfer_->undo();
    }
    // A successful undo starts a new entry, which also looks again for a lone half; after a
    // failure the fields and buttons stay as they were.
    if (done) NewBtnClick();
}

void TQENDIForm::ExitBtnClick() {
    setModalResult(mrCancel);
    close();
}

void TQENDIForm::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() == Qt::NoModifier) {
        QPushButton* b = nullptr;
        switch (e->key()) {
            case Qt::Key_F2: b = NewBtn; break;
            case Qt::Key_F4: b = DeleteBtn; break;
            case Qt::Key_F8: b = SaveBtn; break;
            case Qt::Key_Escape: b = ExitBtn; break;
            default: break;
        }
        if (b) {
            if (b->isEnabled()) b->click();
            return;
        }
    }
    MForm::keyPressEvent(e);
}

}  // namespace qen
