// The bank forecasts and the reconciliation over a bank book of 1,000,000 document lines
// (QEN_RECON_LINES): 20 accounts (one a cash account) over three years, one line per document,
// a fifth of them transfers, one in a hundred an opening entry, one in seventeen unapproved; a
// tenth as many notes, open items and write-off lines. Three pairs, each next to the single
// aggregate statement that gives the same totals (checked after the run):
// - the funds forecast of the last quarter: the grand total's expected balance;
// - the reconciliation of one account over the three years (about 60,000 rows), its statement
//   with nothing ticked: the closing balance is the account's in minus out;
// - the working-capital forecast of the last quarter: the usable funds.
// Counter peak_rss_mb is the process's peak memory.
#include <QSqlQuery>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Calendar.h"
#include "Database.h"
#include "TestCompany.h"
#include "bank/AccountTotalsRebuild.h"
#include "bank/BankReconciliation.h"
#include "bank/FundsForecast.h"
#include "bank/WorkingCapitalForecast.h"

using namespace qen;

namespace {

int lineCount() { return qen::bench::CountFromEnv("QEN_RECON_LINES", 1000000); }

test::TestCompany& book() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = lineCount(), m = std::max(n / 10, 1);
        const Dialect d = made->ctx().dialect();
        const qen::bench::BenchRows r(*made);
        const QString day0 = d.engine() == Engine::SQLite ? QStringLiteral("'2024-01-01'") : QStringLiteral("TIMESTAMP '2024-01-01'");
        const auto dayOf = [&](const QString& days) { return d.addDays(day0, days); };
        made->exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company')"));
        for (int i = 0; i < 20; ++i)
            made->exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO) VALUES (?, ?, ?, '', '1002')",
                           {QString("A%1").arg(i), QString("Account %1").arg(i), i == 19 ? QString("2") : QString("1")}));
        r.insert("MF_BAC (BB_ID, BB_NO, BB_DD, BACC_NO, DEP, CUR_ID, EXC_RTO, AMTN, AMT, OPN_ID, USR, CHK_MAN)",
                 "CASE WHEN I % 5 = 0 THEN 'BM' ELSE 'BT' END, CAST(I AS VARCHAR(20)), " + dayOf("I % 1095") +
                     ", 'A' || (I % 20), '', '', 1, CASE WHEN I % 5 <> 0 AND I % 3 = 0 THEN -1 ELSE 1 END * ((I % 1000) + 0.5), "
                     "NULL, CASE WHEN I % 5 = 0 THEN '' WHEN I % 100 = 3 THEN 'T' ELSE 'F' END, 'U1', "
                     "CASE WHEN I % 17 = 0 THEN NULL ELSE 'BOSS' END",
                 n);
        r.insert("TF_BAC (BB_ID, BB_NO, ITM, BB_DD, ADD_ID, BACC_NO, DEP, CUR_ID, AMTN, CUS_NO, REM)",
                 "CASE WHEN I % 5 = 0 THEN 'BM' ELSE 'BT' END, CAST(I AS VARCHAR(20)), 1, " + dayOf("I % 1095") +
                     ", CASE WHEN I % 5 = 0 OR I % 3 = 0 THEN '-' ELSE '+' END, "
                     "CASE WHEN I % 5 = 0 THEN 'A' || ((I + 1) % 20) ELSE '' END, '', '', (I % 1000) + 0.5, 'C' || (I % 5000), 'line'",
                 n);
        r.insert("MF_CHK (CHK_ID, CHK_NO, END_DD, CAH_DD, CHK_STS, CUS_NO, DEP, BACC_NO, AMTN, CHK_MAN)",
                 "CASE WHEN I % 2 = 0 THEN '0' ELSE '1' END, CAST(I AS VARCHAR(20)), " + dayOf("I % 1095") + ", " +
                     dayOf("(I % 1095) + 2") +
                     ", CASE WHEN I % 2 = 0 THEN CASE WHEN I % 3 = 0 THEN '0' ELSE '1' END ELSE CASE WHEN I % 7 = 0 THEN '9' ELSE 'D' END END, "
                     "'C' || (I % 5000), '', 'A' || (I % 20), (I % 500) + 0.25, CASE WHEN I % 13 = 0 THEN NULL ELSE 'BOSS' END",
                 m);
        r.insert("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMTN, CLOSE_ID)",
                 "CASE WHEN I % 2 = 0 THEN '1' ELSE '2' END, '2', CAST(I AS VARCHAR(10)), 'C' || (I % 5000), 'SA', "
                 "CAST(I AS VARCHAR(20)), " + dayOf("I % 1095") + ", " + dayOf("(I % 1095) + 30") + ", (I % 800) + 0.75, 'F'",
                 m);
        r.insert("TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN)",
                 "CASE WHEN I % 2 = 0 THEN '1' ELSE '2' END, CAST(I AS VARCHAR(20)), 1, " + dayOf("I % 1095") +
                     ", 'C' || (I % 5000), CASE WHEN I % 11 = 0 THEN NULL ELSE 'BOSS' END",
                 m / 2);
        r.insert("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, CUS_NO, AMTN_CLS, RP_DD)",
                 "CASE WHEN (I % " + QString::number(std::max(m / 2, 1)) + " + 1) % 2 = 0 THEN '1' ELSE '2' END, CAST(I % " +
                     QString::number(std::max(m / 2, 1)) + " + 1 AS VARCHAR(20)), 1, I, CAST(I AS VARCHAR(10)), 'C' || (I % 5000), "
                     "(I % 300) + 0.5, " + dayOf("I % 1095"),
                 m);
        r.analyze({"MF_BAC", "TF_BAC", "MF_CHK", "MF_ARP", "TF_QEN", "TC_QEN"});
        if (AccountTotalsRebuild(made->ctx()).run({2024, 1}, {2026, 12}, true) != AccountTotalsRebuild::Result::Done) std::abort();
        return made;
    }();
    return *c;
}

QVariant at(const QDate& d) { return QVariant(QDateTime(d, QTime(0, 0))); }
const QDate kQuarter(2026, 10, 1), kEnd(2026, 12, 31);

Decimal scalarDecimal(test::TestCompany& c, const Sql& sql) {
    QSqlQuery q = Database::exec(c.orv(), sql);
    return q.next() ? Decimal::fromVariant(q.value(0)) : Decimal();
}

// The signed movement of each bank line and transfer head on the account it moves (and the
// document's head account), with its date and opening flag: the book in one relation.
QString movements() {
    return QStringLiteral(
        "SELECT CASE WHEN A.BB_ID = 'BM' THEN B.BACC_NO ELSE A.BACC_NO END AS ACC, A.BACC_NO AS H, A.BB_DD AS D, "
        "COALESCE(A.OPN_ID, '') AS OPN, CASE WHEN A.BB_ID = 'BM' OR B.ADD_ID = '+' THEN B.AMTN ELSE -B.AMTN END AS V "
        "FROM MF_BAC A JOIN TF_BAC B ON B.BB_ID = A.BB_ID AND B.BB_NO = A.BB_NO "
        "UNION ALL SELECT A.BACC_NO, A.BACC_NO, A.BB_DD, '', -A.AMTN FROM MF_BAC A WHERE A.BB_ID = 'BM'");
}

void FundsForecastQuarter(benchmark::State& state) {
    test::TestCompany& c = book();
    CompanyContext::setCurrent(&c.ctx());
    const Dialect d = c.ctx().dialect();
    BankFundsForecast report(c.ctx());
    report.show();
    report.conditions.from = R_ChinaToTWData(c.ctx(), kQuarter);
    report.conditions.to = R_ChinaToTWData(c.ctx(), kEnd);
    // The expected balances of the bank accounts: their book up to the end and their open notes due by then.
    const Sql single(QStringLiteral("SELECT ") + d.sum("X.V") + " FROM (SELECT M.V AS V FROM (" + movements() +
                         ") M JOIN BACC G ON G.BACC_NO = M.ACC WHERE G.BACC_TYPE = '1' AND (M.OPN = 'T' OR M.D < ?) "
                         "UNION ALL SELECT CASE WHEN A.CHK_ID = '0' THEN A.AMTN ELSE -A.AMTN END FROM MF_CHK A JOIN BACC G "
                         "ON G.BACC_NO = A.BACC_NO WHERE G.BACC_TYPE = '1' AND ((A.CHK_ID = '0' AND A.CHK_STS = '1') OR "
                         "(A.CHK_ID = '1' AND A.CHK_STS = 'D')) AND A.END_DD < ?) X",
                     {at(kEnd.addDays(1)), at(kEnd.addDays(1))});
    Decimal expected;
    qen::bench::Paired(
        state,
        [&] {
            if (report.frame().runReport() != TFunctionButtons::RunResult::Done)
                state.SkipWithError(report.frame().lastError().toUtf8().constData());
        },
        [&] { expected = scalarDecimal(c, single); });
    MMemTable& t = report.frame().mainTable();
    t.last();
    if (t.asDecimal("AMTN_DC").round(2) != expected.round(2)) state.SkipWithError("the forecast and the single statement differ");
    state.counters["rows"] = t.recordCount();
    state.counters["lines"] = lineCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

void ReconciliationThreeYears(benchmark::State& state) {
    test::TestCompany& c = book();
    CompanyContext::setCurrent(&c.ctx());
    const Dialect d = c.ctx().dialect();
    BankReconciliation rec(c.ctx());
    rec.show();
    rec.conditions.account = QStringLiteral("A1");
    rec.conditions.from = R_ChinaToTWData(c.ctx(), QDate(2024, 1, 1));
    rec.conditions.to = R_ChinaToTWData(c.ctx(), kEnd);
    const Sql single(QStringLiteral("SELECT ") + d.sum("M.V") + " FROM (" + movements() + ") M WHERE M.ACC = ? AND M.D >= ? AND M.D < ?",
                     {QStringLiteral("A1"), at(QDate(2024, 1, 1)), at(kEnd.addDays(1))});
    Decimal expected;
    qen::bench::Paired(
        state,
        [&] {
            if (rec.frame().runReport() != TFunctionButtons::RunResult::Done)
                state.SkipWithError(rec.frame().lastError().toUtf8().constData());
            rec.buildStatement();
        },
        [&] { expected = scalarDecimal(c, single); });
    MMemTable& st = rec.statement();
    st.last();
    if (st.asDecimal("AMTN_DC").round(2) != expected.round(2)) state.SkipWithError("the statement and the single statement differ");
    state.counters["rows"] = rec.worksheet().recordCount();
    state.counters["lines"] = lineCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

void WorkingCapitalQuarter(benchmark::State& state) {
    test::TestCompany& c = book();
    CompanyContext::setCurrent(&c.ctx());
    const Dialect d = c.ctx().dialect();
    WorkingCapitalForecast forecast(c.ctx());
    forecast.from = R_ChinaToTWData(c.ctx(), kQuarter);
    forecast.to = R_ChinaToTWData(c.ctx(), kEnd);
    const QVariant s = at(kQuarter), e = at(kEnd.addDays(1));
    // The balances before the start, the notes, items and settlements of the period, in one statement.
    const Sql single(QStringLiteral("SELECT ") + d.sum("X.V") + " FROM (SELECT M.V AS V FROM (" + movements() +
                         ") M JOIN BACC G ON G.BACC_NO = M.H WHERE G.BACC_TYPE = '1' AND (M.OPN = 'T' OR M.D < ?) "
                         "UNION ALL SELECT CASE WHEN CHK_ID = '0' THEN AMTN ELSE -AMTN END FROM MF_CHK WHERE END_DD >= ? AND END_DD < ? "
                         "AND ((CHK_ID = '0' AND CHK_STS NOT IN ('7', '5', 'C')) OR (CHK_ID = '1' AND CHK_STS NOT IN ('7', '9'))) "
                         "UNION ALL SELECT CASE WHEN ARP_ID = '1' THEN AMTN ELSE -AMTN END FROM MF_ARP WHERE BIL_DD >= ? AND BIL_DD < ? "
                         "UNION ALL SELECT CASE WHEN T.RP_ID = '1' THEN -T.AMTN_CLS ELSE T.AMTN_CLS END FROM TC_QEN T "
                         "WHERE T.RP_DD >= ? AND T.RP_DD < ?) X",
                     {s, s, e, s, e, s, e});
    Decimal expected, usable;
    qen::bench::Paired(
        state,
        [&] {
            const auto r = forecast.run(nullProgress());
            if (!r) state.SkipWithError("the forecast refused its dates");
            else usable = r->usable;
        },
        [&] { expected = scalarDecimal(c, single); });
    // Days whose four amounts round to zero are left out of the forecast, not of the sum.
    if ((usable - expected).abs() > Decimal(1)) state.SkipWithError("the forecast and the single statement differ");
    state.counters["lines"] = lineCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

}  // namespace

BENCHMARK(FundsForecastQuarter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReconciliationThreeYears)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WorkingCapitalQuarter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
