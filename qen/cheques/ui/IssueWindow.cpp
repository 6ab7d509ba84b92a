/*
 * Builds and runs the window over an IssueSheet, which does the checking, numbering and storing.
 * Entries in the head panel and the line grid go to the sheet's field exits, and a refused exit in
 * the head brings the focus back. The sheet answers through its callbacks, from which buttons,
 * names and total are worked out afresh from its state. The kind's strings choose tables, fields
 * and texts, so one class serves both series. Actions that leave the shown sheet deal with pending
 * edits first, and messages posted by the window registry open a sheet or reload it when its
 * approver changed.
 */
#include "cheques/ui/IssueWindow.h"

#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ChineseConv.h"
#include "DataSetModel.h"
#include "Database.h"
#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MFindWindow.h"
#include "MPropertyWindow.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/BillChecks.h"
#include "common/Formats.h"
#include "common/Launching.h"
#include "common/ui/CellExitGrid.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/EditHook.h"
#include "common/ui/InvModelForm.h"
#include "cheques/ui/QenCJ2.h"
#include "notes/NoteCodes.h"
#include "earlier/ui/DefaultTemplateOption.h"
#include "Edition.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }

// Runs a field exit when editing finishes. On refusal the focus is set through a zero timer, after
// the focus change in progress has ended; set at once, it could be overridden by that change. The
// timer is tied to the edit, so it lapses if the edit is destroyed first.
void onLeave(QLineEdit* edit, std::function<bool()> exit) {
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, exit] {
        if (!exit()) QTimer::singleShot(0, edit, [edit] {
                edit->setFocus();
                edit->selectAll();
            });
    });
}

// A lines grid whose F9 opens the supplier lookup.
class LinesGrid : public CellExitGrid {
public:
    using CellExitGrid::CellExitGrid;
    // Gets the field name of the current column. While it is unset, F9 goes on to the base grid
    // like other keys.
    std::function<void(const QString& field)> onLookup;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F9 && onLookup) {
            // With no current cell the column is -1, and qMax turns that into column 0.
            onLookup(dataModel()->fieldAt(qMax(0, currentIndex().column())));
            e->accept();
            return;
        }
        CellExitGrid::keyPressEvent(e);
    }
};

// The columns only shown: teal on light yellow.
const QStringList kShownOnly{F("CUS_SNM"), F("PT_NO"), F("CHK_SW"), F("PRT_SW"), F("ARP_NO"), F("BIL_DD"), F("AMTNOFARP"),
                             F("AMTN_RCV"), F("REM_ARP"), F("BIL_NO"), F("INV_NO"), F("PAY_DD"), F("BAT_NO"), F("CHK_STS"), F("ITM")};
}  // namespace

// The parameter ctx hides the member function ctx(), which is why lambdas below that capture only
// this write this->ctx(). The sheet's callbacks are connected near the end, once the widgets they
// write to exist.
IssueWindow::IssueWindow(CompanyContext& ctx, std::unique_ptr<IssueSheet> sheet, const QStringList& columns, QWidget* parent)
    : MForm(ctx, parent), sheet_(std::move(sheet)) {
    IssueSheet& s = *sheet_;
    const IssueSheetKind& k = s.kind;
    FormRcID = F("QENCJ");
    FormName = k.programCode;
    RptFileName = k.textSet;
    const QString orv = ctx.orvDataName();

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    AddBillBarButtons(ctx, this, bar, {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    PrintBtn = BarButton(this, LoadFormStr(10013), QKeySequence(Qt::Key_F7), bar, "PrintBtn");
    CopyBtn = BarButton(this, LoadFormStr(10014), {}, bar, "CopyBtn");
    PropBtn = BarButton(this, LoadFormStr(10015), QKeySequence(Qt::Key_F6), bar, "PropBtn");
    bar->addStretch();
    main->addLayout(bar);

    // The day the lookups filter by: the sheet's date, or today while that is missing or invalid,
    // so their conditions never bind an invalid date. The time is midnight.
    const auto sheetDate = [this] {
        const QDate d = sheet_->sheetDate();
        return QVariant(QDateTime(d.isValid() ? d : QDate::currentDate(), QTime(0, 0)));
    };
    // Wraps an exit so that the name displays are read again after it, whether it accepted or
    // refused. The exit's own answer is passed on, since onLeave needs it to decide about the
    // focus.
    const auto named = [this](std::function<bool()> exit) {
        return [this, exit] {
            const bool ok = exit();
            showNames();
            return ok;
        };
    };
    // Ties a lookup window to a head field. The condition is worked out now and again each time
    // the hook fires, so a changed sheet date reaches the filter. The hook copies w and cond
    // because this lambda's own reference captures are good only while the constructor runs.
    const auto lookup = [&](QLineEdit* edit, const QString& db, const char* table, const char* key, const char* name,
                            std::function<Sql()> cond, const char* program, QLineEdit* detail) {
        auto* w = new MQueryWindow(ctx, db, F(table), F(key), F(name), this);
        w->editProgram = F(program);
        w->condition = cond();
        Head->lookup(edit, w, detail);
        new EditHook(edit, [w, cond] { w->condition = cond(); });
        return w;
    };

    MSQLTable& head = s.head();
    Head = new HeadPanel(ctx, &head, 4, this);
    QLineEdit* no = Head->text(k.keyField, LoadFormStr(10001));
    MDateEdit* date = Head->date(k.dateField, LoadFormStr(10002));
    Head->date(F("END_DD"), LoadFormStr(10005));
    QLineEdit* voh = Head->text(F("VOH_ID"), LoadFormStr(10008));
    QLineEdit* bacc = Head->text(F("BACC_NO"), LoadFormStr(10003));
    BaccName = Head->display(QString());
    BaccName->setObjectName(F("BACC_NAME"));
    BankName = Head->display(LoadFormStr(10004));
    BankName->setObjectName(F("BNK_NAME"));
    VohName = Head->display(QString());
    VohName->setObjectName(F("VOH_NAME"));
    QLineEdit* man = Head->text(k.manField, LoadFormStr(10006));
    ManName = Head->display(QString());
    ManName->setObjectName(F("MAN_NAME"));
    QLineEdit* dep = Head->text(F("DEP"), LoadFormStr(10007));
    DepName = Head->display(QString());
    DepName->setObjectName(F("DEP_NAME"));
    Head->text(F("REM"), LoadFormStr(10009), 4);
    main->addWidget(Head);

    // Offers accounts of type '1' that are still open on the sheet date. With a sheet of 10 May, a
    // closing date of 10 May 00:00 is left out and one of 11 May is offered, as the comparison is
    // strict.
    lookup(bacc, orv, "BACC", "BACC_NO", "ID_CODE",
           [=] { return Sql(QStringLiteral("(BACC_TYPE = '1') AND ((CLS_DD IS NULL) OR (CLS_DD > ?))"), {sheetDate()}); }, "EMB",
           BaccName);
    // ctx is captured by reference on purpose of lifetime and content: plain [=] would copy the
    // whole context object into the lambda, and later changes of its record would not be seen.
    lookup(man, UsersDatabaseName(ctx), "PSWD", "USR", "NAME",
           [=, &ctx] {
               return Sql(QStringLiteral("(COMPNO = ?) AND ((E_DAT IS NULL) OR (E_DAT > ?))"), {ctx.record.CompNo, sheetDate()});
           },
           "", ManName);
    lookup(dep, orv, "DEPT", "DEP", "NAME", [=] { return Sql(QStringLiteral("((STOP_DD IS NULL) OR (STOP_DD > ?))"), {sheetDate()}); },
           "ED", DepName);
    // There is no edit program for templates; editing from this lookup goes to the template editor
    // for the sheet's series instead.
    lookup(voh, orv, "MF_VHID", "VOH_ID", "NAME", [this] { return Sql(QStringLiteral("BIL_ID = ?"), {sheet_->kind.series}); }, "",
           VohName)
        ->onEdit = [this](MQueryWindow&) { editTemplates(); };
    no->setReadOnly(IsBillKindEditable(ctx, k.series));
    // Keeps the number as it stood on entry, because leaveNumber is given the old value besides
    // the one now in the head. An empty head counts as an empty number.
    new EditHook(no, [this] { numberOnEntry_ = sheet_->head().isEmpty() ? QString() : sheet_->head().asString(sheet_->kind.keyField); });
    onLeave(no, [this] { return sheet_->leaveNumber(numberOnEntry_); });
    new EditHook(date, [this] { sheet_->enterDate(); });
    onLeave(date, [this] {
        const bool ok = sheet_->leaveDate();
        Head->refresh(false);
        return ok;
    });
    // The due date never holds the focus: the answer of leaveDueDate is dropped and true returned.
    // The edit is found by its object name, so that name must stay END_DDEdit.
    onLeave(Head->findChild<QLineEdit*>(F("END_DDEdit")), [this] {
        sheet_->leaveDueDate();
        Head->refresh(false);
        return true;
    });
    new EditHook(man, [this] {
        sheet_->enterIssuer();
        Head->refresh(false);
    });
    onLeave(man, named([this] { return sheet_->leaveIssuer(); }));
    new EditHook(dep, [this] {
        sheet_->enterDepartment();
        Head->refresh(false);
    });
    onLeave(dep, named([this] { return sheet_->leaveDepartment(); }));
    onLeave(bacc, named([this] {
        const bool ok = sheet_->leaveAccount();
        Head->refresh(false);
        return ok;
    }));
    new EditHook(voh, [this] {
        sheet_->enterTemplate();
        Head->refresh(false);
    });
    onLeave(voh, named([this] { return sheet_->leaveTemplate(); }));

    stateRow = new QHBoxLayout;
    CHK_BOX = new QCheckBox(LoadFormStr(12006), this);
    CHK_BOX->setObjectName(F("CHK_BOX"));
    stateRow->addWidget(CHK_BOX);
    Chk_ManBtn = BarButton(this, LoadFormStr(10011), {}, stateRow, "Chk_ManBtn");
    Voh_NoBtn = BarButton(this, LoadFormStr(10012), {}, stateRow, "Voh_NoBtn");
    main->addLayout(stateRow);

    auto* grid = new LinesGrid(this);
    Grid = grid;
    Grid->setObjectName(F("Grid"));
    IssueLines& lines = s.lines();
    // A line table without field definitions gets a new sheet before the grid is bound to it. This
    // window's callbacks are not set yet, so the call cannot reach showState while Total and
    // PropWin do not exist.
    if (lines.fieldDefs().isEmpty()) s.newSheet();
    Grid->setDataSet(&lines, columns);
    // Only the supplier, amount, due date and number (and the batch's remark) are typed, and
    // not on a line whose note moved on.
    Grid->setCellReadOnly([this](int row, const QString& f) {
        static const QStringList typed{F("CUS_NO"), F("AMTN"), F("END_DD"), F("CHK_NO")};
        const bool remark = f == u"REM" && sheet_->kind.series == u"KM";
        return sheet_->readOnly() || sheet_->lineLocked(row) || !(typed.contains(f) || remark);
    });
    // The order of the tests matters: shown-only columns return teal before the sign is looked at,
    // so AMTNOFARP stays teal at -50 while AMTN at -50 turns red. The row test keeps rows past the
    // last record from being read.
    Grid->dataModel()->cellData = [this](int row, const QString& field, int role) -> QVariant {
        if (role == Qt::BackgroundRole && kShownOnly.contains(field)) return QColor(255, 255, 207);
        if (role == Qt::ForegroundRole && kShownOnly.contains(field)) return QColor(0, 128, 128);
        if (role == Qt::ForegroundRole && field.startsWith(u"AMTN")) {
            const IssueLines& l = sheet_->lines();
            if (row < l.recordCount() && Decimal::fromVariant(l.rowValueOf(row, field)) < Decimal(0)) return QColor(Qt::red);
        }
        return {};
    };
    grid->onCellExit = [this](const QString& f) { return gridCellExit(f); };
    // Leaving the grid runs the supplier exit whichever column is current, so a supplier just
    // typed is checked even when the focus goes straight to the head.
    grid->onGridExit = [this] { return gridCellExit(F("CUS_NO")); };
    auto* suppliers = new MQueryWindow(ctx, orv, F("CUST"), F("CUS_NO"), F("SNM"), this);
    suppliers->setObjectName(F("QWinCus_No"));
    suppliers->editProgram = F("EA");
    // F9 works only in the supplier column of a line that may be changed. The condition is set at
    // each call, because the sheet date may have changed since the last one. An empty choice
    // leaves the line as it was.
    grid->onLookup = [this, suppliers, sheetDate](const QString& field) {
        if (field != u"CUS_NO" || sheet_->readOnly() || sheet_->lineLocked(sheet_->lines().recNo())) return;
        suppliers->condition =
            Sql(QStringLiteral("(OBJ_ID <> '1') AND ((END_DD IS NULL) OR (END_DD > ?))"), {sheetDate()});
        const auto chosen = suppliers->choose();
        if (!chosen || chosen->trimmed().isEmpty()) return;
        IssueLines& l = sheet_->lines();
        // The value needs a record in edit state: an empty table gets its first line here, and a
        // line merely browsed is put into edit. A line already being edited is left alone, with
        // what was typed in it.
        if (l.isEmpty()) l.append();
        else if (!l.isEditing()) l.edit();
        l.setValue(F("CUS_NO"), chosen->trimmed());
        // A chosen supplier passes through the same exit as a typed one.
        gridCellExit(F("CUS_NO"));
    };
    connect(Grid, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& i) { lineDoubleClicked(i.row(), Grid->dataModel()->fieldAt(i.column())); });
    main->addWidget(Grid, 1);

    auto* totals = new QHBoxLayout;
    totals->addStretch();
    totals->addWidget(new QLabel(LoadFormStr(10010), this));
    Total = new QLineEdit(this);
    Total->setObjectName(F("Total"));
    Total->setReadOnly(true);
    Total->setFocusPolicy(Qt::NoFocus);
    Total->setAlignment(Qt::AlignRight);
    totals->addWidget(Total);
    main->addLayout(totals);

    PropWin = new MPropertyWindow(ctx, objectName().isEmpty() ? k.programCode : objectName(), this);
    PropWin->caption = LoadFormStr(10015);
    // The defaults given here for AddAfterAdd and SameCusEnd_DD equal the sheet's initial values,
    // which hold until readOptions first runs. Change them in both places.
    PropWin->addBoolOption(F("AddAfterAdd"), LoadFormStr(14001), true);
    PropWin->addBoolOption(F("PrintAfterAdd"), LoadFormStr(14002), false);
    PropWin->addBoolOption(F("SameCusEnd_DD"), LoadFormStr(14003), true);
    PropertyOption kinds;
    kinds.name = F("Chk_Knd");
    kinds.caption = LoadFormStr(14004);
    kinds.kind = PropertyKind::Choice;
    kinds.items = NoteKindTexts(ctx);
    PropWin->addOption(kinds);
    PropWin->onSetProperty = [this] { readOptions(); };
    if (auto* o = earlier::DefaultTemplateOption::add(ctx, *PropWin, sheet_->kind.series)) o->hookRecordCheck(sheet_->key);

    connect(AddBtn, &QPushButton::clicked, this, &IssueWindow::add);
    connect(FindBtn, &QPushButton::clicked, this, &IssueWindow::find);
    connect(SaveBtn, &QPushButton::clicked, this, &IssueWindow::save);
    connect(DeleteBtn, &QPushButton::clicked, this, &IssueWindow::remove);
    connect(CancelBtn, &QPushButton::clicked, this, &IssueWindow::escape);
    connect(CopyBtn, &QPushButton::clicked, this, &IssueWindow::copy);
    connect(PrintBtn, &QPushButton::clicked, this, [this] { print(); });
    connect(PropBtn, &QPushButton::clicked, this, &IssueWindow::properties);
    // clicked comes from the user's click and not from setChecked, so setting the box in code
    // approves nothing. The current line is noted before approveAll and restored after it; a
    // negative row means there was none.
    connect(CHK_BOX, &QCheckBox::clicked, this, [this](bool on) {
        const int row = sheet_->lines().recNo();
        sheet_->approveAll(on);
        if (row >= 0) sheet_->lines().setRecNo(row);
    });
    connect(Chk_ManBtn, &QPushButton::clicked, this, [this] {
        const QDate close = this->ctx().record.CloseDate;
        // A sheet dated on or before the closing date is refused with the kind's own message. With
        // a closing date of 31 March, a sheet of 31 March is stopped and one of 1 April goes on.
        if (close.isValid() && sheet_->sheetDate() <= close) {
            MessageDlg(LoadFormResourceStr(this->ctx(), sheet_->kind.textSet, sheet_->kind.closed), MsgDlgType::Information, mbOK);
            return;
        }
        ShowBillOtherInfo(this->ctx(), this, sheet_->key, QString(), QString());
    });
    connect(Voh_NoBtn, &QPushButton::clicked, this,
            [this] { RunMenuProgram(this->ctx(), F("MK"), sheet_->head().asString(F("VOH_NO")).trimmed()); });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    for (const auto& [btn, code] : moves)
        connect(btn, &QPushButton::clicked, this, [this, code = code] {
            if (sheet_->head().isEditing() && !sheet_->cancelEdit()) return;
            sheet_->move(code);
        });
    s.onShown = [this] { showState(); };
    s.onTotalsChanged = [this] { showTotal(); };
    s.onFocusField = [this](const QString& f) { focusField(f); };
    connect(&head, &DataSet::stateChanged, this, [this] { showState(); });
    WindowRegistry::add(this);
    resize(1100, 680);
}

// Head and Grid are deleted here, while sheet_ still lives. Left to the base class they would go
// after the members, and a focus loss on the way could run an exit on a sheet already destroyed.
// For the same reason the grid's exits are cleared and the line edits silenced first.
IssueWindow::~IssueWindow() {
    Grid->onGridExit = nullptr;
    Grid->onCellExit = nullptr;
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->blockSignals(true);
    delete Head;
    delete Grid;
}

// Copies the options the sheet itself uses. PrintAfterAdd is not among them: save reads it from
// the property window.
void IssueWindow::readOptions() {
    IssueSheet& s = *sheet_;
    s.addAfterAdd = PropWin->boolOption(F("AddAfterAdd"));
    s.sameSupplierAndDue = PropWin->boolOption(F("SameCusEnd_DD"));
    s.noteKind = PropWin->option(F("Chk_Knd")).trimmed();
}

// Works out all buttons from the sheet's state, so it can run at any time and in any order. It is
// called when a sheet is shown and whenever the head's state changes.
void IssueWindow::showState() {
    IssueSheet& s = *sheet_;
    const bool stored = s.isStored();
    const bool approved = !s.head().isEmpty() && !s.head().asString(F("CHK_MAN")).trimmed().isEmpty();
    Chk_ManBtn->setText(LoadFormStr(10011) + (approved ? QStringLiteral(" \u2713") : QString()));
    Chk_ManBtn->setEnabled(stored);
    DeleteBtn->setEnabled(stored && !s.readOnly());
    CopyBtn->setEnabled(stored);
    PrintBtn->setEnabled(stored);
    CHK_BOX->setEnabled(s.mayApprove() && !s.readOnly());
    Voh_NoBtn->setVisible(!s.head().isEmpty() && !s.head().asString(F("VOH_NO")).trimmed().isEmpty());
    // RP_FLAG is read only if the head has that field. On a sheet flagged "T" lines can be neither
    // added nor deleted, even when it is not read-only.
    const bool generated = s.head().hasField(F("RP_FLAG")) && s.head().asString(F("RP_FLAG")).trimmed() == u"T";
    Grid->canAppend = Grid->canDelete = !s.readOnly() && !generated;
    // Kept for the approval message, which reloads the sheet only if the stored approver differs
    // from this one.
    shownApprover_ = s.head().isEmpty() ? QString() : s.head().asString(F("CHK_MAN")).trimmed();
    Head->refresh(true);
    showNames();
    showTotal();
}

void IssueWindow::showTotal() { Total->setText(FormatNumber(sheet_->total(), NumberDisplayFormat(ctx().record.AmtPoint))); }

void IssueWindow::showNames() {
    MSQLTable& h = sheet_->head();
    // A head being inserted may still count as empty, so the edit state is tested as well;
    // otherwise a new sheet would show no names.
    const bool has = !h.isEmpty() || h.isEditing();
    const auto code = [&](const QString& f) { return has ? h.asString(f).trimmed() : QString(); };
    // An empty code gives an empty name without a query, and a code that is not found is shown
    // itself: department "A1" without a record reads "A1". The code must be the first of the keys,
    // since that is the one tested and shown.
    const auto name = [&](QSqlDatabase db, const QString& sql, const QVariantList& keys) {
        if (keys.first().toString().isEmpty()) return QString();
        const QString n = Database::scalar(db, Sql(sql, keys)).toString().trimmed();
        return n.isEmpty() ? keys.first().toString() : DisplayText(ctx(), n);
    };
    BaccName->setText(name(ctx().orvData(), QStringLiteral("SELECT ID_CODE FROM BACC WHERE BACC_NO = ?"), {code(F("BACC_NO"))}));
    // The bank number has no field of its own in this window; it is read from the head beside the
    // account.
    BankName->setText(name(ctx().orvData(), QStringLiteral("SELECT NAME FROM BANK WHERE BNK_NO = ?"), {code(F("BNK_NO"))}));
    ManName->setText(name(UsersDatabase(ctx()), QStringLiteral("SELECT NAME FROM PSWD WHERE USR = ? AND COMPNO = ?"),
                          {code(sheet_->kind.manField), ctx().record.CompNo}));
    DepName->setText(name(ctx().orvData(),
                          ctx().record.LanguageNo == 2 ? QStringLiteral("SELECT COALESCE(ENG_NAME, NAME) FROM DEPT WHERE DEP = ?")
                                                       : QStringLiteral("SELECT NAME FROM DEPT WHERE DEP = ?"),
                          {code(F("DEP"))}));
    VohName->setText(name(ctx().orvData(), QStringLiteral("SELECT NAME FROM MF_VHID WHERE VOH_ID = ? AND BIL_ID = ?"),
                          {code(F("VOH_ID")), sheet_->kind.series}));
}

// A field without an edit in the head panel is taken to be a line's, and the grid gets the focus.
void IssueWindow::focusField(const QString& field) {
    if (QWidget* w = Head->editOf(field)) w->setFocus();
    else Grid->setFocus();
}

// Of the grid's columns only the supplier has an exit of its own; the others may always be left.
bool IssueWindow::gridCellExit(const QString& field) {
    if (field != u"CUS_NO") return true;
    return sheet_->leaveSupplier();
}

bool IssueWindow::add() {
    if (sheet_->head().isEditing()) sheet_->cancelEdit();
    return sheet_->newSheet();
}

// The line being typed is posted first, so that it is part of what is saved. Whether the sheet is
// new must be noted before the save, as it counts as stored afterwards. Printing comes before the
// next new sheet, because print needs the stored number.
bool IssueWindow::save() {
    IssueSheet& s = *sheet_;
    if (s.lines().isEditing()) s.lines().post();
    const bool isNew = !s.isStored();
    if (!s.save()) return false;
    WindowRegistry::post(WindowRegistry::handleOf(this), WM_REFRESHAPPROVAL, QString());
    if (isNew && PropWin->boolOption(F("PrintAfterAdd"))) print();
    if (isNew && s.addAfterAdd) s.newSheet();
    return true;
}

// Pending edits are given up before the search opens, so they stay gone even if the search is then
// cancelled. The chosen record is only used for its number; showSheet loads the sheet.
bool IssueWindow::find() {
    if (sheet_->head().isEditing() && !sheet_->cancelEdit()) return false;
    const IssueSheetKind& k = sheet_->kind;
    MSQLTable found(ctx().orvDataName(), k.headTable, k.keyField);
    found.keyRecordOnly = true;
    found.open();
    MFindWindow w(ctx(), &found, {k.keyField, k.dateField, F("BACC_NO"), F("USR")}, this);
    w.setWindowTitle(windowTitle());
    w.UsrField = F("USR");
    if (!w.execute() || found.isEmpty()) return false;
    return sheet_->showSheet(found.asString(k.keyField).trimmed());
}

bool IssueWindow::remove() { return sheet_->remove(); }

// With edits pending it cancels them and the window stays open; only without any does it close.
void IssueWindow::escape() {
    if (sheet_->head().isEditing() || sheet_->lines().isEditing()) sheet_->cancelEdit();
    else close();
}

bool IssueWindow::copy() { return sheet_->copySheet(); }

void IssueWindow::properties() {
    if (PropWin->execute(this)) readOptions();
}

// The numbering starts from the current line, so its row is noted first and selected again
// afterwards, whether or not anything was numbered.
bool IssueWindow::numberLines() {
    const int row = sheet_->lines().recNo();
    const bool ok = sheet_->numberFromCurrent();
    if (row >= 0) Grid->selectRow(row);
    return ok;
}

// The print window receives only the sheet's number and last item, not the lines on screen, so
// unsaved changes must be dropped first. If the user declines, nothing is printed.
void IssueWindow::print() {
    if (!sheet_->isStored() || !dropChanges()) return;
    IssueLines& l = sheet_->lines();
    // Takes the item number of the last line, not the count: items 1, 2 and 5 give 5. Without
    // lines it is 0.
    const int last = l.recordCount() ? l.rowValueOf(l.recordCount() - 1, F("ITM")).toInt() : 0;
    std::unique_ptr<IssuePrintForm> window = makePrintWindow(sheet_->shownNumber(), last);
    // A plain pointer to the window owned by the local unique_ptr. It is valid only while the
    // modal window runs and is cleared before the owner goes out of scope.
    printWindow = window.get();
    window->onMarked = [this] { sheet_->showSheet(sheet_->shownNumber()); };
    window->showModal();
    printWindow = nullptr;
}

// True means nothing is pending, either because there were no edits or because the user agreed and
// cancelEdit succeeded. The callers go on only then.
bool IssueWindow::dropChanges() {
    IssueSheet& s = *sheet_;
    if (!s.head().isEditing() && !s.lines().isEditing()) return true;
    if (MessageDlg(LoadFormStr(19038), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    return s.cancelEdit();
}

void IssueWindow::lineDoubleClicked(int row, const QString& field) {
    IssueSheet& s = *sheet_;
    IssueLines& l = s.lines();
    if (row < 0 || row >= l.recordCount()) return;
    if (field == u"CHK_SW") {
        s.toggleApproval(row);
    } else if (field == u"PRT_SW") {
        s.togglePrinted(row);
    } else if (field == u"PT_NO") {
        if (!l.textOf(row, F("PT_NO")).isEmpty()) RunMenuProgram(ctx(), F("PT"), l.textOf(row, F("PT_NO")));
    } else if (field == u"CHK_NO") {
        // The series is tested first, so RP_FLAG is read only for sheets other than "KM". A "KL"
        // sheet not flagged "T" does nothing on this column.
        const bool generated = s.kind.series == u"KM" || s.head().asString(F("RP_FLAG")).trimmed() == u"T";
        const QString no = l.textOf(row, F("CHK_NO"));
        if (generated && !no.isEmpty()) RunMenuProgram(ctx(), s.noteProgram(no), no);
    } else if (s.kind.series == u"KL" && !l.textOf(row, F("BIL_NO")).isEmpty()) {
        const QString bilId = l.textOf(row, F("BIL_ID"));
        const bool opening = bilId == u"EP" && l.textOf(row, F("ARP_OPN_ID")) == u"1";
        RunMenuProgram(ctx(), opening ? F("E2") : bilId, l.textOf(row, F("BIL_NO")));
    }
}

TINV_MODELForm* IssueWindow::templateEditor() const { return templateEditor_; }

void IssueWindow::editTemplates() {
    // The editor is made on first use and kept for later calls. The names are read again after it
    // closes, since the template's name may have been changed there.
    if (!templateEditor_) templateEditor_ = TINV_MODELForm::CreateForBill(ctx(), this, sheet_->kind.series);
    templateEditor_->showModal();
    showNames();
}

void IssueWindow::windowMessage(int message, const QString& text, int) {
    IssueSheet& s = *sheet_;
    if (message == WM_OPENWITHPARAM) {
        if (text.trimmed().isEmpty()) return;
        // The number must be noted before anything is loaded, as it is the way back if the
        // parameter leads to no sheet.
        const QString shown = s.shownNumber();
        if (text.trimmed() != u"NULL") s.showSheet(text.trimmed());
        BillWindowHooks hooks;
        hooks.closeForm = [this] { close(); };
        LocateBillFromParam(ctx(), QString(), text, s.head(), 0, hooks);
        // If the parameter left the head in insert state, newSheet starts the sheet properly with
        // its lines. If the head ended up empty, the sheet shown before comes back, or a new one
        // if there was none.
        if (s.head().state() == DataSetState::Insert) s.newSheet();
        else if (s.head().isEmpty()) shown.isEmpty() ? s.newSheet() : s.showSheet(shown);
    } else if (message == WM_REFRESHAPPROVAL) {
        // A sheet being edited is not reloaded, as that would lose the entries. Otherwise the
        // stored approver is compared with the one last shown, so a message that changes nothing
        // costs one query and no reload.
        if (!s.isStored() || s.head().isEditing()) return;
        const QString approver =
            Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT CHK_MAN FROM %1 WHERE %2 = ?").arg(s.kind.headTable, s.kind.keyField),
                                                  {s.shownNumber()}))
                .toString()
                .trimmed();
        if (approver != shownApprover_) s.showSheet(s.shownNumber());
    }
}

}  // namespace qen
