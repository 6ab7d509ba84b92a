#pragma once
// What the balance, overview and statement reports share: the period as the panel's date texts
// give it, the leaf members of the customer groups of a range, and their result fields and
// group-head table.

#include <QDate>
#include <QHash>
#include <QString>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Sql.h"

namespace qen {

// A date text that is not blank and cannot be read is shown (`unreadable` with the text as %1)
// and stops the run; a null text leaves its date as it is; empty dates are the current month's
// first and last day; a reversed period is put in order.
void ReadReportPeriod(CompanyContext& ctx, const QString& fromText, const QString& toText, QDate& from, QDate& to,
                      const QString& unreadable);

// "G AS (...), ": each leaf member (CUST_DW heading no group) of the groups from `fromGroup` to
// `toGroup` (each bound only when given), as DW, with its first group, as UP; `readInPlace`
// (" NOT MATERIALIZED" or nothing) follows "G AS".
Sql CustomerGroupsCte(const QString& fromGroup, const QString& toGroup, const QString& readInPlace = {});

// A result field of kind 'S' (text), 'F' (amount; an exchange rate "EXC_RTO" in any case shows
// four decimals) or 'D' (date), with its display label and width.
FieldDef AccountResultField(const QString& name, char kind, int size, const QString& label);

// The group-head table: GROUP and the heading lines TableHead1 to TableHead4.
void DefineGroupHeadTable(MMemTable& heads);

// The masters' names by code, read once per run in one statement (the ordered rows sort
// narrower without them) and each converted for display once. A salesman without a name is
// left out; areas are read only when asked for.
struct MasterNames {
    QHash<QString, QString> shortNames, names, customerAreas;  // by customer
    QHash<QString, QString> salesmen, departments, areas;
};
MasterNames ReadMasterNames(CompanyContext& ctx, bool withAreas);

}  // namespace qen
