/*
 * Shows the customer statement of account as a condition panel above a result grid, bound to one
 * StatementReport. The panel and the report's conditions are kept equal by a pair of methods:
 * readPanel takes the edits over, writePanel writes them back and lets showPanel hide what the
 * type does not use. The first showing, a finished run, and changes of type or conditions end in
 * writePanel. A double click in the grid goes to the report's drillOut.
 */
#include "balances/ui/QenAS.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "common/ui/ReportPickers.h"

namespace qen {

TQenASForm::TQenASForm(CompanyContext& ctx, QWidget* parent) : ReportForm(ctx, parent), report_(new StatementReport(ctx, this)) {
    FormRcID = report_->formRcId();
    FormName = StatementReport::rightsCode();
    setObjectName(QStringLiteral("TQenASForm"));
    TFunctionButtons& frame = report_->frame();
    setWindowTitle(report_->windowCaption());

    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    Lbl_Period = new QLabel(LoadFormStr(10030), this);
    B_DD = new MDateEdit(ctx, this);
    B_DD->setObjectName(QStringLiteral("B_DD"));
    E_DD = new MDateEdit(ctx, this);
    E_DD->setObjectName(QStringLiteral("E_DD"));
    Lbl_Display = new QLabel(this);
    B_Condition = edit("B_Condition");
    E_Condition = edit("E_Condition");
    Lbl_Bridge = new QLabel(QStringLiteral("---"), this);
    EditPRD_DSC = edit("EditPRD_DSC");
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_Condition, E_Condition, EditPRD_DSC})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });

    setUpFrame(frame, LoadFormStr(10033));
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->attachParties(PartySide::Customers, {B_Condition, E_Condition}, LoadFormStr(10036), {LoadFormStr(10037), LoadFormStr(10038)},
                            QStringLiteral("SNM"));
    pickers_->attachCodeList(CodeKind::Salesman, EditPRD_DSC);
    pickers_->installDialogLookups();
    connect(grid_, &QTableView::doubleClicked, this, &TQenASForm::drillOut);

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Period, B_DD, new QLabel(QStringLiteral("~"), this), E_DD, Lbl_Display,
                                                      B_Condition, Lbl_Bridge, E_Condition, EditPRD_DSC})
        panel->addWidget(w);
    panel->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(grid_, 1);

    report_->onLayoutChanged = [this] {
        // The settings loaded at the end of the constructor may already change the layout; until
        // shown_ is set there is nothing to refresh, and firstShow writes the panel.
        if (!shown_) return;
        bar_->applyColumns();
        showPanel();
    };
    // The report changes its conditions itself at times, and the edits have to follow.
    report_->onConditionsChanged = [this] { writePanel(); };
    connect(&frame, &TFunctionButtons::typeChanged, this, [this](int) {
        setWindowTitle(report_->windowCaption());
        writePanel();
    });
    // Last, so that the callbacks above are in place when the settings take effect.
    frame.loadSettings();
}

TQenASForm::~TQenASForm() = default;

QSize TQenASForm::sizeHint() const { return {1100, 680}; }

void TQenASForm::firstShow() {
    ReportForm::firstShow();
    report_->show();
    setWindowTitle(report_->windowCaption());
    writePanel();
}

void TQenASForm::afterRun(int result) {
    ReportForm::afterRun(result);
    writePanel();
}

// Type 0 shows the customer range and type 2 the salesman list. Type 1 has the period alone, so
// the label goes too.
void TQenASForm::showPanel() {
    const int t = report_->conditions.type;
    Lbl_Display->setVisible(t != 1);
    Lbl_Display->setText(LoadFormStr(t == 2 ? 10032 : 10031));
    for (QWidget* w : std::initializer_list<QWidget*>{B_Condition, Lbl_Bridge, E_Condition}) w->setVisible(t == 0);
    EditPRD_DSC->setVisible(t == 2);
}

void TQenASForm::readPanel() {
    StatementConditions& c = report_->conditions;
    c.fromText = B_DD->text();
    c.toText = E_DD->text();
    // Edits of another type are read as empty: a range typed for type 0 does not limit type 1 or
    // 2.
    c.partyFrom = c.type == 0 ? B_Condition->text().trimmed() : QString();
    c.partyTo = c.type == 0 ? E_Condition->text().trimmed() : QString();
    c.list = c.type == 2 ? EditPRD_DSC->text().trimmed() : QString();
}

void TQenASForm::writePanel() {
    const StatementConditions& c = report_->conditions;
    // Without the blockers the writing below would mark the result as stale right after a run.
    const QSignalBlocker b1(B_DD), b2(E_DD), b3(B_Condition), b4(E_Condition), b5(EditPRD_DSC);
    if (c.from.isValid()) B_DD->setDate(c.from);
    if (c.to.isValid()) E_DD->setDate(c.to);
    B_Condition->setText(c.partyFrom);
    E_Condition->setText(c.partyTo);
    EditPRD_DSC->setText(c.type == 2 ? c.list : QString());
    showPanel();
}

void TQenASForm::drillOut(const QModelIndex& index) {
    if (!index.isValid()) return;
    // The report gets the field's name, since a column's position depends on the columns shown.
    report_->drillOut(index.row(), model_->fieldAt(index.column()));
}

}  // namespace qen
