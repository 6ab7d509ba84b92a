// The receivable detail ledger by customer (or the view QEN_LEDGER_VIEW names) over a year of sales:
// QEN_LEDGER_ITEMS items (default 300,000), each a one-line sales bill of one of 1,000 batches and
// 50 products of as many categories, and a third as many approved receipts writing off three items
// each, against the single aggregate statement that gives the same closing balances per customer
// (per batch in the batch view): the run that shows the first rows (Ledger) and the whole result
// (LedgerWhole). Counter peak_rss_mb is the process's peak memory, rows the result rows written.
#include <QFile>
#include <QSqlQuery>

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

int itemCount() { return qen::bench::CountFromEnv("QEN_LEDGER_ITEMS", 300000); }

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

// The run shows its first rows; `whole` reads the rest as well, as scrolling to the end does.
void RunLedger(benchmark::State& state, bool whole) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    LedgerReport report(c.ctx(), LedgerSide::Receivable);
    report.show();
    const Sql single = singleAggregate(c.ctx().dialect());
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
            QSqlQuery q = Database::exec(c.orv(), single);
            int rows = 0;
            while (q.next()) ++rows;
            benchmark::DoNotOptimize(rows);
        });
    state.counters["rows"] = report.frame().mainTable().recordCount();
    state.counters["items"] = itemCount();
    state.counters["view"] = view();
    state.counters["statements"] = report.statementsOfLastRun();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

void Ledger(benchmark::State& state) { RunLedger(state, false); }
void LedgerWhole(benchmark::State& state) { RunLedger(state, true); }

}  // namespace

// The first-rows run goes first, so that its peak memory is its own.
BENCHMARK(Ledger)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LedgerWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
