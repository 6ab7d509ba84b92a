/*
 * Runs the entry window for income and expense bills, in four variants chosen by the bill kind's
 * expense and opening flags. The window leaves the rules to its ExpenseBill: edits, buttons and
 * grid keys call the bill, and the bill answers through callbacks that refresh the head, the
 * totals and the focus. The constructor builds the controls and connects the callbacks before it
 * sends itself WM_STARTNEWBILL, because showing a bill touches nearly all of them. Work that has
 * to wait for the current event to end is posted as a window message and done in windowMessage.
 */
#include "expense/ui/QenExp.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "ChineseConv.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "MPrintWindow.h"
#include "MPropertyWindow.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "ReportLayout.h"
#include "WindowMessages.h"
#include "Database.h"
#include "common/BillChecks.h"
#include "common/Formats.h"
#include "common/Launching.h"
#include "common/ui/BillWindowParts.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/InvModelForm.h"
#include "common/ui/InvNoForm.h"
#include "expense/ui/Pay.h"
#include "common/ui/EditHook.h"
#include "common/ui/FormatWidgets.h"
#include "expense/ui/QenExp1.h"
#include "earlier/IncomeExpense.h"
#include "earlier/ui/DefaultTemplateOption.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }

// The lines grid: it does not move the current record while the bill adds a line; F9 opens the
// lookup of the current column.
class ExpenseGridView : public MMemDBGrid {
public:
    ExpenseGridView(ExpenseBill& bill, QWidget* parent) : MMemDBGrid(parent), bill_(bill) {}
    // True means F9 is used up; on false the key goes on to the grid's own handling.
    std::function<bool()> onLookup;
    // The cells with a button and what its press does.
    std::function<bool(int row, const QString& field)> showsButton;
    // Has to be set together with showsButton; while either is empty, buttonAt finds no button and
    // the mouse events go to the base grid.
    std::function<void(int row, const QString& field)> onButton;

protected:
    // Calling QTableView directly bypasses the MMemDBGrid step in between, which would act on the
    // record; the view still gets its own handling of the change.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        if (bill_.appending()) {
            QTableView::currentChanged(current, previous);
            return;
        }
        MMemDBGrid::currentChanged(current, previous);
    }
    // A press on a cell's button makes the cell current and opens no editor; its release presses it.
    void mousePressEvent(QMouseEvent* e) override {
        // AMT_RP and PAY_REM have a button on the current row only. A first press on another row
        // is therefore a plain cell press that goes to the base, and a further press is needed to
        // hit the button.
        const QModelIndex i = buttonAt(e);
        if (!i.isValid()) return MMemDBGrid::mousePressEvent(e);
        if (currentIndex() != i) setCurrentIndex(i);
        pressed_ = i;
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QModelIndex i = buttonAt(e);
        // The release counts only over the button of the cell that was pressed, so dragging off
        // the button before letting go does nothing here.
        if (!i.isValid() || i != pressed_) return MMemDBGrid::mouseReleaseEvent(e);
        // Cleared before the call because onButton may open a modal dialog with its own event
        // loop; no press is then left pending while it runs.
        pressed_ = QPersistentModelIndex();
        onButton(i.row(), dataModel()->fieldAt(i.column()));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // Qt sends press, release, double click, release. The button acts on the first release,
        // which clears pressed_, so the last release goes to the base and the button acts once.
        // Swallowing the double click also keeps the base from treating it as a double click on
        // the cell.
        if (!buttonAt(e).isValid()) MMemDBGrid::mouseDoubleClickEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F9 && onLookup && onLookup()) return;
        if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
            // On a read-only bill the key is swallowed without effect. Otherwise the cursor goes
            // to column 1, IDX_NO in both column sets, since column 0 is ITM, which cannot be
            // edited.
            if (!bill_.readOnly()) {
                bill_.appendLine();
                setCurrentIndex(dataModel()->index(bill_.lines().recNo(), 1));
            }
            return;
        }
        if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
            DataSet& l = bill_.lines();
            if (bill_.readOnly() || l.isEmpty()) return;
            const QModelIndex cur = currentIndex();
            try {
                // The highlighted cell and the current record can differ. The record is moved to
                // the cell's row first, so that the line the user sees marked is the one deleted;
                // an open edit is posted before the move. If the post or the deletion raises
                // EAbort, the rest is skipped without a message from here.
                if (cur.isValid() && l.recNo() != cur.row()) {
                    if (l.isEditing()) l.post();
                    l.setRecNo(cur.row());
                }
                bill_.deleteLine();
            } catch (const EAbort&) {
            }
            viewport()->update();
            return;
        }
        MMemDBGrid::keyPressEvent(e);
    }

private:
    // Defined after CellButtonDelegate, whose buttonRect it needs.
    QModelIndex buttonAt(QMouseEvent* e);
    ExpenseBill& bill_;
    // Persistent, so that it follows its cell if the model reports inserted or removed rows
    // between press and release.
    QPersistentModelIndex pressed_;
};

// Draws a small button at the right end of the cells that have one.
class CellButtonDelegate : public QStyledItemDelegate {
public:
    CellButtonDelegate(MMemDBGrid* grid, std::function<bool(int row, const QString& field)> shows)
        : QStyledItemDelegate(grid), grid_(grid), shows_(std::move(shows)) {}
    // Serves both drawing and hit testing, so the two cannot drift apart. QRect::right() is the
    // last pixel inside: a cell 100 wide from x = 0 has right() 99, the button starts at 82 and
    // covers 82 to 98, and the text is cut at 81.
    static QRect buttonRect(const QRect& cell) { return {cell.right() - 17, cell.top() + 1, 17, cell.height() - 2}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!shows_(index.row(), field(index))) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // The text ends where the button begins.
        QStyleOptionViewItem text(option);
        text.rect.setRight(buttonRect(option.rect).left() - 1);
        QStyledItemDelegate::paint(p, text, index);
        QStyleOptionButton b;
        b.rect = buttonRect(option.rect);
        b.text = QStringLiteral("…");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        // Only painted through the grid's style; no widget exists per cell, which is why the grid
        // has to track the mouse itself.
        grid_->style()->drawControl(QStyle::CE_PushButton, &b, p, grid_);
    }
private:
    QString field(const QModelIndex& index) const { return grid_->dataModel()->fieldAt(index.column()); }
    MMemDBGrid* grid_;
    std::function<bool(int, const QString&)> shows_;
};

// Gives the cell whose button lies under the mouse, or an invalid index for another mouse button,
// a cell without a button or a point beside the drawn rectangle. button() names the button that
// caused the event, so the test works for a release as well as for a press.
QModelIndex ExpenseGridView::buttonAt(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    const QModelIndex i = indexAt(at);
    if (e->button() != Qt::LeftButton || !i.isValid() || !showsButton || !onButton) return {};
    if (!showsButton(i.row(), dataModel()->fieldAt(i.column()))) return {};
    return CellButtonDelegate::buttonRect(visualRect(i)).contains(at) ? i : QModelIndex();
}
}  // namespace

TQENEXPForm::TQENEXPForm(CompanyContext& ctx, TQENEXPDATA& data, const QString& bilId, QWidget* parent)
    : MForm(ctx, parent), bill_(std::make_unique<ExpenseBill>(ctx, data, bilId)) {
    ExpenseBill& b = *bill_;
    const bool expense = b.kind.expense, opening = b.kind.opening;
    // Each variant has its own object name. It must be set before MPropertyWindow is created
    // below, which receives objectName().
    setObjectName(opening ? (expense ? F("TQENBDForm") : F("TQENADForm")) : expense ? F("TQENEXPForm") : F("TQENEXRForm"));
    FormRcID = b.kind.textSet;
    FormName = b.kind.program;
    RptFileName = b.kind.printLayout;
    setWindowTitle(opening ? InterfaceText(ctx, expense ? QStringLiteral("應付帳開帳單") : QStringLiteral("應收帳開帳單")) : LoadFormStr(10000));
    MSQLTable& head = b.head();

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    AddBillBarButtons(ctx, this, bar,
                      {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    PrintBtn = BarButton(this, LoadFormResourceStr(ctx, F("COMMON"), 10306), QKeySequence(Qt::Key_F7), bar, "PrintBtn");
    CopyBtn = BarButton(this, LoadFormResourceStr(ctx, F("HOST"), 34), {}, bar, "CopyBtn");
    PropBtn = BarButton(this, LoadFormResourceStr(ctx, F("QENEXP"), 10140), QKeySequence(Qt::Key_F6), bar, "PropBtn");
    bar->addStretch();
    main->addLayout(bar);

    Head = new HeadPanel(ctx, &head, 3, this);
    Head->date(F("EP_DD"), LoadFormStr(10001));
    QLineEdit* epNo = Head->text(F("EP_NO"), LoadFormStr(10002));
    QLineEdit* dep = Head->text(F("DEP"), LoadFormStr(expense ? 10026 : 10003));
    QLineEdit* staff = Head->text(F("USR_NO"), LoadFormStr(12002));
    QLineEdit* voh = Head->text(F("VOH_ID"), LoadFormStr(10004));
    Head->text(F("REM"), LoadFormStr(10006), 3);
    const QString orv = ctx.orvDataName();
    // The bill's date at midnight, or today's when there is no bill or no valid date. The
    // conditions compare with a strict >, so for a bill of 15 March a department stopped on 15
    // March is left out, while one stopped on 16 March is still offered.
    const auto billDate = [this] {
        const QDate d = bill_->head().isEmpty() ? QDate() : bill_->head().asDateTime(F("EP_DD")).date();
        return QVariant(QDateTime(d.isValid() ? d : QDate::currentDate(), QTime(0, 0)));
    };
    const auto query = [&](QLineEdit* edit, const char* table, const char* key, std::function<Sql()> cond, const char* program) {
        auto* w = new MQueryWindow(ctx, orv, F(table), F(key), F("NAME"), this);
        w->editProgram = F(program);
        w->condition = cond();
        Head->lookup(edit, w);
        return w;
    };
    QW_DEP = query(dep, "DEPT", "DEP", [=] { return Sql(QStringLiteral("(STOP_DD IS NULL OR STOP_DD > ?)"), {billDate()}); }, "ED");
    query(staff, "SALM", "SAL_NO", [=] { return Sql(QStringLiteral("(DUT_OT_D IS NULL OR DUT_OT_D > ?)"), {billDate()}); }, "EB");
    VHIDQueryWin = query(voh, "MF_VHID", "VOH_ID", [=] { return Sql(QStringLiteral("BIL_ID = ?"), {bilId}); }, "");
    // This lookup has no edit program, so its edit action opens the template editor of this window
    // instead.
    VHIDQueryWin->onEdit = [this](MQueryWindow&) { editTemplates(); };
    // A template or department chosen in its lookup moves the focus on, once the edit took it
    // (the opening receivable bill's department does not).
    for (auto [lookup, edit] : {std::pair{VHIDQueryWin, voh}, std::pair{QW_DEP, dep}})
        if (lookup == VHIDQueryWin || expense || !opening) lookup->onChosen = [this, edit = edit](const QString& chosen) {
            // The edit must also still have the focus; if the user has moved elsewhere meanwhile,
            // focusNextChild would pull the focus away from there.
            if (edit->text().trimmed() == chosen.trimmed() && edit->hasFocus()) focusNextChild();
        };
    if (expense && !opening) {
        QueryWinPC_NO = new MQueryWindow(ctx, orv, F("MF_PSS"), F("PS_NO"), F("PS_DD"), this);
        QueryWinPC_NO->condition = Sql(QStringLiteral("PS_ID = 'PC'"));
        QueryWinPC_NO->onChosen = [this](const QString&) { focusNextChild(); };
    }
    epNo->setReadOnly(IsBillKindEditable(ctx, bilId));
    main->addWidget(Head);

    auto* buttons = new QHBoxLayout;
    PCButton = BarButton(this, QString(), {}, buttons, "PCButton");
    DBExpBtn = BarButton(this, QString(), {}, buttons, "DBExpBtn");
    Chk_ManBtn = BarButton(this, LoadFormStr(11005), {}, buttons, "Chk_ManBtn");
    buttons->addStretch();
    main->addLayout(buttons);

    BodyGrid = new ExpenseGridView(b, this);
    BodyGrid->setObjectName(F("BodyGrid"));
    // The position in this list is the grid's column number, which the loops for widths and hints
    // below rely on. ITM has to stay first and an entry field second, because the Insert key puts
    // the cursor in column 1.
    QStringList columns{F("ITM"), F("IDX_NO"), F("CUS_NO"), F("TAX_ID"), F("AMT"), F("AMTN_NET"), F("TAX"), F("ACC_NO"),
                        F("DEP"), F("INV_NO")};
    if (expense) columns << F("SHARE_MTH");
    columns << F("PAY_REM") << F("AMT_RP") << F("CUR_ID") << F("EXC_RTO") << F("BAT_NO") << F("SAL_NO") << F("RP_NO")
            << F("ARP_NO");
    if (opening)
        columns = QStringList{F("ITM"), F("IDX_NO"), F("CUS_NO"), F("CUR_ID"), F("EXC_RTO"), F("TAX_ID"), F("AMT"),
                              F("AMTN_NET"), F("TAX"), F("ARP_NO"), F("INV_NO"), F("ACC_NO"), F("BAT_NO"), F("REM"),
                              F("PAY_DD"), F("SAL_NO")};
    BodyGrid->setDataSet(&b.lines(), columns);
    BodyGrid->setCellReadOnly([this](int row, const QString& field) { return field == u"ITM" || bill_->cellReadOnly(row, field); });
    BodyGrid->horizontalHeader()->setStretchLastSection(true);
    // Amounts in their format, the line's currency or the company's, in columns wide enough; the
    // paid amount beside its button.
    const auto local = [](const QString& field) { return field == u"AMTN_NET" || field == u"TAX"; };
    const auto amount = [local](const QString& field) { return local(field) || field == u"AMT" || field == u"AMT_RP"; };
    // Answers only for the display text of amount columns; an empty QVariant stands for no answer.
    // A null amount returns a null string instead, so that it shows blank and not as zero. Values
    // are read by row, which leaves the current record alone while the grid paints. With
    // ForeignAmtPoint 2 and AmtPoint 0, a line with a CUR_ID shows AMT with two decimals but
    // AMTN_NET and TAX with none.
    BodyGrid->dataModel()->cellData = [this, local, amount](int row, const QString& field, int role) -> QVariant {
        if (role != Qt::DisplayRole || !amount(field)) return {};
        DataSet& l = bill_->lines();
        const QVariant v = l.rowValue(row, l.fieldIndex(field));
        if (v.isNull()) return QString();
        const bool foreign = !local(field) && !l.rowValue(row, l.fieldIndex(F("CUR_ID"))).toString().trimmed().isEmpty();
        const auto& r = this->ctx().record;
        return FormatNumber(Decimal::fromVariant(v), NumberDisplayFormat(foreign ? r.ForeignAmtPoint : r.AmtPoint));
    };
    // One column can hold lines of both currencies, so the larger number of decimals sets its
    // width. The 18 extra pixels are what the delegate takes from the text: the button starts 17
    // left of the cell's last pixel and the text ends one before that.
    for (int c = 0; c < columns.size(); ++c)
        if (amount(columns[c]))
            BodyGrid->setColumnWidth(c, AmountColumnWidth(BodyGrid, std::max(ctx.record.AmtPoint, ctx.record.ForeignAmtPoint),
                                                          columns[c] == u"AMT_RP" ? 18 : 0));
    // Hints of the tax kind, the tax (with the company's rate) and the share method.
    QStringList hints;
    // Adds an entry for each column, an empty one where there is no hint, so that the list index
    // stays equal to the column number.
    for (const QString& c : columns)
        hints << (c == u"TAX_ID" ? LoadFormStr(10030)
                  : c == u"TAX" ? LoadFormStr(10031) + FormatNumber(ctx.record.TaxRate, NumberDisplayFormat(2)) + u'%'
                  : c == u"SHARE_MTH" ? LoadFormStr(10034)
                                      : QString());
    BodyGrid->dataModel()->headerHints = hints;
    // INV_NO always shows its button (the income bill's not under Simplified Chinese); AMT_RP and
    // PAY_REM on the current line.
    auto* grid = static_cast<ExpenseGridView*>(BodyGrid);
    // The row is checked first because the view can ask about a row that has no line. The current
    // row is taken from the view, not from the dataset, so button and cursor agree even when the
    // record stands elsewhere.
    grid->showsButton = [this](int row, const QString& field) {
        if (row < 0 || row >= bill_->lines().recordCount()) return false;
        // The opening bills: an invoice button under Traditional Chinese only.
        if (bill_->kind.opening) return field == u"INV_NO" && this->ctx().language() == 1;
        if (field == u"INV_NO") return bill_->kind.expense || this->ctx().language() != 0;
        return (field == u"AMT_RP" || field == u"PAY_REM") && row == BodyGrid->currentIndex().row();
    };
    grid->onButton = [this](int row, const QString& field) { cellButton(row, field); };
    // The delegate receives a copy of showsButton, so this has to follow the assignment above.
    // Drawing and mouse handling then use the same rule.
    BodyGrid->setItemDelegate(new CellButtonDelegate(BodyGrid, grid->showsButton));
    grid->onLookup = [this] { return lookUpCell(); };
    buildColumnLookups();
    // The index only serves to recognise the column. The number is read from the current record,
    // so this relies on the click having brought the record to that row.
    connect(BodyGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (BodyGrid->dataModel()->fieldAt(index.column()) != u"RP_NO") return;
        RunMenuProgram(this->ctx(), bill_->kind.paymentKind, bill_->lines().asString(F("RP_NO")).trimmed());
    });
    // The host's status text shows the batch of the current line.
    BodyGrid->onCellEnter = [this](int row, const QString&) {
        DataSet& l = bill_->lines();
        if (row >= 0 && row < l.recordCount())
            SetHostStatusText(this->ctx(), l.rowValue(row, l.fieldIndex(F("BAT_NO"))).toString().trimmed());
    };
    main->addWidget(BodyGrid, 1);
    // Exists in both layouts, whereas AMTN_NETLabel and TAXLabel are created only with the totals
    // panel.
    TotalLabel = new QLabel(this);
    TotalLabel->setObjectName(F("TotalLabel"));
    if (earlier::HasIncomeExpenseTotalsPanel(opening)) {
        // Net, tax and total of the lines.
        auto* totals = new QHBoxLayout;
        AMTN_NETLabel = new QLabel(this);
        AMTN_NETLabel->setObjectName(F("AMTN_NETLabel"));
        TAXLabel = new QLabel(this);
        TAXLabel->setObjectName(F("TAXLabel"));
        // Counts the caption along with the label: 0 for net, 1 for tax, 2 for the total.
        int n = 0;
        for (QLabel* value : {AMTN_NETLabel, TAXLabel, TotalLabel}) {
            totals->addWidget(new QLabel(earlier::IncomeExpenseTotalsCaption(ctx, expense, opening, n++), this));
            totals->addWidget(value);
        }
        totals->addStretch();
        main->addLayout(totals);
    } else {
        auto* total = new QHBoxLayout;
        auto* caption = new QLabel(LoadFormResourceStr(ctx, F("MRPBF"), 10022), this);
        caption->setObjectName(F("TotalCaption"));
        total->addWidget(caption);
        total->addWidget(TotalLabel);
        total->addStretch();
        main->addLayout(total);
    }

    // Runs when the bill has been shown. The batch number is posted rather than set directly, so
    // it is written once the current event is over; Qt takes over the posted event, hence the new.
    b.onBillShown = [this] {
        showState();
        if (bill_->loaded()) QCoreApplication::postEvent(this, new QenMessageEvent(WM_SHOWBATCHNO, QString()));
    };
    b.onFocusField = [this](const QString& f) { focusField(f); };
    b.onCloseRequest = [this] { close(); };
    b.onLinesChanged = [this] { showTotals(); };
    connectExit(F("EP_DD"), [this] { return bill_->leaveDate(); });
    // numberOnEntry_ is read when the field is left, not when this is connected. The entry hooks
    // further down fill it and its two companions each time the field gets the focus.
    connectExit(F("EP_NO"), [this] { return bill_->leaveNumber(numberOnEntry_); });
    connectExit(F("DEP"), [this] { return bill_->leaveDepartment(depOnEntry_); });
    connectExit(F("USR_NO"), [this] { return bill_->leaveStaff(staffOnEntry_); });
    // leaveTemplate gives no verdict, so returning true means that only an EAbort holds the focus
    // in this field.
    connectExit(F("VOH_ID"), [this] {
        bill_->leaveTemplate();
        return true;
    });
    connect(AddBtn, &QPushButton::clicked, this, &TQENEXPForm::add);
    connect(SaveBtn, &QPushButton::clicked, this, &TQENEXPForm::save);
    connect(DeleteBtn, &QPushButton::clicked, this, &TQENEXPForm::remove);
    connect(CancelBtn, &QPushButton::clicked, this, &TQENEXPForm::escape);
    connect(CopyBtn, &QPushButton::clicked, this, [this] { bill_->copyBill(); });
    connect(PCButton, &QPushButton::clicked, this, [this] {
        // Both values are copied before close(), so the program started afterwards does not depend
        // on the state of the closed window. Only a window opened for one bill, which has an
        // openerHandle, closes itself here.
        const QString kind = bill_->head().asString(F("BIL_ID")).trimmed(), no = bill_->head().asString(F("PC_NO")).trimmed();
        if (bill_->openerHandle) close();
        RunMenuProgram(this->ctx(), kind, no);
    });
    connect(DBExpBtn, &QPushButton::clicked, this,
            [this] { RunMenuProgram(this->ctx(), F("MK"), bill_->head().asString(F("VOH_NO")).trimmed()); });
    connect(Chk_ManBtn, &QPushButton::clicked, this, &TQENEXPForm::otherInfoClick);
    connect(FindBtn, &QPushButton::clicked, this, &TQENEXPForm::find);
    connect(PrintBtn, &QPushButton::clicked, this, &TQENEXPForm::print);
    connect(PropBtn, &QPushButton::clicked, this, [this] { MPropertyWindow1->execute(this); });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    for (const auto& [btn, code] : moves)
        connect(btn, &QPushButton::clicked, this, [this, code = code] {
            // Moving leaves the current bill, so an open edit has to be cancelled first; if the
            // cancel is refused, the window stays where it is.
            if (bill_->head().isEditing() && !bill_->cancelEdit()) return;
            bill_->move(code);
        });
    // What the number, department and staff held on entry; the department and template get their
    // defaults when entered.
    struct EntryHook : QObject {
        std::function<void()> fn;
        // The hook becomes a child of the widget it watches and is deleted with it, so nobody has
        // to keep the pointer.
        EntryHook(QWidget* w, std::function<void()> f) : QObject(w), fn(std::move(f)) { w->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* e) override {
            // fn runs before the edit handles the focus event itself; returning false lets the
            // event continue to the edit.
            if (e->type() == QEvent::FocusIn) fn();
            return false;
        }
    };
    new EntryHook(epNo, [this] { numberOnEntry_ = bill_->head().asString(F("EP_NO")); });
    new EntryHook(dep, [this] {
        // The default is filled in before the value is remembered, so depOnEntry_ already holds
        // it. Taken the other way round, an untouched default would look like a change on leaving.
        bill_->enterDepartment();
        depOnEntry_ = bill_->head().asString(F("DEP"));
        Head->refresh(false);
    });
    new EntryHook(staff, [this] { staffOnEntry_ = bill_->head().asString(F("USR_NO")); });
    new EntryHook(voh, [this] {
        bill_->enterTemplate();
        Head->refresh(false);
    });
    MPrintWindow1 = new MPrintWindow(ctx, this);
    MPrintWindow1->RptFileName = b.kind.printLayout;
    MPrintWindow1->caption = windowTitle();
    // Layout and data are built just before each printing, so they belong to the bill shown at
    // that moment.
    MPrintWindow1->beforePrint = [this](MPrintWindow&) { fillPrint(); };
    MPropertyWindow1 = new MPropertyWindow(ctx, objectName(), this);
    MPropertyWindow1->caption = LoadFormStr(10140);
    MPropertyWindow1->addBoolOption(F("AddAfterAdd"), LoadFormStr(10141), true);
    // Proposing a like line's invoice is a Traditional Chinese company's option only.
    const bool invOption = ctx.language() == 1;
    if (!opening) MPropertyWindow1->addBoolOption(F("ChkInv_No"), LoadFormStr(10142), invOption);
    MPropertyWindow1->onPropertyLoaded = [invOption](const QString& name, QWidget* editor) {
        if (name == u"ChkInv_No" && !invOption) editor->setEnabled(false);
    };
    MPropertyWindow1->onSetProperty = [this] { readOptions(); };
    readOptions();
    if (!opening)
        if (auto* o = earlier::DefaultTemplateOption::add(ctx, *MPropertyWindow1, b.kind.bilId))
            o->hookRecordCheck(b.key, [this] { return bill_->fromVoucher || bill_->handedOver; });

    CleanUnusedExpenseIndex(ctx);
    // sendEvent handles the message before it returns, so the event may live on the stack and the
    // first bill is started when the constructor ends. The options were read above so that they
    // already hold for this bill.
    QenMessageEvent start(WM_STARTNEWBILL, QString());
    QCoreApplication::sendEvent(this, &start);
    resize(1000, 600);
}

void TQENEXPForm::readOptions() {
    bill_->addAfterAdd = MPropertyWindow1->boolOption(F("AddAfterAdd"));
    // The language is tested again here, so an option stored as on has no effect in another
    // language. Opening bills never register ChkInv_No, so it is not asked for.
    if (!bill_->kind.opening) bill_->chkInvNo = ctx().language() == 1 && MPropertyWindow1->boolOption(F("ChkInv_No"));
}

void TQENEXPForm::buildColumnLookups() {
    CompanyContext& c = ctx();
    const QString orv = c.orvDataName();
    // The field name is the key by which lookUpCell finds the window; a column without an entry
    // has no lookup. Conditions that depend on the bill date are not set here but at each opening.
    // The opening bills have no DEP column, so the DEP entry is not reached in their grid.
    const auto add = [&](const char* field, const char* table, const char* key, const char* program) {
        auto* w = new MQueryWindow(c, orv, F(table), F(key), F("NAME"), this);
        w->editProgram = F(program);
        columnLookups[F(field)] = w;
        return w;
    };
    MQueryWindow* items = add("IDX_NO", "INDX1", "IDX1", "");
    items->caption = LoadFormResourceStr(c, F("QENEXP"), 18000);
    items->onEdit = [this](MQueryWindow& lookup) { editItems(lookup); };
    add("CUS_NO", "CUST", "CUS_NO", "EA");
    add("CUR_ID", "CUR_ID", "CUR_ID", "EH");
    add("ACC_NO", "ACCN", "ACC_NO", "EE");
    add("BAT_NO", "CASN", "CAS_NO", "");
    add("DEP", "DEPT", "DEP", "ED");
    add("SAL_NO", "SALM", "SAL_NO", "EB");
}

// The result tells the grid whether F9 is used up: false when no cell is current or the column has
// no lookup, true in the other cases, even when nothing was chosen.
bool TQENEXPForm::lookUpCell() {
    const QModelIndex index = BodyGrid->currentIndex();
    if (!index.isValid()) return false;
    const QString field = BodyGrid->dataModel()->fieldAt(index.column());
    const auto it = columnLookups.find(field);
    if (it == columnLookups.end()) return false;
    ExpenseBill& b = *bill_;
    // A read-only cell opens no lookup but still counts as handled, so the key goes no further.
    if (b.cellReadOnly(index.row(), field)) return true;
    // Each lookup offers what is valid at the bill date.
    const QDate d = b.head().isEmpty() ? QDate() : b.head().asDateTime(F("EP_DD")).date();
    // Worked out anew on each call, because the bill date may have been changed since the lookup
    // was last opened.
    const QVariant at(QDateTime(d.isValid() ? d : QDate::currentDate(), QTime(0, 0)));
    MQueryWindow* w = it->second;
    if (field == u"CUS_NO")
        w->condition = Sql(QStringLiteral("(OBJ_ID <> ?) AND ((END_DD IS NULL) OR (END_DD > ?))"),
                           {b.kind.expense ? F("1") : F("2"), at});
    else if (field == u"ACC_NO")
        w->condition = Sql(QStringLiteral("(CLS = '0') AND ((STOP_DD IS NULL) OR (STOP_DD > ?))"), {at});
    else if (field == u"DEP")
        w->condition = Sql(QStringLiteral("(STOP_DD IS NULL) OR (STOP_DD > ?)"), {at});
    else if (field == u"SAL_NO")
        w->condition = Sql(QStringLiteral("(DUT_OT_D IS NULL) OR (DUT_OT_D > ?)"), {at});
    else if (field == u"BAT_NO")
        w->condition = Sql(QStringLiteral("OPN_DAT IS NULL"));
    // A cancelled lookup or a blank choice leaves the cell as it is. The value is written through
    // the model with the edit role, as an editor would do it, and the cursor moves on only if
    // setData accepts it.
    const auto chosen = w->choose();
    if (chosen && !chosen->trimmed().isEmpty() && index.isValid() &&
        BodyGrid->dataModel()->setData(index, chosen->trimmed(), Qt::EditRole) && (field == u"CUR_ID" || field == u"DEP")) {
        // A currency or department chosen moves on to the next column.
        for (int c = index.column() + 1; c < BodyGrid->dataModel()->columnCount(); ++c)
            if (!BodyGrid->isColumnHidden(c)) {
                // Hidden columns are passed over, such as AMT_RP on a bill that was handed over.
                // If no visible column follows, the cursor stays.
                BodyGrid->setCurrentIndex(BodyGrid->dataModel()->index(index.row(), c));
                break;
            }
    }
    showState();
    return true;
}

void TQENEXPForm::cellButton(int row, const QString& field) {
    ExpenseBill& b = *bill_;
    if (row < 0 || row >= b.lines().recordCount()) return;
    // A button can be pressed on a row that is not the current record, and the dialogs below work
    // on the current record. An open edit is posted before leaving its line, and rememberLine is
    // called after the move so that the bill notes the new line.
    if (b.lines().recNo() != row) {
        if (b.lines().isEditing()) b.lines().post();
        b.lines().setRecNo(row);
        b.rememberLine();
    }
    if (field == u"INV_NO") invoiceClick();
    else if (field == u"AMT_RP") paymentClick();
    else if (field == u"PAY_REM") termsClick();
}

TINV_MODELForm* TQENEXPForm::templateEditor() const { return templateEditor_; }

void TQENEXPForm::editTemplates() {
    // Created on first use and kept afterwards, so later calls show the same window.
    if (!templateEditor_) templateEditor_ = TINV_MODELForm::CreateForBill(ctx(), this, bill_->kind.bilId);
    templateEditor_->showModal();
}

void TQENEXPForm::otherInfoClick() {
    MSQLTable& h = bill_->head();
    if (h.isEmpty()) return;
    // Nothing is opened when this returns true for the bill's date and the company's CloseDate.
    if (WarnDateBeforeClose(ctx(), ctx().record.CloseDate, h.asDateTime(F("EP_DD")).date())) return;
    // (an opening bill's PC_NO is its own number, no source)
    ShowBillOtherInfo(ctx(), this, bill_->key, bill_->kind.opening ? QString() : F("PC_NO"),
                      h.asString(F("BIL_ID")).trimmed());
}

bool TQENEXPForm::find() {
    ExpenseBill& b = *bill_;
    if (b.head().isEditing() && !b.cancelEdit()) return false;
    BillFind f;
    f.table = F("MF_EXP");
    f.keyFields = F("EP_ID;EP_NO");
    f.listFields = {F("EP_NO"), F("EP_DD"), F("DEP"), F("USR"), F("REM")};
    // The kind's condition is joined in as text and only bilId is bound, so the condition must not
    // contain placeholders of its own.
    f.baseFilter = Sql(QStringLiteral("EP_ID = ? AND ") + b.kind.condition(), {b.kind.bilId});
    f.numberField = F("EP_NO");
    f.title = windowTitle();
    const auto no = FindBillNo(ctx(), this, f);
    // Closing the search without a choice returns false and leaves the shown bill alone.
    return no && b.showBill(*no);
}

void TQENEXPForm::fillPrint() {
    ExpenseBill& b = *bill_;
    // The head is printed from a copy kept in a member, because the report data below holds only a
    // raw pointer to it, which must stay valid after this method returns. The lines come straight
    // from the bill.
    printHead_ = BillPrintHead(ctx(), b.head());
    printHead_->post();
    ReportLayout l;
    l.name = b.kind.printLayout;
    l.pageHeader = ReportBand({ReportItem::text(windowTitle()).bolded(14).aligned(Qt::AlignHCenter)});
    // AmtPoint 2 gives ",0.00" and 0 gives ",0."; a negative setting counts as 0.
    const QString money = QStringLiteral(",0.") + QString(qMax(0, ctx().record.AmtPoint), u'0');
    l.groupHeader = ReportBand({ReportItem::value(LoadFormStr(10001), F("EP_DD")),
                                ReportItem::value(LoadFormStr(10002), F("EP_NO")),
                                ReportItem::value(LoadFormStr(b.kind.expense ? 10026 : 10003), F("DEP")),
                                ReportItem::value(LoadFormStr(12002), F("USR_NO")),
                                ReportItem::value(LoadFormStr(10004), F("VOH_ID")),
                                ReportItem::value(LoadFormStr(10025), F("VOH_NO")),
                                ReportItem::value(LoadFormStr(10006), F("REM")).spanning(3)},
                               3);
    // All these fields occur in both column sets of the grid, so one layout serves the ordinary
    // and the opening bills.
    l.columns = {ReportColumn::text(F("ITM"), F("ITM"), 4),
                 ReportColumn::text(LoadFormResourceStr(ctx(), F("QENEXP"), 18001), F("IDX_NO"), 10),
                 ReportColumn::text(F("CUS_NO"), F("CUS_NO"), 10),
                 ReportColumn::text(F("TAX_ID"), F("TAX_ID"), 4),
                 ReportColumn::number(F("AMTN_NET"), F("AMTN_NET"), 12, money).summed(),
                 ReportColumn::number(F("TAX"), F("TAX"), 10, money).summed(),
                 ReportColumn::text(F("INV_NO"), F("INV_NO"), 12),
                 ReportColumn::text(F("ACC_NO"), F("ACC_NO"), 10)};
    MPrintWindow1->setLayout(l);
    MPrintWindow1->data = ReportData{printHead_.get(), &b.lines(), {}, {}};
}

bool TQENEXPForm::print() {
    ExpenseBill& b = *bill_;
    // Refused for a bill that is not stored or is being edited: the update below goes by the
    // stored number, and showing the bill again would collide with the open edit.
    if (!b.loaded() || b.head().isEditing()) return false;
    if (!MPrintWindow1->preview()) return false;
    // A printed bill is marked printed and shown again.
    const QString no = b.storedNo();
    // Writes to the table past the head dataset, so the bill has to be loaded again for the window
    // to know of the mark. The number was copied beforehand for both steps.
    Database::exec(ctx().orvData(), Sql(QStringLiteral("UPDATE MF_EXP SET PRT_SW = 'Y' WHERE EP_ID = ? AND EP_NO = ?"),
                                        {b.kind.bilId, no}));
    b.showBill(no);
    return true;
}

TQENEXPForm::~TQENEXPForm() {
    SetHostStatusText(ctx(), QString());
    // Head and grid hold pointers to datasets of bill_. Members are destroyed before the QWidget
    // base deletes its children, so without these deletes both would briefly outlive the bill.
    delete Head;
    delete BodyGrid;
}

// Runs a field's check when the user leaves the edit. False puts the focus back; a field without a
// line edit in the head is skipped.
void TQENEXPForm::connectExit(const QString& field, std::function<bool()> exit) {
    auto* edit = qobject_cast<QLineEdit*>(Head->editOf(field));
    if (!edit) return;
    // editingFinished comes on Enter as well as on loss of focus, and also while merely looking at
    // a bill, so nothing is checked unless the head is being edited. The head is refreshed even
    // after a refusal, since the check may have changed other fields. EAbort is caught here
    // because an exception must not pass through Qt's event loop.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, exit = std::move(exit)] {
        if (!bill_->head().isEditing()) return;
        try {
            const bool ok = exit();
            Head->refresh();
            if (!ok) edit->setFocus();
        } catch (const EAbort&) {
            edit->setFocus();
        }
    });
}

void TQENEXPForm::focusField(const QString& field) {
    // The head takes precedence over the grid. DEP, for example, is a head edit and also a line
    // column, so asking for DEP goes to the head.
    if (QWidget* w = Head->editOf(field)) {
        w->setFocus();
        return;
    }
    const int col = BodyGrid->dataModel()->columnOf(field);
    if (col >= 0) {
        BodyGrid->setFocus();
        // Row 0 is used when recNo is negative.
        BodyGrid->setCurrentIndex(BodyGrid->dataModel()->index(std::max(0, bill_->lines().recNo()), col));
    }
}

void TQENEXPForm::showTotals() {
    ExpenseBill& b = *bill_;
    const QString money = NumberDisplayFormat(2);
    // Has to be the same test as in the constructor, since the net and tax labels exist only in
    // that layout. The panel shows two decimals whatever the company's setting; the single total
    // follows AmtPoint.
    if (earlier::HasIncomeExpenseTotalsPanel(b.kind.opening)) {
        AMTN_NETLabel->setText(FormatNumber(b.total("AMTN_NET"), money));
        TAXLabel->setText(FormatNumber(b.total("TAX"), money));
        TotalLabel->setText(FormatNumber(b.total("GROSS"), money));
    } else {
        TotalLabel->setText(FormatNumber(b.total("GROSS"), NumberDisplayFormat(ctx().record.AmtPoint)));
    }
}

// Sets whatever depends on the state of the bill. It can be repeated at any time and is called
// after a bill is shown, after the dialogs and after a hand-over.
void TQENEXPForm::showState() {
    ExpenseBill& b = *bill_;
    Head->refresh();
    const MSQLTable& h = b.head();
    // Without a record the head's fields are not read; voucher and source count as blank, which
    // hides both buttons.
    const bool empty = h.isEmpty();
    const QString voh = empty ? QString() : h.asString(F("VOH_NO")).trimmed();
    DBExpBtn->setText(voh);
    DBExpBtn->setVisible(!voh.isEmpty());
    const QString pc = empty ? QString() : h.asString(F("PC_NO")).trimmed();
    PCButton->setText(pc);
    PCButton->setVisible(!pc.isEmpty() && !b.kind.opening);  // (an opening bill's PC_NO is its own number)
    // (an opening bill being added has no other information yet)
    Chk_ManBtn->setEnabled(!b.kind.opening || b.loaded());
    Chk_ManBtn->setText(LoadFormStr(11005) + (empty || h.asString(F("CHK_MAN")).trimmed().isEmpty() ? QString() : QStringLiteral(" ✓")));
    // A loaded bill with a source keeps its template, but for a bill handed over from a "TB" bill
    // once shown; a new bill handed over from another source has none.
    const bool template_ = b.loaded() ? pc.isEmpty() || templateEnabled_ : !(b.handedOver && !b.handedOverTB);
    if (QWidget* v = Head->editOf(F("VOH_ID"))) v->setEnabled(template_);
    // Posted so that the template is released only after the current event. showState may run
    // several times before that and post again; the handler clears tbPending on the first message
    // and ignores the others.
    if (b.loaded() && b.tbPending) QCoreApplication::postEvent(this, new QenMessageEvent(WM_ENABLETEMPLATE, QString()));
    if (QWidget* d = Head->editOf(F("DEP"))) d->setEnabled(!b.handedOver);
    BodyGrid->setColumnHidden(BodyGrid->dataModel()->columnOf(F("AMT_RP")), b.handedOver);
    DeleteBtn->setEnabled(b.key.hasRight(4) && b.loaded());
    showTotals();
    BodyGrid->viewport()->update();
}

bool TQENEXPForm::add() {
    // A refused cancel keeps the bill being edited and reports that none was added.
    if (bill_->head().isEditing() && !bill_->cancelEdit()) return false;
    return bill_->newBill();
}

bool TQENEXPForm::save() {
    // Taking the focus away makes an edit that is still being typed in finish, so its exit check
    // runs and its value reaches the bill before the save.
    if (QWidget* f = focusWidget()) f->clearFocus();
    // Has to be read before the save, which ends the insert state.
    const bool inserting = bill_->head().state() == DataSetState::Insert;
    if (!bill_->save()) return false;
    // A new bill follows a saved new bill (not in a window opened for one bill).
    if (inserting && bill_->addAfterAdd && !bill_->openerHandle && !bill_->fromVoucher) bill_->newBill();
    return true;
}

bool TQENEXPForm::remove() {
    if (!bill_->loaded()) return false;
    if (MessageDlg(LoadFormStr(10011), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return false;
    return bill_->remove();
}

// Works in two steps: the first call cancels an open edit, and only a call without one closes the
// window.
void TQENEXPForm::escape() {
    if (bill_->head().isEditing()) bill_->cancelEdit();
    else close();
}

void TQENEXPForm::invoiceClick() {
    ExpenseBill& b = *bill_;
    // Empty when the bill has no invoice to offer for the line. The dialog works on this record,
    // and the bill takes it over only when the dialog is confirmed.
    auto rec = b.invoiceRecord();
    if (!rec) return;
    DataSet* dataset = nullptr;
    const bool ok = OpenBillInvoice(ctx(), dataset, this, *rec);
    // Set whether or not the dialog was confirmed, and before takeInvoice. The bill receives a
    // pointer to the form's work set, not a copy.
    if (TINV_NoForm* form = TINV_NoForm::findFor(this)) b.invoiceWork = &form->workSet();
    if (ok) b.takeInvoice(*rec);
    showState();
}

void TQENEXPForm::paymentClick() {
    ExpenseBill& b = *bill_;
    if (b.lines().isEmpty() || b.readOnly()) return;
    // The dialog changes only this parameter record. If it is cancelled, p is dropped and the line
    // stays as it was.
    PayParams p = b.paymentParams();
    if (RunPayMethodDialog(ctx(), this, p)) b.takePayment(p);
    showState();
}

void TQENEXPForm::termsClick() {
    ExpenseBill& b = *bill_;
    if (b.lines().isEmpty() || b.readOnly()) return;
    // The same dialog as for the payment; the parameters decide what it asks, so they have to go
    // back through takeTerms and not takePayment.
    PayParams p = b.termsParams();
    if (RunPayMethodDialog(ctx(), this, p)) b.takeTerms(p);
    showState();
}

void TQENEXPForm::editItems(const MQueryWindow& lookup) {
    const QString item = lookup.highlighted().trimmed();
    // Written before the editor is created, so the highlighted item is already there when it
    // starts; without a highlighted item nothing is handed over.
    if (!item.isEmpty()) WriteEditHandOver(lookup.resultField(), item);
    TQenExp1Form editor(ctx(), this);
    // The editor gets the lookup's rights, so opening it from here grants no more than the lookup
    // does.
    editor.setLookupRights(lookup.allowAdd, lookup.allowEdit, lookup.allowDelete);
    editor.items().billDate = bill_->head().isEmpty() ? QDate() : bill_->head().asDateTime(F("EP_DD")).date();
    editor.exec();
}

// Posted messages arrive later, when the bill may have changed, so the branches look at the
// present state and do not rely on the one at posting.
void TQENEXPForm::windowMessage(int message, const QString& text, int sender) {
    if (message == WM_STARTNEWBILL) {
        bill_->newBill();
    } else if (message == WM_ENABLETEMPLATE) {
        if (!bill_->tbPending) return;
        bill_->tbPending = false;
        templateEnabled_ = true;
        if (QWidget* v = Head->editOf(F("VOH_ID"))) v->setEnabled(true);
    } else if (message == WM_SHOWBATCHNO) {
        DataSet& l = bill_->lines();
        SetHostStatusText(ctx(), l.isEmpty() ? QString() : l.asString(F("BAT_NO")).trimmed());
    } else if (message == WM_OPENWITHPARAM) {
        bill_->handOver(text, sender);
        showState();
    } else if (message == WM_REFRESHAPPROVAL) {
        // Only a stored bill at rest is loaded again; during an edit the reload would discard what
        // has been typed.
        if (bill_->loaded() && !bill_->head().isEditing()) bill_->showBill(bill_->storedNo());
    }
}

}  // namespace qen
