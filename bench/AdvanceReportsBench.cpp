// The advance receipts (payments) detail and statistics at 1,000,000 lines of the side
// (QEN_ADVANCE_LINES) over one year, two lines a bill, 5,000 parties: every fourth line an advance
// (every fifth of them with a note), the others using an earlier advance of the same bill group
// (their advance use lines). Each benchmark takes the side as its argument (1 receipts, 2
// payments); a side's rows are made the first time it is asked for. The detail by date, read
// whole, runs next to the bare SELECT of the same rows in the same order (AdvanceDetailWhole), and
// its first rows next to the bare statement's first rows (AdvanceDetail); the statistics by party
// of the last nine months next to the bare grouped SELECT of the same figures. Each pair is
// checked equal. Counter bytes_per_row is the growth of the process's memory over the rows held.
#include <QSqlQuery>
#include <QSqlRecord>

#include "BareRows.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "SideData.h"
#include "Calendar.h"
#include "Database.h"
#include "Plans.h"
#include "TestCompany.h"
#include "receiptreports/AdvanceDetail.h"
#include "receiptreports/AdvanceStatistics.h"

using namespace qen;

namespace {

int lineCount() { return qen::bench::CountFromEnv("QEN_ADVANCE_LINES", 1000000); }

using qen::bench::BillId;
using qen::bench::NoteId;
using qen::bench::SideOf;

test::TestCompany& company(ReceiptSide side) {
    return qen::bench::SideCompany(side, [](const qen::bench::BenchRows& r, const QString& bill, const QString& note) {
        const int n = lineCount();
        r.insert(QStringLiteral("MF_QEN (RP_ID, RP_NO, RP_DD, DEP, USR_NO)"),
                 bill + ", " + r.code("R", 8) + ", " + r.day("2026-01-01", "I % 365") + ", '0000', " + r.code("S", 3, "I % 200"), n / 2);
        r.insert(QStringLiteral("TF_QEN (RP_ID, RP_NO, ITM, RP_DD, IRP_ID, CUS_NO, AMTN_BC, AMTN_IRP, CHK1_NO, AMTN_CHK1, REM)"),
                 bill + ", " + r.code("R", 8, "(I + 1) / 2") + ", (I - 1) % 2 + 1, " + r.day("2026-01-01", "((I + 1) / 2) % 365") +
                     ", CASE WHEN I % 4 = 1 THEN 'T' ELSE 'F' END, " + r.code("C", 4, "(I / 2) % 5000 + 1") +
                     ", CASE WHEN I % 4 = 1 THEN (I % 5000) / 10.0 + 1 END, CASE WHEN I % 4 <> 1 THEN (I % 300) / 10.0 + 1 END, "
                     "CASE WHEN I % 20 = 1 THEN " + r.code("N", 8) + " END, CASE WHEN I % 20 = 1 THEN (I % 300) + 1 END, 'line'",
                 n);
        r.insert(QStringLiteral("MF_CHK (CHK_ID, CHK_NO, END_DD, CHK_STS, AMTN)"),
                 note + ", " + r.code("N", 8, "I * 20 - 19") + ", " + r.day("2026-03-01", "I % 365") + ", '0', 1", n / 20);
        // The use lines: the lines 2, 3, 4 of every four, each using the advance line before them.
        r.insert(QStringLiteral("TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS)"),
                 bill + ", " + r.code("R", 8, "(((I - 1) / 3 * 4 + (I - 1) % 3 + 2) + 1) / 2") +
                     ", ((I - 1) / 3 * 4 + (I - 1) % 3 + 2 - 1) % 2 + 1, " + r.code("R", 8, "((I - 1) / 3 * 4 + 2) / 2") +
                     ", 1, ((I - 1) / 3 * 4 + (I - 1) % 3 + 2) % 300 / 10.0 + 1",
                 n / 4 * 3);
        r.analyze({"CUST", "MF_QEN", "TF_QEN", "MF_CHK", "TF_QEN1"});
    });
}

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// The rows of the detail by date, bare: the advance lines and the use lines of the year with
// their note and customer, in date and number order; the row's number and amount come first.
Sql bareRows(ReceiptSide side, int limit) {
    Sql sql(QStringLiteral("SELECT CASE WHEN B.IRP_ID = 'T' THEN A.RP_NO END, CASE WHEN B.IRP_ID = 'T' THEN COALESCE(B.AMTN_BC, 0) "
                           "+ COALESCE(B.AMTN_CHK1, 0) END, CASE WHEN B.IRP_ID = 'T' THEN NULL ELSE A.RP_NO END, CASE WHEN "
                           "B.IRP_ID = 'T' THEN NULL ELSE B.AMTN_IRP END, A.RP_DD, B.CUS_NO, B.ITM, A.USR_NO, A.DEP, B.REM, B.CHK1_NO, "
                           "N.END_DD, N.CHK_STS, C.SNM, C.NAME FROM MF_QEN A JOIN TF_QEN B ON B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO "
                           "LEFT JOIN MF_CHK N ON N.CHK_ID = ? AND N.CHK_NO = B.CHK1_NO LEFT JOIN CUST C ON C.CUS_NO = B.CUS_NO "
                           "WHERE B.RP_ID = ? AND (B.IRP_ID = 'T' OR (COALESCE(B.AMTN_IRP, 0) <> 0 AND COALESCE(B.RT_ID, '') <> 'T')) "
                           "AND A.RP_DD >= ? AND A.RP_DD < ? ORDER BY A.RP_DD, A.RP_NO, B.RP_ID, B.ITM"),
            {NoteId(side), BillId(side), at(kFrom), at(kTo.addDays(1))});
    if (limit > 0) sql.add(QStringLiteral(" LIMIT %1").arg(limit));
    return sql;
}

void detail(benchmark::State& state, bool whole) {
    const ReceiptSide side = SideOf(state);
    test::TestCompany& c = company(side);
    CompanyContext::setCurrent(&c.ctx());
    const double before = qen::bench::ResidentKb();
    AdvanceDetailReport report(c.ctx(), side);
    report.conditions.type = 2;
    report.show();
    const auto setConditions = [&] {
        report.conditions.from = R_ChinaToTWData(c.ctx(), kFrom);
        report.conditions.to = R_ChinaToTWData(c.ctx(), kTo);
    };
    setConditions();
    report.onConditionsChanged = setConditions;
    const int firstRows = TFunctionButtons::kFirstRows;
    report.frame().FirstRows = whole ? 0 : firstRows;
    const Sql bare = bareRows(side, whole ? 0 : firstRows);
    if (qen::bench::PlansAsked()) {
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("the detail"), [&] { report.frame().runReport(); });
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("bare"), [&] { Database::exec(c.orv(), bare); });
    }
    qen::bench::Paired(
        state,
        [&] {
            if (report.frame().runReport() != TFunctionButtons::RunResult::Done)
                state.SkipWithError(report.frame().lastError().toUtf8().constData());
        },
        [&] { benchmark::DoNotOptimize(qen::bench::ReadRows(c.orv(), bare).size()); });
    MMemTable& t = report.frame().mainTable();
    const qint64 rows = t.recordCount();
    state.counters["rows"] = double(rows);
    state.counters["lines"] = lineCount();
    if (whole) state.counters["bytes_per_row"] = rows ? (qen::bench::ResidentKb() - before) * 1024 / double(rows) : 0;
    QString why;
    if (!qen::bench::SameRows(
            t, [](DataSet&) { return true; }, qen::bench::ReadRows(c.orv(), bare),
            {{"RP_NO", 0}, {"AMTN", 1, true}, {"CLS_NO", 2}, {"AMTN_CLS", 3, true}, {"CUS_UP", 5}, {"SAL_NO", 7}, {"Chk_No", 10},
             {"CUS_SNM", 13}},
            &why))
        state.SkipWithError(why.toUtf8().constData());
}

void AdvanceDetail(benchmark::State& state) { detail(state, false); }
void AdvanceDetailWhole(benchmark::State& state) { detail(state, true); }

// The statistics by customer of the last nine months with what was left before them, against the
// bare grouped SELECT of the same three figures of each customer.
void AdvanceStatistics(benchmark::State& state) {
    const ReceiptSide side = SideOf(state);
    test::TestCompany& c = company(side);
    CompanyContext::setCurrent(&c.ctx());
    AdvanceStatisticsReport report(c.ctx(), side);
    report.show();
    const QDate from(2026, 4, 1);
    const auto setConditions = [&] {
        report.conditions.from = R_ChinaToTWData(c.ctx(), from);
        report.conditions.to = R_ChinaToTWData(c.ctx(), kTo);
        report.conditions.perCurrency = false;
    };
    setConditions();
    report.onConditionsChanged = setConditions;
    const Dialect d = c.ctx().dialect();
    const QString advance = QStringLiteral("COALESCE(B.AMTN_BC, 0) + COALESCE(B.AMTN_CHK1, 0)");
    const QString used = QStringLiteral("COALESCE(B.IRP_ID, '') <> 'T' AND COALESCE(B.AMTN_IRP, 0) <> 0");
    const Sql bare(QStringLiteral("SELECT B.CUS_NO, %1, %2, %3 FROM TF_QEN B JOIN MF_QEN A ON A.RP_ID = B.RP_ID AND A.RP_NO = B.RP_NO "
                                  "WHERE B.RP_ID = ? AND A.RP_DD < ? GROUP BY B.CUS_NO ORDER BY B.CUS_NO")
                       .arg(d.sum(QStringLiteral("CASE WHEN A.RP_DD < ? AND B.IRP_ID = 'T' THEN %1 WHEN A.RP_DD < ? AND %2 THEN "
                                                 "-B.AMTN_IRP END")
                                      .arg(advance, used)),
                            d.sum(QStringLiteral("CASE WHEN A.RP_DD >= ? AND B.IRP_ID = 'T' THEN %1 END").arg(advance)),
                            d.sum(QStringLiteral("CASE WHEN A.RP_DD >= ? AND %1 THEN B.AMTN_IRP END").arg(used))),
                   {at(from), at(from), at(from), at(from), BillId(side), at(kTo.addDays(1))});
    qint64 bareRows = 0;
    Decimal bareLeft;
    const int places = c.ctx().record.AmtPoint;
    if (qen::bench::PlansAsked()) {
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("the statistics"), [&] { report.frame().runReport(); });
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("bare"), [&] { Database::exec(c.orv(), bare); });
    }
    qen::bench::Paired(
        state,
        [&] {
            if (report.frame().runReport() != TFunctionButtons::RunResult::Done)
                state.SkipWithError(report.frame().lastError().toUtf8().constData());
        },
        [&] {
            bareRows = 0;
            bareLeft = Decimal();
            QSqlQuery q = Database::exec(c.orv(), bare);
            while (q.next()) {
                const Decimal o = Decimal::fromVariant(q.value(1)), a = Decimal::fromVariant(q.value(2)), u = Decimal::fromVariant(q.value(3));
                if (o.round(places).isZero() && a.round(places).isZero() && u.round(places).isZero()) continue;
                ++bareRows;
                bareLeft += o + a - u;
            }
        });
    MMemTable& t = report.frame().mainTable();
    Decimal left;
    for (int r = 0; r < t.recordCount(); ++r) left += Decimal::fromVariant(t.rowValue(r, t.fieldIndex(QStringLiteral("Amtn_No"))));
    if (t.recordCount() != bareRows || left != bareLeft)
        state.SkipWithError(QStringLiteral("the statistics and the bare statement differ: %1 rows leaving %2 against %3 leaving %4")
                                .arg(t.recordCount()).arg(left.toString()).arg(bareRows).arg(bareLeft.toString())
                                .toUtf8().constData());
    state.counters["rows"] = t.recordCount();
    state.counters["lines"] = lineCount();
}

}  // namespace

// The argument is the side: 1 receipts, 2 payments.
BENCHMARK(AdvanceStatistics)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AdvanceDetail)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AdvanceDetailWhole)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
