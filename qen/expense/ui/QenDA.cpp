/*
 * Builds the expense-claim window and the small dialog that approves one line's amount. The window
 * holds no claim data of its own: head edits, grid and buttons pass what the user does to an
 * ExpenseClaim, whose callbacks then have the window redraw its state, total and currency heading.
 * Leaving an edit runs the claim's check for that field, and the answer decides whether the focus
 * may go. The constructor creates all widgets and callbacks first and then sends itself the
 * message that starts a new claim, so that order matters. Navigation, search, add and copy first
 * give up a pending edit and stop if that is refused.
 */
#include "expense/ui/QenDA.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Database.h"
#include "Edition.h"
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
#include "common/CurrencyDialog.h"
#include "common/Formats.h"
#include "common/Launching.h"
#include "common/Lookups.h"
#include "common/ui/BillWindowParts.h"
#include "common/ui/CellExitGrid.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/EditHook.h"

namespace qen {

namespace {
// Takes Latin-1 text, which is enough for field names, object names and codes; the Chinese dialog
// texts go through T() instead.
const QString F(const char* s) { return QLatin1String(s); }

// The dialog's own texts, by language (0 Simplified, 1 Traditional, 2 English).
struct DialogTexts {
    const char16_t *title, *item, *claimed, *approved, *ok, *cancel, *tooLarge;
};
// A language outside 0 to 2 falls back to row 0, so the returned reference is valid for whatever
// the context reports. The table is static, which keeps that reference alive after the call.
const DialogTexts& dialogTexts(int language) {
    static const DialogTexts t[] = {
        {u"\"核准金额\"审核作业", u"当前项:", u"报销金额:", u"核准金额:", u"F8 确认", u"Esc 取消", u"核准金额不能超过报销金额!"},
        {u"\"核准金額\"審核作業", u"當前項:", u"報銷金額:", u"核准金額:", u"F8 確認", u"Esc 取消", u"核准金額不能超過報銷金額!"},
        {u"\"Audit AMT\"Audit Operation", u"Current Item:", u"Reimbursement AMT:", u"Audit AMT:", u"F8 OK", u"Esc Cancel",
         u"Audit AMT no more than reimbursement AMT!"}};
    return t[language >= 0 && language <= 2 ? language : 0];
}
QString T(const char16_t* s) { return QString::fromUtf16(s); }

// Zero becomes empty text, the counterpart of confirm(), which reads an empty edit as zero.
QString amountText(const Decimal& d, int places) { return d.isZero() ? QString() : d.round(places).toString(places); }

// The lines grid: F9 opens the lookup of the current column, Insert adds a line.
class ClaimGrid : public CellExitGrid {
public:
    using CellExitGrid::CellExitGrid;
    // Both hooks are optional. Without onLookup F9 goes on to the base grid, while the insert keys
    // are swallowed even when onInsert is unset.
    std::function<void(const QString& field)> onLookup;
    std::function<void()> onInsert;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F9 && onLookup) {
            // With no current cell the column is -1, so qMax turns it into column 0 and the hook
            // still gets a valid field name.
            onLookup(dataModel()->fieldAt(qMax(0, currentIndex().column())));
            return;
        }
        if ((e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) ||
            (e->key() == Qt::Key_I && e->modifiers() == Qt::ControlModifier)) {
            if (onInsert) onInsert();
            return;
        }
        CellExitGrid::keyPressEvent(e);
    }
};
}  // namespace

// ---------------------------------------------------------------- the approved-amount dialog

TQenDA1Form::TQenDA1Form(CompanyContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(F("TQenDA1Form"));
    auto* grid = new QGridLayout(this);
    ItemLabel = new QLabel(this);
    ItemValue = new QLabel(this);
    ItemValue->setObjectName(F("ItemValue"));
    AmtLabel = new QLabel(this);
    AmtShLabel = new QLabel(this);
    AmtEdit = new QLineEdit(this);
    AmtEdit->setObjectName(F("AmtEdit"));
    AmtEdit->setReadOnly(true);
    // The claimed amount is there for reference, so Tab and clicks pass it by and the typing stays
    // in the approved amount.
    AmtEdit->setFocusPolicy(Qt::NoFocus);
    AmtShEdit = new QLineEdit(this);
    AmtShEdit->setObjectName(F("AmtShEdit"));
    AmtShEdit->setMaxLength(12);
    OKBtn = new QPushButton(this);
    OKBtn->setObjectName(F("OKBtn"));
    OKBtn->setShortcut(QKeySequence(Qt::Key_F8));
    // Neither button is an automatic default, so Enter in the edit does not confirm by accident;
    // F8 or a click does.
    OKBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(this);
    CancelBtn->setObjectName(F("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    grid->addWidget(ItemLabel, 0, 0);
    grid->addWidget(ItemValue, 0, 1);
    grid->addWidget(AmtLabel, 1, 0);
    grid->addWidget(AmtEdit, 1, 1);
    grid->addWidget(AmtShLabel, 2, 0);
    grid->addWidget(AmtShEdit, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 3, 0, 1, 2);
    // The dialog stays open when confirm() refuses, with the typed text still there to be
    // corrected.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        if (confirm()) accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Call this before exec(): it sets the limit, the decimals and the starting text that confirm()
// works with. A line with nothing approved yet is offered its full claim: claimed 120 and approved
// 0 puts 120 in the edit, while approved 80 puts 80 there.
void TQenDA1Form::setLine(int itm, const Decimal& claimed, const Decimal& approved, int places) {
    const int p = places_ = places;
    // Kept unrounded, as the limit for confirm(); the edit shows the rounded figure.
    claimed_ = claimed;
    result_ = approved;
    ItemValue->setText(QString::number(itm));
    AmtEdit->setText(amountText(claimed, p));
    AmtShEdit->setText(amountText(approved.isZero() ? claimed : approved, p));
}

// The texts are set at each showing because the dialog is built once and reused, so it follows the
// language the context has at that moment. The focus comes after the base call, and the selected
// text lets the first keystroke replace the proposed amount.
void TQenDA1Form::showEvent(QShowEvent* e) {
    const DialogTexts& t = dialogTexts(ctx_.language());
    setWindowTitle(T(t.title));
    ItemLabel->setText(T(t.item));
    AmtLabel->setText(T(t.claimed));
    AmtShLabel->setText(T(t.approved));
    OKBtn->setText(T(t.ok));
    CancelBtn->setText(T(t.cancel));
    QDialog::showEvent(e);
    AmtShEdit->setFocus();
    AmtShEdit->selectAll();
}

// Sets result_ and returns true when the text is acceptable; otherwise it shows a message and
// leaves result_ as it was. An amount equal to the claim passes.
bool TQenDA1Form::confirm() {
    const QString text = AmtShEdit->text().trimmed();
    // Clearing the edit is a valid answer: it withdraws the approval by returning zero.
    if (text.isEmpty()) {
        result_ = Decimal();
        return true;
    }
    // Thousands separators are removed before parsing, so 1,250.50 is read as 1250.50.
    const auto value = Decimal::parse(StripThousandsSeparators(text));
    if (!value) {
        MessageDlg(LoadFormResourceStr(ctx_, F("QENDA"), 11034), MsgDlgType::Error, mbOK);
        return false;
    }
    // The limit is tested before rounding: with 100 claimed and two decimals, 100.004 is refused
    // although it would round to 100.00.
    if (*value > claimed_) {
        MessageDlg(T(dialogTexts(ctx_.language()).tooLarge), MsgDlgType::Error, mbOK);
        AmtShEdit->setFocus();
        return false;
    }
    result_ = value->round(places_);
    return true;
}

// ---------------------------------------------------------------- the claim window

TQenDAForm::TQenDAForm(CompanyContext& ctx, QWidget* parent) : MForm(ctx, parent), claim_(std::make_unique<ExpenseClaim>(ctx)) {
    setObjectName(F("TQenDAForm"));
    FormRcID = F("QENDA");
    FormName = F("UDAA");
    RptFileName = F("QENDA");
    setWindowTitle(LoadFormStr(10000));
    ExpenseClaim& c = *claim_;
    MSQLTable& head = c.head();
    const QString orv = ctx.orvDataName();

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    AddBillBarButtons(ctx, this, bar,
                      {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    PrintBtn = BarButton(this, LoadFormResourceStr(ctx, F("COMMON"), 10306), QKeySequence(Qt::Key_F7), bar, "PrintBtn");
    CopyBtn = BarButton(this, LoadFormResourceStr(ctx, F("HOST"), 34), {}, bar, "CopyBtn");
    PropBtn = BarButton(this, LoadFormStr(10140), QKeySequence(Qt::Key_F6), bar, "PropBtn");
    bar->addStretch();
    main->addLayout(bar);

    // The date the lookups compare with: the claim's own, or today when there is no claim or no
    // valid date. It is asked for at each use, since the user may change the claim date at any
    // time.
    const auto claimDate = [this] {
        const QDate d = claim_->head().isEmpty() ? QDate() : claim_->head().asDateTime(F("BX_DD")).date();
        return QVariant(QDateTime(d.isValid() ? d : QDate::currentDate(), QTime(0, 0)));
    };
    // Ties a code edit to its query window and to the display of the name. The condition is set
    // once here and again through the hook, because the claim date inside it can change. The hook
    // outlives the constructor, so it holds copies of w and cond rather than references.
    const auto lookup = [&](QLineEdit* edit, const char* table, const char* key, std::function<Sql()> cond,
                            const char* program, QLineEdit* detail) {
        auto* w = new MQueryWindow(ctx, orv, F(table), F(key), F("NAME"), this);
        w->editProgram = F(program);
        w->condition = cond();
        Head->lookup(edit, w, detail);
        new EditHook(edit, [w, cond] { w->condition = cond(); });
        return w;
    };
    // Has to exist before the first call of lookup(), which reaches it through this.
    Head = new HeadPanel(ctx, &head, 4, this);
    MDateEdit* date = Head->date(F("BX_DD"), LoadFormStr(11002));
    QLineEdit* no = Head->text(F("BX_NO"), LoadFormStr(11001));
    QLineEdit* usr = Head->text(F("USR_NO"), LoadFormStr(11004));
    UsrName = Head->display(QString());
    UsrName->setObjectName(F("USR_NO_NAME"));
    QLineEdit* dep = Head->text(F("DEP"), LoadFormStr(11003));
    DepName = Head->display(QString());
    DepName->setObjectName(F("DEP_NAME"));
    Head->text(F("REM"), LoadFormStr(11011), 3);
    // People are judged by the claim date, not by today: for a claim of 10 March someone who left
    // on 15 March is still offered, but someone whose leaving date is 10 March is not. Departments
    // follow the same rule with their stop date.
    lookup(usr, "SALM", "SAL_NO",
           [=] { return Sql(QStringLiteral("(DUT_OT_D IS NULL) OR (DUT_OT_D > ?)"), {claimDate()}); }, "EB", UsrName);
    lookup(dep, "DEPT", "DEP", [=] { return Sql(QStringLiteral("(STOP_DD IS NULL) OR (STOP_DD > ?)"), {claimDate()}); },
           "ED", DepName);
    main->addWidget(Head);
    if (QLineEdit* dateEdit = date) {
        // Entering and leaving work as a pair: enterDate() runs before leaveDate() judges the
        // edit, and the head is redrawn whether or not the date is accepted.
        new EditHook(dateEdit, [this] { claim_->enterDate(); });
        OnLeave(dateEdit, [this] {
            const bool ok = claim_->leaveDate();
            Head->refresh(false);
            return ok;
        });
    }
    // Keeps the number as it was before typing, which leaveNumber() needs beside the new one.
    new EditHook(no, [this] {
        if (!claim_->head().isEmpty()) numberOnEntry_ = claim_->head().asString(F("BX_NO"));
    });
    OnLeave(no, [this] {
        const bool ok = claim_->leaveNumber(numberOnEntry_, VisibilityScope{F("USR"), 0});
        if (!ok) showState();
        // A refused number holds the focus just while a new claim is being inserted. In other
        // states the focus may leave, and showState() has already put the stored values back on
        // screen.
        return ok || claim_->head().state() != DataSetState::Insert;
    });
    OnLeave(usr, [this] {
        const bool ok = claim_->leaveClaimant();
        Head->refresh();
        return ok;
    });
    // The department has an entry step of its own, and the head is redrawn after it because that
    // step may touch the record.
    new EditHook(dep, [this] {
        claim_->enterDepartment();
        Head->refresh(false);
    });
    OnLeave(dep, [this] {
        const bool ok = claim_->leaveDepartment();
        Head->refresh();
        return ok;
    });

    // Payment method, currency, closed box and button, other information.
    auto* states = new QHBoxLayout;
    states->addWidget(new QLabel(LoadFormStr(11005), this));
    PAY_ID = new QComboBox(this);
    PAY_ID->setObjectName(F("PAY_ID"));
    PAY_ID->setEditable(true);
    PAY_ID->lineEdit()->setMaxLength(10);
    PAY_ID->setMinimumWidth(120);
    states->addWidget(PAY_ID);
    // editingFinished also comes when the box is merely left, so the value is compared first;
    // without that, passing through would put the head into edit state. Blank text is stored as
    // null.
    connect(PAY_ID->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        MSQLTable& h = claim_->head();
        // Checked here as well as in showState(), since the signal can still arrive when the claim
        // may not be changed.
        if (h.isEmpty() || claim_->readOnly() || claim_->closed()) return;
        const QString v = PAY_ID->currentText().trimmed();
        if (v == h.asString(F("PAY_ID")).trimmed()) return;
        claim_->editHead();
        h.setValue(F("PAY_ID"), v.isEmpty() ? QVariant() : QVariant(v));
    });
    states->addWidget(new QLabel(LoadFormStr(11012), this));
    CurLabel = new QLabel(this);
    CurLabel->setObjectName(F("CurLabel"));
    CurLabel->setMinimumWidth(80);
    states->addWidget(CurLabel);
    CurBtn = BarButton(this, LoadFormStr(11012), QKeySequence(Qt::CTRL | Qt::Key_1), states, "CurBtn");
    CurBtn->setToolTip(LoadFormStr(10065));
    CLS_ID = new QCheckBox(LoadFormStr(10021), this);
    CLS_ID->setObjectName(F("CLS_ID"));
    // Starts disabled; showState() opens it once the claim is stored and not locked.
    CLS_ID->setEnabled(false);
    states->addWidget(CLS_ID);
    CloseBtn = BarButton(this, LoadFormStr(10021), QKeySequence(Qt::CTRL | Qt::Key_0), states, "CloseBtn");
    CloseBtn->setToolTip(LoadFormStr(11023));
    OtherLabel = new QLabel(LoadFormResourceStr(ctx, F("ORVEA"), 10215), this);
    OtherLabel->setObjectName(F("OtherLabel"));
    states->addWidget(OtherLabel);
    Chk_ManBtn = BarButton(this, LoadFormStr(11013), {}, states, "Chk_ManBtn");
    states->addStretch();
    main->addLayout(states);
    // Connected to clicked rather than toggled, because showState() calls setChecked() and must
    // not write to the claim by doing so.
    connect(CLS_ID, &QCheckBox::clicked, this, [this](bool on) {
        MSQLTable& h = claim_->head();
        if (h.isEmpty()) return;
        claim_->editHead();
        h.setValue(F("CLS_ID"), on ? F("T") : F("F"));
        showState();
    });

    // The lines.
    auto* grid = new ClaimGrid(this);
    BodyGrid = grid;
    BodyGrid->setObjectName(F("BodyGrid"));
    BodyGrid->setDataSet(&c.lines(), {F("ACC_NO"), F("AMT"), F("AMTN"), F("AMT_SH"), F("REM"), F("ACC_NO1")});
    // Hidden from the user but kept among the grid's fields.
    BodyGrid->setColumnHidden(BodyGrid->dataModel()->columnOf(F("ACC_NO1")), true);
    BodyGrid->setCellReadOnly([this](int row, const QString& f) { return claim_->cellReadOnly(row, f); });
    BodyGrid->onCellExit = [this](const QString& f) { return gridCellExit(f); };
    // The line is remembered on entering a cell, but not in the middle of an edit, so that
    // half-typed values do not replace what was remembered.
    BodyGrid->onCellEnter = [this](int, const QString&) {
        if (claim_->lines().isEditing()) return;
        claim_->rememberLine();
    };
    grid->onInsert = [this] {
        claim_->appendLine();
        // The append may leave no line at all, and then there is no row to make current. Otherwise
        // the cursor goes to the first column of the claim's current line.
        if (!claim_->lines().isEmpty())
            BodyGrid->setCurrentIndex(BodyGrid->dataModel()->index(claim_->lines().recNo(), 0));
    };
    AccLookup = new MQueryWindow(ctx, orv, F("ACCN"), F("ACC_NO"), F("NAME"), this);
    AccLookup->setObjectName(F("QWinAcc_No"));
    AccLookup->editProgram = F("EE");
    // What F9 does depends on the column: the approved amount opens its dialog, the account opens
    // the lookup, and other columns do nothing. A read-only account cell is left alone before the
    // window opens.
    grid->onLookup = [this, claimDate](const QString& f) {
        ExpenseClaim& cl = *claim_;
        if (f == u"AMT_SH") return approveClick();
        if (f != u"ACC_NO" || cl.lines().isEmpty() || cl.cellReadOnly(cl.lines().recNo(), f)) return;
        // Rebuilt at each opening so that the stop date is compared with the claim date as it is
        // now.
        AccLookup->condition = Sql(QStringLiteral("(CLS = '0') AND ((STOP_DD IS NULL) OR (STOP_DD > ?))"), {claimDate()});
        const auto chosen = AccLookup->choose();
        if (!chosen || chosen->trimmed().isEmpty()) return;
        // A value can be set just in edit state, and calling edit() on a line already being edited
        // is avoided.
        if (!cl.lines().isEditing()) cl.lines().edit();
        cl.lines().setValue(F("ACC_NO"), chosen->trimmed());
    };
    connect(BodyGrid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (BodyGrid->dataModel()->fieldAt(i.column()) == u"AMT_SH") approveClick();
    });
    // Serves the grid's cellData, which turns account codes into names while painting.
    accounts_ = std::make_unique<MSQLTable>(orv, F("ACCN"), F("ACC_NO"));
    accounts_->keyRecordOnly = true;
    accounts_->open();
    // A line's account shows its name; the approved amount is red, with its hint.
    BodyGrid->dataModel()->cellData = [this](int row, const QString& f, int role) -> QVariant {
        const DataSet& l = claim_->lines();
        // The view may ask for a row that the lines no longer have.
        if (row >= l.recordCount()) return {};
        if (f == u"AMT_SH") {
            if (role == Qt::ForegroundRole) return QColor(Qt::red);
            // The hint tells whether this user may approve, the same test that approveClick()
            // makes.
            if (role == Qt::ToolTipRole) return LoadFormStr(claim_->canApprove() ? 11025 : 11024);
            return {};
        }
        if (f != u"ACC_NO" || role != Qt::DisplayRole) return {};
        // Reads the painted row by its index, so painting does not move the current line.
        const QString code = l.rowValue(row, l.fieldIndex(F("ACC_NO"))).toString().trimmed();
        const QString name = code.isEmpty() ? QString() : LookupName(this->ctx(), *accounts_, code, F("Name;Eng_Name"));
        // A code without a name is shown as it stands, so a wrong or unknown account remains
        // visible.
        return name.isEmpty() ? code : name;
    };
    main->addWidget(BodyGrid, 1);

    auto* totals = new QHBoxLayout;
    totals->addStretch();
    totals->addWidget(new QLabel(LoadFormStr(19040), this));
    TotalEdit = new MCurrencyEdit(this);
    TotalEdit->setObjectName(F("TotalEdit"));
    TotalEdit->setDisplayFormat(NumberDisplayFormat(ctx.record.AmtPoint));
    totals->addWidget(TotalEdit);
    main->addLayout(totals);
    connect(TotalEdit, &QLineEdit::editingFinished, this, [this] {
        // Leaving the edit also fires this signal, so only a typed total is spread. The flag is
        // cleared first: Enter followed by leaving the edit would otherwise spread the same total
        // twice. Afterwards the edit shows the claim's own total, not the typed one.
        if (!TotalEdit->isModified()) return;
        TotalEdit->setModified(false);
        claim_->spreadTotal(TotalEdit->value());
        showTotal();
        BodyGrid->viewport()->update();
    });

    // These two tables supply the names that showState() puts beside the codes, so they must be
    // open before the first claim is shown.
    departments_ = std::make_unique<MSQLTable>(orv, F("DEPT"), F("DEP"));
    departments_->keyRecordOnly = true;
    departments_->open();
    staff_ = std::make_unique<MSQLTable>(orv, F("SALM"), F("SAL_NO"));
    staff_->keyRecordOnly = true;
    staff_->open();

    // From here on the claim can drive the window. The callbacks use the head, grid and total
    // edit, hence their place after all of them.
    c.onShown = [this] { showState(); };
    c.onTotalChanged = [this] { showTotal(); };
    c.onLocalAmountChanged = [this] { showCurrency(); };
    // Looks for the field in the head first, then among the grid columns; a field in neither is
    // ignored. A negative record number is raised to row 0.
    c.onFocusField = [this](const QString& f) {
        if (QWidget* w = Head->editOf(f)) return w->setFocus();
        const int col = BodyGrid->dataModel()->columnOf(f);
        if (col < 0 || claim_->lines().isEmpty()) return;
        BodyGrid->setFocus();
        BodyGrid->setCurrentIndex(BodyGrid->dataModel()->index(std::max(0, claim_->lines().recNo()), col));
    };
    connect(AddBtn, &QPushButton::clicked, this, &TQenDAForm::add);
    connect(FindBtn, &QPushButton::clicked, this, &TQenDAForm::find);
    connect(SaveBtn, &QPushButton::clicked, this, &TQenDAForm::save);
    connect(DeleteBtn, &QPushButton::clicked, this, &TQenDAForm::remove);
    connect(CancelBtn, &QPushButton::clicked, this, &TQenDAForm::escape);
    connect(CopyBtn, &QPushButton::clicked, this, &TQenDAForm::copy);
    connect(PrintBtn, &QPushButton::clicked, this, &TQenDAForm::print);
    connect(CurBtn, &QPushButton::clicked, this, &TQenDAForm::currencyClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TQenDAForm::closeClick);
    connect(Chk_ManBtn, &QPushButton::clicked, this, &TQenDAForm::otherInfoClick);
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    for (const auto& [btn, code] : moves)
        connect(btn, &QPushButton::clicked, this, [this, code = code] {
            // A pending edit has to be given up before moving; if cancelEdit() returns false the
            // window stays on the current claim.
            if (claim_->head().isEditing() && !claim_->cancelEdit()) return;
            claim_->move(code);
        });

    MPrintWindow1 = new MPrintWindow(ctx, this);
    MPrintWindow1->RptFileName = RptFileName;
    MPrintWindow1->caption = windowTitle();
    // The layout and data are filled when printing starts, so they reflect the claim shown then
    // and not the one present at construction.
    MPrintWindow1->beforePrint = [this](MPrintWindow&) { fillPrint(); };
    MPropertyWindow1 = new MPropertyWindow(ctx, objectName(), this);
    MPropertyWindow1->caption = LoadFormStr(10140);
    MPropertyWindow1->addBoolOption(F("AddAfterAdd"), LoadFormStr(10141), true);
    MPropertyWindow1->addBoolOption(F("PrintAfterAdd"), LoadFormStr(10142), false);
    // A choice of three, read back by readOptions() as a number from 0 to 2.
    PropertyOption budget;
    budget.name = F("CheckABGTMode");
    budget.caption = LoadFormStr(10143);
    budget.kind = PropertyKind::Choice;
    budget.defaultValue = F("0");
    for (int n : {10255, 10256, 10257}) budget.items << LoadFormResourceStr(ctx, F("ORVEA"), n);
    MPropertyWindow1->addOption(budget);
    MPropertyWindow1->onSetProperty = [this] { readOptions(); };
    connect(PropBtn, &QPushButton::clicked, this, [this] { MPropertyWindow1->execute(this); });
    // The stored options must reach the claim now; the callback above covers later changes.
    readOptions();
    // One dialog serves all approvals; approveClick() loads it with the line each time.
    Dialog = new TQenDA1Form(ctx, this);

    fillPayMethods();
    // The window starts a new claim by the same message that others can send it. sendEvent() is
    // synchronous, so an event on the stack is fine, and everything windowMessage() leads to must
    // exist by this point.
    QenMessageEvent start(WM_STARTNEWBILL, QString());
    QCoreApplication::sendEvent(this, &start);
    resize(900, 560);
}

// The head panel and grid point to data sets owned by claim_. Members are destroyed before QWidget
// deletes its children, so without these two lines both views would briefly outlive their data.
// Deleting a child also takes it off the parent's list, so nothing is deleted twice.
TQenDAForm::~TQenDAForm() {
    delete Head;
    delete BodyGrid;
}

// Copies the user's options into the claim. A budget mode that is no number or lies outside 0 to 2
// counts as 0, so both "3" and an empty value give 0.
void TQenDAForm::readOptions() {
    claim_->addAfterAdd = MPropertyWindow1->boolOption(F("AddAfterAdd"));
    claim_->printAfterAdd = MPropertyWindow1->boolOption(F("PrintAfterAdd"));
    bool ok = false;
    const int mode = MPropertyWindow1->option(F("CheckABGTMode")).toInt(&ok);
    claim_->budgetMode = ok && mode >= 0 && mode <= 2 ? mode : 0;
}

// The choices are the methods already used in stored claims, so a newly typed one joins the list
// after the next save.
void TQenDAForm::fillPayMethods() {
    QStringList methods;
    QSqlQuery q = Database::exec(ctx().orvData(), Sql(QStringLiteral("SELECT DISTINCT PAY_ID FROM MF_BX WHERE PAY_ID IS NOT NULL "
                                                                     "AND PAY_ID <> '' ORDER BY PAY_ID")));
    while (q.next()) methods << q.value(0).toString().trimmed();
    // Clearing and refilling an editable combo box changes its text, so what was shown is saved
    // here and put back at the end.
    const QString shown = PAY_ID->currentText();
    PAY_ID->clear();
    PAY_ID->addItems(methods);
    PAY_ID->setEditText(shown);
}

// Shows currency and rate beside the head and names the currency in the heading of the AMT column.
// Without a currency the heading takes the local currency's name, and if no name is found, the
// standard caption.
void TQenDAForm::showCurrency() {
    const MSQLTable& h = claim_->head();
    const QString cur = h.isEmpty() ? QString() : h.asString(F("CUR_ID")).trimmed();
    // The earlier edition shows the rate with 4 decimals and leaves the amount caption alone
    // without a currency.
    const bool earlier = IsEarlierEdition();
    CurLabel->setText(cur.isEmpty() ? QString()
                                    : cur + QStringLiteral(": ") +
                                          FormatNumber(h.asDecimal(F("EXC_RTO")), NumberDisplayFormat(earlier ? 4 : ctx().record.ForeignAmtPoint)));
    if (earlier && cur.isEmpty()) return;
    QString title;
    // A currency can have several rows; sorting by IJ_DD downwards makes the first value read the
    // name from the latest one.
    if (!cur.isEmpty())
        title = Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT NAME FROM CUR_ID WHERE CUR_ID = ? ORDER BY IJ_DD DESC"), {cur}))
                    .toString()
                    .trimmed();
    else
        title = ctx().record.LocalCurName.trimmed();
    if (title.isEmpty()) title = LoadFormStr(12005);
    DataSetModel* m = BodyGrid->dataModel();
    // The captions are replaced as a whole list in column order, so the unchanged ones are
    // collected too.
    QStringList captions;
    for (int col = 0; col < m->columnCount(); ++col) {
        const QString f = m->fieldAt(col);
        const DataSet& l = claim_->lines();
        captions << (f == u"AMT" ? title : l.fieldDefs().at(l.fieldIndex(f)).displayLabel);
    }
    m->headerCaptions = captions;
    // Tells the view that the headings changed; assigning the list alone would not repaint them.
    emit m->headerDataChanged(Qt::Horizontal, 0, m->columnCount() - 1);
}

void TQenDAForm::showTotal() { TotalEdit->setValue(claim_->total()); }

// Brings the whole window in line with the claim: values, names, what may be typed and which
// buttons work. Call it after anything that can change the claim's state, as the closing, currency
// and refused-number paths do.
void TQenDAForm::showState() {
    ExpenseClaim& c = *claim_;
    const MSQLTable& h = c.head();
    Head->refresh();
    const bool empty = h.isEmpty();
    const auto name = [this](MSQLTable& t, const QString& code) {
        return code.isEmpty() ? QString() : LookupName(ctx(), t, code, F("Name;Eng_Name"));
    };
    UsrName->setText(empty ? QString() : name(*staff_, h.asString(F("USR_NO")).trimmed()));
    DepName->setText(empty ? QString() : name(*departments_, h.asString(F("DEP")).trimmed()));
    // Text being typed in the box is left alone, since it reaches the claim only when editing
    // finishes.
    if (!PAY_ID->lineEdit()->hasFocus()) PAY_ID->setEditText(empty ? QString() : h.asString(F("PAY_ID")).trimmed());
    // Locked: nothing may be typed; closed: the head and lines stay, the closed box may change.
    const bool locked = c.readOnly(), closedNow = c.closed();
    // Made read-only rather than disabled, so the text can still be selected and copied.
    for (const char* f : {"BX_DD", "BX_NO", "USR_NO", "DEP", "REM"})
        if (auto* e = qobject_cast<QLineEdit*>(Head->editOf(F(f)))) e->setReadOnly(locked || closedNow);
    PAY_ID->setEnabled(!locked && !closedNow);
    CurBtn->setEnabled(!locked && !closedNow);
    TotalEdit->setReadOnly(locked || closedNow);
    CLS_ID->setChecked(closedNow);
    // Remains usable on a closed claim, which is how that claim can be opened again; a claim not
    // yet stored cannot be closed.
    CLS_ID->setEnabled(c.isStored() && !locked);
    // The close button and the label take turns: exactly one of them is set visible.
    const bool closeShown = c.isStored() && c.closeButtonShown();
    CloseBtn->setVisible(closeShown);
    OtherLabel->setVisible(!closeShown);
    Chk_ManBtn->setEnabled(c.isStored());
    // The tick shows that CHK_MAN is filled.
    Chk_ManBtn->setText(LoadFormStr(11013) + (empty || h.asString(F("CHK_MAN")).trimmed().isEmpty() ? QString() : QStringLiteral(" ✓")));
    // Deleting takes a stored claim and right 4; print() asks for right 3.
    DeleteBtn->setEnabled(c.isStored() && c.key.hasRight(4));
    showCurrency();
    showTotal();
    BodyGrid->viewport()->update();
}

// Just the account column has a check on leaving. An accepted account makes the line as it now
// stands the remembered one; a refused one leaves the earlier memory in place.
bool TQenDAForm::gridCellExit(const QString& field) {
    if (field != u"ACC_NO") return true;
    const bool ok = claim_->leaveAccount();
    if (ok) claim_->rememberLine();
    BodyGrid->viewport()->update();
    return ok;
}

bool TQenDAForm::add() {
    if (claim_->head().isEditing() && !claim_->cancelEdit()) return false;
    return claim_->newClaim();
}

// The pending edit is given up before the search opens, so it is gone even if the user then
// chooses nothing. Returns true when a claim was chosen and shown.
bool TQenDAForm::find() {
    ExpenseClaim& c = *claim_;
    if (c.head().isEditing() && !c.cancelEdit()) return false;
    BillFind f;
    f.table = F("MF_BX");
    f.keyFields = F("BX_NO");
    f.listFields = {F("BX_NO"), F("BX_DD"), F("DEP"), F("USR_NO"), F("REM")};
    f.numberField = F("BX_NO");
    f.title = windowTitle();
    const auto no = FindBillNo(ctx(), this, f);
    return no && c.showClaim(*no);
}

bool TQenDAForm::save() {
    // Takes the focus away so that the edit in use finishes first: the payment method and the
    // typed total are handed to the claim at that moment and would miss the save otherwise.
    if (QWidget* f = focusWidget()) f->clearFocus();
    ExpenseClaim& c = *claim_;
    // Read before saving, because a successful save ends the insert state.
    const bool inserting = c.head().state() == DataSetState::Insert;
    if (!c.save()) return false;
    fillPayMethods();
    // Printing comes before the next new claim, which would replace the one just saved.
    if (inserting && c.printAfterAdd) print();
    if (inserting && c.addAfterAdd) c.newClaim();
    return true;
}

bool TQenDAForm::remove() {
    if (!claim_->isStored()) return false;
    if (MessageDlg(LoadFormStr(10011), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    return claim_->remove();
}

// Works in two steps: with an edit pending the first Esc gives it up and the window stays, and the
// next one closes it.
void TQenDAForm::escape() {
    if (claim_->head().isEditing()) claim_->cancelEdit();
    else close();
}

bool TQenDAForm::copy() {
    if (claim_->head().isEditing() && !claim_->cancelEdit()) return false;
    return claim_->copyClaim();
}

void TQenDAForm::currencyClick() {
    ExpenseClaim& c = *claim_;
    if (c.head().isEmpty() || c.readOnly() || c.closed()) return;
    // The head goes into edit state first because the currency dialog receives the head itself to
    // work on.
    c.editHead();
    if (!SelectBillCurrency(ctx(), c.head(), F("BX"), c.head().asDateTime(F("BX_DD")).date())) return;
    // Lets the claim follow up the new currency before the window is redrawn from it.
    c.currencyChosen();
    showState();
    focusNextChild();
}

void TQenDAForm::closeClick() {
    if (!claim_->closeButtonShown()) return;
    claim_->toggleClosed();
    showState();
}

void TQenDAForm::otherInfoClick() {
    const MSQLTable& h = claim_->head();
    if (h.isEmpty() || !claim_->isStored()) return;
    // A true result means the claim's date falls under the closing date, and the other information
    // stays shut.
    if (WarnDateBeforeClose(ctx(), ctx().record.ClaimCloseDate, h.asDateTime(F("BX_DD")).date())) return;
    ShowBillOtherInfo(ctx(), this, claim_->key, QString(), QString());
}

// Reached by F9 and by a double click on the approved amount. An empty, locked or closed claim is
// ignored silently, while a missing right to approve gives a message.
void TQenDAForm::approveClick() {
    ExpenseClaim& c = *claim_;
    DataSet& l = c.lines();
    const QModelIndex cur = BodyGrid->currentIndex();
    if (l.isEmpty() || c.readOnly() || c.closed()) return;
    if (!c.canApprove()) {
        c.setApprovedAmount(Decimal());  // tells the clerk
        return;
    }
    // The grid's row can differ from the current line. A pending edit is posted before moving,
    // since it belongs to the line being left, and then the clicked row becomes the one that is
    // approved.
    if (cur.isValid() && cur.row() != l.recNo()) {
        if (l.isEditing()) l.post();
        l.setRecNo(cur.row());
    }
    // The line's AMT is the limit; its present AMT_SH, if not zero, is the proposal.
    Dialog->setLine(l.asInteger(F("ITM")), l.asDecimal(F("AMT")), l.asDecimal(F("AMT_SH")), c.places());
    if (Dialog->exec() != QDialog::Accepted) return;
    c.setApprovedAmount(Dialog->result());
    BodyGrid->viewport()->update();
}

// Prepares layout and data for the print window. The head is a separate print copy kept in
// printHead_, because the report data holds a bare pointer to it that must stay valid after this
// method returns; the lines are passed directly from the claim.
void TQenDAForm::fillPrint() {
    ExpenseClaim& c = *claim_;
    printHead_ = BillPrintHead(ctx(), c.head());
    printHead_->post();
    ReportLayout l;
    l.name = RptFileName;
    l.pageHeader = ReportBand({ReportItem::text(windowTitle()).bolded(14).aligned(Qt::AlignHCenter)});
    const QString money = NumberDisplayFormat(ctx().record.AmtPoint);
    l.groupHeader = ReportBand({ReportItem::value(LoadFormStr(11002), F("BX_DD")),
                                ReportItem::value(LoadFormStr(11001), F("BX_NO")),
                                ReportItem::value(LoadFormStr(11004), F("USR_NO")),
                                ReportItem::value(LoadFormStr(11003), F("DEP")),
                                ReportItem::value(LoadFormStr(11005), F("PAY_ID")),
                                ReportItem::value(LoadFormStr(11011), F("REM")).spanning(3)},
                               3);
    // The three amount columns are summed and share the decimals of AmtPoint.
    l.columns = {ReportColumn::text(F("ITM"), F("ITM"), 4), ReportColumn::text(LoadFormStr(12003), F("ACC_NO"), 12),
                 ReportColumn::number(LoadFormStr(12005), F("AMT"), 12, money).summed(),
                 ReportColumn::number(LoadFormStr(12006), F("AMTN"), 12, money).summed(),
                 ReportColumn::number(LoadFormStr(12007), F("AMT_SH"), 12, money).summed(),
                 ReportColumn::text(LoadFormStr(12008), F("REM"), 20)};
    MPrintWindow1->setLayout(l);
    MPrintWindow1->data = ReportData{printHead_.get(), &c.lines(), {}, {}};
}

bool TQenDAForm::print() {
    ExpenseClaim& c = *claim_;
    // Only a stored claim without a pending edit is printed, so the paper agrees with the
    // database.
    if (!c.isStored() || c.head().isEditing()) return false;
    if (!c.key.hasRight(3)) return false;
    if (!MPrintWindow1->preview()) return false;
    // Reached only when the preview reports success; a cancelled one leaves the claim unmarked.
    c.markPrinted();
    return true;
}

// Handles the messages sent to this window: starting a claim, opening a given one, following an
// approval and redrawing the total. Other numbers are ignored.
void TQenDAForm::windowMessage(int message, const QString& text, int) {
    ExpenseClaim& c = *claim_;
    if (message == WM_STARTNEWBILL) {
        c.newClaim();
    } else if (message == WM_OPENWITHPARAM) {
        const QString param = text.trimmed();
        if (param.isEmpty()) return;
        // The text is either a plain claim number or a packed hand-over; if it does not parse as
        // the latter, it is used as it stands.
        QString no = param;
        if (const auto h = ParseVoucherHandOver(param)) no = h->billNo;
        if (c.head().isEditing()) c.cancelEdit();
        c.showClaim(no.trimmed());
    } else if (message == WM_REFRESHAPPROVAL) {
        // While the user is editing nothing is reloaded, because showing the claim again would
        // replace the typed values.
        if (!c.isStored() || c.head().isEditing()) return;
        const QString stored = Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT CHK_MAN FROM MF_BX WHERE BX_NO = ?"),
                                                                      {c.storedNo()}))
                                   .toString()
                                   .trimmed();
        // Reloads only if the stored CHK_MAN differs from the one shown, which spares a redraw
        // when nothing changed.
        if (stored != c.head().asString(F("CHK_MAN")).trimmed()) c.showClaim(c.storedNo());
    } else if (message == 1424) {
        showTotal();
    }
}

}  // namespace qen
