/*
 * Builds the SQL and the pick behind the ledgers' bill-kind limits and their advance rows. The
 * codes chosen in PickBillKinds feed both the lookup condition and the period limits, where an
 * empty list means different things: the side's fixed kinds in the lookup, no limit on kind in the
 * period items. For advances, the statements of AdvanceColumnStatements must have run on the work
 * table before AdvanceRowsInsert, which fills those two columns.
 */
#include "earlier/LedgerOptions.h"

#include "Database.h"
#include "Language.h"
#include "SqlDataSets.h"
#include "common/ConditionBuilders.h"
#include "common/ConditionLists.h"

namespace qen::earlier {

QString BillKindsConditionEntry(const CompanyContext& ctx) {
    return LoadFormResourceStr(ctx, QStringLiteral("EARLIER"), 10050) + QStringLiteral(",Tedit,BTNDataEX,") +
           QLatin1String(kBillKindsCondition);
}

Sql BillKindsQuery() {
    // NAME by the language the pick shows (BuildConditionText reads NAME).
    return Sql(QStringLiteral("SELECT BIL_ID, REM_GB AS NAME, REM_BIG5, REM_ENG AS NAME_ENG FROM DATAEX ORDER BY BIL_ID"));
}

bool PickBillKinds(CompanyContext& ctx, bool receivable, QString& codes) {
    MQuery kinds(ctx.templateName());
    kinds.setSql(BillKindsQuery());
    kinds.open();
    QStringList available, selected;
    BuildConditionText(ctx, codes, QStringLiteral("BIL_ID"), available, selected, kinds);
    // Returning before the assignment keeps the caller's codes as they were on cancel.
    if (!SelectItemsDialog(ctx, available, selected, receivable ? 71 : 72)) return false;
    codes = ConditionListToCodes(true, selected);
    return true;
}


Sql BillNumberLookupCondition(bool receivable, const QString& kinds) {
    // An always-true start lets the conditions that follow begin with " AND ", as they do in
    // BillNumberLimits.
    Sql s(QStringLiteral("(1=1)"));
    if (!NormalizeCodeList(kinds).isEmpty()) return s.add(AddInListCondition(QStringLiteral("BIL_ID"), kinds));
    return s.add(receivable ? QStringLiteral(" AND ( Bil_ID IN ('SA','SB','SD','LZ','LN','LB','ER', 'R3','R4','R5','R6','R7') )")
                            : QStringLiteral(" AND ( Bil_ID IN ('PC','PB','PD','BN','BB','EP', 'TB','TC','P3','P4','R9') )"));
}

// Field names go into the text and so pass RequireFieldName, while the numbers are bound. With
// from "A100" and an empty `to` there is a lower bound and no upper one.
Sql BillNumberLimits(const QString& numberField, const QString& kindField, const QString& from, const QString& to,
                     const QString& kinds) {
    Sql s;
    if (!from.isEmpty()) s.add(QStringLiteral(" AND %1 >= ?").arg(RequireFieldName(numberField)), {from});
    if (!to.isEmpty()) s.add(QStringLiteral(" AND %1 <= ?").arg(RequireFieldName(numberField)), {to});
    if (!NormalizeCodeList(kinds).isEmpty()) s.add(AddInListCondition(RequireFieldName(kindField), kinds));
    return s;
}

// Elements of a braced list are evaluated in order, so the name has passed RequireTableName before
// the second statement uses it.
QStringList AdvanceColumnStatements(const QString& workTable) {
    // (One column a statement: SQLite adds no more.)
    return {QStringLiteral("ALTER TABLE %1 ADD COLUMN AMTN_IRP NUMERIC(28,8)").arg(RequireTableName(workTable)),
            QStringLiteral("ALTER TABLE %1 ADD COLUMN AMT_IRP NUMERIC(28,8)").arg(workTable)};
}

Sql AdvanceRowsInsert(const AdvanceRows& p, CompanyContext& ctx) {
    const Dialect d = ctx.dialect();
    // What the line received: every kind of payment on it and its other-account lines, nulls as 0.
    const auto received = [&](const char* prefix, const char* other) {
        // One null would make the whole sum null, hence a COALESCE on each term: BC 100, CHK1 50
        // and the rest null give 150.
        QString e = QStringLiteral("COALESCE(B.%1BC, 0)").arg(QLatin1String(prefix));
        for (const char* f : {"LC", "BB", "ARP", "IRP", "CHK1", "CHK2", "CHK3", "CHK4", "CHK5"})
            e = d.plus(e, QStringLiteral("COALESCE(B.%1%2, 0)").arg(QLatin1String(prefix), QLatin1String(f)));
        // A subquery rather than a join, so several other-account rows of one line don't repeat
        // the line. The outer COALESCE covers a line without such rows, whose SUM is null.
        return d.plus(e, QStringLiteral("COALESCE((SELECT %1 FROM TF_QEN3 T WHERE T.RP_ID = B.RP_ID AND T.RP_NO = B.RP_NO "
                                        "AND T.ITM = B.ITM), 0)")
                             .arg(d.sum(QStringLiteral("T.") + QLatin1String(other))));
    };
    const QString side = p.receivable ? QStringLiteral("1") : QStringLiteral("2");
    // The outer join keeps lines that have no voucher header, with VOH_NO null. The period is
    // half-open: for March, `from` is 1 March and `next` 1 April, so times during 31 March still
    // count.
    Sql lines(QStringLiteral(" FROM (SELECT A.RP_NO, B.ITM, A.RP_DD, B.CUS_NO, A.USR_NO AS SAL_NO, A.DEP, B.CUR_ID, B.EXC_RTO, "
                             "B.BAT_NO, B.IDX_NO, A.USR, B.VOH_NO AS MAK_NO, H.VOH_NO, %1 AS AMTN_IRP, %2 AS AMT_IRP "
                             "FROM MF_QEN A, TF_QEN B LEFT OUTER JOIN VHED H ON H.MAK_NO = B.VOH_NO "
                             "WHERE (B.RP_ID = ?) AND (B.RP_ID = A.RP_ID) AND (B.RP_NO = A.RP_NO) AND (B.IRP_ID = 'T') "
                             "AND A.RP_DD >= ? AND A.RP_DD < ? AND ((B.CHK_MAN IS NOT NULL) AND (B.CHK_MAN <> ''))) V")
                  .arg(received("AMTN_", "AMTN"), received("AMT_", "AMT")),
              {side, p.from, p.next});
    const QString cur = QStringLiteral("COALESCE(V.CUR_ID, '') <> ''");
    // Without a currency the row gets rate 1 and a null AMT_IRP. The select reads CA.CUS_ARE, so
    // `joins` must supply the alias CA even when `filter` is empty.
    Sql ins(QStringLiteral("INSERT INTO %1 (KIND, CLR, ITM, CUS_UP, CUS_DW, AREA_NO, IDX_NO, SAL_NO, BAT_NO, DEP, BIL_ID, BIL_NO, "
                           "BIL_DD, PAY_DD, RP_DD, CUR_ID, EXC_RTO, MAK_NO, VOH_NO, AMTN_IRP, AMT_IRP) SELECT ?, 1, V.ITM, %2, %3, "
                           "CA.CUS_ARE, V.IDX_NO, V.SAL_NO, V.BAT_NO, V.DEP, ?, V.RP_NO, V.RP_DD, V.RP_DD, V.RP_DD, V.CUR_ID, "
                           "CASE WHEN %4 THEN V.EXC_RTO ELSE 1 END, V.MAK_NO, V.VOH_NO, V.AMTN_IRP, "
                           "CASE WHEN %4 THEN V.AMT_IRP END")
                .arg(RequireTableName(p.workTable), p.cusUp, p.cusDw, cur),
            {p.rowKind, p.receivable ? QStringLiteral("RT") : QStringLiteral("PT")});
    // The parts are added in the order of their placeholders: row kind and bill kind first, then
    // side and period, then whatever `joins` and `filter` bind.
    ins.add(lines);
    ins.add(p.joins);
    // Gives `filter`, which starts with " AND ", a WHERE to follow, and stays valid when it is
    // empty.
    ins.add(QStringLiteral(" WHERE 1 = 1"));
    ins.add(p.filter);
    return ins;
}

int RowCount(QSqlDatabase db, const Sql& select) {
    // Wrapping the SELECT counts its result rows, so grouping or DISTINCT inside it is respected.
    Sql count(QStringLiteral("SELECT COUNT(*) FROM ("));
    count.add(select).add(QStringLiteral(") X"));
    QSqlQuery q = Database::exec(db, count);
    return q.next() ? q.value(0).toInt() : 0;
}

}  // namespace qen::earlier
