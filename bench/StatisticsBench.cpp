// The receivable statistics (by customer, default settings, and again with settled items left
// out in one currency) and the yearly receivable statistics
// (by customer, the whole year) over 1,000,000 open items with 2,000,000 clearing lines (one
// receipt line per item, half the items also with an offset and half with a batch write-off),
// each against the single aggregate statement that gives the same totals: those of each
// customer in the period, and of each customer over the year and in each month. The number of items
// is QEN_STATISTICS_ITEMS (default 1,000,000). Counter peak_rss_mb is the process's peak memory.
#include <QSqlQuery>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "TestCompany.h"
#include "statistics/Statistics.h"
#include "statistics/YearlyStatistics.h"

using namespace qen;

namespace {

int itemCount() { return qen::bench::CountFromEnv("QEN_STATISTICS_ITEMS", 1000000); }

test::TestCompany& ledger() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = itemCount();
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_DD, PAY_DD, CUR_ID, AMT, AMTN, SAL_NO, DEP)"),
                 "'1', CASE WHEN I % 20 = 0 THEN '1' ELSE '2' END, " + r.code("A", 8) + ", " + r.code("C", 5, "I % 10000") + ", 'SA', " +
                     r.day("2025-01-01", "I % 600") + ", " + r.day("2025-03-01", "I % 800") +
                     ", CASE WHEN I % 10 = 0 THEN 'USD' ELSE '' END, CASE WHEN I % 10 = 0 THEN (I % 100000) / 100.0 END, " +
                     r.randomAmount() + ", " + r.code("E", 2, "I % 50") + ", 'D' || (I % 5)",
                 n);
        r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS, AMT_CLS)"),
                 "'1', " + r.code("R", 8) + ", 1, 1, " + r.code("A", 8) + ", CASE WHEN I % 20 = 0 THEN '1' ELSE '2' END, " +
                     r.code("C", 5, "I % 10000") + ", " + r.day("2025-06-01", "I % 500") + ", (I % 50000) / 100.0, NULL",
                 n);
        r.insert(QStringLiteral("TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, CUS_NO, RP_DD, AMTN_CLS, AMT_CLS)"),
                 "'2', " + r.code("P", 8) + ", 1, " + r.code("A", 8, "I * 2") + ", CASE WHEN I % 10 = 0 THEN '1' ELSE '2' END, " +
                     r.code("C", 5, "(I * 2) % 10000") + ", " + r.day("2025-06-01", "I % 500") + ", (I % 30000) / 100.0, NULL",
                 n / 2);
        r.insert(QStringLiteral("TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CUS_NO, CLS_DD, AMTN_CLS, AMT_CLS)"),
                 "'1', " + r.code("B", 8) + ", 1, '1', '2', " + r.code("A", 8, "I * 2 - 1") + ", " + r.code("C", 5, "(I * 2 - 1) % 10000") +
                     ", " + r.day("2025-06-01", "I % 500") + ", (I % 20000) / 100.0, NULL",
                 n / 2);
        // Statistics first: without them PostgreSQL scans the lines for every item updated below.
        r.analyze({"MF_ARP", "TC_QEN", "TF_QEN2", "TF_CLS"});
        // Every 40th item is cleared whole by its lines up to the end of the period of the runs,
        // so that leaving out settled items leaves some out.
        const QVariant end = QDateTime(QDate(2026, 4, 1), QTime(0, 0));
        made->exec(Sql("UPDATE MF_ARP SET AMTN = COALESCE((SELECT SUM(L.AMTN_CLS) FROM TC_QEN L WHERE L.RP_ID = '1' AND "
                       "L.ARP_NO = MF_ARP.ARP_NO AND L.ARP_OPN_ID = MF_ARP.OPN_ID AND L.RP_DD < ?), 0) + COALESCE((SELECT "
                       "SUM(L.AMTN_CLS) FROM TF_QEN2 L WHERE L.RP_ID = '2' AND L.ARP_NO = MF_ARP.ARP_NO AND L.OPN_ID = MF_ARP.OPN_ID "
                       "AND L.RP_DD < ?), 0) + COALESCE((SELECT SUM(L.AMTN_CLS) FROM TF_CLS L WHERE L.ARP_ID = '1' AND "
                       "L.ARP_NO = MF_ARP.ARP_NO AND L.ARP_OPN_ID = MF_ARP.OPN_ID AND L.CLS_DD < ?), 0) "
                       "WHERE ARP_ID = '1' AND CAST(SUBSTR(ARP_NO, 2) AS INTEGER) % 40 = 0",
                       {end, end, end}));
        r.analyze({"MF_ARP"});
        return made;
    }();
    return *c;
}

QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
const QDate kFrom(2026, 1, 1), kTo(2026, 3, 31);

// The sums of result columns against the first columns of the aggregate's row.
void CheckTotals(benchmark::State& state, MMemTable& result, const QStringList& fields, QSqlDatabase db, const Sql& single) {
    QVector<Decimal> expected(fields.size());
    QSqlQuery q = Database::exec(db, single);
    while (q.next())
        for (int i = 0; i < fields.size(); ++i) expected[i] += Decimal::fromVariant(q.value(i));
    for (int i = 0; i < fields.size(); ++i) {
        Decimal sum;
        const int f = result.fieldIndex(fields[i]);
        for (int r = 0; r < result.recordCount(); ++r) sum += Decimal::fromVariant(result.rowValue(r, f));
        if (CompareFloat(sum, expected[i], 2) != 0)
            state.SkipWithError(QStringLiteral("%1: %2, the aggregate %3").arg(fields[i], sum.toString(), expected[i].toString()).toUtf8().constData());
    }
}

// The opening, period and received amounts of each customer in one statement.
Sql statisticsAggregate(const Dialect& d) {
    const QVariant B = at(kFrom), E1 = at(kTo.addDays(1));
    Sql sql(QStringLiteral("SELECT %1, %2, %3 FROM (").arg(d.sum("U.O"), d.sum("U.P"), d.sum("U.R")));
    sql.add(QStringLiteral("SELECT CUS_NO, CASE WHEN OPN_ID = '1' OR BIL_DD < ? OR BIL_DD IS NULL THEN AMTN END AS O, "
                           "CASE WHEN OPN_ID = '2' AND BIL_DD >= ? AND BIL_DD < ? THEN AMTN END AS P, NULL AS R FROM MF_ARP "
                           "WHERE ARP_ID = '1' AND AMTN <> 0"),
            {B, B, E1});
    for (const auto& [table, side, date] : {std::tuple{"TC_QEN", "RP_ID = '1'", "RP_DD"}, std::tuple{"TF_QEN2", "RP_ID = '2'", "RP_DD"},
                                            std::tuple{"TF_CLS", "ARP_ID = '1'", "CLS_DD"}})
        sql.add(QStringLiteral(" UNION ALL SELECT CUS_NO, CASE WHEN %2 < ? OR %2 IS NULL THEN -AMTN_CLS END, NULL, "
                               "CASE WHEN %2 >= ? THEN AMTN_CLS END FROM %1 WHERE %3 AND (%2 < ? OR %2 IS NULL)")
                    .arg(QLatin1String(table), QLatin1String(date), QLatin1String(side)),
                {B, B, E1});
    return sql.add(QStringLiteral(") U GROUP BY U.CUS_NO"));
}

// The same figures with settled items and their lines left out and one currency: the clearing
// sums of each item, whether it is settled, then the kept items and the lines of kept items.
Sql unsettledAggregate(const Dialect& d, const QString& currency) {
    const QVariant B = at(kFrom), E1 = at(kTo.addDays(1));
    Sql sql(QStringLiteral("WITH L AS (SELECT COALESCE(ARP_OPN_ID, '') AS OPN_ID, ARP_NO, CUS_NO, RP_DD AS D, AMTN_CLS FROM TC_QEN "
                           "WHERE RP_ID = '1' UNION ALL SELECT COALESCE(OPN_ID, ''), ARP_NO, CUS_NO, RP_DD, AMTN_CLS FROM TF_QEN2 "
                           "WHERE RP_ID = '2' UNION ALL SELECT COALESCE(ARP_OPN_ID, ''), ARP_NO, CUS_NO, CLS_DD, AMTN_CLS FROM TF_CLS "
                           "WHERE ARP_ID = '1'), "));
    sql.add(QStringLiteral("K AS (SELECT OPN_ID, ARP_NO, %1 AS NB, %2 AS NP FROM L GROUP BY OPN_ID, ARP_NO), ")
                .arg(d.sum("CASE WHEN D < ? OR D IS NULL THEN AMTN_CLS ELSE 0 END"), d.sum("CASE WHEN D >= ? AND D < ? THEN AMTN_CLS ELSE 0 END")),
            {B, B, E1});
    // The items straight from their table (SQLite joins a CTE of them to K by nested scans); what
    // is left of an item is compared at the amounts' places.
    const QString isOpening = QStringLiteral("(A.OPN_ID = '1' OR A.BIL_DD < ? OR A.BIL_DD IS NULL)");
    const QString inPeriod = QStringLiteral("(A.OPN_ID = '2' AND A.BIL_DD >= ? AND A.BIL_DD < ?)");
    sql.add(QStringLiteral("J AS (SELECT A.OPN_ID, A.ARP_NO, A.CUS_NO, A.AMTN, CASE WHEN %1 THEN 1 ELSE 0 END AS ISO, "
                           "CASE WHEN %2 THEN 1 ELSE 0 END AS ISP, CASE WHEN (%1 AND %3) OR (%2 AND %4) THEN 1 ELSE 0 END AS SETTLED "
                           "FROM MF_ARP A LEFT JOIN K ON K.OPN_ID = A.OPN_ID AND K.ARP_NO = A.ARP_NO "
                           "WHERE A.ARP_ID = '1' AND A.CUR_ID = ? AND A.AMTN <> 0) ")
                .arg(isOpening, inPeriod, d.isZero(QStringLiteral("A.AMTN - COALESCE(K.NB, 0) - COALESCE(K.NP, 0)"), 2),
                     d.isZero(QStringLiteral("A.AMTN - COALESCE(K.NP, 0)"), 2)),
            {B, B, E1, B, B, E1, currency});
    sql.add(QStringLiteral("SELECT %1, %2, %3 FROM (").arg(d.sum("U.O"), d.sum("U.P"), d.sum("U.R")));
    sql.add(QStringLiteral("SELECT CUS_NO, CASE WHEN ISO = 1 THEN AMTN END AS O, CASE WHEN ISP = 1 THEN AMTN END AS P, NULL AS R FROM J "
                           "WHERE SETTLED = 0 AND (ISO = 1 OR ISP = 1) UNION ALL SELECT L.CUS_NO, CASE WHEN L.D < ? OR L.D IS NULL "
                           "THEN -L.AMTN_CLS END, NULL, CASE WHEN L.D >= ? THEN L.AMTN_CLS END FROM L JOIN J ON J.OPN_ID = L.OPN_ID "
                           "AND J.ARP_NO = L.ARP_NO WHERE J.SETTLED = 0 AND (L.D < ? OR L.D IS NULL)"),
            {B, B, E1});
    return sql.add(QStringLiteral(") U GROUP BY U.CUS_NO"));
}

// The brought-forward, billed and collected totals of each customer over the year and in each
// month, in one statement.
Sql yearlyAggregate(const Dialect& d) {
    const QVariant Y = at(QDate(2026, 1, 1)), Y1 = at(QDate(2027, 1, 1));
    Sql sql(QStringLiteral("SELECT %1, %2, %3")
                .arg(d.sum("CASE WHEN U.OPN = 1 OR U.D IS NULL OR U.D < ? THEN U.P - U.G END"),
                     d.sum("CASE WHEN U.OPN = 0 AND U.D >= ? THEN U.P END"), d.sum("CASE WHEN U.OPN = 0 AND U.D >= ? THEN U.G END")),
            {Y, Y, Y});
    for (int m = 1; m <= 12; ++m)
        for (const char* v : {"P", "G"})
            sql.add(QStringLiteral(", ") + d.sum(QStringLiteral("CASE WHEN U.OPN = 0 AND U.D >= ? AND U.D < ? THEN U.%1 END").arg(QLatin1String(v))),
                    {at(QDate(2026, m, 1)), at(QDate(2026, m, 1).addMonths(1))});
    sql.add(QStringLiteral(" FROM ("));
    sql.add(QStringLiteral("SELECT CUS_NO, CASE WHEN OPN_ID = '1' THEN 1 ELSE 0 END AS OPN, BIL_DD AS D, AMTN AS P, 0 AS G FROM MF_ARP "
                           "WHERE ARP_ID = '1' AND (OPN_ID = '1' OR BIL_DD IS NULL OR BIL_DD < ?)"),
            {Y1});
    for (const auto& [table, side, opn, date] :
         {std::tuple{"TC_QEN", "RP_ID = '1'", "ARP_OPN_ID", "RP_DD"}, std::tuple{"TF_QEN2", "RP_ID = '2'", "OPN_ID", "RP_DD"},
          std::tuple{"TF_CLS", "ARP_ID = '1'", "ARP_OPN_ID", "CLS_DD"}})
        sql.add(QStringLiteral(" UNION ALL SELECT CUS_NO, CASE WHEN %3 = '1' THEN 1 ELSE 0 END, %2, 0, AMTN_CLS FROM %1 WHERE %4 AND "
                               "(%3 = '1' OR %2 IS NULL OR %2 < ?)")
                    .arg(QLatin1String(table), QLatin1String(date), QLatin1String(opn), QLatin1String(side)),
                {Y1});
    return sql.add(QStringLiteral(") U GROUP BY U.CUS_NO"));
}

// Runs the report (its conditions set by `conditions`) and the aggregate in turn, then checks
// the sums of the result's `fields` against the aggregate's first columns.
template <class Report>
void RunAgainstAggregate(benchmark::State& state, test::TestCompany& c, Report& report, const std::function<void()>& conditions,
                         const Sql& single, const QStringList& fields) {
    report.show();
    qen::bench::Paired(
        state,
        [&] {
            conditions();
            if (report.frame().runReport() != TFunctionButtons::RunResult::Done)
                state.SkipWithError(report.frame().lastError().toUtf8().constData());
        },
        [&] {
            QSqlQuery q = Database::stream(c.orv(), single);
            while (q.next()) benchmark::DoNotOptimize(q.value(0));
        });
    CheckTotals(state, report.frame().mainTable(), fields, c.orv(), single);
    state.counters["rows"] = report.frame().mainTable().recordCount();
    state.counters["statements"] = report.statementsOfLastRun();
    state.counters["items"] = itemCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

// The first quarter of 2026; `unsettledIn` set: settled items left out and that currency only.
void RunStatistics(benchmark::State& state, const QString& unsettledIn) {
    test::TestCompany& c = ledger();
    CompanyContext::setCurrent(&c.ctx());
    StatisticsReport report(c.ctx(), StatisticsSide::Receivable);
    RunAgainstAggregate(
        state, c, report,
        [&] {
            report.conditions.periodFrom = QStringLiteral("2026/01/01");
            report.conditions.periodTo = QStringLiteral("2026/03/31");
            report.conditions.listSettled = unsettledIn.isEmpty();
            report.conditions.currency = unsettledIn;
        },
        unsettledIn.isEmpty() ? statisticsAggregate(c.ctx().dialect()) : unsettledAggregate(c.ctx().dialect(), unsettledIn),
        {"AMTN_NO_INT", "AMTN", "AMTN_RCV"});
}

void Statistics(benchmark::State& state) { RunStatistics(state, {}); }
void StatisticsUnsettledInOneCurrency(benchmark::State& state) { RunStatistics(state, QStringLiteral("USD")); }

void YearlyStatistics(benchmark::State& state) {
    test::TestCompany& c = ledger();
    CompanyContext::setCurrent(&c.ctx());
    YearlyStatisticsReport report(c.ctx());
    RunAgainstAggregate(
        state, c, report, [&] { report.conditions.year = QStringLiteral("2026"); }, yearlyAggregate(c.ctx().dialect()),
        {"AMTN_B", "AMTN_S13", "AMTN_G13"});
}

}  // namespace

BENCHMARK(Statistics)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StatisticsUnsettledInOneCurrency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(YearlyStatistics)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
