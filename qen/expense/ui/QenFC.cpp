#include "expense/ui/QenFC.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "Language.h"
#include "MProgressForm.h"
#include "MQueryWindow.h"
#include "common/Launching.h"
#include "common/ReportLookups.h"
#include "common/ui/ReportPickers.h"
#include "expense/ReportBasics.h"

namespace qen {

TQenIncomeExpenseForm::TQenIncomeExpenseForm(CompanyContext& ctx, IncomeExpenseReport::Side side, QWidget* parent)
    : MForm(ctx, parent), report_(new IncomeExpenseReport(ctx, side, this)) {
    FormRcID = report_->formRcId();
    FormName = report_->rightsCode();
    const bool income = side == IncomeExpenseReport::Side::Income;
    setObjectName(income ? QStringLiteral("TQENFCForm") : QStringLiteral("TQENFDForm"));
    TFunctionButtons& frame = report_->frame();
    progress_ = new MProgressForm(ctx, this);
    progress_->setCaption(LoadFormStr(10150));
    frame.setProgress(progress_);

    Lbl_Period = new QLabel(LoadFormStr(12001), this);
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
    auto* listButton = Single_Condition->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    listButton->setObjectName(QStringLiteral("Single_ConditionButton"));
    connect(listButton, &QAction::triggered, this, [this] { pickList(); });
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_Condition, E_Condition, Single_Condition})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });
    for (QLineEdit* e : {B_Condition, E_Condition}) e->installEventFilter(this);
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD)}) e->setMaximumWidth(120);
    for (QLineEdit* e : {B_Condition, E_Condition}) e->setMaximumWidth(140);
    Single_Condition->setMaximumWidth(280);

    // The lookups of the range edits: parties of the report's side, open batches, staff.
    parties_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("CUST"), QStringLiteral("CUS_NO"), QStringLiteral("NAME"), this);
    parties_->setObjectName(QStringLiteral("QueryWinCUST"));
    parties_->condition = PartyLookupCondition(income ? PartySide::Customers : PartySide::Suppliers);
    parties_->caption = LoadFormStr(10003);
    parties_->columnCaptions = {LoadFormStr(10054), LoadFormStr(10056)};
    parties_->onEdit = [](MQueryWindow&) {
        if (host().RunEXE) host().RunEXE(QStringLiteral("EA"));
    };
    batches_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("CASN"), QStringLiteral("CAS_NO"), QStringLiteral("NAME"), this);
    batches_->setObjectName(QStringLiteral("CASN_QWIN"));
    batches_->condition = Sql(QStringLiteral("OPN_DAT IS NULL"));
    batches_->caption = LoadFormStr(10004);
    batches_->columnCaptions = {LoadFormStr(10071), LoadFormStr(10072)};
    handlers_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("SALM"), QStringLiteral("SAL_NO"), QStringLiteral("NAME"), this);
    handlers_->setObjectName(QStringLiteral("Salm_Win"));
    handlers_->caption = LoadFormResourceStr(ctx, QStringLiteral("QENFC"), 10130);
    handlers_->columnCaptions = {LoadFormResourceStr(ctx, QStringLiteral("QENFC"), 10130),
                                 LoadFormResourceStr(ctx, QStringLiteral("QENFC"), 10131)};

    bar_ = new FunctionButtonsBar(frame, this);
    bar_->title = LoadFormStr(10000);
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->installDialogLookups();
    bar_->dialogButtons.insert(QStringLiteral("BTNCUR"), [this](DialogControl& cur) {
        if (report_->frame().running()) return;
        if (const auto picked = PickListCodes(report_->ctx(), Sql(QStringLiteral("SELECT CUR_ID, NAME FROM CUR_ID ORDER BY CUR_ID")),
                                              QStringLiteral("CUR_ID"), cur.text, 50))
            cur.text = *picked;
    });

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("BBDBGrid"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    model_ = new DataSetModel(&frame.mainTable(), this);
    model_->readOnly = true;
    grid_->setModel(model_);
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid() || report_->frame().running()) return;
        report_->frame().mainTable().setRecNo(i.row());
        lastOpened = report_->drillTarget(model_->fieldAt(i.column()));
        if (lastOpened) RunMenuProgram(report_->ctx(), lastOpened->first, lastOpened->second);
    });

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Period, B_DD, new QLabel(QStringLiteral("~"), this), E_DD, Lbl_Display,
                                                      B_Condition, Lbl_Bridge, E_Condition, Single_Condition})
        panel->addWidget(w);
    panel->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(grid_, 1);

    report_->onLayoutChanged = [this] {
        bar_->applyColumns();
        showPanel();
    };
    report_->onConditionsChanged = [this] { writePanel(); };
    connect(&frame, &TFunctionButtons::typeChanged, this, [this](int) {
        setWindowTitle(LoadFormStr(10000) + u'(' + LoadFormStr(10100 + report_->conditions.type) + u')');
    });
    connect(&frame, &TFunctionButtons::runStarted, this, [this] {
        readPanel();
        progress_->show();
    });
    connect(&frame, &TFunctionButtons::runFinished, this, [this](int) {
        progress_->hide();
        bar_->applyColumns();
    });
    frame.loadSettings();
    setWindowTitle(LoadFormStr(10000) + u'(' + LoadFormStr(10100 + report_->conditions.type) + u')');
}

TQenIncomeExpenseForm::~TQenIncomeExpenseForm() = default;

void TQenIncomeExpenseForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    if (shown_) return;
    shown_ = true;
    bar_->setGrid(grid_, model_);
    report_->show();
}

void TQenIncomeExpenseForm::closeEvent(QCloseEvent* e) {
    if (!report_->frame().mayClose()) {
        e->ignore();
        return;
    }
    if (shown_) report_->frame().saveColumnLayout(bar_->columnLayout());
    MForm::closeEvent(e);
}

MQueryWindow* TQenIncomeExpenseForm::rangeWindow() const {
    switch (report_->panel()) {
    case IncomeExpenseReport::Panel::Parties: return parties_;
    case IncomeExpenseReport::Panel::Batches: return batches_;
    case IncomeExpenseReport::Panel::Handlers: return handlers_;
    default: return nullptr;
    }
}

bool TQenIncomeExpenseForm::eventFilter(QObject* o, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (edit && (e->type() == QEvent::MouseButtonDblClick ||
                 (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9))) {
        if (MQueryWindow* w = rangeWindow(); w && !report_->frame().running())
            if (const auto chosen = w->choose()) edit->setText(*chosen);
        return true;
    }
    return MForm::eventFilter(o, e);
}

void TQenIncomeExpenseForm::pickList() {
    CompanyContext& ctx = report_->ctx();
    if (report_->frame().running()) return;
    std::optional<QString> picked;
    if (report_->panel() == IncomeExpenseReport::Panel::Items) {
        const qint16 title = report_->side() == IncomeExpenseReport::Side::Income ? 8 : 7;
        picked = PickListCodes(ctx, Sql(QStringLiteral("SELECT IDX1, NAME FROM INDX1 ORDER BY IDX1")), QStringLiteral("IDX1"),
                               Single_Condition->text(), title);
    } else if (report_->panel() == IncomeExpenseReport::Panel::Approvers) {
        picked = PickListCodes(ctx, Sql(QStringLiteral("SELECT USR, NAME FROM PSWD WHERE COMPNO = ? ORDER BY USR"), {ctx.record.CompNo}),
                               QStringLiteral("USR"), Single_Condition->text(), 3, true);
    }
    if (picked) Single_Condition->setText(*picked);
}

void TQenIncomeExpenseForm::showPanel() {
    using P = IncomeExpenseReport::Panel;
    const P p = report_->panel();
    const bool range = p == P::Parties || p == P::Batches || p == P::Handlers;
    const bool list = p == P::Items || p == P::Approvers;
    Lbl_Display->setText(report_->panelLabel());
    Lbl_Display->setVisible(range || list);
    B_Condition->setVisible(range);
    Lbl_Bridge->setVisible(range);
    E_Condition->setVisible(range);
    Single_Condition->setVisible(list);
}

void TQenIncomeExpenseForm::writePanel() {
    const IncomeExpenseConditions& c = report_->conditions;
    const QSignalBlocker b1(B_DD), b2(E_DD), b3(B_Condition), b4(E_Condition), b5(Single_Condition);
    B_DD->setText(c.from);
    E_DD->setText(c.to);
    B_Condition->setText(c.rangeFrom);
    E_Condition->setText(c.rangeTo);
    Single_Condition->setText(c.list);
    showPanel();
}

void TQenIncomeExpenseForm::readPanel() {
    using P = IncomeExpenseReport::Panel;
    IncomeExpenseConditions& c = report_->conditions;
    const P p = report_->panel();
    const bool range = p == P::Parties || p == P::Batches || p == P::Handlers;
    c.from = B_DD->text();
    c.to = E_DD->text();
    c.rangeFrom = range ? B_Condition->text().trimmed() : QString();
    c.rangeTo = range ? E_Condition->text().trimmed() : QString();
    c.list = Single_Condition->isHidden() ? QString() : Single_Condition->text().trimmed();
}

}  // namespace qen
