#include "common/CompanyData.h"

#include "Language.h"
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

void RefreshSharedTables() {
    if (!cData || !CompanyContext::current()) return;
    CompanyContext& ctx = *CompanyContext::current();
    const QString name = cData->RefreshName;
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

void ApplyCompanyData(TCompanyRecord* record) {
    cData = record;
    if (!cData) return;
    iAMT_PointOfZelk = cData->AmtPoint;
    iCST_PointOfZelk = cData->AmtPoint;  // amounts and costs share one setting
    iUP_PointOfZelk = cData->UpPoint;
    iQTY_PointOfZelk = cData->QtyPoint;
    iTAX_PointOfZelk = cData->TaxPoint;
    Prd_MarkIsNum = cData->PrdMarkIsNum == QLatin1String("T");
    LanguageID = cData->LanguageNo;
    InitLanguage();
    if (cData->StoreChType == 0 && LanguageID == 1)
        DisplayChType = 1;
    else if (cData->StoreChType == 1 && LanguageID == 0)
        DisplayChType = 2;
    else
        DisplayChType = 0;
    if (cData->ReconnectData != 0 && CompanyContext::current()) ReconnectCompanyDatabase(*CompanyContext::current());
    RefreshSharedTables();
}

void CloseCompanyDatabase() {
    if (CompanyContext* ctx = CompanyContext::current()) ctx->closeOrvData();
}

}  // namespace qen
