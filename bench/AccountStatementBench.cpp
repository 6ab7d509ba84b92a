// The customer account movements (opening balances, the items and receipt lines of a year in
// report order with running balances, subtotals and a total) over 1,000,000 receivable items of
// two years and 500,000 receipt lines, against the single aggregate statement that gives the same
// closing balance. The items have no source bill heads, so their voucher and user joins find
// nothing. AccountMovements times the run, which shows the first rows; AccountMovementsWhole the
// run and the rest read after it. The number of items is QEN_MOVEMENT_ITEMS (default 1,000,000).
// Counter peak_rss_mb is the process's peak memory, rows the result's rows (one per movement,
// opening, subtotal, total).
#include <QSqlQuery>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "TestCompany.h"
#include "statistics/AccountStatement.h"

using namespace qen;

namespace {

int itemCount() { return qen::bench::CountFromEnv("QEN_MOVEMENT_ITEMS", 1000000); }

test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = itemCount();
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, SAL_NO, AMTN)"),
                 "'1', '2', " + r.code("A", 8) + ", " + r.code("C", 5, "I % 10000") + ", 'SA', " + r.code("SA", 8) + ", " +
                     r.day("2025-01-01", "I % 730") + ", " + r.code("S", 2, "I % 40") + ", " + r.randomAmount(),
                 n);
        r.insert(QStringLiteral("TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN, VOH_NO)"),
                 "'1', " + r.code("R", 8) + ", 1, " + r.day("2025-01-20", "I * 2 % 730") + ", " + r.code("C", 5, "I * 2 % 10000") +
                     ", 'BOSS', " + r.code("V", 8),
                 n / 2);
        r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS)"),
                 "'1', " + r.code("R", 8) + ", 1, 1, " + r.code("A", 8, "I * 2") + ", '2', " + r.code("C", 5, "I * 2 % 10000") + ", " +
                     r.day("2025-01-20", "I * 2 % 730") + ", (I % 50000) / 100.0",
                 n / 2);
        r.analyze({"MF_ARP", "TF_QEN", "TC_QEN"});
        return made;
    }();
    return *c;
}

// The closing balance of every customer together, in one statement.
Sql singleAggregate(const Dialect& d) {
    const QVariant end = QDateTime(QDate(2027, 1, 1), QTime(0, 0));
    Sql sql(QStringLiteral("SELECT (SELECT %1 FROM MF_ARP A WHERE A.ARP_ID = '1' AND (A.OPN_ID = '1' OR A.BIL_DD < ? OR A.BIL_DD IS NULL)) - "
                           "(SELECT %2 FROM TC_QEN L JOIN TF_QEN B ON B.RP_ID = L.RP_ID AND B.RP_NO = L.RP_NO AND B.ITM = L.ITM "
                           "WHERE L.RP_ID = '1' AND (L.RP_DD < ? OR L.RP_DD IS NULL))")
                .arg(d.sum(QStringLiteral("A.AMTN")), d.sum(QStringLiteral("L.AMTN_CLS"))),
            {end, end});
    return sql;
}

// The run shows its first rows; `whole` reads the rest too, as the grid's end or an output does.
void RunMovements(benchmark::State& state, bool whole) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    AccountStatementReport report(c.ctx(), AccountStatementReport::Side::Receivable);
    report.show();
    report.conditions.pagePerGroup = false;
    report.conditions.includeSubordinates = false;
    report.conditions.periodFrom = QStringLiteral("2026/01/01");
    report.conditions.periodTo = QStringLiteral("2026/12/31");
    const Sql single = singleAggregate(c.ctx().dialect());
    qen::bench::Paired(
        state,
        [&] {
            if (report.frame().runReport() != TFunctionButtons::RunResult::Done || (whole && !report.frame().completeResult()))
                state.SkipWithError(report.frame().lastError().toUtf8().constData());
        },
        [&] {
            QSqlQuery q = Database::exec(c.orv(), single);
            benchmark::DoNotOptimize(q.next());
        });
    state.counters["rows"] = report.frame().mainTable().recordCount();
    state.counters["items"] = itemCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

void AccountMovements(benchmark::State& state) { RunMovements(state, false); }
void AccountMovementsWhole(benchmark::State& state) { RunMovements(state, true); }

}  // namespace

BENCHMARK(AccountMovements)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AccountMovementsWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
