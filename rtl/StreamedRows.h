#pragma once
// The rows of a query read forward, one after the other, straight from the engine's result where
// the driver lets it (SQLite's statement, PostgreSQL's result of the row), without a QVariant of
// each value; through the query's own values otherwise. The values are those the driver gives.

#include <QByteArrayView>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "Decimal.h"

struct sqlite3_stmt;
struct pg_result;

namespace qen {

class StreamedRows {
public:
    // `q` has been run forward only and not read yet; it stays the caller's.
    explicit StreamedRows(QSqlQuery& q, QString statement = {});
    // The next row; false after the last. A failed step throws DbError.
    bool next();
    bool isNull(int column) const;
    QString text(int column) const;  // empty for null
    int integer(int column) const;   // 0 for null or what is no number
    Decimal decimal(int column) const;  // as Decimal::fromVariant of the driver's value
    QVariant value(int column) const;   // the driver's value
    // A text value's UTF-8 bytes as the engine holds them, valid until the next row; false for
    // null, for what is no text and where the engine's own value is not at hand (text() then).
    bool utf8(int column, QByteArrayView* bytes) const;
    // The engine's own text of a value, valid until the next row: PostgreSQL's of any value,
    // SQLite's of a text; false for null and where there is none at hand.
    bool engineText(int column, QByteArrayView* bytes) const;

private:
    QSqlQuery& q_;
    QString statement_;
    sqlite3_stmt* st_ = nullptr;
    bool stepped_ = false;       // the statement is past the row the query read
    bool done_ = false;
    const pg_result* pg_ = nullptr;
    int pgRow_ = 0;
};

}  // namespace qen
