/*
 * Lets a user plan, in a grid, how much of each open item of one supplier is to be cleared, and
 * stores the plan as a simulation in TF_QENML under RP_ML_ID '2'. The working state is head_ and
 * lines_; the grid is a picture redrawn from lines_ after each change, and an edited cell is
 * written back to lines_ before the redraw. An empty head_.no means a new entry, and locked_
 * closes the entry against changes. Leaving the supplier loads the items, save() merges the screen
 * with head_ and hands it to bill_, and a stored simulation is then read again from the database.
 * Loading must set head_, locked_ and lines_ before refresh(), which derives the rest of the
 * display from them.
 */
#include "writeoff/ui/QenBR.h"

#include <QGridLayout>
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
#include "receipts/ReceiptTypes.h"

namespace qen {

namespace {

// Latin-1 only, so it suits table, field and object names; captions come from the resources
// through LoadFormStr().
QString F(const char* s) { return QLatin1String(s); }
// Dates go into queries with a zero time. With a bill date of 5 March the value is 5 March 00:00,
// so a record whose END_DD is also 5 March 00:00 fails END_DD > ? and counts as ended on that day.
QDateTime atMidnight(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// A new QTableWidgetItem is editable by default, so the flag has to be taken away from each cell
// that is for display.
QTableWidgetItem* cell(const QString& text, bool editable = false) {
    auto* it = new QTableWidgetItem(text);
    if (!editable) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

bool exists(CompanyContext& ctx, const Sql& sql) { return !Database::firstRow(ctx.orvData(), sql).isEmpty(); }

// An empty code gives an empty name without a query. A code with no record or a blank name gives
// the code itself, so the name field then repeats what was typed.
QString nameOf(CompanyContext& ctx, const Sql& sql, const QString& code) {
    if (code.isEmpty()) return {};
    const QString name = Database::scalar(ctx.orvData(), sql).toString().trimmed();
    return name.isEmpty() ? code : DisplayText(ctx, name);
}

// The colours of grid cells that cannot be edited; fillGrid() puts red over the text colour for
// negative amounts.
const QColor kDisplayText(0, 128, 128), kDisplayBack(255, 255, 207);

// Ctrl+C in the grid is swallowed; F12 switches the currency columns.
struct GridKeys : QObject {
    // The parent owns the filter, so it goes together with the grid and needs no delete.
    GridKeys(QObject* parent, std::function<void()> f12) : QObject(parent), f12_(std::move(f12)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return QObject::eventFilter(o, e);
        auto* k = static_cast<QKeyEvent*>(e);
        // Qt first sends a ShortcutOverride; accepting it makes the key arrive as an ordinary
        // KeyPress instead of setting off a shortcut. That KeyPress is then stopped here by
        // returning true, so the table never sees the copy.
        if (k->matches(QKeySequence::Copy)) {
            e->accept();
            return e->type() == QEvent::KeyPress;
        }
        // F12 acts on the KeyPress alone. Acting on the ShortcutOverride too would switch the
        // columns twice and leave them as they were. Returning true also keeps the key from
        // travelling up to keyPressEvent(), which would switch them back.
        if (k->key() == Qt::Key_F12 && e->type() == QEvent::KeyPress) {
            f12_();
            return true;
        }
        return QObject::eventFilter(o, e);
    }
    std::function<void()> f12_;
};

}  // namespace

// Builds the window from top to bottom: bar, head, lookups, grid, totals, then the find, print and
// property windows and the signals. The order matters at the end, because add() fills every part
// of the window and so has to come after all widgets exist.
TQenBRForm::TQenBRForm(CompanyContext& c, QWidget* parent) : MForm(c, parent), bill_(c) {
    FormRcID = F("QENBR");
    FormName = F("UBP");
    RptFileName = F("QENBR");
    setObjectName(F("TQenBRForm"));
    setWindowTitle(LoadFormStr(10000));
    auto* top = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    AddBillBarButtons(c, this, bar, {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    PrintBtn = BarButton(this, LoadFormResourceStr(c, F("COMMON"), 10306), QKeySequence(Qt::Key_F7), bar, "PrintBtn");
    CopyBtn = BarButton(this, LoadFormStr(10013), {}, bar, "CopyBtn");
    PropBtn = BarButton(this, LoadFormStr(10012), QKeySequence(Qt::Key_F6), bar, "PropBtn");
    bar->addStretch();
    top->addLayout(bar);

    auto* head = new QGridLayout;
    // Places a caption at col, the edit at col + 1 and, if asked for, a read-only name at col + 2
    // that the Tab key skips. The object name is the field name, and save() uses it to find the
    // edit a refusal is about, so the two must stay equal.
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
    const auto button = [&](QPushButton*& b, const char* name, const QString& caption, int row, int col) {
        b = new QPushButton(caption, this);
        b->setObjectName(F(name));
        // Without a focus policy a click leaves the focus in the edit the user was typing in.
        b->setFocusPolicy(Qt::NoFocus);
        head->addWidget(b, row, col);
    };
    RP_ML_DD = new MDateEdit(ctx(), this);
    RP_ML_DD->setDate(QDate::currentDate());
    RP_ML_DD->setObjectName(F("RP_ML_DD"));
    head->addWidget(new QLabel(LoadFormStr(10002), this), 0, 0);
    head->addWidget(RP_ML_DD, 0, 1);
    edit(RP_ML_NO, "RP_ML_NO", 10003, 0, 3);
    button(Cur_IDBtn, "Cur_IDBtn", LoadFormStr(10009), 0, 6);
    Cur_IDBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    Cur_IDText = new QLabel(this);
    Cur_IDText->setObjectName(F("Cur_IDText"));
    head->addWidget(Cur_IDText, 0, 7);
    edit(CUS_NO, "CUS_NO", 10004, 1, 0, &CusName);
    edit(BAT_NO, "BAT_NO", 10007, 1, 3);
    button(RP_NOBtn, "RP_NOBtn", QString(), 1, 6);
    edit(DEP, "DEP", 10005, 2, 0, &DepName);
    edit(USR_NO, "USR_NO", 10006, 2, 3, &SalName);
    button(Chk_ManBtn, "Chk_ManBtn", QString(), 2, 6);
    Chk_ManBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    edit(REM, "REM", 10008, 3, 0);
    CAL_IDBox = new QComboBox(this);
    CAL_IDBox->setObjectName(F("CAL_IDBox"));
    // One resource text holds the entries, split at semicolons. Their order carries meaning: index
    // 1 stands for mode "2" and index 0 for the other mode, in add() as in showSimulation().
    CAL_IDBox->addItems(LoadFormStr(12021).split(u';'));
    head->addWidget(new QLabel(LoadFormStr(10011), this), 3, 3);
    head->addWidget(CAL_IDBox, 3, 4, 1, 2);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(new QLabel(LoadFormStr(13004), this));
    // The captions are numbered in a row, so the order of the boxes below is tied to the
    // resources: CACC_ID takes 11011, BACC_ID 11012 and so on up to IRP_ID with 11016. A box put
    // in between would shift the captions after it.
    int kindCaption = 11011;
    for (auto [box, name] : {std::pair{&CACC_ID, "CACC_ID"}, {&BACC_ID, "BACC_ID"}, {&CHK_ID, "CHK_ID"}, {&OTH_ID, "OTH_ID"},
                             {&DF_ID, "DF_ID"}, {&IRP_ID, "IRP_ID"}}) {
        *box = new QCheckBox(LoadFormStr(kindCaption++), this);
        (*box)->setObjectName(F(name));
        kinds->addWidget(*box);
    }
    kinds->addStretch();
    top->addLayout(head);
    top->addLayout(kinds);

    // Lookups at the simulation date, F9 or a double click.
    const QString orv = c.orvDataName();
    // Reads the date at the moment of the call, not when the window is built, so the conditions
    // below follow a changed simulation date.
    const auto dateValue = [this] { return QVariant(atMidnight(RP_ML_DD->date())); };
    // The condition is passed as a function, not as finished SQL. It is run once here and again
    // each time the hook fires, so that the bound date is the one now in the window.
    const auto lookup = [&](QLineEdit* e, const char* table, const char* key, std::function<Sql()> cond, const char* program,
                            QLineEdit* detail) {
        auto* w = new MQueryWindow(c, orv, F(table), F(key), F("NAME"), this);
        w->editProgram = F(program);
        w->condition = cond();
        w->attachTo(e, detail);
        new EditHook(e, {}, [w, cond] { w->condition = cond(); });
    };
    // The OBJ_ID test is the same as in leaveSupplier(); if one changes, the other must too, or a
    // supplier picked here could be refused on leaving the field.
    lookup(CUS_NO, "CUST", "CUS_NO",
           [=] { return Sql(QStringLiteral("(OBJ_ID <> '1') AND ((END_DD IS NULL) OR (END_DD > ?))"), {dateValue()}); }, "EA",
           CusName);
    lookup(DEP, "DEPT", "DEP", [=] { return Sql(QStringLiteral("((STOP_DD IS NULL) OR (STOP_DD > ?))"), {dateValue()}); }, "ED",
           DepName);
    lookup(USR_NO, "SALM", "SAL_NO", [=] { return Sql(QStringLiteral("((DUT_OT_D IS NULL) OR (DUT_OT_D > ?))"), {dateValue()}); },
           "EB", SalName);
    lookup(BAT_NO, "CASN", "CAS_NO", [] { return Sql(QStringLiteral("OPN_DAT IS NULL")); }, "", nullptr);

    Grid = new QTableWidget(0, ColCount, this);
    Grid->setObjectName(F("Grid"));
    const auto data = [&](int tag) { return LoadFormResourceStr(c, F("QenAAData"), tag); };
    // Labels are assigned by position, so this list must keep the order of the column numbers. A
    // new column needs its label at the matching place.
    Grid->setHorizontalHeaderLabels({LoadFormStr(12001), LoadFormStr(12002), data(11002), data(10021), data(10016), data(10022),
                                     LoadFormStr(12009), LoadFormStr(12010), data(10017), data(10023), data(10018),
                                     LoadFormStr(12003), LoadFormStr(12008), data(10019), data(10010), data(10011), data(10012),
                                     data(10024)});
    // Hidden at the start. switchColumns() brings back the four currency amounts ColAmt,
    // ColAmtClsed, ColAmtCls and ColAmtUncls and leaves the others in this list alone.
    for (int col : {ColAmt, ColAmtClsed, ColAmtCls, ColAmtUncls, ColMlClsed, ColAmtMlClsed, ColBilNo, ColInvNo, ColPayDd,
                    ColBatNo, ColUnsh})
        Grid->setColumnHidden(col, true);
    Grid->installEventFilter(new GridKeys(Grid, [this] { switchColumns(); }));
    connect(Grid, &QTableWidget::cellChanged, this, &TQenBRForm::cellEdited);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        // In the two clearing columns a double click has to start editing, and the item column
        // takes a typed or picked number; the other columns open the bill behind the line.
        if (col != ColCls && col != ColAmtCls && col != ColArpNo) openSource(row);
    });
    QWinMF_ARP = new MQueryWindow(c, orv, F("MF_ARP"), F("ARP_NO"), F("REM"), this);
    QWinMF_ARP->setObjectName(F("QWinMF_ARP"));
    QWinMF_ARP->multiSelect = true;
    // The hook covers the whole grid, so the column is checked: only the item column has a lookup.
    new EditHook(Grid, {}, [this] {
        if (Grid->currentColumn() == ColArpNo) pickItems();
    });
    top->addWidget(Grid);

    auto* totals = new QHBoxLayout;
    F12Btn = BarButton(this, LoadFormStr(10014), {}, totals, "F12Btn");
    totals->addStretch();
    // Captions 12004 to 12007 go to the four totals in the order of the list, the first to
    // AmtnTotal and the last to AMTN_UNCLSTotal.
    int totalCaption = 12004;
    for (auto [label, name] : {std::pair{&AmtnTotal, "AmtnTotal"}, {&Amtn_ClsEDTotal, "Amtn_ClsEDTotal"},
                               {&Amtn_ClsTotal, "Amtn_ClsTotal"}, {&AMTN_UNCLSTotal, "AMTN_UNCLSTotal"}}) {
        auto* caption = new QLabel(LoadFormStr(totalCaption++), this);
        caption->setObjectName(F(name) + F("Caption"));
        *label = new QLabel(this);
        (*label)->setObjectName(F(name));
        (*label)->setMinimumWidth(90);
        (*label)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*label)->setProperty("qenKind", F("MLabel"));
        totals->addWidget(caption);
        totals->addWidget(*label);
    }
    top->addLayout(totals);
    // Users without the amount right of the program do not see the totals.
    ApplyFieldRights(c, this, FormName, F("AmtnTotal,Amtn_ClsEDTotal,Amtn_ClsTotal,AMTN_UNCLSTotal"));

    MFindWindow1.table = F("TF_QENML");
    MFindWindow1.keyFields = F("RP_ML_ID;RP_ML_NO");
    MFindWindow1.listFields = {F("RP_ML_NO"), F("RP_ML_DD"), F("USR"), F("CUS_NO"), F("RP_ML_ID")};
    // The value '2' marks this window's rows in TF_QENML. The step buttons, otherInfoClick() and
    // both branches of windowMessage() use the same value, so all of them see one set of
    // simulations.
    MFindWindow1.baseFilter = Sql(QStringLiteral("RP_ML_ID = '2'"));
    MFindWindow1.numberField = F("RP_ML_NO");
    MFindWindow1.title = windowTitle();
    MPrintWindow1 = new MPrintWindow(c, this);
    MPrintWindow1->RptFileName = RptFileName;
    MPrintWindow1->caption = windowTitle();
    // The print data is built when printing starts, so it reflects the simulation shown then and
    // not the one shown when the window opened.
    MPrintWindow1->beforePrint = [this](MPrintWindow&) { fillPrint(); };

    PropWin = new MPropertyWindow(c, objectName(), this);
    PropWin->caption = LoadFormStr(10012);
    QStringList sortItems;
    for (int i = 0; i < 5; ++i) sortItems << LoadFormResourceStr(c, F("QENAA"), 11201 + i);
    PropWin->addBoolOption(F("AddAfterAdd"), LoadFormStr(15001), true);
    PropWin->addOption({F("SortFld"), LoadFormStr(15002), PropertyKind::Choice, F("0"), sortItems});
    PropWin->addBoolOption(F("IsLoadAmtn_UnSH"), LoadFormStr(15003), false);
    // A changed sort order should show at once, but only a new, unlocked entry with a supplier is
    // loaded again; a stored simulation keeps the lines it was saved with. Passing false keeps a
    // currency the user has chosen, and loadLines() keeps the amounts already entered.
    PropWin->onSetProperty = [this] {
        readOptions();
        if (head_.no.isEmpty() && !locked_ && !CUS_NO->text().trimmed().isEmpty()) loadLines(false);
    };
    readOptions();

    connect(AddBtn, &QPushButton::clicked, this, [this] { add(); });
    connect(FindBtn, &QPushButton::clicked, this, [this] { find(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { remove(); });
    // Cancel on a new entry starts a blank one; on a stored simulation it reads the saved state
    // back over the edits.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { head_.no.isEmpty() ? add() : showSimulation(head_.no); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { print(); });
    connect(CopyBtn, &QPushButton::clicked, this, [this] { copy(); });
    connect(PropBtn, &QPushButton::clicked, this, [this] { properties(); });
    connect(Cur_IDBtn, &QPushButton::clicked, this, [this] { currencyClick(); });
    connect(Chk_ManBtn, &QPushButton::clicked, this, [this] { otherInfoClick(); });
    connect(RP_NOBtn, &QPushButton::clicked, this, [this] { RunMenuProgram(ctx(), F("PT"), head_.rpNo); });
    connect(F12Btn, &QPushButton::clicked, this, [this] { switchColumns(); });
    // The activated signal comes from a choice by the user and not from setCurrentIndex(). Showing
    // a simulation therefore does not overwrite the mode setting that modeChanged() writes.
    connect(CAL_IDBox, &QComboBox::activated, this, [this] { modeChanged(); });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    for (const auto& [btn, code] : moves)
        connect(btn, &QPushButton::clicked, this, [this, code = code] {
            // Steps from head_.no within the rows of this window. An empty answer means there is
            // nowhere to go, and the window stays as it is.
            const QString no = NeighbourBillNo(ctx(), Sql(QStringLiteral("SELECT RP_ML_NO FROM TF_QENML WHERE RP_ML_ID = '2'")),
                                               F("RP_ML_NO"), head_.no, code);
            if (!no.isEmpty()) showSimulation(no);
        });
    // Kept for leaveDate(), which falls back to it when the field is emptied and compares with it
    // to see whether the date has changed.
    new EditHook(RP_ML_DD, [this] { dateOnEntry_ = RP_ML_DD->date(); });
    connect(RP_ML_DD, &QLineEdit::editingFinished, this, [this] {
        // The focus is still moving while editingFinished runs, so it is taken back by a zero
        // timer once that is over. RP_ML_DD is the timer's context, which drops the call if the
        // edit is gone by then.
        if (!leaveDate()) QTimer::singleShot(0, RP_ML_DD, [this] { RP_ML_DD->setFocus(); });
    });
    OnLeave(CUS_NO, [this] { return leaveSupplier(); });
    // An empty department becomes "0000", a code that leaveMaster() accepts for DEP without
    // looking it up.
    new EditHook(DEP, [this] {
        if (DEP->text().trimmed().isEmpty() && !locked_) DEP->setText(F("0000"));
    });
    OnLeave(DEP, [this] { return leaveMaster(DEP, "DEPT", "DEP", 6); });
    OnLeave(USR_NO, [this] { return leaveMaster(USR_NO, "SALM", "SAL_NO", 4); });
    WindowRegistry::add(this);
    resize(1000, 640);
    add();
}

// The child widgets are deleted by the QWidget base, after head_, lines_ and the other members of
// this class have gone. A handler set off by an edit losing its focus at that point would work on
// them.
TQenBRForm::~TQenBRForm() {
    // Leaving an edit while the window goes must not reach members already destroyed.
    for (QWidget* e : findChildren<QWidget*>()) e->blockSignals(true);
}

// Zero shows as blank, which keeps the grid readable; cellEdited() reads a blank back as zero, so
// the two agree. The number of decimals comes from the company record, separately for local and
// foreign amounts.
QString TQenBRForm::amountText(const Decimal& d, bool foreign) const {
    return d.isZero() ? QString()
                      : FormatNumber(d, NumberDisplayFormat(foreign ? ctx().record.ForeignAmtPoint : ctx().record.AmtPoint));
}

void TQenBRForm::readOptions() {
    addAfterAdd_ = PropWin->boolOption(F("AddAfterAdd"));
    sortFld_ = PropWin->option(F("SortFld"));
}

void TQenBRForm::properties() { PropWin->execute(this); }

// Six letters, one for each right: showState() reads position 1 for adding, 2 for changing, 3 for
// printing and 4 for deleting. Short strings are filled up with N, so "YY" becomes "YYNNNN" and
// reading a position stays in range. A locked simulation loses changing and deleting: "YYYYYY"
// becomes "YYNYNY".
QString TQenBRForm::barRights() const {
    const QString r = rights().leftJustified(6, u'N');
    if (!locked_) return r;
    return r.left(2) + u'N' + r.at(3) + u'N' + r.at(5);
}

// Starts a blank entry. The head is reset first, since an empty head_.no is what marks the entry
// as new for the other methods, and peekNumber() then writes its proposal into the fresh head.
bool TQenBRForm::add() {
    head_ = SimulationHead{};
    locked_ = false;
    for (QLineEdit* e : {RP_ML_NO, CUS_NO, BAT_NO, REM, DEP, USR_NO}) {
        e->clear();
        // The modified flag decides whether leaving a field checks it and, for the supplier, loads
        // the items; a cleared field must not count as typed in.
        e->setModified(false);
    }
    QDate date = QDate::currentDate();
    const QDate close = ctx().record.CloseDate;
    // An entry may not lie in the closed period. With a closing date of 31 March and today 20
    // March, the proposal is 1 April. The number is asked for afterwards because it is requested
    // for this date.
    if (close.isValid() && date <= close) date = close.addDays(1);
    RP_ML_DD->setDate(date);
    peekNumber();
    // Takes up the mode that modeChanged() stored at the user's last choice.
    CAL_IDBox->setCurrentIndex(SimulationModeSetting(ctx()) == u"2" ? 1 : 0);
    for (QCheckBox* b : {CACC_ID, BACC_ID, CHK_ID, OTH_ID, DF_ID, IRP_ID}) b->setChecked(false);
    lines_.clear();
    refresh();
    return true;
}

// Checks the date of a new entry; for a stored or locked one it does nothing. False means the date
// is refused, and the caller puts the focus back.
bool TQenBRForm::leaveDate() {
    if (!head_.no.isEmpty() || locked_) return true;
    QDate typed;
    if (!RP_ML_DD->readDate(LoadFormStr(10002), &typed)) return false;
    if (!typed.isValid()) RP_ML_DD->setDate(dateOnEntry_);
    const QDate close = ctx().record.CloseDate;
    if (close.isValid() && RP_ML_DD->date() <= close) {
        MessageDlg(LoadFormResourceStr(ctx(), F("QENAA"), 10810), MsgDlgType::Error, mbOK);
        return false;
    }
    // A fresh number replaces the one in the field when the date has changed or the field is
    // empty. A number typed by hand survives if the date is left as it was.
    if (RP_ML_DD->date() != dateOnEntry_ || RP_ML_NO->text().trimmed().isEmpty()) peekNumber();
    return true;
}

// Returns false for a code that is unknown, has OBJ_ID '1' or has expired at the simulation date.
// An unmodified field passes without a check, so just tabbing through does not reload the lines.
// An empty field passes too and leaves the lines as they are.
bool TQenBRForm::leaveSupplier() {
    showNames();
    if (!CUS_NO->isModified() || locked_) return true;
    const QString cus = CUS_NO->text().trimmed();
    if (cus.isEmpty()) return true;
    if (!exists(ctx(), Sql(QStringLiteral("SELECT 1 FROM CUST WHERE CUS_NO = ? AND OBJ_ID <> '1'"), {cus}))) return false;
    if (CheckMasterExpired(ctx(), 5, cus, atMidnight(RP_ML_DD->date()))) return false;
    // Cleared only once the checks have passed, so a refused code is checked again the next time
    // the field is left.
    CUS_NO->setModified(false);
    // A new supplier brings its own currency, hence true; lines entered for the previous supplier
    // are dropped in loadLines().
    loadLines(true);
    return true;
}

// The shared check for department and salesman. msgIndex goes to CheckMasterExpired() and must fit
// the table: 6 comes with DEPT and 4 with SALM, while leaveSupplier() passes 5 for CUST.
bool TQenBRForm::leaveMaster(QLineEdit* edit, const char* table, const char* key, int msgIndex) {
    showNames();
    if (!edit->isModified()) return true;
    const QString code = edit->text().trimmed();
    if (code.isEmpty() || (code == u"0000" && edit == DEP)) return true;
    // Table and key are the window's own names, never typed.
    if (!exists(ctx(), Sql(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(F(table), F(key)), {code}))) return false;
    if (CheckMasterExpired(ctx(), msgIndex, code, atMidnight(RP_ML_DD->date()))) return false;
    edit->setModified(false);
    return true;
}

void TQenBRForm::showNames() {
    const QString cus = CUS_NO->text().trimmed();
    CusName->setText(nameOf(ctx(), Sql(QStringLiteral("SELECT NAME FROM CUST WHERE CUS_NO = ?"), {cus}), cus));
    // Field and table names are the window's own, never typed.
    const QString nameField = NameFieldFor(ctx().record.LanguageNo, F("Name;Eng_Name"));
    const auto named = [&](const char* table, const char* key, const QString& code) {
        return nameOf(ctx(), Sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(nameField, F(table), F(key)), {code}), code);
    };
    DepName->setText(named("DEPT", "DEP", DEP->text().trimmed()));
    SalName->setText(named("SALM", "SAL_NO", USR_NO->text().trimmed()));
}

void TQenBRForm::showCurrency() {
    Cur_IDText->setText(head_.curId.isEmpty() ? QString()
                                              : head_.curId + QStringLiteral(": ") +
                                                    FormatNumber(head_.excRto, NumberDisplayFormat(ctx().record.ForeignAmtPoint)));
    // Decides besides the text whether totals are in the item currency: the head must have a
    // currency and the supplier's ID2_TAX must be 'T'. Without a currency the query is not run.
    // Code that reads foreign_, such as loadLines() and showTotals(), has to run after this.
    foreign_ = !head_.curId.isEmpty() &&
               Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT ID2_TAX FROM CUST WHERE CUS_NO = ?"),
                                                     {CUS_NO->text().trimmed()}))
                       .toString()
                       .trimmed() == u"T";
}

void TQenBRForm::takeSupplierCurrency() {
    const QString cur =
        Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT CUR FROM CUST WHERE CUS_NO = ?"), {CUS_NO->text().trimmed()}))
            .toString()
            .trimmed();
    // With the same currency the head stays untouched, so a rate the user has set is not replaced
    // by the one on file.
    if (cur == head_.curId) return;
    // Back to local currency at rate 1 first. A supplier with no currency, or with a code that
    // CUR_ID does not hold, stays that way; a known currency with no rate on file also gets 1.
    head_.curId.clear();
    head_.excRto = Decimal(1);
    if (!cur.isEmpty() && exists(ctx(), Sql(QStringLiteral("SELECT 1 FROM CUR_ID WHERE CUR_ID = ?"), {cur}))) {
        head_.curId = cur;
        head_.excRto = GetExchangeRate(ctx(), cur, QString::fromLatin1(kSimulationBilId), RP_ML_DD->date()).value_or(Decimal(1));
    }
}

// Rebuilds lines_ for the supplier, batch and currency now in the window. The currency has to be
// settled first, since showCurrency() derives foreign_ from it and the query takes both.
void TQenBRForm::loadLines(bool takeCurrency) {
    if (locked_) return;
    if (takeCurrency) takeSupplierCurrency();
    showCurrency();
    // The lines with an amount stay, once each, in front of the other open items; those of another
    // supplier go.
    QVector<SimulationLine> own;
    // Serves two ends: it keeps an item from being carried over twice, and it tells
    // LoadSimulationItems() which items are already there. With A at 100, B at 0 and A again at
    // 50, only the first A is carried over; B comes back with the loaded items if it still
    // qualifies.
    QStringList taken;
    for (const SimulationLine& l : lines_)
        if (!l.amtnCls.isZero() && l.cusNo == CUS_NO->text().trimmed() && !taken.contains(l.arpNo)) {
            own << l;
            taken << l.arpNo;
        }
    SimulationItemQuery q;
    q.cusNo = CUS_NO->text().trimmed();
    q.batNo = BAT_NO->text().trimmed();
    q.curId = head_.curId;
    q.foreign = foreign_;
    q.sortFld = sortFld_;
    q.calId = calId();
    lines_ = own + LoadSimulationItems(ctx(), q, taken);
    FillUnapprovedSums(ctx(), lines_, head_.usr);
    fillGrid();
    showTotals();
}

// The mode changes how the uncleared amounts are worked out, not the amounts entered, so each line
// is recomputed in place and nothing is loaded. This also works on a locked simulation. The choice
// is then stored as the default that add() reads.
void TQenBRForm::modeChanged() {
    for (SimulationLine& l : lines_) ComputeUncleared(l, calId(), head_.takenOver());
    fillGrid();
    showTotals();
    WriteSimulationModeSetting(ctx(), calId());
}

// Shows or hides the item-currency amounts beside the local ones; the local columns stay visible
// in both states.
void TQenBRForm::switchColumns() {
    currencyShown_ = !currencyShown_;
    for (int col : {ColAmt, ColAmtClsed, ColAmtCls, ColAmtUncls}) Grid->setColumnHidden(col, !currencyShown_);
    for (int col : {ColAmtn, ColClsed, ColCls, ColUncls}) Grid->setColumnHidden(col, false);
}

// Redraws the whole grid from lines_, so row i is always lines_[i] and a change must be in lines_
// before the call. An unlocked entry with a supplier gets one more row at index lines_.size(),
// which cellEdited() recognises by that index.
void TQenBRForm::fillGrid() {
    // Setting items fires cellChanged, which leads to cellEdited(). While this flag is set such
    // signals are ignored; without it each redraw would be taken for typing and start another one.
    filling_ = true;
    const bool open = !locked_ && !CUS_NO->text().trimmed().isEmpty();
    const int rows = int(lines_.size()) + (open ? 1 : 0);
    Grid->setRowCount(rows);
    for (int i = 0; i < lines_.size(); ++i) {
        const SimulationLine& l = lines_[i];
        // A display cell is coloured and never editable; the others can be edited unless the
        // simulation is locked.
        const auto put = [&](int col, const QString& text, bool display, bool number = false) {
            QTableWidgetItem* it = cell(text, !display && !locked_);
            if (display) {
                it->setBackground(kDisplayBack);
                it->setForeground(kDisplayText);
            }
            if (number) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Grid->setItem(i, col, it);
            return it;
        };
        const auto amount = [&](int col, const Decimal& d, bool foreign, bool display = true) {
            QTableWidgetItem* it = put(col, amountText(d, foreign), display, true);
            // Comes after the display colour, so that negative amounts turn red in read-only cells
            // as well.
            if (d.isNegative()) it->setForeground(QColor(Qt::red));
        };
        // The number of an existing line is fixed: it is put in without the display colour, and
        // then its editable flag is taken off. An item is entered only through the empty last row
        // or the lookup.
        put(ColArpNo, l.arpNo, false)->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        put(ColBilDd, R_ChinaToTWData(ctx(), l.bilDd), true);
        amount(ColAmtn, l.amtn, false);
        amount(ColAmt, l.amt, true);
        amount(ColClsed, l.amtnClsed, false);
        amount(ColAmtClsed, l.amtClsed, true);
        amount(ColCls, l.amtnCls, false, false);
        amount(ColAmtCls, l.amtCls, true, false);
        amount(ColUncls, l.amtnUncls, false);
        amount(ColAmtUncls, l.amtUncls, true);
        put(ColRem, l.rem, true);
        amount(ColMlClsed, l.amtnMlClsed, false);
        amount(ColAmtMlClsed, l.amtMlClsed, true);
        put(ColBilNo, l.bilNo, true);
        put(ColInvNo, l.invNo, true);
        put(ColPayDd, R_ChinaToTWData(ctx(), l.payDd), true);
        put(ColBatNo, l.batNo, true);
        amount(ColUnsh, l.amtnUnsh, false);
    }
    // A last, empty line takes a typed item number.
    for (int i = int(lines_.size()); i < rows; ++i) {
        Grid->setItem(i, ColArpNo, cell(QString(), true));
        for (int c = ColBilDd; c < ColCount; ++c) Grid->setItem(i, c, cell(QString()));
    }
    filling_ = false;
}

// Adds up one currency throughout: with foreign_ set the item-currency amounts and their decimals
// are used, otherwise the local ones. An entry without lines leaves all four totals blank.
void TQenBRForm::showTotals() {
    Decimal amtn, clsed, cls, uncls;
    for (const SimulationLine& l : lines_) {
        amtn += foreign_ ? l.amt : l.amtn;
        clsed += foreign_ ? l.amtClsed : l.amtnClsed;
        cls += foreign_ ? l.amtCls : l.amtnCls;
        uncls += foreign_ ? l.amtUncls : l.amtnUncls;
    }
    AmtnTotal->setText(amountText(amtn, foreign_));
    Amtn_ClsEDTotal->setText(amountText(clsed, foreign_));
    Amtn_ClsTotal->setText(amountText(cls, foreign_));
    AMTN_UNCLSTotal->setText(amountText(uncls, foreign_));
}

// Handles what the user types: an item number in the empty last row, or a clearing amount in
// either currency. The value goes into lines_, and the redraw then shows the rounded and derived
// amounts.
void TQenBRForm::cellEdited(int row, int column) {
    if (filling_ || locked_) return;
    if (column == ColArpNo && row == lines_.size()) {
        const QString no = Grid->item(row, column)->text().trimmed();
        if (no.isEmpty()) return;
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
    if ((column != ColCls && column != ColAmtCls) || row >= lines_.size()) return;
    const QString text = Grid->item(row, column)->text().trimmed();
    // Thousands separators are removed before parsing, so "1,234.50" reads as 1234.50. Empty text
    // is allowed and clears the amount to zero, while text that is no number brings a message and
    // the redraw below restores the old amount.
    const auto parsed = Decimal::parse(QString(text).remove(u','));
    SimulationLine& l = lines_[row];
    if (!text.isEmpty() && !parsed) {
        MessageDlg(LoadFormResourceStr(ctx(), F("QENAC"), 19012), MsgDlgType::Error, mbOK);
    } else if (column == ColAmtCls) {
        // Rounded on entry; the local amount follows at the item's rate.
        const Decimal amt = parsed ? parsed->round(ctx().record.ForeignAmtPoint) : Decimal();
        // With two local and two foreign decimals and a rate of 7.1234, typing 100 gives 100.00 in
        // the item currency and 712.34 locally. The rate is the line's own, not the one in the
        // head.
        SetLineClearing(l, (amt * l.excRto).round(ctx().record.AmtPoint), amt, calId(), head_.counted(), head_.takenOver());
    } else {
        // Typing the local amount passes the line's item-currency amount on as it stands; the rate
        // is not applied backwards.
        SetLineClearing(l, parsed ? parsed->round(ctx().record.AmtPoint) : Decimal(), l.amtCls, calId(), head_.counted(),
                        head_.takenOver());
    }
    fillGrid();
    showTotals();
}

// Adds one item for the current supplier and returns false if it does not qualify or is in lines_
// already. The comparison uses the number of the record found, not the text typed. Grid and totals
// are redrawn in either case.
bool TQenBRForm::takeItem(const QString& arpNo) {
    auto line = SimulationItem(ctx(), arpNo, CUS_NO->text(), true, calId());
    bool taken = false;
    for (const SimulationLine& l : lines_) taken = taken || (line && l.arpNo == line->arpNo);
    if (line && !taken) {
        // FillUnapprovedSums() works on a list, so the new line goes through it in a list of one;
        // the lines already there need no second pass.
        QVector<SimulationLine> one{*line};
        FillUnapprovedSums(ctx(), one, head_.usr);
        lines_ << one;
    }
    fillGrid();
    showTotals();
    return line && !taken;
}

void TQenBRForm::pickItems() {
    const QString cus = CUS_NO->text().trimmed();
    if (locked_ || cus.isEmpty()) return;
    // Set again at each call because the supplier may have changed. The NULL test is needed: in
    // SQL, NULL <> 'T' is not true, so items with an empty CLOSE_ID would otherwise drop out.
    QWinMF_ARP->condition =
        Sql(QStringLiteral("(ARP_ID = '2') AND (CUS_NO = ?) AND ((CLOSE_ID IS NULL) OR (CLOSE_ID <> 'T'))"), {cus});
    if (!QWinMF_ARP->choose()) return;
    // Picked items go the same way as typed ones. The result is not looked at, so an item that is
    // already on the simulation is passed over without a message.
    for (const QString& no : QWinMF_ARP->chosenList()) takeItem(no.trimmed());
}

void TQenBRForm::openSource(int row) {
    // The empty last row has no line behind it: its index equals lines_.size(), and this test
    // stops it.
    if (row < 0 || row >= lines_.size()) return;
    const SimulationLine& l = lines_[row];
    // An opening payable opens in the opening bills' program.
    const QString kind = l.bilId == u"EP" && l.opnId == u"1" ? F("E2") : l.bilId;
    if (!kind.isEmpty() && !l.bilNo.isEmpty()) RunMenuProgram(ctx(), kind, l.bilNo);
}

void TQenBRForm::currencyClick() {
    if (locked_) return;
    // The currency dialog works on a record, so the head's currency and rate are put into a
    // one-row table in memory and read back from it. If the dialog is cancelled, head_ has not
    // been touched.
    MMemTable choice;
    choice.addField(FieldOf(F("CUR_ID"), FieldType::String, 20));
    choice.addField(FieldOf(F("EXC_RTO"), FieldType::Decimal));
    choice.open();
    choice.append();
    choice.setValue(F("CUR_ID"), head_.curId);
    choice.setValue(F("EXC_RTO"), head_.excRto.toVariant());
    choice.post();
    if (!SelectBillCurrency(ctx(), choice, QString::fromLatin1(kSimulationBilId), RP_ML_DD->date())) return;
    head_.curId = choice.asString(F("CUR_ID")).trimmed();
    // An empty or zero rate counts as 1, the same value the head has without a currency.
    head_.excRto = choice.asDecimal(F("EXC_RTO")).isZero() ? Decimal(1) : choice.asDecimal(F("EXC_RTO"));
    // The chosen currency stays: the supplier's is not taken.
    loadLines(false);
}

void TQenBRForm::otherInfoClick() {
    if (head_.no.isEmpty() || WarnDateBeforeClose(ctx(), RP_ML_DD->date())) return;
    MSQLTable h(ctx().orvDataName(), F("TF_QENML"), F("RP_ML_ID;RP_ML_NO"));
    h.keyRecordOnly = true;
    h.open();
    if (!h.findKey({F("2"), head_.no})) return;
    MHBKey key;
    key.head = &h;
    ShowBillOtherInfo(ctx(), this, key, QString(), FormName);
}

bool TQenBRForm::find() {
    const auto no = FindBillNo(ctx(), this, MFindWindow1);
    return no && showSimulation(*no);
}

// Loads a stored simulation and shows it. If the number is not found, it returns false before
// anything is changed, so the previous content stays in the window.
bool TQenBRForm::showSimulation(const QString& no) {
    const auto h = bill_.load(no);
    if (!h) return false;
    // Callers such as print() and Cancel pass head_.no itself as the argument, and this assignment
    // changes it. The parameter must not be used below this line; head_.no holds the number from
    // here on.
    head_ = *h;
    RP_ML_NO->setText(head_.no);
    RP_ML_DD->setDate(head_.date);
    CUS_NO->setText(head_.cusNo);
    DEP->setText(head_.dep);
    USR_NO->setText(head_.usrNo);
    BAT_NO->setText(head_.batNo);
    REM->setText(head_.rem);
    // The values come from the database and not from typing, so leaving one of these fields must
    // neither check it nor load other lines.
    for (QLineEdit* e : {CUS_NO, DEP, USR_NO, BAT_NO}) e->setModified(false);
    CAL_IDBox->setCurrentIndex(head_.calId == u"2" ? 1 : 0);
    // The two arrays are matched by position: cash belongs to CACC_ID, bank to BACC_ID, and so on
    // to advance with IRP_ID. headFromScreen() relies on the same order on the way back.
    const bool* kinds[] = {&head_.kinds.cash, &head_.kinds.bank, &head_.kinds.cheque, &head_.kinds.other,
                           &head_.kinds.offset, &head_.kinds.advance};
    QCheckBox* boxes[] = {CACC_ID, BACC_ID, CHK_ID, OTH_ID, DF_ID, IRP_ID};
    for (int i = 0; i < 6; ++i) boxes[i]->setChecked(*kinds[i]);
    // Has to be set before refresh(), because fillGrid() and showState() read it to decide which
    // cells, fields and buttons are open.
    locked_ = bill_.isLocked(head_);
    lines_ = LoadStoredSimulationLines(ctx(), head_);
    FillUnapprovedSums(ctx(), lines_, head_.usr);
    refresh();
    return true;
}

// Redraws everything from head_ and lines_. The currency comes first, since it sets foreign_,
// which showTotals() uses.
void TQenBRForm::refresh() {
    showCurrency();
    showNames();
    fillGrid();
    showTotals();
    showState();
}

// The proposed number is kept in head_ as well as shown, so at saving bill_ receives both this one
// and, in shownNo, the one then in the field.
void TQenBRForm::peekNumber() {
    head_.peekedNo = PeekNextBillNo(ctx(), QString::fromLatin1(kSimulationBilId), 0, RP_ML_DD->date());
    RP_ML_NO->setText(head_.peekedNo);
}

// Sets buttons and fields from three things: whether the simulation is stored, whether it is
// locked, and the user's rights. It has to run after each change of these.
void TQenBRForm::showState() {
    const bool stored = !head_.no.isEmpty();
    const QString r = barRights();
    RP_NOBtn->setText(head_.rpNo);
    RP_NOBtn->setVisible(stored && head_.takenOver());
    Chk_ManBtn->setEnabled(stored);
    Chk_ManBtn->setText(LoadFormResourceStr(ctx(), F("CHK_MAN"), 11001) +
                        (head_.approved() ? QStringLiteral(" ✓") : QStringLiteral(" ✗")));
    // QPushButton drops its shortcut whenever its text is set, so Ctrl+2 has to be given again
    // after the caption above.
    Chk_ManBtn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    AddBtn->setEnabled(r.at(1) == u'Y');
    // Saving a new entry needs the right to add (position 1), saving a stored one the right to
    // change (position 2).
    SaveBtn->setEnabled(!locked_ && r.at(stored ? 2 : 1) == u'Y');
    DeleteBtn->setEnabled(stored && r.at(4) == u'Y');
    PrintBtn->setEnabled(stored && r.at(3) == u'Y');
    CopyBtn->setEnabled(stored && r.at(1) == u'Y');
    Cur_IDBtn->setEnabled(!locked_);
    for (QLineEdit* e : {CUS_NO, BAT_NO, REM, DEP, USR_NO}) e->setReadOnly(locked_);
    RP_ML_NO->setReadOnly(stored || IsBillKindEditable(ctx(), QString::fromLatin1(kSimulationBilId)));
    RP_ML_DD->setReadOnly(locked_);
    CAL_IDBox->setEnabled(true);  // the mode only changes what is shown
    for (QCheckBox* b : {CACC_ID, BACC_ID, CHK_ID, OTH_ID, DF_ID, IRP_ID}) b->setEnabled(!locked_);
}

// Starts from head_, so what has no input field, such as the number, currency and rate, is carried
// along. The result is a copy: head_ itself stays as loaded if the save is refused.
SimulationHead TQenBRForm::headFromScreen() const {
    SimulationHead h = head_;
    h.shownNo = RP_ML_NO->text().trimmed();
    h.date = RP_ML_DD->date();
    h.cusNo = CUS_NO->text().trimmed();
    h.dep = DEP->text().trimmed();
    h.usrNo = USR_NO->text().trimmed();
    h.batNo = BAT_NO->text().trimmed();
    h.rem = REM->text();
    h.calId = calId();
    // Filled by position, in the order cash, bank, cheque, other, offset, advance; swapping two
    // boxes would store the wrong kinds without any error.
    h.kinds = {CACC_ID->isChecked(), BACC_ID->isChecked(), CHK_ID->isChecked(),
               OTH_ID->isChecked(),  DF_ID->isChecked(),   IRP_ID->isChecked()};
    return h;
}

// Asks about overcleared lines, saves, and then shows either a blank entry or the stored result.
// There are two ways to fail: operation() returns false after an error, while saved stays false
// when bill_ refuses the data and names the reason.
bool TQenBRForm::save() {
    if (locked_) return false;
    if (QDate d; !RP_ML_DD->readDate(LoadFormStr(10002), &d)) return false;
    // A line clearing more than is left is asked about before anything is written.
    for (int i = 0; i < lines_.size(); ++i) {
        const SimulationLine& l = lines_[i];
        // Rounding comes before the sign test, so a tiny remainder does not raise the question:
        // with two decimals -0.004 rounds to zero and passes, while -0.01 is asked about. Lines
        // without a clearing amount are skipped.
        if (l.amtnCls.isZero() || !l.amtnUncls.round(ctx().record.AmtPoint).isNegative()) continue;
        if (MessageDlg(LoadFormResourceStr(ctx(), F("QENAA"), 19006), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) {
            Grid->setCurrentCell(i, ColCls);
            Grid->setFocus();
            return false;
        }
    }
    SimulationHead h = headFromScreen();
    bool saved = false;
    // An error of any kind is shown and leaves the entry as it was.
    if (!operation([&] { saved = bill_.save(h, lines_); })) return false;
    if (!saved) {
        // The refusal names a text set and a number. The window's own set is read from the form's
        // captions, any other from the shared resources. The argument is filled in only where the
        // text has a place for it, as arg() would otherwise log a warning.
        QString text = bill_.lastSet() == QLatin1String(kSimulationTexts) ? LoadFormStr(bill_.lastTag())
                                                                          : LoadFormResourceStr(ctx(), bill_.lastSet(), bill_.lastTag());
        if (text.contains(u"%1")) text = text.arg(bill_.lastArg());
        MessageDlg(text, bill_.lastSet() == u"INVAD" ? MsgDlgType::Information : MsgDlgType::Error, mbOK);
        // The field the refusal names gets the focus.
        const QString field = bill_.lastField();
        // An item refusal points to the grid, because ARP_NO is a column and not an edit; other
        // fields are found by the object names given in the constructor.
        if (QWidget* w = field == u"ARP_NO" ? static_cast<QWidget*>(Grid) : findChild<QWidget*>(field)) w->setFocus();
        return false;
    }
    // Must be noted before the next line, since add() and showSimulation() both replace head_.
    const bool wasNew = head_.no.isEmpty();
    const bool shown = wasNew && addAfterAdd_ ? add() : showSimulation(h.no);
    // Uses the number in h: after add() the one in head_ is already empty.
    WindowRegistry::post(WindowRegistry::handleOf(this), WM_REFRESHAPPROVAL, h.no);
    return shown;
}

// Runs the body as a user operation and returns false if an error ended it. A refusal by bill_ is
// not an error here, which is why callers keep a result of their own.
bool TQenBRForm::operation(const std::function<void()>& body) {
    UserOperation op(ctx().orvData());
    op.context = &ctx();
    op.transaction = false;  // the service keeps its own
    return op.run(body);
}

// Deletes a stored, unlocked simulation after a confirmation and goes on with a blank entry.
bool TQenBRForm::remove() {
    if (head_.no.isEmpty() || locked_) return false;
    if (MessageDlg(LoadFormStr(10015), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    bool removed = false;
    if (!operation([&] { removed = bill_.remove(head_.no); })) return false;
    if (!removed) {
        if (bill_.lastTag()) MessageDlg(LoadFormStr(bill_.lastTag()).arg(bill_.lastArg()), MsgDlgType::Error, mbOK);
        // After a refusal the simulation is read again, so that the window shows its present
        // stored state, including a lock that may have come since.
        showSimulation(head_.no);
        return false;
    }
    return add();
}

// Turns the shown simulation into a new, unlocked entry, even if the original is locked. Supplier,
// department, salesman, remark and kinds simply stay in their fields; only the currency and rate
// have to be carried over, because they live in head_, which is reset. Nothing is written until
// save().
bool TQenBRForm::copy() {
    if (head_.no.isEmpty()) return false;
    // A new simulation of the same head and lines; nothing of it counts in the approved sums yet.
    QVector<SimulationLine> copied = lines_;
    const SimulationHead from = headFromScreen();
    head_ = SimulationHead{};
    head_.curId = from.curId;
    head_.excRto = from.excRto;
    locked_ = false;
    BAT_NO->clear();
    RP_ML_DD->setDate(QDate::currentDate());
    peekNumber();
    for (SimulationLine& l : copied) {
        // The old amounts belong to the stored simulation, so they are set to zero before the
        // uncleared amounts are worked out again, with false because the copy is not taken over.
        l.amtnOld = l.amtOld = Decimal();
        ComputeUncleared(l, calId(), false);
    }
    lines_ = copied;
    refresh();
    return true;
}

// Builds the print data from what is stored: the head from head_ and the lines read again from the
// database. Unsaved edits in the grid are therefore not printed.
void TQenBRForm::fillPrint() {
    MMemTable head;
    for (const char* f : {"RP_ML_NO", "CUS_NO", "CUS_NAME", "DEP", "USR_NO", "REM", "CUR_ID", "BAT_NO"})
        head.addField(FieldOf(F(f), FieldType::String, 80));
    head.addField(FieldOf(F("RP_ML_DD"), FieldType::DateTime));
    head.open();
    head.append();
    head.setValue(F("RP_ML_NO"), head_.no);
    head.setValue(F("RP_ML_DD"), atMidnight(head_.date));
    head.setValue(F("CUS_NO"), head_.cusNo);
    head.setValue(F("CUS_NAME"), CusName->text());
    // The printed department and salesman are the names shown in the window, although the fields
    // are called DEP and USR_NO.
    head.setValue(F("DEP"), DepName->text());
    head.setValue(F("USR_NO"), SalName->text());
    head.setValue(F("REM"), head_.rem);
    head.setValue(F("CUR_ID"), head_.curId);
    head.setValue(F("BAT_NO"), head_.batNo);
    head.post();
    printHead_ = BillPrintHead(ctx(), head);
    printHead_->post();
    // The stored lines with their items' amounts and the uncleared amounts as the window shows them.
    printLines_ = std::make_unique<MMemTable>();
    printLines_->addField(FieldOf(F("ITM"), FieldType::Integer));
    printLines_->addField(FieldOf(F("ARP_NO"), FieldType::String, 20));
    printLines_->addField(FieldOf(F("BIL_NO"), FieldType::String, 20));
    printLines_->addField(FieldOf(F("BIL_REM"), FieldType::String, 120));
    printLines_->addField(FieldOf(F("BIL_DD"), FieldType::DateTime));
    for (const char* f : {"AMTN", "AMTN_CLS", "AMTN_UNCLS", "AMT", "AMT_CLS", "AMT_UNCLS"})
        printLines_->addField(FieldOf(F(f), FieldType::Decimal));
    printLines_->open();
    int itm = 0;
    for (const SimulationLine& l : LoadStoredSimulationLines(ctx(), head_)) {
        printLines_->append();
        printLines_->setValue(F("ITM"), ++itm);
        printLines_->setValue(F("ARP_NO"), l.arpNo);
        printLines_->setValue(F("BIL_NO"), l.bilNo);
        printLines_->setValue(F("BIL_REM"), l.rem);
        printLines_->setValue(F("BIL_DD"), atMidnight(l.bilDd));
        printLines_->setValue(F("AMTN"), l.amtn.toVariant());
        printLines_->setValue(F("AMTN_CLS"), l.amtnCls.toVariant());
        printLines_->setValue(F("AMTN_UNCLS"), l.amtnUncls.toVariant());
        printLines_->setValue(F("AMT"), l.amt.toVariant());
        printLines_->setValue(F("AMT_CLS"), l.amtCls.toVariant());
        printLines_->setValue(F("AMT_UNCLS"), l.amtUncls.toVariant());
        printLines_->post();
    }
    ReportLayout layout;
    layout.name = RptFileName;
    layout.pageHeader = ReportBand({ReportItem::text(windowTitle()).bolded(14).aligned(Qt::AlignHCenter)});
    const QString money = NumberDisplayFormat(ctx().record.AmtPoint);
    layout.groupHeader = ReportBand({ReportItem::value(LoadFormStr(10003), F("RP_ML_NO")),
                                     ReportItem::value(LoadFormStr(10002), F("RP_ML_DD")),
                                     ReportItem::value(LoadFormStr(10004), F("CUS_NAME")),
                                     ReportItem::value(LoadFormStr(10005), F("DEP")),
                                     ReportItem::value(LoadFormStr(10006), F("USR_NO")),
                                     ReportItem::value(LoadFormStr(10008), F("REM"))},
                                    3);
    // Each column names a field of printLines_, so a renamed field has to be changed in both
    // places. Only the cleared amount gets a sum.
    layout.columns = {ReportColumn::text(LoadFormStr(12001), F("ARP_NO"), 12), ReportColumn::text(LoadFormStr(12002), F("BIL_DD"), 10),
                      ReportColumn::text(LoadFormResourceStr(ctx(), F("QenAAData"), 10019), F("BIL_NO"), 12),
                      ReportColumn::number(LoadFormResourceStr(ctx(), F("QenAAData"), 11002), F("AMTN"), 12, money),
                      ReportColumn::number(LoadFormStr(12009), F("AMTN_CLS"), 12, money).summed(),
                      ReportColumn::number(LoadFormResourceStr(ctx(), F("QenAAData"), 10017), F("AMTN_UNCLS"), 12, money)};
    MPrintWindow1->setLayout(layout);
    MPrintWindow1->data = ReportData{printHead_.get(), printLines_.get(), {}, {}, {}};
}

// Needs a stored simulation and the right to print. It is marked as printed only if preview()
// reports success, and then read again so that head_ carries the new state.
void TQenBRForm::print() {
    if (head_.no.isEmpty() || barRights().at(3) != u'Y') return;
    if (!MPrintWindow1->preview()) return;
    bill_.markPrinted(head_.no);
    showSimulation(head_.no);
}

// Handles two messages: a request to open a simulation or start a new one from a parameter text,
// and news that an approval may have changed.
void TQenBRForm::windowMessage(int message, const QString& text, int) {
    if (message == WM_OPENWITHPARAM) {
        if (text.isEmpty()) return;
        MSQLTable found(ctx().orvDataName(), F("TF_QENML"), F("RP_ML_ID;RP_ML_NO"));
        found.keyRecordOnly = true;
        found.open();
        BillWindowHooks hooks;
        hooks.closeForm = [this] { close(); };
        hooks.runHandOverCommand = [this] { save(); };
        hooks.checkVisible = [this](DataSet& d) { CheckRecordVisible(ctx(), d, {MFindWindow1.usrField, MFindWindow1.tag}); };
        // Works out from the text which record is meant and leaves the answer in found: insert
        // state asks for a new entry, a record is shown, and with neither the window stays as it
        // is. The hooks let it close the window, save, or check whether the user may see the
        // record.
        LocateBillFromParam(ctx(), F("2"), text, found, 0, hooks);
        if (found.state() == DataSetState::Insert)
            add();
        else if (!found.isEmpty())
            showSimulation(found.asString(F("RP_ML_NO")).trimmed());
    } else if (message == WM_REFRESHAPPROVAL) {
        // The approval may have come in the meantime: the simulation is read again.
        if (head_.no.isEmpty()) return;
        const QString approver =
            Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT CHK_MAN FROM TF_QENML WHERE RP_ML_ID = '2' AND RP_ML_NO = ?"),
                                                  {head_.no}))
                .toString()
                .trimmed();
        // Reads again only if the approver really differs from the one loaded, since a reload
        // discards unsaved edits.
        if (approver != head_.chkMan) showSimulation(head_.no);
    }
}

// Takes F12 while the focus is outside the grid; inside it GridKeys has already dealt with the
// key, so the columns switch once in both cases.
void TQenBRForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F12) {
        switchColumns();
        return;
    }
    MForm::keyPressEvent(e);
}

}  // namespace qen
