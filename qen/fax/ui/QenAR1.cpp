/*
 * Shows one advice of the shared table as a form and writes edits back to that table. The head
 * panel's edits are bound to their fields. The kind and the remark are not, so takeKind and
 * takeRemark store them, and showRecord reads them back, with the currency and the names beside
 * the codes, whenever the record or its state changes. Values kept on entering the date, number
 * and customer are handed to the checks on leaving. The lookups come from MakeFaxLookups, which
 * the grid window uses as well.
 */
#include "fax/ui/QenAR1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "common/Formats.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/EditHook.h"
#include "fax/FaxAdvices.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

// Each call makes new lookup windows owned by the parent, so a caller can set conditions on its
// own set without touching another's. Captions come from three consecutive strings, such as 10105
// for the title of the customers and 10106 and 10107 for their columns.
FaxLookups MakeFaxLookups(FaxAdvices& advices, QWidget* parent) {
    CompanyContext& ctx = advices.ctx;
    const auto texts = [&](int first) { return QStringList{advices.text(first + 1), advices.text(first + 2)}; };
    const auto make = [&](const char* name, const char* table, const char* key, int captions) {
        auto* w = new MQueryWindow(ctx, ctx.orvDataName(), F(table), F(key), F("NAME"), parent);
        w->setObjectName(F(name));
        w->caption = advices.text(captions);
        w->columnCaptions = texts(captions);
        return w;
    };
    FaxLookups l{make("CusQWin", "CUST", "CUS_NO", 10105), make("IDXQWin", "INDX", "IDX_NO", 10102),
                 make("Bacc_Win", "BACC", "BACC_NO", 11022)};
    l.customers->editProgram = F("EA");
    l.banks->editProgram = F("EMB");
    return l;
}

TQenAR1Form::TQenAR1Form(FaxAdvices& advices, QWidget* owner) : QDialog(owner), advices_(advices) {
    setObjectName(F("TQenAR1Form"));
    setWindowTitle(advices.text(10100));
    CompanyContext& ctx = advices.ctx;
    DataSet& t = advices.table;
    const FaxLookups lookups = MakeFaxLookups(advices, this);
    CusQWin = lookups.customers, IDXQWin = lookups.items, Bacc_Win = lookups.banks;

    panel_ = new HeadPanel(ctx, &t, 2, this);
    PFAX_DD = panel_->date(F("FAX_DD"), advices.text(10001));
    PFAX_ID = panel_->text(F("FAX_ID"), advices.text(10002));
    PCus_No = panel_->text(F("CUS_NO"), advices.text(10003));
    Cus_Lab = panel_->display(advices.text(10019));
    PAmt = panel_->amount(F("AMT"), advices.text(10007));
    PAmtn = panel_->amount(F("AMTN"), advices.text(10008));
    PBACC_NO = panel_->text(F("BACC_NO"), advices.text(10009));
    BACC_Lab = panel_->display(advices.text(10020));
    PPrd_No = panel_->text(F("IDX_NO"), advices.text(10010));
    PRD_Lab = panel_->display(advices.text(10021));
    const std::pair<QWidget*, const char*> names[] = {{PFAX_DD, "PFAX_DD"},   {PFAX_ID, "PFAX_ID"}, {PCus_No, "PCus_No"},
                                                      {Cus_Lab, "Cus_Lab"},   {PAmt, "PAmt"},       {PAmtn, "PAmtn"},
                                                      {PBACC_NO, "PBACC_NO"}, {BACC_Lab, "BACC_Lab"}, {PPrd_No, "PPrd_No"},
                                                      {PRD_Lab, "PRD_Lab"}};
    for (const auto& [w, name] : names) w->setObjectName(F(name));
    CusQWin->attachTo(PCus_No, Cus_Lab);
    Bacc_Win->attachTo(PBACC_NO, BACC_Lab);
    IDXQWin->attachTo(PPrd_No, PRD_Lab);
    // The lookups' conditions follow the advice's date and currency at each search.
    new EditHook(PCus_No, [this] { customerOnEntry_ = advices_.table.asString(F("CUS_NO")); },
                 [this] { CusQWin->condition = advices_.customerLookupCondition(); });
    new EditHook(PBACC_NO, {}, [this] { Bacc_Win->condition = advices_.bankLookupCondition(); });
    new EditHook(PFAX_DD, [this] { dateOnEntry_ = advices_.table.asDateTime(F("FAX_DD")).date(); });
    new EditHook(PFAX_ID, [this] { numberOnEntry_ = advices_.table.asString(F("FAX_ID")); });

    OnLeave(PFAX_DD, [this] { return advices_.leaveDate(dateOnEntry_); });
    connect(PFAX_ID, &QLineEdit::editingFinished, this, [this] {
        // editingFinished comes on Enter and again on losing the focus. Renewing the kept number
        // after a successful move makes the second call start from the advice now shown.
        if (advices_.moveToNumber(PFAX_ID->text(), numberOnEntry_)) numberOnEntry_ = advices_.table.asString(F("FAX_ID"));
    });
    OnLeave(PCus_No, [this] {
        // Opening the lookup takes the focus from this edit and can run this handler again; the
        // flag lets that inner call pass.
        if (choosing_) return true;
        if (advices_.leaveCustomer(customerOnEntry_)) {
            customerOnEntry_ = advices_.table.asString(F("CUS_NO"));
            showRecord();
            return true;
        }
        // A customer that cannot be used: the lookup is offered; cancelled, the customer the
        // advice had comes back.
        choosing_ = true;
        CusQWin->condition = advices_.customerLookupCondition();
        const auto chosen = CusQWin->choose();
        choosing_ = false;
        const QString cus = chosen ? chosen->trimmed() : QString();
        // Entering with A1, typing a refused X9 and choosing B2 stores B2, checks it against A1
        // and then keeps B2 as the entry value. Cancelling, or choosing a blank code, stores A1
        // again.
        advices_.table.setValue(F("CUS_NO"), cus.isEmpty() ? customerOnEntry_.trimmed() : cus);
        if (!cus.isEmpty() && advices_.leaveCustomer(customerOnEntry_)) customerOnEntry_ = cus;
        PCus_No->setText(advices_.table.asString(F("CUS_NO")).trimmed());
        showRecord();
        return false;
    });
    for (QLineEdit* e : {PBACC_NO, PPrd_No, PAmt, PAmtn})
        connect(e, &QLineEdit::editingFinished, this, [this] { showRecord(); });
    // An unknown item class or bank account is told once when its edit is left.
    const auto check = [this](QLineEdit* e, const char* field, QString* told) {
        connect(e, &QLineEdit::editingFinished, this, [this, e, field, told] {
            // The text is noted before the check, so a second finish of the same edit, by Enter
            // and then focus loss or by a message taking the focus, does not repeat it. An edit
            // that is still empty the first time is not checked.
            if (e->text().trimmed() == *told) return;
            *told = e->text().trimmed();
            advices_.checkCode(F(field));
        });
    };
    check(PPrd_No, "IDX_NO", &itemChecked_);
    check(PBACC_NO, "BACC_NO", &bankChecked_);

    auto* more = new QGridLayout;
    const auto caption = [&](int n, int row) {
        auto* l = new QLabel(advices.text(n), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        more->addWidget(l, row, 0);
        return l;
    };
    caption(10004, 0)->setBuddy(PRt_Knd = new QComboBox(this));
    PRt_Knd->setObjectName(F("PRt_Knd"));
    PRt_Knd->setEditable(true);
    PRt_Knd->lineEdit()->setMaxLength(6);
    more->addWidget(PRt_Knd, 0, 1);
    connect(PRt_Knd->lineEdit(), &QLineEdit::editingFinished, this, [this] { takeKind(); });
    connect(PRt_Knd, &QComboBox::activated, this, [this] { takeKind(); });
    caption(10006, 1);
    Cur_Lab = new QLineEdit(this);
    Cur_Lab->setObjectName(F("Cur_Lab"));
    Cur_Lab->setReadOnly(true);
    Cur_Lab->setFocusPolicy(Qt::NoFocus);
    Cur_IDBtn = new QPushButton(QStringLiteral("..."), this);
    Cur_IDBtn->setObjectName(F("Cur_IDBtn"));
    Cur_IDBtn->setToolTip(advices.text(10065));
    // Buttons in a dialog are auto-default, which would let Enter in an edit press this one.
    Cur_IDBtn->setAutoDefault(false);
    auto* cur = new QHBoxLayout;
    cur->addWidget(Cur_Lab, 1);
    cur->addWidget(Cur_IDBtn);
    more->addLayout(cur, 1, 1);
    connect(Cur_IDBtn, &QPushButton::clicked, this, [this] {
        advices_.chooseCurrency();
        showRecord();
    });
    caption(10011, 2)->setBuddy(PRem = new QPlainTextEdit(this));
    PRem->setObjectName(F("PRem"));
    PRem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes to the next control instead of into the remark.
    PRem->setTabChangesFocus(true);
    PRem->setMaximumHeight(72);
    // QPlainTextEdit has no editingFinished signal, so the remark is taken by watching its focus
    // leave.
    PRem->installEventFilter(this);
    more->addWidget(PRem, 2, 1);
    Cls_IDCHK = new QCheckBox(advices.text(10012), this);
    Cls_IDCHK->setObjectName(F("Cls_IDCHK"));
    Cls_IDCHK->setEnabled(false);
    more->addWidget(Cls_IDCHK, 3, 1);
    Chk_ManBtn = new QPushButton(advices.text(10101), this);
    Chk_ManBtn->setObjectName(F("Chk_ManBtn"));
    Chk_ManBtn->setAutoDefault(false);
    more->addWidget(Chk_ManBtn, 4, 1, Qt::AlignLeft);
    connect(Chk_ManBtn, &QPushButton::clicked, this, [this] {
        DataSet& t = advices_.table;
        // Without a record, or when the date warning returns true, the approval information does
        // not open.
        if (t.isEmpty() || WarnDateBeforeClose(advices_.ctx, t.asDateTime(F("FAX_DD")).date())) return;
        ShowBillOtherInfo(advices_.ctx, this, advices_.key, QString(), QString());
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel_);
    layout->addLayout(more);
    // The kind and the remark sit outside the panel, so the tab order is joined by hand: customer,
    // kind, amount, and later item class, remark.
    QWidget::setTabOrder(PCus_No, PRt_Knd);
    QWidget::setTabOrder(PRt_Knd, PAmt);
    QWidget::setTabOrder(PPrd_No, PRem);
    connect(&t, &DataSet::currentChanged, this, [this] { showRecord(); });
    // Posting or cancelling can leave the record where it is yet change what may be edited, so the
    // state signal is needed too.
    connect(&t, &DataSet::stateChanged, this, [this] { showRecord(); });
    fillKindList();
}

// QDialog's destructor hides the dialog, which takes the focus from its edit and finishes the
// edit's editing: by then this dialog's members are gone, so nothing of its edits may run.
TQenAR1Form::~TQenAR1Form() {
    for (QWidget* w : findChildren<QWidget*>()) w->blockSignals(true);
}

void TQenAR1Form::fillKindList() {
    PRt_Knd->clear();
    PRt_Knd->addItems(advices_.storedKinds());
}

// Adds a kind saved after the list was filled. findText matches the exact text with its case, so
// tt and TT are two entries; a blank kind is not added.
void TQenAR1Form::addKind(const QString& kind) {
    const QString k = kind.trimmed();
    if (!k.isEmpty() && PRt_Knd->findText(k) < 0) PRt_Knd->addItem(k);
}

void TQenAR1Form::takeKind() {
    DataSet& t = advices_.table;
    const QString k = PRt_Knd->currentText().trimmed();
    // An empty table still takes a value while its first record is being inserted. An unchanged
    // kind is not written, so merely leaving the box does not start an edit.
    if ((t.isEmpty() && !t.isEditing()) || k == t.asString(F("RT_KND")).trimmed()) return;
    t.setValue(F("RT_KND"), k);
}

void TQenAR1Form::takeRemark() {
    DataSet& t = advices_.table;
    // The edit has no length limit of its own: of 130 characters the first 100 are kept. Unlike
    // the kind, spaces at the ends are preserved.
    const QString r = PRem->toPlainText().left(100);
    if ((t.isEmpty() && !t.isEditing()) || r == t.asString(F("REM"))) return;
    t.setValue(F("REM"), r);
}

bool TQenAR1Form::eventFilter(QObject* o, QEvent* e) {
    if (o == PRem && e->type() == QEvent::FocusOut) takeRemark();
    return QDialog::eventFilter(o, e);
}

void TQenAR1Form::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    panel_->refresh();
    showRecord();
}

void TQenAR1Form::showRecord() {
    DataSet& t = advices_.table;
    // True as well for a first record being inserted into an empty table. Without a record the
    // texts read through s are blank.
    const bool has = !t.isEmpty() || t.isEditing();
    const auto s = [&](const char* f) { return has ? t.asString(F(f)).trimmed() : QString(); };
    Cus_Lab->setText(s("CUS_NO").isEmpty() ? QString() : CusQWin->detailOf(s("CUS_NO")));
    BACC_Lab->setText(s("BACC_NO").isEmpty() ? QString() : Bacc_Win->detailOf(s("BACC_NO")));
    PRD_Lab->setText(s("IDX_NO").isEmpty() ? QString() : IDXQWin->detailOf(s("IDX_NO")));
    Cur_Lab->setText(advices_.currencyText());
    // What is being typed is not overwritten: a state change during typing would otherwise put the
    // stored text back.
    if (!PRt_Knd->lineEdit()->hasFocus()) PRt_Knd->setEditText(s("RT_KND"));
    if (!PRem->hasFocus()) PRem->setPlainText(has ? t.asString(F("REM")) : QString());
    Cls_IDCHK->setChecked(s("CLS_ID") == u"T");
    const bool approved = !s("CHK_MAN").isEmpty();
    // An advice being inserted is not stored yet, so its approval cannot be opened.
    Chk_ManBtn->setEnabled(has && t.state() != DataSetState::Insert);
    Chk_ManBtn->setProperty("picture", approved ? QStringLiteral("CHECK") : QStringLiteral("UNCHECK"));
    Chk_ManBtn->setText(advices_.text(10101) + (approved ? QStringLiteral(" ✓") : QStringLiteral(" ✗")));
    // An advice this user may not change is shown, not edited.
    const bool readOnly = advices_.readOnly() && t.state() != DataSetState::Insert;
    // PFAX_ID is not in the list: it also serves to move to another advice, so it stays open for
    // typing. The cast gives the list a single element type.
    for (QLineEdit* e : {static_cast<QLineEdit*>(PFAX_DD), PCus_No, PAmt, PAmtn, PBACC_NO, PPrd_No}) e->setReadOnly(readOnly);
    PRt_Knd->setEnabled(!readOnly);
    PRem->setReadOnly(readOnly);
    Cur_IDBtn->setEnabled(!readOnly && has);
}

}  // namespace qen
