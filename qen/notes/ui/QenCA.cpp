/*
 * Builds and runs the entry window for one note, receivable or payable by the side it is given.
 * Edits go through the head panel into the dataset, and leaving a field hands over to NoteEntry,
 * which accepts or refuses the value against the one remembered on entry. NoteEntry calls back
 * through hooks, and showState then redraws the controls and their locks, ending in updateButtons.
 * The history grid is read-only except for the voucher template. Messages from other windows open
 * a note, refresh its approval, or save and close.
 */
#include "notes/ui/QenCA.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "Calendar.h"
#include "ChineseConv.h"
#include "Database.h"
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
#include "common/Formats.h"
#include "common/Launching.h"
#include "common/Rights.h"
#include "common/ui/BillWindowParts.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/EditHook.h"
#include "notes/NoteCodes.h"
#include "notes/ui/QenCA1.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }

// Runs `f9` on F9 in the grid.
class KeyHook : public QObject {
public:
    // The hook is a child of the widget it watches and is deleted with it, so nobody keeps a
    // pointer to it.
    KeyHook(QWidget* w, std::function<bool()> f9) : QObject(w), f9_(std::move(f9)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // The callback runs only for F9; its true result swallows the key, and false lets the grid
        // handle it.
        return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9 && f9_();
    }

private:
    std::function<bool()> f9_;
};

// The order is tied to the captions set in the constructor; a column added or moved here needs its
// caption moved too.
const char* kHistoryColumns[] = {"ITM", "CHK_STS", "TRS_DD", "TRS_MAN", "CHK_REM", "VOH_ID",
                                 "VOH_NO", "PZ_NO", "BB_NO", "CHK_MAN", "CLS_DATE"};
}  // namespace

TQenCaForm::TQenCaForm(CompanyContext& ctx, TQENOUTDATA& data, const QString& side, QWidget* parent)
    : MForm(ctx, parent), side_(side), data_(data), entry_(std::make_unique<NoteEntry>(ctx, data, side)) {
    const bool rcv = receivable();
    setObjectName(rcv ? F("TQenCaForm") : F("TQenCbForm"));
    FormRcID = rcv ? F("QENCA") : F("QENCB");
    FormName = rcv ? F("UCA") : F("UCB");
    RptFileName = FormRcID;
    setWindowTitle(LoadFormStr(10000));
    NoteEntry& e = *entry_;
    MSQLTable& head = e.head();

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    AddBillBarButtons(ctx, this, bar,
                      {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    PrintBtn = BarButton(this, LoadFormStr(10042), QKeySequence(Qt::Key_F7), bar, "PrintBtn");
    CopyBtn = BarButton(this, LoadFormStr(10043), {}, bar, "CopyBtn");
    PropBtn = BarButton(this, LoadFormStr(10044), QKeySequence(Qt::Key_F6), bar, "PropBtn");
    bar->addStretch();
    main->addLayout(bar);

    Head = new HeadPanel(ctx, &head, 4, this);
    QLineEdit* chkNo = Head->text(F("CHK_NO"), LoadFormStr(10001));
    Head->date(F("RCV_DD"), LoadFormStr(10002));
    Head->date(F("END_DD"), LoadFormStr(10003));
    Head->date(F("CAH_DD"), LoadFormStr(10004));
    QLineEdit* cus = Head->text(F("CUS_NO"), LoadFormStr(10009));
    CusName = Head->display(QString(), 1);
    CusName->setObjectName(F("CusName"));
    QLineEdit* bank = Head->text(F("BANK_NO"), LoadFormStr(10010));
    // This field is missing in the payable window, so code that asks for its edit by name must
    // cope with null.
    if (rcv) Head->text(F("ID_CODE"), LoadFormStr(10011));
    QLineEdit* bacc = Head->text(F("BACC_NO"), LoadFormStr(10012));
    QLineEdit* dep = Head->text(F("DEP"), LoadFormStr(10013));
    QLineEdit* sal = Head->text(F("SAL_NO"), LoadFormStr(10014));
    Head->amount(F("AMT"), LoadFormStr(10015), F("AMT_WB"));
    Head->amount(F("AMTN"), LoadFormStr(10016));
    Head->text(F("REM"), LoadFormStr(10017), 3);
    main->addWidget(Head);

    const QString orv = ctx.orvDataName();
    // The lookups judge by the note's receipt date, so an old note is still offered what was open
    // then; today stands in when there is no note or no date.
    const auto billDate = [this] {
        const QDate d = entry_->head().isEmpty() ? QDate() : entry_->head().asDateTime(F("RCV_DD")).date();
        return QVariant(QDateTime(d.isValid() ? d : QDate::currentDate(), QTime(0, 0)));
    };
    // Ties an edit to a query window. The condition is built now and again whenever the EditHook
    // fires, since the receipt date and currency may have changed meanwhile. The inner closure
    // copies the window and the condition because it outlives the constructor.
    const auto lookup = [&](QLineEdit* edit, const char* table, const char* keyField, const char* name,
                            std::function<Sql()> cond, const char* program, QLineEdit* detail = nullptr) {
        auto* w = new MQueryWindow(ctx, orv, F(table), F(keyField), F(name), this);
        w->editProgram = F(program);
        w->condition = cond();
        Head->lookup(edit, w, detail);
        new EditHook(edit, [w, cond] { w->condition = cond(); });
    };
    // The receivable side leaves out OBJ_ID 2, the payable side OBJ_ID 1. The end date must lie
    // after the note's date: a party ending 30 June is offered for a note of 29 June but not for
    // one of 30 June.
    lookup(cus, "CUST", "CUS_NO", "SNM", [=] {
        return Sql(QStringLiteral("(OBJ_ID <> ?) AND ((END_DD IS NULL) OR (END_DD > ?))"), {rcv ? F("2") : F("1"), billDate()});
    }, "EA", CusName);
    if (rcv) lookup(bank, "BANK", "BNK_NO", "NAME", [] { return Sql(); }, "EMA");
    lookup(bacc, "BACC", "BACC_NO", "NAME", [=, this] {
        Sql s(QStringLiteral("(BACC_TYPE = '1') AND ((CLS_DD IS NULL) OR (CLS_DD > ?))"), {billDate()});
        const QString cur = entry_->head().isEmpty() ? QString() : entry_->head().asString(F("CUR_ID")).trimmed();
        // Receivable notes may go only to an account in their own currency: a note in USD lists
        // CURID USD, and one without a currency lists accounts whose CURID is blank or null. The
        // payable side does not narrow by currency.
        if (rcv) s += cur.isEmpty() ? Sql(QStringLiteral(" AND ((CURID = '') OR (CURID IS NULL))"))
                                    : Sql(QStringLiteral(" AND (CURID = ?)"), {cur});
        return s;
    }, "EMB");
    lookup(dep, "DEPT", "DEP", "NAME", [] { return Sql(QStringLiteral("(STOP_DD IS NULL)")); }, "ED");
    lookup(sal, "SALM", "SAL_NO", "NAME", [=] {
        return Sql(QStringLiteral("(DUT_OT_D IS NULL) OR (DUT_OT_D > ?)"), {billDate()});
    }, "EB");

    // The number, party, bank, department and account are put back when refused.
    for (QLineEdit* edit : {chkNo, cus, bank, dep, bacc}) {
        // The edit is named after its field plus "Edit", so cutting four characters from
        // CUS_NOEdit gives CUS_NO.
        const QString field = edit->objectName().chopped(4);
        new EditHook(edit, [this, field] {
            // enterDepartment runs before the value is remembered, so a refusal later puts back
            // what the head held after it.
            if (field == u"DEP") {
                entry_->enterDepartment();
                Head->refresh(false);
            }
            // One member serves all five fields, so it is good only for the field entered last;
            // the exits below pass it on as the value to restore.
            onEntry_ = entry_->head().isEmpty() ? QString() : entry_->head().asString(field).trimmed();
        });
    }

    auto* lists = new QHBoxLayout;
    Chk_Knd_Edit = new QComboBox(this);
    Chk_Knd_Edit->setObjectName(F("Chk_Knd_Edit"));
    Chk_Knd_Edit->addItems(NoteKindTexts(ctx));
    Opn_ID_Edit = new QComboBox(this);
    Opn_ID_Edit->setObjectName(F("Opn_ID_Edit"));
    Opn_ID_Edit->addItems({InterfaceText(ctx, QStringLiteral("一般票")), InterfaceText(ctx, QStringLiteral("開帳票"))});
    Int_Sts_edit = new QComboBox(this);
    Int_Sts_edit->setObjectName(F("Int_Sts_edit"));
    CASH_IDCHK = new QCheckBox(InterfaceText(ctx, QStringLiteral("現票")), this);
    CASH_IDCHK->setObjectName(F("CASH_IDCHK"));
    Chk_Sts_Edit = new QLabel(this);
    Chk_Sts_Edit->setObjectName(F("Chk_Sts_Edit"));
    MLabel1 = new QLabel(this);
    MLabel1->setObjectName(F("MLabel1"));
    for (auto [caption, w] : {std::pair<int, QWidget*>{10005, Chk_Knd_Edit}, {10006, Opn_ID_Edit}, {10007, Int_Sts_edit}}) {
        lists->addWidget(new QLabel(LoadFormStr(caption), this));
        lists->addWidget(w);
    }
    lists->addWidget(CASH_IDCHK);
    lists->addWidget(new QLabel(LoadFormStr(10008), this));
    lists->addWidget(Chk_Sts_Edit);
    lists->addWidget(MLabel1);
    lists->addStretch();
    main->addLayout(lists);

    auto* buttons = new QHBoxLayout;
    CUR_IDBtn = BarButton(this, LoadFormStr(10018), {}, buttons, "CUR_IDBtn");
    Cah_DDBtn = BarButton(this, LoadFormStr(10004), QKeySequence(Qt::CTRL | Qt::Key_0), buttons, "Cah_DDBtn");
    Cah_DD_LAB = new QLabel(this);
    Cah_DD_LAB->setObjectName(F("Cah_DD_LAB"));
    buttons->addWidget(Cah_DD_LAB);
    Chk_ManBtn = BarButton(this, LoadFormStr(10019), {}, buttons, "Chk_ManBtn");
    Rpc_No_Edit = BarButton(this, QString(), {}, buttons, "Rpc_No_Edit");
    buttons->addStretch();
    main->addLayout(buttons);

    Tf_grid = new MMemDBGrid(this);
    Tf_grid->setObjectName(F("Tf_grid"));
    QStringList columns;
    for (const char* c : kHistoryColumns) columns << F(c);
    Tf_grid->setDataSet(&e.history(), columns);
    Tf_grid->canAppend = false;
    Tf_grid->canDelete = false;
    Tf_grid->horizontalHeader()->setStretchLastSection(true);
    {
        QStringList captions;
        captions << QStringLiteral("#");
        // The ten captions follow the number column: 10030 is CHK_STS, 10033 CHK_REM and 10039
        // CLS_DATE.
        for (int n = 10030; n <= 10039; ++n) captions << LoadFormStr(n);
        Tf_grid->dataModel()->headerCaptions = captions;
    }
    // The template alone can be typed, and only where the entry allows it for that row. A locked
    // note must first be in edit state, while an unlocked one may be changed straight from
    // browsing. A window opened by the voucher program allows none of it.
    Tf_grid->setCellReadOnly([this](int row, const QString& field) {
        return field != u"VOH_ID" || entry_->fromVoucher || !entry_->templateEditable(row) ||
               (entry_->locked() && !entry_->head().isEditing());
    });
    Tf_grid->dataModel()->cellData = [this](int row, const QString& field, int role) -> QVariant {
        if (role != Qt::DisplayRole) return {};
        MMemTable& t = entry_->history();
        // The view may still ask for a row that the table has just lost.
        if (row >= t.recordCount()) return {};
        const QString v = t.rowValue(row, t.fieldIndex(field)).toString().trimmed();
        // The constructor's ctx parameter hides the method of that name, so the closures reach it
        // through this.
        if (field == u"CHK_STS") return NoteStatusName(this->ctx(), side_, v);
        if (field == u"TRS_MAN" || field == u"CHK_MAN") return data_.UserName(v);
        return {};
    };
    // Keeps the template as it was before typing, for leaveTemplate to compare with or put back.
    Tf_grid->onCellEnter = [this](int row, const QString& field) {
        MMemTable& t = entry_->history();
        if (field == u"VOH_ID" && row >= 0 && row < t.recordCount())
            templateOnEntry_ = t.rowValue(row, t.fieldIndex(F("VOH_ID"))).toString().trimmed();
    };
    connect(Tf_grid->dataModel(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& index) {
        // Changes made while showState fills the window are not the clerk's and must not reach the
        // entry.
        if (filling_ || Tf_grid->dataModel()->fieldAt(index.column()) != u"VOH_ID") return;
        if (!entry_->leaveTemplate(index.row(), templateOnEntry_)) return;
        // The accepted template becomes the new starting value, so a second edit in the same cell
        // is compared with it and not with the first one.
        templateOnEntry_ = entry_->history().rowValue(index.row(), entry_->history().fieldIndex(F("VOH_ID"))).toString();
        updateButtons();
    });
    connect(Tf_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        MMemTable& t = entry_->history();
        if (!index.isValid() || index.row() >= t.recordCount()) return;
        const QString field = Tf_grid->dataModel()->fieldAt(index.column());
        const auto v = [&](const char* f) { return t.rowValue(index.row(), t.fieldIndex(F(f))).toString().trimmed(); };
        // A voucher opens only for a status that has one on this side. The slip number carries its
        // program in its first two characters: a PZ_NO starting with AT opens program AT.
        if (field == u"VOH_NO" && NoteVoucherStatuses(side_).contains(v("CHK_STS"))) RunMenuProgram(this->ctx(), F("MK"), v("VOH_NO"));
        else if (field == u"PZ_NO" && !v("PZ_NO").isEmpty()) RunMenuProgram(this->ctx(), v("PZ_NO").left(2), v("PZ_NO"));
        else if (field == u"BB_NO" && !v("BB_NO").isEmpty()) RunMenuProgram(this->ctx(), F("BT"), v("BB_NO"));
    });
    // F9 on a row's template offers the templates of the row's bill id.
    auto* templates = new MQueryWindow(ctx, orv, F("MF_VHID"), F("VOH_ID"), F("NAME"), this);
    new KeyHook(Tf_grid, [this, templates] {
        const QModelIndex index = Tf_grid->currentIndex();
        if (!index.isValid() || Tf_grid->dataModel()->fieldAt(index.column()) != u"VOH_ID") return false;
        // On a template that may not be changed, F9 is taken but does nothing.
        if (entry_->fromVoucher || !entry_->templateEditable(index.row())) return true;
        // The query window is shared by all rows, so its condition is set afresh before it opens.
        templates->condition = Sql(QStringLiteral("BIL_ID = ?"), {entry_->templateBillId(index.row())});
        // The choice is written through the model like a typed value, so it passes the same
        // leaveTemplate check. A cancelled or blank choice leaves the cell alone.
        if (const auto chosen = templates->choose(); chosen && !chosen->trimmed().isEmpty())
            Tf_grid->dataModel()->setData(index, chosen->trimmed(), Qt::EditRole);
        return true;
    });
    main->addWidget(Tf_grid, 1);

    MPrintWindow1 = new MPrintWindow(ctx, this);
    MPrintWindow1->RptFileName = FormRcID;
    MPrintWindow1->caption = windowTitle();
    MPrintWindow1->beforePrint = [this](MPrintWindow&) { fillPrint(); };
    MPropertyWindow1 = new MPropertyWindow(ctx, objectName(), this);
    MPropertyWindow1->addBoolOption(F("AddAfterAdd"), QStringLiteral("&1 是否連續新增"), true);
    MPropertyWindow1->addBoolOption(F("PrintAfterAdd"), QStringLiteral("&2 存檔後列印"), false);
    const auto readOptions = [this] {
        AddAfterAdd = MPropertyWindow1->boolOption(F("AddAfterAdd"));
        PrintAfterAdd = MPropertyWindow1->boolOption(F("PrintAfterAdd"));
    };
    MPropertyWindow1->onSetProperty = readOptions;
    // The callback runs when properties are set, so the options are read once here for a window
    // whose property dialog is not opened.
    readOptions();

    // The entry's hooks and the field exits.
    e.onNoteShown = [this] { showState(); };
    e.onCurrencyChanged = [this] { showCurrency(); };
    e.onFocusField = [this](const QString& f) { focusField(f); };
    connectExit(F("CHK_NO"), [this] { return entry_->leaveNumber(onEntry_); });
    connectExit(F("RCV_DD"), [this] { return entry_->leaveReceiptDate(); });
    connectExit(F("END_DD"), [this] {
        entry_->leaveDueDate();
        return true;
    });
    // The cash date shares the due date's exit. That step gives no verdict, so both fields count
    // as accepted unless it throws.
    connectExit(F("CAH_DD"), [this] {
        entry_->leaveDueDate();
        return true;
    });
    connectExit(F("CUS_NO"), [this] {
        const bool ok = entry_->leaveCustomer(onEntry_);
        // The name is read again even after a refusal, because the head may by then hold the
        // earlier code.
        CusName->setText(data_.CustomerName(entry_->head().asString(F("CUS_NO")).trimmed()));
        return ok;
    });
    connectExit(F("BANK_NO"), [this] { return entry_->leaveBank(onEntry_); });
    connectExit(F("DEP"), [this] { return entry_->leaveDepartment(onEntry_); });
    connectExit(F("BACC_NO"), [this] { return entry_->leaveAccount(onEntry_); });
    connectExit(F("SAL_NO"), [this] { return entry_->leaveSalesman(); });

    // The signals used for the lists and the check box come from the user's action and not from
    // setting a value in code, so showState can fill these controls without calling back here.
    connect(Opn_ID_Edit, &QComboBox::activated, this, [this](int i) {
        entry_->setOpening(i == 1);
        showState();
    });
    connect(Int_Sts_edit, &QComboBox::activated, this, [this](int i) {
        entry_->chooseStatus(i);
        showState();
    });
    connect(Chk_Knd_Edit, &QComboBox::activated, this, [this](int i) {
        entry_->chooseKind(i);
        updateButtons();
    });
    connect(CASH_IDCHK, &QCheckBox::clicked, this, [this](bool on) {
        entry_->setCash(on);
        updateButtons();
    });
    connect(AddBtn, &QPushButton::clicked, this, &TQenCaForm::add);
    connect(SaveBtn, &QPushButton::clicked, this, &TQenCaForm::save);
    connect(DeleteBtn, &QPushButton::clicked, this, &TQenCaForm::remove);
    connect(CancelBtn, &QPushButton::clicked, this, &TQenCaForm::escape);
    connect(FindBtn, &QPushButton::clicked, this, &TQenCaForm::find);
    connect(PrintBtn, &QPushButton::clicked, this, &TQenCaForm::print);
    connect(CopyBtn, &QPushButton::clicked, this, &TQenCaForm::copy);
    connect(PropBtn, &QPushButton::clicked, this, [this] { MPropertyWindow1->execute(this); });
    connect(Cah_DDBtn, &QPushButton::clicked, this, &TQenCaForm::changeCashDate);
    connect(CUR_IDBtn, &QPushButton::clicked, this, [this] {
        if (entry_->chooseCurrency()) Head->refresh();
    });
    connect(Chk_ManBtn, &QPushButton::clicked, this, [this] {
        MSQLTable& h = entry_->head();
        if (h.isEmpty()) return;
        // A receipt date that fails the closing check ends the action before the approval window
        // opens.
        if (WarnDateBeforeClose(this->ctx(), h.asDateTime(F("RCV_DD")).date())) return;
        ShowBillOtherInfo(this->ctx(), this, entry_->key, F("RPC_NO"), FormName);
    });
    connect(Rpc_No_Edit, &QPushButton::clicked, this, [this] {
        MSQLTable& h = entry_->head();
        RunMenuProgram(this->ctx(), h.asString(F("BIL_ID")).trimmed(), h.asString(F("RPC_NO")).trimmed());
    });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    // A pending edit has to be given up before moving; when that is refused, the window stays on
    // its note. The code is copied by name in the capture because it comes from a structured
    // binding.
    for (const auto& [btn, code] : moves)
        connect(btn, &QPushButton::clicked, this, [this, code = code] {
            if (entry_->head().isEditing() && !entry_->cancelEdit()) return;
            entry_->move(code);
        });
    // Save, delete, print and copy depend on whether the head is being edited, so they follow its
    // state.
    connect(&head, &DataSet::stateChanged, this, &TQenCaForm::updateButtons);

    // This must come after the hooks and controls are set up, since showing the new note calls
    // showState.
    e.newNote();
    // The rights are applied by object name, so the edits have to exist by now.
    ApplyFieldRights(ctx, this, FormName, F("AMTEdit,AMTNEdit"));
    resize(980, 560);
}

// Left to the base class, the child widgets would be deleted after this class's own members, the
// entry among them.
TQenCaForm::~TQenCaForm() {
    // The views go before the datasets they show.
    delete Head;
    delete Tf_grid;
    Head = nullptr;
    Tf_grid = nullptr;
}

// Runs the check when the edit is finished, by Return or by losing the focus. A field without a
// line edit is passed over without a connection.
void TQenCaForm::connectExit(const QString& field, std::function<bool()> exit) {
    auto* edit = qobject_cast<QLineEdit*>(Head->editOf(field));
    if (!edit) return;
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, exit = std::move(exit)] {
        // While the note is only browsed, there is nothing to check.
        if (!entry_->head().isEditing()) return;
        try {
            // A refusal shows the head's values again and brings the focus back, skipping the
            // steps below.
            if (!exit()) {
                Head->refresh();
                edit->setFocus();
                return;
            }
        } catch (const EAbort&) {
            // An aborted exit keeps the focus too, but still goes on to the refresh and the
            // currency line.
            edit->setFocus();
        }
        Head->refresh(false);
        showCurrency();
    });
}

void TQenCaForm::focusField(const QString& field) {
    // The cash mark is a check box outside the head panel, so it is found separately.
    if (QWidget* w = Head->editOf(field)) w->setFocus();
    else if (field == u"CASH_ID") CASH_IDCHK->setFocus();
}

void TQenCaForm::showCurrency() {
    MSQLTable& h = entry_->head();
    const QString cur = h.isEmpty() ? QString() : h.asString(F("CUR_ID")).trimmed();
    // Shows the pair as "USD : 31.5"; a note in the local currency shows nothing.
    MLabel1->setText(cur.isEmpty() ? QString() : cur + QStringLiteral(" : ") + h.asDecimal(F("EXC_RTO")).toString());
    // The local amount is typed only for a note in another currency (it gives the rate).
    if (auto* amtn = qobject_cast<QLineEdit*>(Head->editOf(F("AMTN"))))
        amtn->setReadOnly(cur.isEmpty() || (entry_->locked() && entry_->loaded().exists));
}

void TQenCaForm::showState() {
    NoteEntry& e = *entry_;
    MSQLTable& h = e.head();
    // From here to the reset below, the grid's change handler ignores what it hears.
    filling_ = true;
    Head->refresh();
    {
        const QSignalBlocker b1(Chk_Knd_Edit), b2(Opn_ID_Edit), b3(Int_Sts_edit), b4(CASH_IDCHK);
        Chk_Knd_Edit->setCurrentIndex(e.kindIndex());
        Opn_ID_Edit->setCurrentIndex(e.opening() ? 1 : 0);
        // The status texts depend on the note shown, so the list is rebuilt; the index can be set
        // only once the items are in.
        Int_Sts_edit->clear();
        Int_Sts_edit->addItems(e.statusTexts());
        Int_Sts_edit->setCurrentIndex(e.statusIndex());
        CASH_IDCHK->setChecked(!h.isEmpty() && h.asString(F("CASH_ID")).trimmed() == u"T");
    }
    Chk_Sts_Edit->setText(e.statusLabel());
    CusName->setText(h.isEmpty() ? QString() : data_.CustomerName(h.asString(F("CUS_NO")).trimmed()));
    // The button carries the number of the linked document and disappears when there is none, so
    // it cannot be clicked without a target.
    const QString rpc = h.isEmpty() ? QString() : h.asString(F("RPC_NO")).trimmed();
    Rpc_No_Edit->setText(rpc);
    Rpc_No_Edit->setVisible(!rpc.isEmpty());
    // What a locked note still lets the clerk change.
    const bool locked = e.locked();
    // CHK_NO gets a stricter rule just below, which must stay after this loop or the loop would
    // undo it. AMTN is absent because showCurrency sets its lock.
    for (const char* f : {"CHK_NO", "RCV_DD", "END_DD", "CAH_DD", "CUS_NO", "BACC_NO", "DEP", "SAL_NO", "AMT"})
        if (auto* w = qobject_cast<QLineEdit*>(Head->editOf(F(f)))) w->setReadOnly(locked);
    // A stored note keeps its number: its history, bank document and vouchers hang on it.
    if (auto* w = qobject_cast<QLineEdit*>(Head->editOf(F("CHK_NO")))) w->setReadOnly(locked || e.loaded().exists);
    if (auto* w = qobject_cast<QLineEdit*>(Head->editOf(F("REM")))) w->setReadOnly(!e.remarkEditable());
    // The bank fields follow their own rule and may stay open on a locked note, so they are kept
    // out of the loop above.
    for (const char* f : {"BANK_NO", "ID_CODE"})
        if (auto* w = qobject_cast<QLineEdit*>(Head->editOf(F(f)))) w->setReadOnly(!e.bankEditable());
    Opn_ID_Edit->setEnabled(!locked);
    Int_Sts_edit->setEnabled(e.statusListEnabled());
    Chk_Knd_Edit->setEnabled(e.kindEditable());
    CASH_IDCHK->setEnabled(!locked);
    CUR_IDBtn->setEnabled(!locked);
    // The button and the label take turns: where the date can be changed through the dialog the
    // button shows, otherwise the label with the date.
    Cah_DDBtn->setVisible(e.cashDateButton());
    Cah_DD_LAB->setVisible(!e.cashDateButton());
    Cah_DD_LAB->setText(h.isEmpty() ? QString() : R_ChinaToTWData(ctx(), h.asDateTime(F("CAH_DD")).date()));
    // A note still being inserted is not stored yet, so there is nothing to approve.
    Chk_ManBtn->setEnabled(h.state() != DataSetState::Insert);
    // The mark is a tick as soon as CHK_MAN holds a name, a cross otherwise.
    Chk_ManBtn->setText(LoadFormStr(10019) + (h.isEmpty() || h.asString(F("CHK_MAN")).trimmed().isEmpty()
                                                  ? QStringLiteral(" ✗")
                                                  : QStringLiteral(" ✓")));
    showCurrency();
    filling_ = false;
    updateButtons();
}

// Deleting, printing and copying need a stored note that is not being edited, and saving needs an
// edit. Copying asks for the same right as adding, because it makes a new note.
void TQenCaForm::updateButtons() {
    NoteEntry& e = *entry_;
    const bool editing = e.head().isEditing();
    const auto right = [&](int i) { return e.key.hasRight(i); };
    AddBtn->setEnabled(right(1));
    DeleteBtn->setEnabled(!editing && !e.head().isEmpty() && e.loaded().exists && right(4));
    SaveBtn->setEnabled(editing);
    PrintBtn->setEnabled(!editing && e.loaded().exists && right(3));
    CopyBtn->setEnabled(!editing && e.loaded().exists && right(1));
}

bool TQenCaForm::add() {
    NoteEntry& e = *entry_;
    // The open edit is settled before the right to add is asked; a refusal at either step keeps
    // the current note on show.
    if (e.head().isEditing() && !e.cancelEdit()) return false;
    if (!e.key.click(MHBKey::Add)) return false;
    return e.newNote();
}

bool TQenCaForm::save() {
    Head->refresh(false);
    // The state is read before saving, because a successful save takes the head out of insert
    // state.
    const bool inserting = entry_->head().state() == DataSetState::Insert;
    if (!entry_->save()) return false;
    // Printing comes before the next new note, since print works on the loaded note and newNote
    // replaces it. The next note is started only after an insert, not after a change to an old
    // one.
    if (PrintAfterAdd) print();
    if (inserting && AddAfterAdd) entry_->newNote();
    return true;
}

bool TQenCaForm::remove() {
    if (MessageDlg(LoadFormStr(10040), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    return entry_->remove();
}

// The first press gives up the edit and a second one closes the window, so typing is not lost
// together with the window.
void TQenCaForm::escape() {
    if (entry_->head().isEditing()) entry_->cancelEdit();
    else close();
}

bool TQenCaForm::copy() { return entry_->copyNote(); }

bool TQenCaForm::find() {
    if (entry_->head().isEditing() && !entry_->cancelEdit()) return false;
    BillFind f;
    f.table = F("MF_CHK");
    f.keyFields = F("CHK_ID;CHK_NO");
    f.listFields = {F("CHK_NO"), F("RCV_DD"), F("CUS_NO"), F("AMT"), F("USR"), F("CHK_ID")};
    f.title = windowTitle();
    // Both sides share MF_CHK, and the same number may exist on each, so the search is held to
    // this side.
    f.baseFilter = Sql(QStringLiteral("CHK_ID = ?"), {side_});
    f.numberField = F("CHK_NO");
    const auto no = FindBillNo(ctx(), this, f);
    // A cancelled search returns no number, and the window stays as it was.
    return no && entry_->showNote(*no);
}

void TQenCaForm::changeCashDate() {
    NoteEntry& e = *entry_;
    if (!e.loaded().exists || !e.cashDateButton()) return;
    // The dialog is made on first use and kept as a child of the window for later calls.
    if (!cashDateDialog_) cashDateDialog_ = new TQenCA1Form(ctx(), this);
    // It starts from the text shown in the panel, which relies on CAH_DD being a line edit.
    cashDateDialog_->open(e, qobject_cast<QLineEdit*>(Head->editOf(F("CAH_DD")))->text());
    showState();
}

// Runs just before each print, so the report shows the head and history as they are then.
void TQenCaForm::fillPrint() {
    MSQLTable& h = entry_->head();
    printHead_ = BillPrintHead(ctx(), h);
    printHead_->post();
    ReportLayout l;
    l.name = FormRcID;
    l.pageHeader = ReportBand({ReportItem::text(windowTitle()).bolded(14).aligned(Qt::AlignHCenter)});
    // Two decimal places give ",0.00"; a negative setting counts as none.
    const QString money = QStringLiteral(",0.") + QString(qMax(0, ctx().record.AmtPoint), u'0');
    l.groupHeader = ReportBand({ReportItem::value(LoadFormStr(10001), F("CHK_NO")),
                                ReportItem::value(LoadFormStr(10002), F("RCV_DD")),
                                ReportItem::value(LoadFormStr(10003), F("END_DD")),
                                ReportItem::value(LoadFormStr(10009), F("CUS_NO")),
                                ReportItem::value(LoadFormStr(10015), F("AMT"), money),
                                ReportItem::value(LoadFormStr(10016), F("AMTN"), money)},
                               3);
    l.columns = {ReportColumn::text(LoadFormStr(10030), F("CHK_STS"), 8), ReportColumn::text(LoadFormStr(10031), F("TRS_DD"), 10),
                 ReportColumn::text(LoadFormStr(10033), F("CHK_REM"), 40)};
    MPrintWindow1->setLayout(l);
    // The report data holds plain pointers, so the head copy is kept in a member that lives on
    // after this method.
    MPrintWindow1->data = ReportData{printHead_.get(), &entry_->history(), {}, {}};
}

void TQenCaForm::print() {
    if (!entry_->loaded().exists) return;
    // The note is marked as printed only when the preview reports success; closing it otherwise
    // leaves the mark alone.
    if (!MPrintWindow1->preview()) return;
    entry_->markPrinted();
}

void TQenCaForm::windowMessage(int message, const QString& text, int sender) {
    NoteEntry& e = *entry_;
    if (message == WM_OPENWITHPARAM) {
        if (text.isEmpty()) return;
        // The flag is set before the note is loaded, because the template lock and the voucher
        // steps depend on it.
        if (text.startsWith(F("FROMMK"))) e.fromVoucher = true;
        BillWindowHooks hooks;
        hooks.closeForm = [this] { close(); };
        QString no = text;
        if (text.startsWith(F("FROMMK"))) {
            const auto handOver = ParseVoucherHandOver(text);
            // A hand-over text that cannot be parsed gives an empty number, which makes loadNote
            // clear the head and the history.
            no = handOver ? handOver->billNo : QString();
        }
        // The head holds one note at a time, so the wanted one has to be loaded before
        // LocateBillFromParam looks for it there.
        if (no != u"NULL") data_.loadNote(side_, no.trimmed());
        const int opener = LocateBillFromParam(ctx(), side_, text, e.head(), 0, hooks);
        // A note that was found is shown through the entry; an empty head, or one left in edit
        // state, is cancelled instead.
        if (!e.head().isEmpty() && e.head().state() == DataSetState::Browse) e.showNote(e.head().asString(F("CHK_NO")).trimmed());
        else e.cancelEdit();
        // An opener named in the text wins over the message's sender.
        e.openerHandle = opener ? opener : sender;
    } else if (message == WM_REFRESHAPPROVAL) {
        // The approval is not refreshed during an edit, as reading the note again would drop what
        // was typed.
        if (!e.loaded().exists || e.head().isEditing()) return;
        const QString stored = Database::scalar(ctx().orvData(), Sql(QStringLiteral("SELECT CHK_MAN FROM MF_CHK WHERE CHK_ID = ? "
                                                                                    "AND CHK_NO = ?"),
                                                                     {side_, e.loaded().chkNo}))
                                   .toString()
                                   .trimmed();
        // The note is read again only if the stored approver differs, for example after another
        // window approved it.
        if (stored != e.head().asString(F("CHK_MAN")).trimmed()) e.showNote(e.loaded().chkNo);
    } else if (message == WM_NOTESAVEANDCLOSE && receivable()) {
        // Only a window of this process may have the note saved: the sender must be registered.
        if (!sender || !WindowRegistry::find(sender)) return;
        // Adding after saving is switched off for this one save, so the window does not start a
        // new note just before it closes; the user's option is then put back.
        const bool addAfter = AddAfterAdd;
        AddAfterAdd = false;
        save();
        AddAfterAdd = addAfter;
        close();
    }
}

}  // namespace qen
