// The receivable detail ledger by customer (or the view QEN_LEDGER_VIEW names) over a year of sales:
// QEN_LEDGER_ITEMS items (default 1,000,000), each a one-line sales bill of one of 1,000 batches
// and 50 products of as many categories, and a third as many approved receipts writing off three
// items each: the run that shows the first rows (Ledger) and the whole result (LedgerWhole).
// By customer, each is paired with the one bare SELECT of the same detail rows (each item's sales
// line with what the period cleared of it, each clearing) with the names shown, in the report's
// order, read into memory (the first rows and the one after them for the first-rows run), and
// fails when the report's rows are not those; in another view, and as aggregate_ratio by
// customer, with the single aggregate statement of the closing balances per customer (per batch
// in the batch view). Counter peak_rss_mb is the process's peak memory, rows the result rows
// written, row_bytes what the result holds a row.
#include <QFile>
#include <QSqlQuery>

#include "BareRows.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "TestCompany.h"
#include "ledgers/Ledger.h"

using namespace qen;

namespace {

// The view measured: QEN_LEDGER_VIEW, the ledger's type (0 by customer, 3 by bill number, 4 by
// batch, 5 by category ...), by customer when unset.
int view() { return qEnvironmentVariableIntValue("QEN_LEDGER_VIEW"); }

int itemCount() { return qen::bench::CountFromEnv("QEN_LEDGER_ITEMS", 1000000); }

test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = itemCount(), receipts = n / 3;
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("CUST (CUS_NO, OBJ_ID, NAME, SNM)"), r.code("C", 5) + ", '1', 'Customer ' || I, 'C' || I", 2000);
        r.insert(QStringLiteral("PRDT (PRD_NO, NAME, IDX1)"), r.code("P", 2, "I - 1") + ", 'Product ' || I, " + r.code("X", 2, "I - 1"), 50);
        r.insert(QStringLiteral("MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, DIS_CNT)"),
                 "'SA', " + r.code("S", 8) + ", " + r.day("2025-01-01", "I % 365") + ", " + r.code("C", 5, "I % 2000") + ", 0", n);
        r.insert(QStringLiteral("TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, QTY, AMTN_NET, TAX)"),
                 "'SA', " + r.code("S", 8) + ", 1, " + r.code("P", 2, "I % 50") + ", 1, (I % 90000) / 10.0 + 100, 0", n);
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMTN, BAT_NO)"),
                 "'1', '2', " + r.code("A", 8) + ", " + r.code("C", 5, "I % 2000") + ", 'SA', " + r.code("S", 8) + ", " +
                     r.day("2025-01-01", "I % 365") + ", " + r.day("2025-02-01", "I % 365") + ", (I % 90000) / 10.0 + 100, " +
                     r.code("B", 4, "I % 1000"),
                 n);
        r.insert(QStringLiteral("TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN)"),
                 "'1', " + r.code("R", 8) + ", 1, " + r.day("2025-01-20", "I % 340") + ", " + r.code("C", 5, "I % 2000") + ", 'ADMIN'",
                 receipts);
        r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS)"),
                 "'1', " + r.code("R", 8, "(I + 2) / 3") + ", 1, (I % 3) + 1, " + r.code("A", 8) + ", '2', " + r.code("C", 5, "I % 2000") +
                     ", " + r.day("2025-01-20", "((I + 2) / 3) % 340") + ", (I % 50000) / 100.0",
                 receipts * 3);
        r.analyze({"CUST", "PRDT", "MF_PSS", "TF_PSS", "MF_ARP", "TF_QEN", "TC_QEN"});
        return made;
    }();
    return *c;
}

// A row of an item's line or of a clearing (not an opening, subtotal or total row).
bool isDetailRow(DataSet& t) {
    const QString kind = t.asString("Bil_ID");
    return kind == u"SA" || kind == u"RT";
}

// The closing balance of every customer (of every batch in the batch view) at the year's end in
// one statement.
Sql singleAggregate(const Dialect& d) {
    const QString key = view() == 4 ? QStringLiteral("A.BAT_NO") : QStringLiteral("A.CUS_NO");
    return Sql(QStringLiteral("SELECT %3, %1 FROM MF_ARP A LEFT JOIN (SELECT T.ARP_ID, T.ARP_NO, %2 AS C FROM "
                              "(SELECT L.RP_ID AS ARP_ID, L.ARP_NO, L.AMTN_CLS FROM TC_QEN L JOIN TF_QEN B ON B.RP_ID = L.RP_ID "
                              "AND B.RP_NO = L.RP_NO AND B.ITM = L.ITM WHERE B.CHK_MAN <> '' AND L.RP_DD < ?) T "
                              "GROUP BY T.ARP_ID, T.ARP_NO) K ON K.ARP_ID = A.ARP_ID AND K.ARP_NO = A.ARP_NO "
                              "WHERE A.ARP_ID = '1' AND A.BIL_DD < ? GROUP BY %3")
                   .arg(d.sum(QStringLiteral("A.AMTN - COALESCE(K.C, 0)")), d.sum(QStringLiteral("T.AMTN_CLS")), key),
               {QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QDateTime(QDate(2026, 1, 1), QTime(0, 0))});
}

// The detail rows of the year by customer: each item's sales line with its customer's and
// product's names and what the approved clearings of the year took off it, and each clearing,
// in the report's order (`limit` rows when positive).
Sql bareDetail(const Dialect& d, int limit) {
    Sql sql(QStringLiteral(
                "SELECT X.CUS, X.BIL_ID, X.BIL_NO, X.AMTN, X.RCV, X.RCVED, X.PRD_NO, X.PRD_NAME, CU.SNM, CU.NAME FROM ("
                "SELECT A.CUS_NO AS CUS, A.BIL_DD AS D, '2' AS KIND, A.BIL_ID, A.BIL_NO, L.ITM, A.ARP_NO, L.PRD_NO, "
                "P.NAME AS PRD_NAME, %1 AS AMTN, NULL AS RCV, COALESCE(K.C, 0) AS RCVED "
                "FROM MF_ARP A JOIN MF_PSS H ON H.PS_ID = A.BIL_ID AND H.PS_NO = A.BIL_NO "
                "JOIN TF_PSS L ON L.PS_ID = H.PS_ID AND L.PS_NO = H.PS_NO LEFT JOIN PRDT P ON P.PRD_NO = L.PRD_NO "
                "LEFT JOIN (SELECT T.ARP_NO, %2 AS C FROM TC_QEN T JOIN TF_QEN B ON B.RP_ID = T.RP_ID AND B.RP_NO = T.RP_NO "
                "AND B.ITM = T.ITM WHERE T.RP_ID = '1' AND T.RP_DD >= ? AND T.RP_DD < ? AND B.CHK_MAN <> '' GROUP BY T.ARP_NO) K "
                "ON K.ARP_NO = A.ARP_NO WHERE A.ARP_ID = '1' AND A.BIL_DD >= ? AND A.BIL_DD < ? "
                "UNION ALL SELECT G.CUS_NO, T.RP_DD, '5', 'RT', T.RP_NO, T.ITM2, G.ARP_NO, NULL, NULL, NULL, T.AMTN_CLS, NULL "
                "FROM TC_QEN T JOIN TF_QEN B ON B.RP_ID = T.RP_ID AND B.RP_NO = T.RP_NO AND B.ITM = T.ITM "
                "JOIN MF_ARP G ON G.ARP_ID = '1' AND G.ARP_NO = T.ARP_NO "
                "WHERE T.RP_ID = '1' AND T.RP_DD >= ? AND T.RP_DD < ? AND B.CHK_MAN <> '') X "
                "LEFT JOIN CUST CU ON CU.CUS_NO = X.CUS ORDER BY X.CUS, X.D, X.KIND, X.BIL_ID, X.BIL_NO, X.ITM, X.ARP_NO")
                .arg(d.plus(QStringLiteral("L.AMTN_NET"), QStringLiteral("L.TAX")), d.sum(QStringLiteral("T.AMTN_CLS"))));
    const QVariant from = QDateTime(QDate(2025, 1, 1), QTime(0, 0)), next = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    sql.values = {from, next, from, next, from, next};
    if (limit > 0) sql.add(QStringLiteral(" LIMIT ?"), {limit});
    return sql;
}

// The report's rows of items and clearings against the bare ones.
bool sameDetail(MMemTable& result, const QVector<QVariantList>& bare, QString* why) {
    return qen::bench::SameRows(
        result, [](DataSet& t) { return isDetailRow(t); }, bare,
        {{"CUS_UP", 0}, {"Bil_ID", 1}, {"BIL_NO", 2}, {"AMTN", 3, true}, {"Amtn_Rcv", 4, true}, {"Amtn_Rcved", 5, true},
         {"PRD_NO", 6}},
        why);
}

// The run shows its first rows; `whole` reads the rest as well, as scrolling to the end does.
void RunLedger(benchmark::State& state, bool whole) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    const double before = qen::bench::ResidentKb();
    LedgerReport report(c.ctx(), LedgerSide::Receivable);
    report.show();
    const Sql single = singleAggregate(c.ctx().dialect());
    const bool byCustomer = view() == 0;
    const Sql bare = bareDetail(c.ctx().dialect(), whole ? 0 : TFunctionButtons::kFirstRows + 1);
    const auto aggregate = [&] {
        QSqlQuery q = Database::exec(c.orv(), single);
        int rows = 0;
        while (q.next()) ++rows;
        benchmark::DoNotOptimize(rows);
    };
    const auto configure = [&] {
        LedgerConditions& k = report.conditions;
        k.from = QDate(2025, 1, 1);
        k.to = QDate(2025, 12, 31);
        k.pagePerGroup = false;
        k.showReceipts = true;
        k.type = view();
    };
    qen::bench::Paired(
        state,
        [&] {
            configure();
            if (report.frame().runReport() != TFunctionButtons::RunResult::Done || (whole && !report.frame().completeResult()))
                state.SkipWithError(report.frame().lastError().toUtf8().constData());
        },
        [&] {
            if (byCustomer) benchmark::DoNotOptimize(qen::bench::ReadRows(c.orv(), bare).size());
            else aggregate();
        });
    if (state.error_occurred()) return;
    MMemTable& result = report.frame().mainTable();
    state.counters["row_bytes"] = result.recordCount() > 0 ? (qen::bench::ResidentKb() - before) * 1024 / result.recordCount() : 0;
    if (byCustomer) {
        QVector<QVariantList> rows = qen::bench::ReadRows(c.orv(), bare);
        if (!whole) {
            // The first-rows run shows whole customers up to its first rows.
            int shown = 0;
            for (result.first(); !result.eof(); result.next()) shown += isDetailRow(result) ? 1 : 0;
            rows.resize(std::min<qsizetype>(rows.size(), shown));
        }
        QString why;
        if (!sameDetail(result, rows, &why)) state.SkipWithError(("the report and the bare select differ: " + why).toUtf8().constData());
        const auto t0 = std::chrono::steady_clock::now();
        aggregate();
        state.counters["aggregate_ratio"] =
            state.counters["project_ns"] / std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["rows"] = result.recordCount();
    state.counters["items"] = itemCount();
    state.counters["view"] = view();
    state.counters["statements"] = report.statementsOfLastRun();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

void Ledger(benchmark::State& state) { RunLedger(state, false); }
void LedgerWhole(benchmark::State& state) { RunLedger(state, true); }

}  // namespace

// The first-rows run goes first, so that its peak memory is its own.
// One pair a run: --benchmark_repetitions=3 gives the median of three and their spread.
BENCHMARK(Ledger)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LedgerWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
