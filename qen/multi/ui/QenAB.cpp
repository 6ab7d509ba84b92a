/*
 * Builds the entry window for multi-party receipt and payment slips, together with the modal
 * dialog for a line's other-account rows. The edits and grids are bound to the slip object's own
 * datasets. Leaving a field runs a check of the slip that may refuse, after which names, totals
 * and locks are repainted. News travels back through the slip's callbacks and the datasets'
 * signals, which end in showState, showLine, showTotals and showNames. The constructor wires all
 * of this before it asks for the first new slip, so a callback finds its widgets in place. Saving,
 * moving and deleting are left to the slip; the window asks it and shows the outcome.
 */
#include "multi/ui/QenAB.h"

#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Database.h"
#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "MPrintWindow.h"
#include "MPropertyWindow.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "ChineseConv.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/Formats.h"
#include "common/ui/BillWindowParts.h"
#include "common/ui/CellExitGrid.h"
#include "common/ui/FormatWidgets.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/EditHook.h"
#include "common/ui/InvModelForm.h"
#include "common/CurrencyDialog.h"
#include "common/Launching.h"
#include "common/Lookups.h"
#include "receipts/ReceiptTypes.h"
#include "earlier/ui/DefaultTemplateOption.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }

// Zero becomes an empty text, so a label or cell without an amount stays blank instead of showing
// 0.00.
QString amountText(const Decimal& d, int places) {
    if (d.isZero()) return {};
    return FormatNumber(d, NumberDisplayFormat(places));
}

// Runs `open` on a double click in the edit.
class DoubleClickHook : public QObject {
public:
    // The edit is the hook's parent, so the hook is destroyed with the edit and needs no owner of
    // its own.
    DoubleClickHook(QWidget* edit, std::function<void()> open) : QObject(edit), open_(std::move(open)) {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Returning false passes the event on, so the edit still does its own double-click work,
        // such as selecting a word.
        if (e->type() == QEvent::MouseButtonDblClick) open_();
        return false;
    }

private:
    std::function<void()> open_;
};

// A lines grid whose F9 opens the lookup of the current cell's field.
class LookupGrid : public CellExitGrid {
public:
    using CellExitGrid::CellExitGrid;
    // Gets the field name of the current column. While it is not set, F9 goes to the base class
    // like other keys.
    std::function<void(const QString& field)> onLookup;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // An empty grid has no current cell: its first column.
        if (e->key() == Qt::Key_F9 && onLookup) {
            onLookup(dataModel()->fieldAt(qMax(0, currentIndex().column())));
            e->accept();
            return;
        }
        CellExitGrid::keyPressEvent(e);
    }
};

// The code chosen in a lookup for a cell: into the row being edited, else a new row.
bool TakeLookedUp(MQueryWindow* w, DataSet& rows, const QString& field, bool append) {
    const auto chosen = w->choose();
    if (!chosen || chosen->trimmed().isEmpty()) return false;
    // A cancelled lookup or a blank code has already returned, so no empty row is left behind. An
    // empty table has no row to edit and gets a new one even when append is false. A row already
    // in edit is used as it is and keeps what was typed in its other cells. The row stays in edit
    // here; posting is up to the caller.
    if (append || rows.isEmpty()) rows.append();
    else if (!rows.isEditing()) rows.edit();
    rows.setValue(field, chosen->trimmed());
    return true;
}

// A key-record table of a master file, for the names of its codes.
std::unique_ptr<MSQLTable> namesOf(const QString& db, const char* table, const char* key) {
    auto t = std::make_unique<MSQLTable>(db, QLatin1String(table), QLatin1String(key));
    t->keyRecordOnly = true;
    t->open();
    return t;
}
}  // namespace

// ---------------------------------------------------------------- the other-account dialog

TQenAB1Form::TQenAB1Form(CompanyContext& ctx, SlipBill& bill, QWidget* parent) : MForm(ctx, parent), bill_(bill) {
    setObjectName(F("TQenAB1Form"));
    setWindowFlag(Qt::Dialog);
    FormRcID = F("QENAA");
    // The dialog's working copy of the rows. ACC_NAME is there for display and is not handed back
    // by ok(), while AMT and AMTN are both carried although one of the two columns is hidden.
    table_.addField(FieldOf(F("ACC_NO"), FieldType::String, 20));
    table_.addField(FieldOf(F("ACC_NAME"), FieldType::String, 60));
    table_.addField(FieldOf(F("AMT"), FieldType::Decimal));
    table_.addField(FieldOf(F("AMTN"), FieldType::Decimal));
    table_.open();
    // Runs for a typed account, for one taken from the lookup and for the rows set by load(), so
    // the name follows the code on each path. The call goes through this->ctx() because the
    // constructor's parameter of the same name hides the method and is not captured.
    table_.setFieldChange(F("ACC_NO"), [this](DataSet& d) {
        const QString name = Database::scalar(this->ctx().orvData(), Sql(QStringLiteral("SELECT NAME FROM ACCN WHERE ACC_NO = ?"),
                                                                         {d.asString(F("ACC_NO")).trimmed()}))
                                 .toString();
        d.setValue(F("ACC_NAME"), name);
    });
    for (const char* f : {"AMT", "AMTN"}) table_.setFieldChange(F(f), [this](DataSet&) { showTotal(); });
    auto* main = new QVBoxLayout(this);
    auto* grid = new LookupGrid(this);
    Grid = grid;
    Grid->setObjectName(F("Grid"));
    Grid->setDataSet(&table_, {F("ACC_NO"), F("ACC_NAME"), F("AMT"), F("AMTN")});
    // The name is derived from the account by the field-change handler above, so typing into it
    // would have no effect on the slip.
    Grid->setCellReadOnly([](int, const QString& f) { return f == u"ACC_NAME"; });
    main->addWidget(Grid);
    // F9 on the account: the accounts open at the slip date; a bad account typed opens them too.
    AccLookup = new MQueryWindow(ctx, ctx.orvDataName(), F("ACCN"), F("ACC_NO"), F("NAME"), this);
    AccLookup->setObjectName(F("QWinAccn"));
    AccLookup->editProgram = F("EE");
    // F9 on a row being edited fills that row; outside an edit it starts a new one.
    grid->onLookup = [this](const QString& field) {
        if (field == u"ACC_NO") lookUpAccount(!table_.isEditing());
    };
    // An empty account may be left here; ok() passes such rows on and the slip decides about them.
    // For a bad account the answer is false even when the lookup gave a good one, so the account
    // cell is left by a further exit, which then finds the new code open.
    grid->onCellExit = [this](const QString& field) {
        if (field != u"ACC_NO" || !table_.isEditing()) return true;
        const QString acc = table_.asString(F("ACC_NO")).trimmed();
        if (acc.isEmpty() || accountOpen(acc)) return true;
        MessageDlg(LoadFormResourceStr(this->ctx(), F("ACCAB"), 19005), MsgDlgType::Error, mbOK);
        lookUpAccount(false);
        return false;
    };
    auto* row = new QHBoxLayout;
    TotalLbl = new QLabel(this);
    TotalLbl->setObjectName(F("TotalLbl"));
    row->addWidget(TotalLbl);
    row->addStretch();
    OKBtn = BarButton(this, LoadFormResourceStr(ctx, F("COMMON"), 10002), QKeySequence(Qt::Key_F8), row, "OKBtn");
    CancelBtn = BarButton(this, LoadFormResourceStr(ctx, F("COMMON"), 10003), QKeySequence(Qt::Key_Escape), row, "CancelBtn");
    F4Btn = BarButton(this, LoadFormResourceStr(ctx, F("COMMON"), 10243), QKeySequence(Qt::Key_F4), row, "F4Btn");
    main->addLayout(row);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (ok()) setModalResult(mrOK);
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { setModalResult(mrCancel); });
    // Removing a row changes no AMT or AMTN field, so the handler that refreshes the total may not
    // run and the total is asked for here. The slip's own rows stay untouched until OK.
    connect(F4Btn, &QPushButton::clicked, this, [this] {
        if (!table_.isEmpty()) table_.remove();
        showTotal();
    });
    resize(520, 320);
}

// Fills the dialog from the slip's current line. The line's currency decides which amount column
// is visible: AMT for a foreign line, AMTN for a local one. The table is emptied first because the
// same dialog object serves line after line.
void TQenAB1Form::load() {
    SlipTable& l = bill_.lines();
    const bool foreign = !l.asString(F("CUR_ID")).trimmed().isEmpty();
    const QString snm = Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ?"),
                                                              {l.asString(F("CUS_NO")).trimmed()}))
                            .toString()
                            .trimmed();
    setWindowTitle(QStringLiteral("[") + snm + QStringLiteral("]") + LoadFormStr(11012));
    Grid->setColumnHidden(Grid->dataModel()->columnOf(F("AMT")), !foreign);
    Grid->setColumnHidden(Grid->dataModel()->columnOf(F("AMTN")), foreign);
    table_.emptyTable();
    for (const SlipBill::OtherRow& r : bill_.otherRowsOfLine()) {
        table_.append();
        table_.setValue(F("ACC_NO"), r.account);
        // A zero foreign amount is stored as null, so a local row does not carry a 0 in AMT; AMTN
        // is set whatever its value.
        table_.setValue(F("AMT"), r.amt.isZero() ? QVariant() : r.amt.toVariant());
        table_.setValue(F("AMTN"), r.amtn.toVariant());
        table_.post();
    }
    // Appending leaves the cursor on the last row; the clerk starts on the first.
    table_.first();
    showTotal();
}

// Adds up the column that is visible for the line's currency, in that currency's decimals. Rows
// are read by index, so the cursor and a row in edit are not disturbed. Rows of 100 and 250 show
// 350; rows of 100 and -100 show nothing, because a zero sum is blank.
void TQenAB1Form::showTotal() {
    const bool foreign = !bill_.lines().asString(F("CUR_ID")).trimmed().isEmpty();
    Decimal t;
    const int i = table_.fieldIndex(foreign ? F("AMT") : F("AMTN"));
    for (int r = 0; r < table_.recordCount(); ++r) t += Decimal::fromVariant(table_.rowValue(r, i));
    TotalLbl->setText(amountText(t, foreign ? ctx().record.ForeignAmtPoint : ctx().record.AmtPoint));
}

// Posts the row still in edit first, so its last entry is part of what is collected. Then it
// checks the accounts and hands the rows over in one call. On false the caller sets no modal
// result, so the dialog stays open with the rows as typed.
bool TQenAB1Form::ok() {
    if (table_.isEditing()) table_.post();
    QList<SlipBill::OtherRow> rows;
    for (int r = 0; r < table_.recordCount(); ++r)
        rows << SlipBill::OtherRow{table_.rowValue(r, table_.fieldIndex(F("ACC_NO"))).toString().trimmed(),
                                   Decimal::fromVariant(table_.rowValue(r, table_.fieldIndex(F("AMT")))),
                                   Decimal::fromVariant(table_.rowValue(r, table_.fieldIndex(F("AMTN"))))};
    // An account that is missing or stopped.
    for (const SlipBill::OtherRow& r : rows)
        if (!r.account.isEmpty() && !accountOpen(r.account)) {
            MessageDlg(LoadFormResourceStr(ctx(), F("ACCAB"), 19005), MsgDlgType::Error, mbOK);
            return false;
        }
    return bill_.setOtherRowsOfLine(rows);
}

// Condition for accounts usable at the slip date, with today in its place when the head has no
// valid date. The comparison is strict: for a slip of 10 March, an account stopped at 10 March
// midnight is out and one stopped on 11 March is still offered.
Sql TQenAB1Form::openAccounts() const {
    const QDate d = bill_.head().isEmpty() ? QDate() : bill_.head().asDateTime(F("RP_DD")).date();
    return Sql(QStringLiteral("(CLS = '0') AND ((STOP_DD IS NULL) OR (STOP_DD > ?))"),
               {QDateTime(d.isValid() ? d : QDate::currentDate(), QTime(0, 0))});
}

// The shared condition is appended behind the trailing AND, and its date parameter follows the
// account parameter. That order has to match the question marks, so the account test must stay in
// front.
bool TQenAB1Form::accountOpen(const QString& account) {
    return !Database::firstRow(ctx().orvData(), Sql(QStringLiteral("SELECT 1 FROM ACCN WHERE ACC_NO = ? AND "), {account}) +
                                                    openAccounts())
                .isEmpty();
}

// The condition is built anew on each call because the slip date may have changed since the lookup
// was last open. The row is posted at once, so after a choice the dialog is no longer in edit.
void TQenAB1Form::lookUpAccount(bool append) {
    AccLookup->condition = openAccounts();
    if (TakeLookedUp(AccLookup, table_, F("ACC_NO"), append)) table_.post();
}

// Loading comes before showing, since the object is kept between calls and would otherwise still
// hold the rows of the line it last served.
int TQenAB1Form::exec() {
    load();
    return runModal(Grid);
}

// ---------------------------------------------------------------- the slip window

TQenABForm::TQenABForm(CompanyContext& ctx, const QString& side, QWidget* parent)
    : MForm(ctx, parent), side_(side), bill_(std::make_unique<SlipBill>(ctx, side)) {
    const bool pay = payment();
    setObjectName(pay ? F("TQenBBForm") : F("TQenABForm"));
    FormRcID = F("QENAB");
    FormName = pay ? F("UBB") : F("UAB");
    RptFileName = pay ? F("QENBB") : F("QENAB");
    setWindowTitle(LoadFormStr(pay ? 10001 : 10000));
    SlipBill& b = *bill_;
    MSQLTable& head = b.head();
    SlipTable& lines = b.lines();
    const QString orv = ctx.orvDataName();

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    AddBillBarButtons(ctx, this, bar,
                      {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    PrintBtn = BarButton(this, LoadFormStr(10530), QKeySequence(Qt::Key_F7), bar, "PrintBtn");
    CopyBtn = BarButton(this, LoadFormStr(10535), {}, bar, "CopyBtn");
    PropBtn = BarButton(this, LoadFormStr(10531), QKeySequence(Qt::Key_F6), bar, "PropBtn");
    bar->addStretch();
    main->addLayout(bar);

    // Works out the date when it is called, not when the window is built, so lookups follow the
    // date of the slip then shown. It holds nothing but the window pointer and can be copied into
    // handlers that outlive the constructor.
    const auto slipDate = [this] {
        const QDate d = bill_->head().isEmpty() ? QDate() : bill_->head().asDateTime(F("RP_DD")).date();
        return QVariant(QDateTime(d.isValid() ? d : QDate::currentDate(), QTime(0, 0)));
    };
    // An exit after which the names beside the codes are shown again.
    const auto named = [this](std::function<bool()> exit) {
        // The names are refreshed after a refusal too, since the exit may have changed fields
        // before it said no. The exit's own answer is passed on unchanged.
        return [this, exit] {
            const bool ok = exit();
            showNames();
            return ok;
        };
    };
    // Creates a lookup window, ties it to an edit and, when given, to the display that shows the
    // name. It captures the constructor's locals by reference, so it may be used in the
    // constructor only; the handlers it leaves behind hold copies.
    const auto lookup = [&](HeadPanel* panel, QLineEdit* edit, const char* table, const char* key, const char* name,
                            std::function<Sql()> cond, const char* program, QLineEdit* detail = nullptr) {
        auto* w = new MQueryWindow(ctx, orv, F(table), F(key), F(name), this);
        w->editProgram = F(program);
        w->condition = cond();
        panel->lookup(edit, w, detail);
        // Entering the edit rebuilds the condition. Without this the lookup would keep the slip
        // date and line currency from the moment the window was built.
        new EditHook(edit, [w, cond] { w->condition = cond(); });
        return w;
    };

    Head = new HeadPanel(ctx, &head, 4, this);
    QLineEdit* rpNo = Head->text(F("RP_NO"), LoadFormStr(10501));
    Head->date(F("RP_DD"), LoadFormStr(10502));
    QLineEdit* dep = Head->text(F("DEP"), LoadFormStr(10503));
    DepName = Head->display(QString());
    DepName->setObjectName(F("DEP_NAME"));
    QLineEdit* sal = Head->text(F("USR_NO"), LoadFormStr(10504));
    SalName = Head->display(QString());
    SalName->setObjectName(F("USR_NO_NAME"));
    Head->text(F("REM"), LoadFormStr(10505), 2);
    for (auto [field, caption] : {std::pair{"AMTN_BC", 10506}, {"AMTN_BB", 10507}, {"AMTN_CHK", 10508},
                                  {"AMTN_OTHER", 10509}, {"AMTN", 10510}}) {
        MCurrencyEdit* e = Head->amount(F(field), LoadFormStr(caption));
        e->setObjectName(F("Total") + F(field));  // the line panel's edits carry the field names
        // The totals are computed from the lines. Read-only stops typing, and without a focus
        // policy the Tab key passes over them to the next real entry field.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    lookup(Head, dep, "DEPT", "DEP", "NAME", [=] { return Sql(QStringLiteral("(STOP_DD IS NULL OR STOP_DD > ?)"), {slipDate()}); },
           "ED", DepName);
    lookup(Head, sal, "SALM", "SAL_NO", "NAME",
           [=] { return Sql(QStringLiteral("(DUT_OT_D IS NULL OR DUT_OT_D > ?)"), {slipDate()}); }, "EB", SalName);
    main->addWidget(Head);
    rpNo->setReadOnly(IsBillKindEditable(ctx, b.series));
    // Remembers the number before the clerk types, so that the exit handler below can hand both
    // the old and the new number's situation to the slip. With no head there is nothing to read
    // and the earlier value stands.
    new EditHook(rpNo, [this] {
        if (!bill_->head().isEmpty()) numberOnEntry_ = bill_->head().asString(F("RP_NO"));
    });
    new EditHook(dep, [this] {
        bill_->enterDepartment();
        Head->refresh(false);
    });
    // findScope() is asked at the moment of leaving, not here, so it does not matter that the find
    // window's settings are filled in further down.
    OnLeave(rpNo, [this] { return bill_->leaveNumber(numberOnEntry_, findScope()); });
    new EditHook(Head->findChild<QLineEdit*>(F("RP_DDEdit")), [this] { bill_->enterDate(); });
    // The slip may put a date back, for instance when the field was emptied, so the head is
    // refreshed whether or not the exit was accepted.
    OnLeave(Head->findChild<QLineEdit*>(F("RP_DDEdit")), [this] {
        const bool ok = bill_->leaveDate();
        Head->refresh(false);
        return ok;
    });
    OnLeave(dep, named([this] { return bill_->leaveDepartment(); }));
    OnLeave(sal, named([this] { return bill_->leaveHandler(); }));

    auto* states = new QHBoxLayout;
    // Shows the write-off state and is not an input. The items stand in the order of states 1, 2
    // and 3, because showState selects index state - 1; reordering them would show the wrong
    // state.
    CLS_ID = new QComboBox(this);
    CLS_ID->setObjectName(F("CLS_ID"));
    CLS_ID->addItems({LoadFormStr(10512), LoadFormStr(10513), LoadFormStr(10514)});
    CLS_ID->setEnabled(false);
    states->addWidget(new QLabel(LoadFormStr(10511), this));
    states->addWidget(CLS_ID);
    LineLbl = new QLabel(this);
    LineLbl->setObjectName(F("LineLbl"));
    Cur_IDText = new QLabel(this);
    Cur_IDText->setObjectName(F("Cur_IDText"));
    OthTotal = new QLabel(this);
    OthTotal->setObjectName(F("OthTotal"));
    for (auto [label, caption] : {std::pair{LineLbl, 10520}, {Cur_IDText, 10532}, {OthTotal, 10521}}) {
        states->addWidget(new QLabel(LoadFormStr(caption), this));
        label->setMinimumWidth(60);
        states->addWidget(label);
    }
    Cur_IDBtn = BarButton(this, LoadFormStr(10532), {}, states, "Cur_IDBtn");
    OthBtn = BarButton(this, LoadFormStr(10533), {}, states, "OthBtn");
    Chk_ManBtn = BarButton(this, LoadFormStr(10534), {}, states, "Chk_ManBtn");
    Voh_NoBtn = BarButton(this, LoadFormStr(10536), {}, states, "Voh_NoBtn");
    states->addStretch();
    main->addLayout(states);

    // Kept under its derived type here to reach onLookup; the members hold the same object for the
    // exits and the display.
    auto* linesView = new LookupGrid(this);
    gridView_ = linesView;
    Grid = gridView_;
    Grid->setObjectName(F("Grid"));
    Grid->setDataSet(&lines,
                     {F("ITM"), F("CUS_NO"), F("CUR_ID"), F("EXC_RTO"), F("LINE_AMT"), F("IRP_ID"), F("REM"), F("VOH_NO")});
    // Captions go by position: four empty entries lead to the fifth column, LINE_AMT. A column put
    // in front of it needs another entry here.
    Grid->dataModel()->headerCaptions = QStringList{{}, {}, {}, {}, LoadFormStr(13021)};
    // The column shows local and foreign lines mixed, so its width is taken from whichever of the
    // two uses more decimals.
    Grid->setColumnWidth(Grid->dataModel()->columnOf(F("LINE_AMT")),
                         AmountColumnWidth(Grid, std::max(ctx.record.AmtPoint, ctx.record.ForeignAmtPoint)));
    // A read-only slip or a locked line closes all cells. The four named columns are closed in any
    // case: the currency is changed through the slip, so that dependent amounts and rows are
    // handled, and LINE_AMT is a sum with nothing to type into.
    Grid->setCellReadOnly([this](int, const QString& f) {
        return bill_->readOnly() || bill_->lineLocked() || f == u"ITM" || f == u"CUR_ID" || f == u"VOH_NO" ||
               f == u"LINE_AMT";
    });
    gridView_->onCellExit = [this](const QString& field) { return gridCellExit(field); };
    gridView_->onGridExit = [this] { return gridExit(); };
    // F9 on the party: the parties of the slip's kind not ended at the slip date.
    auto* partyLookup = new MQueryWindow(ctx, orv, F("CUST"), F("CUS_NO"), F("NAME"), this);
    partyLookup->setObjectName(F("QWinCus_No"));
    partyLookup->editProgram = F("EA");
    linesView->onLookup = [this, partyLookup, slipDate](const QString& field) {
        // The lookup writes straight into the dataset and does not pass the grid's cell check, so
        // the locks have to be tested again here.
        if (field != u"CUS_NO" || bill_->readOnly() || bill_->lineLocked()) return;
        // One party type is shut out on each side: type 1 on a payment slip, type 2 on a receipt
        // slip. Other types are offered. A party whose end date equals the slip date is no longer
        // offered.
        partyLookup->condition = Sql(QStringLiteral("(OBJ_ID <> ?) AND ((END_DD IS NULL) OR (END_DD > ?))"),
                                     {payment() ? F("1") : F("2"), slipDate()});
        // A value set by code does not leave the cell, so the exit is run by hand. It checks the
        // party and takes its currency just as for a typed code.
        if (TakeLookedUp(partyLookup, bill_->lines(), F("CUS_NO"), false)) gridCellExit(F("CUS_NO"));
    };
    // Shown, a party is its name (its code when it has none); as edit text its code.
    parties_ = std::make_unique<MSQLTable>(orv, F("CUST"), F("CUS_NO"));
    parties_->keyRecordOnly = true;
    parties_->open();
    // Supplies what the dataset cannot give directly: the computed LINE_AMT, the party's name and
    // its colours. An empty QVariant means nothing special for this cell and role, which is why
    // the other columns fall through with it.
    Grid->dataModel()->cellData = [this](int row, const QString& field, int role) -> QVariant {
        const DataSet& l = bill_->lines();
        // The line's amount in all, in its currency.
        if (field == u"LINE_AMT") {
            if (role != Qt::DisplayRole || row >= l.recordCount()) return {};
            // The row's own currency is used, not the current line's, so a local and a foreign
            // line below each other are both shown in their own amount and decimals.
            const bool foreign = !l.rowValue(row, l.fieldIndex(F("CUR_ID"))).toString().trimmed().isEmpty();
            return amountText(bill_->lineTotal(row, foreign),
                              foreign ? this->ctx().record.ForeignAmtPoint : this->ctx().record.AmtPoint);
        }
        if (field != u"CUS_NO") return {};
        // The party of a line whose advance was used: teal on light yellow.
        if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
            if (row >= l.recordCount() || l.rowValue(row, l.fieldIndex(F("FLAG"))).toString().trimmed() != u"T") return {};
            return role == Qt::BackgroundRole ? QColor(255, 255, 207) : QColor(0, 128, 128);
        }
        if (role != Qt::DisplayRole) return {};
        const QString code = l.rowValue(row, l.fieldIndex(F("CUS_NO"))).toString().trimmed();
        const QString name = code.isEmpty() ? QString() : LookupName(this->ctx(), *parties_, code);
        return name.isEmpty() ? code : name;
    };
    main->addWidget(Grid, 1);

    // The current line's cash, bank, template and notes.
    LinePanel = new HeadPanel(ctx, &lines, 10, this);
    // Bound to the same table as the grid, so the panel edits the row on which the grid stands.
    LinePanel->setObjectName(F("LinePanel"));
    QLineEdit* cacc = LinePanel->text(F("CACC_NO"), LoadFormStr(13005));
    CaccName = LinePanel->display(QString());
    CaccName->setObjectName(F("CACC_NAME"));
    LinePanel->amount(F("AMTN_BC"), LoadFormStr(13006));
    LinePanel->amount(F("AMT_BC"), LoadFormStr(13007), F("AMT_WB"));
    QLineEdit* bacc = LinePanel->text(F("BACC_NO"), LoadFormStr(13008));
    BaccName = LinePanel->display(QString());
    BaccName->setObjectName(F("BACC_NAME"));
    LinePanel->amount(F("AMTN_BB"), LoadFormStr(13009));
    LinePanel->amount(F("AMT_BB"), LoadFormStr(13010), F("AMT_WB"));
    QLineEdit* voh = LinePanel->text(F("VOH_ID"), LoadFormStr(13011));
    VohName = LinePanel->display(QString());
    VohName->setObjectName(F("VOH_NAME"));
    QLineEdit* batch = LinePanel->text(F("BAT_NO"), LoadFormStr(13015), 10);
    // Makes a condition for accounts of one type: "2" for the cash account, "1" for the bank
    // account and the note accounts. It is evaluated later, against the line then current. The
    // type is kept as a pointer, which is fine for string literals because they live as long as
    // the program.
    const auto baccCond = [this, slipDate](const char* type) {
        return [this, slipDate, type] {
            const QString cur = bill_->lines().isEmpty() ? QString() : bill_->lines().asString(F("CUR_ID")).trimmed();
            Sql s(QStringLiteral("(BACC_TYPE = ?) AND ((CLS_DD IS NULL) OR (CLS_DD > ?))"), {F(type), slipDate()});
            // A local line takes accounts whose currency is either an empty string or null, as
            // both occur as "no currency" in the test. A USD line takes accounts with CURID 'USD'
            // and no others.
            if (cur.isEmpty()) s.add(QStringLiteral(" AND ((CURID = '') OR (CURID IS NULL))"));
            else s.add(QStringLiteral(" AND (CURID = ?)"), {cur});
            return s;
        };
    };
    lookup(LinePanel, batch, "CASN", "CAS_NO", "NAME", [] { return Sql(QStringLiteral("OPN_DAT IS NULL")); }, "");
    lookup(LinePanel, cacc, "BACC", "BACC_NO", "NAME", baccCond("2"), "EMB", CaccName);
    lookup(LinePanel, bacc, "BACC", "BACC_NO", "NAME", baccCond("1"), "EMB", BaccName);
    // The template lookup's edit button opens the voucher-template editor of the slip's kind.
    lookup(LinePanel, voh, "MF_VHID", "VOH_ID", "NAME", [this] { return Sql(QStringLiteral("BIL_ID = ?"), {bill_->series}); }, "",
           VohName)
        ->onEdit = [this](MQueryWindow&) { editTemplates(); };
    // The flag tells the slip which of the two accounts is left: false for cash, true for bank.
    OnLeave(cacc, named([this] { return bill_->leaveAccount(false); }));
    OnLeave(bacc, named([this] { return bill_->leaveAccount(true); }));
    new EditHook(voh, [this] {
        bill_->enterTemplate();
        LinePanel->refresh(false);
    });
    OnLeave(voh, named([this] { return bill_->leaveTemplate(); }));
    QList<std::pair<QString, QString>> kinds;
    for (int k = 1; k <= 7; ++k) kinds << std::pair{QString::number(k), QString::number(k)};
    const QList<std::pair<QString, QString>> cashItems{{F("F"), F("F")}, {F("T"), F("T")}};
    // Builds the five note places from one pattern of field names. For place 3 the fields are
    // CHK3_NO, AMTN_CHK3, AMT_CHK3, BACC_NO3, END_DD3, CASH_ID3, CHK_KND3 and CAS_NO3. showLine
    // and showNames form the same names, so a change of the pattern has to be made there as well.
    for (int n = 1; n <= 5; ++n) {
        const QString s = QString::number(n);
        QLineEdit* no = LinePanel->text(F("CHK") + s + F("_NO"), LoadFormStr(13020) + s);
        LinePanel->amount(F("AMTN_CHK") + s, LoadFormStr(13021));
        LinePanel->amount(F("AMT_CHK") + s, LoadFormStr(13022), F("AMT_WB"));
        QLineEdit* bank = LinePanel->text(F("BACC_NO") + s, LoadFormStr(pay ? 12007 : 17004));
        QLineEdit* bankName = LinePanel->display(QString());
        bankName->setObjectName(F("BACC_NAME") + s);
        // Added in the order of the places: showNames finds place n at index n - 1.
        NoteBankName << bankName;
        LinePanel->date(F("END_DD") + s, LoadFormStr(13023));
        LinePanel->choice(F("CASH_ID") + s, LoadFormStr(13024), cashItems);
        LinePanel->choice(F("CHK_KND") + s, LoadFormStr(13025), kinds);
        QLineEdit* cas = LinePanel->text(F("CAS_NO") + s, LoadFormStr(13026));
        QLineEdit* casName = LinePanel->display(QString());
        casName->setObjectName(F("CAS_NAME") + s);
        NoteCashName << casName;
        // The bank of a note comes from a different table on each side: an account in BACC for a
        // payment slip, a bank in BANK for a receipt slip. The exit check below and the names in
        // showNames make the same choice, and the three must agree.
        MQueryWindow* banks = pay ? lookup(LinePanel, bank, "BACC", "BACC_NO", "NAME", baccCond("1"), "EMB", bankName)
                                  : lookup(LinePanel, bank, "BANK", "BNK_NO", "NAME", [] { return Sql(); }, "EMA", bankName);
        MQueryWindow* cashAccounts = lookup(LinePanel, cas, "BACC", "BACC_NO", "NAME", baccCond("1"), "EMB", casName);
        // A bank or cash account that is no code of its table opens its lookup.
        OnLeave(bank, named([this, banks, s, pay] {
            return leaveNoteCode(F("BACC_NO") + s, banks, pay ? F("BACC") : F("BANK"), pay ? F("BACC_NO") : F("BNK_NO"));
        }));
        OnLeave(cas, named([this, cashAccounts, s] {
            return leaveNoteCode(F("CAS_NO") + s, cashAccounts, F("BACC"), F("BACC_NO"));
        }));
        new DoubleClickHook(no, [this, n] { openNote(n); });
        // The typed text is tested rather than the field. An empty number passes, so a note place
        // can be left blank; a number already used in another place of the line is refused.
        OnLeave(no, [this, n, no] {
            if (!bill_->isNoteNumberUnique(n, no->text())) {
                MessageDlg(LoadFormStr(19015).arg(no->text().trimmed()), MsgDlgType::Error, mbOK);
                return false;
            }
            // Runs after the number was accepted. On a receipt slip this may write the note's bank
            // field, so the panel and the name beside it are refreshed.
            bill_->fillNoteBank(n);
            LinePanel->refresh(false);
            showNames();
            return true;
        });
    }
    main->addWidget(LinePanel);

    MFindWindow1.table = F("MF_QEN");
    MFindWindow1.keyFields = F("RP_ID;RP_NO");
    MFindWindow1.listFields = {F("RP_NO"), F("RP_DD"), F("USR"), F("RP_ID")};
    // Limits the list to slips this window can show, namely its own side and ISMULTCUS 'T', since
    // a number picked there goes straight to showSlip.
    MFindWindow1.baseFilter = Sql(QStringLiteral("RP_ID = ? AND ISMULTCUS = 'T'"), {side_});
    MFindWindow1.numberField = F("RP_NO");
    MFindWindow1.title = windowTitle();
    MPrintWindow1 = new MPrintWindow(ctx, this);
    MPrintWindow1->RptFileName = RptFileName;
    MPrintWindow1->caption = windowTitle();
    // Layout and data are built when printing starts, so the print shows the slip as it stands
    // then.
    MPrintWindow1->beforePrint = [this](MPrintWindow&) { fillPrint(); };
    PropWin = new MPropertyWindow(ctx, objectName(), this);
    PropWin->caption = LoadFormStr(10531);
    const QString addAfterAdd = LoadFormStr(11150);
    PropWin->addBoolOption(F("AddAfterAdd"), addAfterAdd, true);
    PropWin->onSetProperty = [this] { readOptions(); };
    // Setting the callback does not run it. This call brings the stored option into the slip
    // before the first save can ask for it.
    readOptions();
    // The option object may be null, in which case no check is hooked onto the slip's key.
    if (auto* o = earlier::DefaultTemplateOption::add(ctx, *PropWin, bill_->series)) o->hookRecordCheckOnLines(bill_->key, bill_->lines());
    // These tables stay open as long as the window does. showNames runs on each change of line and
    // would otherwise open them again and again.
    departments_ = namesOf(orv, "DEPT", "DEP");
    staff_ = namesOf(orv, "SALM", "SAL_NO");
    accounts_ = namesOf(orv, "BACC", "BACC_NO");
    banks_ = namesOf(orv, "BANK", "BNK_NO");

    connect(AddBtn, &QPushButton::clicked, this, &TQenABForm::add);
    connect(FindBtn, &QPushButton::clicked, this, &TQenABForm::find);
    connect(SaveBtn, &QPushButton::clicked, this, &TQenABForm::save);
    connect(DeleteBtn, &QPushButton::clicked, this, &TQenABForm::remove);
    connect(CancelBtn, &QPushButton::clicked, this, &TQenABForm::escape);
    connect(CopyBtn, &QPushButton::clicked, this, &TQenABForm::copy);
    connect(PrintBtn, &QPushButton::clicked, this, &TQenABForm::print);
    connect(PropBtn, &QPushButton::clicked, this, &TQenABForm::properties);
    connect(Cur_IDBtn, &QPushButton::clicked, this, &TQenABForm::currencyClick);
    connect(OthBtn, &QPushButton::clicked, this, &TQenABForm::otherAccountsClick);
    connect(Chk_ManBtn, &QPushButton::clicked, this, [this] {
        // The closing date itself counts as closed: with 31 March as the closing date a slip of 31
        // March is turned away and one of 1 April goes on. Without a valid closing date there is
        // no limit.
        const QDate close = this->ctx().record.CloseDate;
        if (close.isValid() && bill_->head().asDateTime(F("RP_DD")).date() <= close) {
            MessageDlg(LoadFormStr(19002), MsgDlgType::Information, mbOK);
            return;
        }
        ShowBillOtherInfo(this->ctx(), this, bill_->key, QString(), QString());
    });
    connect(Voh_NoBtn, &QPushButton::clicked, this, [this] {
        // No test for an empty number is needed for a click, because showLine hides the button
        // while the line has none.
        RunMenuProgram(this->ctx(), F("MK"), bill_->lines().asString(F("VOH_NO")).trimmed());
    });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    // The code is captured as code = code because C++17 does not allow a structured binding to be
    // captured by its plain name.
    for (const auto& [btn, code] : moves)
        connect(btn, &QPushButton::clicked, this, [this, code = code] {
            // Moving away gives up the current edit first. When the slip does not let go of it,
            // the window stays where it is.
            if (bill_->head().isEditing() && !bill_->cancelEdit()) return;
            bill_->move(code);
        });
    b.onShown = [this] { showState(); };
    b.onTotalsChanged = [this] {
        showTotals();
        // LINE_AMT is computed while painting and is no stored field, so the grid has to be told
        // to paint again when amounts change.
        Grid->viewport()->update();
    };
    b.onFocusField = [this](const QString& f) { focusField(f); };
    connect(&lines, &DataSet::currentChanged, this, [this] { showLine(); });
    // A change in another row, such as a new line number, does not concern the panel, so only the
    // current row leads to a refresh.
    connect(&lines, &DataSet::rowChanged, this, [this](int row) {
        if (row == bill_->lines().recNo()) showLine();
    });
    // Entering or leaving edit changes what is allowed, for example printing, so the buttons are
    // set again.
    connect(&head, &DataSet::stateChanged, this, [this] { showState(); });
    WindowRegistry::add(this);
    // Comes after the callbacks and signals are connected; started earlier, the first slip would
    // not be shown by them.
    b.newSlip();
    resize(1100, 720);
}

TQenABForm::~TQenABForm() {
    // Nothing of the slip runs while the window goes: no exits, and the views go before the slip.
    gridView_->onGridExit = nullptr;
    gridView_->onCellExit = nullptr;
    // Destroying an edit that has the focus can make it emit its finishing signals, and their
    // handlers would call into a window that is half gone.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->blockSignals(true);
    // Qt deletes child widgets in the base class destructor, which runs after this class's
    // members, the slip among them, are destroyed. Views left to that moment would still point to
    // datasets that no longer exist.
    delete Head;
    delete LinePanel;
    delete Grid;
}

// The party is the only cell with a check of its own. The line is shown again after a refusal too,
// since leaveParty can alter the currency and with it the visible amount fields.
bool TQenABForm::gridCellExit(const QString& field) {
    if (field != u"CUS_NO") return true;
    const bool ok = bill_->leaveParty();
    showLine();
    return ok;
}

// Leaving the grid checks the party of a line being entered, as leaving its cell does.
bool TQenABForm::gridExit() {
    SlipTable& l = bill_->lines();
    // A row that is not in edit, or has no party yet, lets the focus go, so the clerk can reach
    // the tool bar from a line just begun.
    if (!l.isEditing() || l.asString(F("CUS_NO")).trimmed().isEmpty()) return true;
    const bool ok = bill_->leaveParty();
    showLine();
    return ok;
}

// Accepts an empty code and one found in the table. Otherwise the lookup opens and its choice
// replaces what was typed.
bool TQenABForm::leaveNoteCode(const QString& field, MQueryWindow* lookup, const QString& table, const QString& key) {
    SlipTable& l = bill_->lines();
    if (l.isEmpty() && !l.isEditing()) return true;
    const QString code = l.asString(field).trimmed();
    // Table and key are the window's own names, never typed.
    if (code.isEmpty() || !Database::firstRow(ctx().orvData(), Sql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, key),
                                                                   {code}))
                               .isEmpty())
        return true;
    // The lookup was closed without a choice: the exit is refused and the unknown code stays for
    // correction.
    if (!TakeLookedUp(lookup, l, field, false)) return false;
    LinePanel->refresh(true);
    return true;
}

void TQenABForm::showState() {
    SlipBill& b = *bill_;
    const bool stored = b.isStored();
    // States run from 1 to 3, combo indexes from 0 to 2.
    CLS_ID->setCurrentIndex(b.writeOffState() - 1);
    const bool approved = !b.head().isEmpty() && !b.head().asString(F("CHK_MAN")).trimmed().isEmpty();
    Chk_ManBtn->setText(LoadFormStr(10534) + (approved ? QStringLiteral(" \u2713") : QString()));
    Chk_ManBtn->setEnabled(stored);
    DeleteBtn->setEnabled(stored && !b.readOnly());
    CopyBtn->setEnabled(stored);
    // Printing needs a stored slip that is not in edit and a Y as the fourth letter of the rights.
    // The length is tested first, because a shorter rights string has no letter at index 3.
    const QString r = b.key.rights();
    PrintBtn->setEnabled(stored && !b.head().isEditing() && r.size() > 3 && r[3] == u'Y');
    // Lines are added and deleted only while nothing is written off. In state 2 the set of lines
    // is fixed, though a line that is not itself locked can still be edited through the panel.
    Grid->canAppend = Grid->canDelete = !b.readOnly() && b.writeOffState() == 1;
    // Remembered for the refresh message, which compares it with the stored approver and reloads
    // the slip when they differ.
    shownApprover_ = b.head().isEmpty() ? QString() : b.head().asString(F("CHK_MAN")).trimmed();
    Head->refresh(true);
    showLine();
    showTotals();
}

// The panel follows the current line: its currency, its locks and its other total.
void TQenABForm::showLine() {
    SlipBill& b = *bill_;
    SlipTable& l = b.lines();
    // A row being entered counts as a line even while the table still reports itself empty.
    const bool has = !l.isEmpty() || l.isEditing();
    const bool foreign = has && !l.asString(F("CUR_ID")).trimmed().isEmpty();
    LineLbl->setText(has ? QString::number(l.recNo() + 1) : QString());
    // A line in USD at a rate of 7.1 reads "USD : 7.1"; a local line shows nothing.
    Cur_IDText->setText(foreign ? l.asString(F("CUR_ID")).trimmed() + QStringLiteral(" : ") + l.asDecimal(F("EXC_RTO")).toString()
                                : QString());
    OthTotal->setText(has ? amountText(b.otherTotalOfLine(foreign), foreign ? ctx().record.ForeignAmtPoint
                                                                            : ctx().record.AmtPoint)
                          : QString());
    const bool lineOpen = !b.readOnly() && !b.lineLocked();
    // Switches an edit and, when hidden, takes its caption along: the caption is found as the
    // label whose buddy is the edit. A field without an edit in the panel is passed over.
    const auto enable = [&](const QString& field, bool on, bool visible = true) {
        if (QWidget* w = LinePanel->editOf(field)) {
            w->setEnabled(on);
            w->setVisible(visible);
            for (QLabel* caption : LinePanel->findChildren<QLabel*>())
                if (caption->buddy() == w) caption->setVisible(visible);
        }
    };
    for (const char* f : {"CACC_NO", "BACC_NO", "VOH_ID", "BAT_NO"}) enable(F(f), lineOpen);
    for (const char* f : {"BC", "BB"}) {
        // Local and foreign amounts share the same purpose, and one of each pair is visible. A USD
        // line shows AMT_BC and hides AMTN_BC; a local line does the reverse.
        enable(F("AMTN_") + F(f), lineOpen && !foreign, !foreign);
        enable(F("AMT_") + F(f), lineOpen && foreign, foreign);
    }
    for (int n = 1; n <= 5; ++n) {
        const QString s = QString::number(n);
        const bool open = lineOpen && b.notePlaceOpen(n);
        const bool cash = has && l.asString(F("CASH_ID") + s).trimmed() == u"T";
        // The number is made read-only instead of disabled. A disabled widget gets no mouse
        // events, and the double click that opens the note would be lost on just those notes that
        // may no longer be changed.
        if (auto* no = qobject_cast<QLineEdit*>(LinePanel->editOf(F("CHK") + s + F("_NO")))) no->setReadOnly(!open);
        enable(F("AMTN_CHK") + s, open && !foreign, !foreign);
        enable(F("AMT_CHK") + s, open && foreign, foreign);
        for (const char* f : {"BACC_NO", "END_DD", "CASH_ID", "CHK_KND"}) enable(F(f) + s, open);
        // The cash account belongs to a note with CASH_ID "T"; for other notes the field stays
        // closed even when the place is open.
        enable(F("CAS_NO") + s, open && cash);
    }
    // The head's totals: empty for zero, in foreign decimals while a foreign line is current.
    const QString totals = NumberDisplayFormat(foreign ? ctx().record.ForeignAmtPoint : ctx().record.AmtPoint);
    for (const char* f : {"AMTN_BC", "AMTN_BB", "AMTN_CHK", "AMTN_OTHER", "AMTN"})
        if (auto* e = qobject_cast<MCurrencyEdit*>(Head->editOf(F(f)))) {
            e->blankWhenZero = true;
            // This method runs on each move in the grid, so the format is set only when it really
            // differs.
            if (e->displayFormat() != totals) e->setDisplayFormat(totals);
        }
    Voh_NoBtn->setVisible(has && !l.asString(F("VOH_NO")).trimmed().isEmpty());
    Cur_IDBtn->setEnabled(lineOpen && has);
    OthBtn->setEnabled(lineOpen && has);
    showNames();
}

// The names of the head's department and handler and of the current line's accounts and
// template; the code itself when it has no name.
void TQenABForm::showNames() {
    MSQLTable& h = bill_->head();
    SlipTable& l = bill_->lines();
    // Guards the reads below: without a row the codes count as empty and the names are cleared.
    const bool head = !h.isEmpty() || h.isEditing(), line = !l.isEmpty() || l.isEditing();
    const auto code = [](DataSet& d, bool has, const char* f) { return has ? d.asString(F(f)).trimmed() : QString(); };
    const QString nameFields = QStringLiteral("Name;Eng_Name");
    DepName->setText(LookupNameConv(ctx(), *departments_, code(h, head, "DEP"), nameFields));
    SalName->setText(LookupNameConv(ctx(), *staff_, code(h, head, "USR_NO"), nameFields));
    CaccName->setText(LookupNameConv(ctx(), *accounts_, code(l, line, "CACC_NO"), F("NAME")));
    BaccName->setText(LookupNameConv(ctx(), *accounts_, code(l, line, "BACC_NO"), F("NAME")));
    const QString voh = code(l, line, "VOH_ID");
    // A template is identified by the slip's kind and its own number together, so it is read by a
    // query on both instead of through one of the single-key name tables.
    const QString vohName = voh.isEmpty() ? QString()
                                          : Database::scalar(ctx().orvData(),
                                                             Sql(QStringLiteral("SELECT NAME FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?"),
                                                                 {bill_->series, voh}))
                                                .toString()
                                                .trimmed();
    VohName->setText(vohName.isEmpty() ? voh : DisplayText(ctx(), vohName));
    for (int n = 1; n <= NoteBankName.size(); ++n) {
        const QByteArray s = QByteArray::number(n);
        // The joined field name is a temporary that lives until the end of the statement; code()
        // has turned it into a QString by then.
        NoteBankName[n - 1]->setText(LookupNameConv(ctx(), payment() ? *accounts_ : *banks_,
                                                    code(l, line, ("BACC_NO" + s).constData()), F("NAME")));
        NoteCashName[n - 1]->setText(LookupNameConv(ctx(), *accounts_, code(l, line, ("CAS_NO" + s).constData()), F("NAME")));
    }
}

void TQenABForm::showTotals() {
    // The line is shown along with the head because its other-account total and the decimals of
    // the head totals depend on it.
    Head->refresh(false);
    showLine();
}

// The head is asked before the line panel, so a name found in both goes to the head. A field with
// no edit in either, such as CUS_NO, leads to the grid.
void TQenABForm::focusField(const QString& field) {
    if (QWidget* w = Head->editOf(field)) w->setFocus();
    else if (QWidget* w = LinePanel->editOf(field)) w->setFocus();
    else Grid->setFocus();
}

bool TQenABForm::add() {
    if (bill_->head().isEditing()) bill_->cancelEdit();
    return bill_->newSlip();
}

// Returns false when the slip refuses, and then leaves the entry on screen.
bool TQenABForm::save() {
    SlipBill& b = *bill_;
    // A line still in edit is not yet part of the table; posting it makes it part of what is
    // saved.
    if (b.lines().isEditing()) b.lines().post();
    // Read before saving, because a successful save gives the slip its stored number and the
    // question could no longer be answered.
    const bool isNew = !b.isStored();
    if (!b.save()) return false;
    // Lets the window look for an approval that came with or after the save. If a new unsaved slip
    // is on screen when the message is handled, the handler does nothing.
    WindowRegistry::post(WindowRegistry::handleOf(this), WM_REFRESHAPPROVAL, QString());
    // Applies to slips saved for the first time. A changed old slip stays on screen.
    if (isNew && b.addAfterAdd) b.newSlip();
    return true;
}

bool TQenABForm::find() {
    if (bill_->head().isEditing() && !bill_->cancelEdit()) return false;
    const auto no = FindBillNo(ctx(), this, MFindWindow1);
    return no && bill_->showSlip(*no);
}

// One scope for the number typed in the head and for printing, so both follow the find window's
// rule on whose slips a user sees.
VisibilityScope TQenABForm::findScope() const { return {MFindWindow1.usrField, MFindWindow1.tag}; }

bool TQenABForm::remove() { return bill_->remove(); }

// The first Escape drops the edit, and a further one with nothing in edit closes the window.
void TQenABForm::escape() {
    if (bill_->head().isEditing() || bill_->lines().isEditing()) bill_->cancelEdit();
    else close();
}

bool TQenABForm::copy() { return bill_->copySlip(); }

void TQenABForm::readOptions() { bill_->addAfterAdd = PropWin->boolOption(F("AddAfterAdd")); }

void TQenABForm::properties() { PropWin->execute(this); }

void TQenABForm::fillPrint() {
    // The head as printed, with the names of its department and handler; a line per party.
    SlipBill& b = *bill_;
    const FieldDef name = [] {
        FieldDef d;
        d.name = QStringLiteral("NAME");
        d.size = 80;
        return d;
    }();
    FieldDef dep = name, sal = name;
    dep.name = F("DEP_NAME");
    sal.name = F("USR_NO_NAME");
    printHead_ = BillPrintHead(ctx(), b.head(), {dep, sal});
    printHead_->setValue(F("DEP_NAME"), DepName->text());
    printHead_->setValue(F("USR_NO_NAME"), SalName->text());
    printHead_->post();
    SlipTable& l = b.lines();
    // The rows are read by index below, so a line still in edit is posted first to be printed as
    // entered.
    if (l.isEditing()) l.post();
    printLines_ = std::make_unique<MMemTable>();
    // The fields are copied in the same order, which lets the loop below use one index for both
    // tables. CUS_NAME therefore has to be added after them.
    for (const FieldDef& f : l.fieldDefs()) printLines_->addField(f);
    FieldDef cus = name;
    cus.name = F("CUS_NAME");
    printLines_->addField(cus);
    printLines_->open();
    for (int r = 0; r < l.recordCount(); ++r) {
        printLines_->append();
        for (int i = 0; i < l.fieldDefs().size(); ++i) printLines_->setValue(i, l.rowValue(r, i));
        const QString code = l.rowValue(r, l.fieldIndex(F("CUS_NO"))).toString().trimmed();
        printLines_->setValue(F("CUS_NAME"), LookupName(ctx(), *parties_, code));
        printLines_->post();
    }

    ReportLayout layout;
    layout.name = RptFileName;
    layout.pageHeader = ReportBand({ReportItem::text(windowTitle()).bolded(14).aligned(Qt::AlignHCenter)});
    // The report prints the AMTN fields, which are local amounts, so the local decimals serve for
    // foreign lines as well.
    const QString money = NumberDisplayFormat(ctx().record.AmtPoint);
    layout.groupHeader = ReportBand({ReportItem::value(LoadFormStr(10501), F("RP_NO")),
                                     ReportItem::value(LoadFormStr(10502), F("RP_DD")),
                                     ReportItem::value(LoadFormStr(10503), F("DEP_NAME")),
                                     ReportItem::value(LoadFormStr(10504), F("USR_NO_NAME")),
                                     ReportItem::value(LoadFormStr(10505), F("REM")).spanning(2)},
                                    2);
    layout.columns = {ReportColumn::text(LoadFormStr(13016), F("ITM"), 5),
                      ReportColumn::text(LoadFormStr(13002), F("CUS_NO"), 10),
                      ReportColumn::text(QString(), F("CUS_NAME"), 20),
                      ReportColumn::text(LoadFormStr(13003), F("CUR_ID"), 6),
                      ReportColumn::number(LoadFormStr(13006), F("AMTN_BC"), 12, money).summed(),
                      ReportColumn::number(LoadFormStr(13009), F("AMTN_BB"), 12, money).summed(),
                      ReportColumn::text(LoadFormStr(13020), F("CHK1_NO"), 10),
                      ReportColumn::number(LoadFormStr(13021), F("AMTN_CHK1"), 12, money).summed(),
                      ReportColumn::text(LoadFormStr(13013), F("REM"), 16)};
    layout.groupFooter = ReportBand({ReportItem::value(LoadFormStr(10508), F("AMTN_CHK"), money),
                                     ReportItem::value(LoadFormStr(10509), F("AMTN_OTHER"), money),
                                     ReportItem::value(LoadFormStr(10510), F("AMTN"), money).bolded()},
                                    3);
    MPrintWindow1->setLayout(layout);
    // The report gets plain pointers; the tables belong to the window and have to live as long as
    // the preview uses them. They are handed over last, once both have been rebuilt, because the
    // rebuild frees the earlier pair.
    MPrintWindow1->data = ReportData{printHead_.get(), printLines_.get(), {}, {}, {}};
}

void TQenABForm::print() {
    // A new or edited slip differs from what is stored, so it is not printed. The test is needed
    // here besides the disabled button, as this method can be called in other ways.
    if (!bill_->isStored() || bill_->head().isEditing()) return;
    // Only a slip the find window would offer this user is printed.
    if (!ApplyFindWindowUserFilter(ctx(), bill_->head(), findScope())) return;
    MPrintWindow1->preview();
}

TINV_MODELForm* TQenABForm::templateEditor() const { return templateEditor_; }

void TQenABForm::editTemplates() {
    // Made on first use and kept for later calls, with the window as its parent.
    if (!templateEditor_) templateEditor_ = TINV_MODELForm::CreateForBill(ctx(), this, bill_->series);
    templateEditor_->showModal();
    // The name of the template on the current line may have been edited there.
    showNames();
}

void TQenABForm::openNote(int n) {
    SlipTable& l = bill_->lines();
    if (l.isEmpty() && !l.isEditing()) return;
    const QString no = l.asString(QStringLiteral("CHK%1_NO").arg(n)).trimmed();
    if (no.isEmpty()) return;
    RunMenuProgram(ctx(), bill_->noteProgram(no), no);
}

void TQenABForm::currencyClick() {
    SlipBill& b = *bill_;
    SlipTable& l = b.lines();
    if (l.isEmpty() || b.readOnly() || b.lineLocked()) return;
    // A one-row scratch copy for the currency dialog to work on. When the dialog is cancelled, the
    // line has not been touched or even put into edit.
    MMemTable choice;
    choice.addField(FieldOf(F("CUR_ID"), FieldType::String, 20));
    choice.addField(FieldOf(F("EXC_RTO"), FieldType::Decimal));
    choice.open();
    choice.append();
    choice.setValue(F("CUR_ID"), l.value(F("CUR_ID")));
    choice.setValue(F("EXC_RTO"), l.value(F("EXC_RTO")));
    choice.post();
    if (!SelectBillCurrency(ctx(), choice, b.kind, b.head().asDateTime(F("RP_DD")).date())) return;
    l.edit();
    // A rate of zero, as a line without a currency may have, becomes 1, so no later calculation
    // multiplies or divides by zero.
    b.setLineCurrency(choice.asString(F("CUR_ID")).trimmed(),
                      choice.asDecimal(F("EXC_RTO")).isZero() ? Decimal(1) : choice.asDecimal(F("EXC_RTO")));
    showLine();
}

TQenAB1Form& TQenABForm::otherDialog() {
    // One dialog serves all lines; its exec() loads the current line afresh.
    if (!otherDialog_) otherDialog_ = new TQenAB1Form(ctx(), *bill_, this);
    return *otherDialog_;
}

void TQenABForm::otherAccountsClick() {
    SlipBill& b = *bill_;
    if (b.lines().isEmpty() || b.readOnly() || b.lineLocked()) return;
    // The line is posted before the dialog starts to read and write the rows that belong to it.
    if (b.lines().isEditing()) b.lines().post();
    otherDialog().exec();
    showLine();
}

void TQenABForm::keyPressEvent(QKeyEvent* e) {
    // Ctrl+1 .. Ctrl+5 clear a note place of the current line.
    if (e->modifiers() == Qt::ControlModifier && e->key() >= Qt::Key_1 && e->key() <= Qt::Key_5) {
        // The key codes of the digits are consecutive, so Ctrl+3 gives 3. The event is accepted
        // even when the place is closed and nothing is cleared, so the key does not travel on to
        // the base class.
        if (bill_->clearNotePlace(e->key() - Qt::Key_0)) LinePanel->refresh(true);
        e->accept();
        return;
    }
    MForm::keyPressEvent(e);
}

void TQenABForm::windowMessage(int message, const QString& text, int) {
    if (message == WM_OPENWITHPARAM) {
        if (text.isEmpty()) return;
        SlipBill& b = *bill_;
        // The slip asked for is read first; the shared locator then positions the head on it, or
        // starts a new slip for "NULL", or tells that there is none.
        QString no = text;
        if (text.startsWith(F("FROMMK"))) {
            // A hand-over from no window of this process changes nothing (the locator says so).
            const auto handOver = ParseVoucherHandOver(text);
            if (!handOver || !WindowRegistry::find(handOver->handle)) {
                // The locator is given neither a hand-over command nor a way to close the window
                // here, so the slip on screen stays.
                LocateBillFromParam(ctx(), side_, text, b.head(), 0, {});
                return;
            }
            no = handOver->billNo;
        }
        // Kept for the way back: the locator may end with an empty head, and then this slip is
        // shown again.
        const QString shown = b.shownNumber();
        // "NULL" asks for a new slip, so there is no number to look up.
        if (no.trimmed() != u"NULL") b.showSlip(no.trimmed());
        BillWindowHooks hooks;
        hooks.closeForm = [this] { close(); };
        // The voucher program's "T": the slip is saved, without a new one after it.
        hooks.runHandOverCommand = [this] {
            // With the option on, save() would put a new slip on screen right after storing this
            // one, and the caller's slip would be gone from the head. The setting is put back
            // afterwards.
            const bool addAfter = bill_->addAfterAdd;
            bill_->addAfterAdd = false;
            save();
            bill_->addAfterAdd = addAfter;
        };
        LocateBillFromParam(ctx(), side_, text, b.head(), 0, hooks);
        // A head in Insert means the locator began a new slip on the head alone; newSlip() sets up
        // the whole slip, lines included. An empty head means nothing was found: the slip shown
        // before returns, or a new one when there was none.
        if (b.head().state() == DataSetState::Insert) b.newSlip();
        else if (b.head().isEmpty()) shown.isEmpty() ? b.newSlip() : b.showSlip(shown);
    } else if (message == WM_REFRESHAPPROVAL) {
        // The approval may have come in the meantime: the slip is read again.
        SlipBill& b = *bill_;
        // Reading again would throw away an edit in progress, and a new slip has no stored
        // approval to read.
        if (!b.isStored() || b.head().isEditing()) return;
        const QString approver = Database::scalar(ctx().orvData(),
                                                  Sql(QStringLiteral("SELECT CHK_MAN FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?"),
                                                      {side_, b.shownNumber()}))
                                     .toString()
                                     .trimmed();
        // The slip is loaded again only when the approver really changed, which spares the clerk a
        // reset of the current line on each message.
        if (approver != shownApprover_) b.showSlip(b.shownNumber());
    }
}

}  // namespace qen
