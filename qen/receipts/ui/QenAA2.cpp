#include "receipts/ui/QenAA2.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "Language.h"
#include "MMemDBGrid.h"
#include "Prompt.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"
#include "receipts/ui/CandidateTickForm.h"

namespace qen {

namespace {

QString entryText(const AdvanceWriteOff& logic, const QString& field) {
    const int index = const_cast<AdvanceWriteOff&>(logic).grid().fieldIndex(field);
    return QStringLiteral("%1.%2").arg(index + 1, 2, 10, QLatin1Char('0')).arg(logic.columnLabel(field));
}

auto hourglass() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return qScopeGuard([] { QApplication::restoreOverrideCursor(); });
}

// The column picker: hidden and shown columns; the advance number and the mode's two amount
// columns always stay shown. Every move counts, whether the picker ends with OK or not.
void PickColumns(CompanyContext& ctx, AdvanceWriteOff& logic, QStringList& shown, QWidget* owner) {
    const auto text = [&](int n) { return LoadFormResourceStr(ctx, QStringLiteral("QENAA"), n); };
    const QStringList locked = logic.currencyMode() ? QStringList{"IRP_NO", "AMT_MAX", "AMT_CLS"}
                                                    : QStringList{"IRP_NO", "AMTN_MAX", "AMTN_CLS"};
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("TQenAA21Form"));
    dlg.setWindowTitle(text(17000));
    auto* src = new QListWidget(&dlg);
    auto* dst = new QListWidget(&dlg);
    src->setObjectName(QStringLiteral("SrcList"));
    dst->setObjectName(QStringLiteral("DstList"));
    src->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    src->setSortingEnabled(true);
    const auto fieldOf = [](QListWidgetItem* i) { return i->data(Qt::UserRole).toString(); };
    auto add = [&](QListWidget* list, const QString& field) {
        auto* item = new QListWidgetItem(entryText(logic, field), list);
        item->setData(Qt::UserRole, field);
    };
    for (const QString& f : shown) add(dst, f);
    for (const FieldDef& f : logic.grid().fieldDefs())
        if (!shown.contains(f.name)) add(src, f.name);
    auto* inc = new QPushButton(QStringLiteral(">"), &dlg);
    auto* incAll = new QPushButton(QStringLiteral(">>"), &dlg);
    auto* exc = new QPushButton(QStringLiteral("<"), &dlg);
    auto* excAll = new QPushButton(QStringLiteral("<<"), &dlg);
    auto* save = new QPushButton(text(17003), &dlg);
    auto* close = new QPushButton(text(17004), &dlg);
    auto update = [&] {
        inc->setEnabled(src->count() > 0);
        incAll->setEnabled(src->count() > 0);
        exc->setEnabled(dst->count() != 3);
        excAll->setEnabled(dst->count() != 3);
    };
    // Moves the selected entries, bottom up, and selects the entry at the first selected place.
    auto move = [&](QListWidget* from, QListWidget* to, bool all) {
        QList<int> rows;
        for (int r = from->count() - 1; r >= 0; --r)
            if (all || from->item(r)->isSelected()) rows << r;
        if (from == dst) {
            for (int r : rows) {
                if (!locked.contains(fieldOf(dst->item(r)))) continue;
                if (all) continue;
                dst->item(r)->setSelected(false);
                if (r + 1 < dst->count()) dst->item(r + 1)->setSelected(true);
                return;
            }
        }
        const int first = rows.isEmpty() ? 0 : rows.last();
        for (int r : rows) {
            const QString f = fieldOf(from->item(r));
            if (from == dst && locked.contains(f)) continue;
            add(to, f);
            delete from->takeItem(r);
        }
        from->setFocus();
        from->clearSelection();
        if (from->count() > 0) from->item(std::min(first, from->count() - 1))->setSelected(true);
        update();
    };
    QObject::connect(inc, &QPushButton::clicked, &dlg, [&] { move(src, dst, false); });
    QObject::connect(incAll, &QPushButton::clicked, &dlg, [&] { move(src, dst, true); });
    QObject::connect(exc, &QPushButton::clicked, &dlg, [&] { move(dst, src, false); });
    QObject::connect(excAll, &QPushButton::clicked, &dlg, [&] { move(dst, src, true); });
    QObject::connect(src, &QListWidget::itemDoubleClicked, &dlg, [&] { move(src, dst, false); });
    QObject::connect(dst, &QListWidget::itemDoubleClicked, &dlg, [&] { move(dst, src, false); });
    QObject::connect(save, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
    auto* lists = new QHBoxLayout;
    auto* mid = new QVBoxLayout;
    mid->addStretch();
    for (QPushButton* b : {inc, incAll, exc, excAll}) mid->addWidget(b);
    mid->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(text(17001), &dlg));
    left->addWidget(src);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(text(17002), &dlg));
    right->addWidget(dst);
    lists->addLayout(left);
    lists->addLayout(mid);
    lists->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(lists);
    layout->addLayout(buttons);
    update();
    dlg.exec();
    shown.clear();
    for (int i = 0; i < dst->count(); ++i) shown << fieldOf(dst->item(i));
}

}  // namespace

TQenAA2Form::TQenAA2Form(AdvanceWriteOff& logic, QWidget* owner) : MForm(logic.ctx(), owner), logic_(logic) {
    FormRcID = QStringLiteral("QENAA");
    setObjectName(QStringLiteral("TQenAA2Form"));
    setWindowFlags(windowFlags() | Qt::Dialog);
    IRPBox = new QCheckBox(this);
    IRPBox->setObjectName(QStringLiteral("IRPBox"));
    Grid = new MMemDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->canAppend = false;
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Amount1 = new QLabel(this);
    Amount1->setObjectName(QStringLiteral("Amount1"));
    Amount2 = new QLabel(this);
    Amount2->setObjectName(QStringLiteral("Amount2"));
    DxField_Box = new QComboBox(this);
    DxField_Box->setObjectName(QStringLiteral("DxField_Box"));
    Sdx_Box = new QComboBox(this);
    Sdx_Box->setObjectName(QStringLiteral("Sdx_Box"));
    Sdx_Box->addItems({LoadFormStr(17010), LoadFormStr(17011)});
    SelectBtn = new QPushButton(LoadFormStr(10305), this);
    ConfigBtn = new QPushButton(LoadFormStr(17005), this);
    OKBtn = new QPushButton(LoadFormStr(10307), this);
    CancelBtn = new QPushButton(LoadFormStr(10309), this);

    auto* top = new QHBoxLayout;
    top->addWidget(IRPBox);
    top->addStretch();
    top->addWidget(new QLabel(LoadFormStr(17006), this));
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

    connect(SelectBtn, &QPushButton::clicked, this, &TQenAA2Form::SelectBtnClick);
    connect(ConfigBtn, &QPushButton::clicked, this, &TQenAA2Form::ConfigBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TQenAA2Form::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TQenAA2Form::CancelBtnClick);
    connect(IRPBox, &QCheckBox::clicked, this, &TQenAA2Form::IRPBoxClick);
    connect(DxField_Box, &QComboBox::activated, this, &TQenAA2Form::resort);
    connect(Sdx_Box, &QComboBox::activated, this, &TQenAA2Form::resort);
}

void TQenAA2Form::bindGrid() {
    Grid->setDataSet(&logic_.grid(), columns_);
    Grid->setCellReadOnly([this](int, const QString& field) { return field != logic_.amountField(); });
    if (auto* model = Grid->dataModel()) {
        model->headerCaptions.clear();
        for (const QString& f : columns_) model->headerCaptions << logic_.columnLabel(f);
        model->cellData = [this](int row, const QString& field, int role) -> QVariant {
            DataSet& g = logic_.grid();
            const int i = g.fieldIndex(field);
            if (role == Qt::ForegroundRole && field == u"IRP_NO") return QColor(Qt::blue);
            if (role == Qt::BackgroundRole && field == u"IRP_NO") return QColor(0xFF, 0xFF, 0xE1);
            if (role == Qt::ForegroundRole && field.endsWith(u"_CLS")) return QColor(Qt::red);
            if (role != Qt::DisplayRole || i < 0 || g.fieldDefs().at(i).type != FieldType::Decimal || field == u"EXC_RTO")
                return {};
            const QVariant v = g.isEditing() && row == g.recNo() ? g.value(i) : g.rowValue(row, i);
            return FormatNumber(Decimal::fromVariant(v), logic_.displayMask());
        };
        connect(model, &QAbstractItemModel::dataChanged, this, &TQenAA2Form::refreshTotals, Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::modelReset, this, &TQenAA2Form::refreshTotals, Qt::UniqueConnection);
    }
}

void TQenAA2Form::fillSortFields() {
    DxField_Box->clear();
    for (const QString& f : columns_) DxField_Box->addItem(entryText(logic_, f), f);
    DxField_Box->setCurrentIndex(0);
    Sdx_Box->setCurrentIndex(0);
}

void TQenAA2Form::prepare() {
    IRPBox->setChecked(logic_.refund());
    IRPBox->setEnabled(logic_.refundEditable());
    logic_.showGrid();
    columns_ = logic_.shownColumns();
    bindGrid();
    const QString name = LookupName(ctx(), sharedTables(ctx()).table(QStringLiteral("CUST")), logic_.partyNo());
    setWindowTitle(name.isEmpty() ? captionText : captionText + QStringLiteral(" -- ") + name);
    if (auto* model = Grid->dataModel()) {
        const int col = model->columnOf(logic_.amountField());
        if (col >= 0 && model->rowCount() > 0) Grid->setCurrentIndex(model->index(0, col));
    }
    fillSortFields();
    refreshTotals();
}

void TQenAA2Form::refreshTotals() {
    Amount1->setText(FormatNumber(logic_.amountToCover(), logic_.displayMask()));
    Amount2->setText(FormatNumber(logic_.total(), logic_.displayMask()));
}

void TQenAA2Form::resort() {
    logic_.sortGrid(DxField_Box->currentData().toString(), Sdx_Box->currentIndex() == 1);
    refreshTotals();
}

void TQenAA2Form::IRPBoxClick() {
    logic_.setRefund(IRPBox->isChecked());
    IRPBox->setChecked(logic_.refund());
    bindGrid();
    refreshTotals();
}

void TQenAA2Form::SelectBtnClick() {
    MMemTable list;
    {
        auto busy = hourglass();
        logic_.fillCandidates(list);
    }
    if (!RunCandidateTickList(ctx(), list, this)) return;
    auto busy = hourglass();
    logic_.takeCandidates(list);
    resort();
}

void TQenAA2Form::ConfigBtnClick() {
    PickColumns(ctx(), logic_, columns_, this);
    bindGrid();
    fillSortFields();
    resort();
}

void TQenAA2Form::OKBtnClick() {
    auto busy = hourglass();
    const bool ok = logic_.confirm();
    refreshTotals();
    if (!ok) {
        if (logic_.failedRow() >= 0 && Grid->dataModel()) {
            const int col = Grid->dataModel()->columnOf(logic_.amountField());
            if (col >= 0) Grid->setCurrentIndex(Grid->dataModel()->index(logic_.failedRow(), col));
        }
        return;
    }
    setModalResult(mrOK);
}

void TQenAA2Form::CancelBtnClick() {
    if (logic_.grid().isEditing()) logic_.grid().cancel();
    setModalResult(mrCancel);
}

int TQenAA2Form::ShowModal() {
    ModalResult = 0;
    prepare();
    const int r = runModal(Grid);
    if (logic_.grid().isEditing()) logic_.grid().post();
    return r;
}

void TQenAA2Form::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape: return CancelBtnClick();
    case Qt::Key_F5: return ConfigBtnClick();
    case Qt::Key_F8: return OKBtnClick();
    case Qt::Key_F9: return SelectBtnClick();
    default: MForm::keyPressEvent(e);
    }
}

void TQenAA2Form::closeEvent(QCloseEvent* e) {
    if (ModalResult == 0) CancelBtnClick();
    MForm::closeEvent(e);
}

void ShowAdvanceDialog(QPointer<TQenAA2Form>& dialog, AdvanceWriteOff& logic, const QString& side, const QString& rpNo,
                       DataSet& head, bool loadLines, bool includeSub, const Decimal& amount, bool currencyMode,
                       QWidget* owner) {
    {
        auto busy = hourglass();
        if (!dialog) {
            dialog = new TQenAA2Form(logic, owner);
            dialog->captionText = dialog->LoadFormStr(side == u"2" ? 10350 : 10351);
            dialog->IRPBox->setText(dialog->LoadFormStr(side == u"2" ? 11049 : 11050));
        }
        logic.setup(side, rpNo, head, loadLines, includeSub, amount, currencyMode);
    }
    dialog->ShowModal();
}

}  // namespace qen
