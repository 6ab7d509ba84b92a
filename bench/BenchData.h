#pragma once
// The benchmarks' data, made by the database itself in one statement a table: the rows are
// numbered I = 1 .. count (a recursive CTE on SQLite, generate_series on PostgreSQL) and their
// values are SQL expressions of I. The helpers below write the expressions that differ between
// the engines, so that both get the same values.

#include <QString>
#include <QStringList>

#include "Database.h"
#include "TestCompany.h"

namespace qen::bench {

// The number a benchmark reads from the environment variable `name`; `fallback` when it is unset
// or not positive.
inline int CountFromEnv(const char* name, int fallback) {
    const int n = qEnvironmentVariableIntValue(name);
    return n > 0 ? n : fallback;
}

class BenchRows {
public:
    explicit BenchRows(test::TestCompany& company) : company_(company) {}
    bool sqlite() const { return company_.ctx().dialect().engine() == Engine::SQLite; }

    // `prefix` followed by `expr` written with `digits` digits: code("C", 5, "I % 10000") is
    // C00042 for I = 42.
    QString code(const char* prefix, int digits, const QString& expr = QStringLiteral("I")) const {
        // One pass of arg(): `expr` may hold "%" itself.
        const QString n = QString::number(digits);
        if (sqlite()) return QStringLiteral("printf('%1%2d', %3)").arg(QLatin1String(prefix), QStringLiteral("%0") + n, expr);
        const QString padded = QStringLiteral("lpad((%1)::text, %2, '0')").arg(expr, n);
        return *prefix ? QStringLiteral("'%1' || %2").arg(QLatin1String(prefix), padded) : padded;
    }
    // The timestamp `days` (an expression) days after `base` ("2025-01-01"), and `seconds` (an
    // expression) seconds later when given.
    QString day(const char* base, const QString& days, const QString& seconds = {}) const {
        if (sqlite())
            return seconds.isEmpty() ? QStringLiteral("datetime('%1', '+' || (%2) || ' days')").arg(QLatin1String(base), days)
                                     : QStringLiteral("datetime('%1', '+' || (%2) || ' days', '+' || (%3) || ' seconds')")
                                           .arg(QLatin1String(base), days, seconds);
        const QString d = QStringLiteral("timestamp '%1' + (%2) * interval '1 day'").arg(QLatin1String(base), days);
        return seconds.isEmpty() ? d : d + QStringLiteral(" + (%1) * interval '1 second'").arg(seconds);
    }
    // An amount of two decimals from 1,000 to 101,000, drawn for each row.
    QString randomAmount() const {
        return sqlite() ? QStringLiteral("(ABS(RANDOM()) % 10000000) / 100.0 + 1000")
                        : QStringLiteral("ROUND(CAST(RANDOM() * 100000 AS NUMERIC), 2) + 1000");
    }

    // INSERT INTO `into` ("MF_ARP (ARP_ID, ARP_NO)") SELECT `values` FROM the rows 1 .. count.
    void insert(const QString& into, const QString& values, int count) const {
        if (sqlite())
            company_.exec(Sql(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < ?) "
                                             "INSERT INTO %1 SELECT %2 FROM N")
                                  .arg(into, values),
                              {count}));
        else
            company_.exec(Sql(QStringLiteral("INSERT INTO %1 SELECT %2 FROM generate_series(1, ?) AS I").arg(into, values), {count}));
    }
    // The planner's statistics of the tables on PostgreSQL (without them it scans the lines of
    // every row it updates or joins); SQLite is left as the benchmark made it.
    void analyze(const QStringList& tables) const {
        if (sqlite()) return;
        for (const QString& t : tables) company_.exec(Sql(QStringLiteral("ANALYZE ") + t));
    }

private:
    test::TestCompany& company_;
};

}  // namespace qen::bench
