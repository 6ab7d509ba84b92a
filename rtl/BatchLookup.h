#pragma once
// Values of many rows of a master table by key, in a few statements: the names a grid or a
// report shows for its codes, read with "KEY IN (?, ?, ...)" instead of one query per row.

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <map>
#include <memory>

namespace qen {

class BatchLookup {
public:
    // Bound keys per statement, well under SQLite's and PostgreSQL's limits of bound values.
    static constexpr int kKeysPerStatement = 500;

    // The fields are read from `table` by `keyField`. The names must be identifiers and columns
    // of the table (checked against the schema, which is read once per table and database);
    // throws DbError when they are not.
    BatchLookup(QSqlDatabase db, const QString& table, const QString& keyField, const QStringList& fields);
    ~BatchLookup();
    BatchLookup(const BatchLookup&) = delete;
    BatchLookup& operator=(const BatchLookup&) = delete;

    // The values of the fields (in the order given, typed as the columns) of each key found,
    // by the key's text; keys not found are missing. Duplicate keys are read once.
    QHash<QString, QVariantList> fetch(const QStringList& keys);
    // The first field's value of each key found, as text.
    QHash<QString, QString> fetchText(const QStringList& keys);

    int statementsRun() const { return statements_; }

private:
    struct Typing;
    QSqlQuery& statementFor(int boundKeys);

    QSqlDatabase db_;
    QString select_;                     // "SELECT KEY, F1, ... FROM T WHERE KEY IN ("
    std::unique_ptr<Typing> typing_;     // the key, then the wanted fields
    std::map<int, QSqlQuery> prepared_;  // by number of bound keys
    int statements_ = 0;
};

}  // namespace qen
