#pragma once
// Connections of one company and the engine differences the module needs.
// The aliases keep their names: OrvData (company), JxxSystem (system), Template (shared).

#include <QList>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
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
    // The message as the user is shown it, in `language` (0..2; -1: the current company's).
    QString userText(int language = -1) const;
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

// A wait for another desk's lock ran out (SQLite busy, PostgreSQL lock or statement timeout).
class LockTimeoutError : public DbError {
public:
    using DbError::DbError;
};

// The engine ended the transaction to break a cycle of waits between desks, or could not
// serialize it (PostgreSQL's 40P01 and 40001): nothing of it was kept, and running the whole unit
// of work again from its start is safe.
class ConflictError : public DbError {
public:
    using DbError::DbError;
};

// A value the engine cannot keep exactly (on SQLite: more than 15 significant digits).
class PrecisionError : public DbError {
public:
    using DbError::DbError;
};

// Where a company's databases are: a folder of SQLite files or a PostgreSQL server.
struct ConnectionSetting {
    Engine engine = Engine::SQLite;
    QString folder;  // SQLite: OrvData.db, JxxSystem.db, Template.db in it
    QString orvFile;  // SQLite: another file of the folder as the company database (empty: OrvData.db)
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
    // a + b and a - b of amounts, exact on both engines (on SQLite functions of ours that add the
    // decimal values; a money column is never added in binary there). NULL when either is NULL.
    QString plus(const QString& a, const QString& b) const;
    QString minus(const QString& a, const QString& b) const;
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
    // A column tested without its index: on SQLite, which takes any index it can (it has no
    // statistics), a unary plus makes it scan; PostgreSQL chooses by its statistics.
    QString unindexed(const QString& column) const;
    QString castDecimal(const QString& expr) const;
    // An amount expression rounded half away from zero to `places` decimals, as a number.
    QString round(const QString& expr, int places) const;
    // True when the expression rounded to `places` decimals is zero ("open amount not zero" is
    // its negation); the same answer on both engines.
    QString isZero(const QString& expr, int places) const;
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

    // Forgets the statements prepared on the connection (after a change of the schema).
    static void dropStatementCache(const QSqlDatabase& db);
    // Prepares, binds and runs a statement; throws DbError / DuplicateKeyError. Statements with
    // values are prepared once per connection and kept (256 at most); a write's result shows its
    // last run, so read what it returns before running the same write again. A SELECT's rows are
    // its caller's until the caller's query finishes or goes (meanwhile the same text gets a
    // statement of its own).
    static QSqlQuery exec(QSqlDatabase db, const Sql& sql);
    // A SELECT read forward in bounded memory (on PostgreSQL row by row), prepared afresh: for a
    // pass over a large result. exec() keeps its SELECTs prepared too, and on PostgreSQL reads
    // their whole result at once.
    static QSqlQuery stream(QSqlDatabase db, const Sql& sql);
    // Runs a statement and returns the first column of its first row (null when no row).
    static QVariant scalar(QSqlDatabase db, const Sql& sql);
    // Runs a statement and returns its first row (empty when no row), prepared and kept as for
    // scalar(); NULL columns are null QVariants.
    static QVariantList firstRow(QSqlDatabase db, const Sql& sql);
    // A value as it is bound: dates as "yyyy-MM-dd HH:mm:ss"; decimals as text on PostgreSQL
    // and as numbers on SQLite, so that they compare as numbers there (PrecisionError when SQLite
    // cannot keep the value exactly).
    static QVariant bindable(const QVariant& v, Engine engine = Engine::PostgreSQL);
    // The same, naming `field` in the PrecisionError.
    static QVariant bindable(const QVariant& v, Engine engine, const QString& field);
    // The digits SQLite keeps exactly in a NUMERIC column.
    static constexpr int kSqliteDigits = 15;
    // Throws PrecisionError naming `field` when `engine` cannot keep the decimal exactly.
    static void checkPrecision(const QVariant& v, Engine engine, const QString& field);
    // Whether the connection is inside a transaction, as the engine reports it.
    static bool inTransaction(const QSqlDatabase& db);
    // Turns a Qt error of a statement into our error types.
    [[noreturn]] static void raise(const QSqlError& err, const QString& statement);
};

// The statements sent to the engines while it lives, in order, with the connection each went
// to (transaction statements included): what benches and tests count of a piece of work. Logs
// may nest; each records everything sent while it lives, from any thread.
class StatementLog {
public:
    struct Entry {
        QString connection;
        QString text;
        QVariantList values;
    };
    StatementLog();
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    QList<Entry> entries() const;
    // The texts sent on the connection (all connections when empty).
    QStringList texts(const QString& connection = {}) const;
    void clear();
    // Called by the database layer for each statement it sends.
    static void record(const QSqlDatabase& db, const QString& text, const QVariantList& values = {});

private:
    mutable QMutex lock_;
    QList<Entry> entries_;
};

// One unit of work on a connection. The outermost guard begins and commits the transaction; inner
// guards use savepoints. A guard destroyed without commit() rolls its part back. Whether a
// transaction is open is read from the connection itself; guards finish innermost first: an
// out-of-order commit or rollback is refused with an error and changes nothing.
class Transaction {
public:
    // Write: SQLite takes the write lock at once (BEGIN IMMEDIATE). Read: a plain BEGIN, which
    // on SQLite holds no lock that stops another desk from writing.
    enum class Mode { Write, Read };
    explicit Transaction(QSqlDatabase db, Mode mode = Mode::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();
    bool isOutermost() const { return level_ == 1; }
    // Open guards on the connection (0 when none).
    static int depth(const QSqlDatabase& db);

    // Each outermost transaction has a serial number; caches that learn rows inside one ask
    // later whether it committed.
    enum class Outcome { Open, Committed, RolledBack };
    static quint64 currentSerial(const QSqlDatabase& db);  // 0 outside a transaction
    static Outcome outcome(quint64 serial);                 // RolledBack for an unknown serial

private:
    friend struct TransactionRegistry;
    void finish(bool commit);
    QSqlDatabase db_;
    QString name_;
    int level_ = 0;
    quint64 serial_ = 0;
    bool done_ = false;
};

}  // namespace qen
