// The customer account overview by customer over QEN_OVERVIEW_ITEMS open items (default
// 1,000,000) of 2,000 customers over a year, half before the period, with a receipt line (and its
// head) on every second item, a batch write-off on every tenth, a receipt settling in full every
// fiftieth (closed) and an advance receipt line for every twentieth, against the bare grouped
// statement of the same closing balances per customer. Overview lists settled items too (the
// default); OverviewSettled leaves them out with their settlements, which sums what was settled on
// each item once per run, against the bare statement that does the same. Both check every
// customer's closing balances against the bare statement's. Counters: rows, peak_rss_mb,
// row_bytes, statements.
#include <QHash>
#include <QSqlQuery>

#include "BareRows.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "Plans.h"
#include "TestCompany.h"
#include "balances/Overview.h"

using namespace qen;

namespace {

int itemCount() { return qen::bench::CountFromEnv("QEN_OVERVIEW_ITEMS", 1000000); }

test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = itemCount();
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("CUST (CUS_NO, OBJ_ID, NAME, SNM)"), r.code("C", 5) + ", '1', 'Customer ' || I, 'C' || I", 2000);
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, AMTN, SAL_NO, CLOSE_ID)"),
                 "'1', '2', " + r.code("A", 8) + ", " + r.code("C", 5, "I % 2000") + ", 'SA', " + r.code("S", 8) + ", " +
                     r.day("2025-01-01", "I % 365") + ", (I % 90000) / 10.0 + 100, " + r.code("S", 2, "I % 20") +
                     ", CASE WHEN I % 50 = 1 THEN 'T' END",
                 n);
        // The odd items 1, 51, 101 ... (no other receipt or write-off) settled in full five days on.
        r.insert(QStringLiteral("MF_QEN (RP_ID, RP_NO, RP_DD, USR_NO, CHK_MAN)"),
                 "'1', " + r.code("F", 8) + ", " + r.day("2025-01-06", "(I * 50 + 1) % 365") + ", 'S01', 'BOSS'", n / 50);
        r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS)"),
                 "'1', " + r.code("F", 8) + ", 1, 1, " + r.code("A", 8, "I * 50 + 1") + ", '2', " + r.code("C", 5, "(I * 50 + 1) % 2000") +
                     ", " + r.day("2025-01-06", "(I * 50 + 1) % 365") + ", ((I * 50 + 1) % 90000) / 10.0 + 100",
                 n / 50);
        r.insert(QStringLiteral("MF_QEN (RP_ID, RP_NO, RP_DD, USR_NO, CHK_MAN)"),
                 "'1', " + r.code("R", 8) + ", " + r.day("2025-01-11", "(I * 2) % 365") + ", 'S01', 'BOSS'", n / 2);
        r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS)"),
                 "'1', " + r.code("R", 8) + ", 1, 1, " + r.code("A", 8, "I * 2") + ", '2', " + r.code("C", 5, "(I * 2) % 2000") + ", " +
                     r.day("2025-01-11", "(I * 2) % 365") + ", (I % 5000) / 100.0",
                 n / 2);
        r.insert(QStringLiteral("MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, CHK_MAN)"),
                 "'1', " + r.code("W", 8) + ", " + r.day("2025-01-21", "(I * 10) % 365") + ", " + r.code("C", 5, "(I * 10) % 2000") +
                     ", 'BOSS'",
                 n / 10);
        r.insert(QStringLiteral("TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CUS_NO, CLS_DD, AMTN_CLS)"),
                 "'1', " + r.code("W", 8) + ", 1, '1', '2', " + r.code("A", 8, "I * 10") + ", " + r.code("C", 5, "(I * 10) % 2000") +
                     ", " + r.day("2025-01-21", "(I * 10) % 365") + ", 1.5",
                 n / 10);
        r.insert(QStringLiteral("MF_QEN (RP_ID, RP_NO, RP_DD, USR_NO, CHK_MAN)"),
                 "'1', " + r.code("V", 8) + ", " + r.day("2025-01-05", "I % 365") + ", 'S02', 'BOSS'", n / 20);
        r.insert(QStringLiteral("TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, AMTN_BB, IRP_ID, CHK_MAN)"),
                 "'1', " + r.code("V", 8) + ", 1, " + r.day("2025-01-05", "I % 365") + ", " + r.code("C", 5, "I % 2000") +
                     ", (I % 700) + 0.5, 'T', 'BOSS'",
                 n / 20);
        r.analyze({"CUST", "MF_ARP", "MF_QEN", "TC_QEN", "MF_CLS", "TF_CLS", "TF_QEN"});
        return made;
    }();
    return *c;
}

const QDate kFrom(2025, 7, 1), kTo(2025, 12, 31);

// Per customer the closing balances of items and advances straight from the tables: items up to
// the end less what was settled on them up to the end, advances received up to the end. Without
// `settled`, an item settled in full by the end (all such items are closed and settled after
// their date) is left out with its settlements.
Sql bareTotals(const Dialect& d, bool settled) {
    const QVariant next = QDateTime(kTo.addDays(1), QTime(0, 0));
    const QString settlements = QStringLiteral(
        "SELECT T.CUS_NO, T.ARP_NO, T.AMTN_CLS FROM TC_QEN T JOIN MF_QEN B ON B.RP_ID = T.RP_ID AND B.RP_NO = T.RP_NO "
        "WHERE T.RP_ID = '1' AND T.RP_DD < ? UNION ALL SELECT T.CUS_NO, T.ARP_NO, T.AMTN_CLS FROM TF_CLS T WHERE T.RP_ID = '1' "
        "AND T.CLS_DD < ?");
    Sql s(QStringLiteral("WITH L (CUS_NO, ARP_NO, AMTN_CLS) AS (%1), ").arg(settlements), {next, next});
    if (settled)
        s.add(QStringLiteral("F AS (SELECT NULL AS ARP_NO WHERE 1 = 0) "));
    else
        s.add(QStringLiteral("K AS (SELECT L.ARP_NO, %1 AS S FROM L GROUP BY L.ARP_NO), F AS (SELECT A.ARP_NO FROM MF_ARP A JOIN K ON "
                             "K.ARP_NO = A.ARP_NO WHERE A.ARP_ID = '1' AND A.BIL_DD < ? AND K.S = A.AMTN) ")
                  .arg(d.sum(QStringLiteral("L.AMTN_CLS"))),
              {next});
    s.add(QStringLiteral("SELECT X.C, %1, %2 FROM (SELECT A.CUS_NO AS C, A.AMTN AS I, CAST(NULL AS NUMERIC(28,8)) AS V FROM MF_ARP A "
                         "WHERE A.ARP_ID = '1' AND A.BIL_DD < ? AND A.ARP_NO NOT IN (SELECT ARP_NO FROM F) UNION ALL SELECT L.CUS_NO, "
                         "-L.AMTN_CLS, NULL FROM L WHERE L.ARP_NO NOT IN (SELECT ARP_NO FROM F) UNION ALL SELECT B.CUS_NO, NULL, B.AMTN_BB "
                         "FROM TF_QEN B WHERE B.RP_ID = '1' AND B.IRP_ID = 'T' AND B.RP_DD < ?) X GROUP BY X.C")
              .arg(d.sum(QStringLiteral("X.I")), d.sum(QStringLiteral("X.V"))),
          {next, next});
    return s;
}

void RunOverview(benchmark::State& state, bool settled) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    const double before = qen::bench::ResidentKb();
    OverviewReport report(c.ctx(), BalanceSide::Receivable);
    report.show();
    const Sql bare = bareTotals(c.ctx().dialect(), settled);
    QHash<QString, std::pair<Decimal, Decimal>> expected;
    const auto run = [&] {
        OverviewConditions& k = report.conditions;
        k = OverviewConditions{};
        k.from = kFrom;
        k.to = kTo;
        k.includeSubordinates = false;
        k.settled = settled;
        if (report.frame().runReport() != TFunctionButtons::RunResult::Done)
            state.SkipWithError(report.frame().lastError().toUtf8().constData());
    };
    if (qen::bench::PlansAsked()) {
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("the overview"), run);
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("bare"), [&] { Database::exec(c.orv(), bare); });
    }
    qen::bench::Paired(
        state, run,
        [&] {
            expected.clear();
            QSqlQuery q = Database::exec(c.orv(), bare);
            while (q.next()) expected.insert(q.value(0).toString(), {Decimal::fromStored(q.value(1)), Decimal::fromStored(q.value(2))});
        });
    MMemTable& t = report.frame().mainTable();
    {
        // Every customer's closing balances are the bare statement's.
        const int cus = t.fieldIndex(QStringLiteral("CUS_NO")), arp = t.fieldIndex(QStringLiteral("AMTN_LAST_ARP")),
                  irp = t.fieldIndex(QStringLiteral("AMTN_LAST_IRP"));
        bool same = t.recordCount() == expected.size();
        for (int r = 0; same && r < t.recordCount(); ++r) {
            const auto want = expected.value(t.rowValue(r, cus).toString());
            same = Decimal::fromVariant(t.rowValue(r, arp)).round(2) == want.first.round(2) &&
                   Decimal::fromVariant(t.rowValue(r, irp)).round(2) == want.second.round(2);
        }
        if (!same) state.SkipWithError("the closing balances differ from the bare statement's");
    }
    state.counters["rows"] = t.recordCount();
    state.counters["items"] = itemCount();
    state.counters["statements"] = report.statementsOfLastRun();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
    state.counters["row_bytes"] = t.recordCount() > 0 ? (qen::bench::ResidentKb() - before) * 1024 / t.recordCount() : 0;
}

void Overview(benchmark::State& state) { RunOverview(state, true); }
void OverviewSettled(benchmark::State& state) { RunOverview(state, false); }

}  // namespace

BENCHMARK(Overview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OverviewSettled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
