/*
 * Builds the statistics window around a ReceiptStatisticsReport and lets that report decide what
 * the condition panel offers. The panel kind, the range lookup and the pick list all come from
 * report_->panel(listMode_), so the three must handle the same Panel values in step. listMode_ is
 * the window's own state: the button and Ctrl+1 flip it, and a change of type sets it back. The
 * report calls back through onLayoutChanged and onConditionsChanged to redraw the panel.
 */
#include "receiptreports/ui/QenAEB.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "FunctionButtons.h"
#include "HostInterface.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "receiptreports/ui/PartyLookup.h"
#include "ReportGraphView.h"
#include "common/ReportLookups.h"

namespace qen {

namespace {
// The report has to exist before the base class is built, because the base takes its frame,
// conditions and texts. The public constructor therefore makes it here and delegates to the
// private one.
ReceiptStatisticsReport* made(CompanyContext& ctx, ReceiptSide side) { return new ReceiptStatisticsReport(ctx, side); }
}  // namespace

TQenReceiptStatisticsForm::TQenReceiptStatisticsForm(CompanyContext& ctx, ReceiptSide side, QWidget* parent)
    : TQenReceiptStatisticsForm(ctx, made(ctx, side), parent) {}

TQenReceiptStatisticsForm::TQenReceiptStatisticsForm(CompanyContext& ctx, ReceiptStatisticsReport* report, QWidget* parent)
    : TQenLineReportForm(ctx, report->frame(), report->conditions, report->text(10001), 10200, 10041, parent), report_(report) {
    // From here on the window owns the report and deletes it as its QObject child.
    report->setParent(this);
    const bool ar = report->receipt();
    setObjectName(ar ? QStringLiteral("Tqenaebform") : QStringLiteral("Tqenbebform"));

    parties_ = MakePartyLookup(ctx, ar, report->text(10121), {report->text(10050), report->text(10051)}, this);
    // For payments the two extra lookups and Btn stay null, so code that uses Btn has to test it
    // first.
    if (ar) {
        const QString ae = QStringLiteral("QENAE"), ea = QStringLiteral("ORVEA");
        categories_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("INDX"), QStringLiteral("IDX_NO"), QStringLiteral("NAME"), this);
        categories_->setObjectName(QStringLiteral("IDX1_QWIN"));
        categories_->caption = qen::LoadFormStr(ctx, ae, 15000);
        categories_->columnCaptions = {qen::LoadFormStr(ctx, ae, 15001), qen::LoadFormStr(ctx, ae, 15002)};
        areas_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("AREA"), QStringLiteral("AREA_NO"), QStringLiteral("NAME"), this);
        areas_->setObjectName(QStringLiteral("QueryWinAREA"));
        areas_->caption = LoadFormResourceStr(ctx, QStringLiteral("INVCG"), 10007);
        areas_->columnCaptions = {LoadFormResourceStr(ctx, QStringLiteral("INVAJ"), 13004), LoadFormResourceStr(ctx, QStringLiteral("INVAJ"), 13005)};
        Btn = new QPushButton(QStringLiteral("..."), this);
        Btn->setObjectName(QStringLiteral("Btn"));
        Btn->setToolTip(report->text(10104));
        connect(Btn, &QPushButton::clicked, this, [this] { switchPanel(); });
    }
    chart_ = new ReportGraphView(report->frame().graphTable(), this);
    chart_->setObjectName(QStringLiteral("Graph"));
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    // Choosing another type starts it in list mode, whatever the panel was switched to before.
    connect(&report->frame(), &TFunctionButtons::typeChanged, this, [this](int) { listMode_ = true; });
    layOut(Btn ? QList<QWidget*>{Btn} : QList<QWidget*>{}, chart_);
}

TQenLineReportForm::PanelKind TQenReceiptStatisticsForm::panelKind() const {
    using P = ReceiptStatisticsReport::Panel;
    switch (report_->panel(listMode_)) {
    case P::Salesmen:
    case P::AreaList: return PanelKind::List;
    // The range panels share this branch, and rangeWindow() then tells them apart.
    default: return PanelKind::Range;
    }
}

// Returns null when the current panel has no range lookup, as with the salesman and area lists.
MQueryWindow* TQenReceiptStatisticsForm::rangeWindow() const {
    switch (report_->panel(listMode_)) {
    case ReceiptStatisticsReport::Panel::CategoryRange: return categories_;
    case ReceiptStatisticsReport::Panel::AreaRange: return areas_;
    case ReceiptStatisticsReport::Panel::CustomerRange: return parties_;
    default: return nullptr;
    }
}

std::optional<QString> TQenReceiptStatisticsForm::pickList(const QString& codes) {
    if (report_->panel(listMode_) == ReceiptStatisticsReport::Panel::AreaList)
        return PickListCodes(ctx(), Sql(QStringLiteral("SELECT AREA_NO, NAME FROM AREA ORDER BY AREA_NO")), QStringLiteral("AREA_NO"), codes, 2);
    // Any panel other than the area list gets the salesmen.
    return PickListCodes(ctx(), Sql(QStringLiteral("SELECT SAL_NO, NAME FROM SALM ORDER BY SAL_NO")), QStringLiteral("SAL_NO"), codes, 3);
}

void TQenReceiptStatisticsForm::showPanel() {
    TQenLineReportForm::showPanel();
    if (Btn) Btn->setVisible(report_->conditions.type == 5);
}

void TQenReceiptStatisticsForm::switchPanel() {
    if (!Btn || report_->conditions.type != 5) return;
    // The flag has to change before showPanel(), since the panel's kind, label and lookup are read
    // from it.
    listMode_ = !listMode_;
    // The range mode shows the customers of the last run again.
    if (!listMode_) {
        B_Condition->setText(report_->conditions.rangeFrom);
        E_Condition->setText(report_->conditions.rangeTo);
    }
    showPanel();
}

void TQenReceiptStatisticsForm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_1 && e->modifiers() & Qt::ControlModifier) {
        // Ctrl+1 is consumed here even when switchPanel() does nothing because the type is not 5.
        switchPanel();
        return;
    }
    TQenLineReportForm::keyPressEvent(e);
}

}  // namespace qen
