#pragma once
// Connections of one company and the engine differences the module needs.
// The aliases keep their names: OrvData (company), JxxSystem (system), Template (shared).

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include "Sql.h"

namespace qen {

enum class Engine { SQLite, PostgreSQL };

// Any error of the database layer, with the engine's own code and the statement that failed.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, QString nativeCode = {}, QString statement = {});
    QString message() const { return message_; }
    // The message as the user is shown it.
    QString userText() const;
    QString nativeCode() const { return nativeCode_; }
    QString statement() const { return statement_; }

private:
    QString message_, nativeCode_, statement_;
};

// A primary-key or unique violation (SQLite's constraint codes, PostgreSQL's 23505).
class DuplicateKeyError : public DbError {
public:
    using DbError::DbError;
};

// Where a company's databases are: a folder of SQLite files or a PostgreSQL server.
struct ConnectionSetting {
    Engine engine = Engine::SQLite;
    QString folder;  // SQLite: OrvData.db, JxxSystem.db, Template.db in it
    // PostgreSQL: postgresql://user:password@host:port/company?system=DB&template=DB
    QString host, user, password;
    int port = 5432;
    QString orvDatabase, systemDatabase, templateDatabase;

    // Parses a folder path or a postgresql:// URL; on failure returns nothing and sets *error.
    static std::optional<ConnectionSetting> parse(const QString& text, QString* error);
    // The database name of an alias ("OrvData", "JxxSystem", "Template").
    QString databaseOf(const QString& alias) const;
    QString display() const;  // without the password
};

// Engine-specific SQL pieces; the business SQL is otherwise the same on both engines.
class Dialect {
public:
    explicit Dialect(Engine e) : engine_(e) {}
    Engine engine() const { return engine_; }
    // Exact sum of amounts: on SQLite an aggregate of ours that adds decimals exactly.
    QString sum(const QString& expr) const;
    QString createTempTable(const QString& name) const { return QStringLiteral("CREATE TEMP TABLE ") + name; }
    QString dropTempTableIfExists(const QString& name) const;
    QString year(const QString& dateExpr) const;
    QString month(const QString& dateExpr) const;
    QString day(const QString& dateExpr) const;
    // dateExpr plus a number of days (an expression or a literal integer)
    QString addDays(const QString& dateExpr, const QString& days) const;
    // the date part of a date-time, as a date-time at midnight
    QString dateOnly(const QString& dateExpr) const;
    QString castText(const QString& expr) const;
    QString castDecimal(const QString& expr) const;
    QString limit(int n) const { return QStringLiteral(" LIMIT %1").arg(n); }
    bool tableExists(QSqlDatabase db, const QString& table) const;

private:
    Engine engine_;
};

// Opens and closes the connections; throws DbError with a clear text when a database cannot be used.
class Database {
public:
    // Opens `alias` of `setting` under the Qt connection name `connectionName`.
    static QSqlDatabase open(const ConnectionSetting& setting, const QString& alias, const QString& connectionName,
                             bool create = false);
    static void close(const QString& connectionName);
    // Settings and functions of ours that a (re)opened connection needs.
    static void prepareConnection(QSqlDatabase& db);
    static Engine engineOf(const QSqlDatabase& db);
    static Dialect dialectOf(const QSqlDatabase& db) { return Dialect(engineOf(db)); }

    // Prepares, binds and runs a statement; throws DbError / DuplicateKeyError.
    static QSqlQuery exec(QSqlDatabase db, const Sql& sql);
    // Runs a statement and returns the first column of its first row (null when no row).
    static QVariant scalar(QSqlDatabase db, const Sql& sql);
    // A value as it is bound: dates as "yyyy-MM-dd HH:mm:ss", decimals as text.
    static QVariant bindable(const QVariant& v);
    // Turns a Qt error of a statement into our error types.
    [[noreturn]] static void raise(const QSqlError& err, const QString& statement);
};

// One unit of work on a connection. The outermost guard begins and commits the transaction; inner
// guards use savepoints. A guard destroyed without commit() rolls its part back.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();
    bool isOutermost() const { return level_ == 1; }
    static int depth(const QSqlDatabase& db);

private:
    QSqlDatabase db_;
    int level_ = 0;
    bool done_ = false;
};

}  // namespace qen
