// The receivable balances by customer over QEN_BALANCE_ITEMS items (default 1,000,000) of 2,000
// customers over a year, half of them before the period (the opening balances), with a receipt
// line on every second item and a batch write-off line on every tenth, against the one bare
// SELECT of the same rows in the same order (each customer's opening balance, then its items of
// the period with what was received on them, named): the run that shows the first rows (Balance)
// and the whole result (BalanceWhole), each checked row by row against the bare rows; the whole
// result's balances per customer are also checked against the single grouped statement of the
// closing balances. Counters: rows, peak_rss_mb, row_bytes (what the result holds a row, measured
// alone), statements.
#include <QHash>
#include <QSqlQuery>

#include "BareRows.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "Plans.h"
#include "TestCompany.h"
#include "balances/Balance.h"

using namespace qen;

namespace {

int itemCount() { return qen::bench::CountFromEnv("QEN_BALANCE_ITEMS", 1000000); }

test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = itemCount();
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("CUST (CUS_NO, OBJ_ID, NAME, SNM)"), r.code("C", 5) + ", '1', 'Customer ' || I, 'C' || I", 2000);
        r.insert(QStringLiteral("SALM (SAL_NO, NAME)"), r.code("S", 2) + ", 'Salesman ' || I", 20);
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMTN, SAL_NO)"),
                 "'1', '2', " + r.code("A", 8) + ", " + r.code("C", 5, "I % 2000") + ", 'SA', " + r.code("S", 8) + ", " +
                     r.day("2025-01-01", "I % 365") + ", " + r.day("2025-02-01", "I % 365") + ", (I % 90000) / 10.0 + 100, " +
                     r.code("S", 2, "I % 20"),
                 n);
        r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, RP_DD, AMTN_CLS)"),
                 "'1', " + r.code("R", 8) + ", 1, 1, " + r.code("A", 8, "I * 2") + ", '2', " + r.day("2025-01-11", "(I * 2) % 365") +
                     ", (I % 5000) / 100.0",
                 n / 2);
        r.insert(QStringLiteral("TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CLS_DD, AMTN_CLS)"),
                 "'1', " + r.code("W", 8) + ", 1, '1', '2', " + r.code("A", 8, "I * 10") + ", " + r.day("2025-01-21", "(I * 10) % 365") +
                     ", 1.5",
                 n / 10);
        r.analyze({"CUST", "SALM", "MF_ARP", "TC_QEN", "TF_CLS"});
        return made;
    }();
    return *c;
}

const QDate kFrom(2025, 7, 1), kTo(2025, 12, 31);

// The closing balance of every customer at the cut-off date in one statement: what its items up to
// the end owe less every line on them up to the cut-off date (the lines of an item of the period
// are all dated after its start, as the data make them).
Sql singleAggregate(const Dialect& d) {
    const QVariant next = QDateTime(kTo.addDays(1), QTime(0, 0));
    return Sql(QStringLiteral("SELECT A.CUS_NO, %1 FROM MF_ARP A LEFT JOIN (SELECT L.N, %2 AS C FROM (SELECT ARP_NO AS N, AMTN_CLS AS AN "
                              "FROM TC_QEN WHERE RP_ID = '1' AND RP_DD < ? UNION ALL SELECT ARP_NO, AMTN_CLS FROM TF_CLS WHERE "
                              "ARP_ID = '1' AND CLS_DD < ?) L GROUP BY L.N) K ON K.N = A.ARP_NO WHERE A.ARP_ID = '1' AND A.BIL_DD < ? "
                              "GROUP BY A.CUS_NO")
                   .arg(d.sum(d.minus(QStringLiteral("A.AMTN"), QStringLiteral("COALESCE(K.C, 0)"))), d.sum(QStringLiteral("L.AN"))),
               {next, next, next});
}

// The rows of the report in its order: each customer's opening row (the items before the period
// less what was received on them up to the cut-off date), then its items of the period with what
// was received on them from the period's start; `openingLabel` stands in the opening row's bill
// number, as the report shows it.
Sql bareRows(const Dialect& d, const QString& openingLabel, int limit) {
    const QVariant from = QDateTime(kFrom, QTime(0, 0)), next = QDateTime(kTo.addDays(1), QTime(0, 0));
    Sql s(QStringLiteral("WITH K AS (SELECT L.N, %1 AS O, %2 AS P FROM (SELECT ARP_NO AS N, RP_DD AS D, AMTN_CLS AS AN FROM TC_QEN "
                         "WHERE RP_ID = '1' UNION ALL SELECT ARP_NO, CLS_DD, AMTN_CLS FROM TF_CLS WHERE ARP_ID = '1') L GROUP BY L.N) "
                         "SELECT X.CUS_NO, X.BIL_NO, X.BAL, S.NAME FROM (SELECT A.CUS_NO, '1' AS K, NULL AS D, ? AS BIL_NO, NULL AS SAL_NO, "
                         "%3 AS BAL FROM MF_ARP A LEFT JOIN K ON K.N = A.ARP_NO WHERE A.ARP_ID = '1' AND A.BIL_DD < ? GROUP BY A.CUS_NO "
                         "UNION ALL SELECT A.CUS_NO, '2', A.BIL_DD, A.BIL_NO, A.SAL_NO, %4 FROM MF_ARP A LEFT JOIN K ON K.N = A.ARP_NO "
                         "WHERE A.ARP_ID = '1' AND A.BIL_DD >= ? AND A.BIL_DD < ?) X LEFT JOIN SALM S ON S.SAL_NO = X.SAL_NO "
                         "ORDER BY X.CUS_NO, X.K, X.D, X.BIL_NO")
              .arg(d.sum(QStringLiteral("CASE WHEN L.D < ? THEN L.AN END")),
                   d.sum(QStringLiteral("CASE WHEN L.D >= ? AND L.D < ? THEN L.AN END")),
                   d.minus(d.sum(QStringLiteral("A.AMTN")), QStringLiteral("COALESCE(%1, 0)").arg(d.sum(QStringLiteral("K.O")))),
                   d.minus(QStringLiteral("A.AMTN"), QStringLiteral("COALESCE(K.P, 0)"))),
          {next, from, next, openingLabel, from, from, next});
    if (limit > 0) s.add(QStringLiteral(" LIMIT ?"), {limit});
    return s;
}

void RunBalance(benchmark::State& state, bool whole) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    BalanceReport report(c.ctx(), BalanceSide::Receivable);
    report.show();
    const Sql bare = bareRows(c.ctx().dialect(), report.sharedText(10090), whole ? 0 : TFunctionButtons::kFirstRows);
    QVector<QVariantList> expected;
    const auto run = [&] {
        BalanceConditions& k = report.conditions;
        k = BalanceConditions{};
        k.from = kFrom;
        k.to = kTo;
        k.pagePerGroup = false;
        k.includeSubordinates = false;
        if (report.frame().runReport() != TFunctionButtons::RunResult::Done || (whole && !report.frame().completeResult()))
            state.SkipWithError(report.frame().lastError().toUtf8().constData());
    };
    if (qen::bench::PlansAsked()) {
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("the balances"), run);
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("bare"), [&] { Database::exec(c.orv(), bare); });
    }
    MMemTable& t = report.frame().mainTable();
    qen::bench::PairedWithBareRows(state, run, t, c.orv(), bare, expected);
    QString why;
    if (!qen::bench::SameRows(
            t, [](DataSet&) { return true; }, expected,
            {{"CUS_UP", 0}, {"BIL_NO", 1}, {"AMTN_NO", 2, true}, {"SAL_NAME", 3}}, &why))
        state.SkipWithError(why.toUtf8().constData());
    if (whole) {
        // The report's balances per customer are the single statement's.
        QHash<QString, Decimal> want, got;
        QSqlQuery q = Database::exec(c.orv(), singleAggregate(c.ctx().dialect()));
        while (q.next()) want.insert(q.value(0).toString(), Decimal::fromVariant(q.value(1)));
        const int cus = t.fieldIndex(QStringLiteral("CUS_UP")), no = t.fieldIndex(QStringLiteral("AMTN_NO"));
        for (int r = 0; r < t.recordCount(); ++r) got[t.rowValue(r, cus).toString()] += Decimal::fromVariant(t.rowValue(r, no));
        bool same = got.size() == want.size();
        for (auto it = want.cbegin(); same && it != want.cend(); ++it) same = got.value(it.key()).round(2) == it.value().round(2);
        if (!same) state.SkipWithError("the balances differ from the single statement's");
    }
    state.counters["rows"] = t.recordCount();
    state.counters["items"] = itemCount();
    state.counters["statements"] = report.statementsOfLastRun();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

void Balance(benchmark::State& state) { RunBalance(state, false); }
void BalanceWhole(benchmark::State& state) { RunBalance(state, true); }

}  // namespace

// The first-rows run goes first, so that its peak memory is its own.
// One pair a run: --benchmark_repetitions=3 gives the median of three and their spread.
BENCHMARK(Balance)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BalanceWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
