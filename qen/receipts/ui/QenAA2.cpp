/*
 * Implements one modal window for two kinds of picked lines, advances and offsets, with the kind
 * read from the PickedLines object. The Show functions create the dialog on first use, call
 * setup() on the logic and then ShowModal(), which runs prepare() to fill the window and waits for
 * a result. Lines, amounts and the refund state belong to the logic, while the form keeps the
 * column order and the source bill to open afterwards. Handlers change the logic first and then
 * rebind, sort or refresh the sums from it.
 */
#include "receipts/ui/QenAA2.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "MMemDBGrid.h"
#include "Prompt.h"
#include "common/Launching.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"
#include "receipts/ui/CandidateTickForm.h"
#include "receipts/ui/QenAA1.h"
#include "receipts/ui/QenAA21.h"

namespace qen {

namespace {

// Meant for a block scope: the cursor comes back on each way out, early returns included. Override
// cursors stack in Qt, so nested use, such as OK called from another busy handler, restores
// correctly.
auto hourglass() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

QString keepChangesQuestion(int language) {
    switch (language) {
    case 1: return QStringLiteral("數据已被修改,保存嗎?");
    case 2: return QStringLiteral("Data has been modified, Keep Value?");
    default: return QStringLiteral("数据已被修改,保存吗？");
    }
}

}  // namespace

// Builds the widgets of both kinds and hides those the current kind does not use, so the handlers
// can touch each pointer without a null check. advances() is usable here because logic_ is set in
// the initializer list.
TPickedLinesForm::TPickedLinesForm(PickedLines& logic, QWidget* owner) : MForm(logic.ctx(), owner), logic_(logic) {
    FormRcID = QStringLiteral("QENAA");
    setObjectName(advances() ? QStringLiteral("TQenAA2Form") : QStringLiteral("TQenAA1Form"));
    setWindowFlags(windowFlags() | Qt::Dialog);
    const auto label = [&](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto combo = [&](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    Cus = label("Cus");
    IRPBox = new QCheckBox(this);
    IRPBox->setObjectName(QStringLiteral("IRPBox"));
    Grid = new MMemDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->canAppend = false;
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Amount1 = label("Amount1");
    Amount2 = label("Amount2");
    DxField_Box = combo("DxField_Box");
    Sdx_Box = combo("Sdx_Box");
    // The order of the two entries matters: resort() passes true as the second argument of
    // sortGrid() when index 1 is chosen.
    Sdx_Box->addItems({LoadFormStr(17010), LoadFormStr(17011)});
    SelectBtn = new QPushButton(LoadFormStr(10305), this);
    ConfigBtn = new QPushButton(LoadFormStr(17005), this);
    OKBtn = new QPushButton(LoadFormStr(10307), this);
    CancelBtn = new QPushButton(LoadFormStr(10309), this);

    auto* top = new QHBoxLayout;
    top->addWidget(Cus);
    top->addWidget(IRPBox);
    top->addStretch();
    auto* sortLabel = new QLabel(LoadFormStr(17006), this);
    top->addWidget(sortLabel);
    top->addWidget(DxField_Box);
    top->addWidget(Sdx_Box);
    auto* sums = new QHBoxLayout;
    sums->addWidget(Amount1);
    sums->addStretch();
    sums->addWidget(Amount2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SelectBtn);
    buttons->addWidget(ConfigBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid);
    layout->addLayout(sums);
    layout->addLayout(buttons);
    resize(760, 400);
    // What only one kind has.
    Cus->setVisible(!advances());
    for (QWidget* w : std::initializer_list<QWidget*>{IRPBox, sortLabel, DxField_Box, Sdx_Box, ConfigBtn})
        w->setVisible(advances());

    connect(SelectBtn, &QPushButton::clicked, this, &TPickedLinesForm::SelectBtnClick);
    connect(ConfigBtn, &QPushButton::clicked, this, &TPickedLinesForm::ConfigBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &TPickedLinesForm::CancelBtnClick);
    // clicked is sent for the user's action and not for setChecked(), so prepare() and
    // IRPBoxClick() can set the box without calling the handler again.
    connect(IRPBox, &QCheckBox::clicked, this, &TPickedLinesForm::IRPBoxClick);
    // activated, too, comes from the user's choice alone. Refilling the boxes in fillSortFields()
    // therefore does not sort the grid once for each step.
    connect(DxField_Box, &QComboBox::activated, this, &TPickedLinesForm::resort);
    connect(Sdx_Box, &QComboBox::activated, this, &TPickedLinesForm::resort);
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { GridDblClick(i.row()); });
}

// Prefixes the label with the field's one-based position in the grid's data, padded to two digits:
// index 4 gives "05." and index 11 gives "12.". Thanks to the padding, the picker's text-sorted
// list of hidden columns keeps the field order up to 99 fields.
QString TPickedLinesForm::entryText(const QString& field) const {
    const int index = logic_.grid().fieldIndex(field);
    return QStringLiteral("%1.%2").arg(index + 1, 2, 10, QLatin1Char('0')).arg(logic_.columnLabel(field));
}

void TPickedLinesForm::bindGrid() {
    Grid->setDataSet(&logic_.grid(), columns_);
    Grid->setCellReadOnly([this](int, const QString& field) { return field != logic_.amountField(); });
    if (auto* model = Grid->dataModel()) {
        model->headerCaptions.clear();
        for (const QString& f : columns_) model->headerCaptions << logic_.columnLabel(f);
        // The kind cannot change during the life of the form, so it is captured once, whereas the
        // amount field and the display mask are asked for at each call.
        const bool colours = advances();
        model->cellData = [this, colours](int row, const QString& field, int role) -> QVariant {
            DataSet& g = logic_.grid();
            const int i = g.fieldIndex(field);
            if (colours && role == Qt::ForegroundRole && field == u"IRP_NO") return QColor(Qt::blue);
            if (colours && role == Qt::BackgroundRole && field == u"IRP_NO") return QColor(0xFF, 0xFF, 0xE1);
            if (colours && role == Qt::ForegroundRole && field.endsWith(u"_CLS")) return QColor(Qt::red);
            // Decimals are formatted with the logic's mask, except the rate EXC_RTO, which is left
            // out of the amount format. The colour roles have to be answered above this test,
            // since it returns an empty value for roles other than display.
            if (role != Qt::DisplayRole || i < 0 || g.fieldDefs().at(i).type != FieldType::Decimal || field == u"EXC_RTO")
                return {};
            const QVariant v = g.isEditing() && row == g.recNo() ? g.value(i) : g.rowValue(row, i);
            return FormatNumber(Decimal::fromVariant(v), logic_.displayMask());
        };
        connect(model, &QAbstractItemModel::dataChanged, this, &TPickedLinesForm::refreshTotals, Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::modelReset, this, &TPickedLinesForm::refreshTotals, Qt::UniqueConnection);
    }
}

// The visible text is the numbered label and the item data is the field name, which resort() reads
// back. Refilling puts both boxes on their first entry, so an earlier sort choice is dropped.
void TPickedLinesForm::fillSortFields() {
    DxField_Box->clear();
    for (const QString& f : columns_) DxField_Box->addItem(entryText(f), f);
    DxField_Box->setCurrentIndex(0);
    Sdx_Box->setCurrentIndex(0);
}

// Expects setup() to have run on the logic. The columns are read after showGrid() and before
// bindGrid(), which uses columns_; this also replaces the order that ConfigBtnClick() stored there
// in an earlier run.
void TPickedLinesForm::prepare() {
    sourceId_.clear();
    sourceNo_.clear();
    IRPBox->setChecked(logic_.refund());
    IRPBox->setEnabled(logic_.refundEditable());
    logic_.showGrid();
    columns_ = logic_.shownColumns();
    bindGrid();
    const QString name = LookupName(ctx(), sharedTables(ctx()).table(QStringLiteral("CUST")), logic_.partyNo());
    // An advance dialog carries the party in its title, built from captionText each time so that
    // names do not pile up: caption "X" and name "Y" give "X -- Y". An offset dialog shows the
    // name above the grid.
    if (advances()) setWindowTitle(name.isEmpty() ? captionText : captionText + QStringLiteral(" -- ") + name);
    else Cus->setText(name);
    if (auto* model = Grid->dataModel()) {
        const int col = model->columnOf(logic_.amountField());
        if (col >= 0 && model->rowCount() > 0) Grid->setCurrentIndex(model->index(0, col));
    }
    if (advances()) fillSortFields();
    refreshTotals();
}

void TPickedLinesForm::refreshTotals() {
    Amount1->setText(FormatNumber(logic_.amountToCover(), logic_.displayMask()));
    Amount2->setText(FormatNumber(logic_.total(), logic_.displayMask()));
}

// Also called for offsets, where it only refreshes the sums, so SelectBtnClick() needs no case of
// its own for the two kinds.
void TPickedLinesForm::resort() {
    if (advances()) logic_.sortGrid(DxField_Box->currentData().toString(), Sdx_Box->currentIndex() == 1);
    refreshTotals();
}

void TPickedLinesForm::IRPBoxClick() {
    logic_.setRefund(IRPBox->isChecked());
    // The box is set back from the logic because setRefund() need not take the new state; what the
    // logic holds decides what is shown.
    IRPBox->setChecked(logic_.refund());
    bindGrid();
    refreshTotals();
}

void TPickedLinesForm::SelectBtnClick() {
    MMemTable list;
    {
        auto busy = hourglass();
        logic_.fillCandidates(list);
    }
    if (!RunCandidateTickList(ctx(), list, this)) return;
    auto busy = hourglass();
    logic_.takeCandidates(list);
    // Lines just taken over have to be put into the chosen sort order, and the sums must include
    // them.
    resort();
}

void TPickedLinesForm::ConfigBtnClick() {
    if (!advances()) return;
    TQenAA21Form picker(ctx(), this);
    QList<TQenAA21Form::Entry> shown, hidden;
    for (const QString& f : columns_) shown << TQenAA21Form::Entry{entryText(f), f};
    // Each grid field not shown now is offered as hidden, so together the two lists cover the
    // fields of the data as well as the shown columns.
    for (const FieldDef& f : logic_.grid().fieldDefs())
        if (!columns_.contains(f.name)) hidden << TQenAA21Form::Entry{entryText(f.name), f.name};
    picker.fill(shown, hidden);
    // Has to be set before the picker runs, as it decides whether the AMT_ or the AMTN_ amount
    // columns are locked.
    picker.LockedColumnsMode = logic_.currencyMode();
    picker.exec();
    // Every move counts, whether the picker ended with OK or not.
    columns_ = picker.shownFields();
    bindGrid();
    fillSortFields();
    resort();
}

bool TPickedLinesForm::OKBtnClick() {
    auto busy = hourglass();
    const bool ok = logic_.confirm();
    refreshTotals();
    if (!ok) {
        // A negative failedRow() means there is no row to point at. Otherwise the cursor goes to
        // that row's amount cell, so the user can correct it in the dialog, which is still open.
        if (logic_.failedRow() >= 0 && Grid->dataModel()) {
            const int col = Grid->dataModel()->columnOf(logic_.amountField());
            if (col >= 0) Grid->setCurrentIndex(Grid->dataModel()->index(logic_.failedRow(), col));
        }
        return false;
    }
    setModalResult(mrOK);
    return true;
}

void TPickedLinesForm::CancelBtnClick() {
    // The open edit is dropped before the result is set; otherwise ShowModal() would find it and
    // post a value the user has cancelled.
    if (logic_.grid().isEditing()) logic_.grid().cancel();
    setModalResult(mrCancel);
}

void TPickedLinesForm::GridDblClick(int row) {
    if (advances()) return;
    DataSet& g = logic_.grid();
    if (row < 0 || row >= g.recordCount()) return;
    if (g.isEditing()) g.post();
    const QString bilNo = g.rowValue(row, g.fieldIndex(QStringLiteral("BIL_NO"))).toString();
    if (bilNo.trimmed().isEmpty()) return;
    const QString bilId = g.rowValue(row, g.fieldIndex(QStringLiteral("BIL_ID"))).toString();
    // Yes confirms first and stays in the dialog if that is refused, No leaves through Cancel, and
    // the third answer changes nothing. The bill's keys were read above, before confirm() or
    // cancel() can touch the grid.
    if (logic_.modified()) {
        const int answer = MessageDlg(keepChangesQuestion(ctx().language()), MsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
        if (answer == mrYes) {
            if (!OKBtnClick()) return;
        } else if (answer == mrNo) {
            CancelBtnClick();
        } else {
            return;
        }
    } else {
        CancelBtnClick();
    }
    sourceId_ = bilId;
    sourceNo_ = bilNo;
}

int TPickedLinesForm::ShowModal() {
    ModalResult = 0;
    prepare();
    const int r = runModal(Grid);
    // An edit still open after the dialog has ended is posted here, before another program is
    // started. Cancel has already discarded its own edit and leaves nothing to post.
    if (logic_.grid().isEditing()) logic_.grid().post();
    if (!sourceNo_.isEmpty()) RunMenuProgram(ctx(), sourceId_, sourceNo_);
    return r;
}

void TPickedLinesForm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape: return CancelBtnClick();
    case Qt::Key_F5:
        if (advances()) return ConfigBtnClick();
        // For offsets F5 has no meaning here and goes on to the base form like other unhandled
        // keys.
        break;
    case Qt::Key_F8: OKBtnClick(); return;
    case Qt::Key_F9: return SelectBtnClick();
    default: break;
    }
    MForm::keyPressEvent(e);
}

void TPickedLinesForm::closeEvent(QCloseEvent* e) {
    if (ModalResult == 0) CancelBtnClick();
    MForm::closeEvent(e);
}

// The derived forms add just the type of their logic; which widgets and handlers are active
// follows from logic.kind().
TQenAA2Form::TQenAA2Form(AdvanceWriteOff& logic, QWidget* owner) : TPickedLinesForm(logic, owner) {}
TQenAA1Form::TQenAA1Form(OffsetWriteOff& logic, QWidget* owner) : TPickedLinesForm(logic, owner) {}

// The dialog shows the logic it was built with, while setup() works on the argument, so both must
// be the same object. The wait cursor covers the setup and is gone before the window appears.
void ShowPickedLinesDialog(TPickedLinesForm* dialog, PickedLines& logic, const QString& side, const QString& rpNo,
                           DataSet& head, bool loadLines, bool includeSub, const Decimal& amount, bool currencyMode) {
    {
        auto busy = hourglass();
        logic.setup(side, rpNo, head, loadLines, includeSub, amount, currencyMode);
    }
    dialog->ShowModal();
}

void ShowAdvanceDialog(QPointer<TQenAA2Form>& dialog, AdvanceWriteOff& logic, const QString& side, const QString& rpNo,
                       DataSet& head, bool loadLines, bool includeSub, const Decimal& amount, bool currencyMode,
                       QWidget* owner) {
    if (!dialog) {
        dialog = new TQenAA2Form(logic, owner);
        // Only the fixed part of the title is stored, because prepare() adds the party's name.
        // Side "2" takes 10350 and 11049, others 10351 and 11050; the texts are set at creation,
        // so a dialog serves one side.
        dialog->captionText = dialog->LoadFormStr(side == u"2" ? 10350 : 10351);
        dialog->IRPBox->setText(dialog->LoadFormStr(side == u"2" ? 11049 : 11050));
    }
    ShowPickedLinesDialog(dialog, logic, side, rpNo, head, loadLines, includeSub, amount, currencyMode);
}

void ShowOffsetDialog(QPointer<TQenAA1Form>& dialog, OffsetWriteOff& logic, const QString& side, const QString& rpNo,
                      DataSet& head, bool loadLines, bool includeSub, const Decimal& amount, bool currencyMode,
                      QWidget* owner) {
    if (!dialog) {
        dialog = new TQenAA1Form(logic, owner);
        // The title can be set directly here, as prepare() leaves the title of an offset dialog
        // alone.
        dialog->setWindowTitle(dialog->LoadFormStr(side == u"1" ? 10353 : 10354));
    }
    ShowPickedLinesDialog(dialog, logic, side, rpNo, head, loadLines, includeSub, amount, currencyMode);
}

}  // namespace qen
