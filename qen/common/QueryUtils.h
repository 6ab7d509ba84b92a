#pragma once
// Running statements on query objects, work tables and small dataset utilities.

#include <QString>

#include "DataSet.h"
#include "Sql.h"
#include "SqlDataSets.h"

namespace qen {

class CompanyContext;

// Runs a statement on a query object: a select (nothing but blanks before "SELECT") is opened and
// gives 1 when it has rows, else 0; any other statement is executed and gives 0.
int RunQuery(MQuery& query, const Sql& sql);
int RunAdoQuery(MADOQuery& query, const Sql& sql);
// True when the text is a select by the rule above.
bool IsSelectStatement(const QString& text);

// Deletes the rows of the table that meet the condition (all rows for an empty one) and refreshes
// the table when it is open and holds no pending edit.
void DeleteWhere(MSQLTable& table, const Sql& where);

// A new unique work-file name in the process's private temporary folder, ending in ".DB"; the
// empty file made to reserve the stem stays until the process ends, when the folder goes.
void MakeTempTableName(const QString& prefix, QString& path, QString& fileName);
// A new unique name for a temporary table of a connection.
QString MakeTempTableSqlName(const QString& prefix);

// Adds a field of type "ftString", "ftInteger", "ftDateTime" or "ftFloat" to a closed dataset.
void AddMemField(bool visible, bool readOnly, const QString& fieldName, const QString& fieldType,
                 const QString& displayLabel, int size, int displayWidth, DataSet& dataSet);
// Deletes the rows whose field is empty.
void DeleteEmptyRows(MMemTable& memTable, const QString& fieldName);
// Gives every row whose integer field is 0 the next number above the largest one.
void MarkAllRows(DataSet& dataSet, const QString& fieldName);

// The bill next to `current` among the numbers `select` gives (a select of the one column `field`
// with its conditions), for the tool bar's first, prior, next and last buttons; empty when there
// is none or for another button.
QString NeighbourBillNo(CompanyContext& ctx, const Sql& select, const QString& field, const QString& current, int button);

}  // namespace qen
