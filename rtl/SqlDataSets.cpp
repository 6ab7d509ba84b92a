/*
 * MSQLTable and MQuery turn rows of SQLite or PostgreSQL into the typed fields of a DataSet. A
 * table learns its columns once, then either selects all its rows into packed storage or, with
 * keyRecordOnly, fetches single records in findKey; after a write, the key index, the record cache
 * and the history are brought in line. A query runs its text with the bound values, defines its
 * fields from the result, and then holds the rows or hands them one by one to a callback. Both
 * read cells from the engine's own statement or result where they can, and fall back to the
 * driver's value passed through convert. Fields must be defined before a row is converted, because
 * convert goes by field index.
 */
#include "SqlDataSets.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <charconv>
#include <cmath>
#include <optional>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "Database.h"
#include "EngineHandles.h"

namespace qen {

namespace {

// Goes by parts of the declared name, first match wins: BIGINT is Integer, NUMERIC(10,2) and
// DOUBLE PRECISION are Decimal, and VARCHAR(20) matches nothing and ends as String. The order of
// the tests is therefore part of the result.
FieldType typeFromDeclared(const QString& declared) {
    const QString t = declared.toUpper();
    if (t.contains(u"INT")) return FieldType::Integer;
    if (t.contains(u"NUMERIC") || t.contains(u"DEC") || t.contains(u"REAL") || t.contains(u"DOUBLE") ||
        t.contains(u"FLOAT"))
        return FieldType::Decimal;
    if (t.contains(u"TIMESTAMP") || t.contains(u"DATE") || t.contains(u"TIME")) return FieldType::DateTime;
    if (t.contains(u"BOOL")) return FieldType::Boolean;
    // Compared whole, unlike the tests above, so a longer name that merely contains TEXT becomes
    // String.
    if (t == u"TEXT") return FieldType::Text;
    return FieldType::String;
}

// Declared ahead because declaredTypes uses it before its definition.
FieldType typeFromMeta(QMetaType t);

// Bool is left out on purpose of the switch, so defineColumns does not turn a computed truth value
// into a Decimal.
bool isNumericMeta(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The declared type of each column of a query's result; nothing for a computed column.
QVector<std::optional<FieldType>> declaredTypes(const QSqlQuery& q, int columns) {
    // Entries start without a value, so a column that cannot be traced to a table stays open and
    // defineColumns picks its type from the driver or the rows.
    QVector<std::optional<FieldType>> out(columns);
    if (sqlite3_stmt* stmt = sqliteStatementOf(q)) {
        // SQLite returns no declared type for an expression or a subquery's computed value, which
        // leaves the entry empty.
        for (int i = 0; i < columns; ++i)
            if (const char* t = sqlite3_column_decltype(stmt, i)) out[i] = typeFromDeclared(QString::fromLatin1(t));
    } else if (const PGresult* res = pgResultOf(q)) {
        const QSqlRecord rec = q.record();
        // PQftable gives InvalidOid for a column that is not a plain reference to a table's
        // column, such as a sum; only the others count as declared.
        for (int i = 0; i < columns; ++i)
            if (PQftable(res, i) != InvalidOid) out[i] = typeFromMeta(rec.field(i).metaType());
    }
    return out;
}

// Takes a day alone or a day with whole seconds: "2024-01-31" and "2024-01-31 08:30:00" match,
// "2024-01-31 08:30" and a text with fractions do not.
bool looksLikeDateTime(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"));
    return re.match(s).hasMatch();
}

// A type not listed, a bare time among them, becomes String.
FieldType typeFromMeta(QMetaType t) {
    switch (t.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Decimal;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::Bool:
        return FieldType::Boolean;
    default:
        return FieldType::String;
    }
}

// Runs a write. When the caller may retry after a failure (an error handler is set), a write inside
// a transaction gets a savepoint so that the failure leaves the transaction usable; otherwise the
// failure ends the caller's unit of work anyway and a savepoint per row would only cost time.
QSqlQuery execGuarded(QSqlDatabase db, const Sql& sql, bool mayRetry) {
    // With no transaction open there is nothing to keep usable, so the write runs plainly.
    if (!mayRetry || Transaction::depth(db) == 0) return Database::exec(db, sql);
    // The savepoint is committed only once exec has returned; if exec throws, sp goes out of scope
    // uncommitted and the error passes on to the caller.
    Transaction sp(db);
    QSqlQuery q = Database::exec(db, sql);
    sp.commit();
    return q;
}

// The driver hands out its handle as a variant holding the pointer. The type name is compared
// before the cast, so another driver gives null, and readSqliteRows then declines.
sqlite3* sqliteHandleOf(const QSqlDatabase& db) {
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

// A prepared SQLite statement of our own, finalized when it goes.
struct SqliteStatement {
    // Finalizing a null statement does nothing, so readSqliteRows can return at any point, even
    // when preparing failed.
    sqlite3_stmt* stmt = nullptr;
    ~SqliteStatement() { sqlite3_finalize(stmt); }
};

// A column of the current row as Qt's SQLite driver hands it over.
QVariant sqliteColumn(sqlite3_stmt* stmt, int c) {
    // SQLite types each value and not the column, so the storage class is asked for every cell.
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, c));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c)));
    default: {
        // The text is fetched before its length: sqlite3_column_text may convert the value to
        // UTF-8, and sqlite3_column_bytes then counts the bytes of that form. The other readers of
        // text here keep the same order.
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        return QVariant(QString::fromUtf8(t, sqlite3_column_bytes(stmt, c)));
    }
    }
}

// A stored date text of a date field read without a QString of its own; null when it is none.
QVariant sqliteDateColumn(sqlite3_stmt* stmt, int c) {
    // Null, numbers and blobs give an empty variant, which tells the caller to read the cell with
    // sqliteColumn instead.
    if (sqlite3_column_type(stmt, c) != SQLITE_TEXT) return QVariant();
    const unsigned char* t = sqlite3_column_text(stmt, c);
    const int len = sqlite3_column_bytes(stmt, c);
    char16_t buf[32];
    if (len <= 0 || len > 32) return QVariant();
    for (int k = 0; k < len; ++k) {
        // Widening a byte to a UTF-16 unit is right only for ASCII, so a text with any other byte
        // is refused.
        if (t[k] >= 0x80) return QVariant();
        buf[k] = char16_t(t[k]);
    }
    const QDateTime d = parseDateTimeText(QStringView(buf, len));
    // A text that does not parse as a date is not lost: the caller sees no value and takes the
    // text itself.
    return d.isValid() ? QVariant(d) : QVariant();
}

// A failed step: a busy or locked database is a lock time-out.
[[noreturn]] void raiseStepError(sqlite3* h, int rc, const QString& sql) {
    // The primary code sits in the low byte of an extended one. SQLITE_BUSY_SNAPSHOT, for example,
    // is 517 = 2 * 256 + 5, and 517 & 0xff gives 5, which is SQLITE_BUSY.
    const int ext = sqlite3_extended_errcode(h);
    const QString message = QString::fromUtf8(sqlite3_errmsg(h));
    if ((ext & 0xff) == SQLITE_BUSY || (ext & 0xff) == SQLITE_LOCKED) throw LockTimeoutError(message, QString::number(ext), sql);
    throw DbError(message, QString::number(rc & 0xff), sql);
}

}  // namespace

// The statement still belongs to the query: use it only while q holds its result, and do not
// finalize it. Null means that the query ran on another driver or has no handle.
sqlite3_stmt* sqliteStatementOf(const QSqlQuery& q) {
    const QVariant v = q.result() ? q.result()->handle() : QVariant();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3_stmt*") == 0) return *static_cast<sqlite3_stmt* const*>(v.data());
    return nullptr;
}

// Both names of the pointer type are accepted. The result stays the query's own, and moving the
// query on may replace it, so callers ask again for each row.
const PGresult* pgResultOf(const QSqlQuery& q) {
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (h.isValid() && (qstrcmp(h.typeName(), "pg_result*") == 0 || qstrcmp(h.typeName(), "PGresult*") == 0))
        return *static_cast<PGresult* const*>(h.data());
    return nullptr;
}

// Names come back in upper case and in the table's column order. setKeyFields and doOpen put their
// names in upper case too, which is what lets them be compared directly.
QVector<FieldDef> tableColumns(QSqlDatabase db, const QString& table) {
    QVector<FieldDef> cols;
    if (Database::engineOf(db) == Engine::SQLite) {
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!ident.match(table).hasMatch()) throw DbError(QStringLiteral("Bad table name \"%1\"").arg(table));
        QSqlQuery q = Database::exec(db, Sql(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        while (q.next()) {
            FieldDef f;
            // table_info gives the column's number, name and declared type in that order, hence 1
            // and 2.
            f.name = q.value(1).toString().toUpper();
            f.type = typeFromDeclared(q.value(2).toString());
            static const QRegularExpression len(QStringLiteral("\\((\\d+)"));
            const auto m = len.match(q.value(2).toString());
            // VARCHAR(40) gives size 40. NUMERIC(12,2) matches the pattern with 12 as well, but it
            // is not a String and its size is left alone.
            if (m.hasMatch() && f.type == FieldType::String) f.size = m.captured(1).toInt();
            cols << f;
        }
    } else {
        // Only the current schema is searched, and the name is compared without regard to case.
        QSqlQuery q = Database::exec(
            db, Sql(QStringLiteral("SELECT column_name, data_type, character_maximum_length FROM information_schema.columns "
                                   "WHERE table_schema = current_schema() AND lower(table_name) = lower(?) "
                                   "ORDER BY ordinal_position"),
                    {table}));
        while (q.next()) {
            FieldDef f;
            f.name = q.value(0).toString().toUpper();
            f.type = typeFromDeclared(q.value(1).toString());
            // The length is null for a column declared without a limit, and toInt makes that 0.
            if (q.value(1).toString().contains(QLatin1String("character varying"))) {
                f.type = FieldType::String;
                f.size = q.value(2).toInt();
            }
            cols << f;
        }
    }
    // Neither query fails for an unknown table; both just return no rows, so an empty list is how
    // a missing table shows.
    if (cols.isEmpty()) throw DbError(QStringLiteral("The table \"%1\" does not exist.").arg(table));
    return cols;
}

// ---------------------------------------------------------------- MSQLTable

MSQLTable::MSQLTable(const QString& db, const QString& table, const QString& keys, QObject* parent)
    : DataSet(parent), databaseName(db), tableName(table) {
    setPackedRows(true);  // a whole table held takes a fraction of the memory
    setKeyFields(keys);
    setObjectName(table);
}

MSQLTable::~MSQLTable() = default;

// "id; line" becomes ID and LINE. The order counts: findKey takes its values in it, and the whole
// table is sorted by it.
void MSQLTable::setKeyFields(const QString& fields) {
    keyFields_.clear();
    for (const QString& f : fields.split(u';', Qt::SkipEmptyParts)) keyFields_ << f.trimmed().toUpper();
}

// The false keeps Qt from opening a closed connection as a side effect of asking for it.
QSqlDatabase MSQLTable::database() const { return QSqlDatabase::database(databaseName, false); }

// Turning the history off also empties the record cache, and uncommitted_ goes to 0 with it, since
// it counts the cache entries that carry a transaction serial.
void MSQLTable::setKeyRecordHistory(bool on) {
    if (!on) {
        history_.reset();
        historyIndex_.clear();
        historySerial_.clear();
        cache_.clear();
        uncommitted_ = 0;
        return;
    }
    // Turning it on a second time keeps the records already gathered.
    if (history_) return;
    history_ = std::make_unique<MMemTable>();
    history_->setObjectName(tableName + QStringLiteral("_History"));
    // Before the first open the columns are unknown; doOpen then gives the history its fields and
    // opens it.
    if (columnsLoaded_) {
        for (const FieldDef& f : fieldDefs())
            if (f.persistent) history_->addField(f);
        history_->open();
    }
}

// The names follow the field order. doOpen and findKey rely on this when they number the result's
// columns by counting the persistent fields.
QString MSQLTable::selectList() const {
    QStringList names;
    for (const FieldDef& f : fieldDefs())
        if (f.persistent) names << f.name;
    return names.join(u',');
}

// The first open reads the table's columns and defines the fields; later ones reuse them. With
// keyRecordOnly it ends there, otherwise all rows that pass the filter are loaded.
void MSQLTable::doOpen() {
    QSqlDatabase db = database();
    // A whole table is held packed; key records come one at a time and are not.
    if (!isOpen()) setPackedRows(!keyRecordOnly);
    insertText_.clear();  // the fields or the table may have changed while closed
    if (!columnsLoaded_) {
        QVector<FieldDef> cols = tableColumns(db, tableName);
        if (!fieldList.trimmed().isEmpty()) {
            QStringList wanted;
            for (const QString& f : fieldList.split(u',', Qt::SkipEmptyParts)) wanted << f.trimmed().toUpper();
            // Key fields are added even when fieldList leaves them out, because findKey,
            // storedKeys and keyWhere look them up among the fields.
            for (const QString& k : keyFields_)
                if (!wanted.contains(k)) wanted << k;
            QVector<FieldDef> kept;
            // The result keeps the table's column order, not that of fieldList, and a listed name
            // the table lacks is dropped without an error.
            for (const FieldDef& c : cols)
                if (wanted.contains(c.name)) kept << c;
            cols = kept;
        }
        // Fields that exist only in memory are set aside before clearFields and added back behind
        // the table's columns, so their indexes may change here.
        QVector<FieldDef> memoryOnly;
        for (const FieldDef& f : fieldDefs())
            if (!f.persistent) memoryOnly << f;
        clearFields();
        for (const FieldDef& c : cols) addField(c);
        for (const FieldDef& f : memoryOnly) addField(f);
        columnsLoaded_ = true;
        // The history was turned on before the columns were known, so it gets its fields now.
        if (history_ && !history_->isOpen()) {
            for (const FieldDef& f : fieldDefs())
                if (f.persistent) history_->addField(f);
            history_->open();
        }
    }
    if (keyRecordOnly) return;  // records come one by one through findKey
    // The filter is a Sql of its own, so its values are added along with its text and stay in step
    // with the "?" marks.
    Sql sql(QStringLiteral("SELECT %1 FROM %2").arg(selectList(), tableName));
    if (!filter.isEmpty()) sql.add(QStringLiteral(" WHERE ")).add(filter);
    if (!keyFields_.isEmpty()) sql.add(QStringLiteral(" ORDER BY ") + keyFields_.join(u','));
    // Maps each field to its result column, -1 for a field held only in memory. Fields A, B and C
    // with B in memory give 0, -1, 1.
    const int n = int(fieldDefs().size());
    QVector<int> column(n, -1);
    for (int i = 0, c = 0; i < n; ++i)
        if (fieldDefs()[i].persistent) column[i] = c++;
    if (!packedStore()) {
        // Opened for key records and refreshed as a whole table.
        QSqlQuery q = Database::exec(db, sql);
        QVector<QVariantList> rows;
        while (q.next()) {
            QVariantList r;
            r.reserve(n);
            for (int i = 0; i < n; ++i) r.push_back(column[i] >= 0 ? convert(i, q.value(column[i])) : QVariant());
            rows.push_back(std::move(r));
        }
        setRows(std::move(rows));
        return;
    }
    // The old rows and the index over them go before anything is read, so the index cannot point
    // into a half-filled store.
    clearRows();
    rowsReset();
    try {
        // A false from readSqliteRows means that no row was stored, so the same statement can be
        // run through Qt without doubling rows. Errors while stepping are thrown instead.
        if (Database::engineOf(db) != Engine::SQLite || !readSqliteRows(db, sql, column)) {
            QSqlQuery q = Database::exec(db, sql);
            readRows(q, column);
        }
    } catch (...) {
        // A read that fails midway leaves no rows rather than part of the table.
        clearRows();
        throw;
    }
    // The rows went straight into the store without rowInserted, so the index is left unbuilt
    // until indexedRow needs it.
    rowsReset();
}

namespace {

bool asciiOnly(const char* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if ((unsigned char)p[i] >= 0x80) return false;
    return true;
}

// A text in a field of text, by its bytes when they are ASCII.
void packText(PackedRows::Writer& w, const char* t, int n) {
    // Bytes below 0x80 mean the same in UTF-8 and Latin-1, so they can be stored without decoding.
    // An accented letter takes two or more bytes in UTF-8 and would come out as several
    // characters.
    if (asciiOnly(t, n))
        w.latin1(t, n);
    else
        w.text(QString::fromUtf8(t, n));
}

// The date and time of a stored date text given as bytes.
bool storedDateTime(const char* t, int n, QDate* date, QTime* time) {
    // 23 is the length of a date and time with milliseconds, "2024-01-31 08:30:00.125": 10 + 1 +
    // 12. Longer texts are left to the slower path.
    char16_t buf[23];
    if (n <= 0 || n > 23) return false;
    for (int k = 0; k < n; ++k) {
        if ((unsigned char)t[k] >= 0x80) return false;
        buf[k] = char16_t(t[k]);
    }
    return parseStoredDateTime(QStringView(buf, n), date, time);
}

// Writes column c of the statement's row into a field of `type` as the driver's value converted
// to the field would pack; false, with nothing written, for a value this path does not read.
bool packSqliteCell(PackedRows::Writer& w, sqlite3_stmt* st, int c, FieldType type) {
    // Only pairs of storage class and field type whose result is known are taken here; every false
    // must come before a write, or the caller would give one field two values.
    const int kind = sqlite3_column_type(st, c);
    if (kind == SQLITE_NULL) {
        w.null();
        return true;
    }
    const auto text = [&] { return reinterpret_cast<const char*>(sqlite3_column_text(st, c)); };
    switch (type) {
    case FieldType::String:
    case FieldType::Text:
        if (kind != SQLITE_TEXT) return false;
        {
            const char* t = text();
            packText(w, t, sqlite3_column_bytes(st, c));
        }
        return true;
    case FieldType::Integer:
        if (kind != SQLITE_INTEGER) return false;
        w.whole(sqlite3_column_int64(st, c));
        return true;
    case FieldType::Decimal:
        if (kind == SQLITE_INTEGER) {
            w.decimal(Decimal(qlonglong(sqlite3_column_int64(st, c))));
            return true;
        }
        if (kind == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(st, c);
            // Infinity has no decimal form, so such a value is left to convert.
            if (!std::isfinite(v)) return false;
            w.decimal(Decimal::fromDouble(v));
            return true;
        }
        if (kind == SQLITE_TEXT) {
            const char* t = text();
            // Decimals stored as text, such as "12.50", are read digit by digit without passing
            // through a double; a text that is no number goes to the caller.
            const auto d = Decimal::parseLatin1(t, t + sqlite3_column_bytes(st, c));
            if (!d) return false;
            w.decimal(*d);
            return true;
        }
        return false;
    case FieldType::DateTime: {
        if (kind != SQLITE_TEXT) return false;
        const char* t = text();
        QDate date;
        QTime time;
        // Both steps can refuse: the text may not be in the stored form, and the writer may not
        // take the local time. Either way the caller reads the cell differently.
        return storedDateTime(t, sqlite3_column_bytes(st, c), &date, &time) && w.localTime(date, time);
    }
    // Booleans and other types always take the caller's path through convert.
    default:
        return false;
    }
}

// PostgreSQL's type numbers of the columns read here.
constexpr Oid kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
              kTimestamp = 1114, kNumeric = 1700;

// The same for a column of a PostgreSQL result (text format) of type `oid`; dates are left to
// the caller, which checks them against the driver first.
bool packPgCell(PackedRows::Writer& w, const PGresult* res, int row, int c, FieldType type, Oid oid) {
    // Checked first, because PQgetvalue gives an empty string for a null, which could not be told
    // from an empty text.
    if (PQgetisnull(res, row, c)) {
        w.null();
        return true;
    }
    const char* t = PQgetvalue(res, row, c);
    const int n = PQgetlength(res, row, c);
    const bool whole = oid == kInt2 || oid == kInt4 || oid == kInt8;
    switch (type) {
    case FieldType::String:
    case FieldType::Text:
        // A String field can stand over a column of another type. Its raw text may differ from
        // what the driver's value converts to, so it is not taken.
        if (oid != kText && oid != kVarchar && oid != kBpchar) return false;
        packText(w, t, n);
        return true;
    case FieldType::Integer: {
        if (!whole) return false;
        qint64 v = 0;
        // The whole text must be used up: "12x" stops early and a number beyond 64 bits reports an
        // error, and both are left to the driver.
        const auto r = std::from_chars(t, t + n, v);
        if (r.ec != std::errc() || r.ptr != t + n) return false;
        w.whole(v);
        return true;
    }
    case FieldType::Decimal: {
        if (!whole && oid != kNumeric) return false;
        const auto d = Decimal::parseLatin1(t, t + n);
        if (!d) return false;
        w.decimal(*d);
        return true;
    }
    default:
        return false;
    }
}

// Writes row `row` of a PostgreSQL result (columns `column`, -1 for none, into fields of `types`)
// as the driver's values converted to the fields (`driver`) would pack, each read from the result
// as text without a QVariant; a date column is read so only after its first value came out the
// same as the driver's (`dateRead`: 1 read from the text, -1 through the driver). Anything else
// goes through the driver's value.
void packPgRow(PackedRows::Writer& w, const PGresult* res, int row, const QVector<int>& column, const QVector<FieldType>& types,
               const QVector<Oid>& oids, QVector<signed char>& dateRead, const std::function<QVariant(int)>& driver) {
    const int n = int(column.size());
    for (int i = 0; i < n; ++i) {
        const int c = column[i];
        if (c < 0) {
            w.null();
            continue;
        }
        // Dates are handled here and not in packPgCell, because they need the column's dateRead
        // state, which lasts from row to row.
        if (types[i] == FieldType::DateTime) {
            QDate date;
            QTime time;
            if (PQgetisnull(res, row, c)) {
                w.null();
                continue;
            }
            // Once a column is marked -1 its texts are no longer parsed, and neither are those of
            // column types other than timestamp and date.
            if (dateRead[i] >= 0 && (oids[i] == kTimestamp || oids[i] == kDate) &&
                storedDateTime(PQgetvalue(res, row, c), PQgetlength(res, row, c), &date, &time)) {
                // 0 means not yet compared. The first text that can be read decides for the whole
                // column: the driver's converted value must be a local QDateTime of the same
                // moment, or all later rows go through the driver.
                if (dateRead[i] == 0) {
                    const QVariant v = driver(i);
                    const QDateTime d = v.toDateTime();
                    dateRead[i] = v.typeId() == QMetaType::QDateTime && d.timeSpec() == Qt::LocalTime && d == QDateTime(date, time)
                                      ? 1
                                      : -1;
                }
                // Even in a column that agreed, the writer can refuse a single time; that cell
                // falls through to the driver's value below.
                if (dateRead[i] > 0 && w.localTime(date, time)) continue;
            }
        } else if (packPgCell(w, res, row, c, types[i], oids[i])) {
            continue;
        }
        // Reached only when nothing was written for this field yet; each field gets exactly one
        // write, because the writer takes them in order.
        w.value(driver(i));
    }
}

// The same for the current row of a SQLite statement.
void packSqliteRow(PackedRows::Writer& w, sqlite3_stmt* st, const QVector<int>& column, const QVector<FieldType>& types,
                   const std::function<QVariant(int, const QVariant&)>& convert) {
    const int n = int(column.size());
    for (int i = 0; i < n; ++i) {
        const int c = column[i];
        if (c < 0)
            w.null();
        else if (!packSqliteCell(w, st, c, types[i])) {
            // Date texts that packSqliteCell refused get a second try with the more general
            // parser, which also takes up to 32 characters, before the cell goes through convert.
            const QVariant d = types[i] == FieldType::DateTime ? sqliteDateColumn(st, c) : QVariant();
            w.value(d.isValid() ? d : convert(i, sqliteColumn(st, c)));
        }
    }
}

}  // namespace

// The rows of a query run through Qt, packed as they come (from the driver's result on PostgreSQL).
void MSQLTable::readRows(QSqlQuery& q, const QVector<int>& column) {
    // Needs packed storage; doOpen has turned to setRows before this when there is none.
    PackedRows& store = *packedStore();
    const int n = int(column.size());
    QVector<FieldType> types(n);
    for (int i = 0; i < n; ++i) types[i] = fieldDefs()[i].type;
    QVector<Oid> oids(n, InvalidOid);
    QVector<signed char> dateRead(n, 0);
    // The column types are the same for every row of a result, so they are asked once, at the
    // first row.
    bool typed = false;
    PackedRows::Writer w;
    const auto driver = [&](int i) { return convert(i, q.value(column[i])); };
    while (q.next()) {
        const PGresult* res = pgResultOf(q);
        w.begin(store, n);
        if (res) {
            if (!typed) {
                for (int i = 0; i < n; ++i)
                    if (column[i] >= 0) oids[i] = PQftype(res, column[i]);
                typed = true;
            }
            // A result that holds one row is read at row 0 whatever the query's position. When
            // rows arrive singly, the third has at() == 2 but sits alone in its own result; in a
            // result of many rows, at() is the row.
            packPgRow(w, res, PQntuples(res) == 1 ? 0 : q.at(), column, types, oids, dateRead, driver);
        } else {
            for (int i = 0; i < n; ++i)
                if (column[i] < 0) w.null();
                else w.value(driver(i));
        }
        store.append(w);
    }
}

// The whole-table read on SQLite straight from the engine's statement: the same values as through
// Qt's driver, without its row cache and a second copy of every value. False, with nothing read,
// when the statement or a bound value is not one this path takes; the caller reads through Qt.
bool MSQLTable::readSqliteRows(QSqlDatabase db, const Sql& sql, const QVector<int>& column) {
    // Each return of false lies before the first step, so no row has been stored and the caller
    // can start over through Qt.
    sqlite3* h = sqliteHandleOf(db);
    if (!h) return false;
    SqliteStatement st;
    const QByteArray text = sql.text.toUtf8();
    // An error in the statement is not reported here: the caller runs the same text through Qt,
    // and that raises it.
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st.stmt, nullptr) != SQLITE_OK || !st.stmt)
        return false;
    if (sqlite3_bind_parameter_count(st.stmt) != sql.values.size()) return false;
    // Must stay unchanged until the last step, because texts are bound with SQLITE_STATIC, that is
    // without a copy. Their length is given in bytes, two for each UTF-16 unit, so "abc" is bound
    // as 6.
    QVariantList values;
    for (const QVariant& v : sql.values) values << Database::bindable(v, Engine::SQLite);
    // SQLite numbers its parameters from 1, hence i + 1. Null is tested first, since a typed null
    // would otherwise be bound as an empty text or 0.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        int rc;
        if (v.isNull())
            rc = sqlite3_bind_null(st.stmt, i + 1);
        else if (v.typeId() == QMetaType::QString)
            rc = sqlite3_bind_text16(st.stmt, i + 1, static_cast<const QString*>(v.constData())->utf16(),
                                     int(static_cast<const QString*>(v.constData())->size()) * 2, SQLITE_STATIC);
        else if (v.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(st.stmt, i + 1, v.toDouble());
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            rc = sqlite3_bind_int64(st.stmt, i + 1, v.toLongLong());
        else
            return false;
        if (rc != SQLITE_OK) return false;
    }
    const int n = int(column.size());
    QVector<FieldType> types(n);
    for (int i = 0; i < n; ++i) types[i] = fieldDefs()[i].type;
    PackedRows& store = *packedStore();
    PackedRows::Writer w;
    const auto conv = [&](int i, const QVariant& v) { return convert(i, v); };
    for (;;) {
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_DONE) break;
        // Rows may be stored by now, so this throws instead of returning false, and doOpen clears
        // them.
        if (rc != SQLITE_ROW) raiseStepError(h, rc, sql.text);
        w.begin(store, n);
        packSqliteRow(w, st.stmt, column, types, conv);
        store.append(w);
    }
    return true;
}

// Maps each key text to the first row that has it. Keys A, B, A give A at 0 and B at 1 and set
// keyIndexDuplicates_, which warns that removing row 0 does not remove the last A.
void MSQLTable::buildKeyIndex() {
    keyIndex_.clear();
    keyIndexDuplicates_ = false;
    keyIndex_.reserve(recordCount());
    for (int r = 0; r < recordCount(); ++r) {
        const QString kt = keyText(storedKeys(r));
        if (keyIndex_.contains(kt))
            keyIndexDuplicates_ = true;
        else
            keyIndex_.insert(kt, r);
    }
    keyIndexBuilt_ = true;
}

// Only drops the index; indexedRow builds it again at the next look-up.
void MSQLTable::rowsReset() {
    keyIndex_.clear();
    keyIndexBuilt_ = false;
}

void MSQLTable::rowInserted(int row) {
    if (!keyIndexBuilt_ || row >= recordCount() - 1) return;  // the new row is empty until posted
    // Rows from the insert position on move down by one: an insert at 2 turns entries 2, 3, 4 into
    // 3, 4, 5. The new row itself enters the index in afterRecordWritten.
    for (int& r : keyIndex_)
        if (r >= row) ++r;
}

void MSQLTable::rowRemoving(int row) {
    if (!keyIndexBuilt_) return;
    // The row must still be in the store here, since its key is read from it.
    const auto it = keyIndex_.find(keyText(storedKeys(row)));
    // The entry may point to an earlier row with the same key; then it stays and only the row
    // numbers below need to shift.
    if (it != keyIndex_.end() && *it == row) {
        if (keyIndexDuplicates_) {
            rowsReset();  // a later row may hold the same key
            return;
        }
        keyIndex_.erase(it);
    }
    // Nothing lies behind the last row, so no entry has to move.
    if (row == recordCount() - 1) return;
    for (int& r : keyIndex_)
        if (r > row) --r;
}

// Has three answers: a row number, -1 for certainly no such row, and kNoIndex when the index
// cannot tell, as for fields other than the full key.
int MSQLTable::indexedRow(const QVector<int>& fields, const QVariantList& values) {
    if (keyRecordOnly || keyFields_.isEmpty() || fields.size() != keyFields_.size()) return kNoIndex;
    // The fields must be the key fields in their own order, because keyText joins the values in
    // the order given.
    for (int k = 0; k < fields.size(); ++k)
        if (fields[k] != fieldIndex(keyFields_[k])) return kNoIndex;
    if (!keyIndexBuilt_) buildKeyIndex();
    const int row = keyIndex_.value(keyText(values), -1);
    if (row < 0) return -1;
    // Equal values have equal key texts, not always the other way round.
    return rowMatches(row, fields, values, false) ? row : kNoIndex;
}

void MSQLTable::refresh() {
    if (!isOpen()) return;
    if (isEditing()) throw DataSetError(QStringLiteral("Cannot refresh %1 while editing").arg(tableName));
    // Cached records go first, so that a refresh reads the database again.
    cache_.clear();
    uncommitted_ = 0;
    if (keyRecordOnly) {
        if (!isEmpty()) {
            // The keys are taken before the rows are cleared. If the record has been deleted
            // meanwhile, findKey leaves the data set empty.
            const QVariantList keys = rowKeys(currentValues());
            clearRows();
            rowsReset();
            setCurrentIndex(-1);
            findKey(keys);
        }
        emitLayout();
        return;
    }
    DataSet::refresh();
}

// Makes one text of the key values for the hash tables. A null gets a mark of its own and so
// differs from an empty text, and the separator keeps "A","BC" apart from "AB","C". Dates are
// written to whole seconds, so two moments within one second share a text; indexedRow checks the
// row's values for such cases.
QString MSQLTable::keyText(const QVariantList& keys) const {
    QStringList parts;
    for (const QVariant& k : keys) {
        if (k.isNull())
            parts << QStringLiteral("\x01");
        else if (k.userType() == qMetaTypeId<Decimal>())
            parts << k.value<Decimal>().toString();
        else if (k.typeId() == QMetaType::QDateTime)
            parts << k.toDateTime().toString(Qt::ISODate);
        else
            parts << k.toString();
    }
    return parts.join(QChar(0x1f));
}

// Serial 0 marks a record learned outside a transaction, or in one since committed. The serial is
// passed by reference, so a commit settles the entry for good and takes it off uncommitted_. After
// a rollback the count is left to the caller.
bool MSQLTable::stillValid(quint64& serial) {
    if (serial == 0) return true;
    switch (Transaction::outcome(serial)) {
    case Transaction::Outcome::Open:
        return true;
    case Transaction::Outcome::Committed:
        serial = 0;
        --uncommitted_;
        return true;
    case Transaction::Outcome::RolledBack:
        break;
    }
    return false;
}

// Forgets what was learned inside transactions that have since rolled back.
void MSQLTable::dropUncommitted() {
    // Skipped while no cache entry hangs on a transaction, which keeps the call cheap for every
    // findKey.
    if (uncommitted_ > 0) {
        for (auto it = cache_.begin(); it != cache_.end();) {
            if (it->serial != 0 && !stillValid(it->serial)) {
                // stillValid counts down only for a commit, so a rolled-back entry is counted down
                // here, once.
                --uncommitted_;
                it = cache_.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (!historySerial_.isEmpty() && history_ && history_->isOpen()) {
        bool removed = false;
        for (auto it = historySerial_.begin(); it != historySerial_.end();) {
            // While the transaction is open its entry is kept and asked again next time; after a
            // commit just the serial goes, and the history record stays.
            const Transaction::Outcome o = Transaction::outcome(it.value());
            if (o == Transaction::Outcome::Open) {
                ++it;
                continue;
            }
            if (o == Transaction::Outcome::RolledBack) {
                const int row = historyIndex_.value(it.key(), -1);
                if (row >= 0) {
                    history_->setRecNo(row);
                    history_->remove();
                    removed = true;
                    historyIndex_.remove(it.key());
                }
            }
            it = historySerial_.erase(it);
        }
        if (removed) rebuildHistoryIndex();
    }
}

// Needed after rows leave the history, because the index holds row numbers and those behind a
// removed row change.
void MSQLTable::rebuildHistoryIndex() {
    historyIndex_.clear();
    if (!history_ || !history_->isOpen()) return;
    QVector<int> keyIdx;
    for (const QString& k : keyFields_) keyIdx << history_->fieldIndex(k);
    for (int r = 0; r < history_->recordCount(); ++r) {
        QVariantList keys;
        for (int i : keyIdx) keys << history_->rowValue(r, i);
        historyIndex_.insert(keyText(keys), r);
    }
}

// Finds a record among those fetched earlier without asking the database. False covers a history
// that is off or closed as well as a key not seen.
bool MSQLTable::locateInHistory(const QVariantList& keysIn) {
    if (!history_ || !history_->isOpen() || keysIn.isEmpty() || keysIn.size() > keyFields_.size()) return false;
    dropUncommitted();
    QVariantList keys;
    // Converted to the key fields' types first, since keyText writes a value according to its
    // type; a date given as text would otherwise not match.
    for (int i = 0; i < keysIn.size(); ++i) keys << convert(fieldIndex(keyFields_[i]), keysIn[i]);
    // The index knows only full keys, so with leading key values alone the history is searched.
    if (keys.size() < keyFields_.size()) return history_->locate(keyFields_.mid(0, keys.size()).join(u';'), keys);
    const int row = historyIndex_.value(keyText(keys), -1);
    if (row < 0) return false;
    history_->setRecNo(row);
    return true;
}

// Reads the key from the stored row; rowKeys does the same for a row given as a list of values.
QVariantList MSQLTable::storedKeys(int row) const {
    QVariantList keys;
    for (const QString& k : keyFields_) keys << storedCell(row, fieldIndex(k));
    return keys;
}

QVariantList MSQLTable::rowKeys(const QVariantList& row) const {
    QVariantList keys;
    for (const QString& k : keyFields_) keys << row.value(fieldIndex(k));
    return keys;
}

// Takes the full key or its leading part and makes the record found the current one. A whole table
// is searched in memory; with keyRecordOnly the record comes from the cache or the database and
// replaces the one held.
bool MSQLTable::findKey(const QVariantList& keysIn) {
    if (!isOpen()) open();
    // An edit in progress is written before the current record changes, so this call can raise the
    // errors of a post.
    if (isEditing()) post();
    if (keysIn.isEmpty() || keysIn.size() > keyFields_.size())
        throw DataSetError(QStringLiteral("FindKey on %1 needs 1 to %2 key values").arg(tableName).arg(keyFields_.size()));
    QVariantList keys;
    for (int i = 0; i < keysIn.size(); ++i) keys << convert(fieldIndex(keyFields_[i]), keysIn[i]);

    if (!keyRecordOnly) return locate(keyFields_.mid(0, keys.size()).join(u';'), keys);

    // Must come before the cache is read, or a record seen in a transaction that rolled back could
    // be returned.
    dropUncommitted();
    const QString kt = keyText(keys);
    // The cache goes by full keys; a partial key can fit several records and always asks the
    // database.
    if (keyRecordCached && keys.size() == keyFields_.size()) {
        auto it = cache_.find(kt);
        if (it != cache_.end()) {
            setRows({it->row});
            setCurrentIndex(0);
            emitLayout();
            return true;
        }
    }
    Sql sql(QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(selectList(), tableName));
    for (int i = 0; i < keys.size(); ++i) {
        if (i) sql.add(QStringLiteral(" AND "));
        sql.add(keyFields_[i] + QStringLiteral(" = ?"), {keys[i]});
    }
    // With a partial key several records can match; the order makes the one taken the lowest by
    // key.
    sql.add(QStringLiteral(" ORDER BY ") + keyFields_.join(u','));
    sql.add(QStringLiteral(" LIMIT 1"));
    ++fetches_;
    QSqlQuery q = Database::exec(database(), sql);
    // A miss is not remembered, so the next call with this key asks the database again.
    if (!q.next()) {
        setRows({});
        setCurrentIndex(-1);
        emitLayout();
        return false;
    }
    QVariantList r;
    const int n = int(fieldDefs().size());
    int c = 0;
    // c moves on only for persistent fields, matching selectList; fields held in memory start as
    // null.
    for (int i = 0; i < n; ++i) r << (fieldDefs()[i].persistent ? convert(i, q.value(c++)) : QVariant());
    setRows({r});
    setCurrentIndex(0);
    remember(r);
    emitLayout();
    return true;
}

// Keeps a record just read or written in the cache and the history, each with the serial of the
// transaction it was seen in, so that dropUncommitted can take it back after a rollback.
void MSQLTable::remember(const QVariantList& row) {
    const QVariantList keys = rowKeys(row);
    const QString kt = keyText(keys);
    const quint64 serial = Transaction::currentSerial(database());
    if (keyRecordCached) {
        auto it = cache_.find(kt);
        // The entry is about to be replaced, so its share in uncommitted_ is taken off before the
        // new one is counted; otherwise a record read twice in a transaction would count twice.
        if (it != cache_.end() && it->serial != 0) --uncommitted_;
        cache_.insert(kt, Cached{row, serial});
        if (serial != 0) ++uncommitted_;
    }
    if (history_ && history_->isOpen()) {
        QVariantList hv;
        // The history has only the persistent fields, so values are matched by name and not by
        // index.
        for (const FieldDef& f : history_->fieldDefs()) hv << row.value(fieldIndex(f.name));
        const int found = historyIndex_.value(kt, -1);
        if (found >= 0) {
            history_->setRecNo(found);
            history_->edit();
        } else {
            if (historyLimit > 0 && history_->recordCount() >= historyLimit) {
                // Bounded: the older half goes at once, so trimming stays cheap per lookup.
                const int drop = std::max(1, historyLimit / 2);
                // With a limit of 100, 50 records go at once; with a limit of 1, half would be 0
                // and max raises it to 1.
                history_->removeFirstRows(drop);
                // All row numbers have moved, so the index is rebuilt first; the serials are then
                // kept only for keys still found in it.
                rebuildHistoryIndex();
                for (auto it = historySerial_.begin(); it != historySerial_.end();)
                    it = historyIndex_.contains(it.key()) ? std::next(it) : historySerial_.erase(it);
            }
            history_->append();
            // append has added the new row at the end, so its number is the count less one.
            historyIndex_.insert(kt, history_->recordCount() - 1);
        }
        for (int i = 0; i < hv.size(); ++i) history_->setValue(i, hv[i]);
        history_->post();
        if (serial != 0)
            historySerial_.insert(kt, serial);
        else
            historySerial_.remove(kt);
    }
}

// Drops a record from cache and history by its key, after an update or a delete.
void MSQLTable::forget(const QVariantList& row) {
    const QVariantList keys = rowKeys(row);
    const QString kt = keyText(keys);
    auto it = cache_.find(kt);
    if (it != cache_.end()) {
        // Keeps uncommitted_ equal to the number of cache entries with a serial.
        if (it->serial != 0) --uncommitted_;
        cache_.erase(it);
    }
    if (history_ && history_->isOpen()) {
        const int found = historyIndex_.value(kt, -1);
        if (found >= 0) {
            history_->setRecNo(found);
            history_->remove();
            historySerial_.remove(kt);
            rebuildHistoryIndex();
        }
    }
}

// Picks out one record by its key, or by all persistent fields when the table has no key fields.
// Update and delete pass the old values, as those are what the database holds.
Sql MSQLTable::keyWhere(const QVariantList& values) const {
    Sql w(QStringLiteral(" WHERE "));
    QStringList names = keyFields_;
    if (names.isEmpty())
        for (const FieldDef& f : fieldDefs())
            if (f.persistent) names << f.name;
    for (int i = 0; i < names.size(); ++i) {
        if (i) w.add(QStringLiteral(" AND "));
        const QVariant v = values.value(fieldIndex(names[i]));
        // "= ?" with a null matches no row in SQL, so a null is tested with IS NULL.
        if (v.isNull())
            w.add(names[i] + QStringLiteral(" IS NULL"));
        else
            w.add(names[i] + QStringLiteral(" = ?"), {v});
    }
    return w;
}

void MSQLTable::execWrite(QSqlDatabase db, const Sql& sql, bool mustTouchRow, bool mayRetry) {
    QSqlQuery q = execGuarded(db, sql, mayRetry);
    // An update that touches no row means the record is no longer there under its old key. Deletes
    // pass false for mustTouchRow, so a record already gone is no error for them.
    if (mustTouchRow && q.numRowsAffected() == 0)
        throw DbError(QStringLiteral("The record of %1 was changed or deleted by another user.").arg(tableName));
}

void MSQLTable::doInsertRecord(const QVariantList& values) {
    QSqlDatabase db = database();
    const Engine engine = Database::engineOf(db);
    // The fields written, as a mask: rows that fill the same fields share the statement's text.
    QByteArray written(fieldDefs().size(), '\0');
    Sql sql;
    sql.values.reserve(fieldDefs().size());
    for (int i = 0; i < fieldDefs().size(); ++i) {
        const FieldDef& f = fieldDefs()[i];
        // Null fields are left out of the statement, so the database fills in its column defaults
        // for them.
        if (!f.persistent || values.value(i).isNull()) continue;
        // Converted here once, with the field named if SQLite cannot keep the value.
        sql.values << Database::bindable(values[i], engine, f.name);
        written[i] = 1;
    }
    // With every field null there would be no column to name in the INSERT.
    if (sql.values.isEmpty()) throw DataSetError(QStringLiteral("Cannot post an empty record to %1").arg(tableName));
    // The text is built again only when a different set of fields is filled, or after doOpen has
    // emptied it. Values are gathered in field order, the same order in which names and marks are
    // written.
    if (written != insertFields_ || insertText_.isEmpty()) {
        QStringList names, marks;
        for (int i = 0; i < fieldDefs().size(); ++i) {
            if (!written[i]) continue;
            names << fieldDefs()[i].name;
            marks << QStringLiteral("?");
        }
        insertText_ = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(tableName, names.join(u','), marks.join(u','));
        insertFields_ = written;
    }
    sql.text = insertText_;
    if (onPostError && postRetriesDuplicatesOnly && Transaction::depth(db) > 0) {
        // A key in use is found without a failed statement, so no savepoint is needed.
        sql.text += QStringLiteral(" ON CONFLICT DO NOTHING");
        // ON CONFLICT DO NOTHING leaves the transaction usable; no row affected then means that
        // the key exists, which is raised as the same kind of error a failed insert would be.
        if (Database::exec(db, sql).numRowsAffected() == 0)
            throw DuplicateKeyError(QStringLiteral("A record of %1 with this key exists already.").arg(tableName), {},
                                    sql.text);
        return;
    }
    // An insert has no row to miss, so mustTouchRow is false; a savepoint is wanted only when an
    // error handler may retry.
    execWrite(db, sql, false, bool(onPostError));
}

void MSQLTable::doUpdateRecord(const QVariantList& oldValues, const QVariantList& values) {
    QSqlDatabase db = database();
    const Engine engine = Database::engineOf(db);
    Sql sql(QStringLiteral("UPDATE %1 SET ").arg(tableName));
    int changed = 0;
    for (int i = 0; i < fieldDefs().size(); ++i) {
        const FieldDef& f = fieldDefs()[i];
        // Only changed fields are written, so another user's change to a different field of the
        // record is kept.
        if (!f.persistent || oldValues.value(i) == values.value(i)) continue;
        Database::checkPrecision(values.value(i), engine, f.name);
        if (changed++) sql.add(QStringLiteral(", "));
        sql.add(f.name + QStringLiteral(" = ?"), {values.value(i)});
    }
    // Nothing changed, so no statement runs and the cached record stays as it is.
    if (changed == 0) return;
    // The old values are used, so that a record whose key itself was changed is still found.
    sql.add(keyWhere(oldValues));
    // When retries are for duplicate inserts only, an update goes without the savepoint.
    execWrite(db, sql, true, bool(onPostError) && !postRetriesDuplicatesOnly);
    // The record leaves cache and history under its old key; afterRecordWritten adds it under the
    // new one where records are remembered.
    forget(oldValues);
}

void MSQLTable::doDeleteRecord(const QVariantList& values) {
    Sql sql(QStringLiteral("DELETE FROM %1").arg(tableName));
    sql.add(keyWhere(values));
    // Runs first, so that a failed delete, which throws, leaves cache and history untouched.
    execWrite(database(), sql, false, bool(onDeleteError));
    forget(values);
}

// Brings the lookups up to date after a post. Key records are remembered anew; for a whole table
// the index entry moves from the old key to the new one, always keeping the lowest row for a key.
void MSQLTable::afterRecordWritten(const QVariantList& values) {
    if (keyRecordOnly && (keyRecordCached || history_)) remember(values);
    if (!keyIndexBuilt_) return;
    const int row = recNo();
    const QString kt = keyText(rowKeys(values));
    if (!postOldValues().isEmpty()) {
        const QString old = keyText(rowKeys(postOldValues()));
        // The key is the same, so the entry still points to the right row.
        if (old == kt) return;
        const auto it = keyIndex_.find(old);
        if (it != keyIndex_.end() && *it == row) {
            // Another row may also hold the old key and would now have to take its place; only a
            // rebuild can find it.
            if (keyIndexDuplicates_) {
                rowsReset();
                return;
            }
            keyIndex_.erase(it);
        }
    }
    const auto it = keyIndex_.find(kt);
    if (it == keyIndex_.end()) {
        keyIndex_.insert(kt, row);
    } else if (*it != row) {
        keyIndexDuplicates_ = true;
        // A key found at row 5 and now also at row 2 is kept at 2, as buildKeyIndex would have it.
        if (*it > row) *it = row;
    }
}

// ---------------------------------------------------------------- MQuery

QSqlDatabase MQuery::database() const { return QSqlDatabase::database(databaseName, false); }

// The rows held belong to the old text, so the query is closed before the text changes.
void MQuery::setSql(const Sql& sql) {
    if (isOpen()) close();
    sql_ = sql;
}

void MQuery::addSql(const QString& line) {
    if (isOpen()) close();
    if (!sql_.text.isEmpty()) sql_.text += u'\n';
    sql_.text += line;
}

// Named parameters become positional ones; quoted texts and "::" casts are left alone.
Sql MQuery::bound() const {
    // Positional values, once set, win over named ones, and the text is then taken as it stands.
    if (!sql_.values.isEmpty() || params_.isEmpty()) return sql_;
    Sql out;
    const QString& t = sql_.text;
    // Holds the quote that is open, null outside quotes. A doubled quote, as in 'it''s', closes
    // and opens again, so the text stays protected.
    QChar quote;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (!quote.isNull()) {
            out.text += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out.text += c;
            continue;
        }
        // A name must start with a letter or underscore, so 12:30 is left alone. In "::numeric"
        // the first colon is followed by a colon and the second one preceded by one, so neither
        // starts a name.
        if (c == u':' && i + 1 < t.size() && (t[i + 1].isLetter() || t[i + 1] == u'_') && (i == 0 || t[i - 1] != u':')) {
            int j = i + 1;
            while (j < t.size() && (t[j].isLetterOrNumber() || t[j] == u'_')) ++j;
            const QString name = t.mid(i + 1, j - i - 1).toUpper();
            if (!params_.contains(name))
                throw DataSetError(QStringLiteral("Parameter '%1' has no value").arg(name));
            out.text += u'?';
            // One value is added for each place, so "A = :id OR B = :ID" becomes two marks with
            // the same value bound twice.
            out.values << params_.value(name);
            // The loop adds one, so it goes on with the character after the name.
            i = j - 1;
            continue;
        }
        out.text += c;
    }
    return out;
}

// Defines one field per result column. A type set for the field's name comes first, then the
// declared type, then the driver's numeric type, and last the first value in raw that is not null.
// With all values null the driver's type stands.
void MQuery::defineColumns(const QSqlQuery& q, const QVector<QVariantList>& raw) {
    const QSqlRecord rec = q.record();
    const int n = rec.count();
    const QVector<std::optional<FieldType>> declared = declaredTypes(q, n);
    clearFields();
    for (int i = 0; i < n; ++i) {
        FieldDef f;
        f.name = rec.fieldName(i).toUpper();
        if (auto hint = fieldTypes_.constFind(f.name); hint != fieldTypes_.constEnd()) {
            f.type = *hint;
        } else if (declared[i]) {
            f.type = *declared[i];
        } else if (isNumericMeta(rec.field(i).metaType().id())) {
            // A computed number is a decimal, whatever its first row holds.
            f.type = FieldType::Decimal;
        } else {
            f.type = typeFromMeta(rec.field(i).metaType());
            for (const QVariantList& r : raw) {
                if (r[i].isNull()) continue;
                if (isNumericMeta(r[i].typeId()))
                    f.type = FieldType::Decimal;
                else if (f.type == FieldType::String && r[i].typeId() == QMetaType::QString &&
                         looksLikeDateTime(r[i].toString()))
                    // SQLite hands dates back as text in the form we store them.
                    f.type = FieldType::DateTime;
                // The first value that is not null decides, whether or not it changed the type.
                break;
            }
        }
        // Field names must differ, so a second ID in column 3 becomes ID_3.
        if (hasField(f.name)) f.name += QStringLiteral("_%1").arg(i);
        addField(f);
    }
}

void MQuery::doOpen() {
    QSqlQuery q = Database::exec(database(), bound());
    const int n = q.record().count();
    // The rows are kept as the driver gave them until the fields are defined, because the type of
    // a computed column can depend on its values.
    QVector<QVariantList> raw;
    while (q.next()) {
        QVariantList r;
        r.reserve(n);
        for (int i = 0; i < n; ++i) r.push_back(q.value(i));
        raw.push_back(std::move(r));
    }
    // next returns false at the end and on an error alike, so the two are told apart here.
    if (q.lastError().isValid()) Database::raise(q.lastError(), sql_.text);
    defineColumns(q, raw);
    for (QVariantList& r : raw)
        for (int i = 0; i < r.size(); ++i) r[i] = convert(i, r[i]);
    setRows(std::move(raw));
}

// Calls fn once per row while only the current row is held. The first row is fetched ahead to
// define the fields, and the rest is read straight from the engine where possible.
void MQuery::forEachRow(const std::function<void(const DataSet&)>& fn) {
    if (isOpen()) close();
    QSqlQuery q = Database::stream(database(), bound());
    const int n = q.record().count();
    auto fetch = [&] {
        QVariantList r;
        r.reserve(n);
        for (int i = 0; i < n; ++i) r.push_back(q.value(i));
        return r;
    };
    QVector<QVariantList> first;
    if (q.next()) first.push_back(fetch());
    if (q.lastError().isValid()) Database::raise(q.lastError(), sql_.text);
    defineColumns(q, first);
    // The fields are defined even for an empty result, but fn is not called.
    if (first.isEmpty()) return;
    // On SQLite the rows after the first are stepped on the driver's statement itself, without
    // the driver's copy of each row.
    sqlite3_stmt* st = sqliteStatementOf(q);
    QVector<bool> dates(n);
    for (int i = 0; i < n; ++i) dates[i] = fieldDefs()[i].type == FieldType::DateTime;
    // On PostgreSQL the values are read from the driver's result as text, typed by the field,
    // without a text of Qt's first; a date column so only once its first value came out the
    // same as the driver's.
    QVector<Oid> oids(n, InvalidOid);
    QVector<signed char> dateRead(n, 0);
    if (const PGresult* res = pgResultOf(q))
        for (int i = 0; i < n; ++i) oids[i] = PQftype(res, i);
    const auto pgFetch = [&](const PGresult* res) {
        const int row = PQntuples(res) == 1 ? 0 : q.at();
        QVariantList r;
        r.reserve(n);
        for (int i = 0; i < n; ++i) {
            if (PQgetisnull(res, row, i)) {
                r.push_back(QVariant());
                continue;
            }
            const char* t = PQgetvalue(res, row, i);
            const int len = PQgetlength(res, row, i);
            const Oid oid = oids[i];
            const bool whole = oid == kInt2 || oid == kInt4 || oid == kInt8;
            // In this switch, continue means that the value is stored and goes on to the next
            // column, while break leads to the driver's value after the switch.
            switch (fieldDefs()[i].type) {
            case FieldType::String:
            case FieldType::Text:
                if (oid == kText || oid == kVarchar || oid == kBpchar) {
                    r.push_back(QString::fromUtf8(t, len));
                    continue;
                }
                break;
            case FieldType::Decimal:
                if (whole || oid == kNumeric) {
                    if (const auto d = Decimal::parseLatin1(t, t + len)) {
                        r.push_back(QVariant::fromValue(*d));
                        continue;
                    }
                }
                break;
            case FieldType::Integer:
                if (whole) {
                    qint64 v = 0;
                    const auto res = std::from_chars(t, t + len, v);
                    if (res.ec == std::errc() && res.ptr == t + len) {
                        r.push_back(QVariant(qlonglong(v)));
                        continue;
                    }
                }
                break;
            case FieldType::DateTime: {
                QDate date;
                QTime time;
                if (dateRead[i] < 0 || (oid != kTimestamp && oid != kDate) || !storedDateTime(t, len, &date, &time)) break;
                // Long enough, because storedDateTime has already refused texts of more than 23
                // characters.
                char16_t buf[23];
                for (int k = 0; k < len; ++k) buf[k] = char16_t(t[k]);
                const QDateTime d = parseDateTimeText(QStringView(buf, len));
                // The same trial as in packPgRow: the first date of the column must agree with the
                // driver's, in time specification and moment, or the column is read through the
                // driver from then on.
                if (dateRead[i] == 0) {
                    const QVariant driver = convert(i, q.value(i));
                    dateRead[i] = driver.typeId() == QMetaType::QDateTime && driver.toDateTime().timeSpec() == d.timeSpec() &&
                                          driver.toDateTime() == d
                                      ? 1
                                      : -1;
                }
                if (dateRead[i] > 0) {
                    r.push_back(QVariant(d));
                    continue;
                }
                break;
            }
            default:
                break;
            }
            r.push_back(q.value(i));
        }
        return r;
    };
    beginStream();
    try {
        QVariantList r = std::move(first[0]);
        for (;;) {
            // Runs for every row, whichever way it was read, since some cells still hold the
            // driver's type.
            for (int i = 0; i < n; ++i) r[i] = convert(i, r[i]);
            streamRow(std::move(r));
            fn(*this);
            if (!st) {
                if (!q.next()) break;
                const PGresult* res = pgResultOf(q);
                r = res ? pgFetch(res) : fetch();
                continue;
            }
            // q.next has delivered the first row, so this step moves on to the second. From here
            // the query's own position no longer follows the statement, so q is not asked for rows
            // again.
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) raiseStepError(sqlite3_db_handle(st), rc, sql_.text);
            r = QVariantList();
            r.reserve(n);
            for (int i = 0; i < n; ++i) {
                QVariant d = dates[i] ? sqliteDateColumn(st, i) : QVariant();
                r.push_back(d.isValid() ? std::move(d) : sqliteColumn(st, i));
            }
        }
        // Errors on the SQLite path were raised at the step, so only rows read with q.next need
        // this check.
        if (!st && q.lastError().isValid()) Database::raise(q.lastError(), sql_.text);
    } catch (...) {
        // Stream mode has to end even when fn throws, or the data set would stay in it.
        endStream();
        throw;
    }
    endStream();
}

// Like forEachRow, but each row is appended to the caller's store, and fn runs after each append.
// Nothing here removes rows, so they add up unless fn clears them.
void MQuery::forEachPackedRow(PackedRows& rows, const std::function<void()>& fn) {
    if (isOpen()) close();
    QSqlQuery q = Database::stream(database(), bound());
    const int n = q.record().count();
    QVector<QVariantList> first;
    if (q.next()) {
        QVariantList r;
        r.reserve(n);
        for (int i = 0; i < n; ++i) r.push_back(q.value(i));
        first.push_back(std::move(r));
    }
    if (q.lastError().isValid()) Database::raise(q.lastError(), sql_.text);
    defineColumns(q, first);
    if (first.isEmpty()) return;
    // Every result column is a field here, so the map needed by the packing functions is simply i
    // to i.
    QVector<int> column(n);
    QVector<FieldType> types(n);
    for (int i = 0; i < n; ++i) {
        column[i] = i;
        types[i] = fieldDefs()[i].type;
    }
    // SQLite: the rows after the first are stepped on the driver's statement itself.
    sqlite3_stmt* st = sqliteStatementOf(q);
    QVector<Oid> oids(n, InvalidOid);
    QVector<signed char> dateRead(n, 0);
    if (const PGresult* res = pgResultOf(q))
        for (int i = 0; i < n; ++i) oids[i] = PQftype(res, i);
    const auto conv = [&](int i, const QVariant& v) { return convert(i, v); };
    const auto driver = [&](int i) { return convert(i, q.value(i)); };
    PackedRows::Writer w;
    w.begin(rows, n);
    // The first row was already fetched through the driver to define the fields, so it is packed
    // by convert and not by the direct path.
    for (int i = 0; i < n; ++i) w.value(convert(i, first[0][i]));
    rows.append(w);
    fn();
    for (;;) {
        if (st) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) raiseStepError(sqlite3_db_handle(st), rc, sql_.text);
            w.begin(rows, n);
            packSqliteRow(w, st, column, types, conv);
        } else {
            if (!q.next()) break;
            w.begin(rows, n);
            if (const PGresult* res = pgResultOf(q))
                packPgRow(w, res, PQntuples(res) == 1 ? 0 : q.at(), column, types, oids, dateRead, driver);
            else
                for (int i = 0; i < n; ++i) w.value(driver(i));
        }
        rows.append(w);
        fn();
    }
    if (!st && q.lastError().isValid()) Database::raise(q.lastError(), sql_.text);
}

// For statements without a result to read; the number of rows affected is kept for the caller.
void MQuery::execSql() {
    if (isOpen()) close();
    QSqlQuery q = Database::exec(database(), bound());
    rowsAffected_ = q.numRowsAffected();
}

}  // namespace qen
