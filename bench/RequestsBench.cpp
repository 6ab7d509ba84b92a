// The receivable statement and the two payment requests over 1,000,000 open items
// (QEN_REQUEST_ITEMS) of 10,000 customers, each with one receipt write-off, a tenth of them after
// the end of the period, each against the bare SELECT of the same rows in the same order, checked
// equal first. Counters: rows of the report's body, bytes_per_row held by it, peak_rss_mb the
// process's peak memory.
#include <QSqlQuery>

#include "BareRows.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "Language.h"
#include "TestCompany.h"
#include "MExcelPrinter.h"
#include "Plans.h"
#include "mail/CustomerPaymentRequest.h"
#include "mail/PaymentRequest.h"
#include "mail/ReceivableStatement.h"

using namespace qen;

namespace {

int itemCount() { return qen::bench::CountFromEnv("QEN_REQUEST_ITEMS", 1000000); }

// Built on the first call and kept in a static pointer that is not deleted, so the benchmarks of
// one process share one company and pay for the fill once. Whichever benchmark runs first triggers
// it, before its timed part.
test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        made->ctx().record.LanguageNo = 2;
        Database::exec(made->sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                        {made->ctx().record.CompNo, made->ctx().record.UserName}));
        const qen::bench::BenchRows r(*made);
        const int n = itemCount();
        r.insert(QStringLiteral("CUST (CUS_NO, OBJ_ID, NAME, SNM)"), r.code("C", 5) + ", '1', 'Customer ' || I, 'C' || I", 10000);
        // Worked example: item 200 has 200 % 20 = 0, so OPN_ID '1', BIL_DD 2025-01-01 plus 200
        // days = 2025-07-20 and PAY_DD 2025-08-20. As 20 divides 10,000, I % 10000 also fixes I %
        // 20: the items of one customer are either all '1' or all '2'. No BIL_DD falls outside
        // 2025.
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMT, AMTN, TAX, CLOSE_ID)"),
                 "'1', CASE WHEN I % 20 = 0 THEN '1' ELSE '2' END, " + r.code("A", 8) + ", " + r.code("C", 5, "I % 10000") +
                     ", 'OP', " + r.code("B", 8) + ", " + r.day("2025-01-01", "I % 365") + ", " + r.day("2025-02-01", "I % 365") +
                     ", 0, " + r.randomAmount() + ", 0, 'F'",
                 n);
        r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, RP_DD, AMTN_CLS, AMT_CLS)"),
                 "'1', " + r.code("R", 8) + ", 1, 1, " + r.code("A", 8) + ", '2', " + r.day("2025-03-01", "I % 340") +
                     ", (I % 50000) / 100.0, 0",
                 n);
        // Has to follow the inserts: statistics taken earlier would describe empty tables and
        // mislead the planner on both sides of the comparison.
        r.analyze({"MF_ARP", "TC_QEN", "CUST"});
        return made;
    }();
    return *c;
}

// The row count is that of the last run, while held comes from the first, untimed one. The peak
// belongs to the whole process, so it includes the fill, the rows read for the check and any
// benchmark run earlier.
void countersOf(benchmark::State& state, const MMemTable& body, double held) {
    state.counters["rows"] = body.recordCount();
    state.counters["bytes_per_row"] = held;
    state.counters["items"] = itemCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

void Statement(benchmark::State& state) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    // Only the end date reaches the bare SELECT, as the exclusive bound 2026-01-01 00:00; items
    // from before July belong to the statement too. With the generated dates that is every item.
    // The LEFT JOIN keeps an item whose write-off is dated after the end and gives it 0 received.
    const QDate from(2025, 7, 1), to(2025, 12, 31);
    const Dialect d = c.ctx().dialect();
    // The fields of the items the statement shows, with their received sums.
    const Sql bare(QStringLiteral("SELECT A.AMTN, COALESCE(K.C, 0), A.CUS_NO, A.OPN_ID, A.BIL_DD, A.BIL_ID, A.BIL_NO, A.ARP_NO, "
                                  "A.INV_NO, A.CUR_ID, A.EXC_RTO, A.AMT, A.TAX, A.CLOSE_ID FROM MF_ARP A LEFT JOIN (SELECT ARP_NO, ") + d.sum("AMTN_CLS") +
                       QStringLiteral(" AS C FROM TC_QEN WHERE RP_ID = '1' AND RP_DD < ? GROUP BY ARP_NO) K ON K.ARP_NO = A.ARP_NO "
                                      "WHERE A.ARP_ID = '1' AND (A.OPN_ID = '1' OR A.BIL_DD < ?) "
                                      "ORDER BY A.CUS_NO, A.OPN_ID, A.BIL_DD, A.BIL_ID, A.BIL_NO, A.ARP_NO"),
                   {QDateTime(to.addDays(1), QTime(0, 0)), QDateTime(to.addDays(1), QTime(0, 0))});
    MMemTable head, body;
    QenReceivableStatement s(c.ctx());
    s.fromDate = from.toString(QStringLiteral("yyyy/MM/dd")), s.toDate = to.toString(QStringLiteral("yyyy/MM/dd"));
    s.products = false;
    s.PrepareConditions();
    double held = 0;
    {
        // Read around the first build alone, while the tables are still empty, and before ReadRows
        // loads the bare rows, which would otherwise be counted as the report's. Growth of 500,000
        // KB over 1,000,000 rows gives 512 bytes per row; the max avoids dividing by zero for an
        // empty body.
        const double before = qen::bench::ResidentKb();
        s.Build(head, body);
        held = (qen::bench::ResidentKb() - before) * 1024.0 / std::max(1, body.recordCount());
        // The rows to compare are recognised by this text in BIL_NO. It is loaded through the
        // context the statement is built with, so it follows the language set in company(). BIL_NO
        // therefore can't identify the item here, and the check rests on the two amounts and the
        // row order.
        const QString label = LoadFormResourceStr(c.ctx(), QStringLiteral("QENALB"), 14003);
        QString why;
        // The numbers are positions in the bare select list: 0 is A.AMTN, 1 the received sum. A
        // column added ahead of them shifts both, and a changed ORDER BY on either side makes the
        // check fail.
        if (!qen::bench::SameRows(body, [&](DataSet& r) { return r.asString(QStringLiteral("BIL_NO")) == label; },
                                  qen::bench::ReadRows(c.orv(), bare), {{"AMTN", 0, true}, {"AMTN_RCV", 1, true}}, &why)) {
            // SkipWithError only marks the run as failed and does not leave the function, hence
            // the return before anything is timed.
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
    }
    // Runs both sides once more, so it stays outside the timed pair.
    if (qen::bench::PlansAsked()) {
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("the statement"), [&] { s.Build(head, body); });
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("bare"), [&] { Database::exec(c.orv(), bare); });
    }
    // The bare side also fetches its rows into memory instead of merely executing the statement;
    // using their count keeps the compiler from dropping the read.
    qen::bench::Paired(
        state, [&] { s.Build(head, body); },
        [&] { benchmark::DoNotOptimize(qen::bench::ReadRows(c.orv(), bare).size()); });
    countersOf(state, body, held);
}

// Upper bound for a "<" comparison: 2025-12-31 becomes 2026-01-01 00:00, so a document of the last
// day counts whatever its time. dayOf gives the matching lower bound for ">=".
QVariant dayAfter(const QDate& d) { return QDateTime(d.addDays(1), QTime(0, 0)); }
QVariant dayOf(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// The payment request of the second half-year: its rows of the period's items and of the
// receipts of the period, each set against its bare SELECT in the same order.
void PaymentRequest(benchmark::State& state) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    const QDate from(2025, 7, 1), to(2025, 12, 31);
    const Dialect d = c.ctx().dialect();
    // Has no OPN_ID condition, so items of both kinds count, unlike in the customer request below.
    const Sql items(QStringLiteral("SELECT A.AMTN, A.ARP_NO, A.BIL_NO, A.CUS_NO, A.BIL_DD, A.PAY_DD, A.OPN_ID, A.BIL_ID, A.INV_NO, "
                                   "A.BAT_NO, A.REM, A.SAL_NO, A.DEP, A.CUR_ID, A.AMT, A.AMTN_NET, A.AMT_RCV, A.AMTN_RCV, A.TAX "
                                   "FROM MF_ARP A WHERE A.ARP_ID = '1' AND A.BIL_DD >= ? AND A.BIL_DD < ? "
                                   "AND A.CUS_NO IN (SELECT CUS_NO FROM CUST) ORDER BY A.CUS_NO, A.BIL_DD, A.BIL_NO, A.ARP_NO"),
                    {dayOf(from), dayAfter(to)});
    // Of the customers on file with items in the period; a receipt of the period on an item of
    // the period counts when it is not 0.
    const Sql receipts(QStringLiteral("SELECT ") + d.sum("K.AMTN_CLS") +
                           QStringLiteral(", A.CUS_NO, K.RP_NO, K.RP_DD FROM TC_QEN K JOIN MF_ARP A ON A.ARP_NO = K.ARP_NO "
                                          "WHERE K.RP_ID = '1' AND A.ARP_ID = '1' AND A.BIL_DD < ? AND K.RP_DD >= ? AND K.RP_DD < ? "
                                          "AND (K.AMTN_CLS <> 0 OR A.BIL_DD < ?) AND A.CUS_NO IN (SELECT P.CUS_NO FROM MF_ARP P "
                                          "JOIN CUST U ON U.CUS_NO = P.CUS_NO WHERE P.ARP_ID = '1' AND P.BIL_DD >= ? AND P.BIL_DD < ?) "
                                          "GROUP BY A.CUS_NO, K.RP_NO, K.RP_DD ORDER BY A.CUS_NO, K.RP_DD, K.RP_NO"),
                       {dayAfter(to), dayOf(from), dayAfter(to), dayOf(from), dayOf(from), dayAfter(to)});
    // Declared before the request it is attached to, so it is destroyed after it.
    MExcelPrinter printer;
    MMemTable head, body;
    QenPaymentRequest r(c.ctx());
    r.fromDate = from.toString(QStringLiteral("yyyy/MM/dd")), r.toDate = to.toString(QStringLiteral("yyyy/MM/dd"));
    r.standardDate = r.toDate;
    r.PrepareConditions();
    r.attach(printer);
    // Closes the tables and clears their fields first, so that a repeated run defines them anew
    // and not on top of the previous run's. The head is filled before the body because fillBody
    // reads from it or adds to it.
    const auto fill = [&] {
        head.close(), body.close();
        head.clearFields(), body.clearFields();
        r.defineHead(head), r.defineBody(body);
        head.open(), body.open();
        r.fillHead(head);
        r.fillBody(head, body);
    };
    double held = 0;
    {
        const double before = qen::bench::ResidentKb();
        fill();
        held = (qen::bench::ResidentKb() - before) * 1024.0 / std::max(1, body.recordCount());
        QString why;
        // Two passes over one body: first the item rows, marked by ARP_ID '1', then the receipt
        // rows. The second runs only if the first agrees, so why tells of the first difference.
        const bool same =
            qen::bench::SameRows(body, [](DataSet& x) { return x.asString(QStringLiteral("ARP_ID")) == u"1"; },
                                 qen::bench::ReadRows(c.orv(), items), {{"AMTN", 0, true}, {"ARP_NO", 1}, {"BIL_NO", 2}}, &why) &&
            qen::bench::SameRows(body,
                                 [](DataSet& x) {
                                     // A receipt row has no ARP_ID and carries the receipt's
                                     // number in BIL_NO, which is compared with K.RP_NO at
                                     // position 2. Rows with both fields empty take part in
                                     // neither pass.
                                     return x.asString(QStringLiteral("ARP_ID")).isEmpty() && !x.asString(QStringLiteral("BIL_NO")).isEmpty();
                                 },
                                 qen::bench::ReadRows(c.orv(), receipts), {{"AMTN_C", 0, true}, {"CUS_NO", 1}, {"BIL_NO", 2}}, &why);
        if (!same) {
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
    }
    if (qen::bench::PlansAsked()) {
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("the payment request"), fill);
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("bare"), [&] {
            Database::exec(c.orv(), items);
            Database::exec(c.orv(), receipts);
        });
    }
    // One fill is set against two SELECTs, as the body holds the rows of both.
    qen::bench::Paired(state, fill, [&] {
        benchmark::DoNotOptimize(qen::bench::ReadRows(c.orv(), items).size() + qen::bench::ReadRows(c.orv(), receipts).size());
    });
    countersOf(state, body, held);
}

// The customer payment request of the second half-year in summary mode: its rows of the period's
// items with what was received on them in the period, against the bare SELECT of those items
// with their received sums.
void CustomerRequest(benchmark::State& state) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
    // Here the received sums have a lower date as well. Item 201 is billed 2025-07-21 and its 2.01
    // is received on 2025-09-18, so it shows 2.01. Item 310 is billed 2025-11-07 but its receipt
    // is dated 2026-01-05, so it shows 0. Item 200 is left out for its OPN_ID '1'.
    const QDate from(2025, 7, 1), to(2025, 12, 31);
    const Dialect d = c.ctx().dialect();
    const Sql bare(QStringLiteral("SELECT COALESCE(K.C, 0), A.ARP_NO, A.BIL_NO, A.CUS_NO, A.BIL_DD, A.PAY_DD, A.BAT_NO, A.BIL_ID, "
                                  "A.INV_NO, A.SAL_NO, A.DEP, A.BIL_ITM, A.OPN_ID, A.AMTN_NET, A.TAX, A.REM FROM MF_ARP A "
                                  "LEFT JOIN (SELECT ARP_NO, ") +
                       d.sum("AMTN_CLS") +
                       QStringLiteral(" AS C FROM TC_QEN WHERE RP_ID = '1' AND RP_DD >= ? AND RP_DD < ? GROUP BY ARP_NO) K "
                                      "ON K.ARP_NO = A.ARP_NO WHERE A.ARP_ID = '1' AND A.OPN_ID = '2' AND A.BIL_DD >= ? "
                                      "AND A.BIL_DD < ? AND A.CUS_NO IN (SELECT CUS_NO FROM CUST) "
                                      "ORDER BY A.CUS_NO, A.BIL_DD, A.BIL_NO, A.ARP_NO"),
                   {dayOf(from), dayAfter(to), dayOf(from), dayAfter(to)});
    MMemTable head, body;
    QenCustomerPaymentRequest r(c.ctx());
    r.fromDate = from.toString(QStringLiteral("yyyy/MM/dd")), r.toDate = to.toString(QStringLiteral("yyyy/MM/dd"));
    r.PrepareConditions();
    double held = 0;
    {
        const double before = qen::bench::ResidentKb();
        r.Build(head, body);
        held = (qen::bench::ResidentKb() - before) * 1024.0 / std::max(1, body.recordCount());
        QString why;
        // Rows without a BIL_NO are passed over. An item with nothing received in the period must
        // show 0 in AMTN_Rcv, to match the COALESCE.
        if (!qen::bench::SameRows(body, [](DataSet& x) { return !x.asString(QStringLiteral("BIL_NO")).isEmpty(); },
                                  qen::bench::ReadRows(c.orv(), bare), {{"AMTN_Rcv", 0, true}, {"ARP_NO", 1}, {"BIL_NO", 2}}, &why)) {
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
    }
    if (qen::bench::PlansAsked()) {
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("the customer payment request"), [&] { r.Build(head, body); });
        qen::bench::ShowPlansOf(c.orv(), QStringLiteral("bare"), [&] { Database::exec(c.orv(), bare); });
    }
    qen::bench::Paired(
        state, [&] { r.Build(head, body); }, [&] { benchmark::DoNotOptimize(qen::bench::ReadRows(c.orv(), bare).size()); });
    countersOf(state, body, held);
}

}  // namespace

// The fixed single iteration keeps the library from repeating a report of this size until its
// minimum time is reached. With manual time, the fill, the check and the plans don't enter the
// result.
BENCHMARK(Statement)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PaymentRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CustomerRequest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
