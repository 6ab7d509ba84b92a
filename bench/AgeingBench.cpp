// The receivable ageing (cleared sums of the run, then the bucket amounts per customer and
// currency, names and rows) over 1,000,000 open items with 2,000,000 write-off lines (one
// receipt line per item, half the items also with an offset and half with a batch write-off),
// against the single aggregate statement that gives the same bucket totals. The number of items
// is QEN_AGEING_ITEMS (default 1,000,000). Counter peak_rss_mb is the process's peak memory.
#include <QFile>
#include <QSqlQuery>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "TestCompany.h"
#include "statistics/Ageing.h"

using namespace qen;

namespace {

// Due dates run from 2025-03-01 over 800 days, and this base lies 639 days in. Offsets 0 to 638
// are overdue and 639 to 799 fall 0 to 160 days ahead, so all five aged buckets get rows.
const QDate kBase(2026, 11, 30);

int itemCount() { return qen::bench::CountFromEnv("QEN_AGEING_ITEMS", 1000000); }

// The static pointer is initialised by calling the lambda, so the tables are filled on the first
// call and later calls return the same company.
test::TestCompany& ledger() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = itemCount();
        const qen::bench::BenchRows r(*made);
        // Every fiftieth item has no due date and lands in the unaged sum. Ten divides the 10,000
        // customer codes, so a customer's items are either all in USD or all in the blank
        // currency.
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_DD, PAY_DD, CUR_ID, AMT, AMTN)"),
                 "'1', '2', " + r.code("A", 8) + ", " + r.code("C", 5, "I % 10000") + ", " + r.day("2025-01-01", "I % 600") +
                     ", CASE WHEN I % 50 = 0 THEN NULL ELSE " + r.day("2025-03-01", "I % 800") +
                     " END, CASE WHEN I % 10 = 0 THEN 'USD' ELSE '' END, CASE WHEN I % 10 = 0 THEN (I % 100000) / 100.0 END, " +
                     r.randomAmount(),
                 n);
        // The latest date the three write-off fills can give is 2026-10-13 (2025-06-01 plus 499
        // days), before kBase. That is why singleAggregate can sum the lines without a date
        // condition.
        r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, RP_DD, AMTN_CLS, AMT_CLS)"),
                 "'1', " + r.code("R", 8) + ", 1, 1, " + r.code("A", 8) + ", '2', " + r.day("2025-06-01", "I % 500") +
                     ", (I % 50000) / 100.0, NULL",
                 n);
        // Offsets go to even item numbers and the batch write-offs below to odd ones, so no item
        // gets both.
        r.insert(QStringLiteral("TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, RP_DD, AMTN_CLS, AMT_CLS)"),
                 "'2', " + r.code("P", 8) + ", 1, " + r.code("A", 8, "I * 2") + ", '2', " + r.day("2025-06-01", "I % 500") +
                     ", (I % 30000) / 100.0, NULL",
                 n / 2);
        r.insert(QStringLiteral("TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CLS_DD, AMTN_CLS, AMT_CLS)"),
                 "'1', " + r.code("B", 8) + ", 1, '1', '2', " + r.code("A", 8, "I * 2 - 1") + ", " + r.day("2025-06-01", "I % 500") +
                     ", (I % 20000) / 100.0, NULL",
                 n / 2);
        r.analyze({"MF_ARP", "TC_QEN", "TF_QEN2", "TF_CLS"});
        return made;
    }();
    return *c;
}

// The same bucket totals in one statement: unaged, then the five default buckets.
Sql singleAggregate(const Dialect& d) {
    const auto at = [](int days) { return QVariant(QDateTime(kBase.addDays(days), QTime(0, 0))); };
    const QString open = QStringLiteral("A.AMTN - COALESCE(K.C, 0)");
    Sql sql(QStringLiteral("SELECT ") + d.sum("CASE WHEN A.PAY_DD < ? OR A.PAY_DD IS NULL THEN " + open + " END"), {at(0)});
    // Each pair is a half-open range in days after kBase: {0, 31} takes due dates 0 to 30 days
    // ahead, and day 31 falls in the next pair. A gap would lose items and an overlap would count
    // them twice.
    const int bounds[][2] = {{0, 31}, {31, 61}, {61, 91}, {91, 121}};
    for (const auto& b : bounds)
        sql.add(QStringLiteral(", ") + d.sum("CASE WHEN A.PAY_DD >= ? AND A.PAY_DD < ? THEN " + open + " END"), {at(b[0]), at(b[1])});
    sql.add(QStringLiteral(", ") + d.sum("CASE WHEN A.PAY_DD >= ? THEN " + open + " END"), {at(121)});
    // Lines are added up per item before the join; joined directly, an item with two lines would
    // have its AMTN counted twice. UNION ALL keeps equal lines that UNION would merge, and the
    // LEFT JOIN keeps items without lines, whose cleared sum COALESCE turns into 0.
    sql.add(QStringLiteral(" FROM MF_ARP A LEFT JOIN (SELECT L.OPN_ID, L.ARP_NO, ") + d.sum("L.AMTN_CLS") +
            QStringLiteral(" AS C FROM (SELECT ARP_OPN_ID AS OPN_ID, ARP_NO, AMTN_CLS FROM TC_QEN WHERE RP_ID = '1' "
                           "UNION ALL SELECT OPN_ID, ARP_NO, AMTN_CLS FROM TF_QEN2 WHERE RP_ID = '2' "
                           "UNION ALL SELECT ARP_OPN_ID, ARP_NO, AMTN_CLS FROM TF_CLS WHERE ARP_ID = '1') L "
                           "GROUP BY L.OPN_ID, L.ARP_NO) K ON K.OPN_ID = A.OPN_ID AND K.ARP_NO = A.ARP_NO "
                           "WHERE A.ARP_ID = '1'"));
    return sql;
}

void Ageing(benchmark::State& state) {
    test::TestCompany& c = ledger();
    CompanyContext::setCurrent(&c.ctx());
    AgeingReport report(c.ctx(), AgeingReport::Side::Receivable);
    report.conditions.baseDate = kBase;
    report.show();
    const Sql single = singleAggregate(c.ctx().dialect());
    qen::bench::Paired(
        state,
        [&] {
            if (report.frame().runReport() != TFunctionButtons::RunResult::Done)
                state.SkipWithError(report.frame().lastError().toUtf8().constData());
        },
        [&] {
            QSqlQuery q = Database::exec(c.orv(), single);
            // Without a GROUP BY the statement gives one row, so a single fetch reads the whole
            // result.
            benchmark::DoNotOptimize(q.next());
        });
    state.counters["rows"] = report.frame().mainTable().recordCount();
    state.counters["items"] = itemCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

}  // namespace

BENCHMARK(Ageing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
