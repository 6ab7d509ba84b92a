// The expense claim reports and the other income detail at 1,000,000 lines (QEN_CLAIM_LINES):
// claims of four lines each over one year in four departments under "0000" (the default
// department condition), a third of the lines partly paid; income bills of four lines, every
// fourth line paid at once by a receipt with a bank and a cash document. Each report runs next to
// the single aggregate statement that gives the same totals: the detail reports' runs (their
// first rows) and, as *Whole, those runs read whole. Counter peak_rss_mb is the process's peak
// memory.
#include <QSqlQuery>
#include <QSqlRecord>
#include <chrono>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Calendar.h"
#include "Database.h"
#include "TestCompany.h"
#include "expense/ClaimReports.h"
#include "expense/IncomeExpenseReports.h"

using namespace qen;

namespace {

// Read from the environment at each call, so the number of rows made and the "lines" counter agree
// as long as the variable stays unchanged during the run.
int lineCount() { return qen::bench::CountFromEnv("QEN_CLAIM_LINES", 1000000); }

// The company is built by the first benchmark that asks for it, before its timed turns, and shared
// by the later ones. Nothing deletes it, so references to it hold until the process ends. The
// codes written here have to match between tables, because the reports and the baseline statements
// join on them.
test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = lineCount();
        made->exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company'), ('D0', 'North'), ('D1', 'South'), ('D2', 'East'), "
                       "('D3', 'West')"));
        // These rows put the four departments under '0000'. D0 to D3 are the values that 'D' || (I
        // % 4) gives in the bills below.
        made->exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('0000', 'D0'), ('0000', 'D1'), ('0000', 'D2'), ('0000', 'D3')"));
        // S000 to S199, the range of I % 200 written with three digits in the bill headers.
        for (int i = 0; i < 200; ++i)
            made->exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES (?, ?)", {QString("S%1").arg(i, 3, 10, QChar('0')), QString("Staff %1").arg(i)}));
        // 6600 to 6639, the accounts that the claim lines reach through I % 40.
        for (int i = 0; i < 40; ++i)
            made->exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES (?, ?, '0')", {QString("66%1").arg(i, 2, 10, QChar('0')), QString("Expense %1").arg(i)}));
        const qen::bench::BenchRows r(*made);
        // One header for every four lines. I % 365 adds 0 to 364 days to 2026-01-01, so the last
        // date is 2026-12-31 and every claim lies within kFrom to kTo.
        r.insert(QStringLiteral("MF_BX (BX_NO, BX_DD, DEP, USR_NO, PAY_ID, CHK_MAN, CLS_ID, CUR_ID, EXC_RTO, REM)"),
                 r.code("X", 8) + ", " + r.day("2026-01-01", "I % 365") + ", 'D' || (I % 4), " + r.code("S", 3, "I % 200") +
                     ", CASE I % 3 WHEN 0 THEN 'Bank' WHEN 1 THEN 'Cash' ELSE 'Card' END, "
                     "CASE WHEN I % 5 = 0 THEN NULL ELSE 'BOSS' END, CASE WHEN I % 7 = 0 THEN 'T' ELSE 'F' END, "
                     "CASE WHEN I % 10 = 0 THEN 'USD' ELSE '' END, CASE WHEN I % 10 = 0 THEN 7 ELSE 1 END, 'claim'",
                 n / 4);
        r.insert(QStringLiteral("TF_BX (BX_NO, ITM, ACC_NO, AMT, AMTN, AMT_SH, AMTN_SH, BX_AMT, BX_ITM, REM)"),
                 r.code("X", 8, "(I + 3) / 4") + ", (I - 1) % 4 + 1, " + r.code("66", 2, "I % 40") +
                     ", (I % 5000) / 10.0 + 1, (I % 5000) / 10.0 + 1, (I % 4000) / 10.0, (I % 4000) / 10.0, "
                     "CASE WHEN I % 3 = 0 THEN (I % 7000) / 10.0 END, (I - 1) % 4 + 1, 'line'",
                 n);
        // 'ER' and OPN_ID '2' are the values the income baseline filters on; other values here
        // would leave it without rows.
        r.insert(QStringLiteral("MF_EXP (EP_ID, EP_NO, EP_DD, OPN_ID, DEP, USR_NO, CHK_MAN, PC_NO, REM)"),
                 "'ER', " + r.code("R", 8) + ", " + r.day("2026-01-01", "I % 365") + ", '2', 'D' || (I % 4), " + r.code("S", 3, "I % 200") +
                     ", 'BOSS', NULL, 'bill'",
                 n / 4);
        r.insert(QStringLiteral("TF_EXP (EP_ID, EP_NO, ITM, IDX_NO, CUS_NO, TAX_ID, AMTN_NET, TAX, DEP, AMT_RP, RP_NO, REM)"),
                 "'ER', " + r.code("R", 8, "(I + 3) / 4") + ", (I - 1) % 4 + 1, 'R1', " + r.code("C", 4, "I % 5000") +
                     ", '1', (I % 9000) / 10.0, (I % 900) / 10.0, 'D' || (I % 4), CASE WHEN I % 4 = 0 THEN (I % 900) / 10.0 END, "
                     "CASE WHEN I % 4 = 0 THEN " + r.code("T", 8) + " END, 'line'",
                 n);
        // Numbering by I * 4 meets the receipt numbers of the paid lines: I = 2 gives T00000008,
        // with the bank document B00000002 and the cash document C00000002.
        r.insert(QStringLiteral("TF_QEN (RP_ID, RP_NO, ITM, BB_NO, BC_NO)"),
                 "'1', " + r.code("T", 8, "I * 4") + ", 1, " + r.code("B", 8) + ", " + r.code("C", 8), n / 4);
        r.insert(QStringLiteral("MF_BAC (BB_ID, BB_NO, BACC_NO)"), "'BT', " + r.code("B", 8) + ", 'BK01'", n / 4);
        r.insert(QStringLiteral("MF_BAC (BB_ID, BB_NO, BACC_NO)"), "'BT', " + r.code("C", 8) + ", 'CS01'", n / 4);
        // Runs after the inserts, since the statistics describe the rows present at that moment.
        r.analyze({"MF_BX", "TF_BX", "MF_EXP", "TF_EXP", "TF_QEN", "MF_BAC", "DEPT_CHK"});
        made->exec(Sql("INSERT INTO INDX1 (IDX1, NAME) VALUES ('R1', 'Commission')"));
        return made;
    }();
    return *c;
}

// Both days are included: the statements compare with < kTo.addDays(1), which also takes in times
// during the last day.
const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// The claimed, approved and outstanding totals of the year's claim lines in one statement.
Sql claimAggregate(const Dialect& d) {
    // The outstanding amount is worked out and rounded line by line before it is summed. A NULL
    // BX_AMT counts as 0, and a line whose BX_AMT reaches its AMTN adds 0 instead of a negative
    // amount: 1.3 against 0.3 adds 1.0, 101 against 600 adds nothing.
    return Sql(QStringLiteral("SELECT ") + d.sum("B.AMTN") + ", " + d.sum("B.AMTN_SH") + ", " +
                   d.sum("CASE WHEN B.AMTN > COALESCE(B.BX_AMT, 0) THEN " + d.round("B.AMTN - COALESCE(B.BX_AMT, 0)", 2) + " ELSE 0 END") +
                   " FROM MF_BX A JOIN TF_BX B ON B.BX_NO = A.BX_NO WHERE A.BX_DD >= ? AND A.BX_DD < ?",
               {at(kFrom), at(kTo.addDays(1))});
}

// The time of reading every value of the rows the report reads, in the report's order: what any
// detail report of them pays before it builds a row.
double streamNs(const Sql& rows) {
    // The clock starts before the statement is sent, so its execution counts as well as the
    // reading. This is a single pass, without the alternating turns of Paired.
    const auto t0 = std::chrono::steady_clock::now();
    QSqlQuery q = Database::stream(company().orv(), rows);
    const int n = q.record().count();
    while (q.next())
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(q.value(i));
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// The run the clerk waits for (its first rows), or with `whole` the run and the rest of its rows.
template <typename Report>
void pair(benchmark::State& state, Report& report, const Sql& single, bool whole) {
    // The caller must have shown the report and set its period already, since only the run is
    // timed here. The counters are read after the last turn, so "rows" is what the main table
    // holds then, and the memory peak also covers the building of the company.
    test::TestCompany& c = company();
    qen::bench::Paired(
        state,
        [&] {
            // completeResult() is called only for a whole run whose first part ended as Done. A
            // failure is noted on the state with the frame's text instead of thrown, so the
            // baseline of that turn still runs.
            if (report.frame().runReport() != TFunctionButtons::RunResult::Done || (whole && !report.frame().completeResult()))
                state.SkipWithError(report.frame().lastError().toUtf8().constData());
        },
        [&] {
            // An aggregate without GROUP BY gives exactly one row, so a single next() reads the
            // whole answer.
            QSqlQuery q = Database::exec(c.orv(), single);
            benchmark::DoNotOptimize(q.next());
        });
    state.counters["rows"] = report.frame().mainTable().recordCount();
    state.counters["lines"] = lineCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

// Makes the company current before the report is constructed, then shows the report, sets the
// period and hands over to pair(). Both kinds are measured against the same aggregate statement.
void claims(benchmark::State& state, ClaimReport::Kind kind, bool whole = false) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    ClaimReport report(c.ctx(), kind);
    report.show();
    const auto setPeriod = [&] {
        report.conditions.from = R_ChinaToTWData(c.ctx(), kFrom);
        report.conditions.to = R_ChinaToTWData(c.ctx(), kTo);
    };
    setPeriod();
    // The period is set once directly and again whenever the report calls this hook, which keeps
    // the run on the year the baseline sums.
    report.onConditionsChanged = setPeriod;
    pair(state, report, claimAggregate(c.ctx().dialect()), whole);
    // Only the whole detail run is compared with the plain stream, because the other runs do not
    // ask for all the rows.
    if (kind == ClaimReport::Kind::Detail && whole) {
        const Dialect d = c.ctx().dialect();
        Sql rows(QStringLiteral("SELECT %1, A.BX_NO, A.DEP, A.USR_NO, A.PAY_ID, B.AMTN, B.AMTN_SH, B.AMT_SH, B.AMT, B.BX_AMT, A.REM, "
                                "B.REM, A.CUR_ID, A.EXC_RTO, A.CHK_MAN, B.ACC_NO FROM MF_BX A JOIN TF_BX B ON B.BX_NO = A.BX_NO "
                                "WHERE 1 = 1").arg(d.castText(QStringLiteral("A.BX_DD"))));
        // The report's own conditions follow the "WHERE 1 = 1", so the stream reads the rows the
        // report selects. NULLS FIRST is spelled out because SQLite and PostgreSQL place NULLs
        // differently by default.
        rows.add(report.claimConditionsSql(kFrom, kTo)).add(QStringLiteral(" ORDER BY A.BX_DD NULLS FIRST, A.BX_NO, B.ITM"));
        state.counters["stream_ns"] = streamNs(rows);
    }
}

void ClaimDetail(benchmark::State& state) { claims(state, ClaimReport::Kind::Detail); }
void ClaimDetailWhole(benchmark::State& state) { claims(state, ClaimReport::Kind::Detail, true); }
void ClaimSummary(benchmark::State& state) { claims(state, ClaimReport::Kind::Summary); }

// The same course as claims(), with the period set once after show(). The statements below repeat
// the period as bound values, so a change of the report's dates must be made there too.
void incomeDetail(benchmark::State& state, bool whole) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    IncomeExpenseReport report(c.ctx(), IncomeExpenseReport::Side::Income);
    report.show();
    report.conditions.from = R_ChinaToTWData(c.ctx(), kFrom);
    report.conditions.to = R_ChinaToTWData(c.ctx(), kTo);
    const Dialect d = c.ctx().dialect();
    const Sql single(QStringLiteral("SELECT ") + d.sum("B.AMTN_NET + B.TAX") + ", " + d.sum("B.AMTN_NET") + ", " + d.sum("B.TAX") +
                         ", " + d.sum("B.AMT_RP") +
                         " FROM TF_EXP B JOIN MF_EXP A ON A.EP_ID = B.EP_ID AND A.EP_NO = B.EP_NO "
                         "WHERE B.EP_ID = 'ER' AND A.OPN_ID = '2' AND A.EP_DD >= ? AND A.EP_DD < ?",
                     {at(kFrom), at(kTo.addDays(1))});
    pair(state, report, single, whole);
    if (!whole) return;
    Sql rows(QStringLiteral("SELECT B.CUS_NO, B.IDX_NO, B.REM, B.AMTN_NET, B.TAX, B.DEP, B.TAX_ID, B.INV_NO, B.CUR_ID, B.EXC_RTO, "
                            "B.AMT, B.BAT_NO, B.SAL_NO, A.DEP, A.OPN_ID, A.EP_NO, %1, A.PC_NO, A.REM, A.CHK_MAN, A.USR_NO, B.AMT_RP, "
                            "B.RP_NO, K1.BACC_NO, K2.BACC_NO FROM TF_EXP B JOIN MF_EXP A ON A.EP_ID = B.EP_ID AND A.EP_NO = B.EP_NO "
                            "LEFT JOIN TF_QEN R ON R.RP_ID = '1' AND R.RP_NO = B.RP_NO AND R.ITM = 1 "
                            "LEFT JOIN MF_BAC K1 ON K1.BB_ID = 'BT' AND K1.BB_NO = R.BB_NO "
                            "LEFT JOIN MF_BAC K2 ON K2.BB_ID = 'BT' AND K2.BB_NO = R.BC_NO "
                            "WHERE B.EP_ID = 'ER' AND A.OPN_ID = '2' AND A.EP_DD >= ? AND A.EP_DD < ? "
                            "ORDER BY A.EP_DD NULLS FIRST, A.EP_NO, B.ITM")
                 .arg(d.castText(QStringLiteral("A.EP_DD"))),
             {at(kFrom), at(kTo.addDays(1))});
    state.counters["stream_ns"] = streamNs(rows);
}

void IncomeDetail(benchmark::State& state) { incomeDetail(state, false); }
void IncomeDetailWhole(benchmark::State& state) { incomeDetail(state, true); }

}  // namespace

// Manual time is needed because Paired sets each iteration's time itself, to that of the report
// alone. With three turns the report goes first in the first and third, the aggregate in the
// second.
BENCHMARK(ClaimDetail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ClaimSummary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(IncomeDetail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// The whole results last: peak_rss_mb of the runs above stays that of their first rows.
BENCHMARK(ClaimDetailWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(IncomeDetailWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
