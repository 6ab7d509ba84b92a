#pragma once
// The engine's own statement or result behind a query run through Qt's driver, to be read on
// directly; null for a query of another driver (or not run).

#include <QSqlQuery>

struct sqlite3_stmt;
struct pg_result;

namespace qen {

sqlite3_stmt* sqliteStatementOf(const QSqlQuery& q);
const pg_result* pgResultOf(const QSqlQuery& q);

}  // namespace qen
