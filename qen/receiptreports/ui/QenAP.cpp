#include "receiptreports/ui/QenAP.h"

#include "FunctionButtons.h"
#include "HostInterface.h"
#include "MQueryWindow.h"
#include "receiptreports/ui/PartyLookup.h"
#include "ReportGraphView.h"
#include "common/ReportLookups.h"

namespace qen {

namespace {
AdvanceStatisticsReport* made(CompanyContext& ctx, ReceiptSide side) { return new AdvanceStatisticsReport(ctx, side); }
}  // namespace

TQenAdvanceStatisticsForm::TQenAdvanceStatisticsForm(CompanyContext& ctx, ReceiptSide side, QWidget* parent)
    : TQenAdvanceStatisticsForm(ctx, made(ctx, side), parent) {}

TQenAdvanceStatisticsForm::TQenAdvanceStatisticsForm(CompanyContext& ctx, AdvanceStatisticsReport* report, QWidget* parent)
    : TQenLineReportForm(ctx, report->frame(), report->conditions, report->text(10003), 10200, 10100, parent), report_(report) {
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

}  // namespace qen
