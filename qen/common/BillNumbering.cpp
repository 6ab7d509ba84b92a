#include "common/BillNumbering.h"

#include <QSet>
#include <QSqlQuery>

#include <optional>

#include "common/SharedTables.h"

namespace qen {

namespace {

constexpr int kPatternLength = 10;
const char kNumberLetters[] = "ABCEFGHIJKLOPQRSTUVWXZabcdefghijklmnopqrstuvwxyz";

// Where the first run of `letter` starts in `body` and how long it is (at most `longest`).
struct Run {
    int at = -1;
    int length = 0;
};
Run firstRun(const QString& body, QChar letter, int longest) {
    Run r;
    r.at = int(body.indexOf(letter));
    if (r.at < 0) return r;
    for (int n = longest; n >= 1; --n) {
        if (body.indexOf(QString(n, letter)) == r.at) {
            r.length = n;
            break;
        }
    }
    return r;
}

QString defaultPattern(const CompanyContext& ctx, const QString& series) {
    const int n = ctx.record.NumberLetter;
    const QChar letter = n >= 1 && n <= 48 ? QChar::fromLatin1(kNumberLetters[n - 1]) : QChar(u'N');
    return series + QStringLiteral("YMDD") + letter + QStringLiteral("NNN");
}

// PAT of the series; a new series gets its default row first.
QString patternOf(CompanyContext& ctx, const QString& series) {
    MSQLTable& rules = sharedTables(ctx).NumberingRulesTable;
    if (rules.findKey({series})) return rules.asString(QStringLiteral("PAT"));
    QSqlDatabase db = ctx.orvData();
    Database::exec(db, Sql(QStringLiteral("INSERT INTO BILN (BIL_ID, PAT, DEL_ID) VALUES (?, ?, ?) "
                                          "ON CONFLICT (BIL_ID) DO NOTHING"),
                           {series, defaultPattern(ctx, series), QStringLiteral("Y")}));
    // Read back rather than cache: another desk may have added the row first, and our
    // transaction may still be rolled back.
    return Database::scalar(db, Sql(QStringLiteral("SELECT PAT FROM BILN WHERE BIL_ID = ?"), {series})).toString();
}

// Flag 0 looks the series up as the caller spelled it, before any default row is added.
bool reusesFreedNumbers(CompanyContext& ctx, const QString& bilId, int flag) {
    if (flag != 0) return true;
    MSQLTable& rules = sharedTables(ctx).NumberingRulesTable;
    return rules.findKey({bilId}) && rules.asString(QStringLiteral("DEL_ID")) == QLatin1String("Y");
}

qint64 counterLimit(const BillNoMask& m) {
    qint64 limit = 1;
    for (int i = 0; i < m.counterLength; ++i) limit *= 10;
    return limit;
}

QString counted(const BillNoMask& m, qint64 last) {
    const qint64 next = last + 1;
    if (next >= counterLimit(m)) throw BillNumberExhausted(m.series, m.mask);
    return m.withCounter(next);
}

void addCounterRow(QSqlDatabase db, const BillNoMask& m) {
    Database::exec(db, Sql(QStringLiteral("INSERT INTO BILN1 (PAT, SQ) VALUES (?, 0) ON CONFLICT (PAT) DO NOTHING"),
                           {m.mask}));
}

// The freed numbers that start with the literal part of the mask, as a range on the key so that
// the key's index finds them (SQLite compares texts bytewise, the company database on PostgreSQL
// is made with the C collation); the LENGTH and SUBSTR tests keep the answer exact.
Sql recycledFilter(const BillNoMask& m) {
    const int literal = m.hasCounter() ? m.counterStart - 1 : int(m.mask.size());
    const QString prefix = m.mask.left(literal);
    Sql w(QStringLiteral("LENGTH(SQNO) = ? AND SUBSTR(SQNO, 1, ?) = ?"), {int(m.mask.size()), literal, prefix});
    if (prefix.isEmpty()) return w;
    w.add(QStringLiteral(" AND SQNO >= ?"), {prefix});
    const QChar last = prefix.back();
    if (last.unicode() < 0xD7FF) {
        QString past = prefix;
        past.back() = QChar(last.unicode() + 1);
        w.add(QStringLiteral(" AND SQNO < ?"), {past});
    }
    return w;
}

// Freed numbers that can belong to the mask, lowest first; BillNoMask::matches has the last word.
Sql recycledCandidates(const BillNoMask& m) {
    Sql sql(QStringLiteral("SELECT SQNO FROM BILD WHERE "));
    sql.add(recycledFilter(m));
    sql.add(QStringLiteral(" ORDER BY SQNO"));
    return sql;
}

// The condition of a DELETE on BILD that takes the lowest freed number of the mask (the key is
// the subquery's answer, so the engine removes one row by its index).
Sql recycledTake(CompanyContext& ctx, const BillNoMask& m) {
    const bool pg = ctx.dialect().engine() == Engine::PostgreSQL;
    Sql sql(QStringLiteral("SQNO = (SELECT SQNO FROM BILD WHERE "));
    sql.add(recycledFilter(m));
    if (!m.hasCounter())
        sql.add(QStringLiteral(" AND SQNO = ?"), {m.mask});
    else if (pg)
        sql.add(QStringLiteral(" AND SUBSTR(SQNO, ?) ~ '^[0-9]+$'"), {m.counterStart});
    else
        sql.add(QStringLiteral(" AND SUBSTR(SQNO, ?) NOT GLOB '*[^0-9]*'"), {m.counterStart});
    sql.add(QStringLiteral(" ORDER BY SQNO LIMIT 1"));
    // A row another desk is deleting is skipped, not waited for; SQLite's write lock covers all.
    if (pg) sql.add(QStringLiteral(" FOR UPDATE SKIP LOCKED"));
    sql.add(QStringLiteral(")"));
    return sql;
}

// Advances the mask's counter row (made at 1 when missing) unless the counter is at its end, when
// nothing is written; `when`, if given, guards the new row's insert.
Sql counterAdvance(const BillNoMask& m, const QString& when = {}) {
    Sql sql(QStringLiteral("INSERT INTO BILN1 (PAT, SQ) "));
    if (when.isEmpty())
        sql.add(QStringLiteral("VALUES (?, 1)"), {m.mask});
    else
        sql.add(QStringLiteral("SELECT ?, 1 WHERE ") + when, {m.mask});
    sql.add(QStringLiteral(" ON CONFLICT (PAT) DO UPDATE SET SQ = COALESCE(BILN1.SQ, 0) + 1 "
                           "WHERE COALESCE(BILN1.SQ, 0) + 1 < ?"),
            {counterLimit(m)});
    return sql;
}

// The masks of which the transaction found no freed number. On SQLite the first try's write lock
// keeps every other desk from freeing one until the commit, so the transaction does not look
// again; a number it frees itself makes it look again.
struct NoFreedNumbers {
    quint64 serial = 0;
    QSet<QString> masks;
};

NoFreedNumbers& noFreedNumbers(CompanyContext& ctx) {
    NoFreedNumbers& n = ctx.cache<NoFreedNumbers>("BillNumbering.noFreed", [] { return new NoFreedNumbers; });
    const quint64 serial = Transaction::currentSerial(ctx.orvData());
    if (n.serial != serial) n = {serial, {}};
    return n;
}

}  // namespace

BillNumberExhausted::BillNumberExhausted(const QString& series, const QString& mask)
    : DbError(QStringLiteral("The number series %1 is exhausted for %2: widen the counter in its pattern.")
                  .arg(series, mask)),
      series_(series),
      mask_(mask) {}

bool BillNoMask::matches(const QString& no) const {
    if (no.size() != mask.size()) return false;
    for (int i = 0; i < int(mask.size()); ++i) {
        const bool inCounter = hasCounter() && i >= counterStart - 1;
        if (inCounter ? !(no[i] >= u'0' && no[i] <= u'9') : no[i] != mask[i]) return false;
    }
    return true;
}

QString BillNoMask::withCounter(qint64 counter) const {
    if (!hasCounter()) return mask;
    QString no = mask;
    no.replace(counterStart - 1, counterLength, QString::asprintf("%.10lld", counter).right(counterLength));
    return no;
}

BillNoMask FormatBillNoMask(CompanyContext& ctx, const QString& bilId, const QDate& date) {
    BillNoMask m;
    m.series = bilId.toUpper();
    const QString pattern = patternOf(ctx, m.series).left(kPatternLength).leftJustified(kPatternLength, u' ');

    int year = date.year();
    if (ctx.record.CalendarMode == 1) year -= 1911;
    const QString yyyy = QString::asprintf("%.4d", year);
    const int month = date.month(), day = date.day();

    QString body = pattern.mid(2);
    // The counter is read from the pattern: a day letter "N" (the 23rd) is no counter.
    const Run n = firstRun(body, u'N', 8);
    if (n.length > 0) {
        m.counterLength = n.length;
        m.counterStart = kPatternLength + 1 - n.length;
    }
    if (const Run y = firstRun(body, u'Y', 4); y.length > 0) body.replace(y.at, y.length, yyyy.right(y.length));
    if (const Run mo = firstRun(body, u'M', 2); mo.length == 2)
        body.replace(mo.at, 2, QString::asprintf("%.2d", month));
    else if (mo.length == 1)
        body[mo.at] = QString::number(month, 16).toUpper().at(0);
    if (const Run d = firstRun(body, u'D', 2); d.length == 2)
        body.replace(d.at, 2, QString::asprintf("%.2d", day));
    else if (d.length == 1)
        body[d.at] = day < 10 ? QChar(u'0' + day) : QChar(day + 55);

    const QString prefix = body.trimmed().isEmpty() ? QStringLiteral("  ") : pattern.left(2);
    m.mask = prefix + body;
    return m;
}

QString PeekRecycledBillNo(CompanyContext& ctx, const BillNoMask& mask) {
    QSqlQuery q = Database::exec(ctx.orvData(), recycledCandidates(mask));
    while (q.next()) {
        const QString no = q.value(0).toString();
        if (mask.matches(no)) return no;
    }
    return {};
}

QString TakeRecycledBillNo(CompanyContext& ctx, const BillNoMask& mask) {
    // One statement: the lookup and the delete hold the same lock.
    return Database::scalar(ctx.orvData(), Sql(QStringLiteral("DELETE FROM BILD WHERE ")).add(recycledTake(ctx, mask)).add(
                                               QStringLiteral(" RETURNING SQNO")))
        .toString();
}

QString PeekCountedBillNo(CompanyContext& ctx, const BillNoMask& mask) {
    if (!mask.hasCounter()) return mask.mask;
    QSqlDatabase db = ctx.orvData();
    addCounterRow(db, mask);
    const QVariant sq = Database::scalar(db, Sql(QStringLiteral("SELECT SQ FROM BILN1 WHERE PAT = ?"), {mask.mask}));
    return counted(mask, sq.toLongLong());
}

QString TakeCountedBillNo(CompanyContext& ctx, const BillNoMask& mask) {
    if (!mask.hasCounter()) return mask.mask;
    QSqlDatabase db = ctx.orvData();
    if (ctx.dialect().engine() == Engine::SQLite) {
        // SQLite: an upsert with RETURNING builds a result table and a statement journal for the
        // one row; the update by key (returning the counter) is far cheaper, and a missing row is
        // added after it. One write transaction holds both steps, so no other desk comes between them.
        std::optional<Transaction> own;
        if (Transaction::depth(db) == 0) own.emplace(db);
        qint64 sq = 1;
        const QVariant advanced = Database::scalar(
            db, Sql(QStringLiteral("UPDATE BILN1 SET SQ = COALESCE(SQ, 0) + 1 WHERE PAT = ? AND COALESCE(SQ, 0) + 1 < ? "
                                   "RETURNING SQ"),
                    {mask.mask, counterLimit(mask)}));
        if (advanced.isValid())
            sq = advanced.toLongLong();
        else if (Database::exec(db, Sql(QStringLiteral("INSERT INTO BILN1 (PAT, SQ) VALUES (?, 1) ON CONFLICT (PAT) DO "
                                                       "NOTHING"),
                                        {mask.mask}))
                     .numRowsAffected() == 0)
            throw BillNumberExhausted(mask.series, mask.mask);  // the row is there: at its end
        if (own) own->commit();
        return mask.withCounter(sq);
    }
    const QVariant sq = Database::scalar(db, counterAdvance(mask).add(QStringLiteral(" RETURNING SQ")));
    if (sq.isNull()) throw BillNumberExhausted(mask.series, mask.mask);
    return mask.withCounter(sq.toLongLong());
}

QString PeekNextBillNo(CompanyContext& ctx, const QString& bilId, int flag, const QDate& date) {
    if (!date.isValid()) return {};
    const bool reuse = reusesFreedNumbers(ctx, bilId, flag);
    const BillNoMask mask = FormatBillNoMask(ctx, bilId, date);
    QString no;
    if (reuse) no = PeekRecycledBillNo(ctx, mask);
    if (no.isEmpty()) no = PeekCountedBillNo(ctx, mask);
    return no;
}

QString TakeNextBillNo(CompanyContext& ctx, const QString& bilId, int flag, const QDate& date) {
    if (!date.isValid()) return {};
    const bool reuse = reusesFreedNumbers(ctx, bilId, flag);
    const BillNoMask mask = FormatBillNoMask(ctx, bilId, date);
    if (reuse && mask.hasCounter() && ctx.dialect().engine() == Engine::PostgreSQL) {
        // The freed number and, failing that, the counter in one statement (one round trip).
        Sql sql(QStringLiteral("WITH freed AS (DELETE FROM BILD WHERE "));
        sql.add(recycledTake(ctx, mask));
        sql.add(QStringLiteral(" RETURNING SQNO), counted AS ("));
        sql.add(counterAdvance(mask, QStringLiteral("NOT EXISTS (SELECT 1 FROM freed)")));
        sql.add(QStringLiteral(" RETURNING SQ) SELECT (SELECT SQNO FROM freed), (SELECT SQ FROM counted)"));
        const QVariantList row = Database::firstRow(ctx.orvData(), sql);
        if (!row.value(0).isNull()) return row.value(0).toString();
        if (row.value(1).isNull()) throw BillNumberExhausted(mask.series, mask.mask);
        return mask.withCounter(row.value(1).toLongLong());
    }
    // Each step is one statement that locks what it takes; a save's transaction holds both.
    QString no;
    if (reuse) {
        const bool sqliteInTransaction =
            ctx.dialect().engine() == Engine::SQLite && Transaction::currentSerial(ctx.orvData()) != 0;
        NoFreedNumbers* none = sqliteInTransaction ? &noFreedNumbers(ctx) : nullptr;
        if (!none || !none->masks.contains(mask.mask)) {
            no = TakeRecycledBillNo(ctx, mask);
            if (no.isEmpty() && none) none->masks.insert(mask.mask);
        }
    }
    if (no.isEmpty()) no = TakeCountedBillNo(ctx, mask);
    return no;
}

QString RecycleBillNo(CompanyContext& ctx, const QString& no) {
    if (no.isEmpty()) return {};
    QSqlDatabase db = ctx.orvData();
    Transaction tx(db);
    bool stored = false;
    try {
        stored = Database::exec(db, Sql(QStringLiteral("INSERT INTO BILD (SQNO, USR, DEL_DATE) VALUES (?, ?, ?) "
                                                       "ON CONFLICT (SQNO) DO NOTHING"),
                                        {no, ctx.record.UserName, NowToSecond()}))
                     .numRowsAffected() > 0;
    } catch (const DbError&) {
        return QStringLiteral(" ");  // the guard rolls the failed insert back
    }
    tx.commit();
    if (stored && Transaction::currentSerial(db) != 0) noFreedNumbers(ctx).masks.clear();
    return stored ? no : QString();
}

void IncrementAlnumTail(QString& s, int count) {
    for (int i = qMin(count, int(s.size())); i >= 1; --i) {
        const QChar c = s[i - 1];
        if ((c >= u'0' && c <= u'8') || (c >= u'A' && c <= u'Y') || (c >= u'a' && c <= u'y')) {
            s[i - 1] = QChar(c.unicode() + 1);
            return;
        }
        if (c == u' ') {
            s[i - 1] = u'1';
            return;
        }
        if (c == u'9') {
            s[i - 1] = i == 1 ? u'1' : u'0';
            IncrementAlnumTail(s, i - 1);
            return;
        }
    }
}

QString IncrementBillNo(const QString& no) {
    if (no.isEmpty()) return no;
    QString s = u' ' + no;
    IncrementAlnumTail(s, int(s.size()));
    if (s.startsWith(u' ')) {
        s.remove(0, 1);
        while (s.endsWith(u' ')) s.chop(1);
    }
    return s;
}

QDateTime NowToSecond() {
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

}  // namespace qen
