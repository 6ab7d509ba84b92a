#include "Database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

#include "Language.h"
#include <QUrlQuery>
#include <sqlite3.h>

#include <cstring>

#include "Decimal.h"

namespace qen {

DbError::DbError(const QString& message, QString nativeCode, QString statement)
    : std::runtime_error(message.toStdString()),
      message_(message),
      nativeCode_(std::move(nativeCode)),
      statement_(std::move(statement)) {}

QString DbError::userText() const { return LoadFormResourceStr(QStringLiteral("QEN"), 6).arg(message_); }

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
        if (a == u"orvdata") return QDir(folder).filePath(QStringLiteral("OrvData.db"));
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

// The aggregate's state lives in memory SQLite aligns to 8 bytes only: copy it in and out.
struct SumState {
    bool any;
    __int128 m;
    int scale;
};

SumState loadState(void* p) {
    SumState s;
    std::memcpy(&s, p, sizeof s);
    return s;
}

void dsumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    void* p = sqlite3_aggregate_context(ctx, sizeof(SumState));
    if (!p) return;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    SumState st = loadState(p);
    // sqlite3_value_text writes a REAL at 15 significant digits.
    const auto* txt = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    Decimal acc = st.any ? Decimal::fromRaw(st.m, st.scale) : Decimal();
    try {
        acc += Decimal::fromString(QString::fromUtf8(txt));
    } catch (const std::exception& e) {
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
    if (!st.any) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray s = Decimal::fromRaw(st.m, st.scale).toString().toUtf8();
    sqlite3_result_text(ctx, s.constData(), s.size(), SQLITE_TRANSIENT);
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

void prepareSqlite(QSqlDatabase& db) {
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA case_sensitive_like=ON"));
    q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    if (sqlite3* h = sqliteHandle(db))
        sqlite3_create_function_v2(h, "QEN_DSUM", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, dsumStep,
                                   dsumFinal, nullptr);
}

// Depth of the open transaction per connection name. Connections belong to one thread each, but
// the table is shared, so access is locked.
QMutex g_depthLock;
QHash<QString, int> g_depths;

int getDepth(const QString& name) {
    QMutexLocker lock(&g_depthLock);
    return g_depths.value(name);
}
void setDepth(const QString& name, int depth) {
    QMutexLocker lock(&g_depthLock);
    if (depth == 0)
        g_depths.remove(name);
    else
        g_depths.insert(name, depth);
}

}  // namespace

// ---------------------------------------------------------------- dialect

QString Dialect::sum(const QString& expr) const {
    return engine_ == Engine::SQLite ? QStringLiteral("QEN_DSUM(%1)").arg(expr) : QStringLiteral("SUM(%1)").arg(expr);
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

QString Dialect::castDecimal(const QString& e) const { return QStringLiteral("CAST(%1 AS NUMERIC(28,8))").arg(e); }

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
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
    return db;
}

void Database::prepareConnection(QSqlDatabase& db) {
    if (engineOf(db) == Engine::SQLite) prepareSqlite(db);
}

void Database::close(const QString& name) {
    if (!QSqlDatabase::contains(name)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) db.close();
    }
    setDepth(name, 0);
    QSqlDatabase::removeDatabase(name);
}

Engine Database::engineOf(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite;
}

QVariant Database::bindable(const QVariant& v) {
    if (!v.isValid()) return QVariant(QMetaType::fromType<QString>());
    if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>().toString();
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

void Database::raise(const QSqlError& err, const QString& statement) {
    const QString code = err.nativeErrorCode();
    QString text = err.databaseText().trimmed();
    if (text.isEmpty()) text = err.text().trimmed();
    const bool pgDuplicate = code == QLatin1String("23505");
    // SQLite: extended codes 1555 (primary key) and 2067 (unique); Qt may report the primary code 19.
    const bool liteDuplicate = code == QLatin1String("1555") || code == QLatin1String("2067") ||
                               (code == QLatin1String("19") && text.contains(QLatin1String("UNIQUE constraint")));
    if (pgDuplicate || liteDuplicate) throw DuplicateKeyError(text, code, statement);
    throw DbError(text, code, statement);
}

QSqlQuery Database::exec(QSqlDatabase db, const Sql& sql) {
    if (!db.isOpen()) throw DbError(QStringLiteral("The database \"%1\" is not open.").arg(db.connectionName()));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (sql.values.isEmpty()) {
        if (!q.exec(sql.text)) {
            if (engineOf(db) == Engine::SQLite) {
                if (sqlite3* h = sqliteHandle(db)) {
                    const int ext = sqlite3_extended_errcode(h);
                    if (ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE)
                        throw DuplicateKeyError(q.lastError().databaseText(), QString::number(ext), sql.text);
                }
            }
            raise(q.lastError(), sql.text);
        }
        return q;
    }
    if (!q.prepare(sql.text)) raise(q.lastError(), sql.text);
    for (const QVariant& v : sql.values) q.addBindValue(bindable(v));
    if (!q.exec()) {
        if (engineOf(db) == Engine::SQLite) {
            if (sqlite3* h = sqliteHandle(db)) {
                const int ext = sqlite3_extended_errcode(h);
                if (ext == SQLITE_CONSTRAINT_PRIMARYKEY || ext == SQLITE_CONSTRAINT_UNIQUE)
                    throw DuplicateKeyError(q.lastError().databaseText(), QString::number(ext), sql.text);
            }
        }
        raise(q.lastError(), sql.text);
    }
    return q;
}

QVariant Database::scalar(QSqlDatabase db, const Sql& sql) {
    QSqlQuery q = exec(db, sql);
    if (q.next()) {
        QVariant v = q.value(0);
        if (v.isNull()) return QVariant(QMetaType::fromType<QString>());
        return v;
    }
    return {};
}

// ---------------------------------------------------------------- transaction

Transaction::Transaction(QSqlDatabase db) : db_(std::move(db)) {
    const int depth = getDepth(db_.connectionName());
    if (depth == 0) {
        const QString begin = Database::engineOf(db_) == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                                        : QStringLiteral("BEGIN");
        Database::exec(db_, Sql(begin));
    } else {
        Database::exec(db_, Sql(QStringLiteral("SAVEPOINT qen_sp%1").arg(depth)));
    }
    level_ = depth + 1;
    setDepth(db_.connectionName(), level_);
}

Transaction::~Transaction() {
    if (!done_) {
        try {
            rollback();
        } catch (...) {
            // A failed rollback in a destructor can only be left to the connection's end.
        }
    }
}

int Transaction::depth(const QSqlDatabase& db) { return getDepth(db.connectionName()); }

void Transaction::commit() {
    if (done_) throw DbError(QStringLiteral("The transaction is already finished."));
    done_ = true;
    setDepth(db_.connectionName(), level_ - 1);
    if (level_ == 1) {
        try {
            Database::exec(db_, Sql(QStringLiteral("COMMIT")));
        } catch (const DbError&) {
            // A failed commit is an error of the caller's work: nothing of it stays.
            QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    } else {
        Database::exec(db_, Sql(QStringLiteral("RELEASE SAVEPOINT qen_sp%1").arg(level_ - 1)));
    }
}

void Transaction::rollback() {
    if (done_) return;
    done_ = true;
    setDepth(db_.connectionName(), level_ - 1);
    if (level_ == 1) {
        if (db_.isOpen()) Database::exec(db_, Sql(QStringLiteral("ROLLBACK")));
    } else {
        Database::exec(db_, Sql(QStringLiteral("ROLLBACK TO SAVEPOINT qen_sp%1").arg(level_ - 1)));
        Database::exec(db_, Sql(QStringLiteral("RELEASE SAVEPOINT qen_sp%1").arg(level_ - 1)));
    }
}

}  // namespace qen
