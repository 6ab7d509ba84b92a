// The clearing simulation report (type 3, every payment kind, the whole year) over
// QEN_SIMULATION_LINES lines (default 1,000,000), ten lines to a simulation, each line's item a
// payable with its bill, against the single aggregate statement that gives the same totals of
// the amounts to clear: the run (its first rows) and the whole result (the run, then the rest).
// Counter peak_rss_mb is the process's peak memory, rows the result rows.
#include <QSqlQuery>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "TestCompany.h"
#include "writeoff/SimulationReport.h"

using namespace qen;

namespace {

int lineCount() { return qen::bench::CountFromEnv("QEN_SIMULATION_LINES", 1000000); }

test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const int n = lineCount(), heads = n / 10;
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("CUST (CUS_NO, OBJ_ID, NAME, SNM)"), r.code("V", 4) + ", '2', 'Vendor ' || I, 'V' || I", 2000);
        r.insert(QStringLiteral("TF_QENML (RP_ML_ID, RP_ML_NO, RP_ML_DD, CUS_NO, USR_NO, DEP, CHK_MAN, CACC_ID, BACC_ID, CHK_ID, "
                                "OTH_ID, DF_ID, IRP_ID, USR)"),
                 "'2', " + r.code("M", 8) + ", " + r.day("2026-01-01", "I % 365") + ", " + r.code("V", 4, "I % 2000") +
                     ", '', '0000', CASE WHEN I % 3 = 0 THEN '' ELSE 'BOSS' END, CASE WHEN I % 2 = 0 THEN 'T' ELSE 'F' END, "
                     "CASE WHEN I % 4 = 1 THEN 'T' ELSE 'F' END, 'F', 'F', 'T', 'F', 'ADMIN'",
                 heads);
        r.insert(QStringLiteral("TF_CLSML (RP_ML_ID, RP_ML_NO, ITM, ARP_NO, ARP_OPN_ID, AMTN_CLS, AMT_CLS)"),
                 "'2', " + r.code("M", 8, "(I - 1) / 10 + 1") + ", (I - 1) % 10 + 1, " + r.code("P", 8) + ", '2', (I % 100000) / 100.0, NULL",
                 n);
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, AMTN)"),
                 "'2', '2', " + r.code("P", 8) + ", " + r.code("V", 4, "I % 2000") + ", 'PC', " + r.code("PC", 8) + ", 1000", n);
        r.analyze({"CUST", "TF_QENML", "TF_CLSML", "MF_ARP"});
        return made;
    }();
    return *c;
}

// The same totals in one statement.
Sql singleAggregate(const Dialect& d) {
    return Sql(QStringLiteral("SELECT ") + d.sum("B.AMTN_CLS") + QStringLiteral(", ") + d.sum("B.AMT_CLS") +
                   QStringLiteral(" FROM TF_QENML A JOIN TF_CLSML B ON B.RP_ML_ID = A.RP_ML_ID AND B.RP_ML_NO = A.RP_ML_NO "
                                  "WHERE A.RP_ML_ID = '2' AND A.RP_ML_DD >= ? AND A.RP_ML_DD < ? AND (A.CACC_ID = 'T' OR "
                                  "A.BACC_ID = 'T' OR A.CHK_ID = 'T' OR A.OTH_ID = 'T' OR A.DF_ID = 'T' OR A.IRP_ID = 'T')"),
               {QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QDateTime(QDate(2027, 1, 1), QTime(0, 0))});
}

// The run the clerk waits for (its first rows) or, with `whole`, the run and the rest of the
// result read after it.
void Measure(benchmark::State& state, bool whole) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    SimulationReport report(c.ctx());
    report.frame().selectType(3);
    report.show();
    const Sql single = singleAggregate(c.ctx().dialect());
    qen::bench::Paired(
        state,
        [&] {
            report.conditions.from = QDate(2026, 1, 1);
            report.conditions.to = QDate(2026, 12, 31);
            if (report.frame().runReport() != TFunctionButtons::RunResult::Done || (whole && !report.frame().completeResult()))
                state.SkipWithError(report.frame().lastError().toUtf8().constData());
        },
        [&] {
            QSqlQuery q = Database::exec(c.orv(), single);
            benchmark::DoNotOptimize(q.next());
        });
    state.counters["rows"] = report.frame().mainTable().recordCount();
    state.counters["lines"] = lineCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

void SimulationReportRun(benchmark::State& state) { Measure(state, false); }
void SimulationReportWhole(benchmark::State& state) { Measure(state, true); }

}  // namespace

BENCHMARK(SimulationReportRun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SimulationReportWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
