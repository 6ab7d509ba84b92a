/*
 * Puts line edits, tool bar and grid around a SummaryReport, whose conditions readPanel fills. The
 * view decides through showPanel which edits are visible; in view 2 nothing but B_Condition's
 * visibility records whether the range or the areas are shown. The report calls back when its
 * layout or conditions change, and the form then renews columns, period label and edits. A double
 * click goes to openBillAt, which opens the bill of the row.
 */
#include "ledgers/ui/QenAG.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "common/Launching.h"
#include "common/ui/ReportPickers.h"

namespace qen {

TQenSummaryForm::TQenSummaryForm(CompanyContext& ctx, SummaryReport::Side side, QWidget* parent)
    : ReportForm(ctx, parent), report_(new SummaryReport(ctx, side, this)) {
    FormRcID = report_->formRcId();
    FormName = report_->rightsCode();
    setObjectName(side == SummaryReport::Side::Receivable ? QStringLiteral("TQenAGForm") : QStringLiteral("TQenBGForm"));
    setWindowTitle(LoadFormStr(10000));
    TFunctionButtons& frame = report_->frame();

    Lbl_Period = new QLabel(LoadFormStr(10001), this);
    B_DD = new MDateEdit(ctx, this);
    B_DD->setObjectName(QStringLiteral("B_DD"));
    Lbl_Tilde = new QLabel(QStringLiteral("~"), this);
    E_DD = new MDateEdit(ctx, this);
    E_DD->setObjectName(QStringLiteral("E_DD"));
    Lbl_Display = new QLabel(LoadFormStr(10003), this);
    B_Condition = new QLineEdit(this);
    B_Condition->setObjectName(QStringLiteral("B_Condition"));
    Lbl_Bridge = new QLabel(QStringLiteral("---"), this);
    E_Condition = new QLineEdit(this);
    E_Condition->setObjectName(QStringLiteral("E_Condition"));
    EditPRD_DSC = new QLineEdit(this);
    EditPRD_DSC->setObjectName(QStringLiteral("EditPRD_DSC"));
    EditAREA = new QLineEdit(this);
    EditAREA->setObjectName(QStringLiteral("EditAREA"));
    Btn = new QPushButton(QStringLiteral("..."), this);
    Btn->setObjectName(QStringLiteral("Btn"));
    Btn->setToolTip(LoadFormStr(16001));
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_Condition, E_Condition, EditPRD_DSC, EditAREA})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });
    // View 2 switches between the party range and the areas; both apply to a run.
    connect(Btn, &QPushButton::clicked, this, [this] {
        // No flag holds the choice: a visible range edit means the areas come next. Ctrl+1 also
        // arrives here while Btn is hidden, hence the test for view 2.
        if (report_->conditions.view == 2) showPanel(!B_Condition->isVisible());
    });
    auto* ctrl1 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
    ctrl1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(ctrl1, &QShortcut::activated, Btn, &QPushButton::click);

    setUpFrame(frame, LoadFormStr(10200));
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->attachParties(side == SummaryReport::Side::Receivable ? PartySide::Customers : PartySide::Suppliers,
                            {B_Condition, E_Condition}, LoadFormStr(10121), {LoadFormStr(10122), LoadFormStr(10051)},
                            QStringLiteral("SNM"));
    pickers_->attachCodeList(CodeKind::Salesman, EditPRD_DSC);
    pickers_->attachCodeList(CodeKind::Area, EditAREA);
    // Area codes of which none is known are cleared, the area list shown again.
    pickers_->checkCodeListOnLeaving(CodeKind::Area, EditAREA, [this] { showPanel(false); });
    pickers_->installDialogLookups();

    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { openBillAt(i.row(), i.column()); });

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Period, B_DD, Lbl_Tilde, E_DD, Lbl_Display, B_Condition, Lbl_Bridge,
                                                      E_Condition, EditPRD_DSC, EditAREA, Btn})
        panel->addWidget(w);
    panel->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(grid_, 1);

    report_->onLayoutChanged = [this] {
        bar_->applyColumns();
        Lbl_Period->setText(report_->periodLabel());
        // isVisible() is false for child widgets until the window is shown, so !shown_ makes the
        // range the start for view 2. Later the current choice is kept: with the areas open, all
        // three terms are false and showPanel(false) leaves them open.
        showPanel(report_->conditions.view != 2 || B_Condition->isVisible() || !shown_);
    };
    report_->onConditionsChanged = [this] {
        // Blocked because setText would set NeedRebuild through textChanged although the values
        // come from the report itself.
        const QSignalBlocker b1(B_DD), b2(E_DD), b3(B_Condition), b4(E_Condition);
        B_DD->setText(report_->conditions.periodFrom);
        E_DD->setText(report_->conditions.periodTo);
        // readPanel stores an empty party range in view 1, so writing it back would wipe the text
        // the hidden edits keep for the other views.
        if (report_->conditions.view != 1) {
            B_Condition->setText(report_->conditions.customerFrom);
            E_Condition->setText(report_->conditions.customerTo);
        }
    };

    // The user's settings of the current view come before the tables are built.
    frame.loadSettings();
}

TQenSummaryForm::~TQenSummaryForm() = default;

QSize TQenSummaryForm::sizeHint() const { return {1100, 680}; }

void TQenSummaryForm::firstShow() {
    // The report's tables and layout are set up before the base class takes its first-show step;
    // showPanel comes last so that view 2 opens on the party range.
    report_->show();
    ReportForm::firstShow();
    showPanel(true);
}

// The view's condition panel; in view 2 `range` chooses between the party range and the areas.
void TQenSummaryForm::showPanel(bool range) {
    const int view = report_->conditions.view;
    // View 0 has the range whatever the argument, view 1 does without it, and view 2 follows the
    // argument: with false, EditAREA and Btn are shown.
    const bool showRange = view == 0 || (view == 2 && range);
    B_Condition->setVisible(showRange);
    E_Condition->setVisible(showRange);
    Lbl_Bridge->setVisible(showRange);
    EditPRD_DSC->setVisible(view == 1);
    EditAREA->setVisible(view == 2 && !showRange);
    Btn->setVisible(view == 2);
    Lbl_Display->setText(showRange ? LoadFormStr(10003)
                         : view == 1 ? LoadFormStr(10004)
                                     : LoadFormResourceStr(ctx(), QStringLiteral("INVJF"), 10051));
}

void TQenSummaryForm::readPanel() {
    SummaryConditions& c = report_->conditions;
    c.periodFrom = B_DD->text().trimmed();
    c.periodTo = E_DD->text().trimmed();
    // Edits that do not belong to the view give empty texts, so a salesman list typed in view 1
    // does not limit view 0. View 2 reads range and areas together, visible or not: "C01" to "C20"
    // is still stored while the areas "N;S" are on screen.
    c.customerFrom = c.view == 1 ? QString() : B_Condition->text().trimmed();
    c.customerTo = c.view == 1 ? QString() : E_Condition->text().trimmed();
    c.salesmen = c.view == 1 ? EditPRD_DSC->text().trimmed() : QString();
    c.areas = c.view == 2 ? EditAREA->text().trimmed() : QString();
}

bool TQenSummaryForm::openBillAt(int row, int column) {
    // A double click in another column opens nothing and gives false.
    if (model_->fieldAt(column).toUpper() != u"BIL_NO") return false;
    const MMemTable& t = report_->frame().mainTable();
    if (row < 0 || row >= t.recordCount()) return false;
    // The grid's row number indexes the result table directly, so the grid has to show the rows in
    // the table's order. BIL_ID is found by field name and needs no column of its own in the grid.
    return RunMenuProgram(ctx(), t.rowValue(row, t.fieldIndex(QStringLiteral("BIL_ID"))).toString(),
                          t.rowValue(row, t.fieldIndex(QStringLiteral("BIL_NO"))).toString());
}

}  // namespace qen
