// Datasets over generated bill lines (bill number, line, product code, date, quantity, price and
// amount as NUMERIC(28,8)), in a table of 100,000 and one of 1,000,000 lines:
//  - OpenTable: MSQLTable opened on the whole table, against a forward-only QSqlQuery reading
//    the same columns; it fails unless the table holds the rows of that read, value for value.
//  - FindKey: random keys found in the opened table (whole-table mode, and key-record mode),
//    against a prepared SELECT by key.
//  - ForwardPass: MQuery::forEachRow over the 1,000,000 lines, against a forward-only QSqlQuery;
//    the resident memory of the pass is reported in MB (peak_rss_mb from VmHWM, reset first).
//  - ParseDate: stored date texts read by parseDateTimeText, against the digits taken by hand
//    into a local QDateTime; fromString_ns is the old way through QDateTime::fromString.
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <memory>
#include <random>

#include "BenchData.h"
#include "BenchSupport.h"
#include "Database.h"
#include "SqlDataSets.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// The order matters beyond the statements: FindKey and ForwardPass read value(6), which is AMT,
// and FindKey's baseline loops over eight columns.
constexpr const char* kColumns = "BL_NO,ITM,PRD_NO,BL_DD,QTY,UP,AMT,REM";

// Every value follows from the line number, so each run gets the same rows. For i = 9 the line is
// item 2 of bill SA0000001, product P11271 (9 * 7919 modulo 20000), dated 2023-01-02 with no time,
// quantity 3.33 at 0.1017, amount 0.34. randomKeys() repeats the bill and item formula and must
// change along with it.
void createLines(test::TestCompany& c, const QString& table, int count) {
    QSqlDatabase db = c.orv();
    c.exec(Sql(QStringLiteral("CREATE TABLE %1 (BL_NO VARCHAR(20) NOT NULL, ITM INTEGER NOT NULL, PRD_NO VARCHAR(30), "
                              "BL_DD TIMESTAMP, QTY NUMERIC(28,8), UP NUMERIC(28,8), AMT NUMERIC(28,8), "
                              "REM VARCHAR(60), PRIMARY KEY (BL_NO, ITM))")
                   .arg(table)));
    Transaction tx(db);
    // The lines are numbered from 0: i = I - 1.
    const qen::bench::BenchRows r(c);
    r.insert(QStringLiteral("%1 (%2)").arg(table, QLatin1String(kColumns)),
             r.code("SA", 7, "(I - 1) / 8") + ", (I - 1) % 8 + 1, " + r.code("P", 5, "((I - 1) * 7919) % 20000") + ", " +
                 r.day("2023-01-01", "((I - 1) / 8) % 730", "CASE WHEN (I - 1) % 5 = 0 THEN (I - 1) % 36000 ELSE 0 END") +
                 ", (((I - 1) * 37) % 100000) / 100.0, (((I - 1) * 113) % 5000000) / 10000.0, "
                 "round((((I - 1) * 37) % 100000) / 100.0 * ((((I - 1) * 113) % 5000000) / 10000.0), 2), 'line ' || (I - 1)",
             count);
    r.analyze({table});
    tx.commit();
}

// The company with its lines, and whether the table of 1,000,000 lines has been added to it.
struct Lines {
    std::unique_ptr<test::TestCompany> company;
    bool big = false;
};

// Built on the first call and shared by the benchmarks after it, which only read the table.
Lines& lines() {
    static Lines l = [] {
        Lines made;
        made.company = std::make_unique<test::TestCompany>();
        createLines(*made.company, QStringLiteral("BENCH_LINE"), 100000);
        return made;
    }();
    return l;
}

// Adds the large table to the same company on first use, so a run without ForwardPass does not pay
// for it. The flag is set only after createLines() has returned, so a failure does not mark the
// table as present.
Lines& bigLines() {
    Lines& l = lines();
    if (!l.big) {
        createLines(*l.company, QStringLiteral("BENCH_LINE_BIG"), 1000000);
        l.big = true;
    }
    return l;
}

// kB of a line of /proc/self/status ("VmRSS", "VmHWM").
double statusKb(const char* name) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // The colon makes the name match in full. A line such as "VmRSS:   2048 kB" is cut after the
    // key, trimmed and split at the space, which gives 2048; an unreadable file or a missing line
    // gives 0.
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
    return 0;
}

void resetPeakRss() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    // On Linux, writing 5 here sets VmHWM back to the present resident size. If the file cannot be
    // opened the earlier peak stays, and the reported figure then covers more than the pass.
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// Reads every value of a statement with a bare forward-only query; the number of rows.
int readForward(QSqlDatabase db, const QString& text) {
    QSqlQuery q(db);
    // Has to be set before exec() to take effect; it lets the driver do without keeping rows for
    // moving backwards.
    q.setForwardOnly(true);
    if (!q.exec(text)) Database::raise(q.lastError(), text);
    const int columns = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c) benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

// Whether the opened table holds the rows of the forward read, value for value (numbers as
// exact decimals, dates as read by the table); the first difference in `why`.
bool sameAsRead(MSQLTable& t, QSqlDatabase db, const QString& text, QString* why) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(text)) Database::raise(q.lastError(), text);
    const QStringList columns = QLatin1String(kColumns).toString().split(u',');
    int row = 0;
    for (; q.next(); ++row) {
        if (row >= t.recordCount()) {
            *why = QStringLiteral("the table has %1 rows, the read more").arg(t.recordCount());
            return false;
        }
        for (int c = 0; c < columns.size(); ++c) {
            // Looked up by name, so the table may hold its fields in another order than the
            // select.
            const int f = t.fieldIndex(columns[c]);
            const QVariant held = t.rowValue(row, f), read = q.value(c);
            bool same;
            // Each type is compared in its own form, because the two sides may hold the same value
            // as different variants: 3.33 and 3.33000000 are equal as decimals but not as texts.
            switch (t.fieldDefs()[f].type) {
            case FieldType::Decimal: same = Decimal::fromVariant(held) == Decimal::fromStored(read); break;
            case FieldType::DateTime:
                // SQLite has no date type of its own, so a date may arrive as text; it then goes
                // through parseDateTimeText before the comparison.
                same = held.toDateTime() ==
                       (read.typeId() == QMetaType::QString ? parseDateTimeText(read.toString()) : read.toDateTime());
                break;
            case FieldType::Integer: same = held.toLongLong() == read.toLongLong(); break;
            default: same = held.toString() == read.toString();
            }
            if (!same) {
                *why = QStringLiteral("row %1, %2: the table holds '%3', the read gives '%4'")
                           .arg(row)
                           .arg(columns[c], held.toString(), read.toString());
                return false;
            }
        }
    }
    if (row != t.recordCount()) {
        *why = QStringLiteral("the table has %1 rows, the read %2").arg(t.recordCount()).arg(row);
        return false;
    }
    return true;
}

void OpenTable(benchmark::State& state) {
    Lines& l = lines();
    const QString connection = l.company->ctx().orvDataName();
    const QString text = QStringLiteral("SELECT %1 FROM BENCH_LINE ORDER BY BL_NO,ITM").arg(QLatin1String(kColumns));
    {
        // The check has its own block, so the compared table is destroyed before the timing starts
        // and does not add to the memory of the timed turns.
        MSQLTable t(connection, QStringLiteral("BENCH_LINE"), QStringLiteral("BL_NO;ITM"));
        t.open();
        QString why;
        if (!sameAsRead(t, l.company->orv(), text, &why)) {
            state.SkipWithError(("the table and the read differ: " + why).toUtf8().constData());
            return;
        }
    }
    qen::bench::Paired(
        state,
        [&] {
            // The table is constructed, opened and destroyed within each timed turn. The expected
            // 100,000 rows and the operation count passed to Paired both have to follow the size
            // given in lines().
            MSQLTable t(connection, QStringLiteral("BENCH_LINE"), QStringLiteral("BL_NO;ITM"));
            t.open();
            if (t.recordCount() != 100000) state.SkipWithError("rows missing");
        },
        [&] { benchmark::DoNotOptimize(readForward(l.company->orv(), text)); }, 100000);
}

// The fixed seed repeats the same keys from run to run. A drawn line n becomes its key as
// createLines() wrote it: n = 9 gives SA0000001 and item 2. Every key therefore exists, and a key
// may be drawn more than once.
QVector<std::pair<QString, int>> randomKeys(int count) {
    std::mt19937 rnd(11);
    std::uniform_int_distribution<int> line(0, 100000 - 1);
    QVector<std::pair<QString, int>> keys;
    for (int i = 0; i < count; ++i) {
        const int n = line(rnd);
        keys.push_back({QStringLiteral("SA%1").arg(n / 8, 7, 10, QLatin1Char('0')), n % 8 + 1});
    }
    return keys;
}

// Runs once for each registered argument: 0 is whole-table mode, 1 key-record mode. Opening the
// table and preparing the select happen before the timing, so only the lookups count, and dividing
// by the number of keys gives the time of one lookup.
void FindKey(benchmark::State& state) {
    Lines& l = lines();
    const bool keyRecordOnly = state.range(0) != 0;
    const QVector<std::pair<QString, int>> keys = randomKeys(10000);
    MSQLTable t(l.company->ctx().orvDataName(), QStringLiteral("BENCH_LINE"), QStringLiteral("BL_NO;ITM"));
    // Set before open(), so that the table is opened in the chosen mode.
    t.keyRecordOnly = keyRecordOnly;
    t.open();
    QSqlQuery q(l.company->orv());
    q.setForwardOnly(true);
    const QString text =
        QStringLiteral("SELECT %1 FROM BENCH_LINE WHERE BL_NO = ? AND ITM = ?").arg(QLatin1String(kColumns));
    if (!q.prepare(text)) Database::raise(q.lastError(), text);
    qen::bench::Paired(
        state,
        [&] {
            for (const auto& [bill, item] : keys) {
                if (!t.findKey({bill, item})) {
                    state.SkipWithError("a line was not found");
                    return;
                }
                // Reading AMT after the find makes the turn include getting a value of the found
                // row, not just its position.
                benchmark::DoNotOptimize(t.value(6));
            }
        },
        [&] {
            for (const auto& [bill, item] : keys) {
                q.bindValue(0, bill);
                q.bindValue(1, item);
                if (!q.exec()) Database::raise(q.lastError(), text);
                if (q.next())
                    for (int c = 0; c < 8; ++c) benchmark::DoNotOptimize(q.value(c));
                // Ends the current result, so the prepared statement is free for the next pair of
                // values.
                q.finish();
            }
        },
        keys.size());
    state.SetLabel(keyRecordOnly ? "key-record mode" : "whole-table mode");
}

// Passes over the large table without an ORDER BY, since both sides only read and count rows.
// `before` and `peak` are set inside the project's side and reported after the loop.
void ForwardPass(benchmark::State& state) {
    Lines& l = bigLines();
    const QString text = QStringLiteral("SELECT %1 FROM BENCH_LINE_BIG").arg(QLatin1String(kColumns));
    double before = 0, peak = 0;
    qen::bench::Paired(
        state,
        [&] {
            before = statusKb("VmRSS");
            // The peak is reset just before the pass and read right after it, ahead of the
            // baseline, so the baseline's memory stays out of the figure. These small reads fall
            // within the timed part.
            resetPeakRss();
            MQuery q(l.company->ctx().orvDataName());
            q.setSql(Sql(text));
            int rows = 0;
            q.forEachRow([&](const DataSet& row) {
                benchmark::DoNotOptimize(row.value(6));
                ++rows;
            });
            peak = statusKb("VmHWM");
            if (rows != 1000000) state.SkipWithError("rows missing");
        },
        [&] { benchmark::DoNotOptimize(readForward(l.company->orv(), text)); }, 1000000);
    state.counters["rss_before_mb"] = before / 1024;
    state.counters["peak_rss_mb"] = peak / 1024;
}

// Seeded, so the texts repeat from run to run. Dates fall from 2023-01-01 to 2024-12-30, and the
// four layouts take turns with 25,000 texts each. Whole seconds are added, so the milliseconds of
// the last layout are always 000.
QStringList dateTexts() {
    QStringList texts;
    std::mt19937 rnd(5);
    const QDateTime start(QDate(2023, 1, 1), QTime(0, 0));
    for (int i = 0; i < 100000; ++i) {
        const QDateTime d = start.addSecs(qint64(rnd() % (730u * 86400u)));
        switch (i % 4) {
        case 0: texts << d.toString(QStringLiteral("yyyy-MM-dd")); break;
        case 1: texts << d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); break;
        case 2: texts << d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); break;
        default: texts << d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); break;
        }
    }
    return texts;
}

// The least a reader of these texts does: the digits by hand into a local QDateTime.
QDateTime byHand(const QString& s) {
    // Reads digits at fixed places and checks nothing, so it suits only the layouts of
    // dateTexts(). The character at place 10 is skipped, which lets a space and a "T" pass alike;
    // length 10 means a date alone, and length 23 means milliseconds are present.
    auto num = [&](int at, int n) { return QStringView(s).mid(at, n).toInt(); };
    const QDate date(num(0, 4), num(5, 2), num(8, 2));
    if (s.size() == 10) return QDateTime(date, QTime(0, 0));
    return QDateTime(date, QTime(num(11, 2), num(14, 2), num(17, 2), s.size() == 23 ? num(20, 3) : 0));
}

void ParseDate(benchmark::State& state) {
    const QStringList texts = dateTexts();
    // The first 1,000 texts hold 250 of each layout, so every layout is checked against the hand
    // reading before any time is taken.
    for (const QString& s : texts.mid(0, 1000))
        if (parseDateTimeText(s) != byHand(s)) {
            state.SkipWithError("a date read differently");
            return;
        }
    qen::bench::Paired(
        state, [&] { for (const QString& s : texts) benchmark::DoNotOptimize(parseDateTimeText(s)); },
        [&] { for (const QString& s : texts) benchmark::DoNotOptimize(byHand(s)); }, texts.size());
    // A single pass over 2,000 texts, averaged per text and kept outside Paired.
    const auto t0 = std::chrono::steady_clock::now();
    static const char* formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                                    "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd"};
    // Formats are tried in order until one fits. The date alone matches only the fifth, the other
    // three layouts the first, second and third, which makes 2.75 attempts a text on average.
    for (const QString& s : texts.mid(0, 2000))
        for (const char* f : formats) {
            const QDateTime d = QDateTime::fromString(s, QString::fromLatin1(f));
            if (d.isValid()) break;
        }
    state.counters["fromString_ns"] =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / 2000;
}

}  // namespace

BENCHMARK(OpenTable)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FindKey)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ForwardPass)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// No fixed iteration count here: the library picks one from the manual time, which is that of
// parseDateTimeText alone.
BENCHMARK(ParseDate)->UseManualTime()->Unit(benchmark::kMillisecond);
