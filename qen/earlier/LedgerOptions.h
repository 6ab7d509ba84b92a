#pragma once
// The earlier edition's options of the detail and summary ledgers: the bill kinds that limit the
// type by bill number, the bill-number lookup, and the pass that lists the approved advance
// receipts (payments) of the period as receipt rows with their amounts apart.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "CompanyContext.h"
#include "Sql.h"

namespace qen::earlier {

// The condition of the bill kinds in the ledger's dialog, and the button behind its edit.
inline constexpr const char* kBillKindsCondition = "ED_DATAEX";
inline constexpr const char* kBillKindsButton = "BTNDATAEX";
QString BillKindsConditionEntry(const CompanyContext& ctx);

// The bill kinds the pick offers: the program-launcher table of the Template database.
Sql BillKindsQuery();
// The two-list pick over those kinds, titled 71 (receivables) or 72 (payables): `codes` in, the
// chosen ";"-list out. False when the clerk cancels (codes unchanged).
bool PickBillKinds(CompanyContext& ctx, bool receivable, QString& codes);

// The condition of the items the bill-number lookup of the type by bill number offers: the chosen
// kinds, or else the kinds of the side's bills.
Sql BillNumberLookupCondition(bool receivable, const QString& kinds);

// The period items of the type by bill number: the bill number not below `from` and not above
// `to` (each only when given), and the kind one of `kinds` when some are chosen.
Sql BillNumberLimits(const QString& numberField, const QString& kindField, const QString& from, const QString& to,
                     const QString& kinds);

// The advance receipt (payment) lines of the period, one work row each. The lines are read as the
// derived table V (RP_NO, ITM, RP_DD, CUS_NO, SAL_NO, DEP, CUR_ID, EXC_RTO, BAT_NO, IDX_NO, USR,
// MAK_NO, VOH_NO, AMTN_IRP, AMT_IRP) so that the ledger's own filters apply to it.
struct AdvanceRows {
    QString workTable;
    bool receivable = true;
    QDateTime from, next;       // the period: RP_DD >= from and < next
    QString cusUp, cusDw;       // the group head and member expressions over V
    QString rowKind = QStringLiteral("5");
    Sql joins;                  // after V (members, CUST CA)
    Sql filter;                 // " AND ..." conditions over V
};
// The columns the work table gains for the advance amounts.
QStringList AdvanceColumnStatements(const QString& workTable);
Sql AdvanceRowsInsert(const AdvanceRows& p, CompanyContext& ctx);

// The number of rows a SELECT gives.
int RowCount(QSqlDatabase db, const Sql& select);

}  // namespace qen::earlier
