/*
 * Puts a window around a fax report. The constructor builds the four lookups and hooks the
 * report's two callbacks before the layout is made. From then on the report's current panel
 * decides whether the form shows no panel, a range with its lookup, or a list of approvers. The
 * detail and summary windows differ in the kind of report they create, which also decides the
 * object name and whether a graph view exists.
 */
#include "fax/ui/QENAT.h"

#include "HostInterface.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "ReportGraphView.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

TQenFaxReportForm::TQenFaxReportForm(CompanyContext& ctx, FaxReport* report, QWidget* parent)
    : TQenLineReportForm(ctx, report->frame(), report->conditions, qen::LoadFormStr(ctx, F("QENAT"), 10201), 10200, 10001,
                         parent),
      report_(report) {
    // The report comes from the heap without a parent; making it a child here hands its deletion
    // to the form.
    report->setParent(this);
    const bool summary = report->kind() == FaxReport::Kind::Summary;
    setObjectName(summary ? F("TQENAUFORM") : F("TQENATFORM"));
    // Captions sit in three consecutive strings: the first titles the window, the next two head
    // the code and detail columns. Customers, for example, take 10105, 10106 and 10107.
    const auto lookup = [&](const char* name, const char* table, const char* result, const char* detail,
                            const QString& set, int first) {
        auto* w = new MQueryWindow(ctx, ctx.orvDataName(), F(table), F(result), F(detail), this);
        w->setObjectName(F(name));
        w->caption = qen::LoadFormStr(ctx, set, first);
        w->columnCaptions = {qen::LoadFormStr(ctx, set, first + 1), qen::LoadFormStr(ctx, set, first + 2)};
        return w;
    };
    customers_ = lookup("QueryWinCUST", "CUST", "CUS_NO", "SNM", F("QENAR"), 10105);
    customers_->onEdit = [](MQueryWindow&) {
        if (host().RunEXE) host().RunEXE(QStringLiteral("EA"));
    };
    advices_ = lookup("CurIDQWin", "FAX_DATA", "FAX_ID", "FAX_DD", F("QENAT"), 12502);
    // Both headings are replaced, since the consecutive rule would have read 12503 and 12504.
    advices_->columnCaptions = {qen::LoadFormStr(ctx, F("QENAT"), 12001), qen::LoadFormStr(ctx, F("QENAT"), 12000)};
    items_ = lookup("IDXQWin", "INDX", "IDX_NO", "NAME", F("QENAR"), 10102);
    banks_ = lookup("Bacc_Win", "BACC", "BACC_NO", "NAME", F("QENAR"), 11022);
    banks_->condition = Sql(QStringLiteral("(BACC_TYPE = '1')"));
    banks_->onEdit = [](MQueryWindow&) {
        if (host().RunEXE) host().RunEXE(QStringLiteral("EMB"));
    };
    // The detail report leaves graphView_ null, and layOut below receives that null.
    if (summary) graphView_ = new ReportGraphView(report->frame().graphTable(), this);
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    layOut({}, graphView_);
}

TQENATFORM::TQENATFORM(CompanyContext& ctx, QWidget* parent)
    : TQenFaxReportForm(ctx, new FaxReport(ctx, FaxReport::Kind::Detail), parent) {}

TQENAUFORM::TQENAUFORM(CompanyContext& ctx, QWidget* parent)
    : TQenFaxReportForm(ctx, new FaxReport(ctx, FaxReport::Kind::Summary), parent) {}

TQenLineReportForm::PanelKind TQenFaxReportForm::panelKind() const {
    switch (report_->panel()) {
    case FaxReport::Panel::None: return PanelKind::None;
    case FaxReport::Panel::Approvers: return PanelKind::List;
    default: return PanelKind::Range;
    }
}

// Null for no panel and for approvers, the two cases that panelKind does not call a range.
MQueryWindow* TQenFaxReportForm::rangeWindow() const {
    switch (report_->panel()) {
    case FaxReport::Panel::CustomerRange: return customers_;
    case FaxReport::Panel::NumberRange: return advices_;
    case FaxReport::Panel::ItemRange: return items_;
    case FaxReport::Panel::BankRange: return banks_;
    default: return nullptr;
    }
}

std::optional<QString> TQenFaxReportForm::pickList(const QString& codes) {
    if (report_->panel() != FaxReport::Panel::Approvers) return std::nullopt;
    CompanyContext& c = ctx();
    // The company number goes in as a bound parameter, so the list holds the users of the current
    // company.
    return PickListCodes(c, Sql(QStringLiteral("SELECT USR, NAME FROM PSWD WHERE COMPNO = ? ORDER BY USR"), {c.record.CompNo}),
                         QStringLiteral("USR"), codes, 3, true);
}

std::optional<std::pair<QString, QString>> TQenFaxReportForm::drillTarget(const QString& field) {
    if (const auto no = report_->drillTarget(field)) return std::pair{QStringLiteral("CZ"), *no};
    return std::nullopt;
}

}  // namespace qen
