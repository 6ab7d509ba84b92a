/*
 * Drops, recreates and refills SEABOMS within one transaction, taking the lines of TF_JGZP and
 * TF_JGZP1 with CTT_NO from MF_JGZP and the name from PRDT.
 */
#include "common/ProcessingTrade.h"

#include "Database.h"
#include "Language.h"
#include "Prompt.h"

namespace qen {

bool RebuildProcessingTradeTable(CompanyContext& ctx) {
    QSqlDatabase db = ctx.orvData();
    try {
        Transaction tx(db);
        // IF EXISTS lets the rebuild run on a database that has no SEABOMS yet.
        Database::exec(db, Sql(QStringLiteral("DROP TABLE IF EXISTS SEABOMS")));
        Database::exec(db, Sql(QStringLiteral(
                               "CREATE TABLE SEABOMS (PRDID INTEGER NOT NULL, CTT_NO VARCHAR(18) NOT NULL, "
                               "PRD_NO VARCHAR(20) NOT NULL, ITM INTEGER, NAMES VARCHAR(40), ATTR VARCHAR(40), "
                               "UT VARCHAR(12), NUM NUMERIC(28,2), PRICE NUMERIC(28,2), AMTN NUMERIC(28,2), "
                               "CODE_NO VARCHAR(10), STATE VARCHAR(8), MZ VARCHAR(4), "
                               "CONSTRAINT PK_BOMT PRIMARY KEY (PRDID, CTT_NO, PRD_NO))")));
        // PRDID is 0 for TF_JGZP lines and 1 for TF_JGZP1 lines, so one number may stand in both
        // parts of a contract without a key clash. UNION merges rows equal in all columns; rows
        // that share the key but differ elsewhere violate PK_BOMT and fail the rebuild. Lines
        // whose number is not in PRDT are left out by the join.
        Database::exec(db, Sql(QStringLiteral(
                               "INSERT INTO SEABOMS (PRDID, CTT_NO, PRD_NO, ITM, NAMES, ATTR, UT, NUM, PRICE, AMTN, "
                               "CODE_NO, STATE, MZ) "
                               "SELECT 0 AS PRDID, B.CTT_NO, A.PRD_NO, A.ITM, C.NAME AS NAMES, A.ATTR, A.UT, A.NUM, "
                               "A.PRICE, A.AMTN, A.CODE_NO, A.STATE, A.MZ FROM TF_JGZP A, MF_JGZP B, PRDT C "
                               "WHERE A.PRD_NO = C.PRD_NO AND A.MAK_NO = B.MAK_NO "
                               "UNION "
                               "SELECT 1 AS PRDID, B.CTT_NO, A.MAT_NO, A.ITM, C.NAME AS NAMES, A.ATTR, A.UT, A.NUM, "
                               "A.PRICE, A.AMTN, A.CODE_NO, A.STATE, A.MZ FROM TF_JGZP1 A, MF_JGZP B, PRDT C "
                               "WHERE A.MAT_NO = C.PRD_NO AND A.MAK_NO = B.MAK_NO")));
        tx.commit();
        return true;
    } catch (const DbError&) {
        // The user is told here, so the caller need not repeat it. Exceptions other than DbError
        // pass through.
        MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("QEN"), 7), MsgDlgType::Error, mbOK);
        return false;
    }
}

}  // namespace qen
