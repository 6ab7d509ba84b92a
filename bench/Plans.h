#pragma once
// With QEN_BENCH_PLANS=1 a benchmark shows the engine's plan of the statements of one run next to
// the bare statement's. SQLite: EXPLAIN QUERY PLAN of each SELECT (or WITH) on stderr. PostgreSQL: the
// statements run once under auto_explain with ANALYZE, and their plans go to the server's log (the
// values stay bound). Nothing happens otherwise.

#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <functional>

#include "Database.h"

namespace qen::bench {

inline bool PlansAsked() { return qEnvironmentVariableIntValue("QEN_BENCH_PLANS") > 0; }

// Runs `work` once and shows the plan of each SELECT it sent to `db`'s connection under `title`.
inline void ShowPlansOf(QSqlDatabase db, const QString& title, const std::function<void()>& work) {
    std::fprintf(stderr, "---- %s\n", title.toUtf8().constData());
    if (db.driverName().startsWith(QLatin1String("QPSQL"))) {
        for (const char* s : {"LOAD 'auto_explain'", "SET auto_explain.log_analyze = on", "SET auto_explain.log_buffers = on",
                              "SET auto_explain.log_min_duration = 0"})
            Database::exec(db, Sql(s));
        work();
        Database::exec(db, Sql("SET auto_explain.log_min_duration = -1"));
        std::fprintf(stderr, "(plans in the server's log)\n");
        return;
    }
    StatementLog log;
    work();
    for (const StatementLog::Entry& e : log.entries()) {
        const QString head = e.text.trimmed();
        if (e.connection != db.connectionName() ||
            !(head.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) || head.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive)))
            continue;
        std::fprintf(stderr, "%s\n", e.text.toUtf8().constData());
        try {
            QSqlQuery q = Database::exec(db, Sql(QStringLiteral("EXPLAIN QUERY PLAN ") + e.text, e.values));
            const int last = q.record().count() - 1;
            while (q.next()) std::fprintf(stderr, "  %s\n", q.value(last).toString().toUtf8().constData());
        } catch (const std::exception& x) {
            std::fprintf(stderr, "  (no plan: %s, %d values)\n", x.what(), int(e.values.size()));
        }
    }
}

}  // namespace qen::bench
