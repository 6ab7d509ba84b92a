// Bill lines appended and posted through MSQLTable, 10,000 in one transaction, against the same
// rows written with one prepared INSERT in one transaction.
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include "BenchSupport.h"
#include "Database.h"
#include "Decimal.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// Both sides of the pair write this many rows in a run, and the same number goes to Paired as its
// last argument.
constexpr int kLines = 10000;

struct Line {
    QString prdNo, name, unit;
    Decimal qty, price, amount;
};

// Lines of sales bills: products by group, quantities, prices with two or four decimals.
QVector<Line> makeLines() {
    // A fixed seed gives repeated runs the same lines. Adding, dropping or moving a draw changes
    // every value drawn after it.
    QRandomGenerator rnd(20241215);
    static const char* const units[] = {"PCS", "BOX", "SET", "KG"};
    QVector<Line> lines;
    for (int i = 0; i < kLines; ++i) {
        Line l;
        // A letter from A to H and a number padded to six digits: draws of 2 and 1234 give
        // PC001234.
        l.prdNo = QStringLiteral("P%1%2").arg(QChar(u'A' + int(rnd.bounded(8u)))).arg(rnd.bounded(20000u), 6, 10, QChar(u'0'));
        l.name = QStringLiteral("Hex bolt M%1x%2").arg(4 + 2 * int(rnd.bounded(6u))).arg(10 + 5 * int(rnd.bounded(12u)));
        l.unit = QString::fromLatin1(units[rnd.bounded(4u)]);
        l.qty = Decimal(int(1 + rnd.bounded(500u)));
        // One price in five takes four decimals, the rest two, so raw 12345 is 1.2345 or 123.45.
        l.price = Decimal::fromRaw(5 + rnd.bounded(5000000u), rnd.bounded(5u) == 0 ? 4 : 2);
        // Rounded to cents whatever the price's scale: 3 at 1.2345 is 3.7035, stored as 3.70.
        l.amount = (l.qty * l.price).round(2);
        lines << l;
    }
    return lines;
}

void PostLines(benchmark::State& state) {
    test::TestCompany c;
    c.exec(Sql("CREATE TABLE T_BILL_LINE (BIL_NO VARCHAR(20) NOT NULL, ITM INTEGER NOT NULL, PRD_NO VARCHAR(30), "
               "NAME VARCHAR(80), UT VARCHAR(10), QTY NUMERIC(28,8), UP NUMERIC(28,8), AMT NUMERIC(28,8), "
               "PRIMARY KEY (BIL_NO, ITM))"));
    const QVector<Line> lines = makeLines();
    QSqlDatabase db = c.orv();
    // Shared by both sides and raised before each use, so each run writes under a new bill number.
    // Reusing one would break the primary key, as the rows of earlier runs stay in the table.
    int bill = 0;
    qen::bench::Paired(
        state,
        [&] {
            const QString no = QStringLiteral("SA%1").arg(++bill, 8, 10, QChar(u'0'));
            MSQLTable t(c.ctx().orvDataName(), QStringLiteral("T_BILL_LINE"), QStringLiteral("BIL_NO;ITM"));
            // No row has the new number yet, so the table opens empty however many bills earlier
            // runs left.
            t.filter = Sql("BIL_NO = ?", {no});
            t.open();
            Transaction tx(db);
            for (int i = 0; i < kLines; ++i) {
                const Line& l = lines[i];
                t.append();
                t.setValue(QStringLiteral("BIL_NO"), no);
                t.setValue(QStringLiteral("ITM"), i + 1);
                t.setValue(QStringLiteral("PRD_NO"), l.prdNo);
                t.setValue(QStringLiteral("NAME"), l.name);
                t.setValue(QStringLiteral("UT"), l.unit);
                t.setValue(QStringLiteral("QTY"), l.qty.toVariant());
                t.setValue(QStringLiteral("UP"), l.price.toVariant());
                t.setValue(QStringLiteral("AMT"), l.amount.toVariant());
                t.post();
            }
            tx.commit();
        },
        [&] {
            const QString no = QStringLiteral("SA%1").arg(++bill, 8, 10, QChar(u'0'));
            // Looked up once, outside the loop, as it is the same for every value bound.
            const Engine engine = Database::engineOf(db);
            Transaction tx(db);
            QSqlQuery q(db);
            const QString text = QStringLiteral(
                "INSERT INTO T_BILL_LINE (BIL_NO, ITM, PRD_NO, NAME, UT, QTY, UP, AMT) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            if (!q.prepare(text)) Database::raise(q.lastError(), text);
            for (int i = 0; i < kLines; ++i) {
                const Line& l = lines[i];
                const QVariantList values{no, i + 1, l.prdNo, l.name, l.unit, l.qty.toVariant(), l.price.toVariant(),
                                          l.amount.toVariant()};
                // Binding is by position: the values must keep the order of the column list in the
                // INSERT.
                for (int v = 0; v < values.size(); ++v) q.bindValue(v, Database::bindable(values[v], engine));
                if (!q.exec()) Database::raise(q.lastError(), text);
            }
            // Ends the statement first, so it is no longer active on the connection when the
            // transaction commits.
            q.finish();
            tx.commit();
        },
        kLines);
}

}  // namespace

BENCHMARK(PostLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
