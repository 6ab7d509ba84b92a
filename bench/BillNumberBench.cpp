// Taking bill numbers:
//  - TakeAgainstInsert: TakeNextBillNo of a sales series (freed numbers reused, none waiting)
//    against one bare autocommit INSERT of a prepared statement.
//  - TakeWithManyFreed: the same take on a company whose BILD holds 100,000 freed numbers of other
//    series and months, against the take on a company with an empty BILD.
#include <QSqlError>
#include <QSqlQuery>

#include "BenchSupport.h"
#include "Database.h"
#include "common/BillNumbering.h"
#include "TestCompany.h"

using namespace qen;

namespace {

const QDate kDay(2024, 6, 11);

// A sales series with a six-digit monthly counter that hands freed numbers out again.
void addSeries(test::TestCompany& c) {
    c.exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID) VALUES (?, ?, ?)", {"SA", "SAYMNNNNNN", "Y"}));
}

// Freed numbers as deleted bills leave them: other series, other months of the sales series.
void addFreedOfOtherMasks(test::TestCompany& c, int count) {
    static const char* const series[] = {"PO", "SO", "RP", "PC", "IC", "SA"};
    QSqlDatabase db = c.orv();
    Transaction tx(db);
    QSqlQuery q(db);
    const QString text = QStringLiteral("INSERT INTO BILD (SQNO, USR, DEL_DATE) VALUES (?, ?, ?)");
    if (!q.prepare(text)) Database::raise(q.lastError(), text);
    for (int i = 0; i < count; ++i) {
        const QString s = QString::fromLatin1(series[i % 6]);
        // Months 1..5 of 2024 for the sales series, any month for the others.
        const int month = s == u"SA" ? 1 + (i / 6) % 5 : 1 + (i / 6) % 12;
        const QString no = s + QStringLiteral("4") + QString::number(month, 16).toUpper() +
                           QStringLiteral("%1").arg(i / 6, 6, 10, QChar(u'0'));
        q.bindValue(0, no);
        q.bindValue(1, QStringLiteral("CLERK%1").arg(i % 9));
        q.bindValue(2, QStringLiteral("2024-05-%1 10:00:00").arg(1 + i % 28, 2, 10, QChar(u'0')));
        if (!q.exec()) Database::raise(q.lastError(), text);
    }
    q.finish();
    tx.commit();
}

void TakeAgainstInsert(benchmark::State& state) {
    test::TestCompany c;
    addSeries(c);
    c.exec(Sql("CREATE TABLE T_NOTE (NO VARCHAR(20) NOT NULL, USR VARCHAR(20), PRIMARY KEY (NO))"));
    QSqlDatabase db = c.orv();
    QSqlQuery insert(db);
    const QString text = QStringLiteral("INSERT INTO T_NOTE (NO, USR) VALUES (?, ?)");
    if (!insert.prepare(text)) Database::raise(insert.lastError(), text);
    int n = 0;
    qen::bench::Paired(
        state, [&] { benchmark::DoNotOptimize(TakeNextBillNo(c.ctx(), QStringLiteral("SA"), 1, kDay)); },
        [&] {
            insert.bindValue(0, QStringLiteral("N%1").arg(++n));
            insert.bindValue(1, QStringLiteral("CLERK"));
            if (!insert.exec()) Database::raise(insert.lastError(), text);
        });
}

void TakeWithManyFreed(benchmark::State& state) {
    test::TestCompany full, empty(QStringLiteral("_empty"));
    addSeries(full);
    addSeries(empty);
    addFreedOfOtherMasks(full, 100000);
    qen::bench::Paired(
        state, [&] { benchmark::DoNotOptimize(TakeNextBillNo(full.ctx(), QStringLiteral("SA"), 1, kDay)); },
        [&] { benchmark::DoNotOptimize(TakeNextBillNo(empty.ctx(), QStringLiteral("SA"), 1, kDay)); });
}

}  // namespace

BENCHMARK(TakeAgainstInsert)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(TakeWithManyFreed)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);
