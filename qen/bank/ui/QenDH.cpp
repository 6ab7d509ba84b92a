/*
 * Lets the user reconcile a bank account: one window stacks a worksheet grid and a statement grid
 * in the same place, and a small dialog lists, names and removes saved worksheets. The
 * BankReconciliation object holds the data; readPanel copies the panel into it before a statement
 * is built or a worksheet saved, loaded or extended, and the report calls back to refill the panel
 * and the worksheet columns. switchView is the one place that changes the grid shown. The amount
 * view and the merge box are kept in the host's settings between sessions.
 */
#include "bank/ui/QenDH.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "common/Formats.h"
#include "common/Launching.h"
#include "earlier/ReportOptions.h"
#include "earlier/ui/ReportOptionControls.h"

namespace qen {

namespace {
// The amount view, kept in the host's settings under the window's section.
QSettings hostSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Qen"), QStringLiteral("qenhost")); }
}  // namespace

// ---------------------------------------------------------------- the saved worksheets dialog

TQendh1Form::TQendh1Form(BankReconciliation& reconciliation, QWidget* parent) : QDialog(parent), rec_(reconciliation) {
    setObjectName(QStringLiteral("TQendh1Form"));
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setModel(new QStandardItemModel(this));
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setMaxLength(20);
    OkBtn = new QPushButton(rec_.text(10056), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn = new QPushButton(rec_.text(10057), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    ClearBtn = new QPushButton(rec_.text(10055), this);
    ClearBtn->setObjectName(QStringLiteral("ClearBtn"));
    // list() fills rows and the model in the same order, so a view row indexes rows directly;
    // turning on sorting in the grid would break that.
    connect(grid, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && i.row() < rows.size()) NameEdit->setText(rows[i.row()].name);
    });
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Removal goes by the name in the edit, typed or taken from a clicked row, and the listing is
    // read again only when the removal succeeds.
    connect(ClearBtn, &QPushButton::clicked, this, [this] {
        if (rows.isEmpty()) return;
        if (rec_.removeSavedWorksheet(NameEdit->text())) list();
    });
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel(rec_.text(10062), this));
    name->addWidget(NameEdit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ClearBtn);
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto* v = new QVBoxLayout(this);
    v->addWidget(grid, 1);
    v->addLayout(name);
    v->addLayout(buttons);
    resize(480, 320);
}

void TQendh1Form::list() {
    rows = rec_.savedWorksheets(account_);
    auto* model = static_cast<QStandardItemModel*>(grid->model());
    model->clear();
    model->setHorizontalHeaderLabels({rec_.text(10062), rec_.text(10063), rec_.text(10064), rec_.text(10065)});
    for (const SavedWorksheet& w : rows)
        model->appendRow({new QStandardItem(w.name), new QStandardItem(w.account),
                          new QStandardItem(R_ChinaToTWData(rec_.ctx(), w.from)), new QStandardItem(R_ChinaToTWData(rec_.ctx(), w.to))});
    grid->setColumnWidth(0, 120);
    for (int c = 1; c < 4; ++c) grid->setColumnWidth(c, 100);
}

// Runs the dialog modally and returns the trimmed name. An accepted but blank name comes back as
// an empty string, which is not the same as the nullopt of a cancel. account_ is kept so that a
// removal inside the dialog lists the same account again.
std::optional<QString> TQendh1Form::choose(const QString& caption, const QString& account, const QString& proposed) {
    setWindowTitle(caption);
    account_ = account;
    list();
    NameEdit->setText(proposed);
    if (exec() != QDialog::Accepted) return std::nullopt;
    return NameEdit->text().trimmed();
}

void TQendh1Form::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F8) {
        OkBtn->click();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        CancelBtn->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------- the window

TQenDhForm::TQenDhForm(CompanyContext& ctx, QWidget* parent) : ReportForm(ctx, parent), report_(new BankReconciliation(ctx, this)) {
    FormRcID = QStringLiteral("QENDH");
    FormName = QStringLiteral("UDG");
    setObjectName(QStringLiteral("TQenDhForm"));
    setWindowTitle(LoadFormStr(10000));
    TFunctionButtons& frame = report_->frame();
    MDateEdit1 = new MDateEdit(ctx, this);
    MDateEdit1->setObjectName(QStringLiteral("MDateEdit1"));
    MDateEdit2 = new MDateEdit(ctx, this);
    MDateEdit2->setObjectName(QStringLiteral("MDateEdit2"));
    BaccEdit = new QLineEdit(this);
    BaccEdit->setObjectName(QStringLiteral("BaccEdit"));
    BaccEdit->setMaxLength(20);
    PreLessAmt = new MCurrencyEdit(this);
    PreLessAmt->setObjectName(QStringLiteral("PreLessAmt"));
    PreLessAmt->setDisplayFormat(CurrencyEditFormat(ctx, QStringLiteral("AMT")));
    Amt_Btn = new QPushButton(LoadFormStr(10040), this);
    Amt_Btn->setObjectName(QStringLiteral("Amt_Btn"));
    Amt_Btn->setCheckable(true);
    QPushButton** buttons[] = {&MBtn0, &MBtn1, &MBtn2, &MBtn3, &MBtn4};
    // The array holds the addresses of the members, so the loop fills the fields themselves: i = 2
    // creates MBtn2 with caption 10052 and object name MBtn2.
    for (int i = 0; i < 5; ++i) {
        *buttons[i] = new QPushButton(LoadFormStr(10050 + i), this);
        (*buttons[i])->setObjectName(QStringLiteral("MBtn%1").arg(i));
    }
    // A change of period or account marks the report as needing a rebuild. showPanel blocks these
    // signals, because the text it writes back comes from the report and must not set the mark.
    for (QLineEdit* e : {static_cast<QLineEdit*>(MDateEdit1), static_cast<QLineEdit*>(MDateEdit2), BaccEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });

    Bacc_Win = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("BACC"), QStringLiteral("BACC_NO"), QStringLiteral("NAME"), this);
    Bacc_Win->setObjectName(QStringLiteral("Bacc_Win"));
    Bacc_Win->condition = Sql(QStringLiteral("BACC_TYPE = '1'"));
    Bacc_Win->caption = LoadFormStr(14006);
    Bacc_Win->columnCaptions = {LoadFormStr(12001), LoadFormStr(14007)};
    Bacc_Win->attachTo(BaccEdit);
    // Leaving the account: it must be a bank account.
    connect(BaccEdit, &QLineEdit::editingFinished, this, [this] {
        // isModified is true only after typing by the user, since setText clears it, so passing
        // through an untouched field checks nothing. The flag is cleared before the check, so the
        // signal coming again meanwhile does not start a second one.
        if (report_->frame().running() || !BaccEdit->isModified()) return;
        BaccEdit->setModified(false);
        report_->conditions.account = BaccEdit->text().trimmed();
        if (!report_->checkAccount()) {
            BaccEdit->setFocus();
            BaccEdit->selectAll();
        }
    });
    connect(PreLessAmt, &QLineEdit::editingFinished, this, [this] { report_->setEnteredBalance(PreLessAmt->value()); });

    setUpFrame(frame, LoadFormStr(10101));
    BBDBGrid = grid_;

    PreDBGrid = new QTableView(this);
    PreDBGrid->setObjectName(QStringLiteral("PreDBGrid"));
    PreDBGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    PreDBGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    worksheetModel_ = new DataSetModel(&report_->worksheet(), this);
    worksheetModel_->cellReadOnly = [this](int row, const QString& field) { return !report_->cellEditable(row, field); };
    PreDBGrid->setModel(worksheetModel_);
    PreDBGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    connect(PreDBGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && worksheetModel_->fieldAt(i.column()) == u"CHECK1") report_->toggleTick(i.row());
    });
    connect(BBDBGrid, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid() || report_->frame().running()) return;
        // drillTarget receives only a field name, so the statement must stand on the clicked row
        // first. lastOpened becomes empty when the cell leads nowhere.
        report_->statement().setRecNo(i.row());
        lastOpened = report_->drillTarget(model_->fieldAt(i.column()));
        if (lastOpened) RunMenuProgram(report_->ctx(), lastOpened->first, lastOpened->second);
    });
    grids_ = new QStackedWidget(this);
    grids_->addWidget(PreDBGrid);
    grids_->addWidget(BBDBGrid);

    connect(Amt_Btn, &QPushButton::clicked, this, [this] {
        // The order matters: the typed balance is stored while the old amount view still holds,
        // then the view flips, and then the balance is read back for the new view. The button's
        // checked state and caption are taken from amountView, not from the toggle Qt has already
        // made on the click.
        report_->setEnteredBalance(PreLessAmt->value());
        report_->setAmountView(report_->amountView == 0 ? 1 : 0);
        const QSignalBlocker block(Amt_Btn);
        Amt_Btn->setChecked(report_->amountView == 1);
        Amt_Btn->setText(LoadFormStr(report_->amountView == 1 ? 10041 : 10040));
        PreLessAmt->setValue(report_->enteredBalance());
        bar_->applyColumns();
    });
    connect(MBtn0, &QPushButton::clicked, this, &TQenDhForm::switchView);
    connect(MBtn1, &QPushButton::clicked, this, &TQenDhForm::saveWorksheet);
    connect(MBtn2, &QPushButton::clicked, this, &TQenDhForm::loadWorksheet);
    connect(MBtn3, &QPushButton::clicked, this, [this] {
        readPanel();
        report_->addBankItem();
        // The new item is taken to be the last record: with 12 records after the addition the
        // cursor goes to row 11. A negative result of columnOf for BB_DD falls back to column 0.
        const int row = report_->worksheet().recordCount() - 1;
        PreDBGrid->setTabKeyNavigation(true);
        PreDBGrid->setCurrentIndex(worksheetModel_->index(row, std::max(worksheetModel_->columnOf(QStringLiteral("BB_DD")), 0)));
        PreDBGrid->setFocus();
    });
    connect(MBtn4, &QPushButton::clicked, this, [this] {
        // deleteBankItem takes no row, so the worksheet is first moved to the grid's current one;
        // without a current cell the dataset's own position stands.
        const QModelIndex i = PreDBGrid->currentIndex();
        if (i.isValid()) report_->worksheet().setRecNo(i.row());
        report_->deleteBankItem();
    });

    auto* panel = new QHBoxLayout;
    panel->addWidget(new QLabel(LoadFormStr(11001), this));
    panel->addWidget(MDateEdit1);
    panel->addWidget(new QLabel(QStringLiteral("~"), this));
    panel->addWidget(MDateEdit2);
    panel->addWidget(new QLabel(LoadFormStr(12001), this));
    panel->addWidget(BaccEdit);
    panel->addWidget(new QLabel(LoadFormStr(10200), this));
    panel->addWidget(PreLessAmt);
    panel->addWidget(Amt_Btn);
    // The box can be null, so the uses of CHKBB_NO are guarded. The saved choice goes into the
    // conditions here, and showPanel carries it to the box.
    if ((CHKBB_NO = earlier::AddMergeDocumentsBox(ctx, *panel, this)))
        report_->conditions.mergeDocuments =
            earlier::MergeDocumentsFromSaved(hostSettings().value(QStringLiteral("QENDH/CHKBB_NO")).toString());
    auto* actions = new QHBoxLayout;
    for (QPushButton* b : {MBtn0, MBtn1, MBtn2, MBtn3, MBtn4}) actions->addWidget(b);
    actions->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addLayout(actions);
    v->addWidget(grids_, 1);

    report_->onConditionsChanged = [this] { showPanel(); };
    report_->onLayoutChanged = [this] { applyWorksheetColumns(); };
    // Print, preview and export read the balance as typed.
    frame.OnClick = [this, previous = frame.OnClick](int button) {
        // previous was captured before the assignment replaced OnClick, so the earlier handler
        // still runs, now after the panel has been read.
        readPanel();
        if (previous) previous(button);
    };
}

void TQenDhForm::firstShow() {
    // The view is restored before the report is shown, and a saved value other than 1 falls back
    // to 0. setChecked does not emit clicked, so the button's handler does not run and the caption
    // is set by hand.
    report_->amountView = hostSettings().value(QStringLiteral("QENDH/Amtn_D"), 0).toInt() == 1 ? 1 : 0;
    Amt_Btn->setChecked(report_->amountView == 1);
    Amt_Btn->setText(LoadFormStr(report_->amountView == 1 ? 10041 : 10040));
    report_->show();
    ReportForm::firstShow();
    applyWorksheetColumns();
}

// With the statement shown, switchView goes back to the worksheet, since toStatement needs the
// statement hidden.
void TQenDhForm::afterRun(int) {
    // A run always shows its worksheet.
    if (statementShown()) switchView();
    applyWorksheetColumns();
}

void TQenDhForm::closeEvent(QCloseEvent* e) {
    // The base class decides first whether the window may close; a refused close saves nothing.
    // shown_ keeps a window that was never shown from overwriting the saved amount view, which is
    // read only in firstShow.
    ReportForm::closeEvent(e);
    if (shown_ && e->isAccepted()) hostSettings().setValue(QStringLiteral("QENDH/Amtn_D"), report_->amountView);
    if (CHKBB_NO && e->isAccepted())
        hostSettings().setValue(QStringLiteral("QENDH/CHKBB_NO"), earlier::MergeDocumentsToSaved(CHKBB_NO->isChecked()));
}

void TQenDhForm::readPanel() {
    ReconciliationConditions& c = report_->conditions;
    c.from = MDateEdit1->text().trimmed();
    c.to = MDateEdit2->text().trimmed();
    c.account = BaccEdit->text().trimmed();
    report_->setEnteredBalance(PreLessAmt->value());
    if (CHKBB_NO) c.mergeDocuments = CHKBB_NO->isChecked();
}

void TQenDhForm::showPanel() {
    const QSignalBlocker b1(MDateEdit1), b2(MDateEdit2), b3(BaccEdit), b4(PreLessAmt);
    MDateEdit1->setText(report_->conditions.from);
    MDateEdit2->setText(report_->conditions.to);
    BaccEdit->setText(report_->conditions.account);
    PreLessAmt->setValue(report_->enteredBalance());
    if (CHKBB_NO) CHKBB_NO->setChecked(report_->conditions.mergeDocuments);
}

void TQenDhForm::applyWorksheetColumns() {
    worksheetModel_->setColumns(report_->worksheetColumns());
    for (int c = 0; c < worksheetModel_->columnCount(); ++c) {
        const int f = report_->worksheet().fieldIndex(worksheetModel_->fieldAt(c));
        // Widths count nine pixels a character with a floor of four: a display width of 10 gives
        // 90 pixels and one of 2 gives 36. A column with no matching worksheet field keeps its
        // width.
        if (f >= 0) PreDBGrid->setColumnWidth(c, std::max(report_->worksheet().fieldDefs().at(f).displayWidth, 4) * 9);
    }
}

bool TQenDhForm::statementShown() const { return grids_->currentWidget() == BBDBGrid; }

void TQenDhForm::switchView() {
    const bool toStatement = !statementShown() && !report_->worksheet().isEmpty();
    if (toStatement) {
        // The statement is rebuilt on each switch to it, after the panel is read, so it takes in
        // the period, account and balance as they stand now.
        readPanel();
        report_->buildStatement();
        bar_->applyColumns();
    }
    grids_->setCurrentWidget(toStatement ? BBDBGrid : PreDBGrid);
    for (QPushButton* b : {MBtn1, MBtn2, MBtn3, MBtn4}) b->setVisible(!toStatement);
    // The statement cannot be queried: a run starts from the worksheet.
    QList<int> visible = report_->frame().visibleButtons();
    // Removing the button before putting it back keeps it from appearing twice when the switch
    // ends on the worksheet it started from, as happens with an empty worksheet.
    visible.removeAll(fbRun);
    if (!toStatement) visible.prepend(fbRun);
    report_->frame().setVisibleButtons(visible);
}

TQendh1Form& TQenDhForm::savedDialog() {
    if (!saved_) saved_ = new TQendh1Form(*report_, this);
    return *saved_;
}

void TQenDhForm::saveWorksheet() {
    readPanel();
    if (report_->worksheet().isEmpty()) {
        report_->saveWorksheet({});  // tells the clerk
        return;
    }
    const auto name = savedDialog().choose(LoadFormStr(10072), report_->conditions.account, report_->proposedSaveName());
    if (name) report_->saveWorksheet(*name);
}

void TQenDhForm::loadWorksheet() {
    readPanel();
    const QVector<SavedWorksheet> listing = report_->savedWorksheets(report_->conditions.account);
    const auto name = savedDialog().choose(LoadFormStr(10073), report_->conditions.account,
                                           listing.isEmpty() ? QString() : listing.last().name);
    if (!name) return;
    // Only a successful load leaves the statement view, because the statement shown was built
    // before the load.
    if (report_->loadWorksheet(*name) && statementShown()) switchView();
}

}  // namespace qen
