/*
 * Shows the account overview of customers or suppliers as a condition panel, a result grid and a
 * graph, all fed by one OverviewReport. Before a run readPanel puts the edits into the report's
 * conditions; afterwards, and on a change of type or conditions, writePanel puts the conditions
 * back and calls showPanel to pick the edits to show. For type 3 of the customer side, rangeShown_
 * decides between the area list and a customer range, and showPanel and readPanel both go by it.
 */
#include "balances/ui/QenAQ.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "ReportGraphView.h"
#include "common/ui/ReportPickers.h"

namespace qen {

TQenOverviewForm::TQenOverviewForm(CompanyContext& ctx, BalanceSide side, QWidget* parent)
    : ReportForm(ctx, parent), report_(new OverviewReport(ctx, side, this)) {
    FormRcID = report_->formRcId();
    FormName = report_->rightsCode();
    const bool receivable = side == BalanceSide::Receivable;
    setObjectName(receivable ? QStringLiteral("TQenAQForm") : QStringLiteral("TQenBQForm"));
    TFunctionButtons& frame = report_->frame();
    setWindowTitle(report_->windowCaption());

    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    Lbl_Period = new QLabel(report_->periodLabel(), this);
    B_DD = new MDateEdit(ctx, this);
    B_DD->setObjectName(QStringLiteral("B_DD"));
    E_DD = new MDateEdit(ctx, this);
    E_DD->setObjectName(QStringLiteral("E_DD"));
    Lbl_Display = new QLabel(this);
    B_Condition = edit("B_Condition");
    E_Condition = edit("E_Condition");
    Lbl_Bridge = new QLabel(QStringLiteral("---"), this);
    EditPRD_DSC = edit("EditPRD_DSC");
    EditAREA = edit("EditAREA");
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_Condition, E_Condition, EditPRD_DSC, EditAREA})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });
    if (receivable) {
        Btn = new QPushButton(QStringLiteral("..."), this);
        Btn->setObjectName(QStringLiteral("Btn"));
        Btn->setToolTip(LoadFormStr(16001));
        connect(Btn, &QPushButton::clicked, this, [this] {
            // Ctrl+1 reaches the button even while it is hidden, as click() asks only whether it
            // is enabled, so other types are turned away here.
            if (report_->conditions.type != 3) return;
            rangeShown_ = !rangeShown_;
            // Both ends are emptied so that a range out of sight does not come back later with old
            // codes. If there was text, the clearing also marks the frame for rebuilding.
            B_Condition->clear();
            E_Condition->clear();
            showPanel();
        });
        auto* ctrl1 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
        ctrl1->setContext(Qt::WidgetWithChildrenShortcut);
        connect(ctrl1, &QShortcut::activated, Btn, &QPushButton::click);
    }

    setUpFrame(frame, LoadFormStr(10050));
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->attachParties(receivable ? PartySide::Customers : PartySide::Suppliers, {B_Condition, E_Condition}, LoadFormStr(10052),
                            {LoadFormStr(10053), LoadFormStr(10051)}, QStringLiteral("SNM"));
    pickers_->attachCodeList(CodeKind::Salesman, EditPRD_DSC);
    if (receivable) {
        // The area view's range looks customers up by code or by area.
        pickers_->attachAreaParties({QStringLiteral("CUS_NO,") + LoadFormStr(10053),
                                     QStringLiteral("CUS_ARE,") + LoadFormResourceStr(ctx, QStringLiteral("INVCG"), 10137)});
        pickers_->attachCodeList(CodeKind::Area, EditAREA);
        // When the check calls back, the panel turns to the area list, so that the edit in
        // question is on view.
        pickers_->checkCodeListOnLeaving(CodeKind::Area, EditAREA, [this] {
            rangeShown_ = false;
            showPanel();
        });
    }
    pickers_->installDialogLookups();
    graph_ = new ReportGraphView(frame.graphTable(), this);

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Period, B_DD, new QLabel(QStringLiteral("~"), this), E_DD, Lbl_Display,
                                                      B_Condition, Lbl_Bridge, E_Condition, EditPRD_DSC, EditAREA})
        panel->addWidget(w);
    if (Btn) panel->addWidget(Btn);
    panel->addStretch();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grid_);
    split->addWidget(graph_);
    graph_->setMinimumHeight(200);
    split->setSizes({380, 260});
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(split, 1);

    report_->onLayoutChanged = [this] {
        // Layout changes before shown_ is set, as loadSettings below may cause, are skipped;
        // firstShow writes the panel itself.
        if (!shown_) return;
        bar_->applyColumns();
        graph_->refresh();
        showPanel();
    };
    report_->onConditionsChanged = [this] { writePanel(); };
    connect(&frame, &TFunctionButtons::typeChanged, this, [this](int) {
        setWindowTitle(report_->windowCaption());
        // Type 3 opens on the area list each time it is chosen.
        rangeShown_ = false;
        writePanel();
    });
    // Last, because the handlers set above and the graph have to exist when the settings change
    // the type.
    frame.loadSettings();
}

TQenOverviewForm::~TQenOverviewForm() = default;

QSize TQenOverviewForm::sizeHint() const { return {1100, 720}; }

void TQenOverviewForm::firstShow() {
    ReportForm::firstShow();
    report_->show();
    setWindowTitle(report_->windowCaption());
    writePanel();
}

void TQenOverviewForm::afterRun(int result) {
    ReportForm::afterRun(result);
    // The graph draws from the frame's graph table and has to be told that the run may have
    // changed it.
    graph_->refresh();
    writePanel();
}

void TQenOverviewForm::showPanel() {
    const int t = report_->conditions.type;
    Lbl_Period->setText(report_->periodLabel());
    // Types 0 and 2 take the party range, type 1 the staff list, and type 3 the area list or,
    // after the button, the range. readPanel repeats this rule in its own form, so a new type has
    // to be added in both.
    const bool range = t == 0 || t == 2 || (t == 3 && rangeShown_);
    Lbl_Display->setText(t == 1 ? LoadFormStr(10202) : t == 3 && !rangeShown_ ? LoadFormResourceStr(ctx(), QStringLiteral("INVJF"), 10051)
                                                                                 : LoadFormStr(10201));
    for (QWidget* w : std::initializer_list<QWidget*>{B_Condition, Lbl_Bridge, E_Condition}) w->setVisible(range);
    EditPRD_DSC->setVisible(t == 1);
    EditAREA->setVisible(t == 3 && !rangeShown_);
    if (Btn) Btn->setVisible(t == 3);
    pickers_->setPartiesByArea(t == 3);
}

void TQenOverviewForm::readPanel() {
    OverviewConditions& c = report_->conditions;
    c.fromText = B_DD->text();
    c.toText = E_DD->text();
    // A range that is not on view is read as empty, even if its edits still hold text.
    const bool range = c.type != 1 && (c.type != 3 || rangeShown_);
    c.partyFrom = range ? B_Condition->text().trimmed() : QString();
    c.partyTo = range ? E_Condition->text().trimmed() : QString();
    c.list = c.type == 1 ? EditPRD_DSC->text().trimmed() : c.type == 3 ? EditAREA->text().trimmed() : QString();
}

void TQenOverviewForm::writePanel() {
    const OverviewConditions& c = report_->conditions;
    // The blockers keep the writing below from setting NeedRebuild, which is meant for changes
    // made in the panel.
    const QSignalBlocker b1(B_DD), b2(E_DD), b3(B_Condition), b4(E_Condition), b5(EditPRD_DSC), b6(EditAREA);
    // Without a valid date the edit is left as it is, so a mistyped date can be corrected in
    // place.
    if (c.from.isValid()) B_DD->setDate(c.from);
    if (c.to.isValid()) E_DD->setDate(c.to);
    B_Condition->setText(c.partyFrom);
    E_Condition->setText(c.partyTo);
    EditPRD_DSC->setText(c.type == 1 ? c.list : QString());
    EditAREA->setText(c.type == 3 ? c.list : QString());
    showPanel();
}

TQenAQForm::TQenAQForm(CompanyContext& ctx, QWidget* parent) : TQenOverviewForm(ctx, BalanceSide::Receivable, parent) {}

}  // namespace qen
