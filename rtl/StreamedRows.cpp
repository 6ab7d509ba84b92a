/*
 * Walks a query's result row by row and reads columns straight from SQLite or PostgreSQL where it
 * can, with Qt's QSqlQuery as the fallback. next() must return true before a column is read, and
 * it decides which source the getters use. For SQLite, Qt delivers the first row and this code
 * steps the statement itself from then on. For PostgreSQL, Qt keeps advancing and the getters look
 * into its current result.
 */
#include "StreamedRows.h"

#include <QSqlError>
#include <QSqlResult>
#include <charconv>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "Database.h"
#include "EngineHandles.h"

namespace qen {

StreamedRows::StreamedRows(QSqlQuery& q, QString statement) : q_(q), statement_(std::move(statement)) {}

bool StreamedRows::next() {
    if (done_) return false;
    if (st_) {
        // Qt's driver read the first row; the rows after it are stepped here.
        const int rc = sqlite3_step(st_);
        stepped_ = true;
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) {
            done_ = true;  // a step after the last would run the statement again
            return false;
        }
        // The mask reduces an extended SQLite code to its primary one, e.g. 517 (512 + 5) is
        // reported as "5".
        throw DbError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st_))), QString::number(rc & 0xff), statement_);
    }
    if (!q_.next()) {
        // QSqlQuery::next() returns false both at the end and on failure, so only lastError()
        // tells a broken read from a finished one.
        if (q_.lastError().isValid()) Database::raise(q_.lastError(), statement_);
        return false;
    }
    // The handle is taken on row 0 only. Once it is stepped here, q_ stays on the first row, which
    // is why the getters must test stepped_ before they turn to q_.
    if (q_.at() == 0) st_ = sqliteStatementOf(q_);
    pg_ = pgResultOf(q_);
    // A result holding one tuple is read at index 0 whatever the query's position: at position 5
    // it reads tuple 0, while in a result of 100 tuples it reads tuple 5.
    if (pg_) pgRow_ = PQntuples(pg_) == 1 ? 0 : q_.at();
    return true;
}

bool StreamedRows::isNull(int c) const {
    if (stepped_) return sqlite3_column_type(st_, c) == SQLITE_NULL;
    if (pg_) return PQgetisnull(pg_, pgRow_, c);
    return q_.isNull(c);
}

QString StreamedRows::text(int c) const {
    if (stepped_) {
        const int type = sqlite3_column_type(st_, c);
        if (type == SQLITE_NULL) return {};
        if (type == SQLITE_TEXT) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
            return QString::fromUtf8(t, sqlite3_column_bytes(st_, c));
        }
        return value(c).toString();
    }
    if (pg_) {
        if (PQgetisnull(pg_, pgRow_, c)) return {};
        const Oid type = PQftype(pg_, c);
        // text, bpchar, varchar
        if (type == 25 || type == 1042 || type == 1043) return QString::fromUtf8(PQgetvalue(pg_, pgRow_, c), PQgetlength(pg_, pgRow_, c));
    }
    return q_.isNull(c) ? QString() : q_.value(c).toString();
}

// Gives a view into the engine's own memory without copying, so it must be used before the next
// call of next(). False means null, not text, or a row read through Qt, such as SQLite's first;
// text() still works there.
bool StreamedRows::utf8(int c, QByteArrayView* bytes) const {
    if (stepped_) {
        if (sqlite3_column_type(st_, c) != SQLITE_TEXT) return false;
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
        *bytes = QByteArrayView(t, sqlite3_column_bytes(st_, c));
        return t != nullptr;
    }
    if (pg_ && !PQgetisnull(pg_, pgRow_, c)) {
        const Oid type = PQftype(pg_, c);
        // text, bpchar, varchar
        if (type != 25 && type != 1042 && type != 1043) return false;
        *bytes = QByteArrayView(PQgetvalue(pg_, pgRow_, c), PQgetlength(pg_, pgRow_, c));
        return true;
    }
    return false;
}

// On PostgreSQL this accepts a column of any type and gives the value as the result holds it;
// otherwise the limits of utf8() apply.
bool StreamedRows::engineText(int c, QByteArrayView* bytes) const {
    if (!pg_) return utf8(c, bytes);
    if (PQgetisnull(pg_, pgRow_, c)) return false;
    *bytes = QByteArrayView(PQgetvalue(pg_, pgRow_, c), PQgetlength(pg_, pgRow_, c));
    return true;
}

// A null reads as 0, so isNull() is needed to tell the two apart.
int StreamedRows::integer(int c) const {
    if (stepped_) {
        if (sqlite3_column_type(st_, c) == SQLITE_INTEGER) return int(sqlite3_column_int64(st_, c));
        return value(c).toInt();
    }
    if (pg_) {
        if (PQgetisnull(pg_, pgRow_, c)) return 0;
        const Oid type = PQftype(pg_, c);
        // int2, int4, int8
        if (type == 20 || type == 21 || type == 23) {
            const char* t = PQgetvalue(pg_, pgRow_, c);
            const char* end = t + PQgetlength(pg_, pgRow_, c);
            int v = 0;
            const auto r = std::from_chars(t, end, v);
            // The whole text must parse and fit an int; an int8 such as 3000000000 is out of range
            // and falls through to Qt's conversion.
            if (r.ec == std::errc() && r.ptr == end) return v;
        }
    }
    return q_.value(c).toInt();
}

Decimal StreamedRows::decimal(int c) const {
    if (stepped_) {
        switch (sqlite3_column_type(st_, c)) {
        case SQLITE_NULL: return Decimal();
        case SQLITE_INTEGER: return Decimal::fromVariant(QVariant(qlonglong(sqlite3_column_int64(st_, c))));
        case SQLITE_FLOAT: return Decimal::fromVariant(QVariant(sqlite3_column_double(st_, c)));
        default: return Decimal::fromVariant(value(c));
        }
    }
    if (pg_) {
        if (PQgetisnull(pg_, pgRow_, c)) return Decimal();
        const Oid type = PQftype(pg_, c);
        // int2, int4, int8, numeric
        if (type == 20 || type == 21 || type == 23 || type == 1700) {
            const char* t = PQgetvalue(pg_, pgRow_, c);
            // Built from the server's digits without a QVariant between; text that does not parse
            // goes on to the fallback below.
            if (const auto d = Decimal::parseLatin1(t, t + PQgetlength(pg_, pgRow_, c))) return *d;
        }
    }
    return Decimal::fromVariant(q_.value(c));
}

QVariant StreamedRows::value(int c) const {
    // Until the first step made here, the current row is the one Qt holds.
    if (!stepped_) return q_.value(c);
    switch (sqlite3_column_type(st_, c)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st_, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st_, c));
    case SQLITE_NULL: return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st_, c)), sqlite3_column_bytes(st_, c)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st_, c)), sqlite3_column_bytes(st_, c)));
    }
}

}  // namespace qen
