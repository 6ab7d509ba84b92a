// The fax remittance reports at 1,000,000 advices (QEN_FAX_ADVICES) over one year, 5,000
// customers, 40 item classes, 20 bank accounts, a tenth in dollars, a fifth unapproved. Each run
// is paired with the bare statement of the same work: the detail with the one SELECT of the same
// rows in the same order (its first rows, and as *Whole read whole), the summary with the one
// grouped SELECT of the same totals; each pair is checked equal first. Counter peak_rss_mb is the
// process's peak memory, bytes_per_row its growth over the rows held.
#include <QSqlQuery>
#include <QSqlRecord>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Calendar.h"
#include "Database.h"
#include "TestCompany.h"
#include "FunctionButtons.h"
#include "fax/FaxReports.h"

using namespace qen;

namespace {

int adviceCount() { return qen::bench::CountFromEnv("QEN_FAX_ADVICES", 1000000); }

test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("CUST (CUS_NO, OBJ_ID, NAME, SNM)"), r.code("C", 4) + ", '1', 'Customer ' || I, 'C' || I", 5000);
        r.insert(QStringLiteral("INDX (IDX_NO, NAME)"), r.code("I", 2) + ", 'Class ' || I", 40);
        r.insert(QStringLiteral("BACC (BACC_NO, NAME, BACC_TYPE)"), r.code("B", 2) + ", 'Bank ' || I, '1'", 20);
        r.insert(QStringLiteral("FAX_DATA (FAX_ID, FAX_DD, CUS_NO, RT_KND, CUR_ID, EXC_RTO, AMT, AMTN, BACC_NO, IDX_NO, "
                                "CHK_MAN, CLS_ID, REM)"),
                 r.code("Z", 8) + ", " + r.day("2026-01-01", "I % 365") + ", " + r.code("C", 4, "I % 5000") +
                     ", CASE I % 3 WHEN 0 THEN 'Wire' ELSE 'Cheque' END, CASE WHEN I % 10 = 0 THEN 'USD' ELSE '' END, "
                     "CASE WHEN I % 10 = 0 THEN 7 ELSE 1 END, (I % 5000) / 10.0 + 1, "
                     "CASE WHEN I % 10 = 0 THEN 7 ELSE 1 END * ((I % 5000) / 10.0 + 1), " +
                     r.code("B", 2, "I % 20") + ", " + r.code("I", 2, "I % 40") +
                     ", CASE WHEN I % 5 = 0 THEN NULL ELSE 'BOSS' END, CASE WHEN I % 7 = 0 THEN 'T' ELSE 'F' END, 'fax'",
                 adviceCount());
        r.analyze({"FAX_DATA", "CUST"});
        return made;
    }();
    return *c;
}

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
const char* const kApprovedInYear = " AND A.FAX_DD >= ? AND A.FAX_DD < ? AND A.CHK_MAN IS NOT NULL AND A.CHK_MAN <> ''";

FaxConditions yearConditions(FaxReport::Kind kind, int type) {
    FaxConditions c;
    FaxReport::readSettings(kind, QString(), type, c);
    c.pagePerCustomer = false;
    c.subCustomers = false;
    c.from = R_ChinaToTWData(company().ctx(), kFrom);
    c.to = R_ChinaToTWData(company().ctx(), kTo);
    return c;
}

void run(benchmark::State& state, FaxReport& report, const FaxConditions& c, const std::function<void()>& bare) {
    const auto project = [&] {
        report.conditions = c;
        if (report.frame().runReport() != TFunctionButtons::RunResult::Done)
            state.SkipWithError(report.frame().lastError().toUtf8().constData());
    };
    // One untimed turn of each side first: the first turn after the data is made would find the
    // statements unprepared and the pages cold for whichever side went first.
    project();
    bare();
    qen::bench::Paired(state, project, bare);
    state.counters["rows"] = report.frame().mainTable().recordCount();
    state.counters["advices"] = adviceCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

// The report's rows and local total against those of its bare statement.
void checkEqual(benchmark::State& state, FaxReport& report, int bareRows, const Decimal& bareSum) {
    MMemTable& t = report.frame().mainTable();
    Decimal sum;
    for (t.first(); !t.eof(); t.next()) sum = sum + t.asDecimal(QStringLiteral("AMTN"));
    if (t.recordCount() != bareRows || sum != bareSum) state.SkipWithError("the report differs from its bare statement");
}

// The detail by date: every approved advice of the year in date order, its first rows as the
// window shows them against the bare statement's first rows, or (whole) read whole against the
// whole bare statement.
void detail(benchmark::State& state, bool whole) {
    test::TestCompany& co = company();
    CompanyContext::setCurrent(&co.ctx());
    FaxReport report(co.ctx(), FaxReport::Kind::Detail);
    report.show();
    const int firstRows = TFunctionButtons::kFirstRows;
    report.frame().FirstRows = whole ? 0 : firstRows;
    const FaxConditions c = yearConditions(FaxReport::Kind::Detail, 1);
    Sql rows(QStringLiteral("SELECT A.FAX_DD, A.FAX_ID, A.CUS_NO, A.RT_KND, A.CUR_ID, A.AMTN, A.AMT, A.REM, A.EXC_RTO, "
                            "A.BACC_NO, A.CLS_ID, A.IDX_NO, A.CHK_MAN FROM FAX_DATA A WHERE 1 = 1") +
                 QLatin1String(kApprovedInYear) + QStringLiteral(" ORDER BY A.FAX_DD NULLS FIRST, A.FAX_ID"),
             {at(kFrom), at(kTo.addDays(1))});
    if (!whole) rows.add(QStringLiteral(" LIMIT ?"), {firstRows + 1});
    int bareRows = 0;
    Decimal bareSum;
    const auto bare = [&] {
        bareRows = 0;
        bareSum = Decimal();
        QSqlQuery q = Database::stream(co.orv(), rows);
        const int n = q.record().count();
        while (q.next()) {
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(q.value(i));
            if (!whole && bareRows == firstRows) break;
            bareSum = bareSum + Decimal::fromVariant(q.value(5));
            ++bareRows;
        }
    };
    const double rssBefore = qen::bench::PeakRssMb();
    run(state, report, c, bare);
    checkEqual(state, report, bareRows, bareSum);
    if (!whole && !report.frame().hasMoreRows()) state.SkipWithError("the first rows are not shown");
    const qint64 held = report.frame().mainTable().recordCount();
    state.counters["bytes_per_row"] = held ? (qen::bench::PeakRssMb() - rssBefore) * 1024 * 1024 / double(held) : 0;
}
void FaxDetail(benchmark::State& state) { detail(state, false); }
void FaxDetailWhole(benchmark::State& state) { detail(state, true); }

// The summary by customer: the year's approved advices summed per customer, largest first.
void FaxSummary(benchmark::State& state) {
    test::TestCompany& co = company();
    CompanyContext::setCurrent(&co.ctx());
    FaxReport report(co.ctx(), FaxReport::Kind::Summary);
    report.show();
    const FaxConditions c = yearConditions(FaxReport::Kind::Summary, 0);
    const Dialect d = co.ctx().dialect();
    const Sql totals(QStringLiteral("SELECT A.CUS_NO, ") + d.sum(QStringLiteral("A.AMT")) + QStringLiteral(", ") +
                         d.sum(QStringLiteral("A.AMTN")) + QStringLiteral(" AS AMTN FROM FAX_DATA A WHERE 1 = 1") +
                         QLatin1String(kApprovedInYear) + QStringLiteral(" GROUP BY A.CUS_NO ORDER BY AMTN DESC"),
                     {at(kFrom), at(kTo.addDays(1))});
    int bareRows = 0;
    Decimal bareSum;
    const auto bare = [&] {
        bareRows = 0;
        bareSum = Decimal();
        QSqlQuery q = Database::exec(co.orv(), totals);
        while (q.next()) {
            bareSum = bareSum + Decimal::fromVariant(q.value(2));
            ++bareRows;
        }
    };
    run(state, report, c, bare);
    checkEqual(state, report, bareRows, bareSum);
}

}  // namespace

// The first rows take tens of milliseconds, most of them the engine's reads of scattered pages,
// which vary from turn to turn on a busy machine: their median is taken over more turns.
BENCHMARK(FaxDetail)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(FaxDetailWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FaxSummary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
