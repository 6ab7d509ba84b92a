/*
 * Builds the statistics window for one side of the ledger and carries the conditions between the
 * panel's edits and the StatisticsReport. The constructor connects the widgets first and loads the
 * saved settings last, when the handlers are in place. readPanel copies the edits into the
 * conditions and writePanel copies them back; both choose by the report's current view, since
 * party and category ranges share one pair of edits. showPanel decides what is visible, with
 * rangeShown_ choosing between the two faces of the area view.
 */
#include "statistics/ui/QenAH.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "ReportGraphView.h"
#include "common/ui/ReportPickers.h"

namespace qen {

TQenStatisticsForm::TQenStatisticsForm(CompanyContext& ctx, StatisticsSide side, QWidget* parent)
    : ReportForm(ctx, parent), report_(new StatisticsReport(ctx, side, this)) {
    const bool ar = side == StatisticsSide::Receivable;
    FormRcID = report_->formRcId();
    FormName = report_->rightsCode();
    setObjectName(ar ? QStringLiteral("TQenAHForm") : QStringLiteral("TQenBHForm"));
    setWindowTitle(report_->windowCaption());
    TFunctionButtons& frame = report_->frame();

    MPanel2 = new QWidget(this);
    MPanel2->setObjectName(QStringLiteral("MPanel2"));
    Lbl_Period = new QLabel(report_->periodLabel(), MPanel2);
    B_DD = new MDateEdit(ctx, MPanel2);
    B_DD->setObjectName(QStringLiteral("B_DD"));
    E_DD = new MDateEdit(ctx, MPanel2);
    E_DD->setObjectName(QStringLiteral("E_DD"));
    Lbl_Display = new QLabel(LoadFormStr(10003), MPanel2);
    B_Condition = new QLineEdit(MPanel2);
    B_Condition->setObjectName(QStringLiteral("B_Condition"));
    Lbl_Bridge = new QLabel(QStringLiteral("---"), MPanel2);
    E_Condition = new QLineEdit(MPanel2);
    E_Condition->setObjectName(QStringLiteral("E_Condition"));
    EditPRD_DSC = new QLineEdit(MPanel2);
    EditPRD_DSC->setObjectName(QStringLiteral("EditPRD_DSC"));
    EditAREA = new QLineEdit(MPanel2);
    EditAREA->setObjectName(QStringLiteral("EditAREA"));
    Btn = new QPushButton(QStringLiteral("..."), MPanel2);
    Btn->setObjectName(QStringLiteral("Btn"));
    Btn->setToolTip(LoadFormStr(16001));
    // A setText from code marks the frame for a rebuild just as typing does, which is why
    // writePanel blocks the signals of the edits it fills.
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_Condition, E_Condition, EditPRD_DSC, EditAREA})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });
    // The area view switches between the party range and the areas; both apply to a run.
    connect(Btn, &QPushButton::clicked, this, [this] {
        // Ctrl+1 clicks Btn through QPushButton::click, which also works on a hidden button, so
        // the views without a switch have to be turned away here.
        if (!report_->areaView()) return;
        rangeShown_ = !rangeShown_;
        showPanel();
    });
    auto* ctrl1 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
    ctrl1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(ctrl1, &QShortcut::activated, Btn, &QPushButton::click);
    // A double click on the panel turns the flag the receivable ledger is handed.
    if (ar) MPanel2->installEventFilter(this);

    setUpFrame(frame, LoadFormStr(10200));
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->attachParties(ar ? PartySide::Customers : PartySide::Suppliers, {B_Condition, E_Condition}, LoadFormStr(10121),
                            {LoadFormStr(10122), LoadFormStr(10051)}, QStringLiteral("SNM"));
    pickers_->attachCodeList(CodeKind::Salesman, EditPRD_DSC);
    pickers_->attachCodeList(CodeKind::Area, EditAREA);
    pickers_->checkCodeListOnLeaving(CodeKind::Salesman, EditPRD_DSC, [this] { showPanel(); });
    pickers_->checkCodeListOnLeaving(CodeKind::Area, EditAREA, [this] {
        rangeShown_ = false;
        showPanel();
    });
    pickers_->installDialogLookups();
    if (ar) {
        // The category view looks its range up in the middle categories (before the parties).
        categories_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("INDX"), QStringLiteral("IDX_NO"), QStringLiteral("NAME"), this);
        categories_->setObjectName(QStringLiteral("IDX1_QWIN"));
        categories_->caption = LoadFormStr(10005);
        categories_->columnCaptions = {LoadFormResourceStr(ctx, QStringLiteral("QENAE"), 15001),
                                       LoadFormResourceStr(ctx, QStringLiteral("QENAE"), 15002)};
        // Qt calls the filter installed last first. Installing these after the pickers are
        // attached lets eventFilter take F9 and double clicks in the category view before a party
        // lookup set up earlier.
        B_Condition->installEventFilter(this);
        E_Condition->installEventFilter(this);
    }

    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { report_->drillOut(i.row()); });
    graph_ = new ReportGraphView(frame.graphTable(), this);

    auto* panel = new QHBoxLayout(MPanel2);
    panel->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Period, B_DD, new QLabel(QStringLiteral("~"), MPanel2), E_DD, Lbl_Display,
                                                      B_Condition, Lbl_Bridge, E_Condition, EditPRD_DSC, EditAREA, Btn})
        panel->addWidget(w);
    panel->addStretch();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grid_);
    split->addWidget(graph_);
    graph_->setMinimumHeight(220);
    split->setSizes({380, 280});
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addWidget(MPanel2);
    v->addWidget(split, 1);

    report_->onLayoutChanged = [this] {
        // A layout change before the window is shown is passed over; firstShow writes the panel
        // itself.
        if (!shown_) return;
        bar_->applyColumns();
        graph_->refresh();
        Lbl_Period->setText(report_->periodLabel());
        showPanel();
    };
    report_->onConditionsChanged = [this] { writePanel(); };
    connect(&frame, &TFunctionButtons::typeChanged, this, [this](int) {
        setWindowTitle(report_->windowCaption());
        // The area view opens on its area list.
        rangeShown_ = false;
        // The same two edits hold parties in one view and categories in another, so their text is
        // replaced by the new view's own range.
        writePanel();
    });

    // The user's settings of the current view come before the tables are built.
    frame.loadSettings();
}

TQenStatisticsForm::~TQenStatisticsForm() = default;

QSize TQenStatisticsForm::sizeHint() const { return {1100, 720}; }

void TQenStatisticsForm::firstShow() {
    ReportForm::firstShow();
    // The report runs only when the clerk asks for it.
    report_->show();
    setWindowTitle(report_->windowCaption());
    writePanel();
}

void TQenStatisticsForm::afterRun(int result) {
    ReportForm::afterRun(result);
    graph_->refresh();
}

bool TQenStatisticsForm::eventFilter(QObject* o, QEvent* e) {
    if (o == MPanel2 && e->type() == QEvent::MouseButtonDblClick) {
        report_->conditions.panelFlag = !report_->conditions.panelFlag;
        return true;
    }
    auto* edit = qobject_cast<QLineEdit*>(o);
    const bool f9 = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9;
    // categories_ is null on the payable side, which ends the test there. For an object that is no
    // line edit, edit is null and matches neither field, as both exist before the filter is
    // installed.
    if (categories_ && report_->categoryView() && (edit == B_Condition || edit == E_Condition) &&
        (f9 || e->type() == QEvent::MouseButtonDblClick)) {
        // During a run no lookup opens, but the event is still swallowed, so it does not go on to
        // the edit. When choose() brings nothing back, the edit keeps its text.
        if (!report_->frame().running())
            if (const auto chosen = categories_->choose()) edit->setText(*chosen);
        return true;
    }
    return MForm::eventFilter(o, e);
}

// The view's condition panel; the area view shows its party range or its areas.
void TQenStatisticsForm::showPanel() {
    const StatisticsReport& r = *report_;
    const int view = r.conditions.view;
    const bool area = r.areaView();
    // With rangeShown_ set, the area view counts as a range view: the party edits show and
    // EditAREA is hidden. With it clear, EditAREA takes their place.
    const bool range = view == 0 || view == 2 || r.categoryView() || (area && rangeShown_);
    for (QWidget* w : std::initializer_list<QWidget*>{B_Condition, Lbl_Bridge, E_Condition}) w->setVisible(range);
    EditPRD_DSC->setVisible(view == 1);
    EditAREA->setVisible(area && !range);
    Btn->setVisible(area);
    // The category view also has range true, so it must be tested first or it would get the
    // caption of the party range.
    Lbl_Display->setText(r.categoryView() ? LoadFormStr(10005)
                         : range           ? LoadFormStr(10003)
                         : view == 1       ? LoadFormStr(10004)
                                           : LoadFormResourceStr(ctx(), QStringLiteral("INVJF"), 10051));
}

void TQenStatisticsForm::readPanel() {
    StatisticsConditions& c = report_->conditions;
    c.periodFrom = B_DD->text();
    c.periodTo = E_DD->text();
    const QString a = B_Condition->text().trimmed(), b = E_Condition->text().trimmed();
    // Conditions foreign to the view are emptied, so text left over from another view does not
    // narrow this run. With A and C typed where only categoryView() holds, categoryFrom and
    // categoryTo become A and C and the party range is empty.
    c.rangeFrom = report_->partyRangeView() ? a : QString();
    c.rangeTo = report_->partyRangeView() ? b : QString();
    c.categoryFrom = report_->categoryView() ? a : QString();
    c.categoryTo = report_->categoryView() ? b : QString();
    c.salesmen = c.view == 1 ? EditPRD_DSC->text().trimmed() : QString();
    // rangeShown_ is not asked: in the area view the list counts even while the panel shows the
    // party range.
    c.areas = report_->areaView() ? EditAREA->text().trimmed() : QString();
}

void TQenStatisticsForm::writePanel() {
    const StatisticsConditions& c = report_->conditions;
    // Copying conditions into the edits is no change by the user; without the blockers textChanged
    // would set NeedRebuild. They hold until the function returns.
    const QSignalBlocker b1(B_DD), b2(E_DD), b3(B_Condition), b4(E_Condition);
    // An empty period leaves the dates on screen as they are instead of clearing them.
    if (!c.periodFrom.isEmpty()) B_DD->setText(c.periodFrom);
    if (!c.periodTo.isEmpty()) E_DD->setText(c.periodTo);
    // A view with neither range leaves both edits as they were.
    if (report_->categoryView()) {
        B_Condition->setText(c.categoryFrom);
        E_Condition->setText(c.categoryTo);
    } else if (report_->partyRangeView()) {
        B_Condition->setText(c.rangeFrom);
        E_Condition->setText(c.rangeTo);
    }
    Lbl_Period->setText(report_->periodLabel());
    showPanel();
}

}  // namespace qen
