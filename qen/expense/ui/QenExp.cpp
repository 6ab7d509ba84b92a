#include "expense/ui/QenExp.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Edits.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/BillChecks.h"
#include "common/Formats.h"
#include "common/Launching.h"
#include "common/ui/InvNoForm.h"
#include "expense/ui/Pay.h"
#include "common/ui/EditHook.h"
#include "expense/ui/QenExp1.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }

// The lines grid: it does not move the current record while the bill adds a line.
class ExpenseGridView : public MMemDBGrid {
public:
    ExpenseGridView(ExpenseBill& bill, QWidget* parent) : MMemDBGrid(parent), bill_(bill) {}

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        if (bill_.appending()) {
            QTableView::currentChanged(current, previous);
            return;
        }
        MMemDBGrid::currentChanged(current, previous);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Insert && e->modifiers() == Qt::NoModifier) {
            if (!bill_.readOnly()) {
                bill_.appendLine();
                setCurrentIndex(dataModel()->index(bill_.lines().recNo(), 1));
            }
            return;
        }
        MMemDBGrid::keyPressEvent(e);
    }

private:
    ExpenseBill& bill_;
};
}  // namespace

TQENEXPForm::TQENEXPForm(CompanyContext& ctx, TQENEXPDATA& data, const QString& bilId, QWidget* parent)
    : MForm(ctx, parent), bill_(std::make_unique<ExpenseBill>(ctx, data, bilId)) {
    ExpenseBill& b = *bill_;
    const bool expense = b.kind.expense;
    setObjectName(expense ? F("TQENEXPForm") : F("TQENEXRForm"));
    FormRcID = b.kind.textSet;
    FormName = b.kind.program;
    RptFileName = b.kind.textSet;
    setWindowTitle(LoadFormStr(10000));
    MSQLTable& head = b.head();

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    const auto common = [&](int n) { return LoadFormResourceStr(ctx, F("COMMON"), n); };
    AddBtn = BarButton(this, common(10241), QKeySequence(Qt::Key_F2), bar, "AddBtn");
    DeleteBtn = BarButton(this, common(10243), QKeySequence(Qt::Key_F4), bar, "DeleteBtn");
    SaveBtn = BarButton(this, common(10244), QKeySequence(Qt::Key_F8), bar, "SaveBtn");
    CancelBtn = BarButton(this, common(10003), QKeySequence(Qt::Key_Escape), bar, "CancelBtn");
    FirstBtn = BarButton(this, common(10245), {}, bar, "FirstBtn");
    PriorBtn = BarButton(this, common(10246), {}, bar, "PriorBtn");
    NextBtn = BarButton(this, common(10247), {}, bar, "NextBtn");
    LastBtn = BarButton(this, common(10248), {}, bar, "LastBtn");
    CopyBtn = BarButton(this, QStringLiteral("Copy"), {}, bar, "CopyBtn");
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
    query(dep, "DEPT", "DEP", [=] { return Sql(QStringLiteral("(STOP_DD IS NULL OR STOP_DD > ?)"), {billDate()}); }, "ED");
    query(staff, "SALM", "SAL_NO", [=] { return Sql(QStringLiteral("(DUT_OT_D IS NULL OR DUT_OT_D > ?)"), {billDate()}); }, "EB");
    query(voh, "MF_VHID", "VOH_ID", [=] { return Sql(QStringLiteral("BIL_ID = ?"), {bilId}); }, "");
    epNo->setReadOnly(IsBillKindEditable(ctx, bilId));
    main->addWidget(Head);

    auto* buttons = new QHBoxLayout;
    PCButton = BarButton(this, QString(), {}, buttons, "PCButton");
    DBExpBtn = BarButton(this, QString(), {}, buttons, "DBExpBtn");
    Chk_ManBtn = BarButton(this, LoadFormStr(11005), {}, buttons, "Chk_ManBtn");
    LineAddBtn = BarButton(this, QStringLiteral("+"), QKeySequence(Qt::CTRL | Qt::Key_Insert), buttons, "LineAddBtn");
    LineDeleteBtn = BarButton(this, QStringLiteral("-"), QKeySequence(Qt::CTRL | Qt::Key_Delete), buttons, "LineDeleteBtn");
    InvoiceBtn = BarButton(this, QStringLiteral("INV_NO"), QKeySequence(Qt::CTRL | Qt::Key_1), buttons, "InvoiceBtn");
    PaymentBtn = BarButton(this, QStringLiteral("AMT_RP"), QKeySequence(Qt::CTRL | Qt::Key_2), buttons, "PaymentBtn");
    TermsBtn = BarButton(this, QStringLiteral("PAY_REM"), QKeySequence(Qt::CTRL | Qt::Key_3), buttons, "TermsBtn");
    ItemsBtn = BarButton(this, LoadFormResourceStr(ctx, F("QENEXP"), 18000), QKeySequence(Qt::CTRL | Qt::Key_4), buttons, "ItemsBtn");
    buttons->addStretch();
    main->addLayout(buttons);

    BodyGrid = new ExpenseGridView(b, this);
    BodyGrid->setObjectName(F("BodyGrid"));
    QStringList columns{F("ITM"), F("IDX_NO"), F("CUS_NO"), F("TAX_ID"), F("AMT"), F("AMTN_NET"), F("TAX"), F("ACC_NO"),
                        F("DEP"), F("INV_NO")};
    if (expense) columns << F("SHARE_MTH");
    columns << F("PAY_REM") << F("AMT_RP") << F("CUR_ID") << F("EXC_RTO") << F("BAT_NO") << F("SAL_NO") << F("RP_NO")
            << F("ARP_NO");
    BodyGrid->setDataSet(&b.lines(), columns);
    BodyGrid->setCellReadOnly([this](int row, const QString& field) { return field == u"ITM" || bill_->cellReadOnly(row, field); });
    BodyGrid->horizontalHeader()->setStretchLastSection(true);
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
    TotalLabel = new QLabel(this);
    TotalLabel->setObjectName(F("TotalLabel"));
    main->addWidget(TotalLabel);

    b.onBillShown = [this] { showState(); };
    b.onFocusField = [this](const QString& f) { focusField(f); };
    b.onCloseRequest = [this] { close(); };
    b.onLinesChanged = [this] {
        TotalLabel->setText(bill_->total("GROSS").toString(this->ctx().record.AmtPoint));
    };
    connectExit(F("EP_DD"), [this] { return bill_->leaveDate(); });
    connectExit(F("EP_NO"), [this] { return bill_->leaveNumber(numberOnEntry_); });
    connectExit(F("DEP"), [this] { return bill_->leaveDepartment(depOnEntry_); });
    connectExit(F("USR_NO"), [this] { return bill_->leaveStaff(staffOnEntry_); });
    connectExit(F("VOH_ID"), [this] {
        bill_->leaveTemplate();
        return true;
    });
    connect(AddBtn, &QPushButton::clicked, this, &TQENEXPForm::add);
    connect(SaveBtn, &QPushButton::clicked, this, &TQENEXPForm::save);
    connect(DeleteBtn, &QPushButton::clicked, this, &TQENEXPForm::remove);
    connect(CancelBtn, &QPushButton::clicked, this, &TQENEXPForm::escape);
    connect(CopyBtn, &QPushButton::clicked, this, [this] { bill_->copyBill(); });
    connect(LineAddBtn, &QPushButton::clicked, this, [this] {
        if (bill_->readOnly()) return;
        bill_->appendLine();
        BodyGrid->setFocus();
        BodyGrid->setCurrentIndex(BodyGrid->dataModel()->index(bill_->lines().recNo(), 1));
    });
    connect(LineDeleteBtn, &QPushButton::clicked, this, [this] {
        if (bill_->readOnly()) return;
        try {
            bill_->deleteLine();
        } catch (const EAbort&) {
        }
    });
    connect(InvoiceBtn, &QPushButton::clicked, this, &TQENEXPForm::invoiceClick);
    connect(PaymentBtn, &QPushButton::clicked, this, &TQENEXPForm::paymentClick);
    connect(TermsBtn, &QPushButton::clicked, this, &TQENEXPForm::termsClick);
    connect(ItemsBtn, &QPushButton::clicked, this, &TQENEXPForm::itemsClick);
    connect(PCButton, &QPushButton::clicked, this, [this] {
        const QString kind = bill_->head().asString(F("BIL_ID")).trimmed(), no = bill_->head().asString(F("PC_NO")).trimmed();
        if (bill_->openerHandle) close();
        RunMenuProgram(this->ctx(), kind, no);
    });
    connect(DBExpBtn, &QPushButton::clicked, this,
            [this] { RunMenuProgram(this->ctx(), F("MK"), bill_->head().asString(F("VOH_NO")).trimmed()); });
    connect(Chk_ManBtn, &QPushButton::clicked, this, [this] {
        const QDate d = bill_->head().asDateTime(F("EP_DD")).date();
        WarnDateBeforeClose(this->ctx(), this->ctx().record.CloseDate, d);
    });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    for (const auto& [btn, code] : moves)
        connect(btn, &QPushButton::clicked, this, [this, code = code] {
            if (bill_->head().isEditing() && !bill_->cancelEdit()) return;
            bill_->move(code);
        });
    // What the number, department and staff held on entry; the department and template get their
    // defaults when entered.
    struct EntryHook : QObject {
        std::function<void()> fn;
        EntryHook(QWidget* w, std::function<void()> f) : QObject(w), fn(std::move(f)) { w->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::FocusIn) fn();
            return false;
        }
    };
    new EntryHook(epNo, [this] { numberOnEntry_ = bill_->head().asString(F("EP_NO")); });
    new EntryHook(dep, [this] {
        bill_->enterDepartment();
        depOnEntry_ = bill_->head().asString(F("DEP"));
        Head->refresh(false);
    });
    new EntryHook(staff, [this] { staffOnEntry_ = bill_->head().asString(F("USR_NO")); });
    new EntryHook(voh, [this] {
        bill_->enterTemplate();
        Head->refresh(false);
    });
    CleanUnusedExpenseIndex(ctx);
    bill_->newBill();
    resize(1000, 600);
}

TQENEXPForm::~TQENEXPForm() {
    SetHostStatusText(ctx(), QString());
    delete Head;
    delete BodyGrid;
}

void TQENEXPForm::connectExit(const QString& field, std::function<bool()> exit) {
    auto* edit = qobject_cast<QLineEdit*>(Head->editOf(field));
    if (!edit) return;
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
    if (QWidget* w = Head->editOf(field)) {
        w->setFocus();
        return;
    }
    const int col = BodyGrid->dataModel()->columnOf(field);
    if (col >= 0) {
        BodyGrid->setFocus();
        BodyGrid->setCurrentIndex(BodyGrid->dataModel()->index(std::max(0, bill_->lines().recNo()), col));
    }
}

void TQENEXPForm::showState() {
    ExpenseBill& b = *bill_;
    Head->refresh();
    const MSQLTable& h = b.head();
    const bool empty = h.isEmpty();
    const QString voh = empty ? QString() : h.asString(F("VOH_NO")).trimmed();
    DBExpBtn->setText(voh);
    DBExpBtn->setVisible(!voh.isEmpty());
    const QString pc = empty ? QString() : h.asString(F("PC_NO")).trimmed();
    PCButton->setText(pc);
    PCButton->setVisible(!pc.isEmpty());
    Chk_ManBtn->setText(LoadFormStr(11005) + (empty || h.asString(F("CHK_MAN")).trimmed().isEmpty() ? QString() : QStringLiteral(" ✓")));
    if (QWidget* v = Head->editOf(F("VOH_ID"))) v->setEnabled(pc.isEmpty() || b.handedOverTB);
    if (QWidget* d = Head->editOf(F("DEP"))) d->setEnabled(!b.handedOver);
    BodyGrid->setColumnHidden(BodyGrid->dataModel()->columnOf(F("AMT_RP")), b.handedOver);
    for (QPushButton* btn : {LineAddBtn, LineDeleteBtn, PaymentBtn, TermsBtn}) btn->setEnabled(!b.readOnly());
    // The income bill offers its invoices under the Traditional Chinese and English companies.
    InvoiceBtn->setVisible(b.kind.expense || ctx().language() != 0);
    DeleteBtn->setEnabled(b.key.hasRight(4) && b.loaded());
    TotalLabel->setText(b.total("GROSS").toString(ctx().record.AmtPoint));
    BodyGrid->viewport()->update();
}

bool TQENEXPForm::add() {
    if (bill_->head().isEditing() && !bill_->cancelEdit()) return false;
    return bill_->newBill();
}

bool TQENEXPForm::save() {
    if (QWidget* f = focusWidget()) f->clearFocus();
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

void TQENEXPForm::escape() {
    if (bill_->head().isEditing()) bill_->cancelEdit();
    else close();
}

void TQENEXPForm::invoiceClick() {
    ExpenseBill& b = *bill_;
    auto rec = b.invoiceRecord();
    if (!rec) return;
    DataSet* dataset = nullptr;
    const bool ok = OpenBillInvoice(ctx(), dataset, this, *rec);
    if (TINV_NoForm* form = TINV_NoForm::findFor(this)) b.invoiceWork = &form->workSet();
    if (ok) b.takeInvoice(*rec);
    showState();
}

void TQENEXPForm::paymentClick() {
    ExpenseBill& b = *bill_;
    if (b.lines().isEmpty() || b.readOnly()) return;
    PayParams p = b.paymentParams();
    if (RunPayMethodDialog(ctx(), this, p)) b.takePayment(p);
    showState();
}

void TQENEXPForm::termsClick() {
    ExpenseBill& b = *bill_;
    if (b.lines().isEmpty() || b.readOnly()) return;
    PayParams p = b.termsParams();
    if (RunPayMethodDialog(ctx(), this, p)) b.takeTerms(p);
    showState();
}

void TQENEXPForm::itemsClick() {
    // The editor opens on the item of the current line.
    const QString item = bill_->lines().isEmpty() ? QString() : bill_->lines().asString(F("IDX_NO")).trimmed();
    if (!item.isEmpty()) WriteEditHandOver(F("IDX1"), item);
    TQenExp1Form editor(ctx(), this);
    editor.items().billDate = bill_->head().isEmpty() ? QDate() : bill_->head().asDateTime(F("EP_DD")).date();
    editor.exec();
}

void TQENEXPForm::windowMessage(int message, const QString& text, int sender) {
    if (message == WM_OPENWITHPARAM) {
        bill_->handOver(text, sender);
        showState();
    } else if (message == WM_REFRESHAPPROVAL) {
        if (bill_->loaded() && !bill_->head().isEditing()) bill_->showBill(bill_->storedNo());
    }
}

}  // namespace qen
