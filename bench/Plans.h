#pragma once
// With QEN_BENCH_PLANS=1 a benchmark prints the engine's plan of the statements of one run next to
// the bare statement's: EXPLAIN ANALYZE on PostgreSQL (the statement is run), EXPLAIN QUERY PLAN
// on SQLite. Nothing is printed otherwise.

#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <functional>

#include "Database.h"

namespace qen::bench {

inline bool PlansAsked() { return qEnvironmentVariableIntValue("QEN_BENCH_PLANS") > 0; }

// The plan of `sql` on `db` on stderr under `title`.
inline void PrintPlan(QSqlDatabase db, const QString& title, const Sql& sql) {
    const bool pg = db.driverName().startsWith(QLatin1String("QPSQL"));
    Sql explain(pg ? QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") : QStringLiteral("EXPLAIN QUERY PLAN "));
    explain.add(sql);
    std::fprintf(stderr, "---- %s\n%s\n", title.toUtf8().constData(), sql.text.toUtf8().constData());
    QSqlQuery q = Database::exec(db, explain);
    const int last = q.record().count() - 1;
    while (q.next()) std::fprintf(stderr, "%s\n", q.value(last).toString().toUtf8().constData());
}

// Runs `work` once and prints the plan of each SELECT it sent to `db`'s connection.
inline void PrintPlansOf(QSqlDatabase db, const QString& title, const std::function<void()>& work) {
    StatementLog log;
    work();
    int n = 0;
    for (const StatementLog::Entry& e : log.entries()) {
        if (e.connection != db.connectionName() || !e.text.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) continue;
        PrintPlan(db, QStringLiteral("%1, statement %2").arg(title).arg(++n), Sql(e.text, e.values));
    }
}

}  // namespace qen::bench
