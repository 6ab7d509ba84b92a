/*
 * Keeps typed records in memory, moves a cursor through them and passes edits on to the source
 * behind them. Rows are held as value lists, or by PackedRows as one byte array per row. A change
 * goes through buffer_: edit(), append() or insert() opens it, setValue() converts and checks a
 * value before putting it there, and post() hands the record to doInsertRecord or doUpdateRecord
 * before the stored row is replaced; cancel() drops it. A Field is a dataset and an index and
 * reads through DataSet::value, so it sees the buffer during an edit. Fields are defined while the
 * dataset is closed.
 */
#include "DataSet.h"

#include <QLocale>
#include <cstring>
#include <algorithm>
#include <limits>
#include <QRegularExpression>

#include "Calendar.h"
#include "Database.h"

namespace qen {

// Case and outer blanks do not count. A name in none of the lists becomes String instead of an
// error.
FieldType fieldTypeFromName(const QString& name) {
    const QString n = name.trimmed().toUpper();
    if (n == u"FTINTEGER" || n == u"FTSMALLINT" || n == u"FTWORD" || n == u"FTAUTOINC" || n == u"FTLARGEINT")
        return FieldType::Integer;
    if (n == u"FTFLOAT" || n == u"FTCURRENCY" || n == u"FTBCD" || n == u"FTFMTBCD") return FieldType::Decimal;
    if (n == u"FTDATETIME" || n == u"FTDATE" || n == u"FTTIME") return FieldType::DateTime;
    if (n == u"FTBOOLEAN") return FieldType::Boolean;
    if (n == u"FTMEMO") return FieldType::Text;
    return FieldType::String;
}

namespace {

// The number written by the `n` digits at `p`; -1 when one of them is no digit.
inline int digitsAt(const QChar* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        // The subtraction is unsigned, so a character below '0' wraps to a huge number and the
        // single test against 9 catches both sides.
        const unsigned c = unsigned(p[i].unicode()) - unsigned('0');
        if (c > 9) return -1;
        v = v * 10 + int(c);
    }
    return v;
}

// The stored forms read by hand: "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" (or 'T'), ".zzz" after the
// seconds, and the same with '/' in the date. Anything else is left to QDateTime::fromString.
bool parseStoredForm(QStringView t, QDate* date, QTime* time) {
    // The outputs hold a result only when true is returned; *date may already be written when the
    // time part fails.
    const int n = int(t.size());
    // The length is settled first, so that the fixed positions read below lie inside the text: 10
    // is a date, 19 adds the seconds, 23 the milliseconds.
    if (n != 10 && n != 19 && n != 23) return false;
    const QChar* p = t.data();
    const QChar sep = p[4];
    if ((sep != u'-' && sep != u'/') || p[7] != sep) return false;
    const int y = digitsAt(p, 4), m = digitsAt(p + 5, 2), d = digitsAt(p + 8, 2);
    if (y < 0 || m < 0 || d < 0) return false;
    *date = QDate(y, m, d);
    if (!date->isValid()) return false;
    if (n == 10) {
        *time = QTime(0, 0);
        return true;
    }
    const bool dash = sep == u'-';
    // 'T' and milliseconds go with dashes only, so "2024/05/01T10:00:00" is refused here.
    if (!(p[10] == u' ' || (dash && p[10] == u'T')) || p[13] != u':' || p[16] != u':') return false;
    if (n == 23 && (!dash || p[19] != u'.')) return false;
    const int h = digitsAt(p + 11, 2), mi = digitsAt(p + 14, 2), sec = digitsAt(p + 17, 2);
    const int ms = n == 23 ? digitsAt(p + 20, 3) : 0;
    if (h < 0 || mi < 0 || sec < 0 || ms < 0) return false;
    *time = QTime(h, mi, sec, ms);
    return time->isValid();
}

// The local time of a date and time as QDateTime makes it, remembered: making one looks the
// time zone up. Invalid when Qt moves it (a time in a daylight-saving gap). A change of the
// process's time zone is not seen by the times remembered before it.
QDateTime localDateTime(QDate date, QTime time) {
    // One cache per thread, so no lock is needed.
    thread_local QHash<qint64, QDateTime> made;
    // Milliseconds counted from Julian day 0. 2024-01-01 is day 2460311, so one second past its
    // midnight is 2460311 * 86400000 + 1000; division gives the day back and the remainder the
    // time. PackedRows stores the same key in its cells.
    const qint64 key = date.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
    if (const auto it = made.constFind(key); it != made.constEnd()) return *it;
    QDateTime d(date, time);
    if (!d.isValid() || d.date() != date || d.time() != time) return {};
    // Emptied as a whole at 65536 entries to bound the memory. Nothing depends on an entry being
    // there; a missing one is made again.
    if (made.size() >= (1 << 16)) made.clear();
    made.insert(key, d);
    return d;
}

QDateTime parseDateTimeSlow(const QString& t) {
    // Tried in this order; the first format that fits the text wins.
    static const char* formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                                    "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd", "yyyy/MM/dd", "yyyy/MM/dd HH:mm:ss"};
    for (const char* f : formats) {
        QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid()) return d;
    }
    // The ISO form may carry a zone or an offset, so its result is brought to local time like the
    // others.
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (d.isValid()) return d.toLocalTime();
    return {};
}

}  // namespace

// Gives other files the fixed-form parser. Unlike parseDateTimeText it does not trim, so an outer
// blank makes it fail.
bool parseStoredDateTime(QStringView text, QDate* date, QTime* time) { return parseStoredForm(text, date, time); }

// Blank text gives an invalid result. The fixed positions are tried first because they need no
// format string; other layouts, and times that localDateTime refuses, go on to the slow parser.
QDateTime parseDateTimeText(QStringView text) {
    const QStringView t = text.trimmed();
    if (t.isEmpty()) return {};
    QDate date;
    QTime time;
    if (parseStoredForm(t, &date, &time)) {
        // The same local time fromString gives; a time in a daylight-saving gap goes the slow way.
        QDateTime d = localDateTime(date, time);
        if (d.isValid()) return d;
    }
    return parseDateTimeSlow(t.toString());
}

namespace {

QDateTime parseDateTime(const QString& s) { return parseDateTimeText(s); }

}  // namespace

QString FormatNumber(const Decimal& d, const QString& fmt) {
    // Without a format the number is neither rounded nor grouped.
    if (fmt.isEmpty()) return d.toString();
    const int point = fmt.indexOf(u'.');
    // The decimals are the count of characters after the point, whatever they are: "#,##0.00" has
    // its point at 5 and is 8 long, so 8 - 5 - 1 = 2. A format with no point gives 0.
    const int places = point < 0 ? 0 : int(fmt.size() - point - 1);
    QString s = d.toString(places);
    if (!fmt.contains(u',')) return s;
    const bool neg = s.startsWith(u'-');
    // The sign is taken off while grouping; otherwise "-123456" would get a comma right behind the
    // minus.
    if (neg) s.remove(0, 1);
    int p = s.indexOf(u'.');
    if (p < 0) p = s.size();
    // Goes from right to left, so a comma put in does not shift the places still to come.
    // "1234567.89" has its point at 7: commas go in at 4 and then at 1, giving "1,234,567.89".
    // "123" starts at 0 and gets none.
    for (int i = p - 3; i > 0; i -= 3) s.insert(i, u',');
    return neg ? u'-' + s : s;
}


// ---------------------------------------------------------------- PackedRows

namespace {

// The first byte of a cell. No length is stored with it; that comes from the distance between two
// offsets. cInvalid reads back as an invalid QVariant and cNullText as a null QString. A new tag
// needs its case in decode(), and one in release() too if it refers to aside_.
enum CellTag : char {
    cInvalid, cNullText, cLatin1, cUtf16, cWhole, cFalse, cTrue, cDecimal64, cDecimal128, cLocalTime, cAside,
    cDecimal32,  // a mantissa within 32 bits (most amounts), in four bytes
    cLocalDate,  // a local midnight, by its day in four bytes
};

// A row: its format (kPacked, or kAsideRow with the index of the whole row kept aside), the
// number of cells, then count + 1 offsets of 16 bits from the row's start, then the cells.
constexpr char kPacked = 0, kAsideRow = 1;
// The format byte, a zero byte and the 16-bit number of cells.
constexpr int kHead = 4;

template <typename T>
void putRaw(QByteArray& out, const T& v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// Copied with memcpy because a cell can start at an odd address, where reading a wider type
// through a cast pointer is not allowed.
template <typename T>
T getRaw(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// `i` may equal the number of cells: that last offset is the end of the row, so the length of the
// last cell is found like the others.
quint16 offsetAt(const QByteArray& row, int i) { return getRaw<quint16>(row.constData() + kHead + 2 * i); }

// The key of a local date and time that localDateTime gives back unchanged; -1 for another time.
qint64 localKey(const QDateTime& d) {
    // Times in UTC or with an offset get no key, since the key would lose that; value() then keeps
    // them aside whole.
    if (d.timeSpec() != Qt::LocalTime || !d.isValid()) return -1;
    const QDate date = d.date();
    const QTime time = d.time();
    // Compared as local times of the same daylight state, without a time-zone look-up.
    const QDateTime again = localDateTime(date, time);
    if (!again.isValid() || again != d) return -1;
    return date.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
}

}  // namespace

// The three go together: packed rows and free_ both hold indexes into aside_.
void PackedRows::clear() {
    rows_.clear();
    aside_.clear();
    free_.clear();
}

// Stores a value that has no packed form and returns its slot. Freed slots are used first, and
// aside_ does not shrink while rows exist, so the indexes inside other rows stay right.
quint32 PackedRows::keepAside(const QVariant& v) {
    if (!free_.empty()) {
        const quint32 i = free_.back();
        free_.pop_back();
        aside_[i] = v;
        return i;
    }
    aside_.push_back(v);
    return quint32(aside_.size() - 1);
}

// Must come before the cells of a row. The store is remembered because value() and finish() may
// put values into its aside_. With 3 cells the head and 4 offsets take 4 + 8 = 12 bytes, so the
// first cell starts at 12.
void PackedRows::Writer::begin(PackedRows& rows, int cells) {
    rows_ = &rows;
    cells_ = cells;
    // The head and the offsets first; finish() writes the offsets.
    out_.resize(kHead + 2 * (cells + 1));
    out_[0] = kPacked;
    out_[1] = 0;
    const quint16 count = quint16(cells);
    std::memcpy(out_.data() + 2, &count, 2);
    at_.clear();
    aside_.clear();
}

// A cell starts here.
void PackedRows::Writer::next() { at_.push_back(out_.size()); }

void PackedRows::Writer::null() {
    next();
    out_.append(cInvalid);
}

// The bytes are kept as they are and read back as Latin-1, one character each, so the caller must
// pass text in that encoding.
void PackedRows::Writer::latin1(const char* text, qsizetype size) {
    next();
    out_.append(cLatin1);
    out_.append(text, size);
}

// Text up to U+00FF takes one byte per character, other text two. A null string has its own tag,
// so it stays distinct from an empty one, which is a cLatin1 cell of length 0.
void PackedRows::Writer::text(const QString& t) {
    next();
    if (t.isNull()) {
        out_.append(cNullText);
        return;
    }
    bool latin1 = true;
    for (QChar ch : t)
        if (ch.unicode() > 0xff) {
            latin1 = false;
            break;
        }
    if (latin1) {
        out_.append(cLatin1);
        const qsizetype at = out_.size();
        out_.resize(at + t.size());
        char* p = out_.data() + at;
        for (QChar ch : t) *p++ = char(ch.unicode());
    } else {
        out_.append(cUtf16);
        out_.append(reinterpret_cast<const char*>(t.utf16()), t.size() * 2);
    }
}

void PackedRows::Writer::whole(qint64 v) {
    next();
    out_.append(cWhole);
    putRaw(out_, v);
}

void PackedRows::Writer::decimal(const Decimal& d) {
    next();
    const __int128 m = d.mantissa();
    // Narrowing and comparing shows whether the mantissa survives in fewer bits. A mantissa of
    // 1250 fits 32 bits, so the cell is tag, scale and four bytes, 6 in all; 5000000000 needs the
    // 64-bit form.
    if (m == __int128(qint32(m))) {
        out_.append(cDecimal32);
        out_.append(char(d.scale()));
        putRaw(out_, qint32(m));
    } else if (m == __int128(qint64(m))) {
        out_.append(cDecimal64);
        out_.append(char(d.scale()));
        putRaw(out_, qint64(m));
    } else {
        out_.append(cDecimal128);
        out_.append(char(d.scale()));
        putRaw(out_, m);
    }
}

// On false no cell has been written, so the caller has to write this one another way or the
// following values would move one column to the left.
bool PackedRows::Writer::localTime(QDate date, QTime time) {
    if (!localDateTime(date, time).isValid()) return false;
    next();
    const qint64 key = date.toJulianDay() * 86400000 + time.msecsSinceStartOfDay();
    // A midnight leaves no remainder, so the day number alone is enough: 5 bytes with the tag
    // instead of 9.
    if (key % 86400000 == 0 && key / 86400000 <= std::numeric_limits<qint32>::max()) {
        out_.append(cLocalDate);
        putRaw(out_, qint32(key / 86400000));
    } else {
        out_.append(cLocalTime);
        putRaw(out_, key);
    }
    return true;
}

// Picks the cell form by the exact type of the value, so that decode() gives the same type back.
// Types without a form of their own, such as Int, Double or QDate, are kept aside rather than
// converted.
void PackedRows::Writer::value(const QVariant& v) {
    const int type = v.userType();
    if (!v.isValid()) {
        null();
    } else if (type == QMetaType::QString) {
        text(*static_cast<const QString*>(v.constData()));
    } else if (type == QMetaType::LongLong) {
        whole(v.toLongLong());
    } else if (type == QMetaType::Bool) {
        next();
        out_.append(v.toBool() ? cTrue : cFalse);
    } else if (type == qMetaTypeId<Decimal>()) {
        decimal(*static_cast<const Decimal*>(v.constData()));
    } else if (const qint64 key = type == QMetaType::QDateTime ? localKey(v.toDateTime()) : -1; key >= 0) {
        // localKey has already accepted this time, so the result of localTime is not looked at.
        localTime(QDate::fromJulianDay(key / 86400000), QTime::fromMSecsSinceStartOfDay(int(key % 86400000)));
    } else {
        next();
        out_.append(cAside);
        // The slot is noted in the writer as well, so that finish() can give it back if the whole
        // row moves aside.
        aside_.push_back(rows_->keepAside(v));
        putRaw(out_, aside_.back());
    }
}

// Fills up missing cells with nulls, writes the offsets and returns the row. A row beyond 65535
// bytes cannot be addressed by 16-bit offsets and is replaced by an 8-byte row naming its slot in
// aside_.
QByteArray PackedRows::Writer::finish() {
    while (int(at_.size()) < cells_) null();
    const int n = cells_;
    if (out_.size() > 0xffff) {
        // Too long for the offsets: the whole row is kept aside.
        QVariantList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i) {
            // A cell ends where the next one starts, the last one at the end of the buffer; the 1
            // taken off below is the tag byte.
            const qsizetype end = i + 1 < n ? at_[size_t(i) + 1] : out_.size();
            values << rows_->decode(out_.constData() + at_[size_t(i)], int(end - at_[size_t(i)] - 1));
        }
        // The slots of single cells are freed only after decoding, which still reads them. The
        // list now holds their values.
        for (quint32 i : aside_) {
            rows_->aside_[i] = QVariant();
            rows_->free_.push_back(i);
        }
        QByteArray row(kHead + 4, 0);
        row[0] = kAsideRow;
        const quint32 i = rows_->keepAside(QVariant(values));
        std::memcpy(row.data() + kHead, &i, 4);
        return row;
    }
    // Runs to n inclusive: the extra offset marks the end of the row.
    for (int i = 0; i <= n; ++i) {
        const quint16 o = quint16(i < n ? at_[size_t(i)] : out_.size());
        std::memcpy(out_.data() + kHead + 2 * i, &o, 2);
    }
    // An exact-size copy; the larger working buffer stays with the writer for the next row.
    return QByteArray(out_.constData(), out_.size());
}

// The writer must have been begun on this same store, as its cells may hold indexes into that
// store's aside_.
void PackedRows::append(Writer& w) { rows_.push_back(w.finish()); }

QByteArray PackedRows::pack(const QVariantList& values) {
    // Reused from call to call, so packing a row does not build new working buffers each time.
    thread_local Writer w;
    w.begin(*this, int(values.size()));
    for (const QVariant& v : values) w.value(v);
    return w.finish();
}

// Gives back the aside slots a row refers to, and has to run before that row is dropped or
// replaced. The slot is overwritten with an empty QVariant at once, so a large value does not
// linger until the slot is reused.
void PackedRows::release(const QByteArray& row) {
    if (row.at(0) == kAsideRow) {
        const quint32 i = getRaw<quint32>(row.constData() + kHead);
        aside_[i] = QVariant();
        free_.push_back(i);
        return;
    }
    const int n = getRaw<quint16>(row.constData() + 2);
    for (int c = 0; c < n; ++c) {
        const char* p = row.constData() + offsetAt(row, c);
        if (*p == cAside) {
            const quint32 i = getRaw<quint32>(p + 1);
            aside_[i] = QVariant();
            free_.push_back(i);
        }
    }
}

// `row` must be in range, while a column outside the row gives an invalid QVariant. A row kept
// aside is answered from its list.
QVariant PackedRows::cell(int row, int col) const {
    const QByteArray& r = rows_[size_t(row)];
    if (r.at(0) == kAsideRow) return aside_[getRaw<quint32>(r.constData() + kHead)].toList().value(col);
    const int n = getRaw<quint16>(r.constData() + 2);
    if (col < 0 || col >= n) return QVariant();
    // With offsets 12 and 21 the cell is 9 bytes: the tag and a payload of 8, as for a whole
    // number.
    return decode(r.constData() + offsetAt(r, col), offsetAt(r, col + 1) - offsetAt(r, col) - 1);
}

// The value of a cell: its tag, then `len` bytes.
QVariant PackedRows::decode(const char* p, int len) const {
    // Steps past the tag. For the decimals `p` is then on the scale byte and the mantissa starts
    // at p + 1.
    switch (*p++) {
    case cNullText: return QVariant(QString());
    case cLatin1: return QVariant(QString::fromLatin1(p, len));
    case cUtf16: {
        QString t(len / 2, Qt::Uninitialized);
        std::memcpy(t.data(), p, size_t(len));
        return QVariant(t);
    }
    case cWhole: return QVariant(qlonglong(getRaw<qint64>(p)));
    case cFalse: return QVariant(false);
    case cTrue: return QVariant(true);
    case cDecimal32: return QVariant::fromValue(Decimal::fromRaw(getRaw<qint32>(p + 1), *p));
    case cDecimal64: return QVariant::fromValue(Decimal::fromRaw(getRaw<qint64>(p + 1), *p));
    case cDecimal128: return QVariant::fromValue(Decimal::fromRaw(getRaw<__int128>(p + 1), *p));
    case cLocalDate: return QVariant(localDateTime(QDate::fromJulianDay(getRaw<qint32>(p)), QTime(0, 0)));
    case cLocalTime: {
        const qint64 key = getRaw<qint64>(p);
        return QVariant(localDateTime(QDate::fromJulianDay(key / 86400000), QTime::fromMSecsSinceStartOfDay(int(key % 86400000))));
    }
    case cAside: return aside_[getRaw<quint32>(p)];
    default: return QVariant();
    }
}

QVariantList PackedRows::row(int row) const {
    const QByteArray& r = rows_[size_t(row)];
    if (r.at(0) == kAsideRow) return aside_[getRaw<quint32>(r.constData() + kHead)].toList();
    const int n = getRaw<quint16>(r.constData() + 2);
    QVariantList out;
    out.reserve(n);
    for (int c = 0; c < n; ++c) out.push_back(cell(row, c));
    return out;
}

void PackedRows::set(int row, const QVariantList& values) {
    // Packed before the old row is released, so if packing throws, the old row and its slots are
    // untouched.
    QByteArray packed = pack(values);
    release(rows_[size_t(row)]);
    rows_[size_t(row)] = std::move(packed);
}

void PackedRows::insert(int at, const QVariantList& values) { rows_.insert(rows_.begin() + at, pack(values)); }

void PackedRows::remove(int row) {
    release(rows_[size_t(row)]);
    rows_.erase(rows_.begin() + row);
}

void PackedRows::removeFirst(int count) {
    // The slots are released row by row, but the rows are erased in one go, so the remaining ones
    // move once. `count` must not exceed the number of rows.
    for (int r = 0; r < count; ++r) release(rows_[size_t(r)]);
    rows_.erase(rows_.begin(), rows_.begin() + count);
}

// ---------------------------------------------------------------- Field

const FieldDef& Field::def() const { return ds_->fields_.at(index_); }
// Nothing is remembered in the Field: the value is that of the dataset's current record at the
// time of the call, so one Field can be kept while the cursor moves.
QVariant Field::value() const { return ds_->value(index_); }
bool Field::isNull() const { return ds_->value(index_).isNull(); }

QString Field::asString() const {
    const QVariant v = value();
    if (v.isNull()) return {};
    switch (def().type) {
    case FieldType::Decimal:
        return Decimal::fromVariant(v).toString();
    case FieldType::DateTime: {
        const QDateTime d = asDateTime();
        if (!d.isValid()) return {};
        // Midnight is taken as a date without a time, so such a value gives "2024-05-01" and
        // another "2024-05-01 13:30:00". Milliseconds are not written.
        return d.time() == QTime(0, 0) ? d.toString(QStringLiteral("yyyy-MM-dd"))
                                       : d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        // A Decimal can sit in a field of another type; QVariant has no text form of its own for
        // it.
        if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>().toString();
        return v.toString();
    }
}

// Throws for a value outside 32 bits instead of cutting it: 2147483648 is refused.
int Field::asInteger() const {
    const qint64 v = asLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw DataSetError(QStringLiteral("The value %1 of the field '%2' is too large for a 32-bit integer").arg(v).arg(name()));
    return int(v);
}

qint64 Field::asLargeInt() const {
    const QVariant v = value();
    if (v.isNull()) return 0;
    if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>().toLongLong();
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    // A Double is kept off this path because QVariant would round it to the nearest whole number
    // by its own rule. Text such as "12.5", which toLongLong cannot read, also goes on to Decimal.
    if (ok && v.typeId() != QMetaType::Double) return i;
    return Decimal::fromVariant(v).toLongLong();
}

Decimal Field::asDecimal() const { return Decimal::fromVariant(value()); }

// Takes dates, date-times and text alike; a null or unreadable value gives an invalid QDateTime,
// not an error.
QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    return parseDateTime(v.toString());
}

QDate Field::asDate() const { return asDateTime().date(); }

// Text counts as true for T, TRUE, Y and 1 in either case; other text, blank included, is false.
bool Field::asBoolean() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        return s == u"T" || s == u"TRUE" || s == u"Y" || s == u"1";
    }
    return v.toBool();
}

QString Field::displayText() const {
    const FieldDef& d = def();
    const QVariant v = value();
    if (v.isNull()) return {};
    if (d.type == FieldType::Decimal) return FormatNumber(asDecimal(), d.displayFormat);
    if (d.type == FieldType::DateTime) {
        const QDateTime t = asDateTime();
        // Without a display format just the date part is shown, through R_ChinaToTWData.
        return t.isValid() ? (d.displayFormat.isEmpty() ? R_ChinaToTWData(t.date()) : t.toString(d.displayFormat))
                           : QString();
    }
    return asString();
}

void Field::setValue(const QVariant& v) const { ds_->setValue(index_, v); }
// Stores a null by the same path as setValue, so it opens an edit and runs the field's hooks too.
void Field::clear() const { ds_->setValue(index_, QVariant()); }

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(QObject* parent) : QObject(parent) {}
DataSet::~DataSet() = default;

int DataSet::fieldIndex(const QString& name) const {
    // Names are kept in upper case, as callers mostly spell them.
    if (const auto it = index_.constFind(name); it != index_.constEnd()) return *it;
    return index_.value(name.trimmed().toUpper(), -1);
}

Field DataSet::fieldByName(const QString& name) {
    const int i = fieldIndex(name);
    if (i < 0) throw DataSetError(QStringLiteral("Field '%1' not found in %2").arg(name, objectName()));
    return Field(this, i);
}

// Fields are fixed while the dataset is open because a row holds its values by field position. The
// name is normalised before the duplicate test, so " id" and "ID" collide, and index_ maps it to
// its position in fields_.
void DataSet::addField(const FieldDef& def) {
    if (isOpen()) throw DataSetError(QStringLiteral("Cannot add field '%1' to an open dataset").arg(def.name));
    FieldDef d = def;
    d.name = d.name.trimmed().toUpper();
    if (d.name.isEmpty()) throw DataSetError(QStringLiteral("A field needs a name"));
    if (index_.contains(d.name)) throw DataSetError(QStringLiteral("Duplicate field name '%1'").arg(d.name));
    index_.insert(d.name, int(fields_.size()));
    fields_.push_back(d);
}

void DataSet::clearFields() {
    if (isOpen()) throw DataSetError(QStringLiteral("Cannot clear the fields of an open dataset"));
    fields_.clear();
    index_.clear();
}

// Does nothing when already open. The old rows go before doOpen() loads new ones, and state_ turns
// to Browse only after it, so a load that throws does not reach Browse here. The signals and
// afterOpen come last and find the cursor on the first row, or at -1 when there is none.
void DataSet::open() {
    if (isOpen()) return;
    if (beforeOpen) beforeOpen(*this);
    clearRows();
    rowsReset();
    doOpen();
    state_ = DataSetState::Browse;
    setCurrentIndex(isEmpty() ? -1 : 0);
    emitLayout();
    emit stateChanged();
    if (afterOpen) afterOpen(*this);
}

// A pending edit is dropped, not posted. beforeClose and doClose() run while the rows are still
// there; afterClose finds them gone.
void DataSet::close() {
    if (!isOpen()) return;
    if (beforeClose) beforeClose(*this);
    doClose();
    clearRows();
    rowsReset();
    buffer_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    state_ = DataSetState::Inactive;
    emitLayout();
    emit stateChanged();
    if (afterClose) afterClose(*this);
}

// Loads the rows again without the open and close hooks. It is refused during an edit, because the
// buffer belongs to a row that is about to vanish.
void DataSet::refresh() {
    checkActive();
    if (isEditing()) throw DataSetError(QStringLiteral("Cannot refresh %1 while editing").arg(objectName()));
    const int keep = cur_;
    clearRows();
    rowsReset();
    doOpen();
    // The position is kept by number, not by record: from row 4, with 3 rows left after loading,
    // the cursor goes to row 2.
    setCurrentIndex(isEmpty() ? -1 : std::min(std::max(keep, 0), recordCount() - 1));
    emitLayout();
}

void DataSet::checkActive() const {
    if (!isOpen()) throw DataSetError(QStringLiteral("Dataset %1 is not open").arg(objectName()));
}

void DataSet::checkEditing() const {
    if (!isEditing()) throw DataSetError(QStringLiteral("Dataset %1 is not in edit or insert mode").arg(objectName()));
}

// A guard for code that works on rows_ directly, which does not hold the rows in packed mode.
void DataSet::checkUnpacked() const {
    if (packed_) throw DataSetError(QStringLiteral("Dataset %1 keeps its rows packed").arg(objectName()));
}

// Chooses the store, which must be done before opening. rows_ is emptied at the switch, and from
// then on the row helpers below work on packed_ whenever it is set.
void DataSet::setPackedRows(bool on) {
    if (isOpen()) throw DataSetError(QStringLiteral("Cannot change how the open dataset %1 keeps its rows").arg(objectName()));
    if (on == packedRows()) return;
    rows_.clear();
    packed_ = on ? std::make_unique<PackedRows>() : nullptr;
}

// This and the next four helpers hide which store is in use. They touch the rows alone: cursor,
// buffer and signals are left to the caller.
void DataSet::putRow(int row, const QVariantList& values) {
    if (packed_) packed_->set(row, values);
    else rows_[row] = values;
}

void DataSet::insertRow(int at, const QVariantList& values) {
    if (packed_) packed_->insert(at, values);
    else rows_.insert(at, values);
}

void DataSet::pushRow(QVariantList values) {
    if (packed_) packed_->insert(packed_->size(), values);
    else rows_.push_back(std::move(values));
}

void DataSet::eraseRow(int row) {
    if (packed_) packed_->remove(row);
    else rows_.removeAt(row);
}

void DataSet::eraseFirstRows(int count) {
    if (packed_) packed_->removeFirst(count);
    else rows_.erase(rows_.begin(), rows_.begin() + count);
}

void DataSet::clearRows() {
    if (packed_) packed_->clear();
    else rows_.clear();
}

// Clamps the row, so 7 of 5 rows becomes 4, and an empty dataset gives -1. bof_ follows from the
// row, but eof_ is set just for an empty dataset; callers that mean something else correct the
// flags afterwards. afterScroll is left to them as well.
void DataSet::setCurrentIndex(int row) {
    cur_ = isEmpty() ? -1 : std::clamp(row, 0, recordCount() - 1);
    bof_ = cur_ <= 0;
    eof_ = isEmpty();
    if (!controlsDisabled()) emit currentChanged(cur_);
}

void DataSet::setRecNo(int row) {
    checkActive();
    // buffer_ belongs to the row at cur_, so a pending edit has to be posted before the cursor
    // moves. If posting throws, the cursor stays. The other moves follow the same rule.
    if (isEditing()) post();
    setCurrentIndex(row);
    if (afterScroll) afterScroll(*this);
}

void DataSet::first() {
    checkActive();
    if (isEditing()) post();
    setCurrentIndex(0);
    bof_ = true;
    eof_ = isEmpty();
    if (afterScroll) afterScroll(*this);
}

void DataSet::last() {
    checkActive();
    if (isEditing()) post();
    setCurrentIndex(recordCount() - 1);
    // Set after setCurrentIndex, which clears it for a dataset with rows. Here eof_ is true while
    // the cursor stands on the last row.
    eof_ = true;
    bof_ = recordCount() <= 1;
    if (afterScroll) afterScroll(*this);
}

void DataSet::next() {
    checkActive();
    if (isEditing()) post();
    if (isEmpty() || cur_ >= recordCount() - 1) {
        // eof_ is raised by a step beyond the last row, not by arriving on it, so a loop running
        // until eof_ still handles that row. No afterScroll follows, as the cursor has not moved.
        eof_ = true;
        return;
    }
    setCurrentIndex(cur_ + 1);
    bof_ = false;
    eof_ = false;
    if (afterScroll) afterScroll(*this);
}

void DataSet::prior() {
    checkActive();
    if (isEditing()) post();
    if (cur_ <= 0) {
        bof_ = true;
        return;
    }
    setCurrentIndex(cur_ - 1);
    eof_ = false;
    // setCurrentIndex raises bof_ on row 0, and it is taken back here: arriving on the first row
    // does not end a backward loop, the next call does.
    bof_ = false;
    if (afterScroll) afterScroll(*this);
}

// Finds the first row whose fields, given as names separated by ';', equal the values in the same
// order. When nothing matches, the cursor and a pending edit stay as they are.
bool DataSet::locate(const QString& fields, const QVariantList& values, bool caseInsensitive) {
    checkActive();
    const QStringList names = fields.split(u';', Qt::SkipEmptyParts);
    QVector<int> idx;
    for (const QString& n : names) {
        fieldByName(n);  // throws for an unknown field
        idx << fieldIndex(n);
    }
    if (idx.size() != values.size()) throw DataSetError(QStringLiteral("locate: fields and values differ in number"));
    QVariantList want;
    // Converted to the field types first, so that the text "5" can match a stored whole number. A
    // value the field cannot take throws.
    for (int k = 0; k < idx.size(); ++k) want << convert(idx[k], values[k]);
    // kNoIndex means that no index answered, and the rows are scanned from the top. Another
    // negative result means the row does not exist, and no scan follows.
    int found = caseInsensitive ? kNoIndex : indexedRow(idx, want);
    if (found == kNoIndex) {
        found = -1;
        for (int r = 0; r < recordCount() && found < 0; ++r)
            if (rowMatches(r, idx, want, caseInsensitive)) found = r;
    }
    if (found < 0) return false;
    // Posted only once a row is found. The search has compared stored rows, so it did not see the
    // values still in buffer_.
    if (isEditing()) post();
    setCurrentIndex(found);
    if (afterScroll) afterScroll(*this);
    return true;
}

bool DataSet::rowMatches(int row, const QVector<int>& idx, const QVariantList& want, bool caseInsensitive) const {
    for (int k = 0; k < idx.size(); ++k) {
        const QVariant a = storedCell(row, idx[k]);
        const QVariant& b = want[k];
        bool match;
        // A null matches a null and nothing else; an empty string does not count as null unless it
        // is stored as one.
        if (a.isNull() || b.isNull()) {
            match = a.isNull() && b.isNull();
        } else if (fields_[idx[k]].type == FieldType::Decimal) {
            // Compared as Decimals whatever type the cell has, and regardless of caseInsensitive,
            // which affects the other types.
            match = Decimal::fromVariant(a) == Decimal::fromVariant(b);
        } else if (caseInsensitive) {
            match = a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
        } else {
            match = a == b;
        }
        if (!match) return false;
    }
    return true;
}

// Brings a value to the form in which a field stores it, or throws DataSetError naming the field.
// Nulls of whatever type become an invalid QVariant. Whole numbers end up as 64-bit integers,
// which PackedRows can hold in a cell of their own.
QVariant DataSet::convert(int index, const QVariant& v) const {
    if (!v.isValid() || v.isNull()) return QVariant();
    const FieldDef& d = fields_.at(index);
    switch (d.type) {
    case FieldType::Integer: {
        // 64 bits; a fraction is refused, never rounded away.
        auto whole = [&](const Decimal& dd) -> QVariant {
            // "12.5" rounds to a different number and is refused.
            if (dd.round(0) != dd)
                throw DataSetError(QStringLiteral("'%1' is not a whole number, as the field '%2' needs").arg(dd.toString(), d.name));
            try {
                return QVariant(qlonglong(dd.toLongLong()));
            } catch (const DecimalOverflow&) {
                throw DataSetError(QStringLiteral("'%1' is too large for the field '%2'").arg(dd.toString(), d.name));
            }
        };
        switch (v.typeId()) {
        case QMetaType::LongLong:
            return v;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
            return QVariant(v.toLongLong());
        case QMetaType::Bool:
            return QVariant(qlonglong(v.toBool() ? 1 : 0));
        case QMetaType::QString:
            // Blank text is a null, not an error; the Decimal and DateTime fields below treat it
            // likewise.
            if (v.toString().trimmed().isEmpty()) return QVariant();
            break;
        default:
            break;
        }
        if (v.userType() == qMetaTypeId<Decimal>()) return whole(v.value<Decimal>());
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return whole(Decimal::fromDouble(v.toDouble()));
        const auto dd = Decimal::parse(v.toString());
        if (dd) return whole(*dd);
        throw DataSetError(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(v.toString(), d.name));
    }
    case FieldType::Decimal: {
        if (v.userType() == qMetaTypeId<Decimal>()) return v;
        if (v.typeId() == QMetaType::QString) {
            const QString& s = *static_cast<const QString*>(v.constData());
            // Parsed before the test for blank text, so an ordinary number does not pay for the
            // trimming.
            if (const auto dd = Decimal::parse(s)) return QVariant::fromValue(*dd);
            if (s.trimmed().isEmpty()) return QVariant();
            throw DataSetError(QStringLiteral("'%1' is not a valid number for field '%2'").arg(s, d.name));
        }
        return QVariant::fromValue(Decimal::fromVariant(v));
    }
    case FieldType::DateTime: {
        // An invalid date-time is stored as null, whereas text that cannot be read as a date
        // throws.
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().isValid() ? v : QVariant();
        if (v.typeId() == QMetaType::QDate) return v.toDate().isValid() ? QVariant(v.toDate().startOfDay()) : QVariant();
        const QString s = v.typeId() == QMetaType::QString ? *static_cast<const QString*>(v.constData()) : v.toString();
        QDateTime t = parseDateTime(s);
        if (t.isValid()) return t;
        if (s.trimmed().isEmpty()) return QVariant();
        throw DataSetError(QStringLiteral("'%1' is not a valid date for field '%2'").arg(s, d.name));
    }
    case FieldType::Boolean:
        return v.toBool();
    case FieldType::String:
    case FieldType::Text:
        if (v.typeId() == QMetaType::QString) return v;
        if (v.userType() == qMetaTypeId<Decimal>()) return v.value<Decimal>().toString();
        return v.toString();
    }
    return v;
}

QVariantList DataSet::emptyRecord() const {
    QVariantList r;
    r.reserve(fields_.size());
    for (int i = 0; i < fields_.size(); ++i) r << QVariant();
    return r;
}

// The rows are taken as they are, without convert(), so the caller must give the values in field
// order and in their stored types. The cursor is not set here.
void DataSet::setRows(QVector<QVariantList> rows) {
    if (packed_) {
        packed_->clear();
        for (const QVariantList& r : rows) packed_->insert(packed_->size(), r);
    } else {
        rows_ = std::move(rows);
    }
    rowsReset();
}

// Starts a pass in which the dataset holds one row at a time. It goes to Browse without doOpen,
// hooks or signals, so that the fields can be read as usual; endStream() closes the pass.
void DataSet::beginStream() {
    clearRows();
    rowsReset();
    buffer_.clear();
    oldValues_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    state_ = DataSetState::Browse;
}

// The first call adds the row and later ones overwrite row 0, so memory does not grow with the
// number of rows. The former row is gone after the call.
void DataSet::streamRow(QVariantList row) {
    if (isEmpty())
        pushRow(std::move(row));
    else if (!packed_)
        rows_[0] = std::move(row);
    else
        putRow(0, row);
    cur_ = 0;
    bof_ = eof_ = false;
}

// Leaves the dataset closed, again without hooks or signals.
void DataSet::endStream() {
    clearRows();
    rowsReset();
    cur_ = -1;
    bof_ = eof_ = true;
    state_ = DataSetState::Inactive;
}

// During an edit the buffer answers, so unsaved changes are seen. With no current row the result
// is an invalid QVariant; a bad field index throws.
QVariant DataSet::value(int index) const {
    if (index < 0 || index >= fields_.size()) throw DataSetError(QStringLiteral("Field index out of range"));
    if (isEditing()) return buffer_.value(index);
    if (cur_ < 0 || cur_ >= recordCount()) return QVariant();
    return storedCell(cur_, index);
}

// The cast is there because fieldByName is not const; just the index of its result is used.
QVariant DataSet::value(const QString& name) const { return value(const_cast<DataSet*>(this)->fieldByName(name).index()); }

QVariant DataSet::rowValue(int row, int index) const {
    // The row being edited is read from the buffer, the others from the store.
    if (isEditing() && row == cur_) return buffer_.value(index);
    if (row < 0 || row >= recordCount()) return QVariant();
    return storedCell(row, index);
}

QString DataSet::displayTextAt(int row, int index) const {
    const QVariant v = rowValue(row, index);
    if (v.isNull()) return {};
    const FieldDef& d = fields_.at(index);
    if (d.type == FieldType::Decimal) return FormatNumber(Decimal::fromVariant(v), d.displayFormat);
    if (d.type == FieldType::DateTime) {
        const QDateTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : parseDateTime(v.toString());
        return t.isValid() ? (d.displayFormat.isEmpty() ? R_ChinaToTWData(t.date()) : t.toString(d.displayFormat))
                           : QString();
    }
    // Gives T or F, where Field::displayText gives True or False through asString().
    if (d.type == FieldType::Boolean) return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    return v.toString();
}

// During an edit the unsaved record. With no current row it is a record of nulls, so the caller
// can index it by field in either case.
QVariantList DataSet::currentValues() const {
    if (isEditing()) return buffer_;
    if (cur_ < 0 || cur_ >= recordCount()) return emptyRecord();
    return storedValues(cur_);
}

void DataSet::setValue(const QString& name, const QVariant& v) { setValue(fieldByName(name).index(), v); }

void DataSet::setFieldValidate(const QString& field, std::function<void(DataSet&, const QVariant&)> fn) {
    // Keyed like the names in fields_, trimmed and in upper case, because setValue looks the hook
    // up by FieldDef::name. A second call for a field replaces its hook.
    fieldValidate_[field.trimmed().toUpper()] = std::move(fn);
}

void DataSet::setFieldChange(const QString& field, std::function<void(DataSet&)> fn) {
    fieldChange_[field.trimmed().toUpper()] = std::move(fn);
}

// Converts, lets the validators look, and only then changes the buffer, so a value that is refused
// by throwing leaves the old one in place. On an empty dataset the edit() below appends a record
// first.
void DataSet::setValue(int index, const QVariant& v) {
    checkActive();
    if (state_ == DataSetState::Browse) edit();  // a bound edit puts the dataset in edit state
    checkEditing();
    const FieldDef& d = fields_.at(index);
    const QVariant cv = convert(index, v);
    if (auto it = fieldValidate_.find(d.name); it != fieldValidate_.end()) it->second(*this, cv);
    if (onFieldValidate) onFieldValidate(*this, d.name, cv);
    // Before the change hooks, so that they read the new value. A hook that sets this same field
    // comes back here and has to stop by itself.
    buffer_[index] = cv;
    if (cur_ >= 0 && cur_ < recordCount() && !controlsDisabled()) emit rowChanged(cur_);
    if (auto it = fieldChange_.find(d.name); it != fieldChange_.end()) it->second(*this);
    if (onFieldChange) onFieldChange(*this, d.name);
}

// Puts an empty placeholder row at the end and opens the buffer on it, so recordCount() already
// includes the new record. post() fills the row and cancel() erases it.
void DataSet::append() {
    checkActive();
    if (isEditing()) post();
    if (beforeInsert) beforeInsert(*this);
    pushRow(emptyRecord());
    cur_ = recordCount() - 1;
    rowInserted(cur_);
    bof_ = false;
    eof_ = true;
    buffer_ = emptyRecord();
    oldValues_.clear();
    state_ = DataSetState::Insert;
    emitLayout();
    emit stateChanged();
    // Runs once the state is Insert, so default values can be set through setValue and land in the
    // buffer.
    if (onNewRecord) onNewRecord(*this);
    if (afterInsert) afterInsert(*this);
}

void DataSet::insert() {
    checkActive();
    if (isEditing()) post();
    if (beforeInsert) beforeInsert(*this);
    // The new row takes the place of the current one, which moves down by one; in an empty dataset
    // it becomes row 0.
    const int at = cur_ < 0 ? 0 : cur_;
    insertRow(at, emptyRecord());
    cur_ = at;
    rowInserted(at);
    bof_ = eof_ = false;
    buffer_ = emptyRecord();
    oldValues_.clear();
    state_ = DataSetState::Insert;
    emitLayout();
    emit stateChanged();
    if (onNewRecord) onNewRecord(*this);
    if (afterInsert) afterInsert(*this);
}

// Does nothing during an edit, so the buffer is not overwritten. With no row to edit it starts a
// new record instead.
void DataSet::edit() {
    checkActive();
    if (isEditing()) return;
    if (isEmpty()) {
        append();
        return;
    }
    if (beforeEdit) beforeEdit(*this);
    buffer_ = storedValues(cur_);
    // The values before the edit; post() hands them to doUpdateRecord together with the new ones.
    oldValues_ = buffer_;
    state_ = DataSetState::Edit;
    emit stateChanged();
    if (afterEdit) afterEdit(*this);
}

// Repeats the write for as long as the handler answers Retry. Without a handler, or when it leaves
// Fail, the error goes on to the caller. Exceptions other than DbError pass straight through.
void DataSet::writeWithErrors(const std::function<void()>& write,
                              const std::function<void(DataSet&, const DbError&, DataAction&)>& handler) {
    for (;;) {
        try {
            write();
            return;
        } catch (const DbError& e) {
            DataAction action = DataAction::Fail;
            if (handler) handler(*this, e, action);
            if (action == DataAction::Retry) continue;
            if (action == DataAction::Abort) Abort();
            throw;
        }
    }
}

// Does nothing outside an edit. If beforePost or the write throws, the state and the buffer are
// unchanged, so the user can correct the record and post again or cancel.
void DataSet::post() {
    checkActive();
    if (!isEditing()) return;
    if (beforePost) beforePost(*this);
    const bool inserting = state_ == DataSetState::Insert;
    writeWithErrors(
        [&] {
            if (inserting)
                doInsertRecord(buffer_);
            else
                doUpdateRecord(oldValues_, buffer_);
        },
        onPostError);
    // The stored row changes only after the write has succeeded.
    putRow(cur_, buffer_);
    afterRecordWritten(buffer_);
    buffer_.clear();
    oldValues_.clear();
    state_ = DataSetState::Browse;
    if (!controlsDisabled()) emit rowChanged(cur_);
    emit stateChanged();
    if (afterPost) afterPost(*this);
}

// For a new record the placeholder row is erased. An edited row needs no undoing, because the
// changes were in buffer_ alone.
void DataSet::cancel() {
    if (!isEditing()) return;
    if (beforeCancel) beforeCancel(*this);
    if (state_ == DataSetState::Insert) {
        // Called while the row is still in the store; eraseRow would otherwise take away the
        // values it may need.
        rowRemoving(cur_);
        eraseRow(cur_);
        // Out of Insert before the cursor is set, so that listeners to currentChanged read the
        // stored row and not the dropped buffer.
        state_ = DataSetState::Browse;
        setCurrentIndex(cur_ >= recordCount() ? recordCount() - 1 : cur_);
        emitLayout();
    } else {
        state_ = DataSetState::Browse;
        if (!controlsDisabled()) emit rowChanged(cur_);
    }
    buffer_.clear();
    oldValues_.clear();
    emit stateChanged();
    if (afterCancel) afterCancel(*this);
}

// A record not yet posted is simply cancelled, without delete hooks or doDeleteRecord. In an edit
// the changes are dropped first, and then the stored row is deleted.
void DataSet::remove() {
    checkActive();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DataSetState::Edit) cancel();
    if (isEmpty()) throw DataSetError(QStringLiteral("Cannot delete from the empty dataset %1").arg(objectName()));
    // Asked once, so that beforeDelete and afterDelete either both run or both stay silent.
    const bool events = deleteEventsOn();
    if (events && beforeDelete) beforeDelete(*this);
    const QVariantList values = storedValues(cur_);
    // The row leaves the store only if this succeeds; an error leaves both the row and the cursor
    // in place.
    writeWithErrors([&] { doDeleteRecord(values); }, onDeleteError);
    rowRemoving(cur_);
    eraseRow(cur_);
    // The cursor keeps its number and so lands on the following row. After the last of 3 rows is
    // deleted, 2 becomes 1; after the last remaining row, -1.
    setCurrentIndex(cur_ >= recordCount() ? recordCount() - 1 : cur_);
    eof_ = isEmpty();
    emitLayout();
    if (events && afterDelete) afterDelete(*this);
}

// Copies by name from the current record of `other`; fields it does not have keep their values.
// Each copy goes through setValue, so it is converted and the hooks run.
void DataSet::copyFieldsFrom(const DataSet& other) {
    for (int i = 0; i < fields_.size(); ++i) {
        const int j = other.fieldIndex(fields_[i].name);
        if (j >= 0) setValue(i, other.value(j));
    }
}

DataSet::EditSnapshot DataSet::snapshot() const { return {state_, cur_, buffer_, oldValues_}; }

// Reopens an edit as the snapshot found it, for instance after a post whose result was undone
// elsewhere. Snapshots taken outside an edit, and a closed dataset, are ignored.
void DataSet::restore(const EditSnapshot& s) {
    if (!isOpen() || !(s.state == DataSetState::Edit || s.state == DataSetState::Insert)) return;
    // Still editing: the store has not been touched, so the two buffers are enough.
    if (isEditing()) {
        buffer_ = s.buffer;
        oldValues_ = s.oldValues;
        return;
    }
    if (s.row < 0 || s.row >= recordCount()) return;
    cur_ = s.row;
    buffer_ = s.buffer;
    oldValues_ = s.oldValues;
    // The row gets back what it held during the edit: the empty placeholder for a new record, the
    // old values for a changed one. cancel() and a second post() then work as before.
    if (s.state == DataSetState::Insert) putRow(cur_, emptyRecord());
    else putRow(cur_, s.oldValues);
    rowsReset();
    state_ = s.state;
    emit rowChanged(cur_);
    emit stateChanged();
}

// Calls nest: signals that respect the counter are held back until enableControls has been called
// as often.
void DataSet::disableControls() { ++disabled_; }

void DataSet::enableControls() {
    if (disabled_ > 0) --disabled_;
    // Sends one layout and one cursor signal to make up for those held back.
    if (disabled_ == 0) {
        emit layoutChanged();
        emit currentChanged(cur_);
    }
}

void DataSet::emitLayout() {
    if (!controlsDisabled()) emit layoutChanged();
}

// ---------------------------------------------------------------- MMemTable

void MMemTable::emptyTable() {
    checkActive();
    if (isEditing()) cancel();
    clearRows();
    rowsReset();
    setCurrentIndex(-1);
    emitLayout();
}

void MMemTable::removeFirstRows(int count) {
    checkActive();
    if (isEditing()) cancel();
    // A count beyond the rows removes them all; zero or less does nothing except that a pending
    // edit is already cancelled.
    count = std::min(count, recordCount());
    if (count <= 0) return;
    eraseFirstRows(count);
    rowsReset();
    // The cursor goes to the last row, not back to the record it was on.
    setCurrentIndex(recordCount() - 1);
    emitLayout();
}

void MMemTable::removeRowsFrom(int row) {
    checkActive();
    if (isEditing()) cancel();
    row = std::max(row, 0);
    if (row >= recordCount()) return;
    // From the end, so that the numbers of the rows still to be removed do not shift.
    for (int r = recordCount() - 1; r >= row; --r) eraseRow(r);
    rowsReset();
    setCurrentIndex(recordCount() - 1);
    emitLayout();
}

// Adds a finished record straight to the store, without the insert and post hooks or
// doInsertRecord. A value that convert() refuses throws before a row is added.
void MMemTable::appendRow(QVariantList values) {
    checkActive();
    if (isEditing()) post();
    const int n = int(fieldDefs().size());
    // A short list is filled up with nulls and a long one is cut to the number of fields.
    values.resize(n);
    for (int i = 0; i < n; ++i)
        if (!values[i].isNull()) values[i] = convert(i, values[i]);
    rowsReset();
    pushRow(std::move(values));
    setCurrentIndex(recordCount() - 1);
    emitLayout();
}

// Lets the caller write the cells directly, with no QVariantList in between. The cells must come
// in field order and in the stored types, as convert() is not run; those left out at the end
// become null. If `write` throws, no row is added.
void MMemTable::appendPackedRow(const std::function<void(PackedRows::Writer&)>& write) {
    checkActive();
    if (isEditing()) post();
    PackedRows* store = packedStore();
    if (!store) throw DataSetError(QStringLiteral("appendPackedRow needs packed rows"));
    // Shared by the calls on one thread, so `write` must not call appendPackedRow itself: that
    // would begin a new row in the same writer.
    thread_local PackedRows::Writer w;
    w.begin(*store, int(fieldDefs().size()));
    write(w);
    rowsReset();
    store->append(w);
    setCurrentIndex(recordCount() - 1);
    emitLayout();
}

}  // namespace qen
