/*
 * Builds the advance detail window around an AdvanceDetailReport, whose current panel decides
 * between a party range, a bill-number range, a salesman list and no panel. The bill-number lookup
 * follows the two date edits, so it offers bills of the typed period and the window's side. A
 * registered message can also bring conditions in from another window; windowMessage() gives them
 * to the report and starts a run.
 */
#include "receiptreports/ui/QenAO.h"

#include <QDateTime>
#include <QLineEdit>

#include "Calendar.h"
#include "Edits.h"
#include "FunctionButtons.h"
#include "MQueryWindow.h"
#include "WindowMessages.h"
#include "receiptreports/AdvanceHandOver.h"
#include "receiptreports/ui/PartyLookup.h"

namespace qen {

namespace {
// Made ahead of the base class, which needs the report's frame and conditions as constructor
// arguments.
AdvanceDetailReport* made(CompanyContext& ctx, ReceiptSide side) { return new AdvanceDetailReport(ctx, side); }
}  // namespace

TQenAdvanceDetailForm::TQenAdvanceDetailForm(CompanyContext& ctx, ReceiptSide side, QWidget* parent)
    : TQenAdvanceDetailForm(ctx, made(ctx, side), parent) {}

TQenAdvanceDetailForm::TQenAdvanceDetailForm(CompanyContext& ctx, AdvanceDetailReport* report, QWidget* parent)
    : TQenLineReportForm(ctx, report->frame(), report->conditions, report->text(10003), 10200, 10100, parent),
      report_(report),
      handOverMessage_(RegisterWindowMessage(AdvanceHandOverMessage(report->side()))) {
    report->setParent(this);
    const bool ar = report->receipt();
    setObjectName(ar ? QStringLiteral("Tqenaoform") : QStringLiteral("Tqenboform"));
    parties_ = MakePartyLookup(ctx, ar, report->text(11001), {report->text(10020), report->text(10021)}, this);
    numbers_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("MF_QEN"), QStringLiteral("RP_NO"), QStringLiteral("RP_DD"), this);
    numbers_->setObjectName(QStringLiteral("QWinRpNo"));
    numbers_->caption = report->text(10071);
    numbers_->columnCaptions = {report->text(10072), report->text(10073)};
    // The lookup serves to pick a number; bills cannot be added, changed or deleted from it.
    numbers_->allowAdd = numbers_->allowEdit = numbers_->allowDelete = false;
    // Called once by hand for the dates already in the edits, as textChanged reports later changes
    // alone.
    limitNumbersToPeriod();
    for (QLineEdit* e : {static_cast<QLineEdit*>(B_DD), static_cast<QLineEdit*>(E_DD)})
        connect(e, &QLineEdit::textChanged, this, [this] { limitNumbersToPeriod(); });
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    layOut({}, nullptr);
}

void TQenAdvanceDetailForm::limitNumbersToPeriod() {
    // The bills of the window's side and period.
    Sql c(QStringLiteral("RP_ID = ?"), {report_->receipt() ? QStringLiteral("1") : QStringLiteral("2")});
    // A date that does not parse, for instance while it is being typed, leaves that end of the
    // period open.
    const QDate from = R_TWtoChina(ctx(), B_DD->text()), to = R_TWtoChina(ctx(), E_DD->text());
    if (from.isValid()) c.add(QStringLiteral(" AND RP_DD >= ?"), {QDateTime(from, QTime(0, 0))});
    // The end is the start of the next day, exclusive, so bills with a time on the last day count:
    // up to 31 March becomes before 1 April 00:00.
    if (to.isValid()) c.add(QStringLiteral(" AND RP_DD < ?"), {QDateTime(to.addDays(1), QTime(0, 0))});
    numbers_->condition = c;
}

TQenLineReportForm::PanelKind TQenAdvanceDetailForm::panelKind() const {
    switch (report_->panel()) {
    case AdvanceDetailReport::Panel::CustomerRange:
    case AdvanceDetailReport::Panel::NumberRange: return PanelKind::Range;
    case AdvanceDetailReport::Panel::Salesmen: return PanelKind::List;
    case AdvanceDetailReport::Panel::None: break;
    }
    return PanelKind::None;
}

MQueryWindow* TQenAdvanceDetailForm::rangeWindow() const {
    switch (report_->panel()) {
    case AdvanceDetailReport::Panel::CustomerRange: return parties_;
    case AdvanceDetailReport::Panel::NumberRange: return numbers_;
    default: return nullptr;
    }
}

std::optional<QString> TQenAdvanceDetailForm::pickList(const QString& codes) {
    return PickListCodes(ctx(), Sql(QStringLiteral("SELECT SAL_NO, NAME FROM SALM ORDER BY SAL_NO")), QStringLiteral("SAL_NO"), codes, 3);
}

void TQenAdvanceDetailForm::windowMessage(int message, const QString& text, int sender) {
    if (message != handOverMessage_) {
        TQenLineReportForm::windowMessage(message, text, sender);
        return;
    }
    // The advance statistics hand a row over: its conditions, then a run.
    if (text.isEmpty() || frame_->running()) return;
    if (!frame_->TableDefined) report_->show();  // a window not shown yet
    // The run starts only if the report accepts the text; otherwise the window stays as it is.
    if (!report_->takeHandOver(text)) return;
    frame_->runReport();
}

}  // namespace qen
