// The receivable summary of one month (cleared sums of the run, opening balances, the month's
// items and write-off documents, names and rows with subtotals) over 1,000,000 open items billed
// over 600 days with 2,000,000 write-off lines (one receipt line per item, half the items also
// with an offset and half with a batch write-off), against the single aggregate statement that
// gives the same totals: opening balance, items of the month, cleared in the month, closing
// balance, receipts of the month. SummaryWhole also reads the rest of the result after the run (as
// print and export do). The number of items is QEN_SUMMARY_ITEMS (default 1,000,000). Counter
// peak_rss_mb is the process's peak memory.
#include <QFile>
#include <QSqlQuery>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "TestCompany.h"
#include "ledgers/Summary.h"

using namespace qen;

namespace {

const QDate kFrom(2026, 6, 1), kTo(2026, 6, 30);

int itemCount() { return qen::bench::CountFromEnv("QEN_SUMMARY_ITEMS", 1000000); }

test::TestCompany& ledger() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = itemCount();
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, CUR_ID, AMT, AMTN)"),
                 "'1', '2', " + r.code("A", 8) + ", " + r.code("C", 5, "I % 10000") + ", 'SA', " + r.code("S", 8) + ", " +
                     r.day("2025-01-01", "I % 600") + ", " + r.day("2025-03-01", "I % 600") +
                     ", CASE WHEN I % 10 = 0 THEN 'USD' ELSE '' END, CASE WHEN I % 10 = 0 THEN (I % 100000) / 100.0 END, " +
                     r.randomAmount(),
                 n);
        r.insert(QStringLiteral("TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN)"),
                 "'1', " + r.code("R", 8) + ", 1, " + r.day("2025-06-01", "I % 500") + ", " + r.code("C", 5, "I % 10000") + ", 'BOSS'", n);
        r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS, AMT_CLS)"),
                 "'1', " + r.code("R", 8) + ", 1, 1, " + r.code("A", 8) + ", '2', " + r.code("C", 5, "I % 10000") + ", " +
                     r.day("2025-06-01", "I % 500") + ", (I % 50000) / 100.0, NULL",
                 n);
        r.insert(QStringLiteral("TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN)"),
                 "'2', " + r.code("P", 8) + ", 1, " + r.day("2025-06-01", "I % 500") + ", " + r.code("C", 5, "(I * 2) % 10000") + ", 'BOSS'",
                 n / 2);
        r.insert(QStringLiteral("TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, RP_DD, AMTN_CLS, AMT_CLS)"),
                 "'2', " + r.code("P", 8) + ", 1, " + r.code("A", 8, "I * 2") + ", '2', " + r.day("2025-06-01", "I % 500") +
                     ", (I % 30000) / 100.0, NULL",
                 n / 2);
        r.insert(QStringLiteral("MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, CHK_MAN)"),
                 "'1', " + r.code("B", 8) + ", " + r.day("2025-06-01", "I % 500") + ", " + r.code("C", 5, "(I * 2 - 1) % 10000") + ", 'BOSS'",
                 n / 2);
        r.insert(QStringLiteral("TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CLS_DD, AMTN_CLS, AMT_CLS)"),
                 "'1', " + r.code("B", 8) + ", 1, '1', '2', " + r.code("A", 8, "I * 2 - 1") + ", " + r.day("2025-06-01", "I % 500") +
                     ", (I % 20000) / 100.0, NULL",
                 n / 2);
        r.insert(QStringLiteral("CUST (CUS_NO, OBJ_ID, NAME, SNM)"),
                 r.code("C", 5, "I - 1") + ", '1', 'Customer ' || " + r.code("", 5, "I - 1") + " || ' Ltd', 'Cust ' || " +
                     r.code("", 5, "I - 1"),
                 10000);
        if (r.sqlite()) made->exec(Sql("ANALYZE"));
        r.analyze({"MF_ARP", "TF_QEN", "TC_QEN", "TF_QEN2", "MF_CLS", "TF_CLS", "CUST"});
        return made;
    }();
    return *c;
}

// The same totals in one statement: opening balance (the opening items less every line of the
// side dated before the month), items of the month, cleared in the month on those items, and
// what the write-off documents of the month cleared (the receipts listed). The
// lines are scanned whole and their dates pick the sums (a date bound in WHERE makes SQLite read
// them through the date index, three times slower).
Sql singleAggregate(const Dialect& d) {
    const QVariant B = QDateTime(kFrom, QTime(0, 0)), E1 = QDateTime(kTo.addDays(1), QTime(0, 0));
    Sql sql(QStringLiteral("SELECT %1, %2, %3, %4 FROM MF_ARP A LEFT JOIN (SELECT L.OPN_ID, L.ARP_NO, %5 AS NB, %6 AS NP FROM (")
                .arg(d.sum("CASE WHEN A.OPN_ID = '1' OR A.BIL_DD < ? THEN A.AMTN ELSE 0 END - COALESCE(K.NB, 0)"),
                     d.sum("CASE WHEN A.BIL_DD >= ? AND A.BIL_DD < ? THEN A.AMTN END"), d.sum("CASE WHEN A.OPN_ID = '1' OR A.BIL_DD < ? THEN K.NP END"),
                     d.sum("K.NP"), d.sum("CASE WHEN L.D < ? THEN L.AMTN_CLS END"), d.sum("CASE WHEN L.D >= ? AND L.D < ? THEN L.AMTN_CLS END")),
            {B, B, E1, E1, B, B, E1});
    sql.add(QStringLiteral("SELECT ARP_OPN_ID AS OPN_ID, ARP_NO, RP_DD AS D, AMTN_CLS FROM TC_QEN WHERE RP_ID = '1' "
                           "UNION ALL SELECT OPN_ID, ARP_NO, RP_DD, AMTN_CLS FROM TF_QEN2 WHERE RP_ID = '2' "
                           "UNION ALL SELECT ARP_OPN_ID, ARP_NO, CLS_DD, AMTN_CLS FROM TF_CLS WHERE ARP_ID = '1') L "
                           "GROUP BY L.OPN_ID, L.ARP_NO) K ON K.OPN_ID = A.OPN_ID AND K.ARP_NO = A.ARP_NO "
                           "WHERE A.ARP_ID = '1'"));
    return sql;
}

double peakRssMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// `whole`: the run and then the rest of the result, as before print or export.
void RunSummary(benchmark::State& state, bool whole) {
    test::TestCompany& c = ledger();
    CompanyContext::setCurrent(&c.ctx());
    SummaryReport report(c.ctx(), SummaryReport::Side::Receivable);
    report.conditions.pagePerGroup = false;
    report.conditions.listReceipts = true;
    report.conditions.periodFrom = kFrom.toString("yyyy/MM/dd");
    report.conditions.periodTo = kTo.toString("yyyy/MM/dd");
    report.show();
    const Sql single = singleAggregate(c.ctx().dialect());
    qen::bench::Paired(
        state,
        [&] {
            if (report.frame().runReport() != TFunctionButtons::RunResult::Done)
                state.SkipWithError(report.frame().lastError().toUtf8().constData());
            else if (whole && !report.frame().completeResult())
                state.SkipWithError("the rest of the result could not be read");
        },
        [&] {
            QSqlQuery q = Database::exec(c.orv(), single);
            benchmark::DoNotOptimize(q.next());
        });
    // The report's grand total against the single statement's.
    if (!whole) report.frame().completeResult();
    MMemTable& t = report.frame().mainTable();
    QSqlQuery q = Database::exec(c.orv(), single);
    q.next();
    const auto col = [&](const char* f) { return Decimal::fromVariant(t.rowValue(t.recordCount() - 1, t.fieldIndex(f))); };
    const Decimal opening = Decimal::fromVariant(q.value(0)), items = Decimal::fromVariant(q.value(1)),
                  cleared = Decimal::fromVariant(q.value(2)), receipts = Decimal::fromVariant(q.value(3));
    if (col("AMTN") != opening + items || col("AMTN_RCVED") != cleared || col("AMTN_NO") != opening + items - cleared ||
        col("AMTN_RCV") != receipts)
        state.SkipWithError(QStringLiteral("the totals differ from the single statement's: %1 %2 %3 %4 against %5 %6 %7 %8")
                                .arg(col("AMTN").toString(), col("AMTN_RCVED").toString(), col("AMTN_NO").toString(), col("AMTN_RCV").toString(),
                                     (opening + items).toString(), cleared.toString(), (opening + items - cleared).toString(), receipts.toString())
                                .toUtf8()
                                .constData());
    state.counters["rows"] = t.recordCount();
    state.counters["items"] = itemCount();
    state.counters["peak_rss_mb"] = peakRssMb();
}

void Summary(benchmark::State& state) { RunSummary(state, false); }
void SummaryWhole(benchmark::State& state) { RunSummary(state, true); }

}  // namespace

BENCHMARK(Summary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SummaryWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
