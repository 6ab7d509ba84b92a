// The receipt (payment) detail list at 1,000,000 lines of the side (QEN_RECEIPT_LINES): bills of
// two lines over one year, each line paid in cash, every third also by bank and every fifth also
// with a note; each bill wrote off two items of 5,000 parties' bills. Each benchmark takes the side
// as its argument (1 receipts, 2 payments); a side's rows are made the first time it is asked for.
// The list by date with all kinds runs next to the bare SELECT of the same rows in the same order
// (the lines times their kinds that are not zero, with the party, the note and the items written
// off): its first rows against the bare statement's first rows, and, as *Whole, the whole result
// read in one run against the whole bare statement. Both are checked to give the same rows and
// the same total. Counter bytes_per_row is the growth of the process's memory over the rows held.
#include <QSqlQuery>
#include <QSqlRecord>

#include "BenchData.h"
#include "BenchSupport.h"
#include "SideData.h"
#include "Calendar.h"
#include "Database.h"
#include "Plans.h"
#include "TestCompany.h"
#include "receiptreports/ReceiptDetail.h"
#include "receiptreports/ReceiptStatistics.h"

using namespace qen;

namespace {

int lineCount() { return qen::bench::CountFromEnv("QEN_RECEIPT_LINES", 1000000); }

using qen::bench::BillId;
using qen::bench::NoteId;
using qen::bench::SideOf;

test::TestCompany& company(ReceiptSide side) {
    return qen::bench::SideCompany(side, [](const qen::bench::BenchRows& r, const QString& bill, const QString& note) {
        const int n = lineCount();
        r.insert(QStringLiteral("MF_QEN (RP_ID, RP_NO, RP_DD, DEP, USR_NO)"),
                 bill + ", " + r.code("R", 8) + ", " + r.day("2026-01-01", "I % 365") + ", '0000', " + r.code("S", 3, "I % 200"), n / 2);
        r.insert(QStringLiteral("TF_QEN (RP_ID, RP_NO, ITM, RP_DD, IRP_ID, CUS_NO, AMTN_BC, AMT_BC, AMTN_BB, CHK1_NO, AMTN_CHK1, REM)"),
                 bill + ", " + r.code("R", 8, "(I + 1) / 2") + ", (I - 1) % 2 + 1, " + r.day("2026-01-01", "((I + 1) / 2) % 365") +
                     ", CASE WHEN I % 10 = 0 THEN 'T' ELSE 'F' END, " + r.code("C", 4, "(I / 2) % 5000 + 1") +
                     ", (I % 5000) / 10.0 + 1, (I % 5000) / 10.0 + 1, CASE WHEN I % 3 = 0 THEN (I % 700) / 10.0 + 1 END, "
                     "CASE WHEN I % 5 = 0 THEN " + r.code("N", 8) + " END, CASE WHEN I % 5 = 0 THEN (I % 300) + 1 END, 'line'",
                 n);
        r.insert(QStringLiteral("MF_CHK (CHK_ID, CHK_NO, END_DD, CHK_STS, AMTN)"),
                 note + ", " + r.code("N", 8, "I * 5") + ", " + r.day("2026-03-01", "I % 365") + ", '0', 1", n / 5);
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, INV_NO, AMTN)"),
                 bill + ", '2', " + r.code("A", 8) + ", " + r.code("C", 4, "I % 5000 + 1") + ", 'SA', " + r.code("S", 8) + ", " +
                     r.code("V", 8) + ", 100",
                 n / 2);
        r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, AMTN_CLS)"),
                 bill + ", " + r.code("R", 8, "(I + 1) / 2") + ", 1, (I - 1) % 2 + 1, " + r.code("A", 8, "(I + 1) / 2") + ", '2', 10", n);
        r.analyze({"CUST", "MF_QEN", "TF_QEN", "MF_CHK", "MF_ARP", "TC_QEN"});
    });
}

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// The rows of the list by date with every kind, bare: a line times its places (cash, bank, the
// five notes, advances, offsets, other accounts) whose amount is not zero, the customer, the
// note, and on the line's first place the items written off.
Sql bareRows(const Dialect& d, ReceiptSide side, int limit) {
    const QString amount = QStringLiteral("CASE K.P WHEN 1 THEN B.AMTN_BC WHEN 2 THEN B.AMTN_BB WHEN 3 THEN B.AMTN_CHK1 WHEN 4 THEN B.AMTN_CHK2 "
                                          "WHEN 5 THEN B.AMTN_CHK3 WHEN 6 THEN B.AMTN_CHK4 WHEN 7 THEN B.AMTN_CHK5 WHEN 8 THEN B.AMTN_IRP "
                                          "WHEN 9 THEN B.AMTN_ARP WHEN 10 THEN O.AMTN END");
    const QString first = QStringLiteral("CASE WHEN B.AMTN_BC <> 0 THEN 1 WHEN B.AMTN_BB <> 0 THEN 2 WHEN B.AMTN_CHK1 <> 0 THEN 3 "
                                         "WHEN B.AMTN_CHK2 <> 0 THEN 4 WHEN B.AMTN_CHK3 <> 0 THEN 5 WHEN B.AMTN_CHK4 <> 0 THEN 6 "
                                         "WHEN B.AMTN_CHK5 <> 0 THEN 7 WHEN B.AMTN_IRP <> 0 THEN 8 WHEN B.AMTN_ARP <> 0 THEN 9 "
                                         "WHEN O.AMTN <> 0 THEN 10 END");
    // The places as a VALUES list on PostgreSQL (a union of one-row selects it plans as one row).
    QString places = d.engine() == Engine::PostgreSQL ? QStringLiteral("VALUES (1)") : QStringLiteral("SELECT 1 AS P");
    for (int p = 2; p <= 10; ++p) places += (d.engine() == Engine::PostgreSQL ? QStringLiteral(", (%1)") : QStringLiteral(" UNION ALL SELECT %1")).arg(p);
    Sql sql(QStringLiteral("SELECT %1, A.RP_NO, A.DEP, A.USR_NO, B.CUS_NO, B.ITM, K.P, %2, B.REM, C.SNM, C.NAME, N.END_DD, N.CHK_STS, "
                           "W.BIL_ID, W.BIL_NO, W.INV_NO FROM MF_QEN A JOIN TF_QEN B ON B.RP_ID = A.RP_ID AND B.RP_NO = A.RP_NO "
                           "LEFT JOIN (SELECT X.RP_ID, X.RP_NO, X.ITM, %3 AS AMTN FROM TF_QEN3 X WHERE X.RP_ID = ? "
                           "GROUP BY X.RP_ID, X.RP_NO, X.ITM) O ON O.RP_ID = B.RP_ID AND O.RP_NO = B.RP_NO AND O.ITM = B.ITM "
                           "JOIN (%4) K%6 ON 1 = 1 LEFT JOIN CUST C ON C.CUS_NO = B.CUS_NO "
                           "LEFT JOIN MF_CHK N ON N.CHK_ID = ? AND N.CHK_NO = CASE K.P WHEN 3 THEN B.CHK1_NO WHEN 4 THEN B.CHK2_NO "
                           "WHEN 5 THEN B.CHK3_NO WHEN 6 THEN B.CHK4_NO WHEN 7 THEN B.CHK5_NO END "
                           "LEFT JOIN TC_QEN T ON K.P = %5 AND T.RP_ID = ? AND T.RP_NO = B.RP_NO "
                           "LEFT JOIN MF_ARP W ON W.ARP_ID = ? AND W.ARP_NO = T.ARP_NO "
                           "WHERE B.RP_ID = ? AND A.RP_DD >= ? AND A.RP_DD < ? AND %2 <> 0 "
                           "ORDER BY A.RP_DD, A.RP_NO, B.ITM, K.P, T.ITM, T.ITM2")
                .arg(d.castText(QStringLiteral("A.RP_DD")), amount, d.sum(QStringLiteral("X.AMTN")), places, first,
                 d.engine() == Engine::PostgreSQL ? QStringLiteral(" (P)") : QString()),
            {BillId(side), NoteId(side), BillId(side), BillId(side), BillId(side), at(kFrom), at(kTo.addDays(1))});
    if (limit > 0) sql.add(QStringLiteral(" LIMIT %1").arg(limit));
    return sql;
}

// The rows (a line's place) and the total amount the bare statement gives; a line's first place
// comes once for each item written off.
struct BareResult {
    qint64 rows = 0;
    Decimal total;
};
// `stopAfter` rows at the most (0: all of them).
BareResult readBare(QSqlDatabase db, const Sql& rows, qint64 stopAfter) {
    BareResult r;
    QSqlQuery q = Database::stream(db, rows);
    const int n = q.record().count();
    QString last;
    while (q.next()) {
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(q.value(i));
        const QString key = q.value(1).toString() + u'/' + q.value(5).toString() + u'/' + q.value(6).toString();
        if (key == last) continue;
        last = key;
        if (stopAfter > 0 && r.rows == stopAfter) break;
        ++r.rows;
        r.total += Decimal::fromVariant(q.value(7));
    }
    return r;
}

void detail(benchmark::State& state, bool whole) {
    const ReceiptSide side = SideOf(state);
    test::TestCompany& c = company(side);
    CompanyContext::setCurrent(&c.ctx());
    ReceiptDetailReport report(c.ctx(), side);
    report.show();
    const auto setConditions = [&] {
        report.conditions.from = R_ChinaToTWData(c.ctx(), kFrom);
        report.conditions.to = R_ChinaToTWData(c.ctx(), kTo);
    };
    report.conditions.type = 2;
    report.conditions.kinds = QStringLiteral("1;2;3;4;5;6");
    report.show();
    setConditions();
    report.onConditionsChanged = setConditions;
    // The whole result in one run; the first rows as the window shows them.
    const int firstRows = TFunctionButtons::kFirstRows;
    report.frame().FirstRows = whole ? 0 : firstRows;
    const double rssBefore = qen::bench::PeakRssMb();
    BareResult bare;
    if (qen::bench::PlansAsked()) {
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("the list"), [&] { report.frame().runReport(); });
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("bare"), [&] { Database::exec(c.orv(), bareRows(c.ctx().dialect(), side, whole ? 0 : firstRows * 2 + 1)); });
    }
    qen::bench::Paired(
        state,
        [&] {
            if (report.frame().runReport() != TFunctionButtons::RunResult::Done)
                state.SkipWithError(report.frame().lastError().toUtf8().constData());
        },
        [&] { bare = readBare(c.orv(), bareRows(c.ctx().dialect(), side, whole ? 0 : firstRows * 2 + 1), whole ? 0 : firstRows); });
    MMemTable& t = report.frame().mainTable();
    const qint64 rows = t.recordCount();
    if (whole) {
        Decimal total;
        for (const auto& [kind, sum] : report.kindTotals()) total += sum;
        if (rows != bare.rows || total != bare.total)
            state.SkipWithError(QStringLiteral("the list and the bare statement differ: %1 rows of %2 against %3 of %4")
                                    .arg(rows).arg(total.toString()).arg(bare.rows).arg(bare.total.toString())
                                    .toUtf8().constData());
    } else if (rows != firstRows) {
        state.SkipWithError("the first rows are not shown");
    }
    state.counters["rows"] = double(rows);
    state.counters["lines"] = lineCount();
    state.counters["bytes_per_row"] = rows ? (qen::bench::PeakRssMb() - rssBefore) * 1024 * 1024 / double(rows) : 0;
}

// The statistics by customer of the last nine months, with the receipts before them and the
// period's advances, against the bare grouped SELECT of the same figures of each customer.
void ReceiptStatistics(benchmark::State& state) {
    const ReceiptSide side = SideOf(state);
    test::TestCompany& c = company(side);
    CompanyContext::setCurrent(&c.ctx());
    ReceiptStatisticsReport report(c.ctx(), side);
    report.show();
    const QDate from(2026, 4, 1);
    const auto setConditions = [&] {
        report.conditions.from = R_ChinaToTWData(c.ctx(), from);
        report.conditions.to = R_ChinaToTWData(c.ctx(), kTo);
    };
    setConditions();
    report.onConditionsChanged = setConditions;
    const Dialect d = c.ctx().dialect();
    // The seven figures in both currencies: before the period, cash, bank, notes, other accounts,
    // offsets and the period's advances.
    QStringList sums;
    for (const char* p : {"AMTN", "AMT"}) {
        const auto col = [&](const char* f) { return QStringLiteral("COALESCE(B.%1_%2, 0)").arg(QLatin1String(p), QLatin1String(f)); };
        QString notes = col("CHK1");
        for (const char* n : {"CHK2", "CHK3", "CHK4", "CHK5"}) notes = d.plus(notes, col(n));
        const QString whole = d.plus(d.plus(d.plus(col("BC"), col("BB")), notes), col("ARP"));
        const QString advance = d.plus(whole, col("IRP"));
        const QString before = QStringLiteral("(B.RP_DD < ? OR B.RP_DD IS NULL)"), within = QStringLiteral("B.RP_DD >= ?");
        sums << d.sum(QStringLiteral("CASE WHEN %1 AND B.IRP_ID <> 'T' THEN %2 WHEN %1 AND B.IRP_ID = 'T' THEN %3 END").arg(before, whole, advance));
        for (const QString& part : {col("BC"), col("BB"), notes, QStringLiteral("0"), col("ARP")})
            sums << d.sum(QStringLiteral("CASE WHEN %1 AND B.IRP_ID <> 'T' THEN %2 END").arg(within, part));
        sums << d.sum(QStringLiteral("CASE WHEN %1 AND B.IRP_ID = 'T' THEN %2 END").arg(within, advance));
    }
    QVariantList values;
    for (int i = 0; i < 2; ++i) values << at(from) << at(from) << at(from) << at(from) << at(from) << at(from) << at(from) << at(from);
    values << BillId(side) << at(kTo.addDays(1));
    const Sql bare(QStringLiteral("SELECT B.CUS_NO, %1 FROM TF_QEN B JOIN MF_QEN A ON A.RP_ID = B.RP_ID AND A.RP_NO = B.RP_NO "
                                  "WHERE B.RP_ID = ? AND B.IRP_ID IS NOT NULL AND B.RP_DD < ? GROUP BY B.CUS_NO ORDER BY B.CUS_NO")
                       .arg(sums.join(QStringLiteral(", "))),
                   values);
    qint64 bareRows = 0;
    Decimal bareTotal;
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
            bareTotal = Decimal();
            QSqlQuery q = Database::exec(c.orv(), bare);
            while (q.next()) {
                ++bareRows;
                for (int i = 1; i <= 7; ++i) bareTotal += Decimal::fromVariant(q.value(i));
            }
        });
    MMemTable& t = report.frame().mainTable();
    Decimal total;
    for (int r = 0; r < t.recordCount(); ++r) total += Decimal::fromVariant(t.rowValue(r, t.fieldIndex(QStringLiteral("AMTN"))));
    if (t.recordCount() != bareRows || total != bareTotal)
        state.SkipWithError(QStringLiteral("the statistics and the bare statement differ: %1 rows of %2 against %3 of %4")
                                .arg(t.recordCount()).arg(total.toString()).arg(bareRows).arg(bareTotal.toString())
                                .toUtf8().constData());
    state.counters["rows"] = t.recordCount();
    state.counters["lines"] = lineCount();
}

void ReceiptDetail(benchmark::State& state) { detail(state, false); }
void ReceiptDetailWhole(benchmark::State& state) { detail(state, true); }

}  // namespace

// The argument is the side: 1 receipts, 2 payments.
BENCHMARK(ReceiptStatistics)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReceiptDetail)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReceiptDetailWhole)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
