#include "expense/ui/QenDN.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "MProgressForm.h"
#include "MQueryWindow.h"
#include "ReportGraphView.h"
#include "common/Launching.h"
#include "common/ui/ReportPickers.h"
#include "expense/ReportBasics.h"

namespace qen {

TQenClaimReportForm::TQenClaimReportForm(CompanyContext& ctx, ClaimReport::Kind kind, QWidget* parent)
    : MForm(ctx, parent), report_(new ClaimReport(ctx, kind, this)) {
    FormRcID = report_->formRcId();
    FormName = report_->rightsCode();
    setObjectName(kind == ClaimReport::Kind::Detail ? QStringLiteral("TQENDNFORM") : QStringLiteral("TQENDOFORM"));
    TFunctionButtons& frame = report_->frame();
    progress_ = new MProgressForm(ctx, this);
    progress_->setCaption(LoadFormStr(10200));
    frame.setProgress(progress_);

    Lbl_Period = new QLabel(report_->claimText(13500), this);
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
    listButton->setObjectName(QStringLiteral("EditSALName"));
    connect(listButton, &QAction::triggered, this, [this] { pickList(); });
    BtnDown = new QPushButton(QStringLiteral("⇅"), this);
    BtnDown->setObjectName(QStringLiteral("BtnDown"));
    connect(BtnDown, &QPushButton::clicked, this, [this] {
        report_->switchList();
        showPanel();
    });
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_Condition, E_Condition, Single_Condition})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });
    for (QLineEdit* e : {B_Condition, E_Condition}) e->installEventFilter(this);
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD)}) e->setMaximumWidth(120);
    for (QLineEdit* e : {B_Condition, E_Condition}) e->setMaximumWidth(140);
    Single_Condition->setMaximumWidth(280);

    // The range lookups: claims by number, accounts (their edit button opens the account program).
    claims_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("MF_BX"), QStringLiteral("BX_NO"), QStringLiteral("BX_DD"), this);
    claims_->setObjectName(QStringLiteral("QueryBX_DD"));
    claims_->caption = report_->claimText(13510);
    claims_->columnCaptions = {report_->claimText(13501), report_->claimText(13500)};
    accounts_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("ACCN"), QStringLiteral("ACC_NO"), QStringLiteral("NAME"), this);
    accounts_->setObjectName(QStringLiteral("QWINACC_NO"));
    accounts_->caption = report_->claimText(13511);
    accounts_->columnCaptions = {report_->claimText(13004), report_->claimText(13005)};
    accounts_->onEdit = [](MQueryWindow&) {
        if (host().RunEXE) host().RunEXE(QStringLiteral("EE"));
    };

    bar_ = new FunctionButtonsBar(frame, this);
    bar_->title = LoadFormStr(10000);
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->installDialogLookups();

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
        if (const auto no = report_->drillTarget(model_->fieldAt(i.column()))) RunMenuProgram(report_->ctx(), QStringLiteral("BX"), *no);
    });

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Period, B_DD, new QLabel(QStringLiteral("~"), this), E_DD, Lbl_Display,
                                                      B_Condition, Lbl_Bridge, E_Condition, Single_Condition, BtnDown})
        panel->addWidget(w);
    panel->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    if (kind == ClaimReport::Kind::Summary) {
        graph_ = new ReportGraphView(frame.graphTable(), this);
        auto* split = new QSplitter(Qt::Vertical, this);
        split->addWidget(grid_);
        split->addWidget(graph_);
        graph_->setMinimumHeight(240);
        split->setSizes({380, 280});
        v->addWidget(split, 1);
    } else {
        v->addWidget(grid_, 1);
    }

    report_->onLayoutChanged = [this] {
        bar_->applyColumns();
        if (graph_) graph_->refresh();
        showPanel();
    };
    report_->onConditionsChanged = [this] { writePanel(); };
    connect(&frame, &TFunctionButtons::typeChanged, this, [this](int) {
        setWindowTitle(LoadFormStr(10000) + u'(' + LoadFormStr(10001 + report_->conditions.view) + u')');
    });
    connect(&frame, &TFunctionButtons::runStarted, this, [this] {
        readPanel();
        progress_->show();
    });
    connect(&frame, &TFunctionButtons::runFinished, this, [this](int) {
        progress_->hide();
        bar_->applyColumns();
        if (graph_) graph_->refresh();
    });
    frame.loadSettings();
    setWindowTitle(LoadFormStr(10000) + u'(' + LoadFormStr(10001 + report_->conditions.view) + u')');
}

TQenClaimReportForm::~TQenClaimReportForm() = default;

void TQenClaimReportForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    if (shown_) return;
    shown_ = true;
    bar_->setGrid(grid_, model_);
    report_->show();
}

void TQenClaimReportForm::closeEvent(QCloseEvent* e) {
    // A running report is ended by its progress window, not by closing the window under it.
    if (!report_->frame().mayClose()) {
        e->ignore();
        return;
    }
    if (shown_) report_->frame().saveColumnLayout(bar_->columnLayout());
    MForm::closeEvent(e);
}

bool TQenClaimReportForm::eventFilter(QObject* o, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(o);
    if (edit && (e->type() == QEvent::MouseButtonDblClick ||
                 (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9))) {
        lookUpRange(edit);
        return true;
    }
    return MForm::eventFilter(o, e);
}

void TQenClaimReportForm::lookUpRange(QLineEdit* edit) {
    if (report_->frame().running()) return;
    const ClaimReport::Panel p = report_->panel();
    MQueryWindow* w = p == ClaimReport::Panel::ClaimRange ? claims_ : p == ClaimReport::Panel::AccountRange ? accounts_ : nullptr;
    if (!w) return;
    if (const auto chosen = w->choose()) edit->setText(*chosen);
}

void TQenClaimReportForm::pickList() {
    CompanyContext& ctx = report_->ctx();
    if (report_->frame().running()) return;
    const QString codes = Single_Condition->text();
    std::optional<QString> picked;
    switch (report_->panel()) {
    case ClaimReport::Panel::Staff: picked = PickCodeList(ctx, CodeKind::Salesman, codes); break;
    case ClaimReport::Panel::Users:
        picked = PickListCodes(ctx, Sql(QStringLiteral("SELECT USR, NAME FROM PSWD WHERE COMPNO = ? ORDER BY USR"), {ctx.record.CompNo}),
                               QStringLiteral("USR"), codes, 65, true);
        break;
    case ClaimReport::Panel::PayMethods:
        picked = PickListValues(ctx, Sql(QStringLiteral("SELECT DISTINCT PAY_ID FROM MF_BX ORDER BY PAY_ID")), QStringLiteral("PAY_ID"),
                                codes, 75);
        break;
    default: return;
    }
    if (picked) Single_Condition->setText(*picked);
}

void TQenClaimReportForm::showPanel() {
    const ClaimReport::Panel p = report_->panel();
    const bool range = p == ClaimReport::Panel::ClaimRange || p == ClaimReport::Panel::AccountRange;
    const bool list = p == ClaimReport::Panel::Staff || p == ClaimReport::Panel::PayMethods || p == ClaimReport::Panel::Users;
    Lbl_Display->setText(report_->panelLabel());
    Lbl_Display->setVisible(range || list);
    B_Condition->setVisible(range);
    Lbl_Bridge->setVisible(range);
    E_Condition->setVisible(range);
    Single_Condition->setVisible(list);
    BtnDown->setVisible(report_->kind() == ClaimReport::Kind::Summary && report_->conditions.view == 3);
}

void TQenClaimReportForm::writePanel() {
    const ClaimConditions& c = report_->conditions;
    const QSignalBlocker b1(B_DD), b2(E_DD), b3(B_Condition), b4(E_Condition), b5(Single_Condition);
    B_DD->setText(c.from);
    E_DD->setText(c.to);
    B_Condition->setText(c.rangeFrom);
    E_Condition->setText(c.rangeTo);
    Single_Condition->setText(c.list);
    showPanel();
}

void TQenClaimReportForm::readPanel() {
    ClaimConditions& c = report_->conditions;
    c.from = B_DD->text();
    c.to = E_DD->text();
    const ClaimReport::Panel p = report_->panel();
    const bool range = p == ClaimReport::Panel::ClaimRange || p == ClaimReport::Panel::AccountRange;
    c.rangeFrom = range ? B_Condition->text().trimmed() : QString();
    c.rangeTo = range ? E_Condition->text().trimmed() : QString();
    c.list = Single_Condition->isHidden() ? QString() : Single_Condition->text().trimmed();
}

}  // namespace qen
