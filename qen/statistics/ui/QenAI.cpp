/*
 * Builds the ageing window for customers or suppliers and binds its panel to an AgeingReport. The
 * constructor loads the saved settings last, because the report's callbacks reach into the panel,
 * the pickers and the chart. readPanel hands the texts of the edits to the conditions. SalmEdit
 * serves for both salesmen and areas: showRangeControls sets its label, lookup and visibility by
 * type, and Btn swaps it with the party range.
 */
#include "statistics/ui/QenAI.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "Language.h"
#include "FunctionButtonsBar.h"
#include "common/ReportLookups.h"
#include "common/ui/ReportPickers.h"
#include "earlier/AreaAgeing.h"

namespace qen {

TQenAgeingForm::TQenAgeingForm(CompanyContext& ctx, AgeingReport::Side side, QWidget* parent)
    : ReportForm(ctx, parent), report_(new AgeingReport(ctx, side, this)) {
    FormRcID = report_->formRcId();
    FormName = report_->rightsCode();
    setObjectName(side == AgeingReport::Side::Receivable ? QStringLiteral("TQenAIForm") : QStringLiteral("TQenBIForm"));
    setWindowTitle(LoadFormStr(10000));
    TFunctionButtons& frame = report_->frame();

    MLabel1 = new QLabel(LoadFormStr(10001), this);
    MEdit1 = new QLineEdit(this);
    MEdit1->setObjectName(QStringLiteral("MEdit1"));
    MLabel2 = new QLabel(QStringLiteral("---"), this);
    MEdit2 = new QLineEdit(this);
    MEdit2->setObjectName(QStringLiteral("MEdit2"));
    SalmEdit = new QLineEdit(this);
    SalmEdit->setObjectName(QStringLiteral("SalmEdit"));
    Btn = new QPushButton(QStringLiteral("..."), this);
    Btn->setObjectName(QStringLiteral("Btn"));
    MLabel3 = new QLabel(LoadFormStr(10002), this);
    B_DD = new MDateEdit(ctx, this);
    B_DD->setObjectName(QStringLiteral("B_DD"));
    MLabel4 = new QLabel(this);
    for (QLineEdit* e : {MEdit1, MEdit2, SalmEdit, static_cast<QLineEdit*>(B_DD)})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });
    // Types 1 and 2 switch between the party range and the salesmen (areas).
    connect(Btn, &QPushButton::clicked, this, [this] {
        // Btn is hidden for type 0, but Ctrl+1 clicks it all the same, as QPushButton::click does
        // not look at visibility.
        if (report_->conditions.type == 0) return;
        // No flag is kept: the visibility of MEdit1 is the state. If it is visible, the party
        // edits give way to SalmEdit under the list's label; the next click brings them back.
        const bool range = MEdit1->isVisible();
        MEdit1->setVisible(!range);
        MEdit2->setVisible(!range);
        MLabel2->setVisible(!range);
        SalmEdit->setVisible(range);
        MLabel1->setText(range ? listLabel() : LoadFormStr(10001));
    });
    // The area type's list: a text with no known area is emptied and keeps the focus.
    connect(SalmEdit, &QLineEdit::editingFinished, this, [this] {
        // this-> is needed because the constructor's parameter ctx hides the member function of
        // that name.
        if (report_->conditions.type != earlier::kAgeingAreaType || CodeListHasKnownCode(this->ctx(), CodeKind::Area, SalmEdit->text()))
            return;
        SalmEdit->clear();
        SalmEdit->setFocus();
    });
    auto* ctrl1 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
    ctrl1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(ctrl1, &QShortcut::activated, Btn, &QPushButton::click);

    setUpFrame(frame, LoadFormStr(10100));
    // The lookups of the panel's edits and of the dialog's linked components.
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->attachParties(side == AgeingReport::Side::Receivable ? PartySide::Customers : PartySide::Suppliers, {MEdit1, MEdit2},
                            LoadFormStr(10111), {LoadFormStr(10052), LoadFormStr(10054)});
    // Salesmen are only the starting kind; showRangeControls turns the lookup to areas when the
    // type asks for it.
    pickers_->attachCodeList(CodeKind::Salesman, SalmEdit);
    pickers_->installDialogLookups();

    graph_ = new ReportGraphView(frame.graphTable(), this);

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{MLabel1, MEdit1, MLabel2, MEdit2, SalmEdit, Btn, MLabel3, B_DD, MLabel4})
        panel->addWidget(w);
    panel->addStretch();
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(grid_);
    split->addWidget(graph_);
    graph_->setMinimumHeight(260);
    split->setSizes({360, 300});
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(split, 1);

    report_->onLayoutChanged = [this] {
        bar_->applyColumns();
        graph_->refresh();
        showRangeControls();
    };
    report_->onConditionsChanged = [this] {
        // Without the blocker, putting the conditions' date into the edit would fire textChanged
        // and mark the frame for a rebuild.
        const QSignalBlocker block(B_DD);
        B_DD->setDate(report_->conditions.baseDate);
        MEdit1->setText(report_->conditions.customerFrom);
        MEdit2->setText(report_->conditions.customerTo);
    };

    // The user's settings of the current type come before the tables are built.
    frame.loadSettings();
}

QSize TQenAgeingForm::sizeHint() const { return {1060, 700}; }

TQenAgeingForm::~TQenAgeingForm() = default;

void TQenAgeingForm::firstShow() {
    ReportForm::firstShow();
    // The report runs only when the clerk asks for it.
    report_->show();
}

QString TQenAgeingForm::listLabel() const {
    return report_->conditions.type == earlier::kAgeingAreaType ? LoadFormResourceStr(ctx(), QStringLiteral("QENAF"), 10123)
                                                                : LoadFormStr(10051);
}

// Runs at each layout change and so undoes a swap made with Btn: type 0 comes back to the party
// range, the other types to the list.
void TQenAgeingForm::showRangeControls() {
    const bool list = report_->conditions.type != 0;
    MEdit1->setVisible(!list);
    MEdit2->setVisible(!list);
    MLabel2->setVisible(!list);
    SalmEdit->setVisible(list);
    Btn->setVisible(list);
    MLabel1->setText(list ? listLabel() : LoadFormStr(10001));
    MLabel4->setText(report_->sideLabel());
    pickers_->setCodeListKind(SalmEdit, report_->conditions.type == earlier::kAgeingAreaType ? CodeKind::Area : CodeKind::Salesman);
}

// Hidden edits are read too, so a party range typed before a swap to the list still goes into the
// conditions.
void TQenAgeingForm::readPanel() {
    AgeingConditions& c = report_->conditions;
    c.customerFrom = MEdit1->text().trimmed();
    c.customerTo = MEdit2->text().trimmed();
    c.salesmen = SalmEdit->text().trimmed();
    // The edit holds either salesmen or areas, so both fields get its text: N;S typed there gives
    // N;S in each, whatever the type.
    c.areas = c.salesmen;
    // The date travels as typed text. Emptying baseDate keeps a date set earlier from standing
    // beside it.
    c.baseDate = QDate();
    c.baseDateText = B_DD->text();
}

void TQenAgeingForm::afterRun(int result) {
    ReportForm::afterRun(result);
    // The chart is drawn again whatever the result, once the base class has dealt with it.
    graph_->refresh();
}

}  // namespace qen
