/*
 * Builds the advance statistics window with its chart and passes a double-clicked row on to the
 * detail window of the same side. The hand-over takes two steps over one registered message:
 * drillTarget() sends the row's text to this window, and windowMessage() then has the detail
 * window opened and forwards the text to it.
 */
#include "receiptreports/ui/QenAP.h"

#include "FunctionButtons.h"
#include "HostInterface.h"
#include "MQueryWindow.h"
#include "receiptreports/ui/PartyLookup.h"
#include "ReportGraphView.h"
#include "WindowMessages.h"
#include "common/EntryPoints.h"
#include "common/ReportLookups.h"
#include "Edition.h"

namespace qen {

namespace {
// Creates the report first, because the base class is constructed from its parts; setParent()
// later makes the window its owner.
AdvanceStatisticsReport* made(CompanyContext& ctx, ReceiptSide side) { return new AdvanceStatisticsReport(ctx, side); }
}  // namespace

TQenAdvanceStatisticsForm::TQenAdvanceStatisticsForm(CompanyContext& ctx, ReceiptSide side, QWidget* parent)
    : TQenAdvanceStatisticsForm(ctx, made(ctx, side), parent) {}

TQenAdvanceStatisticsForm::TQenAdvanceStatisticsForm(CompanyContext& ctx, AdvanceStatisticsReport* report, QWidget* parent)
    : TQenLineReportForm(ctx, report->frame(), report->conditions, report->text(10003), 10200, 10100, parent),
      report_(report),
      handOverMessage_(RegisterWindowMessage(AdvanceHandOverMessage(report->side()))) {
    report->setParent(this);
    const bool ar = report->receipt();
    setObjectName(ar ? QStringLiteral("Tqenapform") : QStringLiteral("Tqenbpform"));
    parties_ = MakePartyLookup(ctx, ar, report->text(10001), {report->text(10020), report->text(10021)}, this);
    chart_ = new ReportGraphView(report->frame().graphTable(), this);
    chart_->setObjectName(QStringLiteral("Graph"));
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    layOut({}, chart_);
}

std::optional<QString> TQenAdvanceStatisticsForm::pickList(const QString& codes) {
    return PickListCodes(ctx(), Sql(QStringLiteral("SELECT SAL_NO, NAME FROM SALM ORDER BY SAL_NO")), QStringLiteral("SAL_NO"), codes, 3);
}

std::optional<std::pair<QString, QString>> TQenAdvanceStatisticsForm::drillTarget(const QString&) {
    // The row goes to this window first, as a registered window gets it from the host.
    const QString text = report_->handOverText(frame_->mainTable().recNo()).value_or(QString());
    WindowRegistry::send(WindowRegistry::handleOf(this), handOverMessage_, text);
    // No bill is named to the caller, as the message has already done the work.
    return std::nullopt;
}

void TQenAdvanceStatisticsForm::windowMessage(int message, const QString& text, int sender) {
    if (message != handOverMessage_) {
        TQenLineReportForm::windowMessage(message, text, sender);
        return;
    }
    // The open advance detail of the same side (restored), or a new one; then the row to it.
    const QString detail = report_->receipt() ? QStringLiteral("Tqenaoform") : QStringLiteral("Tqenboform");
    // A handle of 0 means there is no window to send to, and the row is dropped.
    const int handle = RunHostMDIChild(detail, InstanceVariable(detail));
    if (handle && !text.isEmpty()) WindowRegistry::send(handle, handOverMessage_, text, WindowRegistry::handleOf(this));
}

}  // namespace qen
