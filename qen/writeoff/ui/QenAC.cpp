/*
 * Runs the batch write-off window for receivables and, with side "2", payables. Choosing a
 * customer or batch loads receipts and open items into receipts_ and lines_; the two grids are
 * only drawn from these and rebuilt after each change. Amounts typed, allocated or copied go
 * through SetLineWriteOff, and save() hands lines and chosen receipts to bill_. An empty shownNo_
 * means a new bill, and locked_ blocks changes. foreign_ decides which amount columns are shown
 * and edited, so showCurrency() must run before lists are loaded or drawn.
 */
#include "writeoff/ui/QenAC.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "Calendar.h"
#include "ChineseConv.h"
#include "DataSet.h"
#include "Database.h"
#include "Language.h"
#include "MHBKey.h"
#include "MPrintWindow.h"
#include "MPropertyWindow.h"
#include "MQueryWindow.h"
#include "Operation.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/CurrencyDialog.h"
#include "common/Formats.h"
#include "common/Launching.h"
#include "common/Lookups.h"
#include "common/QueryUtils.h"
#include "common/Rights.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/EditHook.h"
#include "common/ui/FormatWidgets.h"
#include "posting/PostingRows.h"
#include "receipts/OpenItemFilter.h"
#include "receipts/ReceiptTypes.h"
#include "receipts/ui/QenAA4.h"
#include "writeoff/Allocation.h"
#include "earlier/DefaultVoucherTemplate.h"
#include "earlier/ui/DefaultTemplateOption.h"
#include "earlier/ui/ReceiptAllocationList.h"

namespace qen {

namespace {

const QString F(const char* s) { return QLatin1String(s); }

// Cells are read-only unless asked otherwise, so a column added to either grid takes no typing by
// default.
QTableWidgetItem* cell(const QString& text, bool editable = false) {
    auto* it = new QTableWidgetItem(text);
    if (!editable) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

QDateTime atMidnight(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

bool exists(CompanyContext& ctx, const Sql& sql) { return !Database::firstRow(ctx.orvData(), sql).isEmpty(); }

// An unknown code, or one without a name, shows itself instead of a blank; an empty code gives an
// empty name without a query.
QString nameOf(CompanyContext& ctx, const Sql& sql, const QString& code) {
    if (code.isEmpty()) return {};
    const QString name = Database::scalar(ctx.orvData(), sql).toString().trimmed();
    return name.isEmpty() ? code : DisplayText(ctx, name);
}

const QColor kDisplayText(0, 128, 128), kDisplayBack(255, 255, 207);

using Col = TQenACForm::ItemColumn;
// The grid's fields in their laid-out order, with their widths in characters (0: the default).
const std::pair<Col, int> kItemLayout[] = {
    {Col::ColCus, 10},   {Col::ColArpNo, 0},    {Col::ColBilDd, 10}, {Col::ColAmtn, 8},   {Col::ColOther, 8},
    {Col::ColUncls, 8},  {Col::ColRem, 10},     {Col::ColCls, 8},    {Col::ColAmtCls, 10}, {Col::ColBilNo, 0},
    {Col::ColInvNo, 12}, {Col::ColPayDd, 0},    {Col::ColBatNo, 0},  {Col::ColAmt, 0},    {Col::ColAmtOther, 0},
    {Col::ColAmtUncls, 0}, {Col::ColUnsh, 0}};
// The columns of local amounts and of amounts in the item's currency.
const Col kLocalAmounts[] = {Col::ColAmtn, Col::ColOther, Col::ColUncls, Col::ColCls};
const Col kCurrencyAmounts[] = {Col::ColAmtCls, Col::ColAmt, Col::ColAmtOther, Col::ColAmtUncls, Col::ColUnsh};
// Each local amount and its item-currency twin.
const std::pair<Col, Col> kTwins[] = {
    {Col::ColAmtn, Col::ColAmt}, {Col::ColOther, Col::ColAmtOther}, {Col::ColUncls, Col::ColAmtUncls}, {Col::ColCls, Col::ColAmtCls}};
// Shown in the local display; the user may add the others.
const Col kShown[] = {Col::ColArpNo, Col::ColBilDd, Col::ColAmtn, Col::ColOther, Col::ColUncls, Col::ColRem, Col::ColCls};

// Room for `chars` digits (wider than the font's average character), dates and numbers whole.
int charsWide(const QWidget* w, int chars) { return w->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 12; }

// In the foreign display each twin stands for the other.
int displayed(int col, bool foreign) {
    // Swaps the two columns of a pair and leaves the rest alone, so applying it twice gives the
    // column back. In the foreign display ColCls becomes ColAmtCls and ColAmtCls becomes ColCls,
    // while ColRem stays ColRem.
    if (!foreign) return col;
    for (const auto& [local, cur] : kTwins) {
        if (col == local) return cur;
        if (col == cur) return local;
    }
    return col;
}

// Ctrl+C in the item grid is swallowed.
struct SwallowCopy : QObject {
    using QObject::QObject;
    // Qt sends ShortcutOverride before the key press. Accepting it keeps a shortcut elsewhere from
    // taking Ctrl+C, so the key arrives as an ordinary press, and returning true for that press
    // stops the table from copying.
    bool eventFilter(QObject* o, QEvent* e) override {
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) &&
            static_cast<QKeyEvent*>(e)->matches(QKeySequence::Copy)) {
            e->accept();
            return e->type() == QEvent::KeyPress;
        }
        return QObject::eventFilter(o, e);
    }
};

}  // namespace

// Builds the window once for either side; `pay` picks captions, names and programs. Widgets come
// first, then the options that need them, then the connections, and add() last, because it writes
// to nearly all of them.
TQenACForm::TQenACForm(CompanyContext& c, const QString& side, QWidget* parent)
    : MForm(c, parent), side_(side), bill_(c, side), filter_(std::make_unique<OpenItemFilter>(c)) {
    const bool pay = side == u"2";
    FormRcID = F("QENAC");
    FormName = pay ? F("UBC") : F("UAC");
    RptFileName = pay ? F("QENAA") : F("QENAC");
    setObjectName(pay ? F("TQenBCForm") : F("TQenACForm"));
    setWindowTitle(LoadFormStr(pay ? 10001 : 10000));
    RepairWriteOffLineDates(c);
    auto* top = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    AddBillBarButtons(c, this, bar, {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    PrintBtn = BarButton(this, LoadFormResourceStr(c, F("COMMON"), 10306), QKeySequence(Qt::Key_F7), bar, "PrintBtn");
    CopyBtn = BarButton(this, LoadFormStr(10025), {}, bar, "CopyBtn");
    PropBtn = BarButton(this, LoadFormStr(10026), QKeySequence(Qt::Key_F6), bar, "PropBtn");
    bar->addStretch();
    top->addLayout(bar);

    auto* head = new QGridLayout;
    // Puts the caption at `col`, the edit beside it and, where name2 is given, a read-only name
    // field one further. The member pointer is set through the reference, so an edit exists only
    // after its call; showNames() needs all of them.
    const auto edit = [&](QLineEdit*& e, const char* name, int caption, int row, int col, QLineEdit** name2 = nullptr) {
        e = new QLineEdit(this);
        e->setObjectName(F(name));
        head->addWidget(new QLabel(LoadFormStr(caption), this), row, col);
        head->addWidget(e, row, col + 1);
        if (name2) {
            *name2 = new QLineEdit(this);
            (*name2)->setObjectName(F(name) + F("_NAME"));
            (*name2)->setReadOnly(true);
            (*name2)->setFocusPolicy(Qt::NoFocus);
            head->addWidget(*name2, row, col + 2);
        }
    };
    CLS_DD = new MDateEdit(ctx(), this);
    CLS_DD->setDate(QDate::currentDate());
    CLS_DD->setObjectName(F("CLS_DD"));
    head->addWidget(new QLabel(LoadFormStr(10002), this), 0, 0);
    head->addWidget(CLS_DD, 0, 1);
    edit(CLS_NO, "CLS_NO", 10003, 0, 3);
    // Numbers are typed only where the series lets them be.
    CLS_NO->setReadOnly(IsBillKindEditable(c, bill_.bilId));
    Cur_IDBtn = new QPushButton(LoadFormStr(10023), this);
    Cur_IDBtn->setObjectName(F("Cur_IDBtn"));
    Cur_IDBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    Cur_IDBtn->setFocusPolicy(Qt::NoFocus);
    head->addWidget(Cur_IDBtn, 0, 6);
    // The bill's voucher, opened in the voucher program.
    Voh_NoBtn = new QPushButton(this);
    Voh_NoBtn->setObjectName(F("Voh_NoBtn"));
    Voh_NoBtn->setFocusPolicy(Qt::NoFocus);
    head->addWidget(Voh_NoBtn, 2, 6);
    // Maker, approver, approval date and print mark; hidden where the company hides the extras.
    Chk_ManBtn = new QPushButton(this);
    Chk_ManBtn->setObjectName(F("Chk_ManBtn"));
    Chk_ManBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    Chk_ManBtn->setFocusPolicy(Qt::NoFocus);
    // Only the button is hidden; showState() goes on setting its text and enabled state.
    Chk_ManBtn->setVisible(c.record.ShowExtras);
    head->addWidget(Chk_ManBtn, 3, 6);
    Cur_IDText = new QLabel(this);
    Cur_IDText->setObjectName(F("Cur_IDText"));
    head->addWidget(Cur_IDText, 0, 7);
    edit(CUS_NO, "CUS_NO", pay ? 10005 : 10004, 1, 0, &CusName);
    edit(BAT_NO, "BAT_NO", 10006, 1, 3);
    edit(DEP, "DEP", 10017, 2, 0, &DepName);
    edit(USR_NO, "USR_NO", 10018, 2, 3, &SalName);
    edit(VOH_ID, "VOH_ID", 10019, 3, 0, &VohName);
    edit(REM, "REM", 10007, 3, 3);
    INCLUDESON = new QCheckBox(LoadFormStr(10028), this);
    INCLUDESON->setObjectName(F("INCLUDESON"));
    head->addWidget(INCLUDESON, 1, 6, 1, 2);
    top->addLayout(head);

    // Lookups at the bill date, F9 or a double click.
    const QString orv = c.orvDataName();
    const auto dateValue = [this] { return QVariant(atMidnight(billDate())); };
    // The condition is kept as a function because it may depend on the bill date. It is set once
    // here and worked out again by the hook, so that a date changed later decides which customers,
    // departments and salesmen are still valid.
    const auto lookup = [&](QLineEdit* e, const char* table, const char* key, std::function<Sql()> cond, const char* program,
                            QLineEdit* detail) {
        auto* w = new MQueryWindow(c, orv, F(table), F(key), F("NAME"), this);
        w->editProgram = F(program);
        w->condition = cond();
        w->attachTo(e, detail);
        new EditHook(e, {}, [w, cond] { w->condition = cond(); });
        return w;
    };
    lookup(CUS_NO, "CUST", "CUS_NO",
           [=] { return Sql(QStringLiteral("(OBJ_ID <> ?) AND ((END_DD IS NULL) OR (END_DD > ?))"), {pay ? F("1") : F("2"), dateValue()}); },
           "EA", CusName);
    lookup(DEP, "DEPT", "DEP", [=] { return Sql(QStringLiteral("((STOP_DD IS NULL) OR (STOP_DD > ?))"), {dateValue()}); }, "ED",
           DepName);
    lookup(USR_NO, "SALM", "SAL_NO", [=] { return Sql(QStringLiteral("((DUT_OT_D IS NULL) OR (DUT_OT_D > ?))"), {dateValue()}); },
           "EB", SalName);
    lookup(VOH_ID, "MF_VHID", "VOH_ID", [this] { return Sql(QStringLiteral("BIL_ID = ?"), {bill_.bilId}); }, "", VohName);
    lookup(BAT_NO, "CASN", "CAS_NO", [] { return Sql(QStringLiteral("OPN_DAT IS NULL")); }, "", nullptr);

    RPGrid = new QTableWidget(0, 8, this);
    RPGrid->setObjectName(F("RPGrid"));
    QStringList rpCaptions;
    for (int i = 0; i < 8; ++i) rpCaptions << LoadFormStr((pay ? 16000 : 12000) + i);
    RPGrid->setHorizontalHeaderLabels(rpCaptions);
    const int rpWidths[] = {0, 10, 10, 2, 0, 0, 20, 0};
    for (int i = 0; i < 8; ++i)
        if (rpWidths[i] > 0) RPGrid->setColumnWidth(i, charsWide(RPGrid, rpWidths[i]));
    // Amounts stay on one line, as wide as their format needs.
    RPGrid->setWordWrap(false);
    RPGrid->setColumnWidth(4, AmountColumnWidth(RPGrid, c.record.AmtPoint));
    RPGrid->setColumnWidth(5, AmountColumnWidth(RPGrid, c.record.ForeignAmtPoint));
    // Column 7 is the chosen mark and column 2 the slip number. The row is checked against
    // whichever list feeds the grid, since receipts_ is kept empty while Alloc_ is in use.
    connect(RPGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        if (col == 7) toggleReceipt(row);
        // The receipt's slip opens in its program.
        if (col == 2 && row >= 0 && row < (Alloc_ ? Alloc_->rows().size() : receipts_.size()))
            RunMenuProgram(ctx(), side_ == u"2" ? F("DP") : F("DR"), Alloc_ ? Alloc_->rows()[row].rpNo : receipts_[row].rpNo);
    });
    top->addWidget(RPGrid);
    // May give nothing. Where it does give a list, that list supplies the rows, the chosen total
    // and the drawing of RPGrid, and the code below tests Alloc_ before using receipts_.
    Alloc_ = earlier::ReceiptAllocationList::attach(c, *RPGrid, side_, [this] { showTotals(); });
    auto* rcv = new QHBoxLayout;
    MCheckBox1 = new QCheckBox(LoadFormStr(10008), this);
    MCheckBox1->setObjectName(F("MCheckBox1"));
    // Connected to clicked, not toggled: add() and loadParty() clear the box from code, and that
    // must not change the chosen marks.
    connect(MCheckBox1, &QCheckBox::clicked, this, [this](bool on) {
        if (locked_) return;
        for (WriteOffReceiptRow& r : receipts_) r.chosen = on;
        if (Alloc_) Alloc_->chooseAll(on);
        fillReceipts();
        showTotals();
    });
    RcvTotal = new QLabel(this);
    RcvTotal->setObjectName(F("RcvTotal"));
    rcv->addWidget(MCheckBox1);
    rcv->addStretch();
    // Each total with its caption.
    QList<std::pair<QLabel*, QLabel*>> captioned;
    const auto caption = [&](QHBoxLayout* row, QLabel* total, int text) {
        auto* l = new QLabel(LoadFormStr(text), this);
        l->setObjectName(total->objectName() + F("Caption"));
        row->addWidget(l);
        captioned << std::pair{l, total};
    };
    caption(rcv, RcvTotal, pay ? 16026 : 12026);
    rcv->addWidget(RcvTotal);
    top->addLayout(rcv);

    Grid = new QTableWidget(0, ColCount, this);
    Grid->setObjectName(F("Grid"));
    Grid->setWordWrap(false);
    const auto data = [&](int tag) { return LoadFormResourceStr(c, F("QenAAData"), tag); };
    Grid->setHorizontalHeaderLabels({LoadFormStr(10010), LoadFormStr(10011), LoadFormStr(10012), LoadFormStr(10013),
                                     LoadFormStr(10014), LoadFormStr(10015), LoadFormStr(10016),
                                     LoadFormStr(pay ? 10005 : 10004), data(10019), data(10010), data(10011), data(10012),
                                     data(10026), data(pay ? 11001 : 10021), data(10022), data(10023), data(10024)});
    // The hidden columns the user may show, from the header's menu.
    ColumnMenu = new QMenu(this);
    ColumnMenu->setObjectName(F("ColumnMenu"));
    connect(ColumnMenu, &QMenu::aboutToShow, this, [this] {
        // Columns can be hidden or shown without the menu, as INCLUDESON does with the customer
        // column, so the check marks are taken from the grid each time. The blocker keeps
        // setChecked from emitting toggled, which would record and store a choice the user did not
        // make.
        for (QAction* a : ColumnMenu->actions()) {
            const QSignalBlocker b(a);
            a->setChecked(!Grid->isColumnHidden(a->data().toInt()));
        }
    });
    Grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ColumnMenu->popup(Grid->horizontalHeader()->mapToGlobal(at)); });
    Grid->installEventFilter(new SwallowCopy(Grid));
    connect(Grid, &QTableWidget::cellChanged, this, &TQenACForm::cellEdited);
    // A double click on the editable amount starts editing, so only the other columns open the
    // source bill. Which column that is depends on the display.
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        if (col != displayed(ColCls, foreign_)) openSource(row);
    });
    // F9 on the item column: the own side's open items of the customer (and its subordinates).
    QWinMF_ARP = new MQueryWindow(c, orv, F("MF_ARP"), F("ARP_NO"), F("REM"), this);
    QWinMF_ARP->setObjectName(F("QWinMF_ARP"));
    QWinMF_ARP->multiSelect = true;
    new EditHook(Grid, {}, [this] {
        if (Grid->currentColumn() == ColArpNo) pickItems();
    });
    // Reacts to the user's click only. add() and showBill() set the box from code and load the
    // lists in their own way, so a reload from here would come in between.
    connect(INCLUDESON, &QCheckBox::clicked, this, [this] {
        setIncludeSub(INCLUDESON->isChecked());
        if (!CUS_NO->text().trimmed().isEmpty()) loadLists(false);
    });
    top->addWidget(Grid);
    auto* totals = new QHBoxLayout;
    for (auto [label, name, text] : {std::tuple{&AmtnTotal, "AmtnTotal", 12023}, {&Amtn_ClsTotal, "Amtn_ClsTotal", 12024},
                                     {&AMTN_UNCLSTotal, "AMTN_UNCLSTotal", 12025}}) {
        *label = new QLabel(this);
        (*label)->setObjectName(F(name));
        (*label)->setMinimumWidth(AmountColumnWidth(*label, c.record.AmtPoint));
        caption(totals, *label, text);
        totals->addWidget(*label);
    }
    // Users without the amount right of the program do not see the totals, nor their captions.
    QStringList hidden;
    // Caption and total are hidden together by object name, so a new total has to be added through
    // `caption` to fall under the amount right.
    for (const auto& [l, total] : captioned) {
        for (QLabel* x : {l, total}) {
            x->setProperty("qenKind", F("MLabel"));
            hidden << x->objectName();
        }
    }
    ApplyFieldRights(c, this, FormName, hidden.join(u','));
    totals->addStretch();
    AllocBtn = BarButton(this, LoadFormStr(12021), {}, totals, "AllocBtn");
    AllocBtn->setToolTip(LoadFormStr(12022));
    BTN01 = BarButton(this, LoadFormStr(10027), {}, totals, "BTN01");
    top->addLayout(totals);

    MFindWindow1.table = F("MF_CLS");
    MFindWindow1.keyFields = F("RP_ID;CLS_NO");
    MFindWindow1.listFields = {F("CLS_NO"), F("CLS_DD"), F("USR"), F("CUS_NO"), F("RP_ID")};
    // Receivable and payable bills share MF_CLS; the base filter keeps the find dialog on this
    // window's side.
    MFindWindow1.baseFilter = Sql(QStringLiteral("RP_ID = ?"), {side_});
    MFindWindow1.numberField = F("CLS_NO");
    MFindWindow1.title = windowTitle();
    MPrintWindow1 = new MPrintWindow(c, this);
    MPrintWindow1->RptFileName = RptFileName;
    MPrintWindow1->caption = windowTitle();
    MPrintWindow1->beforePrint = [this](MPrintWindow&) { fillPrint(); };

    PropWin = new MPropertyWindow(c, objectName(), this);
    PropWin->caption = LoadFormStr(10026);
    const int cap = pay ? 15051 : 15001;
    QStringList sortItems, rpSortItems;
    for (int i = 0; i < 6; ++i) sortItems << LoadFormStr((pay ? 18011 : 15021) + i);
    for (int i = 0; i < 3; ++i) rpSortItems << LoadFormStr((pay ? 15041 : 15031) + i);
    PropWin->addBoolOption(F("AddAfterAdd"), LoadFormStr(cap), true);
    PropWin->addOption({F("SortFld"), LoadFormStr(cap + 1), PropertyKind::Choice, F("0"), sortItems});
    PropWin->addBoolOption(F("IsLoadAmtn_UnSH"), LoadFormStr(cap + 2), false);
    PropWin->addBoolOption(F("ListAmtn_RP"), LoadFormStr(cap + 3), true);
    PropWin->addBoolOption(F("IsBackAmtn"), LoadFormStr(cap + 4), false);
    PropWin->addOption({F("RPSortFld"), LoadFormStr(cap + 5), PropertyKind::Choice, F("0"), rpSortItems});
    SelVohID_ = earlier::DefaultTemplateOption::add(c, *PropWin, bill_.bilId);
    PropWin->onSetProperty = [this] {
        // The members are refreshed before anything is listed: itemQuery() takes the sort field
        // and the opposite-side switch from them, and loadParty() the receipt order.
        readOptions();
        // A new bill with a customer lists its items in the new way, through the filter when the
        // grid came from it (its conditions kept, the dialog not shown).
        if (!shownNo_.isEmpty() || CUS_NO->text().trimmed().isEmpty() || locked_) return;
        if (!fromFilter_) {
            loadLists(false);
            return;
        }
        // The same filter object is set up again, so conditions beyond those set by
        // SetUpWriteOffFilter stay. Lines are built anew with nothing written off.
        SetUpWriteOffFilter(*filter_, side_, itemQuery());
        if (!filter_->run()) return;
        lines_ = WriteOffLinesOf(*filter_, side_);
        fillUnapproved();
        fillItems();
        showTotals();
    };
    readOptions();
    // Widths are applied in three layers, the later one winning: characters from the layout, then
    // the amount format, then the stored user widths. ColAmtn, for example, is first 8 characters
    // wide, then as wide as its format needs, then whatever GRIDCOL holds.
    for (const auto& [col, chars] : kItemLayout)
        if (chars > 0) Grid->setColumnWidth(col, charsWide(Grid, chars));
    for (Col col : kLocalAmounts) Grid->setColumnWidth(col, AmountColumnWidth(Grid, c.record.AmtPoint));
    for (Col col : kCurrencyAmounts) Grid->setColumnWidth(col, AmountColumnWidth(Grid, c.record.ForeignAmtPoint));
    // "+FIELD" a column the user added, ":n" its width.
    for (const QString& entry : PropWin->option(F("GRIDCOL")).split(u';', Qt::SkipEmptyParts)) {
        // "+AMT:90" marks AMT as added by the user and makes it 90 pixels wide; "REM:150" only
        // sets a width, and "+AMT" only adds the column. A field name that no column has sets no
        // width.
        const QString field = entry.section(u':', 0, 0);
        const int width = entry.section(u':', 1, 1).toInt();
        if (field.startsWith(u'+')) chosenColumns_.insert(field.mid(1));
        for (int col = 0; col < ColCount; ++col)
            if (width > 0 && columnField(col) == (field.startsWith(u'+') ? field.mid(1) : field)) Grid->setColumnWidth(col, width);
    }
    layoutItemColumns();

    connect(AddBtn, &QPushButton::clicked, this, [this] { add(); });
    connect(FindBtn, &QPushButton::clicked, this, [this] { find(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { remove(); });
    // Cancel throws away what was typed: a new bill is started over, a stored one is read again
    // from the database.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { shownNo_.isEmpty() ? add() : showBill(shownNo_); });
    connect(AllocBtn, &QPushButton::clicked, this, [this] { allocate(); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { print(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { copy(); });
    connect(PropBtn, &QPushButton::clicked, this, [this] { properties(); });
    connect(Cur_IDBtn, &QPushButton::clicked, this, [this] { currencyClick(); });
    connect(BTN01, &QPushButton::clicked, this, [this] { filterClick(); });
    connect(Chk_ManBtn, &QPushButton::clicked, this, [this] { otherInfoClick(); });
    connect(Voh_NoBtn, &QPushButton::clicked, this, [this] { RunMenuProgram(ctx(), F("MK"), vohNo_); });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    // The init capture is needed because C++17 does not let a lambda capture a structured binding
    // directly.
    for (const auto& [btn, code] : moves)
        connect(btn, &QPushButton::clicked, this, [this, code = code] {
            // Moves by bill number within this side, starting from the shown bill. An empty answer
            // leaves the window as it is.
            const QString no = NeighbourBillNo(ctx(), Sql(QStringLiteral("SELECT CLS_NO FROM MF_CLS WHERE RP_ID = ?"), {side_}),
                                               F("CLS_NO"), shownNo_, code);
            if (!no.isEmpty()) showBill(no);
        });
    connect(CUS_NO, &QLineEdit::editingFinished, this, [this] {
        // Leaving the field without a change must not reload, since that would draw the items
        // afresh and clear the chosen receipts. The flag is cleared afterwards, so that the next
        // leave counts as unchanged.
        if (CUS_NO->isModified()) loadLists(true);
        CUS_NO->setModified(false);
        showNames();
    });
    connect(BAT_NO, &QLineEdit::editingFinished, this, [this] {
        if (BAT_NO->isModified()) loadLists(true);
        BAT_NO->setModified(false);
    });
    // leaveDate() compares against this value to see whether the date really changed; the next
    // line does the same for leaveNumber().
    new EditHook(CLS_DD, [this] { dateOnEntry_ = CLS_DD->date(); });
    new EditHook(CLS_NO, [this] { numberOnEntry_ = CLS_NO->text().trimmed(); });
    connect(CLS_NO, &QLineEdit::editingFinished, this, [this] { leaveNumber(); });
    connect(CLS_DD, &QLineEdit::editingFinished, this, [this] {
        // Focus is given back from the event loop, once the focus change now under way is over;
        // set directly here, it could be lost to the widget being entered.
        if (!leaveDate()) QTimer::singleShot(0, CLS_DD, [this] { CLS_DD->setFocus(); });
    });
    // An empty department is offered as "0000" on entry, a code leaveMaster() accepts without
    // looking it up.
    new EditHook(DEP, [this] {
        if (DEP->text().trimmed().isEmpty() && !locked_) DEP->setText(F("0000"));
    });
    OnLeave(DEP, [this] { return leaveMaster(DEP, "DEPT", "DEP", 6); });
    OnLeave(USR_NO, [this] { return leaveMaster(USR_NO, "SALM", "SAL_NO", 4); });
    new EditHook(VOH_ID, [this] {
        if (!VOH_ID->text().trimmed().isEmpty() || locked_) return;
        // An empty template is filled with the lowest VOH_ID of this bill kind. If there is none
        // the field stays empty, which the leave check accepts.
        VOH_ID->setText(Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT MIN(VOH_ID) FROM MF_VHID WHERE BIL_ID = ?"),
                                                               {bill_.bilId}))
                            .toString()
                            .trimmed());
        showNames();
    });
    // Unlike leaveMaster(), this looks the code up on each leave, changed or not, because a
    // template is valid only together with the bill kind.
    OnLeave(VOH_ID, [this] {
        showNames();
        const QString voh = VOH_ID->text().trimmed();
        return voh.isEmpty() ||
               exists(ctx(), Sql(QStringLiteral("SELECT 1 FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?"), {bill_.bilId, voh}));
    });
    WindowRegistry::add(this);
    resize(1000, 680);
    add();
}

TQenACForm::~TQenACForm() {
    // Leaving an edit while the window goes must not reach members already destroyed.
    for (QWidget* e : findChildren<QWidget*>()) e->blockSignals(true);
}

void TQenACForm::closeEvent(QCloseEvent* e) {
    // Dragging a column wider is not stored at once; it is picked up here, or earlier when a
    // column is chosen from the menu.
    saveColumnChoice();
    MForm::closeEvent(e);
}

// The names stand in column order, as do the header captions in the constructor, so a new column
// needs an entry at the same place in both. They are also the keys of the stored GRIDCOL option:
// renaming one makes users lose their width and choice for it. An index out of range gives an
// empty name.
QString TQenACForm::columnField(int col) {
    static const char* const names[ColCount] = {"ARP_NO", "BIL_DD",  "AMTN",    "AMTN_OTHERCLS", "AMTN_CLS", "AMTN_UNCLS",
                                                "REM",    "CUS_NO",  "BILNO",   "INV_NO",        "PAY_DD",   "BAT_NO",
                                                "AMT_CLS", "AMT",    "AMT_OTHERCLS", "AMT_UNCLS", "AMTN_UNSH"};
    return col >= 0 && col < ColCount ? F(names[col]) : QString();
}

// Changes only the visual order; logical column numbers stay, so filling and editing go on using
// the Col values. The menu is rebuilt as well, because the optional columns differ between the
// local and the foreign display.
void TQenACForm::layoutItemColumns() {
    QHeaderView* header = Grid->horizontalHeader();
    ColumnMenu->clear();
    int at = 0;
    for (const auto& [layoutCol, chars] : kItemLayout) {
        const int col = displayed(layoutCol, foreign_);
        // Filling positions from the left never disturbs a column already placed: the one being
        // moved comes from further right and shifts only those in between.
        header->moveSection(header->visualIndex(col), at++);
        // Tested on the place in the layout, not on the column put there. In the foreign display
        // ColAmt stands in ColAmtn's place and is always shown, while ColAmtn moves to ColAmt's
        // place and becomes optional.
        const bool fixed = std::find(std::begin(kShown), std::end(kShown), layoutCol) != std::end(kShown);
        const bool shown = fixed || chosenColumns_.contains(columnField(col)) || (col == ColCus && INCLUDESON->isChecked());
        Grid->setColumnHidden(col, !shown);
        if (fixed) continue;
        QAction* a = ColumnMenu->addAction(Grid->horizontalHeaderItem(col)->text());
        a->setCheckable(true);
        a->setChecked(shown);
        a->setData(col);
        // Connected after setChecked, so setting up the menu does not count as a choice by the
        // user.
        connect(a, &QAction::toggled, this, [this, col](bool on) { chooseColumn(col, on); });
    }
}

// The choice is kept by field name, so it survives the rebuilding of the menu and the next opening
// of the window.
void TQenACForm::chooseColumn(int col, bool on) {
    Grid->setColumnHidden(col, !on);
    if (on)
        chosenColumns_.insert(columnField(col));
    else
        chosenColumns_.remove(columnField(col));
    saveColumnChoice();
}

void TQenACForm::saveColumnChoice() {
    QStringList entries;
    for (int col = 0; col < ColCount; ++col) {
        const QString field = columnField(col);
        const bool chosen = chosenColumns_.contains(field);
        // A hidden column gives width 0. If the user added it, it is still written as "+FIELD"
        // without a width; otherwise it is skipped. A visible built-in column is written as
        // "REM:150".
        const int width = Grid->isColumnHidden(col) ? 0 : Grid->columnWidth(col);
        if (!chosen && width <= 0) continue;
        entries << (chosen ? F("+") : QString()) + field + (width > 0 ? u':' + QString::number(width) : QString());
    }
    const QString text = entries.join(u';');
    // Nothing is written when the text is the same, so closing the window without changes costs no
    // update.
    if (text == PropWin->option(F("GRIDCOL"))) return;
    UserOperation op(ctx().system());
    op.context = &ctx();
    op.transaction = false;
    op.run([&] { PropWin->setOption(F("GRIDCOL"), text); });
}

// Zero is shown as an empty cell, and cellEdited() reads an empty cell as zero, so clearing an
// amount and typing 0 come to the same.
QString TQenACForm::amountText(const Decimal& d, bool foreign) const {
    return d.isZero() ? QString()
                      : FormatNumber(d, NumberDisplayFormat(foreign ? ctx().record.ForeignAmtPoint : ctx().record.AmtPoint));
}

void TQenACForm::readOptions() {
    addAfterAdd_ = PropWin->boolOption(F("AddAfterAdd"));
    sortFld_ = PropWin->option(F("SortFld"));
    listOpposite_ = PropWin->boolOption(F("ListAmtn_RP"));
    backAmounts_ = PropWin->boolOption(F("IsBackAmtn"));
    rpSortFld_ = PropWin->option(F("RPSortFld"));
}

void TQenACForm::properties() { PropWin->execute(this); }

// Brings the window to the state of a new bill. The state members are cleared before the drawing
// calls, which read them: with CUS_NO empty, fillItems() leaves out the entry row, and with curId_
// empty, showCurrency() returns to the local display.
bool TQenACForm::add() {
    shownNo_.clear();
    vohNo_.clear();
    locked_ = false;
    for (QLineEdit* e : {CLS_NO, CUS_NO, BAT_NO, REM, DEP, USR_NO, VOH_ID}) e->clear();
    showNames();
    QDate date = QDate::currentDate();
    const QDate close = ctx().record.CloseDate;
    // A bill may not be dated within the closed period. If the close date lies five days ahead,
    // the new bill is dated six days ahead; if it has passed, today stands.
    if (close.isValid() && date <= close) date = close.addDays(1);
    CLS_DD->setDate(date);
    // The proposed number is remembered, so that save() can tell a number typed by the user from
    // this proposal.
    peekedNo_ = PeekNextBillNo(ctx(), bill_.bilId, 0, date);
    CLS_NO->setText(peekedNo_);
    curId_.clear();
    excRto_ = Decimal(1);
    MCheckBox1->setChecked(false);
    INCLUDESON->setChecked(false);
    shownApprover_.clear();
    usr_.clear();
    receipts_.clear();
    lines_.clear();
    unsh_.clear();
    fromFilter_ = false;
    showCurrency();
    fillReceipts();
    fillItems();
    showTotals();
    showState();
    return true;
}

// Checks the date of a new bill only; stored or locked bills pass at once. False tells the caller
// to put the focus back on the date.
bool TQenACForm::leaveDate() {
    if (!shownNo_.isEmpty() || locked_) return true;
    if (QDate d; !CLS_DD->readDate(LoadFormStr(10002), &d)) return false;
    const QDate close = ctx().record.CloseDate;
    if (close.isValid() && billDate() <= close) {
        MessageDlg(LoadFormResourceStr(ctx(), F("QENAA"), 10810), MsgDlgType::Error, mbOK);
        return false;
    }
    // The proposal is made for the bill date, so a changed date, or an emptied number, brings a
    // new one and replaces what stands in the field.
    if (billDate() != dateOnEntry_ || CLS_NO->text().trimmed().isEmpty()) {
        peekedNo_ = PeekNextBillNo(ctx(), bill_.bilId, 0, billDate());
        CLS_NO->setText(peekedNo_);
    }
    return true;
}

// Typing a number serves as a quick find as well: a number not yet stored stays in the field for
// save(), a stored one opens that bill in place of the entry. Nothing happens when the number is
// unchanged since entering the field.
void TQenACForm::leaveNumber() {
    const QString no = CLS_NO->text().trimmed();
    if (no.isEmpty() || no == numberOnEntry_ || no == shownNo_) return;
    // The number of a stored bill that the user may see shows that bill.
    MSQLTable stored(ctx().orvDataName(), F("MF_CLS"), F("RP_ID;CLS_NO"));
    stored.keyRecordOnly = true;
    stored.open();
    if (!stored.findKey({side_, no})) return;
    if (!ApplyFindWindowUserFilter(ctx(), stored, {MFindWindow1.usrField, MFindWindow1.tag})) return;
    showBill(no);
}

// False means the code may not be left: it is unknown or has expired by the bill date. Unchanged
// and empty codes pass, as does "0000" for the department.
bool TQenACForm::leaveMaster(QLineEdit* edit, const char* table, const char* key, int msgIndex) {
    showNames();
    if (!edit->isModified()) return true;
    const QString code = edit->text().trimmed();
    if (code.isEmpty() || (code == u"0000" && edit == DEP)) return true;
    // Table and key are the window's own names, never typed.
    if (!exists(ctx(), Sql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(F(table), F(key)), {code}))) return false;
    if (CheckMasterExpired(ctx(), msgIndex, code, atMidnight(billDate()))) return false;
    // Cleared only after the checks pass, so a refused code is checked again at the next attempt
    // to leave.
    edit->setModified(false);
    return true;
}

void TQenACForm::showNames() {
    const QString cus = CUS_NO->text().trimmed(), dep = DEP->text().trimmed(), sal = USR_NO->text().trimmed(),
                  voh = VOH_ID->text().trimmed();
    CusName->setText(nameOf(ctx(), Sql(QStringLiteral("SELECT NAME FROM CUST WHERE CUS_NO = ?"), {cus}), cus));
    // Field and table names are the window's own, never typed.
    const QString nameField = NameFieldFor(ctx().record.LanguageNo, F("Name;Eng_Name"));
    const auto named = [&](const char* table, const char* key, const QString& code) {
        return nameOf(ctx(), Sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(nameField, F(table), F(key)), {code}), code);
    };
    DepName->setText(named("DEPT", "DEP", dep));
    SalName->setText(named("SALM", "SAL_NO", sal));
    VohName->setText(nameOf(ctx(), Sql(QStringLiteral("SELECT NAME FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?"), {bill_.bilId, voh}),
                            voh));
}

void TQenACForm::showCurrency() {
    Cur_IDText->setText(curId_.isEmpty() ? QString()
                                         : curId_ + QStringLiteral(": ") +
                                               FormatNumber(excRto_, NumberDisplayFormat(ctx().record.ForeignAmtPoint)));
    const QString cus = CUS_NO->text().trimmed();
    // Two conditions make the foreign display: the bill has a currency, and the customer's ID2_TAX
    // is "T". With a currency alone the window stays local, though the currency and its rate are
    // still shown.
    foreign_ = !curId_.isEmpty() &&
               Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT ID2_TAX FROM CUST WHERE CUS_NO = ?"), {cus}))
                       .toString()
                       .trimmed() == u"T";
    // The pairs of amount columns may just have changed places. Cells drawn earlier keep their old
    // editable flags, so the callers redraw the items afterwards.
    layoutItemColumns();
}

void TQenACForm::resetCurrency() {
    const QString cur =
        Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT CUR FROM CUST WHERE CUS_NO = ?"), {CUS_NO->text().trimmed()}))
            .toString()
            .trimmed();
    // When the customer has the currency already set, the rate stays as it is, also one chosen in
    // the currency dialog.
    if (cur == curId_) return;
    curId_.clear();
    excRto_ = Decimal(1);
    // A currency missing from CUR_ID is treated as none: curId_ stays empty and the rate 1. A
    // known one for which no rate is found also gets 1.
    if (!cur.isEmpty() && exists(ctx(), Sql(QStringLiteral("SELECT 1 FROM CUR_ID WHERE CUR_ID = ?"), {cur}))) {
        curId_ = cur;
        excRto_ = GetExchangeRate(ctx(), cur, bill_.bilId, billDate()).value_or(Decimal(1));
    }
    showCurrency();
}

// Reads foreign_ and curId_ as they stand, so showCurrency() has to run after a change of customer
// or currency and before this.
WriteOffItemQuery TQenACForm::itemQuery() const {
    WriteOffItemQuery q;
    q.cusNo = CUS_NO->text().trimmed();
    q.batNo = BAT_NO->text().trimmed();
    q.listOpposite = listOpposite_;
    q.foreign = foreign_;
    q.curId = curId_;
    q.sortFld = sortFld_;
    q.includeSub = INCLUDESON->isChecked();
    return q;
}

// Order matters: the customer's currency first, then the display that follows from it, then the
// lists, which are restricted by both. Callers pass false when the currency on the bill should
// stay.
void TQenACForm::loadLists(bool resetCur) {
    if (locked_) return;
    if (resetCur) resetCurrency();
    showCurrency();
    loadParty();
}

// Loads both lists for the current head without touching the currency. copy() calls it directly
// for that reason.
void TQenACForm::loadParty() {
    receipts_ = LoadWriteOffReceipts(ctx(), side_, CUS_NO->text(), BAT_NO->text(), curId_, rpSortFld_);
    if (Alloc_) {  // the earlier edition takes parts of lines through its own list
        receipts_.clear();
        Alloc_->loadOpen(CUS_NO->text(), BAT_NO->text(), curId_, false, rpSortFld_);
    }
    // A stored bill keeps its own lines in front of the items still open.
    QVector<WriteOffGridLine> own;
    // The local write-off amount decides which lines stay. Lines without one are dropped and come
    // back only if the query still offers them.
    for (const WriteOffGridLine& l : lines_)
        if (!l.amtnCls.isZero()) own << l;
    lines_ = own;
    for (const WriteOffGridLine& l : LoadWriteOffItems(ctx(), side_, itemQuery())) {
        // An item already kept is not added again. The kept line wins because it carries the
        // entered amount; the freshly loaded one starts at zero. Items are compared by side and
        // number.
        bool onBill = false;
        for (const WriteOffGridLine& o : own) onBill = onBill || (o.arpId == l.arpId && o.arpNo == l.arpNo);
        if (!onBill) lines_ << l;
    }
    MCheckBox1->setChecked(false);
    fromFilter_ = false;
    fillUnapproved();
    fillReceipts();
    fillItems();
    showTotals();
}

void TQenACForm::setIncludeSub(bool on) {
    Grid->setColumnHidden(ColCus, !on);
}

// Sums, for each listed item, what unapproved bills of this side hold on it, and keeps it by item
// number for the ColUnsh column. Without an approval flow for the maker, or for the current user
// on a new bill, unsh_ stays empty and the column blank.
void TQenACForm::fillUnapproved() {
    unsh_.clear();
    // Only while an approval flow applies: what unapproved write-offs hold on each item.
    if (GetApprovalFlow(ctx(), bill_.bilId, usr_.isEmpty() ? ctx().record.UserName : usr_).isEmpty()) return;
    for (const WriteOffGridLine& l : lines_)
        unsh_.insert(l.arpNo, Decimal::fromStored(Database::scalar(
                                  ctx().orvData(),
                                  Sql(QStringLiteral("SELECT SUM(L.AMTN_CLS) FROM TF_CLS L JOIN MF_CLS H ON H.RP_ID = L.RP_ID "
                                                     "AND H.CLS_NO = L.CLS_NO WHERE L.ARP_NO = ? AND H.RP_ID = ? "
                                                     "AND (H.CHK_MAN IS NULL OR H.CHK_MAN = '')"),
                                      {l.arpNo, side_}))));
}

void TQenACForm::otherInfoClick() {
    // Approval data belongs to a stored bill, and the closing check comes before the record is
    // opened.
    if (shownNo_.isEmpty() || WarnDateBeforeClose(ctx(), billDate())) return;
    MSQLTable head(ctx().orvDataName(), F("MF_CLS"), F("RP_ID;CLS_NO"));
    head.keyRecordOnly = true;
    head.open();
    if (!head.findKey({side_, shownNo_})) return;
    MHBKey key;
    key.head = &head;
    ShowBillOtherInfo(ctx(), this, key, QString(), FormName);
}

// Loads a stored bill into the window. When the number is not found it returns false before
// changing anything, so the bill on screen stays.
bool TQenACForm::showBill(const QString& clsNo) {
    auto h = posting::select(ctx(), Sql(QStringLiteral("SELECT CLS_DD, CUS_NO, BAT_NO, REM, DEP, USR_NO, VOH_ID, CUR_ID, EXC_RTO, "
                                                       "CHK_MAN, INCLUDESON, VOH_NO, USR FROM MF_CLS WHERE RP_ID = ? AND CLS_NO = ?"),
                                        {side_, clsNo}));
    if (h->isEmpty()) return false;
    shownNo_ = clsNo;
    CLS_NO->setText(clsNo);
    CLS_DD->setDate(h->asDateTime(F("CLS_DD")).date());
    CUS_NO->setText(h->asString(F("CUS_NO")).trimmed());
    BAT_NO->setText(h->asString(F("BAT_NO")).trimmed());
    REM->setText(h->asString(F("REM")));
    DEP->setText(h->asString(F("DEP")).trimmed());
    USR_NO->setText(h->asString(F("USR_NO")).trimmed());
    VOH_ID->setText(h->asString(F("VOH_ID")).trimmed());
    curId_ = h->asString(F("CUR_ID")).trimmed();
    // A rate of zero is read as 1, since amounts are multiplied by it when a line has no rate of
    // its own.
    excRto_ = h->asDecimal(F("EXC_RTO")).isZero() ? Decimal(1) : h->asDecimal(F("EXC_RTO"));
    // Text loaded from the bill does not count as typed; otherwise leaving the customer or batch
    // would reload the lists over the stored lines.
    for (QLineEdit* e : {CUS_NO, BAT_NO, DEP, USR_NO, VOH_ID}) e->setModified(false);
    INCLUDESON->setChecked(h->asString(F("INCLUDESON")).trimmed() == u"T");
    vohNo_ = h->asString(F("VOH_NO")).trimmed();
    shownApprover_ = h->asString(F("CHK_MAN")).trimmed();
    usr_ = h->asString(F("USR")).trimmed();
    setIncludeSub(INCLUDESON->isChecked());
    showCurrency();
    const bool approved = !h->asString(F("CHK_MAN")).trimmed().isEmpty();
    // The stored lines as stored; the item amounts read from the items, less this bill's share.
    lines_.clear();
    // The left join keeps a stored line even when its item is no longer in MF_ARP. Side, number,
    // date, customer and currency come from the line itself, the rest from the item.
    auto l = posting::select(ctx(), Sql(QStringLiteral("SELECT L.ARP_ID, L.ARP_OPN_ID, L.ARP_NO, L.AMTN_CLS, L.AMT_CLS, L.BIL_DD, "
                                                       "L.CUS_NO, A.AMTN, A.AMTN_RCV, A.AMT, A.AMT_RCV, A.EXC_RTO, A.REM, A.BIL_ID, "
                                                       "A.BIL_NO, A.INV_NO, A.PAY_DD, A.BAT_NO, L.CUR_ID FROM TF_CLS L LEFT JOIN MF_ARP A ON A.ARP_ID = L.ARP_ID AND "
                                                       "A.OPN_ID = L.ARP_OPN_ID AND A.ARP_NO = L.ARP_NO "
                                                       "WHERE L.RP_ID = ? AND L.CLS_NO = ? ORDER BY L.ITM"),
                                        {side_, clsNo}));
    for (l->first(); !l->eof(); l->next()) {
        WriteOffGridLine g;
        g.arpId = l->asString(F("ARP_ID")).trimmed();
        g.opnId = l->asString(F("ARP_OPN_ID")).trimmed();
        g.arpNo = l->asString(F("ARP_NO")).trimmed();
        g.cusNo = l->asString(F("CUS_NO")).trimmed();
        g.bilDd = l->asDateTime(F("BIL_DD")).date();
        g.rem = l->asString(F("REM"));
        g.bilId = l->asString(F("BIL_ID")).trimmed();
        g.bilNo = l->asString(F("BIL_NO")).trimmed();
        g.invNo = l->asString(F("INV_NO")).trimmed();
        g.payDd = l->asDateTime(F("PAY_DD")).date();
        g.batNo = l->asString(F("BAT_NO")).trimmed();
        g.curId = l->asString(F("CUR_ID")).trimmed();
        g.excRto = l->asDecimal(F("EXC_RTO"));
        // Turns the item's amounts for offsets in the same way as the list of open items. The
        // written-off amounts are used as stored, without this sign.
        const Decimal sign(g.arpId == side_ ? 1 : -1);
        g.amtn = l->asDecimal(F("AMTN")) * sign;
        g.amt = l->asDecimal(F("AMT")) * sign;
        const Decimal cls = l->asDecimal(F("AMTN_CLS")), fcls = l->asDecimal(F("AMT_CLS"));
        // Once the bill is approved, AMTN_RCV contains its own share, which must not count twice.
        // With AMTN 100, AMTN_RCV 70 and 50 on this approved bill, others took 20, and 100 - 20 -
        // 50 leaves 30 open. Before approval nothing is deducted.
        g.amtnOther = l->asDecimal(F("AMTN_RCV")) * sign - (approved ? cls : Decimal());
        g.amtOther = l->asDecimal(F("AMT_RCV")) * sign - (approved ? fcls : Decimal());
        SetLineWriteOff(g, cls, fcls);
        lines_ << g;
    }
    receipts_ = LoadStoredWriteOffReceipts(ctx(), side_, clsNo);
    if (Alloc_) {
        receipts_.clear();
        Alloc_->loadStored(clsNo);
    }
    // Has to be known before the drawing below: fillItems() uses it for the entry row and the
    // editable cells, and showState() for the buttons.
    locked_ = bill_.isLocked(clsNo);
    fromFilter_ = false;
    fillUnapproved();
    showNames();
    fillReceipts();
    fillItems();
    showTotals();
    showState();
    return true;
}

// Buttons and edits follow the bill: a new one, a stored one, a locked one.
void TQenACForm::showState() {
    const bool stored = !shownNo_.isEmpty();
    Voh_NoBtn->setText(vohNo_);
    Voh_NoBtn->setVisible(stored && !vohNo_.isEmpty());
    // Approved or not, also on a locked bill.
    Chk_ManBtn->setEnabled(stored);
    Chk_ManBtn->setText(LoadFormResourceStr(ctx(), F("CHK_MAN"), 11001) +
                        (shownApprover_.isEmpty() ? QStringLiteral(" ✗") : QStringLiteral(" ✓")));
    Chk_ManBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));  // a new text drops it
    // A new bill can be saved but not deleted, printed or copied; a locked one can still be
    // printed and copied.
    SaveBtn->setEnabled(!locked_);
    DeleteBtn->setEnabled(stored && !locked_);
    PrintBtn->setEnabled(stored);
    CopyBtn->setEnabled(stored);
    for (QPushButton* b : {AllocBtn, Cur_IDBtn, BTN01}) b->setEnabled(!locked_);
    for (QLineEdit* e : {CUS_NO, BAT_NO, REM, DEP, USR_NO, VOH_ID}) e->setReadOnly(locked_);
    CLS_NO->setReadOnly(stored || IsBillKindEditable(ctx(), bill_.bilId));
    CLS_DD->setReadOnly(locked_);
    MCheckBox1->setEnabled(!locked_);
    INCLUDESON->setEnabled(!locked_);
}

void TQenACForm::fillReceipts() {
    // The other list draws the same grid by itself, so nothing from receipts_ is written over it.
    if (Alloc_) return Alloc_->fill(locked_, foreign_);
    RPGrid->setRowCount(int(receipts_.size()));
    for (int i = 0; i < receipts_.size(); ++i) {
        const WriteOffReceiptRow& r = receipts_[i];
        const QStringList texts{r.advance ? F("Y") : QString(), R_ChinaToTWData(ctx(), r.rpDd), r.rpNo,
                                QString::number(r.itm), amountText(r.amtn), amountText(r.amt, true), r.rem,
                                r.chosen ? F("Y") : QString()};
        for (int c = 0; c < texts.size(); ++c) RPGrid->setItem(i, c, cell(texts[c]));
    }
}

// Redraws the whole item grid from lines_; the cells hold no state of their own. Setting cells
// emits cellChanged, and filling_ keeps cellEdited() from taking that for typing.
void TQenACForm::fillItems() {
    filling_ = true;
    // A last, empty line takes a typed item number.
    const int rows = int(lines_.size()) + (locked_ || CUS_NO->text().trimmed().isEmpty() ? 0 : 1);
    // Three items give four rows while entry is possible, and three when the bill is locked or has
    // no customer.
    Grid->setRowCount(rows);
    QHash<QString, QString> names;
    for (int i = 0; i < lines_.size(); ++i) {
        const WriteOffGridLine& l = lines_[i];
        const bool own = l.arpId == side_;
        const auto item = [&](int col, QTableWidgetItem* it, bool display) {
            // The columns read from the item: teal on light yellow.
            if (display) {
                it->setBackground(kDisplayBack);
                it->setForeground(kDisplayText);
            }
            Grid->setItem(i, col, it);
            return it;
        };
        // Only the written-off amount of the display takes entries.
        const auto amount = [&](int col, const Decimal& d, bool foreign, bool display) {
            // Leaves one editable amount per line: the local one in the local display, the
            // item-currency one in the foreign display. Its twin is drawn but takes no typing.
            const bool entry = !display && !locked_ && col == displayed(ColCls, foreign_);
            QTableWidgetItem* it = item(col, cell(amountText(d, foreign), entry), display);
            // The colour for negative amounts is set after the display colours, so it replaces
            // teal, while the yellow background stays.
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Below zero: red on an own item, blue on an offset.
            if (d.isNegative()) it->setForeground(own ? QColor(Qt::red) : QColor(Qt::blue));
        };
        item(ColArpNo, cell(l.arpNo), false);
        item(ColBilDd, cell(R_ChinaToTWData(ctx(), l.bilDd)), true);
        amount(ColAmtn, l.amtn, false, true);
        amount(ColOther, l.amtnOther, false, true);
        amount(ColCls, l.amtnCls, false, false);
        amount(ColUncls, l.amtnUncls, false, true);
        item(ColRem, cell(l.rem), true);
        // The customer's name as the hint over its code.
        auto name = names.find(l.cusNo);
        // Each customer is looked up once per redraw, however many of its items are listed.
        if (name == names.end())
            name = names.insert(l.cusNo, nameOf(ctx(), Sql(QStringLiteral("SELECT NAME FROM CUST WHERE CUS_NO = ?"), {l.cusNo}), l.cusNo));
        item(ColCus, cell(l.cusNo), true)->setToolTip(*name);
        item(ColBilNo, cell(l.bilNo), true);
        item(ColInvNo, cell(l.invNo), true);
        item(ColPayDd, cell(R_ChinaToTWData(ctx(), l.payDd)), true);
        item(ColBatNo, cell(l.batNo), true);
        amount(ColAmtCls, l.amtCls, true, false);
        amount(ColAmt, l.amt, true, true);
        amount(ColAmtOther, l.amtOther, true, true);
        amount(ColAmtUncls, l.amtUncls, true, true);
        // An item without an entry in unsh_ gives zero and so a blank cell.
        QTableWidgetItem* unsh = item(ColUnsh, cell(amountText(unsh_.value(l.arpNo))), true);
        unsh->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The entry row lets only the item number be typed; its other cells are read-only blanks.
    for (int i = int(lines_.size()); i < rows; ++i) {
        Grid->setItem(i, ColArpNo, cell(QString(), true));
        for (int c = ColBilDd; c < ColCount; ++c) Grid->setItem(i, c, cell(QString()));
    }
    filling_ = false;
}

// Receives every change of a cell and sorts it: a number in the entry row becomes a new line, and
// an entry in the editable amount becomes a write-off. Other changes are ignored.
void TQenACForm::cellEdited(int row, int column) {
    if (filling_ || locked_) return;
    if (column == ColArpNo && row == lines_.size()) {
        // A typed item: it must qualify and not stand on another line.
        const QString no = Grid->item(row, column)->text().trimmed();
        if (no.isEmpty()) return;
        // takeItem() redraws the grid even when it refuses, which blanks the entry row. The text
        // is therefore put back afterwards, with filling_ set, because setText would otherwise
        // come straight back here.
        if (!takeItem(no)) {
            // Refused: the number stays in its cell, the focus too.
            filling_ = true;
            Grid->item(row, column)->setText(no);
            filling_ = false;
            Grid->setCurrentCell(row, column);
            Grid->setFocus();
        }
        return;
    }
    if (column != displayed(ColCls, foreign_) || row >= lines_.size()) return;
    const QString text = Grid->item(row, column)->text().trimmed();
    // Thousands separators are dropped before reading, so "1,250.50" counts as 1250.50 and a
    // displayed amount can be edited in place.
    const auto parsed = Decimal::parse(QString(text).remove(u','));
    WriteOffGridLine& l = lines_[row];
    // An unreadable entry leaves the line alone, and the redraw below brings back the old amount.
    if (!text.isEmpty() && !parsed) {
        MessageDlg(LoadFormStr(19012), MsgDlgType::Error, mbOK);
    } else if (foreign_) {
        // Amounts are rounded on entry; the local amount follows at the item's rate.
        const Decimal amt = parsed ? parsed->round(ctx().record.ForeignAmtPoint) : Decimal();
        // The item's own rate goes before the bill's. An entry of 12.34 at 7.123 gives 87.89782,
        // kept as 87.90 with two local decimals.
        const Decimal rate = l.excRto.isZero() ? excRto_ : l.excRto;
        SetLineWriteOff(l, (amt * rate).round(ctx().record.AmtPoint), amt);
    } else {
        // In the local display only the local amount changes; the amount in the item's currency
        // stays what it was.
        SetLineWriteOff(l, parsed ? parsed->round(ctx().record.AmtPoint) : Decimal(), l.amtCls);
    }
    fillItems();
    showTotals();
}

// True only when a line was really added; an item that does not qualify, or is already listed,
// gives false. The grid is redrawn either way. The new line starts with nothing written off.
bool TQenACForm::takeItem(const QString& arpNo) {
    auto line = WriteOffTypedItem(ctx(), side_, arpNo, CUS_NO->text(), INCLUDESON->isChecked());
    bool taken = false;
    for (const WriteOffGridLine& l : lines_) taken = taken || (line && l.arpId == line->arpId && l.arpNo == line->arpNo);
    if (line && !taken) lines_ << *line;
    fillItems();
    showTotals();
    return line && !taken;
}

void TQenACForm::pickItems() {
    const QString cus = CUS_NO->text().trimmed();
    if (locked_ || cus.isEmpty()) return;
    // The parenthesis opened before CUS_NO is closed by the last piece, with or without the
    // subordinates. It keeps the OR inside the customer test, so the side and not-closed
    // conditions hold for subordinates too.
    Sql cond(QStringLiteral("(ARP_ID = ?) AND ((CLOSE_ID IS NULL) OR (CLOSE_ID <> 'T')) AND ((CUS_NO = ?)"), {side_, cus});
    if (INCLUDESON->isChecked()) cond.add(QStringLiteral(" OR (CUS_NO IN (SELECT CUST_DW FROM CUST_CHK WHERE CUST_UP = ?))"), {cus});
    cond.add(QStringLiteral(")"));
    QWinMF_ARP->condition = cond;
    if (!QWinMF_ARP->choose()) return;
    // Each picked number goes through the same check as a typed one, so an item already listed is
    // passed over quietly.
    for (const QString& no : QWinMF_ARP->chosenList()) takeItem(no.trimmed());
}

void TQenACForm::openSource(int row) {
    // The entry row lies past the end of lines_ and has no source to open.
    if (row < 0 || row >= lines_.size()) return;
    const WriteOffGridLine& l = lines_[row];
    // An opening item of an other-income (expense) bill opens in the opening bills' program.
    QString kind = l.bilId;
    if (l.opnId == u"1" && l.bilId == (side_ == u"2" ? u"EP" : u"ER")) kind = side_ == u"2" ? F("E2") : F("E1");
    if (!kind.isEmpty() && !l.bilNo.isEmpty()) RunMenuProgram(ctx(), kind, l.bilNo);
}

void TQenACForm::toggleReceipt(int row) {
    // With the other list in use this does nothing, since its rows are not in receipts_.
    if (Alloc_ || locked_ || row < 0 || row >= receipts_.size()) return;
    receipts_[row].chosen = !receipts_[row].chosen;
    fillReceipts();
    showTotals();
}

// Adds up the currency that is on display. Offsets are negative, so the totals are net: an item of
// 300 and an offset of 50 show 250.
void TQenACForm::showTotals() {
    Decimal amtn, cls, uncls;
    for (const WriteOffGridLine& l : lines_) {
        amtn += foreign_ ? l.amt : l.amtn;
        cls += foreign_ ? l.amtCls : l.amtnCls;
        uncls += foreign_ ? l.amtUncls : l.amtnUncls;
    }
    AmtnTotal->setText(amountText(amtn, foreign_));
    Amtn_ClsTotal->setText(amountText(cls, foreign_));
    AMTN_UNCLSTotal->setText(amountText(uncls, foreign_));
    RcvTotal->setText(amountText(Alloc_ ? Alloc_->total() : ChosenReceiptTotal(receipts_, foreign_), foreign_));
}

void TQenACForm::allocate() {
    if (locked_) return;
    QVector<AllocationLine> in;
    // Only the total and what others took are passed, not the amounts now entered, so running it
    // twice starts from the same basis and replaces earlier entries.
    for (const WriteOffGridLine& l : lines_) in << AllocationLine{l.amtn, l.amtnOther, l.amt, l.amtOther, l.curId, l.excRto};
    const auto out = AllocateWriteOff(Alloc_ ? Alloc_->total() : ChosenReceiptTotal(receipts_, foreign_), {curId_, excRto_, foreign_, backAmounts_}, in);
    // Results are matched by position, so `out` has to hold one entry per line in the order given.
    // Rounding happens here, to the company's local and foreign decimals.
    for (int i = 0; i < lines_.size(); ++i)
        SetLineWriteOff(lines_[i], out[i].amtnCls.round(ctx().record.AmtPoint), out[i].amtCls.round(ctx().record.ForeignAmtPoint));
    fillItems();
    showTotals();
}

// A one-row table carries the currency and rate into the dialog and back out. When the dialog is
// refused, the bill keeps both.
void TQenACForm::currencyClick() {
    if (locked_) return;
    MMemTable choice;
    choice.addField(FieldOf(F("CUR_ID"), FieldType::String, 20));
    choice.addField(FieldOf(F("EXC_RTO"), FieldType::Decimal));
    choice.open();
    choice.append();
    choice.setValue(F("CUR_ID"), curId_);
    choice.setValue(F("EXC_RTO"), excRto_.toVariant());
    choice.post();
    if (!SelectBillCurrency(ctx(), choice, bill_.bilId, billDate())) return;
    curId_ = choice.asString(F("CUR_ID")).trimmed();
    excRto_ = choice.asDecimal(F("EXC_RTO")).isZero() ? Decimal(1) : choice.asDecimal(F("EXC_RTO"));
    // Passes false because true would put the customer's own currency back over the one just
    // chosen.
    loadLists(false);
}

// Uses the filter object the window keeps, so the conditions remain for the next opening and for a
// change of options.
void TQenACForm::filterClick() {
    if (locked_) return;
    SetUpWriteOffFilter(*filter_, side_, itemQuery());
    // Without a customer the filter says so and lists nothing.
    if (filter_->settings.party.isEmpty()) {
        filter_->run();
        return;
    }
    // Created once and reused. It works on *filter_ by reference, so filter_ must not be replaced
    // while the dialog exists.
    if (!filterDialog_) filterDialog_ = new TQenAA4Form(ctx(), *filter_, this);
    filterDialog_->MLabel2->setText(LoadFormStr(side_ == u"2" ? 11022 : 11021));
    if (filterDialog_->exec() != QDialog::Accepted) {
        // Declining leaves the listed items alone, but a later change of options then reloads them
        // by the plain query.
        fromFilter_ = false;
        return;
    }
    fromFilter_ = true;
    // Replaces all lines by the filter's rows, each starting with nothing written off.
    lines_ = WriteOffLinesOf(*filter_, side_);
    fillUnapproved();
    fillItems();
    showTotals();
}

bool TQenACForm::find() {
    const auto no = FindBillNo(ctx(), this, MFindWindow1);
    return no && showBill(*no);
}

bool TQenACForm::copy() {
    if (shownNo_.isEmpty()) return false;
    // A new bill of the same customer and head; the items and receipts as they are open now,
    // the copied amounts on the items still offered.
    const QVector<WriteOffGridLine> copied = lines_;
    // Clearing the number turns the window into a new bill. The lines were set aside before, since
    // lines_ is emptied below; the customer, department and currency stay.
    shownNo_.clear();
    vohNo_.clear();
    shownApprover_.clear();
    usr_.clear();
    locked_ = false;
    for (QLineEdit* e : {BAT_NO, VOH_ID}) e->clear();
    CLS_DD->setDate(QDate::currentDate());
    peekedNo_ = PeekNextBillNo(ctx(), bill_.bilId, 0, billDate());
    CLS_NO->setText(peekedNo_);
    // Emptied first, or loadParty() would keep the old bill's lines in front, with amounts that
    // still belong to the original.
    lines_.clear();
    loadParty();
    // A copied amount is set on the line as it is open today, so the rest is worked out anew:
    // total 100, others 20, copied 50 leaves 30. Items no longer offered are left out.
    for (WriteOffGridLine& l : lines_)
        for (const WriteOffGridLine& c : copied)
            if (c.arpId == l.arpId && c.arpNo == l.arpNo) SetLineWriteOff(l, c.amtnCls, c.amtCls);
    showNames();
    fillItems();
    showTotals();
    showState();
    return true;
}

// Collects the head, the lines and the chosen receipts and hands them to bill_. False means
// nothing more was done: the window keeps its entries and the user can correct them.
bool TQenACForm::save() {
    if (locked_) return false;
    if (QDate d; !CLS_DD->readDate(LoadFormStr(10002), &d)) return false;
    WriteOffHead h;
    h.clsNo = shownNo_;
    // Only a number that differs from the proposal goes in as typed. On a stored bill typedNo
    // stays empty, and shownNo_ names the bill.
    if (shownNo_.isEmpty() && CLS_NO->text().trimmed() != peekedNo_) h.typedNo = CLS_NO->text().trimmed();
    h.clsDd = billDate();
    h.cusNo = CUS_NO->text();
    h.batNo = BAT_NO->text();
    h.rem = REM->text();
    h.dep = DEP->text().trimmed();
    h.usrNo = USR_NO->text().trimmed();
    h.vohId = VOH_ID->text().trimmed();
    if (const auto t = earlier::DefaultTemplateToApply(vohNo_, h.vohId, earlier::DefaultTemplateOf(SelVohID_), false)) h.vohId = *t;
    h.curId = curId_;
    h.excRto = excRto_;
    h.includeSub = INCLUDESON->isChecked();
    // Without the other side's items, a write-off beyond what is open is asked about.
    if (!listOpposite_)
        for (const WriteOffGridLine& l : lines_)
            if (!l.amtnCls.isZero() && l.amtnUncls.isNegative()) {
                if (MessageDlg(LoadFormResourceStr(ctx(), F("QENAA"), 19006), MsgDlgType::Information, mbYes | mbNo) != mrYes) {
                    Grid->setFocus();
                    return false;
                }
                // One question covers the whole bill, however many lines go beyond what is open.
                break;
            }
    // What each line showed open goes with it: a take beyond what is open now passes only where
    // the clerk saw it so.
    QVector<WriteOffLine> lines;
    // All lines are passed, also those without an amount. The last value is what was open before
    // this bill: total 100 with 20 taken by others gives 80, whatever is entered here.
    for (const WriteOffGridLine& l : lines_)
        lines << WriteOffLine{l.arpId, l.opnId, l.arpNo, l.amtnCls, l.amtCls, l.amtn - l.amtnOther};
    QVector<WriteOffReceipt> chosen;
    for (const WriteOffReceiptRow& r : receipts_)
        if (r.chosen) chosen << WriteOffReceipt{r.rpNo, r.itm};
    // Points into the rows of the other list or is cleared, and has to be set for each save,
    // before the call.
    bill_.allocations = Alloc_ ? &Alloc_->rows() : nullptr;
    if (!bill_.save(h, lines, chosen, foreign_)) {
        showRefusal();
        return false;
    }
    // Noted before the window moves on, since add() and showBill() both change shownNo_. For a new
    // bill the number to show is read from h.clsNo, because shownNo_ is still empty.
    const bool wasNew = shownNo_.isEmpty();
    const bool shown = wasNew && addAfterAdd_ ? add() : showBill(h.clsNo);
    WindowRegistry::post(WindowRegistry::handleOf(this), WM_REFRESHAPPROVAL, QString());
    return shown;
}

// Works on stored, unlocked bills only and asks first. After the delete the window shows a new
// bill, as the old one can no longer be read.
bool TQenACForm::remove() {
    if (shownNo_.isEmpty() || locked_) return false;
    if (MessageDlg(LoadFormStr(19020), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    if (!bill_.remove(shownNo_)) {
        showRefusal();
        return false;
    }
    return add();
}

// A refusal of the bill's save or delete; an error or a declined question was shown already.
void TQenACForm::showRefusal() {
    // A ready text goes before a message number. The number is looked up in this window's own
    // texts when the set is "QENAC", otherwise in the set named. With neither, nothing is shown.
    if (!bill_.lastText().isEmpty())
        MessageDlg(bill_.lastText(), MsgDlgType::Error, mbOK);
    else if (bill_.lastTag() != 0)
        MessageDlg(bill_.lastSet() == u"QENAC" ? LoadFormStr(bill_.lastTag())
                                               : qen::LoadFormResourceStr(ctx(), bill_.lastSet(), bill_.lastTag()),
                   MsgDlgType::Error, mbOK);
}

// Runs just before printing and builds the data and the layout afresh from the window. The lines
// come from lines_, so the bill has to be the one shown.
void TQenACForm::fillPrint() {
    // The head as stored with the customer's name; a line per item, the receivables window with
    // its item's amount and what stays open of it.
    MMemTable head;
    for (const char* f : {"CLS_NO", "CUS_NO", "CUS_NAME", "DEP", "USR_NO", "REM", "CUR_ID"})
        head.addField(FieldOf(F(f), FieldType::String, 80));
    head.addField(FieldOf(F("CLS_DD"), FieldType::DateTime));
    head.open();
    head.append();
    head.setValue(F("CLS_NO"), shownNo_);
    head.setValue(F("CLS_DD"), atMidnight(billDate()));
    head.setValue(F("CUS_NO"), CUS_NO->text().trimmed());
    head.setValue(F("CUS_NAME"), CusName->text());
    head.setValue(F("DEP"), DepName->text());
    head.setValue(F("USR_NO"), SalName->text());
    head.setValue(F("REM"), REM->text());
    head.setValue(F("CUR_ID"), curId_);
    head.post();
    // Head and lines are kept in members because the report gets plain pointers to them at the
    // end; local tables would be gone by the time it prints.
    printHead_ = BillPrintHead(ctx(), head);
    printHead_->post();
    const bool receivables = side_ == u"1";
    printLines_ = std::make_unique<MMemTable>();
    printLines_->addField(FieldOf(F("ITM"), FieldType::Integer));
    printLines_->addField(FieldOf(F("ARP_NO"), FieldType::String, 20));
    printLines_->addField(FieldOf(F("BIL_DD"), FieldType::DateTime));
    printLines_->addField(FieldOf(F("AMTN_CLS"), FieldType::Decimal));
    printLines_->addField(FieldOf(F("AMT_CLS"), FieldType::Decimal));
    // These two fields exist only for receivables, so the layout's matching columns further down
    // are added under the same condition.
    if (receivables) {
        printLines_->addField(FieldOf(F("AMTN"), FieldType::Decimal));
        printLines_->addField(FieldOf(F("AMTN_UNCLS"), FieldType::Decimal));
    }
    printLines_->open();
    int itm = 0;
    for (const WriteOffGridLine& l : lines_) {
        // Lines without a local write-off are not printed. The number is counted after this test,
        // so the printed lines run 1, 2, 3 without gaps.
        if (l.amtnCls.isZero()) continue;
        printLines_->append();
        printLines_->setValue(F("ITM"), ++itm);
        printLines_->setValue(F("ARP_NO"), l.arpNo);
        printLines_->setValue(F("BIL_DD"), atMidnight(l.bilDd));
        printLines_->setValue(F("AMTN_CLS"), l.amtnCls.toVariant());
        printLines_->setValue(F("AMT_CLS"), l.amtCls.toVariant());
        if (receivables) {
            // Read from the item at print time, not from the line: with AMTN 100 and AMTN_RCV 70,
            // 30 is printed as open. If the item is gone, both fields are left unset.
            auto item = posting::select(ctx(), Sql(QStringLiteral("SELECT AMTN, AMTN_RCV FROM MF_ARP WHERE ARP_ID = '1' AND ARP_NO = ?"),
                                                   {l.arpNo}));
            if (!item->isEmpty()) {
                printLines_->setValue(F("AMTN"), item->asDecimal(F("AMTN")).toVariant());
                printLines_->setValue(F("AMTN_UNCLS"), (item->asDecimal(F("AMTN")) - item->asDecimal(F("AMTN_RCV"))).toVariant());
            }
        }
        printLines_->post();
    }
    ReportLayout layout;
    layout.name = RptFileName;
    layout.pageHeader = ReportBand({ReportItem::text(windowTitle()).bolded(14).aligned(Qt::AlignHCenter)});
    const QString money = NumberDisplayFormat(ctx().record.AmtPoint);
    layout.groupHeader = ReportBand({ReportItem::value(LoadFormStr(10003), F("CLS_NO")),
                                     ReportItem::value(LoadFormStr(10002), F("CLS_DD")),
                                     ReportItem::value(LoadFormStr(side_ == u"2" ? 10005 : 10004), F("CUS_NAME")),
                                     ReportItem::value(LoadFormStr(10017), F("DEP")),
                                     ReportItem::value(LoadFormStr(10018), F("USR_NO")),
                                     ReportItem::value(LoadFormStr(10007), F("REM"))},
                                    3);
    layout.columns = {ReportColumn::text(LoadFormStr(10010), F("ARP_NO"), 12), ReportColumn::text(LoadFormStr(10011), F("BIL_DD"), 10)};
    if (receivables) layout.columns << ReportColumn::number(LoadFormStr(10012), F("AMTN"), 12, money);
    layout.columns << ReportColumn::number(LoadFormStr(10014), F("AMTN_CLS"), 12, money).summed();
    if (receivables) layout.columns << ReportColumn::number(LoadFormStr(10015), F("AMTN_UNCLS"), 12, money);
    MPrintWindow1->setLayout(layout);
    MPrintWindow1->data = ReportData{printHead_.get(), printLines_.get(), {}, {}, {}};
}

void TQenACForm::print() {
    if (shownNo_.isEmpty()) return;
    // Marking happens only when preview() reports success; otherwise the bill stays as it was.
    if (!MPrintWindow1->preview()) return;
    // A printed bill is marked printed and read again.
    bill_.markPrinted(shownNo_);
    showBill(shownNo_);
}

// Takes messages from other windows: one asks to open a bill given by a parameter text, the other
// says that approvals may have changed. Other messages are ignored.
void TQenACForm::windowMessage(int message, const QString& text, int) {
    if (message == WM_OPENWITHPARAM) {
        if (text.isEmpty()) return;
        // The shared locator positions a key-record table of the bills; the window shows the one found.
        MSQLTable found(ctx().orvDataName(), F("MF_CLS"), F("RP_ID;CLS_NO"));
        found.keyRecordOnly = true;
        found.open();
        BillWindowHooks hooks;
        hooks.closeForm = [this] { close(); };
        hooks.runHandOverCommand = [this] {
            // With the option off for the moment, save() ends by showing the saved bill rather
            // than a blank new one. The user's setting is put back afterwards.
            const bool addAfter = addAfterAdd_;
            addAfterAdd_ = false;
            save();
            addAfterAdd_ = addAfter;
        };
        hooks.checkVisible = [this](DataSet& d) { CheckRecordVisible(ctx(), d, {MFindWindow1.usrField, MFindWindow1.tag}); };
        // Remembered before a hand-over may change the shown bill, so the comparison below is with
        // what the window showed when the message came.
        const QString before = shownNo_;
        // A hand-over that saves needs its bill shown first.
        if (const auto handOver = ParseVoucherHandOver(text); handOver && handOver->runCommand && WindowRegistry::find(handOver->handle))
            showBill(handOver->billNo.trimmed());
        LocateBillFromParam(ctx(), side_, text, found, 0, hooks);
        // A table left in insert state asks for a new bill. Otherwise the located bill is shown,
        // unless it is the one that was already on screen.
        if (found.state() == DataSetState::Insert) add();
        else if (!found.isEmpty() && found.asString(F("CLS_NO")).trimmed() != before) showBill(found.asString(F("CLS_NO")).trimmed());
    } else if (message == WM_REFRESHAPPROVAL) {
        // The approval may have come in the meantime: the bill is read again.
        if (shownNo_.isEmpty()) return;
        const QString approver = Database::scalar(ctx().orvData(),
                                                  Sql(QStringLiteral("SELECT CHK_MAN FROM MF_CLS WHERE RP_ID = ? AND CLS_NO = ?"),
                                                      {side_, shownNo_}))
                                     .toString()
                                     .trimmed();
        // Only a changed approver leads to a reload, since reading the bill again would discard
        // entries not yet saved.
        if (approver != shownApprover_) showBill(shownNo_);
    }
}

// F5 allocates and F10 opens the filter, the same as their buttons; both check locked_ themselves,
// so a locked bill is not changed from the keyboard.
void TQenACForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F5) {
        allocate();
        return;
    }
    if (e->key() == Qt::Key_F10) {
        filterClick();
        return;
    }
    MForm::keyPressEvent(e);
}

}  // namespace qen
