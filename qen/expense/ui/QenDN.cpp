/*
 * Binds a ClaimReport to the line report window that the detail and summary reports share. The
 * constructor hands the report's frame and conditions to the base form. The overrides then answer
 * the base's questions from the report's current panel: whether it takes a range or a list, which
 * lookup serves the range and which picker fills the list. Changes made in the report come back
 * through its two callbacks, which lay out the window again or write the panel.
 */
#include "expense/ui/QenDN.h"

#include <QPushButton>

#include "HostInterface.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "ReportGraphView.h"
#include "common/ReportLookups.h"

namespace qen {

TQenClaimReportForm::TQenClaimReportForm(CompanyContext& ctx, ClaimReport* report, QWidget* parent)
    : TQenLineReportForm(ctx, report->frame(), report->conditions, report->claimText(13500), 10200, 10001, parent),
      report_(report) {
    // Makes the window the owner of the report that the derived constructors create with new. The
    // callbacks set on it below capture this window, so both have to end together.
    report->setParent(this);
    const bool summary = report->kind() == ClaimReport::Kind::Summary;
    setObjectName(summary ? QStringLiteral("TQENDOFORM") : QStringLiteral("TQENDNFORM"));
    BtnDown = new QPushButton(QStringLiteral("⇅"), this);
    BtnDown->setObjectName(QStringLiteral("BtnDown"));
    connect(BtnDown, &QPushButton::clicked, this, [this] {
        report_->switchList();
        showPanel();
    });

    // The range lookups: claims by number, accounts (their edit button opens the account program).
    claims_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("MF_BX"), QStringLiteral("BX_NO"), QStringLiteral("BX_DD"), this);
    claims_->setObjectName(QStringLiteral("QueryBX_DD"));
    claims_->caption = report->claimText(13510);
    claims_->columnCaptions = {report->claimText(13501), report->claimText(13500)};
    accounts_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("ACCN"), QStringLiteral("ACC_NO"), QStringLiteral("NAME"), this);
    accounts_->setObjectName(QStringLiteral("QWINACC_NO"));
    accounts_->caption = report->claimText(13511);
    accounts_->columnCaptions = {report->claimText(13004), report->claimText(13005)};
    accounts_->onEdit = [](MQueryWindow&) {
        if (host().RunEXE) host().RunEXE(QStringLiteral("EE"));
    };

    if (summary) graphView_ = new ReportGraphView(report->frame().graphTable(), this);
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    // Comes last because it takes the finished button and graph; for the detail report graphView_
    // is still null here.
    layOut({BtnDown}, graphView_);
}

TQENDNFORM::TQENDNFORM(CompanyContext& ctx, QWidget* parent)
    : TQenClaimReportForm(ctx, new ClaimReport(ctx, ClaimReport::Kind::Detail), parent) {}

TQENDOFORM::TQENDOFORM(CompanyContext& ctx, QWidget* parent)
    : TQenClaimReportForm(ctx, new ClaimReport(ctx, ClaimReport::Kind::Summary), parent) {}

// Must agree with rangeWindow and pickList: a panel shown as Range needs a lookup there, and one
// that falls to List by default needs a picker.
TQenLineReportForm::PanelKind TQenClaimReportForm::panelKind() const {
    switch (report_->panel()) {
    case ClaimReport::Panel::ClaimRange:
    case ClaimReport::Panel::AccountRange: return PanelKind::Range;
    case ClaimReport::Panel::None: return PanelKind::None;
    default: return PanelKind::List;
    }
}

MQueryWindow* TQenClaimReportForm::rangeWindow() const {
    const ClaimReport::Panel p = report_->panel();
    return p == ClaimReport::Panel::ClaimRange ? claims_ : p == ClaimReport::Panel::AccountRange ? accounts_ : nullptr;
}

std::optional<QString> TQenClaimReportForm::pickList(const QString& codes) {
    CompanyContext& c = ctx();
    switch (report_->panel()) {
    case ClaimReport::Panel::Staff: return PickCodeList(c, CodeKind::Salesman, codes);
    case ClaimReport::Panel::Users:
        return PickListCodes(c, Sql(QStringLiteral("SELECT USR, NAME FROM PSWD WHERE COMPNO = ? ORDER BY USR"), {c.record.CompNo}),
                             QStringLiteral("USR"), codes, 65, true);
    // The choices are the values found in the claims themselves; NULLS FIRST puts the claims
    // without a method at the top.
    case ClaimReport::Panel::PayMethods:
        return PickListValues(c, Sql(QStringLiteral("SELECT DISTINCT PAY_ID FROM MF_BX ORDER BY PAY_ID NULLS FIRST")), QStringLiteral("PAY_ID"),
                              codes, 75);
    default: return std::nullopt;
    }
}

// Pairs the claim number with the program code BX; a field for which the report names no claim
// gives nothing.
std::optional<std::pair<QString, QString>> TQenClaimReportForm::drillTarget(const QString& field) {
    if (const auto no = report_->drillTarget(field)) return std::pair{QStringLiteral("BX"), *no};
    return std::nullopt;
}

void TQenClaimReportForm::showPanel() {
    TQenLineReportForm::showPanel();
    BtnDown->setVisible(report_->kind() == ClaimReport::Kind::Summary && report_->conditions.view == 3);
}

}  // namespace qen
