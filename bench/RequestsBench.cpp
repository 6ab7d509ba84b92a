// The receivable statement over 1,000,000 open items (QEN_REQUEST_ITEMS) of 10,000 customers,
// each with one receipt write-off, a tenth of them after the end of the period, against the one
// bare SELECT of the same items in the same order with their received sums up to the end; the
// statement's summary rows are checked equal to it first. Counters: rows of the statement,
// bytes_per_row held by it, peak_rss_mb the process's peak memory.
#include <QSqlQuery>

#include "BareRows.h"
#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "Language.h"
#include "TestCompany.h"
#include "mail/ReceivableStatement.h"

using namespace qen;

namespace {

int itemCount() { return qen::bench::CountFromEnv("QEN_REQUEST_ITEMS", 1000000); }

test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        made->ctx().record.LanguageNo = 2;
        Database::exec(made->sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                        {made->ctx().record.CompNo, made->ctx().record.UserName}));
        const qen::bench::BenchRows r(*made);
        const int n = itemCount();
        r.insert(QStringLiteral("CUST (CUS_NO, OBJ_ID, NAME, SNM)"), r.code("C", 5) + ", '1', 'Customer ' || I, 'C' || I", 10000);
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMT, AMTN, TAX, CLOSE_ID)"),
                 "'1', CASE WHEN I % 20 = 0 THEN '1' ELSE '2' END, " + r.code("A", 8) + ", " + r.code("C", 5, "I % 10000") +
                     ", 'OP', " + r.code("B", 8) + ", " + r.day("2025-01-01", "I % 365") + ", " + r.day("2025-02-01", "I % 365") +
                     ", 0, " + r.randomAmount() + ", 0, 'F'",
                 n);
        r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, RP_DD, AMTN_CLS, AMT_CLS)"),
                 "'1', " + r.code("R", 8) + ", 1, 1, " + r.code("A", 8) + ", '2', " + r.day("2025-03-01", "I % 340") +
                     ", (I % 50000) / 100.0, 0",
                 n);
        r.analyze({"MF_ARP", "TC_QEN", "CUST"});
        return made;
    }();
    return *c;
}

void Statement(benchmark::State& state) {
    test::TestCompany& c = company();
    CompanyContext::setCurrent(&c.ctx());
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
        const double before = qen::bench::ResidentKb();
        s.Build(head, body);
        held = (qen::bench::ResidentKb() - before) * 1024.0 / std::max(1, body.recordCount());
        const QString label = LoadFormResourceStr(c.ctx(), QStringLiteral("QENALB"), 14003);
        QString why;
        if (!qen::bench::SameRows(body, [&](DataSet& r) { return r.asString(QStringLiteral("BIL_NO")) == label; },
                                  qen::bench::ReadRows(c.orv(), bare), {{"AMTN", 0, true}, {"AMTN_RCV", 1, true}}, &why)) {
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
    }
    qen::bench::Paired(
        state, [&] { s.Build(head, body); },
        [&] { benchmark::DoNotOptimize(qen::bench::ReadRows(c.orv(), bare).size()); });
    state.counters["rows"] = body.recordCount();
    state.counters["bytes_per_row"] = held;
    state.counters["items"] = itemCount();
    state.counters["peak_rss_mb"] = qen::bench::PeakRssMb();
}

}  // namespace

BENCHMARK(Statement)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
