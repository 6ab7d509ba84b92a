#include "common/CompanyData.h"

#include "Language.h"
#include "common/Approval.h"
#include "Prompt.h"
#include "common/SharedTables.h"

namespace qen {

namespace {

// Drops the cached key records (history off and on) and reads the table again.
void resetAndRefresh(MSQLTable& t) {
    if (!t.isOpen()) return;
    const bool history = t.keyRecordHistory();
    t.setKeyRecordHistory(false);
    t.setKeyRecordHistory(history);
    t.refresh();
}

void refreshOnly(MSQLTable& t) {
    if (t.isOpen()) t.refresh();
}

}  // namespace

void ReconnectCompanyDatabase(CompanyContext& ctx) { ctx.reconnectOrvData(); }

void RefreshNumberingRules(CompanyContext& ctx) { refreshOnly(sharedTables(ctx).NumberingRulesTable); }

void RefreshSharedTables(CompanyContext& ctx) {
    const QString name = ctx.record.RefreshName;
    const bool all = name == QLatin1String("ALLDATA");
    auto applies = [&](const char* row) { return all || name == QLatin1String(row); };
    SharedTables& s = sharedTables(ctx);
    if (applies("PRDT")) resetAndRefresh(s.table("PRDT"));
    if (applies("ACCN")) resetAndRefresh(s.table("ACCN"));
    if (applies("CUST")) resetAndRefresh(s.table("CUST", 1));
    if (applies("CUR_ID")) refreshOnly(s.table("CUR_ID"));
    if (applies("DEPT")) refreshOnly(s.table("DEPT"));
    if (applies("MY_WH")) refreshOnly(s.table("MY_WH"));
    if (applies("BILN")) RefreshNumberingRules(ctx);
    if (applies("PSWD")) {
        resetAndRefresh(s.table("PSWD"));
        resetAndRefresh(s.table("PSWD1"));
        resetAndRefresh(s.UsersTable);
        resetAndRefresh(s.RightsTable);
        resetAndRefresh(s.SpecialRightsTable);
    }
}

void ApplyCompanyData(const TCompanyRecord* record) {
    CompanyContext* current = CompanyContext::current();
    if (!record || !current) return;
    CompanyContext& ctx = *current;
    if (record != &ctx.record) ctx.record = *record;
    const TCompanyRecord& r = ctx.record;
    cData = &ctx.record;
    iAMT_PointOfZelk = r.AmtPoint;
    iCST_PointOfZelk = r.AmtPoint;  // amounts and costs share one setting
    iUP_PointOfZelk = r.UpPoint;
    iQTY_PointOfZelk = r.QtyPoint;
    iTAX_PointOfZelk = r.TaxPoint;
    Prd_MarkIsNum = r.PrdMarkIsNum == QLatin1String("T");
    LanguageID = r.LanguageNo;
    DisplayChType = ctx.displayChType();
    InitLanguage();
    if (r.ReconnectData != 0) ReconnectCompanyDatabase(ctx);
    RefreshSharedTables(ctx);
    // The approval switches of an ORVSH.INI in the company's folder are taken over the first
    // time; from then on the stored settings count and the file is not read again.
    if (ctx.isOpen() && !ctx.setting().folder.isEmpty()) MigrateApprovalIni(ctx, ctx.setting().folder);
    // The fiscal periods of every posted voucher come from it: a bad one is told at once.
    bool numeric = true;
    if (!r.FiscalStart.trimmed().isEmpty()) r.FiscalStart.trimmed().toInt(&numeric);
    if (!numeric)
        MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("QENVOH"), 4).arg(r.FiscalStart), MsgDlgType::Warning, mbOK);
}

void CloseCompanyDatabase() {
    if (CompanyContext* ctx = CompanyContext::current()) ctx->closeOrvData();
}

}  // namespace qen
