/*
 * Edits one tax invoice in a modal window whose rules live in TaxInvoiceEditor. A call enters at
 * OpenBillInvoice(), which finds or makes the window, has prepare() load the record and build the
 * fields, and runs showModal() until finish() or closeEvent() ends its event loop. Leaving a field
 * calls the editor, and the window then shows the editor's state again. Confirming or leaving
 * first writes pending fields through writePending(); a refused number or book sets
 * numberRefused_, which keeps the window open. The flag leaving_ stops one leaving check from
 * starting inside another.
 */
#include "common/ui/InvNoForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "CompanyContext.h"
#include "Database.h"
#include "Prompt.h"
#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "common/Formats.h"
#include "common/ui/InvNo1Form.h"
#include "common/ui/InvNo2Form.h"
#include "MHBKey.h"
#include "MQueryWindow.h"

namespace qen {

namespace {

// QPointer turns null when the window is destroyed, so findFor() then reports no window and a new
// one is made.
QPointer<TINV_NoForm> g_unowned;  // the window of callers without a bill window

QString inv(const CompanyContext& ctx, int number) { return LoadFormResourceStr(ctx, QStringLiteral("INV_NO"), number); }

// Runs a step of the window; a database error is told instead of ending the program.
template <class F>
void guarded(F&& step) {
    // A step that throws never assigns its result, so the value the caller preset decides: done =
    // false keeps the window open, and ok = true means a database error is not taken for a refused
    // number. Exceptions of other types pass through.
    try {
        step();
    } catch (const DbError& e) {
        MessageDlg(e.userText(), MsgDlgType::Error, mbOK);
    } catch (const DataSetError& e) {
        MessageDlg(QString::fromUtf8(e.what()), MsgDlgType::Error, mbOK);
    }
}

// A print caption: the text followed by the language's colon.
QString caption(const CompanyContext& ctx, int number) {
    // Language 2 gets an ASCII colon and a space, the others the full-width colon U+FF1A.
    return inv(ctx, number) + (ctx.language() == 2 ? QStringLiteral(": ") : QStringLiteral("\uFF1A"));
}

// The layout of the invoice print: the invoice's head, then the invoice as the one line.
ReportLayout invoiceLayout(CompanyContext& ctx, const QString& title) {
    ReportLayout l;
    l.name = QStringLiteral("INV_NO");
    l.pageHeader = ReportBand({ReportItem::text(title).bolded(14).aligned(Qt::AlignHCenter)});
    l.groupHeader = ReportBand({ReportItem::value(caption(ctx, 10011), QStringLiteral("INV_ID")),
                                ReportItem::value(caption(ctx, 10012), QStringLiteral("INV_NO")),
                                ReportItem::value(caption(ctx, 10013), QStringLiteral("INV_DD")),
                                ReportItem::value(caption(ctx, 10014), QStringLiteral("INV_YM")),
                                ReportItem::value(caption(ctx, 10071), QStringLiteral("CHK_CODE")),
                                ReportItem::value(caption(ctx, 10072), QStringLiteral("METH_ID")),
                                ReportItem::value(caption(ctx, 10021), QStringLiteral("UNI_NO_BUY")),
                                ReportItem::value(caption(ctx, 10022), QStringLiteral("TITLE_BUY")).spanning(2),
                                ReportItem::value(caption(ctx, 10023), QStringLiteral("UNI_NO_PAY")),
                                ReportItem::value(caption(ctx, 10024), QStringLiteral("TITLE_PAY")).spanning(2)},
                               3);
    // The column heads reuse texts of the group header without the colon: 10012 goes through
    // caption() there and stands bare here.
    l.columns = {ReportColumn::text(inv(ctx, 10012), QStringLiteral("INV_NO"), 14),
                 ReportColumn::text(inv(ctx, 10013), QStringLiteral("INV_DD"), 10),
                 ReportColumn::text(inv(ctx, 10033), QStringLiteral("TAX_ID1"), 6),
                 ReportColumn::number(inv(ctx, 10032), QStringLiteral("AMT"), 12, CurrencyEditFormat(ctx, QStringLiteral("AMT"))).summed(),
                 ReportColumn::number(inv(ctx, 10035), QStringLiteral("TAX"), 10).summed()};
    l.sumCaption = inv(ctx, 10041);
    return l;
}

// The key is only written on the button; keyPressEvent() makes it work. As the button takes no
// focus, a click leaves the current edit without a focus loss, which is why the click handlers
// that need the typed text call writePending().
QPushButton* button(QWidget* parent, const QString& caption, const QString& key, QHBoxLayout* row) {
    auto* b = new QPushButton(caption + QStringLiteral(" (") + key + QLatin1Char(')'), parent);
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
}

// A line edit turns read-only, so its text can still be selected and copied; other widgets are
// disabled. A null widget is ignored, since the cast of null gives null.
void setEditable(QWidget* w, bool on) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(!on);
    else if (w) w->setEnabled(on);
}

}  // namespace

// The editor is built on *work_, so work_ has to stay declared before editor_: members are
// initialised in the order of their declaration.
TINV_NoForm::TINV_NoForm(CompanyContext& ctx, QWidget* owner)
    : MForm(ctx, owner), work_(std::make_unique<TaxInvoiceWorkSet>(ctx)),
      editor_(std::make_unique<TaxInvoiceEditor>(ctx, *work_)), print_(ctx, this) {
    setObjectName(QStringLiteral("TINV_NoForm"));
    FormRcID = QStringLiteral("INV_NO");
    RptFileName = QStringLiteral("INV_NO");
    setWindowFlags(Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);

    auto* main = new QVBoxLayout(this);
    // The holder keeps the panel's place in the layout, so buildPanel() can replace Head without
    // touching the rest of the window.
    panelHolder_ = new QWidget(this);
    new QVBoxLayout(panelHolder_);
    panelHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    main->addWidget(panelHolder_);
    Totallabel = new QLabel(this);
    Totallabel->setObjectName(QStringLiteral("Totallabel"));
    main->addWidget(Totallabel);

    auto* bar = new QHBoxLayout;
    DeleteBtn = button(this, LoadFormStr(10302), QStringLiteral("F2"), bar);
    VoidBtn = button(this, LoadFormStr(10085), QStringLiteral("F4"), bar);
    FormulaBtn = button(this, LoadFormStr(12001), QStringLiteral("F5"), bar);
    FormulaBtn->setToolTip(LoadFormStr(12003));
    PrintBtn = button(this, LoadFormStr(10081), QStringLiteral("F7"), bar);
    bar->addStretch();
    ConfirmBtn = button(this, LoadFormStr(10082), QStringLiteral("F8"), bar);
    ExitBtn = button(this, LoadFormStr(10083), QStringLiteral("Esc"), bar);
    main->addLayout(bar);
    connect(DeleteBtn, &QPushButton::clicked, this, &TINV_NoForm::deleteClick);
    connect(VoidBtn, &QPushButton::clicked, this, &TINV_NoForm::voidClick);
    connect(ConfirmBtn, &QPushButton::clicked, this, &TINV_NoForm::confirmClick);
    connect(FormulaBtn, &QPushButton::clicked, this, &TINV_NoForm::formulaClick);
    connect(PrintBtn, &QPushButton::clicked, this, &TINV_NoForm::printClick);
    connect(ExitBtn, &QPushButton::clicked, this, &TINV_NoForm::exitClick);

    const QString orv = ctx.orvDataName();
    customers_ = new MQueryWindow(ctx, orv, QStringLiteral("CUST"), QStringLiteral("CUS_NO"), QStringLiteral("NAME"), this);
    // The two lookups read the same table and overlap: an OBJ_ID of '3' passes both filters, '1'
    // is offered only as a customer and '2' only as a supplier. Rows with an END_DD appear in
    // neither.
    customers_->condition = Sql(QStringLiteral("(OBJ_ID <> '2') and (END_DD IS NULL)"));
    customers_->caption = LoadFormStr(10700);
    suppliers_ = new MQueryWindow(ctx, orv, QStringLiteral("CUST"), QStringLiteral("CUS_NO"), QStringLiteral("NAME"), this);
    suppliers_->condition = Sql(QStringLiteral("(OBJ_ID <> '1') and (END_DD IS NULL)"));
    suppliers_->caption = LoadFormStr(10710);
    customers_->columnCaptions = {LoadFormStr(10701), LoadFormStr(10702)};
    suppliers_->columnCaptions = {LoadFormStr(10711), LoadFormStr(10712)};
    resize(640, 420);
}

TINV_NoForm::~TINV_NoForm() {
    // Qt deletes child widgets only after the members are gone, which would leave the edits and
    // the lookup alive longer than editor_, work_ and categories_. Deleting them by hand turns
    // that order round.
    editor_->close();
    delete Head;  // the edits go before the datasets they show
    delete categoryLookup_;  // its query goes before the category table's connection
}

// Looks only at direct children of the bill window and takes the first whose class name matches,
// ignoring case. The cast relies on that name alone.
TINV_NoForm* TINV_NoForm::findFor(QWidget* bill) {
    if (!bill) return g_unowned;
    const QString name = QString::fromLatin1(staticMetaObject.className());
    for (QObject* child : bill->children())
        if (QString::fromLatin1(child->metaObject()->className()).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<TINV_NoForm*>(child);
    return nullptr;
}

void TINV_NoForm::buildPanel() {
    // The old fields and their connections go with the panel, so the field pointers are dangling
    // until they are assigned again below.
    delete Head;
    // The dataset and the sales or purchase side come from the editor, so editor_->prepare() must
    // have run.
    DataSet* ds = &editor_->data();
    bound_ = ds;
    Head = new HeadPanel(ctx(), ds, 2, panelHolder_);
    panelHolder_->layout()->addWidget(Head);
    const bool sales = editor_->salesSide();

    QList<std::pair<QString, QString>> formats;
    const QStringList names = editor_->formatItems();
    // The entry's position matters: i gives the format code here, and the same index reaches
    // selectFormat() when the user picks the entry.
    for (int i = 0; i < names.size(); ++i) formats.append({FormatCodeOfEntry(sales, i), names[i]});
    MComboBox1 = Head->choice(QStringLiteral("INV_ID"), LoadFormStr(10011), formats);
    MDBEdit1 = Head->text(QStringLiteral("INV_NO"), LoadFormStr(10012));
    MDBDateEdit1 = Head->date(QStringLiteral("INV_DD"), LoadFormStr(10013));
    MDBEdit2 = Head->text(QStringLiteral("INV_YM"), LoadFormStr(10014));
    Inv_Book = Head->display(LoadFormStr(10015));
    // The book number has no dataset column behind it. It is a display field opened for typing, so
    // its text has to be set by hand from bookState() whenever the book may have changed.
    Inv_Book->setReadOnly(false);
    Inv_Book->setFocusPolicy(Qt::StrongFocus);
    Inv_Book->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), Inv_Book));
    Inv_Book->setToolTip(LoadFormStr(10312));
    Inv_Book->setVisible(sales);
    MDBEdit3 = Head->text(QStringLiteral("UNI_NO_BUY"), LoadFormStr(10021));
    MDBEdit4 = Head->text(QStringLiteral("TITLE_BUY"), LoadFormStr(10022));
    MMemo1 = Head->display(LoadFormStr(10025), 2);
    MDBEdit5 = Head->text(QStringLiteral("UNI_NO_PAY"), LoadFormStr(10023));
    MDBEdit6 = Head->text(QStringLiteral("TITLE_PAY"), LoadFormStr(10024));
    QList<std::pair<QString, QString>> kinds;
    // The three names come from one comma-separated text; value(i) gives an empty name where the
    // text has fewer parts. Entries 0 to 2 stand for the codes 1 to 3.
    const QStringList kindNames = LoadFormStr(10034).split(QLatin1Char(','));
    for (int i = 0; i < 3; ++i) kinds.append({QString::number(i + 1), kindNames.value(i)});
    MDBRadioGroup1 = Head->choice(QStringLiteral("TAX_ID1"), LoadFormStr(10033), kinds);
    MDBEdit8 = Head->amount(QStringLiteral("AMT"), editor_->amountLabel(), QStringLiteral("AMT"));
    MDBEdit7 = Head->amount(QStringLiteral("TAX"), LoadFormStr(10035), QStringLiteral("TAX"));
    MDBEdit8->setDisplayFormat(InvoiceAmountFormat(ctx().record));
    MDBEdit8->blankWhenZero = true;
    MDBEdit7->setDisplayFormat(kInvoiceTaxFormat);
    QList<std::pair<QString, QString>> deductions;
    const QString goods = LoadFormStr(sales ? 10057 : 10056), assets = LoadFormStr(10061);
    // The code is the list's size before the append plus one, so goods takes 1 and 2 for rows
    // 10067 and 10068, and assets takes 3 and 4.
    for (const QString& column : {goods, assets})
        for (int row : {10067, 10068}) deductions.append({QString::number(deductions.size() + 1), column + QStringLiteral(" - ") + LoadFormStr(row)});
    MDBRadioGroup2 = Head->choice(QStringLiteral("TAX_ID2"), goods, deductions);
    MDBEdit10 = Head->text(QStringLiteral("CHK_CODE"), LoadFormStr(10071));
    MDBEdit10->setReadOnly(true);
    METH_ID_Edit = Head->text(QStringLiteral("METH_ID"), LoadFormStr(10072));
    METH_ID_Edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), METH_ID_Edit));
    METH_ID_Edit->setVisible(editor_->methIdVisible());
    MethName = Head->display(LoadFormResourceStr(ctx(), QStringLiteral("TAXCA"), 10202));
    MethName->setVisible(editor_->methIdVisible());
    // Hiding a field does not hide its label. The labels are found through their buddy and follow
    // the field they belong to.
    for (QLabel* cap : Head->findChildren<QLabel*>())
        if (cap->buddy() == METH_ID_Edit || cap->buddy() == MethName || cap->buddy() == Inv_Book)
            cap->setVisible(cap->buddy() == Inv_Book ? sales : editor_->methIdVisible());
    if (editor_->methIdVisible()) {
        // The category table and its lookup are made once and survive a rebuild of the panel;
        // attachTo() runs each time because the edits are new.
        if (!categories_) {
            categories_ = std::make_unique<TaxCategoryList>(ctx());
            categoryLookup_ = new MQueryWindow(ctx(), categories_->connectionName(), categories_->tableName(),
                                               QStringLiteral("VOH_ID_NO"), QStringLiteral("VOH_ID_NAME"), this);
            const QString taxca = QStringLiteral("TAXCA");
            categoryLookup_->caption = LoadFormResourceStr(ctx(), taxca, 10200);
            categoryLookup_->columnCaptions = {LoadFormResourceStr(ctx(), taxca, 10201), LoadFormResourceStr(ctx(), taxca, 10202)};
        }
        categoryLookup_->attachTo(METH_ID_Edit, MethName);
    }

    // The editor's field events.
    connect(MComboBox1, &QComboBox::activated, this, [this](int entry) {
        // Qt emits activated only for a choice by the user, so showInvoice() can set the list's
        // index without running the editor. The book number is shown again because a new format
        // may bring another book.
        guarded([&] { editor_->selectFormat(entry); });
        Inv_Book->setText(editor_->bookState().bookNo);
    });
    connect(MDBRadioGroup1, &QComboBox::activated, this, [this](int entry) { guarded([&] { editor_->selectTaxKind(entry); }); });
    connect(MDBRadioGroup2, &QComboBox::activated, this, [this](int entry) { guarded([&] { editor_->selectDeduction(entry); }); });
    connect(MDBEdit1, &QLineEdit::editingFinished, this, [this] {
        // A message takes the focus and Qt reports the field left again: one check at a time.
        if (leaving_) return;
        // The rollback clears the flag on each way out, the early return included.
        const QScopedValueRollback<bool> once(leaving_, true);
        bool ok = true;
        guarded([&] { ok = editor_->leaveNumber(); });
        if (ok) return;
        // The signal cannot return a result, so the refusal is left in this flag; confirmClick()
        // and exitClick() clear it before writePending() and look at it afterwards.
        numberRefused_ = true;
        Head->refresh();
        MDBEdit1->setFocus();
    });
    connect(MDBDateEdit1, &QLineEdit::editingFinished, this, [this] {
        guarded([&] { editor_->leaveDate(); });
        Inv_Book->setText(editor_->bookState().bookNo);
    });
    connect(MDBEdit3, &QLineEdit::editingFinished, this, [this] { guarded([&] { editor_->leaveBuyerNo(); }); });
    connect(METH_ID_Edit, &QLineEdit::editingFinished, this, [this] {
        editor_->leaveMethId();
        updateNumberEdit();
    });
    // textEdited comes from the user's typing and not from setText(), so amounts filled in by the
    // program do not count as typed.
    connect(MDBEdit8, &QLineEdit::textEdited, this, [this] { editor_->amountsTyped(); });
    connect(MDBEdit7, &QLineEdit::textEdited, this, [this] { editor_->amountsTyped(); });
    connect(Inv_Book, &QLineEdit::textEdited, this, [this] { bookEdited_ = true; });
    connect(Inv_Book, &QLineEdit::editingFinished, this, &TINV_NoForm::leaveBookNumber);
    // eventFilter() sees only the widgets registered here; a field that gets a branch there needs
    // its filter installed too.
    Inv_Book->installEventFilter(this);
    MDBEdit2->installEventFilter(this);
    for (QComboBox* list : {MComboBox1, MDBRadioGroup1, MDBRadioGroup2}) list->installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(MDBEdit1), static_cast<QWidget*>(MDBDateEdit1), static_cast<QWidget*>(MDBEdit3),
                       static_cast<QWidget*>(MDBEdit4), static_cast<QWidget*>(MDBEdit6)})
        w->installEventFilter(this);
    // The dataset may outlive the panel. Without dropping the old link, each prepare() on the same
    // dataset would add one more handler.
    disconnect(totalLink_);
    totalLink_ = connect(ds, &DataSet::rowChanged, this, [this] {
        updateTotal();
        showCategoryName();
    });
}

void TINV_NoForm::prepare(const INV_NO_Rec& rec) {
    // The editor goes first: buildPanel() asks it for the dataset, the side, the format names and
    // whether the category field is shown.
    editor_->prepare(rec);
    buildPanel();
}

void TINV_NoForm::updateNumberEdit() {
    // Two conditions lock the number: the editor's own rule for it and an invoice that cannot be
    // edited. A maximum length of 0 means no limit and is turned into 32767, the default of
    // QLineEdit.
    MDBEdit1->setReadOnly(editor_->numberReadOnly() || !editor_->editable());
    MDBEdit1->setMaxLength(editor_->numberMaxLength() > 0 ? editor_->numberMaxLength() : 32767);
}

void TINV_NoForm::updateTotal() {
    if (Totallabel) Totallabel->setText(LoadFormStr(10041) + QStringLiteral(": ") + editor_->totalText());
}

QString TINV_NoForm::companyAddress() {
    // The address is only displayed, so a failed query gives an empty text instead of keeping the
    // window from opening.
    try {
        return Database::scalar(ctx().system(), Sql(QStringLiteral("SELECT CMP_ADR FROM COMP WHERE COMPNO = ?"), {ctx().record.CompNo}))
            .toString();
    } catch (const std::exception&) {
        return {};
    }
}

void TINV_NoForm::showInvoice() {
    // The editor's show() comes before the reads below, which take the caption, the side, the
    // editable state and the book from it.
    editor_->show();
    const bool sales = editor_->salesSide(), on = editor_->editable();
    setWindowTitle(editor_->caption());
    Head->refresh();
    updateNumberEdit();
    MComboBox1->setCurrentIndex(editor_->formatEntry());
    // Stored kinds 1 to 3 become entries 0 to 2, so kind 2 selects entry 1; a value outside that
    // range, such as 0 or 5, falls back to entry 0.
    const int kind = editor_->record().TaxKind;
    MDBRadioGroup1->setCurrentIndex(kind >= 1 && kind <= 3 ? kind - 1 : 0);
    Inv_Book->setText(editor_->bookState().bookNo);
    // MDBEdit1 is left out because updateNumberEdit() has already set its state, and MDBEdit10
    // because it stays read-only.
    for (QWidget* w : std::initializer_list<QWidget*>{MComboBox1, MDBDateEdit1, MDBEdit2, MDBEdit3, MDBEdit4, MDBEdit5, MDBEdit6,
                                                      MDBEdit7, MDBEdit8, MDBRadioGroup1, MDBRadioGroup2, METH_ID_Edit, Inv_Book})
        setEditable(w, on);
    DeleteBtn->setEnabled(on);
    ConfirmBtn->setEnabled(on);
    FormulaBtn->setEnabled(on);
    // The field has just been filled by the program; leaving it untouched must not start the book
    // check.
    bookEdited_ = false;
    showCategoryName();
    VoidBtn->setEnabled(on && editor_->voidEnabled());
    QString address;
    // On the sales side the buyer is the customer of the record; otherwise the company itself is
    // the buyer and its own address is shown.
    if (sales) {
        address = Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT ADR1 FROM CUST WHERE CUS_NO = ?"),
                                                        {editor_->record().CusNo}))
                      .toString();
    } else {
        address = companyAddress();
    }
    MMemo1->setText(address);
    updateTotal();
    editor_->activate();
    // When this moves the focus, the event filter calls enterNumber(), so it comes after
    // activate().
    MDBEdit1->setFocus();
}

bool TINV_NoForm::showModal() {
    closing_ = false;
    show();
    showInvoice();
    QEventLoop loop;
    loop_ = &loop;
    // A close can arrive while showInvoice() still runs, before there is a loop to quit. Starting
    // the loop then would wait for an end that has already happened, so closing_ is checked first.
    if (!closing_) loop.exec(QEventLoop::DialogExec);
    hide();
    return editor_->result();
}

// Ends the window after a successful step. The editor is closed here, yet showModal() still reads
// its result() afterwards, and OpenBillInvoice() its record.
void TINV_NoForm::finish() {
    editor_->close();
    closing_ = true;
    if (loop_) loop_->quit();
    hide();
}

// A function key or a button that takes no focus leaves the current edit without its
// editingFinished signal. This sends the signal for the modified fields and for the focused one,
// so their leaving checks run before the invoice is used.
void TINV_NoForm::writePending() {
    for (QLineEdit* e : Head->findChildren<QLineEdit*>())
        if (e->isModified() || e == QApplication::focusWidget()) {
            // Cleared before the signal, so the next call does not report the same text again
            // unless the field has the focus.
            e->setModified(false);
            emit e->editingFinished();
        }
}

void TINV_NoForm::confirmClick() {
    // F8 arrives here without passing the button, so the button's state is checked by hand.
    if (!ConfirmBtn->isEnabled()) return;
    numberRefused_ = false;
    writePending();
    if (numberRefused_) return;  // the refused field has the focus back
    bool done = false;
    guarded([&] { done = editor_->confirm(); });
    if (done) {
        finish();
        return;
    }
    // Reached on a refusal and also after a database error. The focus goes to the period if the
    // editor refused there, otherwise to the number.
    Head->refresh();
    (editor_->refusedAtPeriod() ? MDBEdit2 : MDBEdit1)->setFocus();
}

void TINV_NoForm::exitClick() {
    numberRefused_ = false;
    // Pending fields matter only while the dataset is being edited; a refused one keeps the window
    // open.
    if (editor_->data().isEditing()) writePending();
    if (numberRefused_) return;
    bool done = false;
    guarded([&] { done = editor_->exit(); });
    if (done) finish();
}

void TINV_NoForm::voidClick() {
    // Stays false when the button is disabled, the editor declines or the step throws; in those
    // cases the window remains.
    bool done = false;
    if (VoidBtn->isEnabled()) guarded([&] { done = editor_->voidInvoice(); });
    if (done) finish();
}

void TINV_NoForm::deleteClick() {
    bool done = false;
    if (DeleteBtn->isEnabled()) guarded([&] { done = editor_->deleteInvoice(); });
    if (done) finish();
}

void TINV_NoForm::formulaClick() {
    if (!FormulaBtn->isEnabled()) return;
    // The formula window is made at first use and kept; its invoice number is set on each call
    // because the field may have changed since.
    if (!formula_) formula_ = new TInv_No1Form(ctx(), this);
    formula_->invoiceNo = MDBEdit1->text();
    guarded([&] {
        formula_->ShowModal();
        if (formula_->saved()) editor_->formulaSaved();
    });
    Head->refresh();
}

void TINV_NoForm::fillPrint() {
    // Written first, so the print contains what is still being typed.
    writePending();
    QWidget* bill = parentWidget();
    // Without a bill window, or with one that has no MHBKey, the print data is filled with a null
    // bill head.
    MHBKey* bar = bill ? bill->findChild<MHBKey*>() : nullptr;
    FillInvoicePrintData(editor_->data(), bar ? bar->head : nullptr, printHead_, printLines_);
    print_.RptFileName = RptFileName;
    print_.caption = editor_->caption();
    print_.setLayout(invoiceLayout(ctx(), editor_->caption()));
    // The report data gets the addresses of the two member tables, which live as long as the
    // window and so outlast the preview.
    print_.data = ReportData{&printHead_, &printLines_, QStringLiteral("INV_NO"), {}};
}

void TINV_NoForm::printClick() {
    if (!PrintBtn->isEnabled()) return;
    guarded([&] {
        fillPrint();
        print_.preview();
    });
}

void TINV_NoForm::leaveBookNumber() {
    if (!editor_->salesSide() || leaving_) return;
    QString text = Inv_Book->text();
    // An untouched field that shows the current book needs no check; a number typed again does,
    // even if it is the same.
    if (!bookEdited_ && text.trimmed() == editor_->bookState().bookNo) return;
    const QScopedValueRollback<bool> once(leaving_, true);
    bookEdited_ = false;
    // Preset as a refusal: if the check throws, r keeps this value and a confirm in progress
    // stops.
    BookNoResult r = BookNoResult::NoSuchBook;
    guarded([&] { r = editor_->leaveBookNumber(text); });
    Inv_Book->setText(text);
    Head->refresh();
    if (r == BookNoResult::NoSuchBook || r == BookNoResult::UsedUp) numberRefused_ = true;
    // A used-up book returns the focus to the book field and Restored leaves it alone; the other
    // results, NoSuchBook included, lead to the number field.
    if (r != BookNoResult::Restored) (r == BookNoResult::UsedUp ? Inv_Book : MDBEdit1)->setFocus();
}

void TINV_NoForm::bookQuery() {
    if (!editor_->salesSide() || !editor_->editable()) return;
    int book = 0;
    guarded([&] {
        const InvoiceBookKey key = editor_->bookKey();
        TINV_NO2Form query(ctx(), this);
        query.setWindowTitle(BookQueryCaption(ctx(), key.period, editor_->formatEntry()));
        query.load(BookFilterText(ctx(), key));
        book = query.chooseBook();
    });
    // Zero covers a cancelled query, an empty one and a database error; the field then keeps its
    // text.
    if (book == 0) return;
    Inv_Book->setText(QString::number(book));
    // setText() does not emit textEdited, so the flag is set by hand. Otherwise choosing the
    // current book again would be skipped by leaveBookNumber().
    bookEdited_ = true;
    leaveBookNumber();
}

void TINV_NoForm::showCategoryName() {
    // The lookup exists only once an invoice with a visible category field has been shown, hence
    // the null check.
    if (MethName && categoryLookup_)
        guarded([&] { MethName->setText(categoryLookup_->detailOf(METH_ID_Edit->text().trimmed())); });
}

void TINV_NoForm::pickParty() {
    guarded([&] { pickPartyStep(); });
}

void TINV_NoForm::pickPartyStep() {
    const bool sales = editor_->salesSide();
    MQueryWindow* w = sales ? customers_ : suppliers_;
    const auto chosen = w->choose();
    if (!chosen) return;
    DataSet& d = editor_->data();
    // The dataset has to be in edit mode before a value is set; an edit already under way is not
    // started again.
    if (!d.isEditing()) d.edit();
    d.setValue(sales ? QStringLiteral("TITLE_BUY") : QStringLiteral("TITLE_PAY"), w->detailOf(*chosen));
    if (*chosen != MDBEdit3->text()) {
        if (sales) {
            // The buyer's number and address are read from the customer's row. If no row is found,
            // the number becomes null and the address empty, so nothing of the previous buyer
            // remains.
            QSqlQuery q = Database::exec(ctx().orvData(), Sql(QStringLiteral("SELECT UNI_NO, ADR1 FROM CUST WHERE CUS_NO = ?"), {*chosen}));
            const bool found = q.next();
            d.setValue(QStringLiteral("UNI_NO_BUY"), found ? q.value(0) : QVariant());
            MMemo1->setText(found ? q.value(1).toString() : QString());
        } else {
            d.setValue(QStringLiteral("UNI_NO_BUY"), ctx().record.CompUniNo);
            MMemo1->setText(companyAddress());
        }
    }
    Head->refresh();
}

// Returning true swallows the event. The order of the branches matters: key presses of the lists
// and of the period field are caught first, so the F9 branch at the end never sees them.
bool TINV_NoForm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        if (o == MDBEdit1) {
            editor_->enterNumber();
            // The number's lock and length are asked for again once enterNumber() has run.
            updateNumberEdit();
        } else if (o == MDBDateEdit1) {
            editor_->enterDate();
        } else if (o == MDBEdit3) {
            editor_->enterBuyerNo();
        }
    } else if (e->type() == QEvent::KeyPress && qobject_cast<QComboBox*>(o)) {
        // The lists would take F4 for their drop-down: the window's keys go to the window.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_F2 || key == Qt::Key_F4 || key == Qt::Key_F5 || key == Qt::Key_F7 || key == Qt::Key_F8) {
            keyPressEvent(static_cast<QKeyEvent*>(e));
            return true;
        }
    } else if (e->type() == QEvent::KeyPress && o == MDBEdit2) {
        // The filter gets Tab before Qt uses it to move the focus. Inv_Book, which is created
        // between these two fields and accepts the focus, is skipped this way.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
            MDBEdit3->setFocus();  // the period is followed by the buyer's number
            return true;
        }
    } else if (e->type() == QEvent::MouseButtonDblClick && o == Inv_Book) {
        bookQuery();
        return true;
    } else if (e->type() == QEvent::KeyPress && editor_->editable()) {
        // F9 works only in the title of the other party: the buyer on the sales side, the payer on
        // the purchase side. These are the titles pickPartyStep() fills.
        const bool titleOfLookup = (o == MDBEdit4 && editor_->salesSide()) || (o == MDBEdit6 && !editor_->salesSide());
        if (titleOfLookup && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9) {
            pickParty();
            return true;
        }
    }
    return MForm::eventFilter(o, e);
}

void TINV_NoForm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F8: confirmClick(); return;
    // Esc takes the same way as the exit button, so pending fields are written and the editor can
    // decline.
    case Qt::Key_Escape: exitClick(); return;
    case Qt::Key_F4: voidClick(); return;
    case Qt::Key_F2: deleteClick(); return;
    case Qt::Key_F5: formulaClick(); return;
    case Qt::Key_F7: printClick(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: focusNextChild(); return;
    default: MForm::keyPressEvent(e);
    }
}

// Ends the loop as finish() does; closing_ also covers a close that comes before showModal() has
// started its loop.
void TINV_NoForm::closeEvent(QCloseEvent* e) {
    editor_->close();
    closing_ = true;
    if (loop_) loop_->quit();
    MForm::closeEvent(e);
}

bool OpenBillInvoice(CompanyContext& ctx, DataSet*& dataset, QWidget* billWindow, INV_NO_Rec& rec) {
    TINV_NoForm* form = TINV_NoForm::findFor(billWindow);
    if (form && &form->ctx() != &ctx) {
        // The kept window works on another company.
        delete form;
        form = nullptr;
    }
    if (!form) {
        form = new TINV_NoForm(ctx, billWindow);
        // Only a window without an owner is remembered here; the others are found again among the
        // children of their bill window.
        if (!billWindow) g_unowned = form;
    }
    form->prepare(rec);
    const bool result = form->showModal();
    // Taken after the window has closed, so the caller's record holds the outcome. The dataset is
    // handed out as a pointer to the editor's own, not as a copy, and the form is kept after the
    // call.
    rec = form->editor().takeRecord();
    dataset = &form->editor().data();
    return result;
}

}  // namespace qen
