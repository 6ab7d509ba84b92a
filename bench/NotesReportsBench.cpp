// The notes reports at 1,000,000 notes receivable (QEN_NOTES) over one year, 5,000 customers,
// 20 departments, each note with its receipt row and a third of them cashed later; as many notes
// payable issued by batch issue bills of ten notes each. Each run is
// paired with the bare statement of the same work, checked equal first: the detail (by due date,
// every history row) with the one SELECT of the same rows in the same order read whole, the
// ageing and the summary with the one grouped SELECT of the same totals. Counters: rows of the
// result, kB held per result row, peak memory.
#include <QSqlQuery>
#include <QSqlRecord>

#include "BareRows.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "Calendar.h"
#include "Database.h"
#include "TestCompany.h"
#include "notesreports/IssuedNotes.h"
#include "notesreports/NotesAgeing.h"
#include "notesreports/NotesDetail.h"
#include "notesreports/NotesSummary.h"

using namespace qen;

namespace {

int noteCount() { return qen::bench::CountFromEnv("QEN_NOTES", 1000000); }

test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("CUST (CUS_NO, OBJ_ID, NAME, SNM)"), r.code("C", 4) + ", '1', 'Customer ' || I, 'C' || I", 5000);
        r.insert(QStringLiteral("DEPT (DEP, NAME)"), r.code("D", 2, "I % 20") + ", 'Department ' || I", 20);
        r.insert(QStringLiteral("BANK (BNK_NO, NAME)"), r.code("K", 2) + ", 'Bank ' || I", 20);
        r.insert(QStringLiteral("BACC (BACC_NO, NAME, BACC_TYPE, ID_CODE)"), r.code("B", 2) + ", 'Account ' || I, '1', 'AC' || I", 20);
        made->exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Head office')"));
        r.insert(QStringLiteral("DEPT_CHK (DEP_UP, DEP_DW)"), QStringLiteral("'0000', ") + r.code("D", 2, "I % 20"), 20);
        const QString cashed = QStringLiteral("CASE WHEN I % 3 = 0 THEN '7' ELSE '0' END");
        r.insert(QStringLiteral("MF_CHK (CHK_ID, CHK_NO, RCV_DD, END_DD, TRS_DD, CHK_KND, OPN_ID, CHK_STS, CUS_NO, DEP, BANK_NO, "
                                "BACC_NO, CUR_ID, EXC_RTO, AMT, AMTN, RPC_NO, CHK_MAN, REM)"),
                 QStringLiteral("'0', ") + r.code("N", 8) + ", " + r.day("2026-01-01", "I % 300") + ", " +
                     r.day("2026-01-01", "I % 300 + 30 + I % 60") + ", " + r.day("2026-01-01", "I % 300 + 40") + ", '0', 'T', " +
                     cashed + ", " + r.code("C", 4, "I % 5000") + ", " + r.code("D", 2, "I % 20") + ", " + r.code("K", 2, "I % 20") +
                     ", " + r.code("B", 2, "I % 20") + ", '', 1, (I % 5000) / 10.0 + 1, (I % 5000) / 10.0 + 1, " +
                     r.code("R", 8) + ", 'BOSS', 'note'",
                 noteCount());
        r.insert(QStringLiteral("TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, TRS_MAN, CHK_REM)"),
                 QStringLiteral("'0', ") + r.code("N", 8) + ", 1, '0', " + r.day("2026-01-01", "I % 300") + ", 'BOSS', 'received'",
                 noteCount());
        r.insert(QStringLiteral("TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, TRS_MAN, CHK_REM, VOH_NO)"),
                 QStringLiteral("'0', ") + r.code("N", 8, "I * 3") + ", 2, '7', " + r.day("2026-01-01", "(I * 3) % 300 + 40") +
                     ", 'BOSS', 'cashed', " + r.code("V", 8),
                 noteCount() / 3);
        // Batch issue bills of ten notes each, the notes payable they issued.
        r.insert(QStringLiteral("MF_KP (KP_NO, KP_DD, DEP, BACC_NO, BNK_NO, KP_MAN, VOH_NO, REM, CHK_MAN)"),
                 r.code("K", 7) + ", " + r.day("2026-01-01", "I % 300") + ", " + r.code("D", 2, "I % 20") + ", " +
                     r.code("B", 2, "I % 20") + ", " + r.code("K", 2, "I % 20") + ", 'BOSS', " + r.code("V", 8) + ", 'bill', 'BOSS'",
                 noteCount() / 10);
        r.insert(QStringLiteral("TF_KP (KP_NO, ITM, CUS_NO, AMTN, END_DD, CHK_NO, CHK_SW, PRT_SW, REM)"),
                 r.code("K", 7, "(I - 1) / 10 + 1") + ", (I - 1) % 10 + 1, " + r.code("C", 4, "I % 5000") +
                     ", (I % 5000) / 10.0 + 1, " + r.day("2026-02-01", "I % 300") + ", " + r.code("P", 8) + ", 'Y', 'N', 'line'",
                 noteCount());
        r.insert(QStringLiteral("MF_CHK (CHK_ID, CHK_NO, CHK_STS, AMTN)"), QStringLiteral("'1', ") + r.code("P", 8) +
                 ", CASE WHEN I % 4 = 0 THEN '7' ELSE 'D' END, (I % 5000) / 10.0 + 1", noteCount());
        r.analyze({"MF_CHK", "TF_CHK", "CUST", "MF_KP", "TF_KP"});
        return made;
    }();
    return *c;
}

const QDate kFrom(2026, 1, 1), kTo(2026, 12, 31);
QVariant at(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

template <typename Report>
void measure(benchmark::State& state, Report& report, const std::function<void()>& bare) {
    const auto project = [&] {
        if (report.frame().runReport() != TFunctionButtons::RunResult::Done)
            state.SkipWithError(report.frame().lastError().toUtf8().constData());
    };
    // What the result holds, measured alone: before the bare rows are read.
    const double before = qen::bench::ResidentKb();
    project();
    const int rows = report.frame().mainTable().recordCount();
    state.counters["bytes_per_row"] = rows ? (qen::bench::ResidentKb() - before) * 1024 / rows : 0;
    qen::bench::Paired(state, project, bare);
    state.counters["rows"] = rows;
    state.counters["notes"] = noteCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

// The result against the bare rows, field by field; the first difference stops the benchmark.
void checkSame(benchmark::State& state, DataSet& result, const std::function<bool(DataSet&)>& detail,
               const QVector<QVariantList>& bare, const QVector<qen::bench::RowField>& fields) {
    QString why;
    if (!qen::bench::SameRows(result, detail, bare, fields, &why)) state.SkipWithError(why.toUtf8().constData());
}

// The detail by due date, every history row of the year, read whole.
void NotesDetailByDueDate(benchmark::State& state) {
    test::TestCompany& co = company();
    CompanyContext::setCurrent(&co.ctx());
    NotesDetailReport report(co.ctx(), NotesDetailReport::Side::Receivable);
    report.show();
    NotesDetailConditions c;
    NotesDetailReport::readSettings(NotesDetailReport::Side::Receivable, QString(), 1, c);
    c.statuses = "0;7";
    c.pageGrouping = false;
    c.from = R_ChinaToTWData(co.ctx(), kFrom);
    c.to = R_ChinaToTWData(co.ctx(), kTo);
    report.conditions = c;
    // The same columns of the same rows: the department tree's head takes every department.
    const Sql rows(QStringLiteral("SELECT A.CHK_NO, A.END_DD, A.AMTN, B.ITM, B.VOH_NO, A.BANK_NO, A.BACC_NO, A.CUS_NO, A.DEP, "
                                  "A.RCV_DD, A.AMT, A.RPC_NO, A.CHK_KND, A.CUR_ID, A.EXC_RTO, A.ID_CODE, B.CHK_STS, B.TRS_DD, "
                                  "B.CHK_REM, B.TRS_MAN, A.REM FROM MF_CHK A JOIN TF_CHK B ON B.CHK_ID = A.CHK_ID "
                                  "AND B.CHK_NO = A.CHK_NO WHERE A.CHK_ID = '0' AND A.END_DD >= ? AND A.END_DD < ? "
                                  "AND B.CHK_STS IN ('0', '7') AND EXISTS (SELECT 1 FROM DEPT_CHK K WHERE K.DEP_UP = '0000' "
                                  "AND K.DEP_DW = A.DEP) ORDER BY A.END_DD, A.CHK_NO, B.ITM"),
                   {at(kFrom), at(kTo.addDays(1))});
    QVector<QVariantList> bareRows;
    const auto bare = [&] { bareRows = qen::bench::ReadRows(co.orv(), rows); };
    measure(state, report, bare);
    checkSame(state, report.frame().mainTable(), [](DataSet&) { return true; }, bareRows,
                              {{"CHK_NO", 0}, {"AMTN", 2, true}, {"VOH_NO", 4}});
}

// The ageing at the first of July, five buckets, against the grouped SELECT of the same totals.
void NotesAgeingPerCustomer(benchmark::State& state) {
    test::TestCompany& co = company();
    CompanyContext::setCurrent(&co.ctx());
    NotesAgeingReport report(co.ctx(), NotesAgeingReport::Side::Receivable);
    const QDate base(2026, 7, 1);
    report.conditions.from = R_ChinaToTWData(co.ctx(), base);
    report.show();
    const Dialect d = co.ctx().dialect();
    // The same totals bare: each bucket's amount and count over its due dates.
    Sql totals(QStringLiteral("SELECT A.CUS_NO, ") + d.sum(QStringLiteral("A.AMTN")) + QStringLiteral(", COUNT(*)"));
    for (const AgeBucket& b : report.buckets()) {
        const QVariant lo = at(base.addDays(b.from)), hi = at(base.addDays(b.to + 1));
        totals.add(QStringLiteral(", ") + d.sum(QStringLiteral("CASE WHEN A.END_DD >= ? AND A.END_DD < ? THEN A.AMTN END")), {lo, hi});
        totals.add(QStringLiteral(", SUM(CASE WHEN A.END_DD >= ? AND A.END_DD < ? THEN 1 ELSE 0 END)"), {lo, hi});
    }
    totals.add(QStringLiteral(" FROM MF_CHK A WHERE A.CHK_ID = '0' AND A.CHK_STS IN ('0', '1', '2') GROUP BY A.CUS_NO ORDER BY A.CUS_NO"));
    QVector<QVariantList> bareRows;
    const auto bare = [&] { bareRows = qen::bench::ReadRows(co.orv(), totals); };
    measure(state, report, bare);
    checkSame(state, report.frame().mainTable(), [](DataSet&) { return true; }, bareRows,
                              {{"CUS_NO", 0}, {"AMTN", 1, true}, {"QTY", 2}, {"AMTN1", 5, true}});
}

// The summary per customer for June, against the grouped SELECT of the same four totals.
void NotesSummaryPerCustomer(benchmark::State& state) {
    test::TestCompany& co = company();
    CompanyContext::setCurrent(&co.ctx());
    NotesSummaryReport report(co.ctx(), NotesSummaryReport::Side::Receivable);
    const QDate from(2026, 6, 1), to(2026, 6, 30);
    report.show();
    NotesSummaryReport::readSettings(NotesSummaryReport::Side::Receivable, QString(), 1, report.conditions);
    report.conditions.pagePerCustomer = false;
    report.conditions.zeroRows = true;
    report.conditions.from = R_ChinaToTWData(co.ctx(), from);
    report.conditions.to = R_ChinaToTWData(co.ctx(), to);
    const Dialect d = co.ctx().dialect();
    const auto sum = [&](const char* when) { return d.sum(QStringLiteral("CASE WHEN %1 THEN A.AMTN END").arg(QLatin1String(when))); };
    const QVariant f = at(from), n = at(to.addDays(1));
    // The same classes of rows: a receipt at the note's first row, a cashing; the tree's head
    // takes every department.
    Sql totals(QStringLiteral("SELECT A.CUS_NO, ") + sum("B.ITM = 1 AND B.CHK_STS = '0' AND (B.TRS_DD < ? OR B.TRS_DD IS NULL)") +
                   ", " + sum("B.CHK_STS = '7' AND (B.TRS_DD < ? OR B.TRS_DD IS NULL)") + ", " +
                   sum("B.ITM = 1 AND B.CHK_STS = '0' AND B.TRS_DD >= ?") + ", " + sum("B.CHK_STS = '7' AND B.TRS_DD >= ?") +
                   QStringLiteral(" FROM MF_CHK A JOIN TF_CHK B ON B.CHK_ID = A.CHK_ID AND B.CHK_NO = A.CHK_NO WHERE A.CHK_ID = '0' "
                                  "AND (B.TRS_DD < ? OR B.TRS_DD IS NULL) AND EXISTS (SELECT 1 FROM DEPT_CHK K WHERE "
                                  "K.DEP_UP = '0000' AND K.DEP_DW = A.DEP) GROUP BY A.CUS_NO ORDER BY A.CUS_NO"),
               {f, f, f, f, n});
    QVector<QVariantList> bareRows;
    const auto bare = [&] { bareRows = qen::bench::ReadRows(co.orv(), totals); };
    measure(state, report, bare);
    // The bare opening is receipts before less cashings before, as the report's.
    // A customer with nothing to show has no row.
    QVector<QVariantList> shown;
    for (QVariantList& r : bareRows) {
        const Decimal first = Decimal::fromStored(r[1]) - Decimal::fromStored(r[2]), in = Decimal::fromStored(r[3]),
                      out = Decimal::fromStored(r[4]);
        if (first.isZero() && in.isZero() && out.isZero()) continue;
        shown.push_back({r[0], QVariant::fromValue(first), r[3], r[4]});
    }
    bareRows = shown;
    checkSame(state, report.frame().mainTable(), [](DataSet& t) { return !t.asString("CUS_NO").trimmed().isEmpty(); }, bareRows,
              {{"CUS_NO", 0}, {"AMTN_FIRST", 1, true}, {"AMTN_SP", 2, true}, {"AMTN_DX", 3, true}});
}

// The batch-issued notes by bill date, every note of the year, read whole.
void IssuedNotesByBillDate(benchmark::State& state) {
    test::TestCompany& co = company();
    CompanyContext::setCurrent(&co.ctx());
    IssuedNotesReport report(co.ctx(), IssuedNotesReport::Kind::Batch);
    report.show();
    IssuedNotesConditions c;
    IssuedNotesReport::readSettings(QString(), 1, c);
    c.pageGrouping = false;
    c.from = R_ChinaToTWData(co.ctx(), kFrom);
    c.to = R_ChinaToTWData(co.ctx(), kTo);
    report.conditions = c;
    const Sql rows(QStringLiteral("SELECT H.KP_DD, H.KP_NO, H.DEP, H.BACC_NO, H.BNK_NO, L.END_DD, H.KP_MAN, H.VOH_NO, H.REM, L.CHK_SW, "
                                  "L.CUS_NO, L.AMTN, L.CHK_NO, L.PRT_SW, L.REM, H.CHK_MAN, N.CHK_STS FROM MF_KP H JOIN TF_KP L "
                                  "ON L.KP_NO = H.KP_NO LEFT JOIN MF_CHK N ON N.CHK_ID = '1' AND N.CHK_NO = L.CHK_NO "
                                  "WHERE H.KP_DD >= ? AND H.KP_DD < ? AND (H.DEP IS NULL OR H.DEP = '' OR EXISTS (SELECT 1 FROM "
                                  "DEPT_CHK K WHERE K.DEP_UP = '0000' AND K.DEP_DW = H.DEP)) ORDER BY H.KP_DD, H.KP_NO, L.ITM"),
                   {at(kFrom), at(kTo.addDays(1))});
    QVector<QVariantList> bareRows;
    const auto bare = [&] { bareRows = qen::bench::ReadRows(co.orv(), rows); };
    measure(state, report, bare);
    checkSame(state, report.frame().mainTable(), [](DataSet&) { return true; }, bareRows,
                              {{"KP_NO", 1}, {"AMTN", 11, true}, {"CHK_NO", 12}});
}

}  // namespace

BENCHMARK(IssuedNotesByBillDate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(NotesDetailByDueDate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(NotesAgeingPerCustomer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(NotesSummaryPerCustomer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
