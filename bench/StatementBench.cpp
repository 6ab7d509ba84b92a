// The customer statement by customer over QEN_STATEMENT_ITEMS open items (default 1,000,000) of
// 2,000 customers over a year, half of them before the period (the opening balances), and a
// receipt line for every fourth item, against the one bare SELECT of the same rows in the same
// order (each customer's opening balance, then its bills and receipt lines of the period): the run
// that shows the first rows (Statement) and the whole result (StatementWhole), each checked row by
// row against the bare rows. Counters: rows, peak_rss_mb, row_bytes, statements.
#include <QSqlQuery>

#include "BareRows.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "Plans.h"
#include "TestCompany.h"
#include "balances/Statement.h"

using namespace qen;

namespace {

int itemCount() { return qen::bench::CountFromEnv("QEN_STATEMENT_ITEMS", 1000000); }

test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = itemCount();
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("CUST (CUS_NO, OBJ_ID, NAME, SNM)"), r.code("C", 5) + ", '1', 'Customer ' || I, 'C' || I", 2000);
        r.insert(QStringLiteral("SALM (SAL_NO, NAME)"), r.code("S", 2) + ", 'Salesman ' || I", 20);
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, AMTN, SAL_NO)"),
                 "'1', '2', " + r.code("A", 8) + ", " + r.code("C", 5, "I % 2000") + ", 'SA', " + r.code("SA", 8) + ", " +
                     r.day("2025-01-01", "I % 365") + ", (I % 90000) / 10.0 + 100, " + r.code("S", 2, "I % 20"),
                 n);
        r.insert(QStringLiteral("TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, USR_NO, AMTN_BB, CHK_MAN)"),
                 "'1', " + r.code("RT", 8) + ", 1, " + r.day("2025-01-09", "I % 365") + ", " + r.code("C", 5, "I % 2000") + ", " +
                     r.code("S", 2, "I % 20") + ", (I % 5000) / 10.0 + 1, 'BOSS'",
                 n / 4);
        r.analyze({"CUST", "SALM", "MF_ARP", "TF_QEN"});
        return made;
    }();
    return *c;
}

const QDate kFrom(2025, 7, 1), kTo(2025, 12, 31);

// Each customer's opening row (its bills before the period less its receipts before it), then its
// bills and receipt lines of the period, in the statement's order; `openingLabel` stands in the
// opening row's bill number, as the statement shows it.
Sql bareRows(const Dialect& d, const QString& openingLabel, int limit) {
    const QVariant from = QDateTime(kFrom, QTime(0, 0)), next = QDateTime(kTo.addDays(1), QTime(0, 0));
    Sql s(QStringLiteral("SELECT X.CUS_NO, X.BIL_NO, X.AMTN, X.RCV, C.SNM FROM (SELECT O.CUS_NO, NULL AS D, '1' AS K, NULL AS BI, "
                         "? AS BIL_NO, %1 AS AMTN, CAST(NULL AS NUMERIC(28,8)) AS RCV FROM (SELECT A.CUS_NO, A.AMTN AS N FROM MF_ARP A WHERE A.ARP_ID = '1' "
                         "AND A.BIL_DD < ? UNION ALL SELECT R.CUS_NO, -R.AMTN_BB FROM TF_QEN R WHERE R.RP_ID = '1' AND R.RP_DD < ?) O "
                         "GROUP BY O.CUS_NO UNION ALL SELECT A.CUS_NO, A.BIL_DD, '2', A.BIL_ID, "
                         "A.BIL_NO, A.AMTN, NULL FROM MF_ARP A WHERE A.ARP_ID = '1' AND A.OPN_ID = '2' AND A.BIL_DD >= ? AND "
                         "A.BIL_DD < ? UNION ALL SELECT R.CUS_NO, R.RP_DD, '3', 'RT', R.RP_NO, NULL, R.AMTN_BB FROM TF_QEN R WHERE "
                         "R.RP_ID = '1' AND R.RP_DD >= ? AND R.RP_DD < ?) X LEFT JOIN CUST C ON C.CUS_NO = X.CUS_NO "
                         "ORDER BY X.CUS_NO, X.D NULLS FIRST, X.K, X.BI, X.BIL_NO")
              .arg(d.sum(QStringLiteral("O.N"))),
          {openingLabel, from, from, from, next, from, next});
    if (limit > 0) s.add(QStringLiteral(" LIMIT ?"), {limit});
    return s;
}

void RunStatement(benchmark::State& state, bool whole) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    StatementReport report(c.ctx());
    report.show();
    // The first-rows run shows its bills and receipts of the first rows it read.
    const int limit = whole ? 0 : TFunctionButtons::kFirstRows;
    const QString openingLabel = report.text(10052);
    const Sql bare = bareRows(c.ctx().dialect(), openingLabel, limit);
    QVector<QVariantList> expected;
    const auto run = [&] {
        StatementConditions& k = report.conditions;
        k = StatementConditions{};
        k.from = kFrom;
        k.to = kTo;
        k.pagePerGroup = false;
        k.includeSubordinates = false;
        if (report.frame().runReport() != TFunctionButtons::RunResult::Done || (whole && !report.frame().completeResult()))
            state.SkipWithError(report.frame().lastError().toUtf8().constData());
    };
    if (qen::bench::PlansAsked()) {
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("the statement"), run);
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("bare"), [&] { Database::exec(c.orv(), bare); });
    }
    MMemTable& t = report.frame().mainTable();
    qen::bench::PairedWithBareRows(state, run, t, c.orv(), bare, expected);
    QString why;
    // The opening, bill and receipt rows; subtotal and total rows are the report's own.
    const auto kept = [&](DataSet& d) {
        return !d.value(QStringLiteral("Bil_ID")).toString().isEmpty() || d.value(QStringLiteral("BIL_NO")).toString() == openingLabel;
    };
    int shown = 0;
    for (t.first(); !t.eof(); t.next())
        if (kept(t)) ++shown;
    if (!whole) expected.resize(std::min<qsizetype>(expected.size(), shown));
    if (!qen::bench::SameRows(t, kept, expected, {{"CUS_UP", 0}, {"BIL_NO", 1}}, &why))
        state.SkipWithError(why.toUtf8().constData());
    state.counters["rows"] = t.recordCount();
    state.counters["items"] = itemCount();
    state.counters["statements"] = report.statementsOfLastRun();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

void Statement(benchmark::State& state) { RunStatement(state, false); }
void StatementWhole(benchmark::State& state) { RunStatement(state, true); }

}  // namespace

// The first-rows run goes first, so that its peak memory is its own.
BENCHMARK(Statement)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(StatementWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
