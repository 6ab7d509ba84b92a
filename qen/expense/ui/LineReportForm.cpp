/*
 * Builds the common body of a report window: a period, a condition panel holding a code range, a
 * list or nothing, and a result grid that opens a bill on a double click. writePanel copies the
 * shared conditions into the edits and readPanel copies them back, while a text change in between
 * marks the report for rebuilding. The concrete window picks the panel kind, lookups and drill
 * target through virtual methods. It must call layOut once its own part is constructed, since the
 * constructor here creates the widgets but places none.
 */
#include "expense/ui/LineReportForm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtons.h"
#include "FunctionButtonsBar.h"
#include "MQueryWindow.h"
#include "ReportGraphView.h"
#include "common/Launching.h"
#include "common/ui/ReportPickers.h"

namespace qen {

TQenLineReportForm::TQenLineReportForm(CompanyContext& ctx, TFunctionButtons& frame, ReportPanelConditions& panel,
                                       const QString& periodLabel, int progressCaption, int typeCaptions, QWidget* parent)
    : ReportForm(ctx, parent), panel_(panel), typeCaptions_(typeCaptions) {
    FormRcID = frame.formRcId();
    FormName = frame.ProgramCode;
    Lbl_Period = new QLabel(periodLabel, this);
    B_DD = new MDateEdit(ctx, this);
    B_DD->setObjectName(QStringLiteral("B_DD"));
    E_DD = new MDateEdit(ctx, this);
    E_DD->setObjectName(QStringLiteral("E_DD"));
    Lbl_Display = new QLabel(this);
    B_Condition = new QLineEdit(this);
    B_Condition->setObjectName(QStringLiteral("B_Condition"));
    Lbl_Bridge = new QLabel(QStringLiteral("--"), this);
    E_Condition = new QLineEdit(this);
    E_Condition->setObjectName(QStringLiteral("E_Condition"));
    Single_Condition = new QLineEdit(this);
    Single_Condition->setObjectName(QStringLiteral("Single_Condition"));
    ListButton = Single_Condition->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    ListButton->setObjectName(QStringLiteral("Single_ConditionButton"));
    connect(ListButton, &QAction::triggered, this, [this] {
        if (frame_->running()) return;
        if (const auto picked = pickList(Single_Condition->text())) Single_Condition->setText(*picked);
    });
    // Text set from code fires this too, so a picked code or list also marks the report for
    // rebuilding; writePanel blocks the signals to avoid that.
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_Condition, E_Condition, Single_Condition})
        connect(e, &QLineEdit::textChanged, this, [this] { frame_->NeedRebuild = true; });
    for (QLineEdit* e : {B_Condition, E_Condition}) {
        e->installEventFilter(this);
        e->setMaximumWidth(140);
    }
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD)}) e->setMaximumWidth(120);
    Single_Condition->setMaximumWidth(280);

    setUpFrame(frame, LoadFormStr(progressCaption));
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->installDialogLookups();

    // The table moves to the clicked row first, because drillTarget answers for the current row.
    // lastOpened is emptied when the field opens nothing.
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid() || frame_->running()) return;
        frame_->mainTable().setRecNo(i.row());
        lastOpened = drillTarget(model_->fieldAt(i.column()));
        if (lastOpened) RunMenuProgram(this->ctx(), lastOpened->first, lastOpened->second);
    });

    connect(&frame, &TFunctionButtons::typeChanged, this, [this](int) { setCaption(); });
}

TQenLineReportForm::~TQenLineReportForm() = default;

// Must not run from the constructor of this class: setCaption calls currentType, which is still
// pure virtual there. With a null graph the grid takes all the space, otherwise a splitter shares
// it.
void TQenLineReportForm::layOut(const QList<QWidget*>& extra, QWidget* graph) {
    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Period, B_DD, new QLabel(QStringLiteral("~"), this), E_DD, Lbl_Display,
                                                      B_Condition, Lbl_Bridge, E_Condition, Single_Condition})
        panel->addWidget(w);
    for (QWidget* w : extra) panel->addWidget(w);
    panel->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    graph_ = graph;
    if (graph) {
        auto* split = new QSplitter(Qt::Vertical, this);
        split->addWidget(grid_);
        split->addWidget(graph);
        graph->setMinimumHeight(240);
        split->setSizes({380, 280});
        v->addWidget(split, 1);
    } else {
        v->addWidget(grid_, 1);
    }
    // The user's settings of the current type come before the tables are built.
    frame_->loadSettings();
    setCaption();
}

// The type is an offset into consecutive texts: were typeCaptions_ 200 and the type 3, text 203
// would stand in the parentheses.
void TQenLineReportForm::setCaption() {
    setWindowTitle(LoadFormStr(10000) + u'(' + LoadFormStr(typeCaptions_ + currentType()) + u')');
}

// The cast gives null for a missing graph or another kind of widget, and the refresh is then
// skipped.
void TQenLineReportForm::layoutChanged() {
    bar_->applyColumns();
    if (auto* g = qobject_cast<ReportGraphView*>(graph_)) g->refresh();
    showPanel();
}

void TQenLineReportForm::firstShow() {
    ReportForm::firstShow();
    // The report runs only when the clerk asks for it.
    showReport();
}

void TQenLineReportForm::afterRun(int) { layoutChanged(); }

// F9 and the double click are consumed even when the type has no lookup or a run is under way, so
// the edit never acts on them itself. A cancelled lookup leaves the text alone.
bool TQenLineReportForm::eventFilter(QObject* o, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (edit && (e->type() == QEvent::MouseButtonDblClick ||
                 (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9))) {
        if (MQueryWindow* w = rangeWindow(); w && !frame_->running())
            if (const auto chosen = w->choose()) edit->setText(*chosen);
        return true;
    }
    return MForm::eventFilter(o, e);
}

void TQenLineReportForm::showPanel() {
    const PanelKind p = panelKind();
    Lbl_Display->setText(panelLabel());
    Lbl_Display->setVisible(p != PanelKind::None);
    B_Condition->setVisible(p == PanelKind::Range);
    Lbl_Bridge->setVisible(p == PanelKind::Range);
    E_Condition->setVisible(p == PanelKind::Range);
    Single_Condition->setVisible(p == PanelKind::List);
}

// The blockers keep NeedRebuild untouched while stored conditions are loaded; they release the
// signals when the method returns.
void TQenLineReportForm::writePanel() {
    const QSignalBlocker b1(B_DD), b2(E_DD), b3(B_Condition), b4(E_Condition), b5(Single_Condition);
    B_DD->setText(panel_.from);
    E_DD->setText(panel_.to);
    B_Condition->setText(panel_.rangeFrom);
    E_Condition->setText(panel_.rangeTo);
    Single_Condition->setText(panel_.list);
    showPanel();
}

// Only the edits of the current panel kind are read. The others give empty conditions, so a range
// typed under one type does not limit a run of a type that shows a list.
void TQenLineReportForm::readPanel() {
    const PanelKind p = panelKind();
    panel_.from = B_DD->text();
    panel_.to = E_DD->text();
    panel_.rangeFrom = p == PanelKind::Range ? B_Condition->text().trimmed() : QString();
    panel_.rangeTo = p == PanelKind::Range ? E_Condition->text().trimmed() : QString();
    panel_.list = p == PanelKind::List ? Single_Condition->text().trimmed() : QString();
}

}  // namespace qen
