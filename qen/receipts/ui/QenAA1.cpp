/*
 * Runs the modal dialog in which offset lines are picked against an amount to cover.
 * ShowOffsetDialog() sets the OffsetWriteOff up for the bill and then calls ShowModal(), which
 * fills the window through prepare() and blocks until a modal result is set. The lines and amounts
 * live in that logic object; the form binds its grid to them, redraws the two sums after changes
 * and passes OK to confirm(). A double click on a line remembers its source bill, which is opened
 * once the dialog has closed.
 */
#include "receipts/ui/QenAA1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "CompanyContext.h"
#include "MMemDBGrid.h"
#include "Prompt.h"
#include "common/Launching.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"
#include "receipts/ui/CandidateTickForm.h"

namespace qen {

namespace {

// The returned guard restores the cursor when it is destroyed, so callers must keep it in a named
// variable; a discarded result would end the wait cursor at once.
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

TQenAA1Form::TQenAA1Form(OffsetWriteOff& logic, QWidget* owner) : MForm(logic.ctx(), owner), logic_(logic) {
    FormRcID = QStringLiteral("QENAA");
    setObjectName(QStringLiteral("TQenAA1Form"));
    setWindowFlags(windowFlags() | Qt::Dialog);
    Cus = new QLabel(this);
    Cus->setObjectName(QStringLiteral("Cus"));
    Grid = new MMemDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->canAppend = false;
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Amount1 = new QLabel(this);
    Amount1->setObjectName(QStringLiteral("Amount1"));
    Amount2 = new QLabel(this);
    Amount2->setObjectName(QStringLiteral("Amount2"));
    SelectBtn = new QPushButton(LoadFormStr(10305), this);
    OKBtn = new QPushButton(LoadFormStr(10307), this);
    CancelBtn = new QPushButton(LoadFormStr(10309), this);
    auto* sums = new QHBoxLayout;
    sums->addWidget(Amount1);
    sums->addStretch();
    sums->addWidget(Amount2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SelectBtn);
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Cus);
    layout->addWidget(Grid);
    layout->addLayout(sums);
    layout->addLayout(buttons);
    resize(760, 400);
    connect(SelectBtn, &QPushButton::clicked, this, &TQenAA1Form::SelectBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &TQenAA1Form::CancelBtnClick);
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { GridDblClick(i.row()); });
}

void TQenAA1Form::bindGrid() {
    const QStringList columns = logic_.shownColumns();
    Grid->setDataSet(&logic_.grid(), columns);
    // The amount field is asked for at each check instead of being captured, so the editable
    // column follows the logic if its amount field changes.
    Grid->setCellReadOnly([this](int, const QString& field) { return field != logic_.amountField(); });
    if (auto* model = Grid->dataModel()) {
        model->headerCaptions.clear();
        for (const QString& f : columns) model->headerCaptions << logic_.columnLabel(f);
        model->cellData = [this](int row, const QString& field, int role) -> QVariant {
            DataSet& g = logic_.grid();
            const int i = g.fieldIndex(field);
            if (role != Qt::DisplayRole || i < 0 || g.fieldDefs().at(i).type != FieldType::Decimal || field == u"EXC_RTO")
                return {};
            // The row being edited is read from the edit buffer through value(), other rows
            // through rowValue(), so a value typed but not yet posted is already shown formatted.
            const QVariant v = g.isEditing() && row == g.recNo() ? g.value(i) : g.rowValue(row, i);
            return FormatNumber(Decimal::fromVariant(v), logic_.displayMask());
        };
        // prepare() binds again at each opening. Without UniqueConnection a model that stays the
        // same would collect one more connection each time and refresh the sums repeatedly for one
        // change.
        connect(model, &QAbstractItemModel::dataChanged, this, &TQenAA1Form::refreshTotals, Qt::UniqueConnection);
        connect(model, &QAbstractItemModel::modelReset, this, &TQenAA1Form::refreshTotals, Qt::UniqueConnection);
    }
}

void TQenAA1Form::prepare() {
    // The dialog object is reused, so a source bill remembered in an earlier run must be dropped
    // here, or ShowModal() would open it again after this one.
    sourceId_.clear();
    sourceNo_.clear();
    logic_.showGrid();
    bindGrid();
    Cus->setText(LookupName(ctx(), sharedTables(ctx()).table(QStringLiteral("CUST")), logic_.partyNo()));
    if (auto* model = Grid->dataModel()) {
        const int col = model->columnOf(logic_.amountField());
        if (col >= 0 && model->rowCount() > 0) Grid->setCurrentIndex(model->index(0, col));
    }
    refreshTotals();
}

void TQenAA1Form::refreshTotals() {
    Amount1->setText(FormatNumber(logic_.amountToCover(), logic_.displayMask()));
    Amount2->setText(FormatNumber(logic_.total(), logic_.displayMask()));
}

void TQenAA1Form::SelectBtnClick() {
    MMemTable list;
    {
        // The inner block ends the wait cursor before the tick list opens, as that list waits for
        // the user. A second guard covers taking the ticked lines over.
        auto busy = hourglass();
        logic_.fillCandidates(list);
    }
    if (!RunCandidateTickList(ctx(), list, this)) return;
    auto busy = hourglass();
    logic_.takeCandidates(list);
    refreshTotals();
}

// Returns false and leaves the dialog open when confirm() refuses, moving to the amount cell of
// the failed row if there is one. GridDblClick() relies on this result to give up opening the
// bill.
bool TQenAA1Form::OKBtnClick() {
    auto busy = hourglass();
    const bool ok = logic_.confirm();
    refreshTotals();
    if (!ok) {
        if (logic_.failedRow() >= 0 && Grid->dataModel()) {
            const int col = Grid->dataModel()->columnOf(logic_.amountField());
            if (col >= 0) Grid->setCurrentIndex(Grid->dataModel()->index(logic_.failedRow(), col));
        }
        return false;
    }
    setModalResult(mrOK);
    return true;
}

void TQenAA1Form::CancelBtnClick() {
    if (logic_.grid().isEditing()) logic_.grid().cancel();
    setModalResult(mrCancel);
}

void TQenAA1Form::GridDblClick(int row) {
    DataSet& g = logic_.grid();
    if (row < 0 || row >= g.recordCount()) return;
    // A pending edit is posted before the row is read and before modified() is asked, so both see
    // the posted value.
    if (g.isEditing()) g.post();
    const QString bilNo = g.rowValue(row, g.fieldIndex(QStringLiteral("BIL_NO"))).toString();
    if (bilNo.trimmed().isEmpty()) return;
    const QString bilId = g.rowValue(row, g.fieldIndex(QStringLiteral("BIL_ID"))).toString();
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
    // Reached only when the dialog is ending: after a successful OK, after No, or with nothing
    // modified. A refused OK or the answer Cancel returns earlier, so no bill is remembered while
    // the dialog stays open.
    sourceId_ = bilId;
    sourceNo_ = bilNo;
}

int TQenAA1Form::ShowModal() {
    // The result of the previous run must be reset, because closeEvent() takes a value of 0 to
    // mean that neither OK nor Cancel has ended the dialog.
    ModalResult = 0;
    prepare();
    const int r = runModal(Grid);
    if (!sourceNo_.isEmpty()) RunMenuProgram(ctx(), sourceId_, sourceNo_);
    return r;
}

void TQenAA1Form::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape: return CancelBtnClick();
    case Qt::Key_F8: OKBtnClick(); return;
    case Qt::Key_F9: return SelectBtnClick();
    default: MForm::keyPressEvent(e);
    }
}

void TQenAA1Form::closeEvent(QCloseEvent* e) {
    // Closing by the window frame counts as Cancel. After OK the result is already set, so it is
    // not overwritten here.
    if (ModalResult == 0) CancelBtnClick();
    MForm::closeEvent(e);
}

void ShowOffsetDialog(QPointer<TQenAA1Form>& dialog, OffsetWriteOff& logic, const QString& side, const QString& rpNo,
                      DataSet& head, bool loadLines, bool includeSub, const Decimal& amount, bool currencyMode,
                      QWidget* owner) {
    {
        auto busy = hourglass();
        // The QPointer turns null when the owner deletes the dialog, which is then created anew.
        // An existing dialog keeps its logic and its title (side "1" takes 10353, others 10354),
        // so callers must pass the same logic and side with the same pointer.
        if (!dialog) {
            dialog = new TQenAA1Form(logic, owner);
            dialog->setWindowTitle(dialog->LoadFormStr(side == u"1" ? 10353 : 10354));
        }
        logic.setup(side, rpNo, head, loadLines, includeSub, amount, currencyMode);
    }
    dialog->ShowModal();
}

}  // namespace qen
