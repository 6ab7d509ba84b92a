// The exact sum of the dialect (QEN_DSUM on SQLite, SUM on PostgreSQL) over 1,000,000 amounts of
// a generated ledger (cents up to 100,000.00, a tenth of them with four decimals, some negative),
// against the engine's own SUM of the same column.
#include <QSqlError>
#include <QSqlQuery>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "TestCompany.h"

using namespace qen;

namespace {

constexpr int kAmounts = 1000000;

test::TestCompany& ledger() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        made->exec(Sql("CREATE TABLE T_LEDGER (ID INTEGER NOT NULL, AMT NUMERIC(28,8), PRIMARY KEY (ID))"));
        const qen::bench::BenchRows r(*made);
        // SQLite stores what a bound amount becomes: a double (or an integer when whole).
        r.insert(QStringLiteral("T_LEDGER (ID, AMT)"),
                 r.sqlite() ? QStringLiteral("I, CASE WHEN I % 10 = 0 THEN (ABS(RANDOM()) % 100000000) / 10000.0 "
                                             "ELSE (ABS(RANDOM()) % 10000000) / 100.0 END * (CASE WHEN I % 7 = 0 THEN -1 ELSE 1 END)")
                            : QStringLiteral("I, CASE WHEN I % 10 = 0 THEN ROUND(CAST(RANDOM() * 10000 AS NUMERIC), 4) "
                                             "ELSE ROUND(CAST(RANDOM() * 100000 AS NUMERIC), 2) END * (CASE WHEN I % 7 = 0 THEN -1 ELSE 1 END)"),
                 kAmounts);
        return made;
    }();
    return *c;
}

void ExactSum(benchmark::State& state) {
    test::TestCompany& c = ledger();
    const QString exact = QStringLiteral("SELECT %1 FROM T_LEDGER").arg(c.ctx().dialect().sum("AMT"));
    qen::bench::Paired(
        state, [&] { benchmark::DoNotOptimize(Database::scalar(c.orv(), Sql(exact))); },
        [&] { benchmark::DoNotOptimize(Database::scalar(c.orv(), Sql("SELECT SUM(AMT) FROM T_LEDGER"))); }, kAmounts);
}

}  // namespace

BENCHMARK(ExactSum)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
