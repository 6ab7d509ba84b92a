/*
 * Runs one window for receipts and payments: the side passed to the constructor picks captions,
 * names, extra fields and lookups, while a ReceiptBill owns the bill and its rules. Field exits,
 * buttons and grid cells call into the bill; it answers through its hooks, and showState and
 * showTotals copy its state back to the controls. The options have to be read before the first
 * bill, since they decide whether a new one is started. The dialogs for notes, other accounts and
 * open items are built on first use and kept for later clicks.
 */
#include "receipts/ui/QenAA.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <string_view>
#include <tuple>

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
#include "WindowMessages.h"
#include "Database.h"
#include "ReportLayout.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/Launching.h"
#include "common/Approval.h"
#include "common/CurrencyDialog.h"
#include "common/Rights.h"
#include "common/ui/CellExitGrid.h"
#include "common/ui/BillWindowParts.h"
#include "common/ui/ChkManForm.h"
#include "common/Formats.h"
#include "common/ui/EditHook.h"
#include "receipts/AdvanceWriteOff.h"
#include "receipts/FiveNotes.h"
#include "receipts/Offsets.h"
#include "receipts/OpenItemFilter.h"
#include "receipts/OtherAccounts.h"
#include "receipts/WriteOffGrid.h"
#include "receipts/ui/CheckForm.h"
#include "receipts/ui/QenAA1.h"
#include "receipts/ui/QenAA2.h"
#include "receipts/ui/QenAA3.h"
#include "receipts/ui/QenAA4.h"
#include "receipts/ui/QenBA1.h"
#include "receipts/ui/QenBA2.h"
#include "receipts/SimulatedPayments.h"
#include "earlier/ui/DefaultTemplateOption.h"

namespace qen {

namespace {
// Reads the literal as Latin-1, which suits the ASCII names of fields, tables and objects; the
// Chinese captions go through QStringLiteral or fromUtf8 instead.
const QString F(const char* s) { return QLatin1String(s); }


// A zero gives an empty text, so a total of 0 leaves its label blank.
QString amountText(const Decimal& d, int places) {
    if (d.isZero()) return {};
    return FormatNumber(d, NumberDisplayFormat(places));
}

// A number wider than its cell shows as a row of "*".
class AmountCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The edit value decides whether the cell is a number, the display text decides whether it
    // fits. In a cell 66 pixels wide the room is 60; a number 80 wide with a star 7 wide becomes
    // 60 / 7 = 8 stars. Text that is no number keeps the normal drawing.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant v = index.data(Qt::EditRole);
        bool number = false;
        v.toString().toDouble(&number);
        const int room = option->rect.width() - 6;
        if (!number || room <= 0 || option->fontMetrics.horizontalAdvance(option->text) <= room) return;
        // The inner max prevents a division by zero for a font that reports no width for the star,
        // and the outer one leaves at least one star in a very narrow cell.
        option->text = QString(std::max(1, room / std::max(1, option->fontMetrics.horizontalAdvance(u'*'))), u'*');
    }
};
}  // namespace

// The write-off grid's view: the cell exit runs before the grid leaves its row, F9 on the item
// number opens the item lookup, Ctrl+C is swallowed and a hand edit puts the head in edit.
class WriteOffGridView : public CellExitGrid {
public:
    using CellExitGrid::CellExitGrid;
    // May be empty; F9 on the item number is then swallowed without effect.
    std::function<void()> onItemLookup;

protected:
    // Copy is accepted here so that it goes no further. Insert and Delete call onHandEdit before
    // the base class sees the key, because the head has to be in edit by the time a line is added
    // or removed.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->matches(QKeySequence::Copy)) {
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_F9 && dataModel()->fieldAt(currentIndex().column()) == u"ARP_NO") {
            if (onItemLookup) onItemLookup();
            return;
        }
        if ((e->key() == Qt::Key_Insert || e->key() == Qt::Key_Delete) && onHandEdit) onHandEdit();
        MMemDBGrid::keyPressEvent(e);
    }
};

// The order of the build matters. bill_ is made in the initializer list, as the head panel and the
// grid bind to its datasets. The controls come before the bill's hooks, which write to them, and
// the hooks come before the first bill, so that what it announces reaches the window. The field
// rights are applied near the end, when the edits and labels they name exist.
TQenAAForm::TQenAAForm(CompanyContext& ctx, TQenAAData& data, const QString& side, QWidget* parent)
    : MForm(ctx, parent), side_(side), data_(data), bill_(std::make_unique<ReceiptBill>(ctx, data, side)) {
    const bool pay = payment();
    setObjectName(pay ? F("TQenBAForm") : F("TQenAAForm"));
    FormRcID = F("QENAA");
    FormName = pay ? F("UBA") : F("UAA");
    RptFileName = F("QENAA");
    setWindowTitle(LoadFormStr(pay ? 10001 : 10000));
    const QString bilId = bill_->bilId;
    ReceiptBill& b = *bill_;
    MSQLTable& head = b.head();

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    AddBillBarButtons(ctx, this, bar,
                      {&AddBtn, &FindBtn, &DeleteBtn, &SaveBtn, &CancelBtn, &FirstBtn, &PriorBtn, &NextBtn, &LastBtn});
    PrintBtn = BarButton(this, LoadFormStr(10530), QKeySequence(Qt::Key_F7), bar, "PrintBtn");
    CopyBtn = BarButton(this, LoadFormStr(10540), {}, bar, "CopyBtn");
    ClearBtn = BarButton(this, InterfaceText(ctx, QStringLiteral("沖帳")), QKeySequence(Qt::Key_F5), bar, "ClearBtn");
    ClearBtn->setToolTip(InterfaceText(ctx, QStringLiteral("F5 沖帳")));
    PropBtn = BarButton(this, LoadFormStr(10531), QKeySequence(Qt::Key_F6), bar, "PropBtn");
    bar->addStretch();
    main->addLayout(bar);

    Head = new HeadPanel(ctx, &head, 3, this);
    QLineEdit* rpNo = Head->text(F("RP_NO"), LoadFormStr(10501));
    Head->date(F("RP_DD"), LoadFormStr(10502));
    QLineEdit* dep = Head->text(F("DEP"), LoadFormStr(10503));
    QLineEdit* cus = Head->text(F("CUS_NO"), LoadFormStr(pay ? 12000 : 10504));
    QLineEdit* cusName = Head->display(LoadFormStr(10505), 2);
    cusName->setObjectName(F("CUS_NAME"));
    QLineEdit* sal = Head->text(F("USR_NO"), LoadFormStr(10506));
    QLineEdit* voh = Head->text(F("VOH_ID"), LoadFormStr(10507));
    Head->text(F("BAT_NO"), LoadFormStr(10508));
    QLineEdit* cacc = Head->text(F("CACC_NO"), LoadFormStr(10509));
    // The amount edits carry their field names: the amount rights hide them by name.
    Head->amount(F("AMTN_BC"), LoadFormStr(10510))->setObjectName(F("AMTN_BC"));
    Head->amount(F("AMT_BC"), LoadFormStr(10511), F("AMT_WB"))->setObjectName(F("AMT_BC"));
    QLineEdit* bacc = Head->text(F("BACC_NO"), LoadFormStr(10512));
    Head->amount(F("AMTN_BB"), LoadFormStr(10513))->setObjectName(F("AMTN_BB"));
    Head->amount(F("AMT_BB"), LoadFormStr(10514), F("AMT_WB"))->setObjectName(F("AMT_BB"));
    // The fax remittance and the product category are the receipt's only.
    QLineEdit* fax = pay ? nullptr : Head->text(F("FAX_ID"), LoadFormStr(10515));
    if (!pay) Head->amount(F("AMTN_FAX"), LoadFormStr(10516));
    QLineEdit* idx = pay ? nullptr : Head->text(F("IDX_NO"), LoadFormStr(10517));
    Head->text(F("REM"), LoadFormStr(10518), 3);
    const QString orv = ctx.orvDataName();
    // Each lookup's condition is made when it opens: dated by the bill date, and for the accounts
    // and remittances of the bill's customer and currency.
    const auto query = [&](QLineEdit* edit, const char* table, const char* key, const char* name,
                           std::function<Sql()> cond, const char* program, QLineEdit* detail = nullptr) {
        // cond runs once now and again from the hook, so the condition follows later changes of
        // date, customer and currency instead of keeping those of the moment of building. The hook
        // holds its own copies of w and cond, since the constructor's locals are gone when it
        // runs.
        auto* w = new MQueryWindow(ctx, orv, F(table), F(key), F(name), this);
        w->editProgram = F(program);
        w->condition = cond();
        Head->lookup(edit, w, detail);
        new EditHook(edit, {}, [w, cond] { w->condition = cond(); });
        return w;
    };
    const auto billDate = [this] {
        // An empty head or one without a valid date falls back to today, so the comparisons with
        // closing dates get a real value. The time is set to midnight.
        const QDate d = bill_->head().isEmpty() ? QDate() : bill_->head().asDateTime(F("RP_DD")).date();
        return QVariant(QDateTime(d.isValid() ? d : QDate::currentDate(), QTime(0, 0)));
    };
    const auto headText = [this](const char* field) {
        return bill_->head().isEmpty() ? QString() : bill_->head().asString(F(field)).trimmed();
    };
    // "(F = ?)" for a value, "((F = '') OR (F IS NULL))" without one.
    const auto sameOrNone = [](const char* field, const QString& value) {
        // The text starts with AND and so can only follow another condition. Without a value both
        // the empty string and null have to match, because a plain comparison with null finds no
        // rows in SQL.
        if (value.isEmpty()) return Sql(QStringLiteral(" AND ((%1 = '') OR (%1 IS NULL))").arg(F(field)));
        return Sql(QStringLiteral(" AND (%1 = ?)").arg(F(field)), {value});
    };
    // Departments with no stop date or a later one are offered; one whose stop date equals the
    // bill date is left out. The salesman and customer lookups compare their own date fields in
    // the same way.
    query(dep, "DEPT", "DEP", "NAME", [=] { return Sql(QStringLiteral("(STOP_DD IS NULL OR STOP_DD > ?)"), {billDate()}); }, "ED");
    // Kept as a member because showState asks this lookup for the name that belongs to the stored
    // code. A payment leaves out OBJ_ID 1 and a receipt OBJ_ID 2.
    cusLookup_ = query(cus, "CUST", "CUS_NO", "NAME", [=] {
        return Sql(QStringLiteral("OBJ_ID <> ? AND (END_DD IS NULL OR END_DD > ?)"), {pay ? F("1") : F("2"), billDate()});
    }, "EA", cusName);
    cusName_ = cusName;
    query(sal, "SALM", "SAL_NO", "NAME", [=] { return Sql(QStringLiteral("(DUT_OT_D IS NULL OR DUT_OT_D > ?)"), {billDate()}); }, "EB");
    query(voh, "MF_VHID", "VOH_ID", "NAME", [=] { return Sql(QStringLiteral("BIL_ID = ?"), {bilId}); }, "");
    // The two account edits differ only in BACC_TYPE, 2 for CACC_NO and 1 for BACC_NO. type is
    // captured with an initializer because lambdas could not capture a structured binding before
    // C++20.
    for (auto [edit, type] : {std::pair{cacc, "2"}, {bacc, "1"}})
        query(edit, "BACC", "BACC_NO", "NAME", [=, type = type] {
            return Sql(QStringLiteral("(BACC_TYPE = ?) AND ((CLS_DD IS NULL) OR (CLS_DD > ?))"), {F(type), billDate()}) +
                   sameOrNone("CURID", headText("CUR_ID"));
        }, "");
    if (fax)
        query(fax, "FAX_DATA", "FAX_ID", "CUS_NO", [=] {
            // Lists remittances with CHK_MAN filled and CLS_ID other than T. Customer and currency
            // are read from the head when the condition is made, and an empty one matches only
            // remittances that have none either.
            return Sql(QStringLiteral("(CLS_ID IS NULL OR CLS_ID <> 'T') AND CHK_MAN IS NOT NULL AND CHK_MAN <> ''")) +
                   sameOrNone("CUS_NO", headText("CUS_NO")) + sameOrNone("CUR_ID", headText("CUR_ID"));
        }, "");
    if (idx) query(idx, "INDX", "IDX_NO", "NAME", [] { return Sql(); }, "");
    rpNo->setReadOnly(IsBillKindEditable(ctx, bilId));
    // What the number and the department held on entry; the department gets "0000" and the
    // template its default when entered.
    new EditHook(rpNo, [this] { numberOnEntry_ = bill_->head().isEmpty() ? QString() : bill_->head().asString(F("RP_NO")); }, {});
    new EditHook(dep, [this] {
        if (bill_->head().isEmpty()) return;
        // The default goes in first and is then remembered, so depOnEntry_ holds the department
        // the user really started from and not the empty text before it.
        bill_->enterDepartment();
        depOnEntry_ = bill_->head().asString(F("DEP"));
        Head->refresh(false);
    }, {});
    new EditHook(voh, [this] {
        bill_->enterTemplate();
        Head->refresh(false);
    }, {});
    main->addWidget(Head);

    auto* boxes = new QHBoxLayout;
    INCLUDESON = new QCheckBox(pay ? LoadFormStr(12020) : InterfaceText(ctx, QStringLiteral("含下屬客戶")), this);
    INCLUDESON->setObjectName(F("INCLUDESON"));
    IRP_ID = new QCheckBox(pay ? LoadFormStr(12018) : InterfaceText(ctx, QStringLiteral("是預收款")), this);
    IRP_ID->setObjectName(F("IRP_ID"));
    CS_IdBox = new QComboBox(this);
    CS_IdBox->setObjectName(F("CS_IdBox"));
    // The position in this list is the value: showState turns CS_ID into an index and
    // chooseOverReceipt receives the index. The blank entry has to stay at 0 and the others at 1
    // to 3; another order would give stored bills a different meaning.
    const QStringList settles = pay ? QStringList{QString(), QStringLiteral("1.轉溢付"), QStringLiteral("2.轉預付"), QStringLiteral("3.轉其他")}
                                    : QStringList{QString(), QStringLiteral("1.轉溢收"), QStringLiteral("2.轉預收"), QStringLiteral("3.轉其他")};
    for (const QString& s : settles) CS_IdBox->addItem(InterfaceText(ctx, s));
    Cur_IDText = new QLabel(this);
    AMTN_IRP = new QLabel(this);
    AMTN_ARP = new QLabel(this);
    ChkTotal = new QLabel(this);
    OthTotal = new QLabel(this);
    MAX_IRP = new QLabel(this);
    // The object names are needed at run time, since the amount rights at the end of the
    // constructor pick several of these labels by name.
    for (auto [label, name] : {std::pair{Cur_IDText, "Cur_IDText"}, {AMTN_IRP, "AMTN_IRP"}, {AMTN_ARP, "AMTN_ARP"},
                               {ChkTotal, "ChkTotal"}, {OthTotal, "OthTotal"}, {MAX_IRP, "MAX_IRP"}})
        label->setObjectName(F(name));
    boxes->addWidget(INCLUDESON);
    boxes->addWidget(IRP_ID);
    boxes->addWidget(new QLabel(pay ? LoadFormStr(11048) : LoadFormStr(10519), this));
    boxes->addWidget(CS_IdBox);
    for (auto [label, caption] : {std::pair{Cur_IDText, 10520}, {ChkTotal, 10521}, {OthTotal, 10522},
                                  {AMTN_ARP, 10523}, {AMTN_IRP, 10524}, {MAX_IRP, 10525}}) {
        setKitKind(label, "MLabel");
        boxes->addWidget(new QLabel(LoadFormStr(caption), this));
        label->setMinimumWidth(80);
        boxes->addWidget(label);
    }
    boxes->addStretch();
    main->addLayout(boxes);

    auto* buttons = new QHBoxLayout;
    Cur_IDBtn = BarButton(this, LoadFormStr(10532), QKeySequence(Qt::CTRL | Qt::Key_1), buttons, "Cur_IDBtn");
    ChkBtn = BarButton(this, LoadFormStr(10533), QKeySequence(Qt::CTRL | Qt::Key_2), buttons, "ChkBtn");
    AMTN_ARPB = BarButton(this, LoadFormStr(10534), QKeySequence(Qt::CTRL | Qt::Key_3), buttons, "AMTN_ARPB");
    AMTN_IRPB = BarButton(this, LoadFormStr(10535), QKeySequence(Qt::CTRL | Qt::Key_4), buttons, "AMTN_IRPB");
    OthBtn = BarButton(this, LoadFormStr(10536), QKeySequence(Qt::CTRL | Qt::Key_5), buttons, "OthBtn");
    Chk_ManBtn = BarButton(this, LoadFormStr(10537), QKeySequence(Qt::CTRL | Qt::Key_6), buttons, "Chk_ManBtn");
    BTN01 = BarButton(this, LoadFormStr(10538), QKeySequence(Qt::Key_F10), buttons, "BTN01");
    F12Btn = BarButton(this, InterfaceText(ctx, QStringLiteral("F12 欄位切換")), QKeySequence(Qt::Key_F12), buttons, "F12Btn");
    BIL_NO = BarButton(this, QString(), {}, buttons, "BIL_NO");
    Voh_NoBtn = BarButton(this, QString(), {}, buttons, "Voh_NoBtn");
    // On a receipt the pointer is left unset by this block, which is why showState tests it before
    // use.
    if (pay) {
        RP_ML_NOBtn = BarButton(this, QString(), {}, buttons, "RP_ML_NOBtn");
        connect(RP_ML_NOBtn, &QPushButton::clicked, this, [this] {
            RunMenuProgram(this->ctx(), F("CM"), bill_->head().asString(F("RP_ML_NO")).trimmed());
        });
    }
    buttons->addStretch();
    main->addLayout(buttons);

    gridView_ = new WriteOffGridView(this);
    Grid = gridView_;
    Grid->setObjectName(F("Grid"));
    Grid->setDataSet(&b.gridTable(), {F("ARP_NO"), F("CUS_NO"), F("BIL_DD"), F("AMTN"), F("AMTN_OTHERCLS"),
                                      F("AMTN_CLS"), F("AMTN_UNCLS"), F("REM"), F("AMT"), F("AMT_OTHERCLS"),
                                      F("AMT_CLS"), F("AMT_UNCLS")});
    Grid->canDelete = true;
    // The same test colors the cells in cellData, so the columns with the item background are the
    // ones that cannot be typed in.
    Grid->setCellReadOnly([](int, const QString& field) { return WriteOffGrid::IsGridItemColumn(field); });
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setItemDelegate(new AmountCellDelegate(Grid));
    // Reads INCLUDESON to decide on the customer column, so the check box has to exist by now.
    bindGridColumns();
    // Item columns on their own background (the payment's with teal text), negative amounts red.
    const QColor itemBack = pay ? QColor(255, 255, 207) : QColor(202, 223, 247);
    // Answers for the two color roles and returns an empty variant otherwise. The test for
    // negative amounts comes before the one for item columns, so a payment's negative item amount
    // is red and not teal. The row is compared with the record count first, as a view can ask
    // about a row that has no record.
    Grid->dataModel()->cellData = [this, pay, itemBack](int row, const QString& field, int role) -> QVariant {
        if (role != Qt::BackgroundRole && role != Qt::ForegroundRole) return {};
        DataSet& g = bill_->gridTable();
        const int fi = g.fieldIndex(field);
        if (role == Qt::ForegroundRole && fi >= 0 && g.fieldDefs()[fi].type == FieldType::Decimal &&
            row < g.recordCount() && Decimal::fromVariant(g.rowValue(row, fi)).isNegative())
            return QColor(Qt::red);
        if (!WriteOffGrid::IsGridItemColumn(field)) return {};
        if (role == Qt::BackgroundRole) return itemBack;
        return pay ? QVariant(QColor(0, 128, 128)) : QVariant();
    };
    itemLookup_ = new MQueryWindow(ctx, orv, F("MF_ARP"), F("ARP_NO"), F("BIL_DD"), this);
    itemLookup_->extraFields = {F("CUS_NO")};
    gridView_->onItemLookup = [this] { lookUpGridItem(); };
    // The grid keeps the cell's focus or lets it go by this answer, so gridCellExit must report a
    // refusal as false and not as an exception.
    gridView_->onCellExit = [this](const QString& field) { return gridCellExit(field); };
    gridView_->onHandEdit = [this] {
        // A key in the grid must not put an empty or read-only bill into edit.
        if (!bill_->head().isEmpty() && !bill_->readOnly()) bill_->editHead();
    };
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        DataSet& g = bill_->gridTable();
        if (!index.isValid() || index.row() >= g.recordCount() || g.state() == DataSetState::Insert) return;
        // The call takes no row and so relies on the grid table's current record. Lines without a
        // source kind or number open nothing.
        const auto [kind, no] = bill_->grid().SourceBillOfRow();
        if (!kind.trimmed().isEmpty() && !no.trimmed().isEmpty()) RunMenuProgram(this->ctx(), kind.trimmed(), no.trimmed());
    });
    // A line deleted by hand leaves the footer right.
    b.gridTable().afterDelete = [this](DataSet&) { bill_->refreshTotals(); };
    main->addWidget(Grid, 1);

    auto* footer = new QHBoxLayout;
    AmtnTotal = new QLabel(this);
    Amtn_ClsTotal = new QLabel(this);
    AMTN_UNCLSTotal = new QLabel(this);
    RcvTotal = new QLabel(this);
    // Caption 10529 is the one that differs by side, so the loop swaps it for 12022 on a payment
    // and keeps the other three.
    for (auto [label, caption, name] : {std::tuple{AmtnTotal, 10526, "AmtnTotal"}, {Amtn_ClsTotal, 10527, "Amtn_ClsTotal"},
                                        {AMTN_UNCLSTotal, 10528, "AMTN_UNCLSTotal"}, {RcvTotal, 10529, "RcvTotal"}}) {
        label->setObjectName(F(name));
        setKitKind(label, "MLabel");
        // The payment's total is the paid one.
        footer->addWidget(new QLabel(LoadFormStr(pay && caption == 10529 ? 12022 : caption), this));
        footer->addWidget(label);
        footer->addSpacing(16);
    }
    footer->addStretch();
    main->addLayout(footer);

    MPrintWindow1 = new MPrintWindow(ctx, this);
    MPrintWindow1->RptFileName = F("QENAA");
    MPrintWindow1->caption = windowTitle();
    // Layout and head are built when printing starts, so they describe the bill open at that
    // moment and not the one present when the window was made.
    MPrintWindow1->beforePrint = [this](MPrintWindow&) { fillPrint(); };
    // Also reads the stored options into bill_->options, which the choice of the first bill
    // further down depends on.
    buildOptions();

    // The bill's hooks.
    b.onTotalsChanged = [this] { showTotals(); };
    b.onBillShown = [this] { showState(); };
    b.onFocusField = [this](const QString& f) { focusField(f); };
    // Currency and rate appear in a label outside the head panel, so an edit of either has to
    // redraw the totals area; edits of other fields do not.
    b.onHeadEdited = [this](const QString& f) {
        if (f == u"EXC_RTO" || f == u"CUR_ID") showTotals();
    };
    connectExit(F("RP_DD"), [&b] { return b.leaveDate(); });
    // The captures go through this because numberOnEntry_ and depOnEntry_ must be read when the
    // field is left. A copy taken here would hold the value from before any entry.
    connectExit(F("RP_NO"), [this] { return bill_->leaveNumber(numberOnEntry_); });
    connectExit(F("DEP"), [this] { return bill_->leaveDepartment(depOnEntry_); });
    connectExit(F("CUS_NO"), [&b] { return b.leaveCustomer(); });
    connectExit(F("USR_NO"), [&b] { return b.leaveSalesman(); });
    connectExit(F("CACC_NO"), [&b] { return b.leaveAccount(false); });
    connectExit(F("BACC_NO"), [&b] { return b.leaveAccount(true); });
    connectExit(F("VOH_ID"), [&b] { return b.leaveTemplate(); });
    connectExit(F("BAT_NO"), [&b] { return b.leaveBatch(); });
    if (!pay) connectExit(F("FAX_ID"), [&b] { return b.leaveFax(); });

    // clicked is emitted for the user's action and not for setChecked, so filling the box from the
    // bill does not write back into it. The same holds for activated on the combo box below.
    connect(INCLUDESON, &QCheckBox::clicked, this, [this](bool on) {
        bill_->setIncludeSubordinates(on);
        Grid->setColumnHidden(Grid->dataModel()->columnOf(F("CUS_NO")), !on);
    });
    connect(IRP_ID, &QCheckBox::clicked, this, [this](bool on) {
        bill_->setAdvanceReceipt(on);
        showState();
    });
    connect(CS_IdBox, &QComboBox::activated, this, [this](int i) { bill_->chooseOverReceipt(i); });
    connect(AddBtn, &QPushButton::clicked, this, &TQenAAForm::add);
    connect(SaveBtn, &QPushButton::clicked, this, &TQenAAForm::save);
    connect(DeleteBtn, &QPushButton::clicked, this, &TQenAAForm::remove);
    connect(CancelBtn, &QPushButton::clicked, this, &TQenAAForm::escape);
    connect(FindBtn, &QPushButton::clicked, this, &TQenAAForm::find);
    connect(PrintBtn, &QPushButton::clicked, this, &TQenAAForm::print);
    connect(PropBtn, &QPushButton::clicked, this, &TQenAAForm::properties);
    connect(CopyBtn, &QPushButton::clicked, this, &TQenAAForm::copy);
    connect(ClearBtn, &QPushButton::clicked, this, [this] { bill_->distribute(); });
    connect(F12Btn, &QPushButton::clicked, this, &TQenAAForm::switchColumns);
    connect(AMTN_IRPB, &QPushButton::clicked, this, &TQenAAForm::advancesClick);
    connect(AMTN_ARPB, &QPushButton::clicked, this, &TQenAAForm::offsetsClick);
    connect(OthBtn, &QPushButton::clicked, this, &TQenAAForm::otherAccountsClick);
    connect(ChkBtn, &QPushButton::clicked, this, &TQenAAForm::notesClick);
    connect(BTN01, &QPushButton::clicked, this, &TQenAAForm::filterClick);
    connect(Cur_IDBtn, &QPushButton::clicked, this, &TQenAAForm::currencyClick);
    connect(Chk_ManBtn, &QPushButton::clicked, this, &TQenAAForm::otherInfoClick);
    connect(Voh_NoBtn, &QPushButton::clicked, this, [this] {
        RunMenuProgram(this->ctx(), F("MK"), bill_->head().asString(F("VOH_NO")).trimmed());
    });
    connect(BIL_NO, &QPushButton::clicked, this, [this] {
        RunMenuProgram(this->ctx(), bill_->loaded().sourceKind, bill_->loaded().sourceNo);
    });
    const std::pair<QPushButton*, int> moves[] = {
        {FirstBtn, MHBKey::First}, {PriorBtn, MHBKey::Prior}, {NextBtn, MHBKey::Next}, {LastBtn, MHBKey::Last}};
    for (const auto& [btn, code] : moves)
        connect(btn, &QPushButton::clicked, this, [this, code = code] {
            // Leaving a bill in edit needs cancelEdit's consent; if it answers false the window
            // stays on the bill.
            if (bill_->head().isEditing() && !bill_->cancelEdit()) return;
            bill_->move(code);
        });
    // Tied to the dataset and not to the buttons' own handlers, so a change of state made inside
    // the bill updates the bar too.
    connect(&head, &DataSet::stateChanged, this, &TQenAAForm::updateButtons);

    // A payment made only from simulated payments opens without a new bill.
    if (bill_->options.IsML_NO) {
        // Loaded with an empty number, so the window starts without a new bill. showState is
        // called by hand here to bring the controls in line.
        data_.loadBill(side_, {});
        showState();
    } else {
        bill_->newBill();
    }
    ApplyFieldRights(ctx, this, FormName,
                     F("AMTN_BC,AMTN_BB,AMT_BC,AMT_BB,ChkTotal,AMTN_ARP,AMTN_IRP,RcvTotal,AmtnTotal,Amtn_ClsTotal"));
    resize(1040, 680);
}

// Picks an item of the bill's customer for the current grid line and then runs the exit check that
// typing the number would have run. An empty grid gets a line first. If the check refuses, the
// line's edit is cancelled and the rejected number does not stay. Without a customer, on a
// read-only bill or with the grid disabled nothing opens.
void TQenAAForm::lookUpGridItem() {
    ReceiptBill& b = *bill_;
    MSQLTable& h = b.head();
    if (h.isEmpty() || b.readOnly() || !Grid->isEnabled()) return;
    const QString customer = h.asString(F("CUS_NO")).trimmed();
    if (customer.isEmpty()) return;
    itemLookup_->condition = b.grid().ItemLookupCondition(customer);
    const auto chosen = itemLookup_->choose();
    if (!chosen || chosen->trimmed().isEmpty()) return;
    // The head goes into edit only after a choice, so a lookup that was closed without one leaves
    // the bill as it was.
    b.editHead();
    DataSet& g = b.gridTable();
    if (g.isEmpty()) g.append();
    else if (!g.isEditing()) g.edit();
    g.setValue(F("ARP_NO"), chosen->trimmed());
    if (!gridCellExit(F("ARP_NO")) && g.isEditing()) g.cancel();
}

// Turns the cell rules into a yes or no. An EAbort means the user has to stay in the cell; it is
// caught here so that it does not travel through Qt's event handling. The chosen settlement counts
// only while its box is visible, and when GridCellExit returns true it is applied again through
// chooseOverReceipt.
bool TQenAAForm::gridCellExit(const QString& field) {
    ReceiptBill& b = *bill_;
    try {
        const int choice = CS_IdBox->isVisible() ? CS_IdBox->currentIndex() : 0;
        if (b.grid().GridCellExit(field, choice > 0)) b.chooseOverReceipt(choice);
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

bool TQenAAForm::copy() {
    ReceiptBill& b = *bill_;
    // A bill in edit is neither saved nor dropped for the copy; the copy is refused.
    if (b.head().isEditing()) return false;
    return b.copyBill();
}

// bill_ is a member and is destroyed before QWidget's destructor deletes the child widgets. A view
// left to that step would still refer to datasets already gone, so both are deleted by hand; Qt
// takes a deleted child off its parent's list, and it is not freed twice.
TQenAAForm::~TQenAAForm() {
    if (payment() && QenBA2Form) QenBA2Form->close();
    // The views go before the datasets they show.
    delete Head;
    delete Grid;
}

// Runs a bill rule when a head edit is finished, by Enter or by leaving it. A false answer
// refreshes the head and takes the focus back. An EAbort takes the focus back as well but goes on
// to the last refresh. A field without a line edit is passed over silently.
void TQenAAForm::connectExit(const QString& field, std::function<bool()> exit) {
    auto* edit = qobject_cast<QLineEdit*>(Head->editOf(field));
    if (!edit) return;
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, exit = std::move(exit)] {
        // editingFinished also comes when the user merely tabs through, and a head that is not in
        // edit has nothing to check.
        if (!bill_->head().isEditing()) return;
        try {
            if (!exit()) {
                Head->refresh();
                edit->setFocus();
                return;
            }
        } catch (const EAbort&) {
            edit->setFocus();
        }
        Head->refresh(false);
    });
}

// GRID is a reserved name for the write-off grid; other names are looked up among the head edits,
// and an unknown one leaves the focus where it is.
void TQenAAForm::focusField(const QString& field) {
    if (field == u"GRID") {
        Grid->setFocus();
        return;
    }
    if (QWidget* w = Head->editOf(field)) w->setFocus();
}

// Registers the options, hooks their editors and the moment they are set, and then reads them
// once. The names given here are the ones readOptions asks for, so a name has to change in both
// places.
void TQenAAForm::buildOptions() {
    PropWin = new MPropertyWindow(ctx(), objectName(), this);
    const auto caption = [&](int n, const char* fallback) {
        const QString t = LoadFormStr(n);
        // A loaded text that contains '#' is passed over for the built-in caption.
        return t.contains(u'#') ? QString::fromUtf8(fallback) : t;
    };
    PropWin->addBoolOption(F("AddAfterAdd"), caption(11150, "&1 是否連續新增"), true);
    PropWin->addBoolOption(F("ClearNow"), caption(11151, "&2 是否立即衝帳"), false);
    PropWin->addOption({F("QenSource"), caption(11152, "&3 帳源認定標準"), PropertyKind::Choice, QString(),
                        ctx().record.ShowExtras ? QStringList{LoadFormStr(11120), LoadFormStr(11121)}
                                                : QStringList{LoadFormStr(11120)}});
    PropWin->addBoolOption(F("LessPay"), caption(11153, "&4 含未到結帳日的帳源"), true);
    QStringList sorts;
    // The captions are numbered in a row from 11201 for a receipt and 11301 for a payment, so i =
    // 2 loads 11203 or 11303.
    for (int i = 0; i < 6; ++i) sorts << LoadFormStr((payment() ? 11301 : 11201) + i);
    PropWin->addOption({F("SortFld"), caption(11154, "&5 表身排序欄位設定"), PropertyKind::Choice, F("0"), sorts});
    PropWin->addTextOption(F("Accn_QT"), caption(11155, "&6 其他收(付)款科目"));
    PropWin->addTextOption(F("Accn_YS"), caption(11156, "&7 溢收(付)款科目"));
    PropWin->addTextOption(F("Accn_ZS"), caption(11157, "&8 暫收(付)款科目"));
    PropWin->addBoolOption(F("DiffCur"), caption(11158, "&9 異幣別衝銷出現提示"), false);
    PropWin->addBoolOption(F("IsLoadAmtn_UnSH"), caption(11159, "&A 裝載已衝未審核金額"), false);
    PropWin->addBoolOption(F("IsBackAmtn"), caption(11160, "&B 自動衝銷小於零的帳款"), false);
    PropWin->addBoolOption(F("FilterByDep"), caption(11161, "&C 以部门过滤资料否"), false);
    PropWin->addBoolOption(F("IncludeDep"), caption(11162, "&D 含下属部门否"), false);
    if (payment()) PropWin->addBoolOption(F("IsML_NO"), caption(11163, "&E 只能由模擬付款單產生"), false);
    // The three accounts take a lookup of the accounts open at the bill date and refuse others.
    PropWin->onPropertyLoaded = [this](const QString& name, QWidget* editor) {
        // Editors of other options are passed over. The lookup window gets the editor as its
        // parent, as each loaded editor is given a lookup of its own.
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit || !name.startsWith(F("Accn_"))) return;
        const auto cond = [this] {
            MSQLTable& h = bill_->head();
            const QDate d = h.isEmpty() ? QDate() : h.asDateTime(F("RP_DD")).date();
            return Sql(QStringLiteral("(CLS = '0') AND ((STOP_DD IS NULL) OR (STOP_DD > ?))"),
                       {QDateTime(d.isValid() ? d : QDate::currentDate(), QTime(0, 0))});
        };
        auto* w = new MQueryWindow(ctx(), ctx().orvDataName(), F("ACCN"), F("ACC_NO"), F("NAME"), edit);
        w->condition = cond();
        w->attachTo(edit);
        new EditHook(edit, {}, [w, cond] { w->condition = cond(); });
        connect(edit, &QLineEdit::editingFinished, edit, [this, edit, cond] {
            const QString acc = edit->text().trimmed();
            if (acc.isEmpty()) return;
            // The text ends in AND and cond supplies the rest, so a typed account has to pass the
            // same filter as one picked from the lookup. On a miss the focus returns and the typed
            // text stays; an empty account is accepted before this point.
            if (Database::firstRow(ctx().orvData(), Sql(QStringLiteral("SELECT 1 FROM ACCN WHERE ACC_NO = ? AND "), {acc}) + cond())
                    .isEmpty())
                edit->setFocus();
        });
    };
    PropWin->onSetProperty = [this] {
        // Has to come first, because prepareFilter below copies its settings from bill_->options.
        readOptions();
        // Options set on a new bill reload its grid.
        MSQLTable& h = bill_->head();
        if (h.state() == DataSetState::Insert && !h.asString(F("CUS_NO")).trimmed().isEmpty()) {
            // A grid the filter filled is filled again by the filter, under the new options.
            if (bill_->grid().state.filterApplied && filter_) {
                prepareFilter();
                // When run returns false the grid keeps the lines it has.
                if (filter_->run()) bill_->grid().LoadFilterResult(filter_->result());
            } else {
                bill_->grid().LoadWriteOffGrid(h.asString(F("CUS_NO")).trimmed(), &bill_->storedLines());
            }
            bill_->refreshTotals();
        }
        // What may be edited follows the options (a payment freed from simulated payments).
        showState();
    };
    readOptions();
    // add may return null, hence the test. fromVoucher is passed as a function and not as a value,
    // because windowMessage can set it long after this point.
    if (auto* o = earlier::DefaultTemplateOption::add(ctx(), *PropWin, bill_->bilId))
        o->hookRecordCheck(bill_->key, [this] { return bill_->fromVoucher; });
}

// Copies the property window's values into the bill's options. Some of them depend on each other,
// so bill_->options can differ from what the property window shows.
void TQenAAForm::readOptions() {
    ReceiptOptions& o = bill_->options;
    o.AddAfterAdd = PropWin->boolOption(F("AddAfterAdd"));
    o.ClearNow = PropWin->boolOption(F("ClearNow"));
    // Any value other than "1" becomes the empty source, so an option not set yet and the first
    // choice act alike.
    o.QenSource = PropWin->option(F("QenSource")) == u"1" ? F("1") : QString();
    o.LessPay = PropWin->boolOption(F("LessPay"));
    o.SortFld = PropWin->option(F("SortFld"));
    o.Accn_QT = PropWin->option(F("Accn_QT")).trimmed();
    o.Accn_YS = PropWin->option(F("Accn_YS")).trimmed();
    o.Accn_ZS = PropWin->option(F("Accn_ZS")).trimmed();
    o.DiffCur = PropWin->boolOption(F("DiffCur"));
    o.IsLoadAmtn_UnSH = PropWin->boolOption(F("IsLoadAmtn_UnSH"));
    o.IsBackAmtn = PropWin->boolOption(F("IsBackAmtn"));
    o.FilterByDep = PropWin->boolOption(F("FilterByDep"));
    // Counts only together with FilterByDep and only when a value was really stored, so a default
    // alone does not switch it on.
    o.IncludeDep = o.FilterByDep && PropWin->isStored(F("IncludeDep")) && PropWin->boolOption(F("IncludeDep"));
    // buildOptions registers this option for payments only, so a receipt gets false without asking
    // for it.
    o.IsML_NO = payment() && PropWin->boolOption(F("IsML_NO"));
    // Adding after each save would start a blank payment, which is at odds with payments that may
    // only come from simulated ones.
    if (o.IsML_NO) o.AddAfterAdd = false;
}

void TQenAAForm::properties() { PropWin->execute(this); }

// Fills the footer, the labels beside the head and the settlement box from the bill. Runs from
// onTotalsChanged and at the end of showState, so it has to stay free of changes to the bill.
void TQenAAForm::showTotals() {
    ReceiptBill& b = *bill_;
    bindGridColumns();  // the currency mode may have changed with the load
    // The places follow the currency mode for most amounts. AMTN_IRP and AMTN_ARP below are
    // formatted with AmtPoint in either mode.
    const int places = b.billCurrencyMode ? ctx().record.ForeignAmtPoint : ctx().record.AmtPoint;
    const WriteOffTotals& t = b.grid().totals();
    AmtnTotal->setText(amountText(t.items, places));
    Amtn_ClsTotal->setText(amountText(t.writtenOff, places));
    AMTN_UNCLSTotal->setText(amountText(t.stillOpen, places));
    RcvTotal->setText(amountText(b.receivedTotal(), places));
    ChkTotal->setText(amountText(b.notesTotal(b.billCurrencyMode), places));
    OthTotal->setText(amountText(b.otherAccountsTotal(false, b.billCurrencyMode), places));
    MSQLTable& h = b.head();
    AMTN_IRP->setText(amountText(h.asDecimal(F("AMTN_IRP")), ctx().record.AmtPoint));
    AMTN_ARP->setText(amountText(h.asDecimal(F("AMTN_ARP")), ctx().record.AmtPoint));
    MAX_IRP->setText(amountText(b.availableAdvances(), places));
    const QString cur = h.asString(F("CUR_ID")).trimmed();
    Cur_IDText->setText(cur.isEmpty() ? QString()
                                      : cur + QStringLiteral(": ") +
                                            h.asDecimal(F("EXC_RTO")).toString(ctx().record.ForeignAmtPoint));
    // A settlement can be chosen when more came in than was written off, for example 1000 received
    // against 800. With nothing written off the box stays shut. A stored CS_ID keeps it open, so
    // that the choice can still be changed or taken back.
    CS_IdBox->setEnabled(!h.asString(F("CS_ID")).trimmed().isEmpty() ||
                         (!t.writtenOff.isZero() && b.receivedTotal() > t.writtenOff));
}

// Sets the controls from the bill's state. The steps build on each other: the general head lock
// sets or clears read-only, and the department default and the simulated payment then only add to
// it. Moving one of those ahead of the general lock would let the lock's false undo it.
void TQenAAForm::showState() {
    ReceiptBill& b = *bill_;
    MSQLTable& h = b.head();
    Head->refresh();
    {
        // The values are being shown here and not chosen, so the three controls are kept silent
        // while they are set.
        const QSignalBlocker s1(INCLUDESON), s2(IRP_ID), s3(CS_IdBox);
        INCLUDESON->setChecked(h.asString(F("INCLUDESON")).trimmed() == u"T");
        IRP_ID->setChecked(h.asString(F("IRP_ID")).trimmed() == u"T");
        // CS_ID is text. An empty or unreadable one gives 0, the blank entry, and a number beyond
        // the list is cut to its last index, so 7 selects entry 3.
        CS_IdBox->setCurrentIndex(qBound(0, h.asString(F("CS_ID")).trimmed().toInt(), 3));
    }
    // A ticked advance box shuts the write-off controls as a group. The disabled grid also keeps
    // lookUpGridItem from opening, as that tests isEnabled.
    const bool advance = IRP_ID->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{BTN01, INCLUDESON, AMTN_ARPB, AMTN_IRPB, Grid})
        w->setEnabled(!advance);
    IRP_ID->setEnabled(!b.simulationLocked());
    // Narrows the setting made just above, which depends on the advance box alone.
    if (b.simulationLocked()) INCLUDESON->setEnabled(false);
    const QString voh = h.asString(F("VOH_NO")).trimmed();
    Voh_NoBtn->setText(voh);
    Voh_NoBtn->setVisible(!voh.isEmpty());
    const QString source = b.loaded().sourceNo;
    if (RP_ML_NOBtn) {
        const QString simulation = h.asString(F("RP_ML_NO")).trimmed();
        RP_ML_NOBtn->setText(simulation);
        RP_ML_NOBtn->setVisible(!simulation.isEmpty());
    }
    BIL_NO->setText(source);
    BIL_NO->setVisible(!source.isEmpty());
    // The loop below passes the lock as true or false, so the edits of a bill that is no longer
    // locked are freed again.
    const bool locked = b.headLocked();
    // The payment's batch is locked and freed with the other head edits.
    for (const char* f : {"RP_DD", "DEP", "CUS_NO", "VOH_ID", "USR_NO", "AMTN_BC", "CACC_NO", "AMTN_BB", "BACC_NO", "REM", "BAT_NO"})
        if (auto* e = qobject_cast<QLineEdit*>(Head->editOf(F(f)))) e->setReadOnly(locked && (payment() || f != std::string_view("BAT_NO")));
    // A department defaulted from the user's own stays as it is.
    if (!locked && !h.isEmpty() && data_.DefaultDepartmentFromUser(h, b.options.FilterByDep, false))
        if (auto* e = qobject_cast<QLineEdit*>(Head->editOf(F("DEP")))) e->setReadOnly(true);
    // The names of the codes shown, as stored (empty for a new bill).
    cusName_->setText(h.isEmpty() ? QString() : cusLookup_->detailOf(h.asString(F("CUS_NO")).trimmed()));
    Grid->setReadOnly(locked);
    // A payment taken from a simulated payment keeps its party, batch, staff, currency and lines.
    const bool simulation = b.simulationLocked();
    // Sets read-only and does not clear it, so a lock placed by the steps above survives when
    // there is no simulated payment.
    for (const char* f : {"DEP", "CUS_NO", "BAT_NO", "USR_NO"})
        if (simulation)
            if (auto* e = qobject_cast<QLineEdit*>(Head->editOf(F(f)))) e->setReadOnly(true);
    Cur_IDBtn->setEnabled(!simulation);
    ClearBtn->setEnabled(!simulation);
    if (simulation) Grid->setReadOnly(true);
    // Amounts in the bill's currency need a currency; without one the two edits are disabled.
    const bool foreign = !h.asString(F("CUR_ID")).trimmed().isEmpty();
    for (const char* f : {"AMT_BC", "AMT_BB"})
        if (QWidget* e = Head->editOf(F(f))) e->setEnabled(foreign);
    AMTN_ARPB->setVisible(ctx().record.ShowExtras);
    AMTN_ARP->setVisible(ctx().record.ShowExtras);
    CS_IdBox->setVisible(ctx().record.ShowExtras);
    Chk_ManBtn->setVisible(ctx().record.ShowExtras);
    Grid->setColumnHidden(Grid->dataModel()->columnOf(F("CUS_NO")), !INCLUDESON->isChecked());
    showTotals();
    updateButtons();
}

// Rights are read by position in a string of marks: with "YYNYN" Add (1) and Print (3) are allowed
// and Delete (4) is not. A string too short for a position gives no right. Save follows the edit
// state alone.
void TQenAAForm::updateButtons() {
    MSQLTable& h = bill_->head();
    const bool editing = h.isEditing();
    const QString r = bill_->key.rights();
    const auto right = [&](int i) { return i < r.size() && r[i] == u'Y'; };
    AddBtn->setEnabled(!editing && right(1));
    DeleteBtn->setEnabled(!editing && !h.isEmpty() && right(4));
    SaveBtn->setEnabled(editing);
    PrintBtn->setEnabled(!editing && !h.isEmpty() && right(3));
}

void TQenAAForm::switchColumns() {
    showingBoth_ = !showingBoth_;
    // bindGridColumns returns at once while the currency mode is unchanged. Clearing the
    // remembered mode forces it to run and apply the new setting.
    boundCurrencyMode_.reset();
    bindGridColumns();
}

// Lays out the grid's columns for the current currency mode. It is called with each refresh of the
// totals, so it leaves early when the mode is the one already bound. boundCurrencyMode_ starts out
// and is reset to empty, and an empty optional equals neither true nor false.
void TQenAAForm::bindGridColumns() {
    const WriteOffGrid& g = bill_->grid();
    const bool mode = g.state.billCurrencyMode;
    if (boundCurrencyMode_ == mode) return;
    boundCurrencyMode_ = mode;
    QStringList columns = g.shownColumns();
    // Inserted whatever INCLUDESON says and then hidden or shown, so the check box can toggle the
    // column without a new layout.
    columns.insert(1, F("CUS_NO"));
    // The amount fields that shownColumns leaves out still join the model, at the end. They are
    // hidden unless F12 asked for both sets, so switching needs no other columns.
    QStringList others;
    for (const char* f : {"AMTN", "AMTN_OTHERCLS", "AMTN_CLS", "AMTN_UNCLS", "AMT", "AMT_OTHERCLS", "AMT_CLS", "AMT_UNCLS"})
        if (!columns.contains(F(f))) others << F(f);
    columns += others;
    DataSetModel& m = *Grid->dataModel();
    m.setColumns(columns);
    for (const QString& f : columns) Grid->setColumnHidden(m.columnOf(f), others.contains(f) && !showingBoth_);
    Grid->setColumnHidden(m.columnOf(F("CUS_NO")), !INCLUDESON->isChecked());
    // The payment's item amounts have labels of their own.
    if (side_ == u"2") {
        // Captions are placed by position, and positions differ between the currency modes, so
        // they are looked up after setColumns. Columns other than the two item amounts keep an
        // empty text in this list.
        QStringList captions(m.columnCount());
        captions[m.columnOf(F("AMTN"))] = LoadFormResourceStr(ctx(), F("QenAAData"), 11002);
        captions[m.columnOf(F("AMT"))] = LoadFormResourceStr(ctx(), F("QenAAData"), 11001);
        m.headerCaptions = captions;
    }
}

// Starts a new bill in one of two ways. Normally an open edit is cancelled, Add is asked for and
// newBill runs. With IsML_NO the new bill is followed by the pick of a simulated payment: a choice
// fills the bill through takeOverSimulation, while closing the pick drops the new bill and leaves
// the window without one.
bool TQenAAForm::add() {
    ReceiptBill& b = *bill_;
    if (!b.options.IsML_NO) {
        if (b.head().isEditing() && !b.cancelEdit()) return false;
        // The key's own check can refuse Add, so it is asked before anything new is made.
        if (!b.key.click(MHBKey::Add)) return false;
        return b.newBill();
    }
    // Only from a simulated payment: the open bill is saved or dropped first, then the pick.
    if (b.head().isEditing()) {
        const int answer =
            MessageDlg(LoadFormResourceStr(ctx(), F("ACCDD"), 13006), MsgDlgType::Information, mbYes | mbNo);
        if (answer == mrYes) {
            // A save that fails ends the add, and the bill stays open with its changes.
            if (!save()) return false;
        } else {
            b.cancelEdit();
        }
    }
    if (!b.key.click(MHBKey::Add)) return false;
    // Raised around this one newBill and lowered right after it; the plain way above calls newBill
    // without the flag.
    b.addButtonPressed = true;
    b.newBill();
    b.addButtonPressed = false;
    if (!QenBA1Form) QenBA1Form = new TQenBA1Form(ctx(), this);
    if (QenBA1Form->ShowModal() != mrOK) {
        // The new bill is already in the head at this point, so it has to be cancelled before the
        // empty bill is loaded and shown.
        b.head().cancel();
        data_.loadBill(side_, {});
        showState();
        return false;
    }
    b.takeOverSimulation(QenBA1Form->SQL1);
    return true;
}

bool TQenAAForm::save() {
    Head->refresh(false);
    // The payment kinds a simulated payment suggested are shown until the payment is saved.
    if (payment() && QenBA2Form && QenBA2Form->isVisible()) QenBA2Form->close();
    // Noted before saving, since afterwards the head's state no longer tells a new bill from a
    // changed one. Only a new bill is followed by another.
    const bool inserting = bill_->head().state() == DataSetState::Insert;
    if (!bill_->save()) return false;
    if (inserting && bill_->options.AddAfterAdd) bill_->newBill();
    return true;
}

bool TQenAAForm::remove() {
    if (MessageDlg(LoadFormStr(10539), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        return false;
    return bill_->remove();
}

// Works in two stages: the first press drops the edit, and a press with nothing in edit closes the
// window.
void TQenAAForm::escape() {
    if (bill_->head().isEditing()) bill_->cancelEdit();
    else close();
}

// Searches the lines of this side with ITM = 1, which gives one row per bill, and leaves out bills
// whose MF_QEN record has ISMULTCUS = T. An edit has to be cancelled first, because the bill found
// replaces the one shown.
bool TQenAAForm::find() {
    if (bill_->head().isEditing() && !bill_->cancelEdit()) return false;
    BillFind f;
    f.table = F("TF_QEN");
    f.keyFields = F("RP_ID;RP_NO;ITM");
    f.listFields = {F("RP_NO"), F("RP_DD"), F("USR"), F("RP_ID"), F("ITM")};
    f.title = InterfaceText(ctx(), payment() ? QStringLiteral("付款單快速查詢") : QStringLiteral("收款單快速查詢"));
    f.baseFilter = Sql(QStringLiteral("RP_ID = ? AND ITM = 1 AND NOT EXISTS (SELECT 1 FROM MF_QEN M WHERE M.RP_ID = "
                                      "TF_QEN.RP_ID AND M.RP_NO = TF_QEN.RP_NO AND M.ISMULTCUS = 'T')"),
                       {side_});
    f.numberField = F("RP_NO");
    const auto no = FindBillNo(ctx(), this, f);
    // With nothing chosen showBill is not called and the result is false.
    return no && bill_->showBill(*no);
}

// Builds the head record and the layout for the print window. printHead_ is a member because the
// report data keeps a plain pointer to it, which has to stay valid after this method returns.
void TQenAAForm::fillPrint() {
    // The head as printed: the receipt with its first note's kind and bank and the company.
    MSQLTable& h = bill_->head();
    printHead_ = BillPrintHead(ctx(), h,
                               {FieldOf(F("CHK_ID"), FieldType::String, 1), FieldOf(F("CHK_KND"), FieldType::String, 1),
                                FieldOf(F("BANK_NO"), FieldType::String, 7), FieldOf(F("CUS_NAME"), FieldType::String, 80)});
    printHead_->setValue(F("CHK_ID"), bill_->noteSide);
    // Only the first note is looked up, by CHK1_NO. When it is not found, its kind and bank are
    // not set on the print head.
    const QVariantList note = Database::firstRow(
        ctx().orvData(), Sql(QStringLiteral("SELECT CHK_KND, BANK_NO FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                             {bill_->noteSide, h.asString(F("CHK1_NO")).trimmed()}));
    if (!note.isEmpty()) {
        printHead_->setValue(F("CHK_KND"), note.at(0));
        printHead_->setValue(F("BANK_NO"), note.at(1));
    }
    printHead_->setValue(F("CUS_NAME"), Database::scalar(ctx().orvData(),
                                                         Sql(QStringLiteral("SELECT NAME FROM CUST WHERE CUS_NO = ?"),
                                                             {h.asString(F("CUS_NO")).trimmed()})));
    printHead_->post();

    ReportLayout l;
    l.name = F("QENAA");
    l.pageHeader = ReportBand({ReportItem::text(windowTitle()).bolded(14).aligned(Qt::AlignHCenter)});
    // The printed amounts are all AMTN fields, so one format with AmtPoint places serves them,
    // also for a bill in a foreign currency.
    const QString money = NumberDisplayFormat(ctx().record.AmtPoint);
    l.groupHeader = ReportBand({ReportItem::value(LoadFormStr(10501), F("RP_NO")),
                                ReportItem::value(LoadFormStr(10502), F("RP_DD")),
                                ReportItem::value(LoadFormStr(10504), F("CUS_NO")),
                                ReportItem::value(LoadFormStr(10505), F("CUS_NAME")).spanning(2),
                                ReportItem::value(LoadFormStr(10510), F("AMTN_BC"), money),
                                ReportItem::value(LoadFormStr(10513), F("AMTN_BB"), money),
                                ReportItem::value(LoadFormStr(10521), F("AMTN_CHK1"), money),
                                ReportItem::value(LoadFormStr(10518), F("REM")).spanning(3)},
                               3);
    const auto label = [&](int n) { return LoadFormResourceStr(ctx(), F("QenAAData"), n); };
    l.columns = {ReportColumn::text(label(10013), F("ARP_NO"), 12),
                 ReportColumn::text(label(10015), F("BIL_DD"), 10),
                 ReportColumn::number(label(10014), F("AMTN"), 12, money).summed(),
                 ReportColumn::number(label(10016), F("AMTN_OTHERCLS"), 12, money).summed(),
                 ReportColumn::number(label(10020), F("AMTN_CLS"), 12, money).summed(),
                 ReportColumn::number(label(10017), F("AMTN_UNCLS"), 12, money).summed(),
                 ReportColumn::text(label(10018), F("REM"), 20)};
    MPrintWindow1->setLayout(l);
    MPrintWindow1->data = ReportData{printHead_.get(), &bill_->gridTable(), {}, {}};
}

// Marks the bill after a preview that returned true. The mark is written by SQL to the line with
// ITM = 1, past the head dataset, so the bill is shown again to bring the record in memory up to
// date.
void TQenAAForm::print() {
    if (bill_->head().isEmpty()) return;
    if (!MPrintWindow1->preview()) return;
    // A printed receipt is marked printed.
    Database::exec(ctx().orvData(), Sql(QStringLiteral("UPDATE TF_QEN SET PRT_SW = 'Y' WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"),
                                        {side_, bill_->head().asString(F("RP_NO")).trimmed()}));
    bill_->showBill(bill_->head().asString(F("RP_NO")).trimmed());
}

// Handles two messages from other windows. An open message carries a bill number or a text that
// begins with FROMMK, and an empty one is ignored. A refresh message shows the bill again after an
// approval.
void TQenAAForm::windowMessage(int message, const QString& text, int sender) {
    if (message == WM_OPENWITHPARAM) {
        if (text.isEmpty()) return;
        if (text.startsWith(F("FROMMK"))) bill_->fromVoucher = true;
        BillWindowHooks hooks;
        hooks.closeForm = [this] { close(); };
        // The head holds one bill at a time: the bill handed over is read first, then located.
        QString no = text;
        if (text.startsWith(F("FROMMK"))) {
            const auto handOver = ParseVoucherHandOver(text);
            // A hand-over text that cannot be parsed gives an empty number, so no bill is read for
            // it.
            no = handOver ? handOver->billNo : QString();
        }
        // The text NULL stands for no bill to read; the head is then left as it is for the
        // locating step.
        if (no != u"NULL") data_.loadBill(side_, no.trimmed());
        const int opener = LocateBillFromParam(ctx(), side_, text, bill_->head(), 1, hooks);
        // The locating step leaves one of three states: a head in Insert asks for a new bill, an
        // empty head means that nothing was found, and a record is shown. Insert is tested first
        // because such a head also has a record to offer.
        if (bill_->head().state() == DataSetState::Insert) bill_->newBill();
        else if (bill_->head().isEmpty()) bill_->cancelEdit();  // none such: back to what was shown
        else bill_->showBill(bill_->head().asString(F("RP_NO")).trimmed());
        // An opener found in the text takes precedence; 0 falls back to the window that sent the
        // message.
        bill_->openerHandle = opener ? opener : sender;
    } else if (message == WM_REFRESHAPPROVAL) {
        MSQLTable& h = bill_->head();
        // Only a stored bill that is not in edit is read again, since a reload would throw away
        // unsaved changes.
        if (bill_->loaded().exists && !h.isEditing()) bill_->showBill(bill_->loaded().rpNo);
    }
}

// Opens the advances with the amount still to be covered. The dialog runs as a function inside
// writeAmounts, so its changes to the head happen under the bill's control, and the totals are
// refreshed once that has returned.
void TQenAAForm::advancesClick() {
    ReceiptBill& b = *bill_;
    if (b.readOnly() || b.head().isEmpty()) return;
    b.editHead();
    b.writeAmounts([&] {
        ShowAdvanceDialog(advancesDialog_, b.advances(), side_, b.loaded().rpNo, b.head(), !b.advancesEdited,
                          INCLUDESON->isChecked(), b.amountLeftFor(true), b.billCurrencyMode, Grid);
    });
    b.refreshTotals();
}

void TQenAAForm::offsetsClick() {
    ReceiptBill& b = *bill_;
    if (b.readOnly() || b.head().isEmpty()) return;
    b.editHead();
    // Same path as for the advances, but the amount left is asked for with false and the offsets'
    // own edited flag is passed.
    b.writeAmounts([&] {
        ShowOffsetDialog(offsetsDialog_, b.offsets(), side_, b.loaded().rpNo, b.head(), !b.offsetsEdited,
                         INCLUDESON->isChecked(), b.amountLeftFor(false), b.billCurrencyMode, Grid);
    });
    b.refreshTotals();
}

// Opens the lines booked to other accounts. The dialog is made once and kept; later clicks hand it
// the current bill through open.
void TQenAAForm::otherAccountsClick() {
    ReceiptBill& b = *bill_;
    MSQLTable& h = b.head();
    if (h.isEmpty()) return;
    b.editHead();
    // A new bill whose shown number was taken meanwhile shows the next one first.
    if (h.state() == DataSetState::Insert &&
        !Database::firstRow(ctx().orvData(), Sql(QStringLiteral("SELECT 1 FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ?"),
                                                 {side_, h.asString(F("RP_NO")).trimmed()}))
             .isEmpty()) {
        // shownBillNo and the head's RP_NO are set together, so the bill goes on comparing against
        // the number the user sees.
        b.shownBillNo = PeekNextBillNo(ctx(), b.bilId, 0, h.asDateTime(F("RP_DD")).date());
        h.setValue(F("RP_NO"), b.shownBillNo);
        Head->refresh();
    }
    if (!otherDialog_) {
        otherDialog_ = new TQenAA3Form(ctx(), b.otherAccounts(), payment() ? F("QenBA") : F("QenAA"), this);
        // Refreshes the totals as lines change in the dialog, so the window behind it does not
        // wait for the close.
        otherDialog_->onLinesChanged = [this] { bill_->refreshTotals(); };
    }
    otherDialog_->open(b.otherAccountsBill());
    b.refreshTotals();
}

// Hands copies of the bill's notes to the dialog and takes them back only when it was accepted, so
// a cancel leaves the bill as it was. The FiveNotes object has to be made before the dialog, which
// keeps a reference to it.
void TQenAAForm::notesClick() {
    ReceiptBill& b = *bill_;
    MSQLTable& h = b.head();
    if (h.isEmpty()) return;
    if (!fiveNotes_) fiveNotes_ = std::make_unique<FiveNotes>(ctx());
    if (!notesDialog_) notesDialog_ = new TCheckForm(ctx(), *fiveNotes_, this);
    const bool billCurrency = b.billCurrencyMode;
    FiveNotesBill bill;
    bill.side = side_;
    bill.number = h.asString(F("RP_NO")).trimmed();
    bill.customer = h.asString(F("CUS_NO")).trimmed();
    bill.currency = h.asString(F("CUR_ID")).trimmed();
    bill.newBill = h.state() == DataSetState::Insert;
    bill.inBillCurrency = billCurrency;
    FiveNotes::Numbers numbers;
    FiveNotes::Amounts amounts;
    FiveNotes::Slots details;
    for (int i = 0; i < 5; ++i) {
        // Fields count from 1: i = 0 reads CHK1_NO with AMTN_CHK1, or with AMT_CHK1 in the bill's
        // currency. takeNotes is given the same flag, so it can tell which set of amounts it
        // receives.
        const QString n = QString::number(i + 1);
        numbers[i] = h.asString(QStringLiteral("CHK%1_NO").arg(n)).trimmed();
        amounts[i] = h.asDecimal((billCurrency ? QStringLiteral("AMT_CHK") : QStringLiteral("AMTN_CHK")) + n);
        details[i] = b.notes[i];
    }
    if (notesDialog_->open(bill, numbers, amounts, details) != QDialog::Accepted) return;
    fiveNotes_->takeBack(numbers, amounts, details);
    b.takeNotes(numbers, amounts, details, billCurrency);
    Head->refresh();
}

// Copies the customer, currency, batch, department and options into the filter. It has to run
// before each use, because the filter is kept between clicks while the head and the options may
// have changed.
void TQenAAForm::prepareFilter() {
    ReceiptBill& b = *bill_;
    MSQLTable& h = b.head();
    if (!filter_) filter_ = std::make_unique<OpenItemFilter>(ctx());
    OpenItemFilterSettings& s = filter_->settings;
    s.party = h.asString(F("CUS_NO")).trimmed();
    s.side = side_;
    s.includeSub = INCLUDESON->isChecked();
    s.currencyOn = b.billCurrencyMode;
    s.currency = h.asString(F("CUR_ID")).trimmed();
    s.batchNo = h.asString(F("BAT_NO")).trimmed();
    s.byDept = b.options.FilterByDep;
    s.dept = h.asString(F("DEP")).trimmed();
    s.includeSubDept = b.options.IncludeDep;
    s.sortField = OpenItemFilter::SortFieldOf(b.options.SortFld);
    // The category edit belongs to the receipt alone, so a payment passes an empty one.
    filter_->lockCategory(payment() ? QString() : h.asString(F("IDX_NO")).trimmed());
}

// Replaces the grid's lines with the open items the user filtered. The head goes into edit only
// after the dialog was accepted, so closing it without a choice changes nothing in the bill.
void TQenAAForm::filterClick() {
    ReceiptBill& b = *bill_;
    MSQLTable& h = b.head();
    if (h.isEmpty()) return;
    prepareFilter();
    // Without a customer the filter says so (13023) and lists nothing.
    if (filter_->settings.party.isEmpty()) {
        filter_->run();
        return;
    }
    if (!filterDialog_) filterDialog_ = new TQenAA4Form(ctx(), *filter_, this);
    // Set on each click and not in the dialog's constructor, as the text depends on this window's
    // side.
    filterDialog_->MLabel2->setText(LoadFormStr(payment() ? 10341 : 10340));
    if (filterDialog_->exec() != QDialog::Accepted) return;
    b.editHead();
    b.grid().LoadFilterResult(filter_->result());
    b.refreshTotals();
}

// Changes the bill's currency and loads the customer's items again, since the open items depend on
// it. A dialog closed without a choice returns before the amounts and the grid are touched.
void TQenAAForm::currencyClick() {
    ReceiptBill& b = *bill_;
    MSQLTable& h = b.head();
    if (h.isEmpty() || b.readOnly()) return;
    b.editHead();
    if (!SelectBillCurrency(ctx(), h, b.bilId, h.asDateTime(F("RP_DD")).date())) return;
    if (h.asString(F("CUR_ID")).trimmed().isEmpty()) {
        // With the currency taken away the amounts in it have no meaning, so they are set to null
        // in the head and cleared in the other accounts.
        for (const char* f : {"AMT_BC", "AMT_BB", "AMT_CHK1", "AMT_CHK2", "AMT_CHK3", "AMT_CHK4", "AMT_CHK5"})
            h.setValue(F(f), QVariant());
        if (b.hasOtherAccounts()) b.otherAccounts().clearForeignAmounts();
    }
    // Down just for this reload, which follows the user's own choice of currency, and up again
    // afterwards for later loads.
    b.grid().state.currencyDefaultAllowed = false;
    const QString customer = h.asString(F("CUS_NO")).trimmed();
    if (!customer.isEmpty()) b.grid().LoadWriteOffGrid(customer, &b.storedLines());
    b.grid().state.currencyDefaultAllowed = true;
    // A full refresh is needed and not just the totals: the AMT edits are enabled or disabled by
    // whether a currency is set.
    showState();
}

void TQenAAForm::otherInfoClick() {
    MSQLTable& h = bill_->head();
    if (h.isEmpty()) return;
    const QDate close = ctx().record.CloseDate;
    // The close date itself counts as closed: a bill dated on that day is refused and one dated
    // the day after opens. Without a valid close date nothing is refused.
    if (close.isValid() && h.asDateTime(F("RP_DD")).date() <= close) {
        MessageDlg(LoadFormStr(10810), MsgDlgType::Information, mbOK);
        return;
    }
    const QString source = bill_->loaded().sourceNo;
    ShowBillOtherInfo(ctx(), this, bill_->key, F("RP_NO"), source);
}

// Passes each key on unchanged; the window's function keys are given to the buttons as key
// sequences.
void TQenAAForm::keyPressEvent(QKeyEvent* e) {
    MForm::keyPressEvent(e);
}

}  // namespace qen
