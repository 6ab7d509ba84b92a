// Master-data lookups over a generated product table of 20,000 products:
//  - KeyRecordHistory: distinct products looked up one by one through MSQLTable in key-record
//    mode with its cache and history (as the shared PRDT object does), against a prepared SELECT
//    by key per lookup. Run at 5,000, 10,000 and 20,000 lookups so that the growth shows: the
//    per-lookup time stays flat when the history grows linearly.
//  - BatchNames: the names of distinct products read with BatchLookup, against the same names
//    read one by one with a prepared SELECT.
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>
#include <memory>
#include <random>

#include "BatchLookup.h"
#include "BenchSupport.h"
#include "Database.h"
#include "common/SharedTables.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;

namespace {

constexpr int kProducts = 20000;

// Products as a trading company keeps them: codes by group, names with size and material,
// units and package contents, prices, supplier and index.
void addProducts(test::TestCompany& c, int count) {
    static const char* const groups[] = {"BL", "NT", "WS", "SC", "PN", "HG", "VL", "PP"};
    static const char* const kinds[] = {"六角螺栓", "螺母", "平垫圈", "自攻螺丝", "销钉", "合页", "阀门", "管件"};
    static const char* const materials[] = {"不锈钢", "碳钢", "镀锌", "黄铜", "尼龙"};
    static const char* const units[] = {"个", "只", "套", "件"};
    QRandomGenerator rnd(20240611);
    QSqlDatabase db = c.orv();
    Transaction tx(db);
    QSqlQuery q(db);
    if (!q.prepare("INSERT INTO PRDT (PRD_NO, NAME, SNM, NAME_ENG, IDX1, KND, UT, DFU_UT, PK2_UT, PK2_QTY, PK3_UT, "
                   "PK3_QTY, UPR, UBPR, CST_STD, SUP1, SPC, CHK_BAT, STOP_ID) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
        Database::raise(q.lastError(), q.lastQuery());
    for (int i = 0; i < count; ++i) {
        const int g = int(rnd.bounded(8u));
        const QString size = QStringLiteral("M%1x%2").arg(4 + 2 * int(rnd.bounded(6u))).arg(10 + 5 * int(rnd.bounded(12u)));
        const QString material = QString::fromUtf8(materials[rnd.bounded(5u)]);
        const QString kind = QString::fromUtf8(kinds[g]);
        const int pk2 = std::array{10, 20, 50, 100}[rnd.bounded(4u)];
        const int cents = 5 + int(rnd.bounded(50000u));
        const QVariantList values{
            QStringLiteral("%1%2").arg(QLatin1String(groups[g])).arg(i + 1, 6, 10, QLatin1Char('0')),
            material + kind + u' ' + size,
            kind + size,
            QStringLiteral("%1 %2 item %3").arg(QLatin1String(groups[g]), size).arg(i + 1),
            QStringLiteral("I%1").arg(g + 1),
            QStringLiteral("1"),
            QString::fromUtf8(units[rnd.bounded(4u)]),
            QStringLiteral("1"),
            QStringLiteral("盒"),
            QString::number(pk2),
            QStringLiteral("箱"),
            QString::number(pk2 * 10),
            QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1.%2").arg(cents * 8 / 1000).arg(cents * 8 / 10 % 100, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1.%2").arg(cents * 6 / 1000).arg(cents * 6 / 10 % 100, 2, 10, QLatin1Char('0')),
            QStringLiteral("S%1").arg(1 + int(rnd.bounded(300u)), 4, 10, QLatin1Char('0')),
            QStringLiteral("GB/T %1-%2 %3").arg(5780 + g).arg(2000 + int(rnd.bounded(24u))).arg(material),
            rnd.bounded(10u) == 0 ? QStringLiteral("T") : QStringLiteral("F"),
            QString(),
        };
        for (int v = 0; v < values.size(); ++v) q.bindValue(v, values[v]);
        if (!q.exec()) Database::raise(q.lastError(), q.lastQuery());
    }
    tx.commit();
}

struct Products {
    std::unique_ptr<test::TestCompany> company;
    QStringList codes;  // every product code, shuffled
};

Products& products() {
    static Products p = [] {
        Products made;
        made.company = std::make_unique<test::TestCompany>();
        addProducts(*made.company, kProducts);
        QSqlQuery q = Database::exec(made.company->orv(), Sql("SELECT PRD_NO FROM PRDT"));
        while (q.next()) made.codes << q.value(0).toString();
        std::shuffle(made.codes.begin(), made.codes.end(), std::mt19937(7));
        return made;
    }();
    return p;
}

// One lookup of the baseline: a prepared SELECT of the product's fields by key.
struct PreparedByKey {
    QSqlQuery q;
    PreparedByKey(QSqlDatabase db, const QString& fields) : q(db) {
        q.setForwardOnly(true);
        const QString text = QStringLiteral("SELECT %1 FROM PRDT WHERE PRD_NO = ?").arg(fields);
        if (!q.prepare(text)) Database::raise(q.lastError(), text);
    }
    QString nameOf(const QString& code) {
        q.bindValue(0, code);
        if (!q.exec()) Database::raise(q.lastError(), q.lastQuery());
        QString name;
        if (q.next()) {
            const int columns = q.record().count();
            for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(q.value(c));
            name = q.value(QStringLiteral("NAME")).toString();
        }
        q.finish();
        return name;
    }
};

void KeyRecordHistory(benchmark::State& state) {
    Products& p = products();
    const int lookups = int(state.range(0));
    const QStringList keys = p.codes.mid(0, lookups);
    const QString connection = p.company->ctx().orvDataName();
    PreparedByKey prepared(p.company->orv(), QString::fromLatin1(kPrdtFields));
    qen::bench::Paired(
        state,
        [&] {
            MSQLTable prdt(connection, QStringLiteral("PRDT"), QStringLiteral("PRD_NO"));
            prdt.keyRecordOnly = true;
            prdt.keyRecordCached = true;
            prdt.fieldList = QString::fromLatin1(kPrdtFields);
            prdt.setKeyRecordHistory(true);
            for (const QString& k : keys) {
                if (!prdt.findKey({k})) {
                    state.SkipWithError("a product was not found");
                    return;
                }
                benchmark::DoNotOptimize(prdt.asString(QStringLiteral("NAME")));
            }
        },
        [&] {
            for (const QString& k : keys) benchmark::DoNotOptimize(prepared.nameOf(k));
        },
        lookups);
    state.SetComplexityN(lookups);
}

void BatchNames(benchmark::State& state) {
    Products& p = products();
    const int lookups = int(state.range(0));
    const QStringList keys = p.codes.mid(0, lookups);
    PreparedByKey prepared(p.company->orv(), QStringLiteral("NAME"));
    qen::bench::Paired(
        state,
        [&] {
            BatchLookup names(p.company->orv(), QStringLiteral("PRDT"), QStringLiteral("PRD_NO"), {QStringLiteral("NAME")});
            const QHash<QString, QString> found = names.fetchText(keys);
            if (found.size() != lookups) state.SkipWithError("a product was not found");
        },
        [&] {
            QHash<QString, QString> found;
            for (const QString& k : keys) found.insert(k, prepared.nameOf(k));
            benchmark::DoNotOptimize(found);
        },
        lookups);
}

}  // namespace

// One run each: a quadratic history takes tens of seconds at 20,000 lookups.
BENCHMARK(KeyRecordHistory)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BatchNames)->Arg(200)->Arg(5000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond);
