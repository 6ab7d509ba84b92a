// The bank book at 1,000,000 document lines (QEN_BANK_LINES): 20 accounts over three years, one
// line per document, a fifth of them transfers, one in a hundred an opening entry, one in
// seventeen unapproved. Three pairs, each next to the single statement that gives the same totals:
// - the rebuild of the monthly totals of the three years against one grouped INSERT ... SELECT;
// - the movement summary of the last quarter against one aggregate query of opening, in and out;
// - the movement detail of the last quarter, and of the whole three years (every line a row),
//   against the one bare SELECT of the same movement rows in the report's order with their names,
//   read into memory (of the first rows, LIMIT 1001, for the run that shows the first rows): the
//   run that shows the first rows, and the whole result (the run, then the rest read as the grid
//   reaches its end). The bench fails when the report's movement rows are not the bare ones;
//   aggregate_ratio is the run against the aggregate query of the summary pair.
// Counter peak_rss_mb is the process's peak memory, row_bytes what the result holds a row.
#include <QSqlQuery>

#include "BareRows.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "TestCompany.h"
#include "bank/AccountMovements.h"
#include "bank/AccountTotalsRebuild.h"
#include "Calendar.h"

using namespace qen;

namespace {

int lineCount() { return qen::bench::CountFromEnv("QEN_BANK_LINES", 1000000); }

test::TestCompany& book() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = lineCount();
        made->exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company'), ('D0', 'North'), ('D1', 'South'), "
                       "('D2', 'East'), ('D3', 'West')"));
        for (int i = 0; i < 20; ++i)
            made->exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, CURID) VALUES (?, ?, '1', ?, '1002', ?)",
                           {QString("A%1").arg(i, 2, 10, QChar('0')), QString("Account %1").arg(i), QString("D%1").arg(i % 4),
                            i == 7 ? QString("USD") : QString()}));
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("MF_BAC (BB_ID, BB_NO, BB_DD, BACC_NO, DEP, CUR_ID, EXC_RTO, AMTN, AMT, OPN_ID, USR, CHK_MAN)"),
                 "CASE WHEN I % 5 = 0 THEN 'BM' ELSE 'BT' END, " + r.code("", 8) + ", " + r.day("2024-01-01", "I % 1095") + ", " +
                     r.code("A", 2, "I % 20") + ", 'D' || (I % 4), CASE WHEN I % 20 = 7 THEN 'USD' ELSE '' END, 1, "
                     "CASE WHEN I % 5 <> 0 AND I % 3 = 0 THEN -1 ELSE 1 END * ((I % 1000) + 0.5), "
                     "CASE WHEN I % 20 = 7 THEN (I % 100) + 0.25 END, "
                     "CASE WHEN I % 5 = 0 THEN '' WHEN I % 100 = 3 THEN 'T' ELSE 'F' END, 'U1', "
                     "CASE WHEN I % 17 = 0 THEN NULL ELSE 'BOSS' END",
                 n);
        r.insert(QStringLiteral("TF_BAC (BB_ID, BB_NO, ITM, BB_DD, ADD_ID, BACC_NO, DEP, CUR_ID, AMTN, AMT, CUS_NO, REM)"),
                 "CASE WHEN I % 5 = 0 THEN 'BM' ELSE 'BT' END, " + r.code("", 8) + ", 1, " + r.day("2024-01-01", "I % 1095") +
                     ", CASE WHEN I % 5 = 0 OR I % 3 = 0 THEN '-' ELSE '+' END, CASE WHEN I % 5 = 0 THEN " + r.code("A", 2, "(I + 1) % 20") +
                     " ELSE '' END, 'D' || ((I + 1) % 4), "
                     "CASE WHEN I % 5 = 0 AND (I + 1) % 20 = 7 THEN 'USD' WHEN I % 20 = 7 THEN 'USD' ELSE '' END, "
                     "(I % 1000) + 0.5, CASE WHEN I % 20 = 7 OR (I % 5 = 0 AND (I + 1) % 20 = 7) THEN (I % 100) + 0.25 END, " +
                     r.code("C", 4, "I % 5000") + ", 'line'",
                 n);
        r.analyze({"MF_BAC", "TF_BAC"});
        if (AccountTotalsRebuild(made->ctx()).run({2024, 1}, {2026, 12}, true) != AccountTotalsRebuild::Result::Done) std::abort();
        return made;
    }();
    return *c;
}

QVariant at(const QDate& d) { return QVariant(QDateTime(d, QTime(0, 0))); }

// Opening, in and out per account straight from the documents in one aggregate statement.
Sql singleAggregate(const Dialect& d, const QDate& start, const QDate& end) {
    const QString v = QStringLiteral("X.V");
    const QString before = QStringLiteral("(X.OPN = 'T' OR X.D < ?)"), inPeriod = QStringLiteral("(X.OPN <> 'T' AND X.D >= ? AND X.D < ?)");
    Sql sql(QStringLiteral("SELECT X.ACC, ") + d.sum("CASE WHEN " + before + " THEN " + v + " END") + ", " +
                d.sum("CASE WHEN " + inPeriod + " AND " + v + " > 0 THEN " + v + " END") + ", " +
                d.sum("CASE WHEN " + inPeriod + " AND " + v + " < 0 THEN " + v + " END") +
                QStringLiteral(", COUNT(*) FROM (SELECT CASE WHEN A.BB_ID = 'BM' THEN B.BACC_NO ELSE A.BACC_NO END AS ACC, "
                               "CASE WHEN A.BB_ID = 'BM' THEN B.BB_DD ELSE A.BB_DD END AS D, COALESCE(A.OPN_ID, '') AS OPN, "
                               "CASE WHEN A.BB_ID = 'BM' OR B.ADD_ID = '+' THEN B.AMTN ELSE -B.AMTN END AS V "
                               "FROM MF_BAC A JOIN TF_BAC B ON B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO "
                               "UNION ALL SELECT A.BACC_NO, A.BB_DD, '', -A.AMTN FROM MF_BAC A WHERE A.BB_ID = 'BM') X "
                               "GROUP BY X.ACC"),
            {at(start), at(start), at(end.addDays(1)), at(start), at(end.addDays(1))});
    return sql;
}

// The movement rows of the detail from `start` to `end` (every approval, regular movements only),
// with the names the report shows, in the report's order: the lines on their account (a deposit's
// and withdrawal's on the head's, a transfer's in on its own), then one row per transfer out.
Sql bareDetail(const QDate& start, const QDate& end, int limit) {
    const QString window = QStringLiteral(" AND %1 >= ? AND %1 < ? AND (A.OPN_ID IS NULL OR A.OPN_ID <> 'T')");
    Sql sql(QStringLiteral(
                "SELECT X.ACC, X.BB_NO, X.BB_DD, X.AMTN_D, X.AMTN_C, X.AMT_D, X.AMT_C, X.CUS_NO, X.REM, X.REM_H, X.DEP, X.BB_ID, "
                "X.TYPE_ID, BA.NAME, BA.ID_CODE, CU.SNM, CU.NAME, DP.NAME FROM ("
                "SELECT CASE WHEN A.BB_ID = 'BT' THEN A.BACC_NO ELSE B.BACC_NO END AS ACC, A.BB_NO, A.BB_DD, A.BB_ID, B.ITM, "
                "CASE WHEN A.BB_ID = 'BM' THEN '2' WHEN B.ADD_ID = '+' THEN '1' ELSE '3' END AS TYPE_ID, "
                "CASE WHEN A.BB_ID = 'BM' OR B.ADD_ID = '+' THEN B.AMTN ELSE 0 END AS AMTN_D, "
                "CASE WHEN A.BB_ID = 'BT' AND B.ADD_ID = '-' THEN B.AMTN ELSE 0 END AS AMTN_C, "
                "CASE WHEN A.BB_ID = 'BM' OR B.ADD_ID = '+' THEN B.AMT ELSE 0 END AS AMT_D, "
                "CASE WHEN A.BB_ID = 'BT' AND B.ADD_ID = '-' THEN B.AMT ELSE 0 END AS AMT_C, "
                "B.CUS_NO, B.REM, A.REM AS REM_H, A.DEP FROM MF_BAC A JOIN TF_BAC B ON B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO "
                "WHERE (A.BB_ID = 'BT'%1) OR (A.BB_ID = 'BM'%2) "
                "UNION ALL SELECT A.BACC_NO, A.BB_NO, A.BB_DD, A.BB_ID, 0, '4', 0, A.AMTN, 0, A.AMT, '', A.REM, A.REM, A.DEP "
                "FROM MF_BAC A WHERE A.BB_ID = 'BM'%1) X "
                "LEFT JOIN BACC BA ON BA.BACC_NO = X.ACC LEFT JOIN CUST CU ON CU.CUS_NO = X.CUS_NO LEFT JOIN DEPT DP ON DP.DEP = X.DEP "
                "ORDER BY X.ACC, X.BB_DD, X.BB_NO, X.BB_ID, X.ITM, X.TYPE_ID")
                .arg(window.arg(QStringLiteral("A.BB_DD")), window.arg(QStringLiteral("B.BB_DD"))),
            {at(start), at(end.addDays(1)), at(start), at(end.addDays(1)), at(start), at(end.addDays(1))});
    if (limit > 0) sql.add(QStringLiteral(" LIMIT ?"), {limit});
    return sql;
}

// The report's movement rows (those with a document number) against the bare ones.
bool sameMovements(MMemTable& result, const QVector<QVariantList>& bare, QString* why) {
    return qen::bench::SameRows(
        result, [](DataSet& t) { return !t.asString("BB_NO").isEmpty(); }, bare,
        {{"BACC_NO", 0}, {"BB_NO", 1}, {"AMTN_D", 3, true}, {"AMTN_C", 4, true}, {"AMT_D", 5, true}, {"AMT_C", 6, true},
         {"CUS_NO", 7}, {"DEP", 10}, {"CUS_SNM", 15}},
        why);
}

void runAggregate(test::TestCompany& c, const Sql& sql) {
    QSqlQuery q = Database::exec(c.orv(), sql);
    while (q.next()) benchmark::DoNotOptimize(q.value(1));
}

template <typename Report>
void ReportPair(benchmark::State& state, const QDate& start, bool whole = false) {
    test::TestCompany& c = book();
    CompanyContext::setCurrent(&c.ctx());
    const QDate end(2026, 12, 31);
    const double before = qen::bench::ResidentKb();
    Report report(c.ctx());
    report.show();
    report.conditions.from = R_ChinaToTWData(c.ctx(), start);
    report.conditions.to = R_ChinaToTWData(c.ctx(), end);
    const Sql single = singleAggregate(c.ctx().dialect(), start, end);
    const auto run = [&] {
        if (report.frame().runReport() != TFunctionButtons::RunResult::Done || (whole && !report.frame().completeResult()))
            state.SkipWithError(report.frame().lastError().toUtf8().constData());
    };
    constexpr bool detail = std::is_same_v<Report, AccountMovementDetail>;
    // The detail against its bare rows (the first rows and the one after them for the first-rows
    // run), the summary against the aggregate.
    const Sql bare = bareDetail(start, end, whole ? 0 : TFunctionButtons::kFirstRows + 1);
    if (detail)
        qen::bench::Paired(state, run, [&] { benchmark::DoNotOptimize(qen::bench::ReadRows(c.orv(), bare).size()); });
    else
        qen::bench::Paired(state, run, [&] { runAggregate(c, single); });
    if (state.error_occurred()) return;
    MMemTable& result = report.frame().mainTable();
    state.counters["rows"] = result.recordCount();
    state.counters["row_bytes"] = result.recordCount() > 0 ? (qen::bench::ResidentKb() - before) * 1024 / result.recordCount() : 0;
    if (detail) {
        QString why;
        // The first-rows run shows whole accounts up to its first rows, or stops in one.
        QVector<QVariantList> rows = qen::bench::ReadRows(c.orv(), bare);
        if (!whole) {
            int shown = 0;
            for (result.first(); !result.eof(); result.next()) shown += result.asString("BB_NO").isEmpty() ? 0 : 1;
            rows.resize(std::min<qsizetype>(rows.size(), shown));
        }
        if (!sameMovements(result, rows, &why)) state.SkipWithError(("the report and the bare select differ: " + why).toUtf8().constData());
        using clock = std::chrono::steady_clock;
        const auto t0 = clock::now();
        runAggregate(c, single);
        const double aggregateNs = std::chrono::duration<double, std::nano>(clock::now() - t0).count();
        state.counters["aggregate_ratio"] = state.counters["project_ns"] / aggregateNs;
    }
    state.counters["more_rows"] = report.frame().hasMoreRows() ? 1 : 0;
    state.counters["lines"] = lineCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

void SummaryLastQuarter(benchmark::State& state) { ReportPair<AccountMovementSummary>(state, QDate(2026, 10, 1)); }
void DetailLastQuarter(benchmark::State& state) { ReportPair<AccountMovementDetail>(state, QDate(2026, 10, 1)); }
void DetailAllLines(benchmark::State& state) { ReportPair<AccountMovementDetail>(state, QDate(2024, 1, 1)); }
void DetailLastQuarterWhole(benchmark::State& state) { ReportPair<AccountMovementDetail>(state, QDate(2026, 10, 1), true); }
void DetailAllLinesWhole(benchmark::State& state) { ReportPair<AccountMovementDetail>(state, QDate(2024, 1, 1), true); }

void Rebuild(benchmark::State& state) {
    test::TestCompany& c = book();
    CompanyContext::setCurrent(&c.ctx());
    const Dialect d = c.ctx().dialect();
    c.exec(Sql(d.dropTempTableIfExists("SBAC_REF")));
    c.exec(Sql(d.createTempTable("SBAC_REF") + " (YEARS INTEGER, BACC_NO VARCHAR(20), DEP VARCHAR(20), MONTHS INTEGER, "
                                               "OPN_ID VARCHAR(1), AMTN NUMERIC(28,8), AMT NUMERIC(28,8))"));
    // The same totals in one grouped statement: each line on its account, each transfer head on
    // the paying one.
    const QString y = d.year("X.D"), m = d.month("X.D");
    const Sql single(QStringLiteral("INSERT INTO SBAC_REF SELECT %1, X.ACC, X.DEP, %2, X.OPN, %3, %4 FROM ("
                                    "SELECT CASE WHEN A.BB_ID = 'BM' THEN B.BACC_NO ELSE A.BACC_NO END AS ACC, "
                                    "CASE WHEN A.BB_ID = 'BM' THEN B.DEP ELSE A.DEP END AS DEP, A.BB_DD AS D, "
                                    "CASE WHEN A.OPN_ID = 'T' AND A.BB_ID = 'BT' THEN 'T' ELSE 'F' END AS OPN, "
                                    "CASE WHEN A.BB_ID = 'BM' OR B.ADD_ID = '+' THEN B.AMTN ELSE -B.AMTN END AS V, "
                                    "CASE WHEN (CASE WHEN A.BB_ID = 'BM' THEN B.CUR_ID ELSE A.CUR_ID END) <> '' THEN "
                                    "CASE WHEN A.BB_ID = 'BM' OR B.ADD_ID = '+' THEN B.AMT ELSE -B.AMT END END AS W "
                                    "FROM MF_BAC A JOIN TF_BAC B ON B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO "
                                    "WHERE A.CHK_MAN <> '' AND (A.BB_ID = 'BT' OR B.BACC_NO <> '') "
                                    "UNION ALL SELECT A.BACC_NO, A.DEP, A.BB_DD, 'F', -A.AMTN, "
                                    "CASE WHEN A.CUR_ID <> '' THEN -A.AMT END FROM MF_BAC A "
                                    "WHERE A.BB_ID = 'BM' AND A.CHK_MAN <> '') X GROUP BY %1, X.ACC, X.DEP, %2, X.OPN")
                         .arg(y, m, d.sum("X.V"), d.sum("X.W")));
    AccountTotalsRebuild rebuild(c.ctx());
    qen::bench::Paired(
        state,
        [&] {
            if (rebuild.run({2024, 1}, {2026, 12}, true) != AccountTotalsRebuild::Result::Done) state.SkipWithError("rebuild failed");
        },
        [&] {
            c.exec(Sql("DELETE FROM SBAC_REF"));
            c.exec(single);
        });
    // Both give the same totals.
    const QVariant differ = c.scalar(Sql("SELECT COUNT(*) FROM (SELECT YEARS, BACC_NO, DEP, MONTHS, OPN_ID, ROUND(AMTN, 2) FROM SBAC "
                                         "EXCEPT SELECT YEARS, BACC_NO, DEP, MONTHS, OPN_ID, ROUND(AMTN, 2) FROM SBAC_REF) Z"));
    if (differ.toInt() != 0) state.SkipWithError("the rebuild and the single statement differ");
    state.counters["sbac_rows"] = c.scalar(Sql("SELECT COUNT(*) FROM SBAC")).toInt();
    state.counters["lines"] = lineCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

}  // namespace

BENCHMARK(Rebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SummaryLastQuarter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DetailLastQuarter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// The whole three years, one pair a run: --benchmark_repetitions=3 gives the median of three.
BENCHMARK(DetailAllLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DetailLastQuarterWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(DetailAllLinesWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
