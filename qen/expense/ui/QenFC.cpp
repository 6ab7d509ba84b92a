/*
 * Builds the report window for either the income or the expense side, which decides the object
 * name, the parties offered and the item list's settings. The report object holds the conditions
 * and says which condition panel is current. The overrides at the end translate that panel into a
 * kind, a lookup window or a pick list, and the report's callbacks refresh the window when its
 * layout or conditions change.
 */
#include "expense/ui/QenFC.h"

#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "common/ReportLookups.h"

namespace qen {

namespace {
// The base constructor already needs the report's frame, conditions and title, so the report is
// created here first and passed on to the second constructor.
IncomeExpenseReport* made(CompanyContext& ctx, IncomeExpenseReport::Side side) { return new IncomeExpenseReport(ctx, side); }
}  // namespace

TQenIncomeExpenseForm::TQenIncomeExpenseForm(CompanyContext& ctx, IncomeExpenseReport::Side side, QWidget* parent)
    : TQenIncomeExpenseForm(ctx, made(ctx, side), parent) {}

TQenIncomeExpenseForm::TQenIncomeExpenseForm(CompanyContext& ctx, IncomeExpenseReport* report, QWidget* parent)
    : TQenLineReportForm(ctx, report->frame(), report->conditions, report->text(12001), 10150, 10100, parent), report_(report) {
    // The window owns the report from here on, and Qt deletes it together with the window.
    report->setParent(this);
    const bool income = report->side() == IncomeExpenseReport::Side::Income;
    setObjectName(income ? QStringLiteral("TQENFCForm") : QStringLiteral("TQENFDForm"));

    // The lookups of the range edits: parties of the report's side, open batches, staff.
    parties_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("CUST"), QStringLiteral("CUS_NO"), QStringLiteral("NAME"), this);
    parties_->setObjectName(QStringLiteral("QueryWinCUST"));
    parties_->condition = PartyLookupCondition(income ? PartySide::Customers : PartySide::Suppliers);
    parties_->caption = LoadFormStr(10003);
    parties_->columnCaptions = {LoadFormStr(10054), LoadFormStr(10056)};
    // The host may have no RunEXE set; the edit request then does nothing.
    parties_->onEdit = [](MQueryWindow&) {
        if (host().RunEXE) host().RunEXE(QStringLiteral("EA"));
    };
    batches_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("CASN"), QStringLiteral("CAS_NO"), QStringLiteral("NAME"), this);
    batches_->setObjectName(QStringLiteral("CASN_QWIN"));
    batches_->condition = Sql(QStringLiteral("OPN_DAT IS NULL"));
    batches_->caption = LoadFormStr(10004);
    batches_->columnCaptions = {LoadFormStr(10071), LoadFormStr(10072)};
    const QString fc = QStringLiteral("QENFC");
    handlers_ = new MQueryWindow(ctx, ctx.orvDataName(), QStringLiteral("SALM"), QStringLiteral("SAL_NO"), QStringLiteral("NAME"), this);
    handlers_->setObjectName(QStringLiteral("Salm_Win"));
    handlers_->caption = LoadFormResourceStr(ctx, fc, 10130);
    handlers_->columnCaptions = {LoadFormResourceStr(ctx, fc, 10130), LoadFormResourceStr(ctx, fc, 10131)};

    // The currency list does not open while the report is running. The present text goes in as the
    // codes, and a pick list that returns nothing leaves it unchanged. this->ctx() is needed
    // because plain ctx would name the constructor's parameter, which the lambda does not capture.
    bar_->dialogButtons.insert(QStringLiteral("BTNCUR"), [this](DialogControl& cur) {
        if (frame_->running()) return;
        if (const auto picked = PickListCodes(this->ctx(), Sql(QStringLiteral("SELECT CUR_ID, NAME FROM CUR_ID ORDER BY CUR_ID")),
                                              QStringLiteral("CUR_ID"), cur.text, 50))
            cur.text = *picked;
    });
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    // Laying out comes last, when the report, its callbacks and the lookups that rangeWindow hands
    // out are all set.
    layOut({}, nullptr);
}

// Must stay in step with the two methods below: a Range panel needs its window in rangeWindow, a
// List panel its query in pickList. For example, Batches gives Range here and batches_ there.
TQenLineReportForm::PanelKind TQenIncomeExpenseForm::panelKind() const {
    using P = IncomeExpenseReport::Panel;
    switch (report_->panel()) {
    case P::Parties:
    case P::Batches:
    case P::Handlers: return PanelKind::Range;
    case P::Items:
    case P::Approvers: return PanelKind::List;
    case P::None: break;
    }
    return PanelKind::None;
}

// Gives null for the list panels and for no panel, so a caller has to test the result.
MQueryWindow* TQenIncomeExpenseForm::rangeWindow() const {
    switch (report_->panel()) {
    case IncomeExpenseReport::Panel::Parties: return parties_;
    case IncomeExpenseReport::Panel::Batches: return batches_;
    case IncomeExpenseReport::Panel::Handlers: return handlers_;
    default: return nullptr;
    }
}

// Takes the codes now in the panel and returns the new ones. Panels without a list give no value,
// which is different from an empty choice.
std::optional<QString> TQenIncomeExpenseForm::pickList(const QString& codes) {
    CompanyContext& c = ctx();
    if (report_->panel() == IncomeExpenseReport::Panel::Items)
        return PickListCodes(c, Sql(QStringLiteral("SELECT IDX1, NAME FROM INDX1 ORDER BY IDX1")), QStringLiteral("IDX1"), codes,
                             report_->side() == IncomeExpenseReport::Side::Income ? 8 : 7);
    // Users are limited to those of the current company, whose number is bound as a parameter.
    if (report_->panel() == IncomeExpenseReport::Panel::Approvers)
        return PickListCodes(c, Sql(QStringLiteral("SELECT USR, NAME FROM PSWD WHERE COMPNO = ? ORDER BY USR"), {c.record.CompNo}),
                             QStringLiteral("USR"), codes, 3, true);
    return std::nullopt;
}

}  // namespace qen
