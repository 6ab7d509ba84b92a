/*
 * Binds the shared lookup tables to their database, table name and key fields when the module is
 * constructed; it opens none of them.
 */
#include "common/QenDataModule.h"
#include "Edition.h"

namespace qen {

namespace {
// Several key fields are given in one text, separated by semicolons, as in "BIL_ID;VOH_ID".
void setUp(MSQLTable& t, const QString& db, const char* table, const char* key, bool keyOnly) {
    t.databaseName = db;
    t.tableName = QString::fromLatin1(table);
    t.setObjectName(t.tableName);
    t.setKeyFields(QString::fromLatin1(key));
    t.keyRecordOnly = keyOnly;
}
}  // namespace

TQenDATA::TQenDATA(CompanyContext& ctx, QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("QenDATA"));
    const QString orv = ctx.orvDataName();
    setUp(SALM_Tbl, orv, "SALM", "SAL_NO", true);
    setUp(BACC_Tbl, orv, "BACC", "BACC_NO", true);
    setUp(Bank_Tbl, orv, "BANK", "BNK_NO", true);
    setUp(INV_NO_TBL, orv, "INV_NO", "INV_NO", true);
    setUp(MF_VHID_Tbl, orv, "MF_VHID", "BIL_ID;VOH_ID", true);
    // PSWD comes from the users database instead of the company's, and is set up without key
    // fields.
    setUp(PSWD_Tbl, UsersDatabaseName(ctx), "PSWD", "", false);
    setUp(DEPT_CHK_TBL, orv, "DEPT_CHK", "DEP_UP;DEP_DW", false);
    setUp(CUST_CHK_TBL, orv, "CUST_CHK", "CUST_UP;CUST_DW", true);
    setUp(TF_AC1TBL, orv, "TF_AC1", "MAK_NO;BIL_ID;BIL_NO;BIL_ITM", true);
    setUp(CASN_Tbl, orv, "CASN", "CAS_NO", true);
    setUp(INDX1, orv, "INDX1", "IDX1", true);
}

}  // namespace qen
