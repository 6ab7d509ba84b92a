// The exact sum of the dialect (QEN_DSUM on SQLite, SUM on PostgreSQL) over 1,000,000 amounts of
// a generated ledger (cents up to 100,000.00, a tenth of them with four decimals, some negative),
// against the engine's own SUM of the same column. The bench fails unless the exact sum is the sum
// of the stored amounts added up as Decimals; engine_sum_off is how far the engine's SUM is from
// it (on SQLite a sum of doubles).
#include <QSqlError>
#include <QSqlQuery>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "Decimal.h"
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
    const Sql plain("SELECT SUM(AMT) FROM T_LEDGER");
    qen::bench::Paired(
        state, [&] { benchmark::DoNotOptimize(Database::scalar(c.orv(), Sql(exact))); },
        [&] { benchmark::DoNotOptimize(Database::scalar(c.orv(), plain)); }, kAmounts);
    Decimal added;
    QSqlQuery q = Database::exec(c.orv(), Sql("SELECT AMT FROM T_LEDGER"));
    while (q.next()) added += Decimal::fromStored(q.value(0));
    const Decimal sum = Decimal::fromStored(Database::scalar(c.orv(), Sql(exact)));
    if (sum != added)
        state.SkipWithError(QStringLiteral("the exact sum %1 is not the amounts added up, %2").arg(sum.toString(), added.toString())
                                .toUtf8()
                                .constData());
    state.counters["engine_sum_off"] = (Decimal::fromStored(Database::scalar(c.orv(), plain)) - added).abs().toDouble();
}

}  // namespace

BENCHMARK(ExactSum)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
