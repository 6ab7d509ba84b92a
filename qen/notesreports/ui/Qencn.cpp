/*
 * Serves two kinds of issued notes report, batch and worksheet, with one window class. The
 * constructor reads the kind once to choose captions, tables and whether a bill lookup exists.
 * Later the report's type and panel decide what is shown: a range with one of the lookups, the
 * approver list, or nothing. Type numbers do not mean the same in both kinds, so the kind has to
 * be looked at before a type is turned into a lookup.
 */
#include "notesreports/ui/Qencn.h"

#include "HostInterface.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "receiptreports/ui/PartyLookup.h"
#include "Edition.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

TQenIssuedNotesForm::TQenIssuedNotesForm(CompanyContext& ctx, IssuedNotesReport* report, QWidget* parent)
    : TQenNotesReportForm(ctx, report->frame(), report->conditions, 10030, 10011, parent), report_(report) {
    report->setParent(this);
    const bool batch = report->kind() == IssuedNotesReport::Kind::Batch;
    const QString set = report->formRcId();
    setObjectName(batch ? F("TQENCNFORM") : F("TQenckForm"));
    // Captures by reference, as captions does too, which is fine only because both are called
    // inside this constructor and never stored.
    const auto lookup = [&](const char* name, const QString& db, const char* table, const char* result, const char* detail, int caption) {
        auto* w = new MQueryWindow(ctx, db, F(table), F(result), F(detail), this);
        w->setObjectName(F(name));
        w->caption = qen::LoadFormStr(ctx, set, caption);
        w->allowAdd = w->allowEdit = w->allowDelete = false;
        return w;
    };
    const auto captions = [&](MQueryWindow* w, int code, int detail) {
        w->columnCaptions = {qen::LoadFormStr(ctx, set, code), qen::LoadFormStr(ctx, set, detail)};
    };
    banks_ = lookup("Bacc_query", ctx.orvDataName(), "BACC", "BACC_NO", "ID_CODE", 10034);
    // The same column has a different caption number in each kind's string set, so most of these
    // calls choose by batch: the bank code is 10122 for batch and 10105 for the worksheet.
    captions(banks_, batch ? 10122 : 10105, batch ? 10104 : 10106);
    banks_->condition = Sql(QStringLiteral("BACC_TYPE = '1'"));
    banks_->onEdit = [](MQueryWindow& w) {
        w.reject();
        if (host().RunEXE) host().RunEXE(QStringLiteral("EMB"));
    };
    // Users are read from the users database, not the company's own, and COMPNO keeps the list to
    // those of the current company.
    issuers_ = lookup("Pswd_query", UsersDatabaseName(ctx), "PSWD", "USR", "NAME", 10037);
    captions(issuers_, batch ? 10107 : 10121, batch ? 10108 : 10122);
    issuers_->condition = Sql(QStringLiteral("COMPNO = ?"), {ctx.record.CompNo});
    // The worksheet kind has no bill range, so its bills_ stays null; rangeWindow returns it only
    // for the batch kind.
    if (batch) {
        bills_ = lookup("QKP_NO", ctx.orvDataName(), "MF_KP", "KP_NO", "KP_DD", 10043);
        captions(bills_, 10101, 10100);
    }
    suppliers_ = MakePartyLookup(ctx, false, qen::LoadFormStr(ctx, set, 10031),
                                 {qen::LoadFormStr(ctx, set, batch ? 10112 : 10100), qen::LoadFormStr(ctx, set, batch ? 10113 : 10101)},
                                 this);
    suppliers_->setObjectName(F("cust_query"));
    numbers_ = lookup("ChkNo_query", ctx.orvDataName(), batch ? "TF_KP" : "TF_CHK1", "CHK_NO", "END_DD", 10025);
    captions(numbers_, batch ? 10116 : 10108, batch ? 10106 : 10107);
    report->onLayoutChanged = [this] { layoutChanged(); };
    report->onConditionsChanged = [this] { writePanel(); };
    layOut({}, nullptr);
}

TQenLineReportForm::PanelKind TQenIssuedNotesForm::panelKind() const {
    switch (report_->panel()) {
    case IssuedNotesReport::Panel::Range: return PanelKind::Range;
    case IssuedNotesReport::Panel::Approvers: return PanelKind::List;
    default: return PanelKind::None;
    }
}

// The number type is tested first because the report supplies it and it differs from the fixed
// cases below. After that the kind matters: type 3 is bills for batch but suppliers for the
// worksheet, where batch has suppliers at 4. Types without a lookup give null.
MQueryWindow* TQenIssuedNotesForm::rangeWindow() const {
    const int t = report_->conditions.type;
    if (t == report_->numberType()) return numbers_;
    if (report_->kind() == IssuedNotesReport::Kind::Batch) {
        switch (t) {
        case 0: return banks_;
        case 2: return issuers_;
        case 3: return bills_;
        case 4: return suppliers_;
        default: return nullptr;
        }
    }
    switch (t) {
    case 0: return banks_;
    case 2: return issuers_;
    case 3: return suppliers_;
    default: return nullptr;
    }
}

// Only the approver panel has a list to pick from; for the others nullopt says there is none. The
// codes already entered are passed on to the picker.
std::optional<QString> TQenIssuedNotesForm::pickList(const QString& codes) {
    if (report_->panel() != IssuedNotesReport::Panel::Approvers) return std::nullopt;
    CompanyContext& c = ctx();
    return PickListCodes(c, Sql(QStringLiteral("SELECT USR, NAME FROM PSWD WHERE COMPNO = ? ORDER BY USR"), {c.record.CompNo}),
                         QStringLiteral("USR"), codes, 3, true);
}

QString TQenIssuedNotesForm::dateLabel() const { return qen::LoadFormStr(ctx(), report_->formRcId(), 10021); }

TQENCNFORM::TQENCNFORM(CompanyContext& ctx, QWidget* parent)
    : TQenIssuedNotesForm(ctx, new IssuedNotesReport(ctx, IssuedNotesReport::Kind::Batch), parent) {}

}  // namespace qen
