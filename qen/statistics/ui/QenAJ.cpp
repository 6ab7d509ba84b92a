/*
 * Ties a panel of condition edits to an account movements report of one side, receivable or
 * payable. Typing in an edit only sets NeedRebuild on the report's frame; readPanel copies the
 * edits into report_->conditions, and onConditionsChanged copies the dates and the party range
 * back. The report announces a chosen type and a changed layout through two more callbacks, which
 * use shownType_ to decide whether the panel starts afresh. Visibility of the edits is settled in
 * showPanel. A double click on the grid goes to openAt, which asks the report what the cell leads
 * to and runs that program.
 */
#include "statistics/ui/QenAJ.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "common/Launching.h"
#include "common/ui/ReportPickers.h"

namespace qen {

TQenAccountStatementForm::TQenAccountStatementForm(CompanyContext& ctx, AccountStatementReport::Side side, QWidget* parent)
    : ReportForm(ctx, parent), report_(new AccountStatementReport(ctx, side, this)) {
    const bool ar = side == AccountStatementReport::Side::Receivable;
    FormRcID = report_->formRcId();
    FormName = report_->rightsCode();
    setObjectName(ar ? QStringLiteral("TQenAJForm") : QStringLiteral("TQenBJForm"));
    setWindowTitle(LoadFormStr(10000));
    TFunctionButtons& frame = report_->frame();

    MLabel3 = new QLabel(LoadFormStr(10002), this);
    MDateEdit1 = new MDateEdit(ctx, this);
    MDateEdit1->setObjectName(QStringLiteral("MDateEdit1"));
    MLabelTilde = new QLabel(QStringLiteral("~"), this);
    MDateEdit2 = new MDateEdit(ctx, this);
    MDateEdit2->setObjectName(QStringLiteral("MDateEdit2"));
    MLabel1 = new QLabel(LoadFormStr(10001), this);
    MEdit1 = new QLineEdit(this);
    MEdit1->setObjectName(QStringLiteral("MEdit1"));
    MLabel2 = new QLabel(QStringLiteral("---"), this);
    MEdit2 = new QLineEdit(this);
    MEdit2->setObjectName(QStringLiteral("MEdit2"));
    SalmEdit = new QLineEdit(this);
    SalmEdit->setObjectName(QStringLiteral("SalmEdit"));
    AreaEdit = new QLineEdit(this);
    AreaEdit->setObjectName(QStringLiteral("AreaEdit"));
    Btn = new QPushButton(QStringLiteral("..."), this);
    Btn->setObjectName(QStringLiteral("Btn"));
    Btn->setToolTip(LoadFormStr(16001));
    // The casts give the braced list a single element type; a mix of MDateEdit and QLineEdit
    // pointers would not compile.
    for (QLineEdit* e : {static_cast<QLineEdit*>(MDateEdit1), static_cast<QLineEdit*>(MDateEdit2), MEdit1, MEdit2, SalmEdit, AreaEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });
    // Type 3 switches between the areas and the customer range; both apply to a run.
    connect(Btn, &QPushButton::clicked, this, [this] {
        if (report_->conditions.type == 3) showPanel(!MEdit1->isVisible());
    });
    if (ar) {
        // click() works on a hidden button too, so in types other than 3 it is the type test in
        // the click handler that stops Ctrl+1, not the button being out of sight.
        auto* ctrl1 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
        ctrl1->setContext(Qt::WidgetWithChildrenShortcut);
        connect(ctrl1, &QShortcut::activated, Btn, &QPushButton::click);
    }

    setUpFrame(frame, LoadFormStr(10100));
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->attachParties(ar ? PartySide::Customers : PartySide::Suppliers, {MEdit1, MEdit2}, LoadFormStr(10111),
                            {LoadFormStr(10052), LoadFormStr(10054)});
    pickers_->attachCodeList(CodeKind::Salesman, SalmEdit);
    if (ar) {
        pickers_->attachCodeList(CodeKind::Area, AreaEdit);
        // Area codes of which none is known are cleared, the area list shown again.
        pickers_->checkCodeListOnLeaving(CodeKind::Area, AreaEdit, [this] { showPanel(false); });
    }
    pickers_->installDialogLookups();

    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) { openAt(i.row(), i.column()); });

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{MLabel3, MDateEdit1, MLabelTilde, MDateEdit2, MLabel1, MEdit1, MLabel2, MEdit2,
                                                      SalmEdit, AreaEdit, Btn})
        panel->addWidget(w);
    panel->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(grid_, 1);

    // A chosen type, even the one shown, starts with its own panel (the receivable side empties
    // what was typed; type 3 opens on its areas).
    report_->onTypeSelected = [this] {
        // clear() emits textChanged for an edit that held text, which sets NeedRebuild. The
        // payable side keeps what was typed across types.
        if (report_->receivable())
            for (QLineEdit* e : {MEdit1, MEdit2, SalmEdit, AreaEdit}) e->clear();
        // With -1 the next onLayoutChanged takes the type as not yet shown: it skips its own
        // clearing, and type 3 chosen again while its customer range is up opens on the areas.
        shownType_ = -1;
    };
    report_->onLayoutChanged = [this] {
        bar_->applyColumns();
        const int type = report_->conditions.type;
        // A new type starts with its own panel (the receivable side empties what was typed).
        if (type != shownType_ && shownType_ >= 0 && report_->receivable()) {
            for (QLineEdit* e : {MEdit1, MEdit2, SalmEdit, AreaEdit}) e->clear();
        }
        // Type 3 opens on its areas and keeps the switch's side while it stays.
        const bool range = type != 3 || (shownType_ == 3 && MEdit1->isVisible());
        // Set only now, because both tests above need the type shown before. Going from 3 with the
        // range visible to 3 again keeps the range; going from 1 to 3 gives false and brings up
        // the areas.
        shownType_ = type;
        showPanel(range);
    };
    report_->onConditionsChanged = [this] {
        // Without the blockers, writing the report's own values back would set NeedRebuild as if
        // the user had typed them.
        const QSignalBlocker b1(MDateEdit1), b2(MDateEdit2), b3(MEdit1), b4(MEdit2);
        MDateEdit1->setText(report_->conditions.periodFrom);
        MDateEdit2->setText(report_->conditions.periodTo);
        // readPanel stores an empty party range in type 2; writing that back would wipe what the
        // hidden range edits still hold.
        if (report_->conditions.type != 2) {
            MEdit1->setText(report_->conditions.customerFrom);
            MEdit2->setText(report_->conditions.customerTo);
        }
    };

    // The user's settings of the current type come before the tables are built.
    frame.loadSettings();
}

TQenAccountStatementForm::~TQenAccountStatementForm() = default;

QSize TQenAccountStatementForm::sizeHint() const { return {1100, 680}; }

void TQenAccountStatementForm::firstShow() {
    report_->show();
    ReportForm::firstShow();
}

// The type's condition panel; in type 3 `range` chooses between the customer range and the areas.
void TQenAccountStatementForm::showPanel(bool range) {
    const int type = report_->conditions.type;
    // Types 0 and 1 show the range whatever the argument says, type 2 hides it either way, and
    // type 3 alone follows `range`.
    const bool showRange = type <= 1 || (type == 3 && range);
    MEdit1->setVisible(showRange);
    MEdit2->setVisible(showRange);
    MLabel2->setVisible(showRange);
    SalmEdit->setVisible(type == 2);
    AreaEdit->setVisible(type == 3 && !showRange);
    Btn->setVisible(type == 3);
    MLabel1->setText(type == 2                 ? LoadFormStr(10051)
                     : type == 3 && !showRange ? LoadFormResourceStr(ctx(), QStringLiteral("INVJF"), 10051)
                                               : LoadFormStr(10001));
}

// Type 2 hands over its salesmen with a blank party range, types 0 and 1 the range with empty
// codes. Type 3 hands over both the range and the areas, so text in the edits that are hidden at
// the moment still limits the result.
void TQenAccountStatementForm::readPanel() {
    AccountStatementConditions& c = report_->conditions;
    c.periodFrom = MDateEdit1->text().trimmed();
    c.periodTo = MDateEdit2->text().trimmed();
    c.customerFrom = c.type == 2 ? QString() : MEdit1->text().trimmed();
    c.customerTo = c.type == 2 ? QString() : MEdit2->text().trimmed();
    c.codes = c.type == 2 ? SalmEdit->text().trimmed() : c.type == 3 ? AreaEdit->text().trimmed() : QString();
}

// The column is turned into its field first, so what opens depends on the field and not on where
// the column stands. An empty drill gives false; otherwise the answer is that of RunMenuProgram.
bool TQenAccountStatementForm::openAt(int row, int column) {
    const MovementDrill drill = report_->drillAt(row, model_->fieldAt(column));
    if (drill.isEmpty()) return false;
    return RunMenuProgram(ctx(), drill.kind, drill.number);
}

}  // namespace qen
