/*
 * Shows the receivable or payable balances as a panel of conditions above a result grid, both
 * bound to one BalanceReport that holds the conditions and the frame. readPanel copies the edits
 * into the conditions, writePanel copies them back, and showTypeConditions chooses which edits the
 * current type shows. A change of type, a finished run and the first showing end in writePanel, so
 * the conditions are the master copy and the edits follow. Typing in the panel marks the frame for
 * rebuilding. The receivable side adds a button that switches types 3 and up to their other
 * condition.
 */
#include "balances/ui/QenAM.h"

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
#include "MQueryWindow.h"
#include "common/ui/ReportPickers.h"

namespace qen {

// The order matters: the report comes first because captions, rights code and frame are taken from
// it, the edits exist before the pickers attach to them, and setUpFrame runs before bar_ is handed
// to the pickers.
TQenBalanceForm::TQenBalanceForm(CompanyContext& ctx, BalanceSide side, QWidget* parent)
    : ReportForm(ctx, parent), report_(new BalanceReport(ctx, side, this)) {
    FormRcID = report_->formRcId();
    FormName = report_->rightsCode();
    const bool receivable = side == BalanceSide::Receivable;
    setObjectName(receivable ? QStringLiteral("TQenAMForm") : QStringLiteral("TQenBMForm"));
    TFunctionButtons& frame = report_->frame();
    setWindowTitle(LoadFormStr(10000) + u'(' + frame.typeCaption(0) + u')');

    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    Lbl_Period = new QLabel(this);
    B_DD = new MDateEdit(ctx, this);
    B_DD->setObjectName(QStringLiteral("B_DD"));
    E_DD = new MDateEdit(ctx, this);
    E_DD->setObjectName(QStringLiteral("E_DD"));
    Two_Labl = new QLabel(QStringLiteral("---"), this);
    Lbl_Display = new QLabel(this);
    B_CUST = edit("B_CUST");
    E_CUST = edit("E_CUST");
    One_Labl = new QLabel(QStringLiteral("---"), this);
    Lbl_Salesmen = new QLabel(report_->text(10005), this);
    B_SALM = edit("B_SALM");
    E_SALM = edit("E_SALM");
    EditSALM = edit("EditSALM");
    EditAREA = edit("EditAREA");
    // A change in a panel edit makes the shown result stale. writePanel blocks these signals, so
    // writing the conditions back does not mark the frame.
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD), B_CUST, E_CUST, B_SALM, E_SALM, EditSALM, EditAREA})
        connect(e, &QLineEdit::textChanged, this, [this] { report_->frame().NeedRebuild = true; });
    // The cut-off date follows the period's end until it is set.
    connect(E_DD, &QLineEdit::textChanged, this, [this] {
        if (report_->conditions.cutOffText.trimmed().isEmpty() && !E_DD->isEmpty()) report_->conditions.cutOffText = E_DD->text();
    });
    if (receivable) {
        Btn = new QPushButton(QStringLiteral("..."), this);
        Btn->setObjectName(QStringLiteral("Btn"));
        Btn->setToolTip(LoadFormStr(10106));
        connect(Btn, &QPushButton::clicked, this, [this] {
            const int t = report_->conditions.type;
            // Types below 3 have nothing to switch. The button is hidden for them, but Ctrl+1
            // calls click(), which works on a hidden button as long as it is enabled, so the type
            // is tested here too.
            if (t < 3) return;
            partyShown_ = !partyShown_;
            showTypeConditions();
        });
        auto* ctrl1 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_1), this);
        ctrl1->setContext(Qt::WidgetWithChildrenShortcut);
        connect(ctrl1, &QShortcut::activated, Btn, &QPushButton::click);
    }

    setUpFrame(frame, LoadFormStr(10200));
    pickers_ = new ReportPickers(ctx, *bar_, this);
    pickers_->attachParties(receivable ? PartySide::Customers : PartySide::Suppliers, {B_CUST, E_CUST}, LoadFormStr(10100),
                            {LoadFormStr(10101), LoadFormStr(10102)}, QStringLiteral("SNM"));
    pickers_->attachCodeList(CodeKind::Salesman, EditSALM);
    if (receivable) {
        pickers_->attachCodeList(CodeKind::Area, EditAREA);
        pickers_->checkCodeListOnLeaving(CodeKind::Area, EditAREA);
    }
    pickers_->installDialogLookups();
    // The salesman range edits: the salesmen lookup (F9 or a double click).
    Salm_Win = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("SALM"), QStringLiteral("SAL_NO"), QStringLiteral("NAME"), this);
    Salm_Win->setObjectName(QStringLiteral("Salm_Win"));
    Salm_Win->caption = report_->sharedText(10103);
    Salm_Win->columnCaptions = {report_->sharedText(10104), report_->sharedText(10105)};
    Salm_Win->multiSelect = true;
    Salm_Win->attachTo(B_SALM);
    Salm_Win->attachTo(E_SALM);
    connect(grid_, &QTableView::doubleClicked, this, &TQenBalanceForm::drillOut);

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Period, B_DD, Two_Labl, E_DD, Lbl_Display, B_CUST, One_Labl, E_CUST, EditSALM,
                                                      EditAREA, Lbl_Salesmen, B_SALM, E_SALM})
        panel->addWidget(w);
    if (Btn) panel->addWidget(Btn);
    panel->addStretch();
    auto* v = new QVBoxLayout(this);
    v->addWidget(bar_);
    v->addLayout(panel);
    v->addWidget(grid_, 1);

    report_->onLayoutChanged = [this] {
        bar_->applyColumns();
        showTypeConditions();
    };
    connect(&frame, &TFunctionButtons::typeChanged, this, [this](int t) {
        setWindowTitle(LoadFormStr(10000) + u'(' + report_->frame().typeCaption(t) + u')');
        // In the receivable window type 4 starts on the salesman range and the other types on the
        // party range: a change from 3 to 4 shows B_SALM and E_SALM until the button is pressed.
        partyShown_ = t != 4;
        writePanel();
    });
    // Last, so that a type or layout change caused by the stored settings finds the widgets and
    // handlers above in place.
    frame.loadSettings();
}

TQenBalanceForm::~TQenBalanceForm() = default;

QSize TQenBalanceForm::sizeHint() const { return {1100, 680}; }

void TQenBalanceForm::firstShow() {
    ReportForm::firstShow();
    report_->show();
    // Emptied so that writePanel takes the period's end as the cut-off; a text already there would
    // be kept.
    report_->conditions.cutOffText.clear();
    writePanel();
}

void TQenBalanceForm::afterRun(int result) {
    ReportForm::afterRun(result);
    writePanel();
}

// Type 0 shows the party range, type 1 the salesman list, type 2 the period alone. From type 3 the
// receivable window shows one condition at a time: the party range with partyShown_, and without
// it the salesman range for types 3 and 4 or the area list for type 5. The payable window has no
// switch and shows both ranges together for types 3 and 4.
void TQenBalanceForm::showTypeConditions() {
    const BalanceConditions& c = report_->conditions;
    const int t = c.type;
    const bool receivable = report_->receivable();
    Lbl_Period->setText(report_->sharedText(c.dateBasis == 1 ? 10006 : 10002));
    // The payable party + salesman views have no period: both ranges show.
    const bool period = receivable || t < 3;
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Period, B_DD, Two_Labl, E_DD}) w->setVisible(period);
    const bool party = t == 0 || (t >= 3 && (!receivable || partyShown_));
    const bool salesmen = t >= 3 && t <= 4 && (!receivable || !partyShown_);
    Lbl_Display->setVisible(t != 2 && (party || t == 1 || t == 5));
    Lbl_Display->setText(t == 1 ? LoadFormStr(10003)
                         : t == 5 && !partyShown_ ? LoadFormResourceStr(ctx(), QStringLiteral("INVJF"), 10051)
                                                  : LoadFormStr(10001));
    for (QWidget* w : std::initializer_list<QWidget*>{B_CUST, One_Labl, E_CUST}) w->setVisible(party && !(t == 5 && !partyShown_));
    for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Salesmen, B_SALM, E_SALM}) w->setVisible(salesmen);
    EditSALM->setVisible(t == 1);
    EditAREA->setVisible(t == 5 && !partyShown_);
    if (Btn) Btn->setVisible(t >= 3);
}

void TQenBalanceForm::readPanel() {
    BalanceConditions& c = report_->conditions;
    c.fromText = B_DD->text();
    c.toText = E_DD->text();
    c.partyFrom = B_CUST->text().trimmed();
    c.partyTo = E_CUST->text().trimmed();
    c.salesmanFrom = B_SALM->text().trimmed();
    c.salesmanTo = E_SALM->text().trimmed();
    // Just the list of the current type counts, so salesmen left over from type 1 do not end up as
    // areas in type 5.
    c.list = c.type == 1 ? EditSALM->text().trimmed() : c.type == 5 ? EditAREA->text().trimmed() : QString();
}

void TQenBalanceForm::writePanel() {
    const BalanceConditions& c = report_->conditions;
    // Held to the end of the method: without them setText would set NeedRebuild and make a fresh
    // result look stale.
    const QSignalBlocker b1(B_DD), b2(E_DD), b3(B_CUST), b4(E_CUST), b5(B_SALM), b6(E_SALM), b7(EditSALM), b8(EditAREA);
    // A typed text that gave no valid date stays in the edit for correction. The edit is cleared
    // only for a null text, not for one that is merely empty.
    if (c.from.isValid()) B_DD->setDate(c.from);
    else if (c.fromText.isNull()) B_DD->clear();
    if (c.to.isValid()) E_DD->setDate(c.to);
    else if (c.toText.isNull()) E_DD->clear();
    B_CUST->setText(c.partyFrom);
    E_CUST->setText(c.partyTo);
    B_SALM->setText(c.salesmanFrom);
    E_SALM->setText(c.salesmanTo);
    EditSALM->setText(c.type == 1 ? c.list : QString());
    EditAREA->setText(c.type == 5 ? c.list : QString());
    // The same rule as in the constructor's handler, repeated because the blockers above silence
    // that handler.
    if (c.cutOffText.trimmed().isEmpty() && !E_DD->isEmpty()) report_->conditions.cutOffText = E_DD->text();
    showTypeConditions();
}

void TQenBalanceForm::drillOut(const QModelIndex& index) {
    if (!index.isValid()) return;
    report_->drillOut(index.row(), model_->fieldAt(index.column()));
}

TQenAMForm::TQenAMForm(CompanyContext& ctx, QWidget* parent) : TQenBalanceForm(ctx, BalanceSide::Receivable, parent) {}

}  // namespace qen
