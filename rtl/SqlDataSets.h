#pragma once
// Datasets on a database connection (named by its Qt connection name, e.g. "OrvData").

#include <QSqlDatabase>
#include <QVector>
#include <memory>

#include "DataSet.h"
#include "Sql.h"

namespace qen {

// Columns of a table as field definitions, with the engine's declared types.
QVector<FieldDef> tableColumns(QSqlDatabase db, const QString& table);

// A table with ";"-separated key fields.
class MSQLTable : public DataSet {
    Q_OBJECT
public:
    explicit MSQLTable(QObject* parent = nullptr) : DataSet(parent) { setPackedRows(true); }
    MSQLTable(const QString& databaseName, const QString& tableName, const QString& keyFields,
              QObject* parent = nullptr);
    ~MSQLTable() override;

    QString databaseName;  // the Qt connection name of the alias
    QString tableName;
    void setKeyFields(const QString& fields);  // "RP_ID;RP_NO;ITM"
    QString keyFieldsText() const { return keyFields_.join(u';'); }
    const QStringList& keyFields() const { return keyFields_; }

    // Fetch single records by key instead of the whole table.
    bool keyRecordOnly = false;
    // Repeated lookups of a key are answered from the records fetched before.
    bool keyRecordCached = false;
    // The fields the key records hold, comma-separated; empty: every column.
    QString fieldList;
    // Rows fetched by key stay in a history dataset; switching it off drops them and the cache.
    // The history is indexed by key and keeps at most historyLimit rows (the oldest go first).
    void setKeyRecordHistory(bool on);
    bool keyRecordHistory() const { return history_ != nullptr; }
    MMemTable* keyRecordHistoryDataSet() const { return history_.get(); }
    // Positions the history on the row of the key values (all key fields, or the first ones).
    bool locateInHistory(const QVariantList& keys);
    int historyLimit = 20000;
    // onPostError retries nothing but an insert whose key is in use: such an insert skips the
    // conflict and raises DuplicateKeyError itself, and no write takes a savepoint for the handler.
    bool postRetriesDuplicatesOnly = false;
    // Restricts the whole-table mode to the rows of a condition (with its bound values).
    Sql filter;

    // Positions on the record of the key values (the first fields of the key when fewer are given).
    bool findKey(const QVariantList& keys);
    void refresh() override;
    QSqlDatabase database() const;
    int serverFetches() const { return fetches_; }  // round trips of findKey, for the tests

protected:
    void doOpen() override;
    void doInsertRecord(const QVariantList& values) override;
    void doUpdateRecord(const QVariantList& oldValues, const QVariantList& values) override;
    void doDeleteRecord(const QVariantList& values) override;
    void afterRecordWritten(const QVariantList& values) override;
    void rowInserted(int row) override;
    void rowRemoving(int row) override;
    void rowsReset() override;
    int indexedRow(const QVector<int>& fields, const QVariantList& values) override;

private:
    // A row learned inside a transaction counts only once that transaction has committed.
    struct Cached {
        QVariantList row;
        quint64 serial = 0;  // 0: known outside any open transaction
    };
    bool stillValid(quint64& serial);
    void dropUncommitted();
    void rebuildHistoryIndex();
    bool readSqliteRows(QSqlDatabase db, const Sql& sql, const QVector<int>& column);
    void readRows(QSqlQuery& q, const QVector<int>& column);
    QString keyText(const QVariantList& keys) const;
    QString selectList() const;
    Sql keyWhere(const QVariantList& values) const;
    // mayRetry: an error handler may retry, so the write keeps the transaction usable on failure.
    void execWrite(QSqlDatabase db, const Sql& sql, bool mustTouchRow, bool mayRetry);
    void remember(const QVariantList& row);
    void forget(const QVariantList& row);
    QVariantList rowKeys(const QVariantList& row) const;
    QVariantList storedKeys(int row) const;
    void buildKeyIndex();

    // Whole-table mode: key text -> first row with that key, built on the first lookup.
    QHash<QString, int> keyIndex_;
    bool keyIndexBuilt_ = false;
    bool keyIndexDuplicates_ = false;  // some key text is held by more than one row

    QStringList keyFields_;
    bool columnsLoaded_ = false;
    QByteArray insertFields_;  // the fields of the last insert (1: written) and its statement
    QString insertText_;
    std::unique_ptr<MMemTable> history_;
    QHash<QString, int> historyIndex_;        // key text -> history row
    QHash<QString, quint64> historySerial_;   // history rows learned inside an open transaction
    QHash<QString, Cached> cache_;
    int uncommitted_ = 0;                      // cache entries with a serial
    int fetches_ = 0;
};

// A statement with named parameters (":NAME"); a select is opened, anything else executed.
class MQuery : public DataSet {
    Q_OBJECT
public:
    explicit MQuery(QObject* parent = nullptr) : DataSet(parent) {}
    explicit MQuery(const QString& databaseName, QObject* parent = nullptr)
        : DataSet(parent), databaseName(databaseName) {}

    QString databaseName;
    // A computed column is a Decimal when numeric, a table column has its declared type; the
    // query can say otherwise for a column here (before it is opened).
    void setFieldType(const QString& column, FieldType type) { fieldTypes_[column.toUpper()] = type; }
    void setSql(const Sql& sql);  // text with "?" values, or with named parameters
    void clearSql() { sql_ = Sql(); params_.clear(); }
    void addSql(const QString& line);
    QString sqlText() const { return sql_.text; }
    const Sql& statement() const { return sql_; }
    void setParam(const QString& name, const QVariant& value) { params_[name.toUpper()] = value; }
    QVariant param(const QString& name) const { return params_.value(name.toUpper()); }
    void execSql();
    int rowsAffected() const { return rowsAffected_; }
    // Runs the statement and hands each row to `fn` as this dataset's only record, without
    // keeping the rows (a forward pass over a large result). The dataset is closed afterwards. A
    // computed column is typed from the first row only (open() looks further for a non-null).
    void forEachRow(const std::function<void(const DataSet&)>& fn);
    // The same, each row packed as it comes into `rows` (appended; see PackedRows), straight from
    // the engine's result as MSQLTable reads it, without a QVariant per value; `fn` runs after each
    // row and may drop rows. The fields are defined from the first row, as forEachRow does.
    void forEachPackedRow(PackedRows& rows, const std::function<void()>& fn);
    QSqlDatabase database() const;

protected:
    void doOpen() override;

private:
    Sql bound() const;
    void defineColumns(const QSqlQuery& q, const QVector<QVariantList>& sample);
    Sql sql_;
    QHash<QString, QVariant> params_;
    QHash<QString, FieldType> fieldTypes_;
    int rowsAffected_ = 0;
};

// The same on the other data-access path of the module; both run through one engine here.
class MADOQuery : public MQuery {
    Q_OBJECT
public:
    using MQuery::MQuery;
};

}  // namespace qen
