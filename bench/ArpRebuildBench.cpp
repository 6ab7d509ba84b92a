// The rebuild of the open items' received amounts over 1,000,000 items written off by 2,000,000
// approved receipt lines (QEN_REBUILD_ITEMS to change), against the one bare grouped UPDATE of the
// same received amounts and closed marks; the two must leave the same figures.
#include <QSqlQuery>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "TestCompany.h"
#include "balances/ArpRebuild.h"

using namespace qen;

namespace {

const int kItems = qen::bench::CountFromEnv("QEN_REBUILD_ITEMS", 1000000);

test::TestCompany& company() {
    static test::TestCompany* c = [] {
        auto* made = new test::TestCompany;
        const qen::bench::BenchRows r(*made);
        r.insert(QStringLiteral("MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, CUR_ID, AMTN, AMTN_RCV, CLOSE_ID)"),
                 QStringLiteral("'1', '2', %1, %2, 'ER', %1, %3, '', 200, 0, 'F'")
                     .arg(r.code("I", 7), r.code("C", 4, "I % 5000"), r.day("2025-01-01", "I % 365")),
                 kItems);
        // Receipts of every fourth one waiting for approval; two lines each, on items spread over
        // the table, of 100 each (so that most items close).
        r.insert(QStringLiteral("TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN)"),
                 QStringLiteral("'1', %1, 1, %2, %3, CASE WHEN I % 4 = 0 THEN NULL ELSE 'BOSS' END")
                     .arg(r.code("R", 7), r.day("2025-01-01", "I % 365"), r.code("C", 4, "I % 5000")),
                 kItems);
        for (int line = 1; line <= 2; ++line)
            r.insert(QStringLiteral("TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, AMTN_CLS, AMT_CLS)"),
                     QStringLiteral("'1', %1, 1, %2, %3, '', 100, 0")
                         .arg(r.code("R", 7))
                         .arg(line)
                         .arg(r.code("I", 7, QStringLiteral("((CAST(I AS BIGINT) * %1 + %2) % %3) + 1").arg(line == 1 ? 7919 : 104729).arg(line).arg(kItems))),
                     kItems);
        r.analyze({"MF_ARP", "TF_QEN", "TC_QEN"});
        return made;
    }();
    return *c;
}

// The figures both must leave: received total, closed items.
QString figures(test::TestCompany& c) {
    const QVariantList row = Database::firstRow(
        c.orv(), Sql(QStringLiteral("SELECT %1, SUM(CASE WHEN CLOSE_ID = 'T' THEN 1 ELSE 0 END) FROM MF_ARP")
                         .arg(c.ctx().dialect().sum(QStringLiteral("AMTN_RCV")))));
    return row.value(0).toString() + u'/' + row.value(1).toString();
}

void OpenItemRebuild(benchmark::State& state) {
    test::TestCompany& c = company();
    const Sql bare(QStringLiteral(
        "UPDATE MF_ARP SET AMTN_RCV = COALESCE((SELECT SUM(B.AMTN_CLS) FROM TC_QEN B JOIN TF_QEN A ON A.RP_ID = B.RP_ID AND "
        "A.RP_NO = B.RP_NO AND A.ITM = B.ITM WHERE COALESCE(A.CHK_MAN, '') <> '' AND A.RP_ID = MF_ARP.ARP_ID AND "
        "B.ARP_NO = MF_ARP.ARP_NO), 0), CLOSE_ID = CASE WHEN COALESCE((SELECT SUM(B.AMTN_CLS) FROM TC_QEN B JOIN TF_QEN A ON "
        "A.RP_ID = B.RP_ID AND A.RP_NO = B.RP_NO AND A.ITM = B.ITM WHERE COALESCE(A.CHK_MAN, '') <> '' AND "
        "A.RP_ID = MF_ARP.ARP_ID AND B.ARP_NO = MF_ARP.ARP_NO), 0) = AMTN THEN 'T' ELSE 'F' END"));
    QString projectFigures, bareFigures;
    qen::bench::Paired(
        state,
        [&] {
            ArpRebuild r(c.ctx());
            r.quiet = true;
            if (!r.run()) state.SkipWithError(r.lastError().toStdString().c_str());
            projectFigures = figures(c);
        },
        [&] {
            Transaction t(c.orv());
            Database::exec(c.orv(), bare);
            t.commit();
            bareFigures = figures(c);
        });
    if (projectFigures != bareFigures)
        state.SkipWithError(("the rebuild left " + projectFigures + ", the bare update " + bareFigures).toStdString().c_str());
    state.counters["items"] = kItems;
}

}  // namespace

BENCHMARK(OpenItemRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
