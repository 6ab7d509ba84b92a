#include "Database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>

#include "EngineHandles.h"
#include "Language.h"
#include <QUrlQuery>
#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <cstdlib>
#include <limits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "Decimal.h"

namespace qen {

DbError::DbError(const QString& message, QString nativeCode, QString statement)
    : std::runtime_error(message.toStdString()),
      message_(message),
      nativeCode_(std::move(nativeCode)),
      statement_(std::move(statement)) {}

QString DbError::userText(int language) const {
    auto text = [&](int number) {
        return language < 0 ? LoadFormResourceStr(QStringLiteral("QEN"), number)
                            : LoadFormResourceStr(language, QStringLiteral("QEN"), number);
    };
    if (dynamic_cast<const LockTimeoutError*>(this)) return text(22);
    if (dynamic_cast<const ConflictError*>(this)) return text(26);
    return text(6).arg(message_);
}

// ---------------------------------------------------------------- connection setting

std::optional<ConnectionSetting> ConnectionSetting::parse(const QString& text, QString* error) {
    ConnectionSetting s;
    const QString t = text.trimmed();
    auto fail = [&](const QString& why) -> std::optional<ConnectionSetting> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (t.isEmpty()) return fail(QStringLiteral("No company database is given."));
    if (t.startsWith(QLatin1String("postgresql://")) || t.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(t, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            return fail(QStringLiteral("The PostgreSQL address \"%1\" is not valid: use postgresql://user@host:port/database.")
                            .arg(url.toDisplayString(QUrl::RemovePassword)));
        s.engine = Engine::PostgreSQL;
        s.host = url.host();
        s.port = url.port(5432);
        s.user = url.userName();
        s.password = url.password();
        QString db = url.path();
        if (db.startsWith(u'/')) db.remove(0, 1);
        if (db.isEmpty() || db.contains(u'/'))
            return fail(QStringLiteral("The PostgreSQL address \"%1\" names no company database.")
                            .arg(url.toDisplayString(QUrl::RemovePassword)));
        s.orvDatabase = db;
        const QUrlQuery q(url);
        s.systemDatabase = q.hasQueryItem(QStringLiteral("system")) ? q.queryItemValue(QStringLiteral("system"))
                                                                    : db + QStringLiteral("_system");
        s.templateDatabase = q.hasQueryItem(QStringLiteral("template"))
                                 ? q.queryItemValue(QStringLiteral("template"))
                                 : db + QStringLiteral("_template");
        return s;
    }
    if (t.contains(QLatin1String("://")))
        return fail(QStringLiteral("\"%1\" is neither a folder nor a postgresql:// address.").arg(t));
    s.engine = Engine::SQLite;
    s.folder = QDir::cleanPath(QDir(t).absolutePath());
    return s;
}

QString ConnectionSetting::databaseOf(const QString& alias) const {
    const QString a = alias.toLower();
    if (engine == Engine::SQLite) {
        if (a == u"orvdata") return QDir(folder).filePath(orvFile.isEmpty() ? QStringLiteral("OrvData.db") : orvFile);
        if (a == u"jxxsystem") return QDir(folder).filePath(QStringLiteral("JxxSystem.db"));
        if (a == u"template") return QDir(folder).filePath(QStringLiteral("Template.db"));
        return {};
    }
    if (a == u"orvdata") return orvDatabase;
    if (a == u"jxxsystem") return systemDatabase;
    if (a == u"template") return templateDatabase;
    return {};
}

QString ConnectionSetting::display() const {
    if (engine == Engine::SQLite) return folder;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(orvDatabase);
}

// ---------------------------------------------------------------- exact sum on SQLite

namespace {

// A SQLite value as a decimal: integers exactly, doubles at 15 significant digits, texts parsed
// strictly. False (with *why) for a value that is not a number.
bool readSqliteDecimal(sqlite3_value* v, Decimal* out, QString* why) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        *out = Decimal((long long)sqlite3_value_int64(v));
        return true;
    case SQLITE_FLOAT:
        *out = Decimal::fromDouble(sqlite3_value_double(v));
        return true;
    case SQLITE_TEXT: {
        const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)));
        if (auto d = Decimal::parse(t)) {
            *out = *d;
            return true;
        }
        *why = QStringLiteral("The stored value \"%1\" is not a number.").arg(t);
        return false;
    }
    default:
        *why = QStringLiteral("A stored value is not a number.");
        return false;
    }
}

// The double nearest to the decimal, as strtod reads its text: a mantissa below 2^53 and a power
// of ten up to 10^22 are exact doubles, so one division rounds the exact quotient once.
double nearestDouble(const Decimal& d) {
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr __int128 kExact = __int128(1) << 53;
    const __int128 m = d.mantissa();
    if (m > -kExact && m < kExact && d.scale() >= 0 && d.scale() <= 22) return double((long long)m) / kTens[d.scale()];
    return std::strtod(d.toString().toLatin1().constData(), nullptr);
}

// A decimal handed back to SQLite as a number: an integer when whole, else the nearest double
// (exact at 15 significant digits). False when SQLite cannot hold it exactly.
bool resultSqliteDecimal(sqlite3_context* ctx, const Decimal& d) {
    if (d.scale() == 0 && d.mantissa() >= std::numeric_limits<long long>::min() &&
        d.mantissa() <= std::numeric_limits<long long>::max() && d.significantDigits() <= Database::kSqliteDigits) {
        sqlite3_result_int64(ctx, (sqlite3_int64)d.mantissa());
        return true;
    }
    if (d.significantDigits() > Database::kSqliteDigits) return false;
    sqlite3_result_double(ctx, nearestDouble(d));
    return true;
}

// The aggregate's state lives in memory SQLite aligns to 8 bytes only: copy it in and out.
struct SumState {
    bool any;
    bool failed;
    __int128 m;
    int scale;
};

constexpr long long kPow10[] = {1LL,
                                10LL,
                                100LL,
                                1000LL,
                                10000LL,
                                100000LL,
                                1000000LL,
                                10000000LL,
                                100000000LL,
                                1000000000LL,
                                10000000000LL,
                                100000000000LL,
                                1000000000000LL,
                                10000000000000LL,
                                100000000000000LL,
                                1000000000000000LL,
                                10000000000000000LL,
                                100000000000000000LL,
                                1000000000000000000LL};

// A double as Decimal::fromDouble reads it, without formatting it, for the usual amounts: when
// v * 10^k rounds to a whole number n below 10^15, v lies within 2^-53 (relative) of n * 10^-k,
// which has at most 15 significant digits, so n * 10^-k is v at 15 significant digits.
bool scaledDouble(double v, long long* n, int* k) {
    if (!(std::fabs(v) < 1e15)) return false;
    for (int i = 0; i <= 9; ++i) {
        const double x = v * double(kPow10[i]);
        if (!(std::fabs(x) < 1e15)) return false;
        if (std::trunc(x) == x) {
            *n = (long long)x;
            *k = i;
            return true;
        }
    }
    return false;
}

// Adds n * 10^-k to the sum; false (nothing changed) when the mantissa would overflow, so that the
// caller adds through Decimal instead.
bool addExact(SumState& st, __int128 n, int k) {
    __int128 a = st.any ? st.m : 0;
    int s = st.any ? st.scale : 0;
    if (k > s) {
        if (__builtin_mul_overflow(a, (__int128)kPow10[k - s], &a)) return false;
        s = k;
    } else if (k < s && __builtin_mul_overflow(n, (__int128)kPow10[s - k], &n)) {
        return false;
    }
    if (__builtin_add_overflow(a, n, &a)) return false;
    st.any = true;
    st.m = a;
    st.scale = s;
    return true;
}

SumState loadState(void* p) {
    SumState s;
    std::memcpy(&s, p, sizeof s);
    return s;
}

void dsumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    void* p = sqlite3_aggregate_context(ctx, sizeof(SumState));
    if (!p) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    SumState st = loadState(p);
    if (st.failed) return;
    // Integers and the usual doubles are added without a Decimal; anything else goes the long way.
    bool added = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
        added = addExact(st, sqlite3_value_int64(argv[0]), 0);
        break;
    case SQLITE_FLOAT: {
        long long n;
        int k;
        added = scaledDouble(sqlite3_value_double(argv[0]), &n, &k) && addExact(st, n, k);
        break;
    }
    default:
        break;
    }
    if (added) {
        std::memcpy(p, &st, sizeof st);
        return;
    }
    Decimal acc = st.any ? Decimal::fromRaw(st.m, st.scale) : Decimal();
    QString why;
    Decimal v;
    try {
        if (!readSqliteDecimal(argv[0], &v, &why)) {
            st.failed = true;
            std::memcpy(p, &st, sizeof st);
            const QByteArray w = why.toUtf8();
            sqlite3_result_error(ctx, w.constData(), w.size());
            return;
        }
        acc += v;
    } catch (const std::exception& e) {
        st.failed = true;
        std::memcpy(p, &st, sizeof st);
        sqlite3_result_error(ctx, e.what(), -1);
        return;
    }
    st.any = true;
    st.m = acc.mantissa();
    st.scale = acc.scale();
    std::memcpy(p, &st, sizeof st);
}

void dsumFinal(sqlite3_context* ctx) {
    void* p = sqlite3_aggregate_context(ctx, 0);
    if (!p) {
        sqlite3_result_null(ctx);
        return;
    }
    const SumState st = loadState(p);
    if (st.failed) {
        sqlite3_result_error(ctx, "The sum could not be formed.", -1);
        return;
    }
    if (!st.any) {
        sqlite3_result_null(ctx);
        return;
    }
    // Zeros after the point that the exact additions left are not digits of the sum.
    __int128 m = st.m;
    int scale = st.scale;
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    const Decimal sum = Decimal::fromRaw(m, scale);
    if (!resultSqliteDecimal(ctx, sum)) {
        const QByteArray w = QStringLiteral("The sum %1 has more than %2 significant digits, more than the company "
                                            "database on this engine keeps exactly.")
                                 .arg(sum.toString())
                                 .arg(Database::kSqliteDigits)
                                 .toUtf8();
        sqlite3_result_error(ctx, w.constData(), w.size());
    }
}

// QEN_ROUND(x, places): half away from zero on the decimal value, not on the binary double.
void roundFunc(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    Decimal v;
    QString why;
    const int places = sqlite3_value_int(argv[1]);
    // No exception may cross SQLite's C frames.
    try {
        if (!readSqliteDecimal(argv[0], &v, &why)) {
            const QByteArray w = why.toUtf8();
            sqlite3_result_error(ctx, w.constData(), w.size());
            return;
        }
        if (!resultSqliteDecimal(ctx, v.round(places))) sqlite3_result_error(ctx, "The rounded value is too long.", -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// The exact additions' sum without the zeros after the point they left, which are no digits of it.
Decimal trimmedSum(const SumState& st) {
    __int128 m = st.m;
    int scale = st.scale;
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    return Decimal::fromRaw(m, scale);
}

void resultTotal(sqlite3_context* ctx, const Decimal& r) {
    if (resultSqliteDecimal(ctx, r)) return;
    const QByteArray w = QStringLiteral("The total %1 has more than %2 significant digits, more than the company "
                                        "database on this engine keeps exactly.")
                             .arg(r.toString())
                             .arg(Database::kSqliteDigits)
                             .toUtf8();
    sqlite3_result_error(ctx, w.constData(), w.size());
}

// QEN_DADD(a, b) and QEN_DSUB(a, b): a + b and a - b on the decimal values, NULL when either is
// NULL (as + and - are). Stored running totals are kept with these, never with binary doubles.
void exactAddOrSubtract(sqlite3_context* ctx, sqlite3_value** argv, bool subtract) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        // The usual amounts are added without a Decimal, as the exact sum does.
        SumState st{false, false, 0, 0};
        bool fast = true;
        for (int i = 0; i < 2 && fast; ++i) {
            long long n = 0;
            int k = 0;
            if (sqlite3_value_type(argv[i]) == SQLITE_INTEGER)
                n = sqlite3_value_int64(argv[i]);
            else if (sqlite3_value_type(argv[i]) != SQLITE_FLOAT || !scaledDouble(sqlite3_value_double(argv[i]), &n, &k))
                fast = false;
            if (fast) fast = n != std::numeric_limits<long long>::min() && addExact(st, (i == 1 && subtract) ? -n : n, k);
        }
        Decimal r;
        if (fast) {
            r = trimmedSum(st);
        } else {
            Decimal a, b;
            QString why;
            if (!readSqliteDecimal(argv[0], &a, &why) || !readSqliteDecimal(argv[1], &b, &why)) {
                const QByteArray w = why.toUtf8();
                sqlite3_result_error(ctx, w.constData(), w.size());
                return;
            }
            r = subtract ? a - b : a + b;
        }
        resultTotal(ctx, r);
    } catch (const std::exception& e) {  // no exception may cross SQLite's C frames
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

void addFunc(sqlite3_context* ctx, int, sqlite3_value** argv) { exactAddOrSubtract(ctx, argv, false); }
void subtractFunc(sqlite3_context* ctx, int, sqlite3_value** argv) { exactAddOrSubtract(ctx, argv, true); }

// QEN_DTOTAL(a, b, ...): the exact sum of the decimal values, a NULL counting 0.
void totalFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        SumState st{false, false, 0, 0};
        std::optional<Decimal> slow;  // once a value needs a Decimal, the rest are added to it
        for (int i = 0; i < argc; ++i) {
            const int type = sqlite3_value_type(argv[i]);
            if (type == SQLITE_NULL) continue;
            if (!slow) {
                long long n = 0;
                int k = 0;
                bool fast = false;
                if (type == SQLITE_INTEGER) {
                    n = sqlite3_value_int64(argv[i]);
                    fast = true;
                } else if (type == SQLITE_FLOAT) {
                    fast = scaledDouble(sqlite3_value_double(argv[i]), &n, &k);
                }
                if (fast && n != std::numeric_limits<long long>::min() && addExact(st, n, k)) continue;
                slow = st.any ? Decimal::fromRaw(st.m, st.scale) : Decimal();
            }
            Decimal v;
            QString why;
            if (!readSqliteDecimal(argv[i], &v, &why)) {
                const QByteArray w = why.toUtf8();
                sqlite3_result_error(ctx, w.constData(), w.size());
                return;
            }
            *slow += v;
        }
        Decimal r;
        if (slow) {
            r = *slow;
        } else if (st.any) {
            r = trimmedSum(st);
        }
        resultTotal(ctx, r);
    } catch (const std::exception& e) {  // no exception may cross SQLite's C frames
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

// Each statement's engine buffers (SQLite's statement journals and result tables, the rows of a
// PostgreSQL result) are freed at its end; with glibc's default the heap's top is then given back
// to the system and taken again by the next statement. Keeping a few megabytes spares those calls
// and the page faults of the fresh pages.
//
// Without TZ, glibc stats /etc/localtime at every local-time conversion (each date a driver
// reads); naming that same file in TZ makes it read the zone once.
void tuneProcess() {
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_TRIM_THRESHOLD, 32 << 20);
        mallopt(M_TOP_PAD, 4 << 20);
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime"))) {
            qputenv("TZ", ":/etc/localtime");
            tzset();
        }
    });
}

void prepareSqlite(QSqlDatabase& db) {
    tuneProcess();
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA case_sensitive_like=ON"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    if (sqlite3* h = sqliteHandle(db)) {
        sqlite3_create_function_v2(h, "QEN_DSUM", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, dsumStep,
                                   dsumFinal, nullptr);
        sqlite3_create_function_v2(h, "QEN_ROUND", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, roundFunc, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(h, "QEN_DADD", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, addFunc, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(h, "QEN_DTOTAL", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, totalFunc, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(h, "QEN_DSUB", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, subtractFunc, nullptr,
                                   nullptr, nullptr);
    }
}

void preparePostgres(QSqlDatabase& db) {
    tuneProcess();
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
    // A wait for another desk ends with a clear message instead of hanging the window.
    q.exec(QStringLiteral("SET lock_timeout = '15s'"));
    q.exec(QStringLiteral("SET statement_timeout = '10min'"));
    // Compiling a report's wide sums and conditions costs seconds more than running them.
    q.exec(QStringLiteral("SET jit = off"));
}

PGconn* pgHandle(const QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "pg_conn*") == 0) return *static_cast<PGconn* const*>(v.data());
    return nullptr;
}

bool isLockTimeout(Engine engine, const QString& code) {
    if (engine == Engine::PostgreSQL) return code == QLatin1String("55P03") || code == QLatin1String("57014");
    bool ok = false;
    const int c = code.toInt(&ok) & 0xff;
    return ok && (c == SQLITE_BUSY || c == SQLITE_LOCKED);
}

}  // namespace

// ---------------------------------------------------------------- transaction registry

// The open guards of each connection, innermost last, and the outcome of recent transactions.
// Connections belong to one thread each, but the tables are shared, so access is locked.
struct TransactionRegistry {
    QMutex lock;
    QHash<QString, std::vector<Transaction*>> stacks;
    QHash<quint64, bool> outcomes;  // serial -> committed
    quint64 lastSerial = 0;

    static TransactionRegistry& get() {
        static TransactionRegistry r;
        return r;
    }
    void record(quint64 serial, bool committed) {
        outcomes.insert(serial, committed);
        if (outcomes.size() > 4096) {
            for (auto it = outcomes.begin(); it != outcomes.end();)
                it = it.key() + 2048 < lastSerial ? outcomes.erase(it) : std::next(it);
        }
    }
    // Guards of a connection that no longer has a transaction (reconnected, or ended by the
    // engine) are finished without touching the connection.
    void dropStale(const QString& name) {
        auto it = stacks.find(name);
        if (it == stacks.end()) return;
        for (Transaction* t : *it) {
            t->done_ = true;
            if (t->level_ == 1) record(t->serial_, false);
        }
        stacks.erase(it);
    }
};

// ---------------------------------------------------------------- prepared statements

// Prepared statements of each connection by their text, at most kLimit, the least recently used
// going first. Rows that scalar() reads itself and writes (which hand their caller no rows) are
// run again at once. A statement whose rows exec() gives its caller is lent to one caller at a
// time (under a key of its own): while one caller still reads it, another gets a statement
// prepared afresh.
struct StatementCache {
    static constexpr int kLimit = 256;
    using LentFlag = std::shared_ptr<std::atomic<bool>>;
    struct Entry {
        QSqlQuery query;
        quint64 used = 0;
        bool plainWrite = false;  // an INSERT, UPDATE or DELETE without RETURNING
        LentFlag lent;            // set while a caller reads the rows (lent statements only)
    };
    struct Kept {
        QSqlQuery query;
        bool plainWrite;
        LentFlag lent;
    };
    QMutex lock;
    QHash<QString, QHash<QString, Entry>> byConnection;
    quint64 clock = 0;

    static StatementCache& get() {
        // Never destroyed: queries must not outlive their drivers at exit.
        static StatementCache* c = new StatementCache;
        return *c;
    }
    // The prepared query of `text` on the connection, if one is kept.
    std::optional<Kept> find(const QSqlDatabase& db, const QString& text) {
        QMutexLocker l(&lock);
        QHash<QString, Entry>& entries = byConnection[db.connectionName()];
        auto it = entries.find(text);
        if (it == entries.end()) return std::nullopt;
        it->used = ++clock;
        return Kept{it->query, it->plainWrite, it->lent};
    }
    // Keeps a query prepared (before it is shared: QSqlQuery::prepare detaches a shared query).
    void keep(const QSqlDatabase& db, const QString& text, const QSqlQuery& q, bool plainWrite,
              LentFlag lent = {}) {
        QMutexLocker l(&lock);
        QHash<QString, Entry>& entries = byConnection[db.connectionName()];
        if (entries.size() >= kLimit) {
            auto oldest = entries.begin();
            for (auto e = entries.begin(); e != entries.end(); ++e)
                if (e->used < oldest->used) oldest = e;
            entries.erase(oldest);
        }
        Entry& e = entries[text];
        e.query = q;
        e.used = ++clock;
        e.plainWrite = plainWrite;
        e.lent = std::move(lent);
    }
    void forget(const QString& connectionName, const QString& text) {
        QSqlQuery gone;  // finished outside the lock
        QMutexLocker l(&lock);
        auto c = byConnection.find(connectionName);
        if (c == byConnection.end()) return;
        auto it = c->find(text);
        if (it == c->end()) return;
        gone = std::move(it->query);
        c->erase(it);
    }
    void drop(const QString& connectionName) {
        QHash<QString, Entry> gone;
        {
            QMutexLocker l(&lock);
            gone = byConnection.take(connectionName);
        }
    }
};

// ---------------------------------------------------------------- dialect

QString Dialect::sum(const QString& expr) const {
    return engine_ == Engine::SQLite ? QStringLiteral("QEN_DSUM(%1)").arg(expr) : QStringLiteral("SUM(%1)").arg(expr);
}

QString Dialect::plus(const QString& a, const QString& b) const {
    return engine_ == Engine::SQLite ? QStringLiteral("QEN_DADD(%1, %2)").arg(a, b) : QStringLiteral("(%1 + %2)").arg(a, b);
}

QString Dialect::minus(const QString& a, const QString& b) const {
    return engine_ == Engine::SQLite ? QStringLiteral("QEN_DSUB(%1, %2)").arg(a, b) : QStringLiteral("(%1 - %2)").arg(a, b);
}

QString Dialect::dropTempTableIfExists(const QString& name) const {
    return QStringLiteral("DROP TABLE IF EXISTS ") + name;
}

QString Dialect::year(const QString& e) const {
    return engine_ == Engine::SQLite ? QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)").arg(e)
                                     : QStringLiteral("CAST(EXTRACT(YEAR FROM %1) AS INTEGER)").arg(e);
}

QString Dialect::month(const QString& e) const {
    return engine_ == Engine::SQLite ? QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(e)
                                     : QStringLiteral("CAST(EXTRACT(MONTH FROM %1) AS INTEGER)").arg(e);
}

QString Dialect::day(const QString& e) const {
    return engine_ == Engine::SQLite ? QStringLiteral("CAST(strftime('%d', %1) AS INTEGER)").arg(e)
                                     : QStringLiteral("CAST(EXTRACT(DAY FROM %1) AS INTEGER)").arg(e);
}

QString Dialect::addDays(const QString& e, const QString& days) const {
    return engine_ == Engine::SQLite ? QStringLiteral("datetime(%1, (%2) || ' days')").arg(e, days)
                                     : QStringLiteral("(%1 + (%2) * INTERVAL '1 day')").arg(e, days);
}

QString Dialect::dateOnly(const QString& e) const {
    return engine_ == Engine::SQLite ? QStringLiteral("datetime(date(%1))").arg(e)
                                     : QStringLiteral("date_trunc('day', %1)").arg(e);
}

QString Dialect::castText(const QString& e) const {
    return engine_ == Engine::SQLite ? QStringLiteral("CAST(%1 AS TEXT)").arg(e)
                                     : QStringLiteral("CAST(%1 AS VARCHAR)").arg(e);
}

QString Dialect::unindexed(const QString& column) const {
    return engine_ == Engine::SQLite ? QStringLiteral("+") + column : column;
}

QString Dialect::castDecimal(const QString& e) const { return QStringLiteral("CAST(%1 AS NUMERIC(28,8))").arg(e); }

QString Dialect::round(const QString& e, int places) const {
    return engine_ == Engine::SQLite ? QStringLiteral("QEN_ROUND(%1, %2)").arg(e).arg(places)
                                     : QStringLiteral("ROUND(CAST(%1 AS NUMERIC), %2)").arg(e).arg(places);
}

QString Dialect::isZero(const QString& e, int places) const { return QStringLiteral("(%1 = 0)").arg(round(e, places)); }

bool Dialect::tableExists(QSqlDatabase db, const QString& table) const {
    const Sql sql = engine_ == Engine::SQLite
                        ? Sql(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND upper(name)=upper(?)"),
                              {table})
                        : Sql(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE "
                                             "table_schema = current_schema() AND upper(table_name)=upper(?)"),
                              {table});
    return Database::scalar(db, sql).isValid();
}

// ---------------------------------------------------------------- database

QSqlDatabase Database::open(const ConnectionSetting& s, const QString& alias, const QString& name, bool create) {
    if (QSqlDatabase::contains(name)) close(name);
    StatementCache::get().drop(name);
    const QString dbName = s.databaseOf(alias);
    if (dbName.isEmpty()) throw DbError(QStringLiteral("Unknown database alias \"%1\".").arg(alias));
    if (s.engine == Engine::SQLite) {
        const QFileInfo dir(s.folder);
        if (!dir.exists() || !dir.isDir()) {
            if (!create)
                throw DbError(QStringLiteral("The company folder \"%1\" does not exist.").arg(s.folder));
            if (!QDir().mkpath(s.folder))
                throw DbError(QStringLiteral("The company folder \"%1\" cannot be created.").arg(s.folder));
        }
        if (!create && !QFileInfo::exists(dbName))
            throw DbError(QStringLiteral("The database file \"%1\" is missing.").arg(dbName));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbName);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!db.open()) {
            const QString why = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DbError(QStringLiteral("The database file \"%1\" cannot be opened: %2").arg(dbName, why));
        }
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            const QString why = probe.lastError().text();
            probe = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DbError(QStringLiteral("The database file \"%1\" is damaged or not a database: %2").arg(dbName, why));
        }
        probe = QSqlQuery();
        prepareSqlite(db);
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setUserName(s.user);
    db.setPassword(s.password);
    db.setDatabaseName(dbName);
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        const QString why = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("The PostgreSQL database \"%1\" on %2:%3 cannot be opened: %4")
                          .arg(dbName, s.host)
                          .arg(s.port)
                          .arg(why.trimmed()));
    }
    preparePostgres(db);
    return db;
}

void Database::dropStatementCache(const QSqlDatabase& db) { StatementCache::get().drop(db.connectionName()); }

void Database::prepareConnection(QSqlDatabase& db) {
    dropStatementCache(db);
    {
        QMutexLocker lock(&TransactionRegistry::get().lock);
        TransactionRegistry::get().dropStale(db.connectionName());
    }
    if (engineOf(db) == Engine::SQLite)
        prepareSqlite(db);
    else
        preparePostgres(db);
}

void Database::close(const QString& name) {
    if (!QSqlDatabase::contains(name)) return;
    StatementCache::get().drop(name);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) db.close();
    }
    {
        QMutexLocker lock(&TransactionRegistry::get().lock);
        TransactionRegistry::get().dropStale(name);
    }
    QSqlDatabase::removeDatabase(name);
}

Engine Database::engineOf(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite;
}

namespace {

[[noreturn]] void throwPrecision(const Decimal& d, const QString& field) {
    const QString what = field.isEmpty() ? QStringLiteral("The value %1").arg(d.toString())
                                         : QStringLiteral("The value %1 of the field %2").arg(d.toString(), field);
    throw PrecisionError(QStringLiteral("%1 has more than %2 significant digits, more than the company database on "
                                        "this engine keeps exactly; it was not stored.")
                             .arg(what)
                             .arg(Database::kSqliteDigits));
}

}  // namespace

QVariant Database::bindable(const QVariant& v, Engine engine) { return bindable(v, engine, QString()); }

QVariant Database::bindable(const QVariant& v, Engine engine, const QString& field) {
    if (!v.isValid()) return QVariant(QMetaType::fromType<QString>());
    if (v.userType() == qMetaTypeId<Decimal>()) {
        const Decimal& d = *static_cast<const Decimal*>(v.constData());
        if (engine == Engine::PostgreSQL) return d.toString();
        if (d.significantDigits() > kSqliteDigits) throwPrecision(d, field);
        if (d.scale() == 0 && d.mantissa() >= std::numeric_limits<long long>::min() &&
            d.mantissa() <= std::numeric_limits<long long>::max())
            return QVariant(qlonglong(d.mantissa()));
        return nearestDouble(d);
    }
    switch (v.typeId()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")))
                           : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                           : QVariant(QMetaType::fromType<QString>());
    }
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

void Database::checkPrecision(const QVariant& v, Engine engine, const QString& field) {
    if (engine != Engine::SQLite || v.userType() != qMetaTypeId<Decimal>()) return;
    const Decimal d = v.value<Decimal>();
    if (d.significantDigits() > kSqliteDigits) throwPrecision(d, field);
}

bool Database::inTransaction(const QSqlDatabase& db) {
    if (!db.isOpen()) return false;
    if (engineOf(db) == Engine::SQLite) {
        if (sqlite3* h = sqliteHandle(db)) return sqlite3_get_autocommit(h) == 0;
    } else if (PGconn* c = pgHandle(db)) {
        return PQtransactionStatus(c) != PQTRANS_IDLE && PQtransactionStatus(c) != PQTRANS_UNKNOWN;
    }
    QMutexLocker lock(&TransactionRegistry::get().lock);
    return !TransactionRegistry::get().stacks.value(db.connectionName()).empty();
}

void Database::raise(const QSqlError& err, const QString& statement) {
    const QString code = err.nativeErrorCode();
    QString text = err.databaseText().trimmed();
    if (text.isEmpty()) text = err.text().trimmed();
    const bool pgDuplicate = code == QLatin1String("23505");
    // SQLite: extended codes 1555 (primary key) and 2067 (unique); Qt may report the primary code 19.
    const bool liteDuplicate = code == QLatin1String("1555") || code == QLatin1String("2067") ||
                               (code == QLatin1String("19") && text.contains(QLatin1String("UNIQUE constraint")));
    if (pgDuplicate || liteDuplicate) throw DuplicateKeyError(text, code, statement);
    // PostgreSQL's SQLSTATEs are five letters and digits; SQLite's codes are numbers.
    bool numeric = false;
    code.toInt(&numeric);
    if (isLockTimeout(numeric ? Engine::SQLite : Engine::PostgreSQL, code)) throw LockTimeoutError(text, code, statement);
    if (!numeric && (code == QLatin1String("40P01") || code == QLatin1String("40001")))
        throw ConflictError(text, code, statement);
    throw DbError(text, code, statement);
}

namespace {

[[noreturn]] void raiseFor(const QSqlDatabase& db, const QSqlQuery& q, const QString& statement) {
    if (Database::engineOf(db) == Engine::SQLite) {
        if (sqlite3* h = sqliteHandle(db)) {
            const int ext = sqlite3_extended_errcode(h);
            if (ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE)
                throw DuplicateKeyError(q.lastError().databaseText(), QString::number(ext), statement);
            if ((ext & 0xff) == SQLITE_BUSY || (ext & 0xff) == SQLITE_LOCKED)
                throw LockTimeoutError(q.lastError().databaseText(), QString::number(ext), statement);
        }
    }
    Database::raise(q.lastError(), statement);
}

}  // namespace

namespace {

bool startsWithWord(const QString& text, QLatin1StringView word) {
    const QStringView t = QStringView(text).trimmed();
    return t.startsWith(word, Qt::CaseInsensitive) && (t.size() == word.size() || !t[word.size()].isLetterOrNumber());
}

bool changesSchema(const QString& text) {
    return startsWithWord(text, QLatin1StringView("CREATE")) || startsWithWord(text, QLatin1StringView("ALTER")) ||
           startsWithWord(text, QLatin1StringView("DROP"));
}

// A write whose result holds no rows for its caller to read later.
bool isPlainWrite(const QString& text) {
    if (!startsWithWord(text, QLatin1StringView("INSERT")) && !startsWithWord(text, QLatin1StringView("UPDATE")) &&
        !startsWithWord(text, QLatin1StringView("DELETE")))
        return false;
    return !text.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
}

// Runs a kept write on SQLite with the values bound straight into its statement: Qt's binding by
// position makes a placeholder name for every value, which costs about as much as the insert
// itself. The query must have run through Qt once (numRowsAffected() answers only for an active
// query; it asks the connection, so it shows this run). False, with nothing run, when a value is
// of a type bound only through Qt.
bool runSqliteWrite(QSqlQuery& q, const QString& text, const QVariantList& values) {
    if (!q.isActive()) return false;
    sqlite3_stmt* stmt = sqliteStatementOf(q);
    if (!stmt || sqlite3_bind_parameter_count(stmt) != values.size()) return false;
    for (const QVariant& v : values) {
        switch (v.typeId()) {
        case QMetaType::QString:
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Double:
            break;
        default:
            if (!v.isNull()) return false;
        }
    }
    sqlite3_reset(stmt);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        int rc;
        // A null text is NULL, as Qt binds it (and as the statement's first run through Qt wrote it).
        if (v.isNull() || (v.typeId() == QMetaType::QString && static_cast<const QString*>(v.constData())->isNull())) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::QString) {
            const QString& t = *static_cast<const QString*>(v.constData());
            rc = sqlite3_bind_text16(stmt, i + 1, t.utf16(), int(t.size()) * 2, SQLITE_STATIC);
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(stmt, i + 1, *static_cast<const double*>(v.constData()));
        } else {
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        }
        if (rc != SQLITE_OK) {
            sqlite3_clear_bindings(stmt);
            return false;
        }
    }
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return true;
    }
    sqlite3* conn = sqlite3_db_handle(stmt);
    const int ext = sqlite3_extended_errcode(conn);
    const QString message = QString::fromUtf8(sqlite3_errmsg(conn));
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE)
        throw DuplicateKeyError(message, QString::number(ext), text);
    if ((ext & 0xff) == SQLITE_BUSY || (ext & 0xff) == SQLITE_LOCKED)
        throw LockTimeoutError(message, QString::number(ext), text);
    throw DbError(message, QString::number(rc & 0xff), text);
}

// Binds the values and runs a statement that is kept prepared.
QSqlQuery runKept(QSqlDatabase db, QSqlQuery q, const Sql& sql, const QVariantList& values, bool plainWrite,
                  Engine engine) {
    if (plainWrite && engine == Engine::SQLite && runSqliteWrite(q, sql.text, values)) return q;
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    // A failed run keeps the prepared statement (on PostgreSQL it outlives a rolled-back
    // transaction, and a DEALLOCATE inside a failed one would fail too).
    if (!q.exec()) raiseFor(db, q, sql.text);
    return q;
}

// Binds the values and runs the statement, prepared once per connection and text.
QSqlQuery execCached(QSqlDatabase db, const Sql& sql, const QVariantList& values, Engine engine) {
    StatementCache& cache = StatementCache::get();
    if (std::optional<StatementCache::Kept> kept = cache.find(db, sql.text))
        return runKept(db, std::move(kept->query), sql, values, kept->plainWrite, engine);
    // Not forward-only: on PostgreSQL that would read in single-row mode and leave the
    // result pending on the connection while the query is kept.
    QSqlQuery q(db);
    if (!q.prepare(sql.text)) raiseFor(db, q, sql.text);
    const bool plainWrite = isPlainWrite(sql.text);
    cache.keep(db, sql.text, q, plainWrite);
    return runKept(db, std::move(q), sql, values, plainWrite, engine);
}

// The rows of a kept statement as its caller reads them, forward. When the caller's query
// finishes or goes, the kept statement is finished and may be lent to the next caller. On
// PostgreSQL the kept statement reads its whole result at once (the connection is free again
// at once); one of many rows is not kept, so that its rows do not stay in memory.
class LentResult : public QSqlResult {
public:
    static constexpr int kKeptRows = 1000;
    LentResult(QSqlQuery kept, StatementCache::LentFlag lent, const QString& connection, const QString& key)
        : QSqlResult(kept.driver()), kept_(std::move(kept)), lent_(std::move(lent)), connection_(connection), key_(key) {
        setQuery(kept_.lastQuery());
        setForwardOnly(true);
        setSelect(kept_.isSelect());
        setActive(kept_.isActive());
        setAt(QSql::BeforeFirstRow);
    }
    ~LentResult() override { giveBack(); }
    QVariant handle() const override { return kept_.result() ? kept_.result()->handle() : QVariant(); }

protected:
    QVariant data(int i) override { return kept_.value(i); }
    bool isNull(int i) override { return kept_.isNull(i); }
    bool reset(const QString&) override { return false; }
    bool fetch(int i) override { return moved(kept_.seek(i)); }
    bool fetchNext() override { return moved(kept_.next()); }
    bool fetchPrevious() override { return moved(kept_.previous()); }
    bool fetchFirst() override { return moved(kept_.first()); }
    bool fetchLast() override { return moved(kept_.last()); }
    int size() override { return kept_.size(); }
    int numRowsAffected() override { return kept_.numRowsAffected(); }
    QSqlRecord record() const override { return kept_.record(); }
    QVariant lastInsertId() const override { return kept_.lastInsertId(); }
    void detachFromResultSet() override { giveBack(); }

private:
    bool moved(bool ok) {
        if (ok)
            setAt(kept_.at());
        else if (kept_.lastError().isValid())
            setLastError(kept_.lastError());
        return ok;
    }
    void giveBack() {
        if (!lent_) return;
        if (!kept_.isForwardOnly() && kept_.size() > kKeptRows) StatementCache::get().forget(connection_, key_);
        kept_.finish();
        lent_->store(false);
        lent_.reset();
    }
    QSqlQuery kept_;
    StatementCache::LentFlag lent_;
    QString connection_, key_;
};

// Prepares the statement afresh, forward-only, and runs it with the values.
QSqlQuery execFresh(QSqlDatabase db, const Sql& sql, const QVariantList& values) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql.text)) raiseFor(db, q, sql.text);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) raiseFor(db, q, sql.text);
    return q;
}

// Runs a statement whose rows go to the caller, prepared once per connection and lent to one
// caller at a time; a second caller while the first still reads gets a statement of its own.
QSqlQuery execLent(QSqlDatabase db, const Sql& sql, const QVariantList& values, Engine engine) {
    StatementCache& cache = StatementCache::get();
    const QString key = QChar(1) + sql.text;
    QSqlQuery q;
    StatementCache::LentFlag flag;
    if (std::optional<StatementCache::Kept> kept = cache.find(db, key)) {
        if (!kept->lent || kept->lent->exchange(true)) return execFresh(db, sql, values);
        q = std::move(kept->query);
        flag = kept->lent;
    } else {
        q = QSqlQuery(db);
        // Forward-only on SQLite (rows are stepped, nothing is held); on PostgreSQL that would
        // read in single-row mode and leave the rows pending on the connection.
        q.setForwardOnly(engine == Engine::SQLite);
        if (!q.prepare(sql.text)) raiseFor(db, q, sql.text);
        flag = std::make_shared<std::atomic<bool>>(true);
        cache.keep(db, key, q, false, flag);
    }
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!q.exec()) {
        q.finish();
        flag->store(false);
        raiseFor(db, q, sql.text);
    }
    return QSqlQuery(new LentResult(std::move(q), std::move(flag), db.connectionName(), key));
}

QVariantList bindableValues(const Sql& sql, Engine engine) {
    QVariantList values;
    values.reserve(sql.values.size());
    for (const QVariant& v : sql.values) values << Database::bindable(v, engine);
    return values;
}

}  // namespace

QSqlQuery Database::exec(QSqlDatabase db, const Sql& sql) {
    if (!db.isOpen()) throw DbError(QStringLiteral("The database \"%1\" is not open.").arg(db.connectionName()));
    StatementLog::record(db, sql.text, sql.values);
    const Engine engine = engineOf(db);
    if (!sql.values.isEmpty()) {
        // A kept write needs no second look at its text (kept statements never change the schema).
        StatementCache& cache = StatementCache::get();
        if (std::optional<StatementCache::Kept> kept = cache.find(db, sql.text); kept && kept->plainWrite)
            return runKept(db, std::move(kept->query), sql, bindableValues(sql, engine), true, engine);
    }
    if (changesSchema(sql.text)) dropStatementCache(db);
    if (sql.values.isEmpty()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql.text)) raiseFor(db, q, sql.text);
        return q;
    }
    const QVariantList values = bindableValues(sql, engine);
    if (isPlainWrite(sql.text)) return execCached(db, sql, values, engine);
    return execLent(db, sql, values, engine);
}

QSqlQuery Database::stream(QSqlDatabase db, const Sql& sql) {
    if (!db.isOpen()) throw DbError(QStringLiteral("The database \"%1\" is not open.").arg(db.connectionName()));
    if (sql.values.isEmpty() || changesSchema(sql.text) || isPlainWrite(sql.text)) return exec(db, sql);
    StatementLog::record(db, sql.text, sql.values);
    return execFresh(db, sql, bindableValues(sql, engineOf(db)));
}

namespace {

// The first `columns` values of the first row (all when negative); empty when there is no row.
QVariantList readFirstRow(QSqlDatabase db, const Sql& sql, int columns) {
    auto read = [columns](QSqlQuery& q) {
        QVariantList row;
        if (!q.next()) return row;
        const int n = columns < 0 ? q.record().count() : columns;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            QVariant v = q.value(i);
            row << (v.isNull() ? QVariant(QMetaType::fromType<QString>()) : v);
        }
        return row;
    };
    if (sql.values.isEmpty() || changesSchema(sql.text) || !db.isOpen()) {
        QSqlQuery q = Database::exec(db, sql);
        return read(q);
    }
    StatementLog::record(db, sql.text, sql.values);
    const Engine engine = Database::engineOf(db);
    // The query stays in the cache: it is read here and finished before anyone can run it again.
    QSqlQuery q = execCached(db, sql, bindableValues(sql, engine), engine);
    QVariantList row = read(q);
    q.finish();
    return row;
}

}  // namespace

QVariant Database::scalar(QSqlDatabase db, const Sql& sql) {
    const QVariantList row = readFirstRow(db, sql, 1);
    return row.isEmpty() ? QVariant() : row.front();
}

QVariantList Database::firstRow(QSqlDatabase db, const Sql& sql) { return readFirstRow(db, sql, -1); }

// ---------------------------------------------------------------- statement log

namespace {

struct StatementLogs {
    QMutex lock;
    std::vector<StatementLog*> logs;
    std::atomic<int> count{0};
    static StatementLogs& get() {
        static StatementLogs l;
        return l;
    }
};

}  // namespace

StatementLog::StatementLog() {
    StatementLogs& all = StatementLogs::get();
    QMutexLocker l(&all.lock);
    all.logs.push_back(this);
    all.count.store(int(all.logs.size()));
}

StatementLog::~StatementLog() {
    StatementLogs& all = StatementLogs::get();
    QMutexLocker l(&all.lock);
    all.logs.erase(std::remove(all.logs.begin(), all.logs.end(), this), all.logs.end());
    all.count.store(int(all.logs.size()));
}

QList<StatementLog::Entry> StatementLog::entries() const {
    QMutexLocker l(&lock_);
    return entries_;
}

QStringList StatementLog::texts(const QString& connection) const {
    QMutexLocker l(&lock_);
    QStringList out;
    for (const Entry& e : entries_)
        if (connection.isEmpty() || e.connection == connection) out << e.text;
    return out;
}

void StatementLog::clear() {
    QMutexLocker l(&lock_);
    entries_.clear();
}

void StatementLog::record(const QSqlDatabase& db, const QString& text, const QVariantList& values) {
    StatementLogs& all = StatementLogs::get();
    if (all.count.load(std::memory_order_relaxed) == 0) return;
    QMutexLocker l(&all.lock);
    for (StatementLog* log : all.logs) {
        QMutexLocker own(&log->lock_);
        log->entries_.push_back({db.connectionName(), text, values});
    }
}

// ---------------------------------------------------------------- transaction

Transaction::Transaction(QSqlDatabase db, Mode mode) : db_(std::move(db)), name_(db_.connectionName()) {
    TransactionRegistry& reg = TransactionRegistry::get();
    const bool open = Database::inTransaction(db_);
    QMutexLocker lock(&reg.lock);
    if (!open) reg.dropStale(name_);
    std::vector<Transaction*>& stack = reg.stacks[name_];
    const int depth = int(stack.size());
    lock.unlock();
    if (depth == 0 && !open) {
        const bool lite = Database::engineOf(db_) == Engine::SQLite;
        Database::exec(db_, Sql(lite && mode == Mode::Write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")));
    } else {
        // Inside a guard, or inside a transaction begun by a statement of its own.
        Database::exec(db_, Sql(QStringLiteral("SAVEPOINT qen_sp%1").arg(depth)));
    }
    lock.relock();
    std::vector<Transaction*>& st = reg.stacks[name_];
    level_ = int(st.size()) + 1;
    serial_ = st.empty() ? ++reg.lastSerial : st.front()->serial_;
    st.push_back(this);
}

Transaction::~Transaction() {
    if (done_) return;
    // Destroyed without commit: this guard's part, and any guard still open inside it, rolls back.
    TransactionRegistry& reg = TransactionRegistry::get();
    {
        QMutexLocker lock(&reg.lock);
        std::vector<Transaction*>& st = reg.stacks[name_];
        while (!st.empty() && st.back() != this) {
            st.back()->done_ = true;
            st.pop_back();
        }
    }
    try {
        finish(false);
    } catch (...) {
        // A failed rollback in a destructor can only be left to the connection's end.
    }
}

int Transaction::depth(const QSqlDatabase& db) {
    TransactionRegistry& reg = TransactionRegistry::get();
    const bool open = Database::inTransaction(db);
    QMutexLocker lock(&reg.lock);
    if (!open) reg.dropStale(db.connectionName());
    return int(reg.stacks.value(db.connectionName()).size());
}

quint64 Transaction::currentSerial(const QSqlDatabase& db) {
    TransactionRegistry& reg = TransactionRegistry::get();
    QMutexLocker lock(&reg.lock);
    const auto it = reg.stacks.constFind(db.connectionName());
    return it == reg.stacks.constEnd() || it->empty() ? 0 : it->front()->serial_;
}

Transaction::Outcome Transaction::outcome(quint64 serial) {
    TransactionRegistry& reg = TransactionRegistry::get();
    QMutexLocker lock(&reg.lock);
    const auto it = reg.outcomes.constFind(serial);
    if (it != reg.outcomes.constEnd()) return *it ? Outcome::Committed : Outcome::RolledBack;
    for (const auto& st : reg.stacks)
        if (!st.empty() && st.front()->serial_ == serial) return Outcome::Open;
    return Outcome::RolledBack;
}

void Transaction::commit() {
    if (done_) throw DbError(QStringLiteral("The transaction is already finished."));
    finish(true);
}

void Transaction::rollback() {
    if (done_) return;
    finish(false);
}

void Transaction::finish(bool commit) {
    TransactionRegistry& reg = TransactionRegistry::get();
    {
        QMutexLocker lock(&reg.lock);
        std::vector<Transaction*>& st = reg.stacks[name_];
        if (st.empty() || st.back() != this)
            throw DbError(QStringLiteral("A unit of work inside this one is still open: it must finish first."));
        st.pop_back();
        if (st.empty()) reg.stacks.remove(name_);
        done_ = true;
    }
    const bool outermost = level_ == 1;
    bool committed = false;
    try {
        if (outermost) {
            if (commit) {
                // PostgreSQL answers COMMIT of a failed transaction with a silent rollback.
                if (PGconn* c = pgHandle(db_); c && PQtransactionStatus(c) == PQTRANS_INERROR) {
                    QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
                    throw DbError(QStringLiteral("A statement of this unit of work failed; nothing of it was saved."));
                }
                try {
                    Database::exec(db_, Sql(QStringLiteral("COMMIT")));
                    committed = true;
                } catch (const DbError&) {
                    // A failed commit is an error of the caller's work: nothing of it stays.
                    if (Database::inTransaction(db_)) QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
                    throw;
                }
            } else if (db_.isOpen() && Database::inTransaction(db_)) {
                Database::exec(db_, Sql(QStringLiteral("ROLLBACK")));
            }
        } else if (commit) {
            Database::exec(db_, Sql(QStringLiteral("RELEASE SAVEPOINT qen_sp%1").arg(level_ - 1)));
        } else {
            Database::exec(db_, Sql(QStringLiteral("ROLLBACK TO SAVEPOINT qen_sp%1").arg(level_ - 1)));
            Database::exec(db_, Sql(QStringLiteral("RELEASE SAVEPOINT qen_sp%1").arg(level_ - 1)));
        }
    } catch (...) {
        if (outermost) {
            QMutexLocker lock(&reg.lock);
            reg.record(serial_, false);
        }
        throw;
    }
    if (outermost) {
        QMutexLocker lock(&reg.lock);
        reg.record(serial_, committed);
    }
}

}  // namespace qen
