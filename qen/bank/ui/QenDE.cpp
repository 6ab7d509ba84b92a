/*
 * Windows for two account movement reports, a detail and a summary, on a shared base that owns the
 * date range and account fields. Typing in a field only marks the report's frame for rebuild;
 * readPanel() copies the trimmed text into the report's conditions, and showPanel() copies them
 * back when the report signals a change. A double click first moves the main table to the clicked
 * row, then lets the report work out what to open. The detail can also be handed a parameter from
 * outside, which arms a run that waits until the window has been shown.
 */
#include "bank/ui/QenDE.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "ReportGraphView.h"
#include "WindowMessages.h"
#include "common/Launching.h"
#include "common/ui/ReportPickers.h"

namespace qen {

namespace {
// The amount view of the detail, kept in the host's settings under the window's section.
QSettings hostIni() { return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Qen"), QStringLiteral("qenhost")); }
}  // namespace

TQenMovementForm::TQenMovementForm(CompanyContext& ctx, AccountMovementReport* report, QWidget* parent)
    : ReportForm(ctx, parent), base_(report) {
    FormRcID = report->formRcId();
    FormName = report->frame().ProgramCode;
    setWindowTitle(LoadFormStr(10000));
    TFunctionButtons& frame = report->frame();
    MDateEdit1 = new MDateEdit(ctx, this);
    MDateEdit1->setObjectName(QStringLiteral("MDateEdit1"));
    MDateEdit2 = new MDateEdit(ctx, this);
    MDateEdit2->setObjectName(QStringLiteral("MDateEdit2"));
    BaccEdit = new QLineEdit(this);
    BaccEdit->setObjectName(QStringLiteral("BaccEdit"));
    // The casts give the braced list a single element type, which the loop needs because two of
    // the fields are MDateEdit.
    for (QLineEdit* e : {static_cast<QLineEdit*>(MDateEdit1), static_cast<QLineEdit*>(MDateEdit2), BaccEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { base_->frame().NeedRebuild = true; });

    setUpFrame(frame, LoadFormStr(10100));
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->attachCodeList(CodeKind::BankAccount, BaccEdit);
    pickers_->installDialogLookups();
    // Several departments only while the mode shows the listed ones.
    bar_->dialogButtons.insert(QStringLiteral("BTNDEP"), [this](DialogControl& dep) {
        // The department text stays as it is while a report is running, and also when the picker
        // returns nothing.
        if (base_->frame().running()) return;
        const DialogControl* mode = base_->frame().dialogControl(QStringLiteral("COMBO_DEP"));
        if (const auto picked = PickCodeList(base_->ctx(), CodeKind::Department, dep.text, !mode || mode->itemIndex == 0))
            dep.text = *picked;
    });


    base_->onConditionsChanged = [this] { showPanel(); };
}

// The returned layout has no parent yet, so the caller must add it to the window's layout. It
// places the one set of fields, so call it once per window.
QHBoxLayout* TQenMovementForm::makePanel() {
    auto* panel = new QHBoxLayout;
    panel->addWidget(new QLabel(LoadFormStr(10001), this));
    panel->addWidget(MDateEdit1);
    panel->addWidget(new QLabel(QStringLiteral("~"), this));
    panel->addWidget(MDateEdit2);
    panel->addWidget(new QLabel(LoadFormStr(10002), this));
    panel->addWidget(BaccEdit, 1);
    return panel;
}

// The sizes are weights that the splitter scales to the real height: {380, 280} gives the grid
// about 58 percent, as long as the graph keeps its minimum height.
void TQenMovementForm::layOutWithGraph(QWidget* graph, int graphHeight, const QList<int>& sizes) {
    QHBoxLayout* panel = makePanel();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grid_);
    split->addWidget(graph);
    graph->setMinimumHeight(graphHeight);
    split->setSizes(sizes);
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(split, 1);
    base_->frame().loadSettings();
}

void TQenMovementForm::readPanel() {
    base_->conditions.from = MDateEdit1->text().trimmed();
    base_->conditions.to = MDateEdit2->text().trimmed();
    base_->conditions.accounts = BaccEdit->text().trimmed();
}

void TQenMovementForm::showPanel() {
    // Without the blockers each setText() would emit textChanged and set NeedRebuild, as if the
    // user had edited the conditions.
    const QSignalBlocker b1(MDateEdit1), b2(MDateEdit2), b3(BaccEdit);
    MDateEdit1->setText(base_->conditions.from);
    MDateEdit2->setText(base_->conditions.to);
    BaccEdit->setText(base_->conditions.accounts);
}

// ---------------------------------------------------------------- the detail

TQenDeForm::TQenDeForm(CompanyContext& ctx, QWidget* parent)
    : TQenMovementForm(ctx, new AccountMovementDetail(ctx), parent), report_(static_cast<AccountMovementDetail*>(base_)) {
    // report_ and base_ point to the same object; with the window as its parent, Qt deletes it
    // along with the window.
    report_->setParent(this);
    setObjectName(QStringLiteral("TQenDeForm"));
    Amt_Btn = new QPushButton(LoadFormStr(10040), this);
    Amt_Btn->setObjectName(QStringLiteral("Amt_Btn"));
    Amt_Btn->setCheckable(true);
    connect(Amt_Btn, &QPushButton::clicked, this, [this] {
        // A checkable button has already flipped itself when clicked arrives, so its state and
        // caption are set again below from the view the report now holds.
        report_->setAmountView(report_->amountView == 0 ? 1 : 0);
        const QSignalBlocker block(Amt_Btn);
        Amt_Btn->setChecked(report_->amountView == 1);
        Amt_Btn->setText(LoadFormStr(report_->amountView == 1 ? 10041 : 10040));
        bar_->applyColumns();
    });
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid() || report_->frame().running()) return;
        // The grid row serves directly as the record number. It must be set before drillTarget(),
        // which receives only the field name of the clicked column.
        report_->frame().mainTable().setRecNo(i.row());
        lastOpened = report_->drillTarget(model_->fieldAt(i.column()));
        if (lastOpened) RunMenuProgram(report_->ctx(), lastOpened->first, lastOpened->second);
    });

    QHBoxLayout* panel = makePanel();
    panel->addWidget(Amt_Btn);
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(grid_, 1);

    report_->show();
    report_->frame().loadSettings();
}

void TQenDeForm::firstShow() {
    // Any stored value other than 1 falls back to view 0, so a 7 in the settings reads as 0.
    report_->amountView = hostIni().value(QStringLiteral("QENDE/Amtn_D"), 0).toInt() == 1 ? 1 : 0;
    Amt_Btn->setChecked(report_->amountView == 1);
    Amt_Btn->setText(LoadFormStr(report_->amountView == 1 ? 10041 : 10040));
    report_->setAmountView(report_->amountView);
    ReportForm::firstShow();
    // A parameter that arrived before the window was shown is run here.
    if (runArmed_) runOnce();
}

void TQenDeForm::closeEvent(QCloseEvent* e) {
    ReportForm::closeEvent(e);
    // The base class may refuse the close, so the view is stored only once the event is still
    // accepted after its handling.
    if (e->isAccepted()) hostIni().setValue(QStringLiteral("QENDE/Amtn_D"), report_->amountView);
}

void TQenDeForm::windowMessage(int message, const QString& text, int) {
    if (message != WM_OPENWITHPARAM) return;
    // A parameter the report does not take also disarms a run still waiting from an earlier
    // message.
    runArmed_ = report_->takeParam(text);
    if (runArmed_ && shown_) runOnce();
}

void TQenDeForm::runOnce() {
    // F8 to the frame once the window has been painted, with the conditions handed over.
    runArmed_ = false;
    // The event must come from new because postEvent() takes ownership of it; the key is handled
    // only after control returns to the event loop.
    QCoreApplication::postEvent(bar_, new QKeyEvent(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier));
}

// ---------------------------------------------------------------- the summary

TQenDgForm::TQenDgForm(CompanyContext& ctx, QWidget* parent)
    : TQenMovementForm(ctx, new AccountMovementSummary(ctx), parent), report_(static_cast<AccountMovementSummary*>(base_)) {
    report_->setParent(this);
    setObjectName(QStringLiteral("TQenDgForm"));
    graph_ = new ReportGraphView(report_->frame().graphTable(), this);
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid() || report_->frame().running()) return;
        report_->frame().mainTable().setRecNo(i.row());
        const QString param = report_->detailParam();
        // An empty parameter means there is no detail to open for this row.
        if (!param.isEmpty()) RunDllProgram(QStringLiteral("QenDE"), param);
    });
    // The graph is redrawn after each finished run, whatever result the signal carries; with
    // graph_ as context, the connection ends when the graph is destroyed.
    connect(&report_->frame(), &TFunctionButtons::runFinished, graph_, [this](int) { graph_->refresh(); });

    layOutWithGraph(graph_, 240, {380, 280});
}

void TQenDgForm::firstShow() {
    report_->show();
    ReportForm::firstShow();
    graph_->refresh();
}

}  // namespace qen
