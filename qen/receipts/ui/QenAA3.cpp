/*
 * Edits the other-account lines of one receipt or payment bill in a modal grid and keeps their
 * total on screen. open() hands the bill head to the shared OtherAccounts object, sets the columns
 * and the account lookup for that bill and then runs the dialog. The grid works directly on the
 * data set of OtherAccounts, whose change signals lead to recalcTotal(). Accounts come in by
 * typing, which cellEntered() checks once the account cell is left, or from the lookup through
 * chooseAccount(). confirm() ends the dialog only when OtherAccounts accepts the lines.
 */
#include "receipts/ui/QenAA3.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <QTimer>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Edits.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "MQueryWindow.h"
#include "common/Formats.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"

namespace qen {

namespace {
QString text(const CompanyContext& ctx, int n) { return LoadFormStr(ctx, QStringLiteral("QENAA"), n); }
// The order is fixed by position elsewhere: open() hides columns 2 and 3 by index, the captions
// and widths follow it, and cellEntered() goes back to column 0 for the account.
const QStringList kColumns = {"ACC_NO", "ACC_NAME", "AMT", "AMTN"};
}  // namespace

TQenAA3Form::TQenAA3Form(CompanyContext& ctx, OtherAccounts& lines, const QString& ownerCode, QWidget* parent)
    : QDialog(parent), OwnerCode(ownerCode), ctx_(ctx), lines_(lines) {
    setObjectName(QStringLiteral("TQenAA3Form"));
    Grid = new MMemDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setDataSet(&lines.lines(), kColumns);
    // Both amount columns carry the same caption, because open() shows just one of them at a time.
    Grid->dataModel()->headerCaptions = {text(ctx, 16026), text(ctx, 16027), text(ctx, 16028), text(ctx, 16028)};
    Grid->setCellReadOnly([](int, const QString& field) { return field == u"ACC_NAME"; });
    Grid->onCellEnter = [this](int row, const QString& field) { cellEntered(row, field); };
    // The filter sees F4, F8 and F9 before the grid does, so they work while the grid has the
    // focus.
    Grid->installEventFilter(this);
    Grid->setColumnWidth(0, 120);
    Grid->setColumnWidth(1, 220);

    auto* f4 = new QPushButton(text(ctx, 16022), this);
    f4->setObjectName(QStringLiteral("F4Btn"));
    auto* ok = new QPushButton(text(ctx, 16023), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    auto* cancel = new QPushButton(text(ctx, 16024), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(f4, &QPushButton::clicked, this, &TQenAA3Form::deleteLine);
    connect(ok, &QPushButton::clicked, this, &TQenAA3Form::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // QDialog would otherwise let Enter press one of these buttons, as push buttons in a dialog
    // are auto-default.
    for (QPushButton* b : {f4, ok, cancel}) b->setAutoDefault(false);

    TotalLbl = new QLabel(this);
    TotalLbl->setObjectName(QStringLiteral("TotalLbl"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(text(ctx, 16021), this));
    bar->addWidget(TotalLbl);
    bar->addStretch();
    bar->addWidget(f4);
    bar->addWidget(ok);
    bar->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid);
    layout->addLayout(bar);
    resize(560, 320);

    accounts_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("ACCN"), QStringLiteral("ACC_NO"),
                                 QStringLiteral("NAME"), this);
    // Several accounts may be chosen at once.
    if (auto* view = accounts_->findChild<QTableView*>()) view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(&lines.lines(), &DataSet::rowChanged, this, [this] { recalcTotal(); });
    connect(&lines.lines(), &DataSet::layoutChanged, this, [this] { recalcTotal(); });
}

// The head is copied so that its side can be set from OwnerCode, whatever side the caller passed.
// The return value is the result of exec().
int TQenAA3Form::open(const OtherAccountsBill& head) {
    OtherAccountsBill bill = head;
    bill.side = OtherAccountsSideOfOwner(OwnerCode);
    // Filling the lines may signal many changes. While the flag is set recalcTotal() returns at
    // once, and a single call after the setup brings the label up to date.
    loading_ = true;
    lines_.show(bill);
    setWindowTitle(u'[' +
                   LookupName(ctx_, sharedTables(ctx_).table(QStringLiteral("CUST")), bill.party, QStringLiteral("SNM")) +
                   u']' + text(ctx_, 11012));
    // Exactly one amount column stays visible: AMT for a foreign-currency bill, AMTN otherwise.
    // recalcTotal() makes the same choice, so the total matches the column on screen.
    Grid->setColumnHidden(2, !bill.foreign());
    Grid->setColumnHidden(3, bill.foreign());
    // The comparison is with midnight of the bill date. For a bill of 10 May an account with
    // STOP_DD 10 May 00:00 is left out, while one stopped on 11 May is still offered.
    accounts_->condition = Sql(QStringLiteral("(CLS = '0') AND ((STOP_DD IS NULL) OR (STOP_DD > ?))"),
                               {QDateTime(bill.date, QTime(0, 0))});
    loading_ = false;
    recalcTotal();
    return exec();
}

// Sums the amount column of every line by row number, without moving the current record, so it can
// run in the middle of an edit. With no lines the label shows a formatted zero.
void TQenAA3Form::recalcTotal() {
    if (loading_) return;
    const bool foreign = lines_.bill().foreign();
    const int f = lines_.lines().fieldIndex(foreign ? QStringLiteral("AMT") : QStringLiteral("AMTN"));
    Decimal sum;
    for (int i = 0; i < lines_.lines().recordCount(); ++i) sum += Decimal::fromVariant(lines_.lines().rowValue(i, f));
    TotalLbl->setText(FormatWithDisplayFormat(sum, CurrencyEditFormat(ctx_, foreign ? QStringLiteral("AMT_WB") : QStringLiteral("AMT"))));
}

// Entering a cell is the moment to check the one just left: the account is tested only when the
// focus moves from ACC_NO to another field. A blank account, or one equal to accountOnEnter_,
// skips the test, so an old line can be passed through without a new lookup.
void TQenAA3Form::cellEntered(int row, const QString& field) {
    DataSet& ds = lines_.lines();
    if (accountField_ == u"ACC_NO" && field != u"ACC_NO") {
        const QString account = ds.asString(QStringLiteral("ACC_NO")).trimmed();
        if (!account.isEmpty() && account != accountOnEnter_ && !lines_.checkAccount(account)) {
            // Back to the account cell with the lookup.
            accountField_.clear();
            // The jump back waits for the event loop, because the grid is still in the middle of
            // its own cell change when this callback runs.
            QTimer::singleShot(0, this, [this] {
                Grid->setCurrentIndex(Grid->model()->index(lines_.lines().recNo(), 0));
                chooseAccount();
            });
            return;
        }
    }
    accountField_ = field;
    if (field == u"ACC_NO" && row >= 0) accountOnEnter_ = ds.asString(QStringLiteral("ACC_NO")).trimmed();
}

// Cancelling the lookup leaves the lines as they are. Otherwise the picked accounts go to
// OtherAccounts as one list.
void TQenAA3Form::chooseAccount() {
    const auto chosen = accounts_->choose();
    if (!chosen) return;
    // The chosen rows in list order; the current one alone when none is selected.
    QStringList picked;
    if (auto* view = accounts_->findChild<QTableView*>(); view && view->selectionModel()) {
        QModelIndexList rows = view->selectionModel()->selectedRows();
        // Qt does not promise selected rows in list order. Rows picked as 5, 2, 3 are handed over
        // as 2, 3, 5.
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        DataSet& found = accounts_->rows();
        const int f = found.fieldIndex(QStringLiteral("ACC_NO"));
        for (const QModelIndex& i : rows) picked << found.rowValue(i.row(), f).toString().trimmed();
    }
    // The account that choose() returned always takes part: if the selection does not contain it,
    // the selection is dropped and that account is used alone.
    if (!picked.contains(chosen->trimmed())) picked = QStringList{*chosen};
    lines_.setAccounts(picked);
}

void TQenAA3Form::deleteLine() { lines_.deleteCurrentLine(); }

void TQenAA3Form::confirm() {
    // A cell editor that has the focus hands its text to the line when it loses it.
    if (QWidget* editor = QApplication::focusWidget(); editor && editor != Grid && Grid->isAncestorOf(editor))
        editor->clearFocus();
    // When the lines are not accepted the dialog stays open and onLinesChanged is not called.
    if (!lines_.accept()) return;
    if (onLinesChanged) onLinesChanged();
    accept();
}

void TQenAA3Form::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F8:
        confirm();
        return;
    case Qt::Key_F4:
        deleteLine();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool TQenAA3Form::eventFilter(QObject* o, QEvent* e) {
    if (o == Grid && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // F9 in any other column is left to the grid.
        if (k->key() == Qt::Key_F9 && Grid->dataModel()->fieldAt(Grid->currentIndex().column()) == u"ACC_NO") {
            chooseAccount();
            return true;
        }
        // The keys are passed to the dialog's own handler and then reported as handled, so the
        // grid does not act on them too.
        if (k->key() == Qt::Key_F8 || k->key() == Qt::Key_F4) {
            keyPressEvent(k);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace qen
