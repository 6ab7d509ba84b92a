#pragma once
// What the pieces of the demo generator share: the seeded random choices, the demo's year, the
// row writer of the master data and small value helpers.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <utility>

#include "Database.h"
#include "Decimal.h"
#include "DemoCompany.h"

namespace qen::demo {

inline QString u(const char* s) { return QString::fromUtf8(s); }
inline QString l1(const char* s) { return QLatin1String(s); }
inline QVariant money(qint64 cents) { return QVariant::fromValue(Decimal::fromRaw(cents, 2)); }
inline QVariant rate(qint64 tenThousandths) { return QVariant::fromValue(Decimal::fromRaw(tenThousandths, 4)); }
inline QVariant at(const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }
// A stored date as either engine gives it back.
inline QDate dateOf(const QVariant& v) {
    if (v.isNull()) return {};
    const QDateTime dt = v.toDateTime();
    return dt.isValid() ? dt.date() : QDate::fromString(v.toString().left(10), Qt::ISODate);
}

inline const QString kCompNo = QStringLiteral("01");
inline const QString kLocalCurrency = QStringLiteral("NTD");

// SplitMix64: the same sequence from the same seed on every platform.
class Random {
public:
    // Seeds are spread over the state space so that seed n + 1 is not seed n shifted by one draw.
    explicit Random(int seed) : state_(quint64(quint32(seed)) * 0xD1B54A32D192ED03ull ^ 0x8CB92BA72F3D8DD7ull) {}
    quint64 next() {
        quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return n <= 1 ? 0 : int(next() % quint64(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    QString digits(int n) {
        QString s;
        for (int i = 0; i < n; ++i) s += QChar(u'0' + below(10));
        return s;
    }
    template <typename T>
    const T& pick(const QList<T>& list) {
        return list[below(int(list.size()))];
    }
    template <typename T>
    void shuffle(QList<T>& list) {
        for (qsizetype i = list.size() - 1; i > 0; --i) list.swapItemsAt(i, below(int(i + 1)));
    }

private:
    quint64 state_;
};

// The demo's year: the company trades from `first` to `last`, both included; its months are
// counted from the first one.
struct DemoYear {
    QDate first, last;
    explicit DemoYear(const QDate& through, int months = 12)
        : first(QDate(through.year(), through.month(), 1).addMonths(1 - months)), last(through) {}
    int months() const { return (last.year() - first.year()) * 12 + last.month() - first.month() + 1; }
    // The first day of month `m` (0 = the first month).
    QDate month(int m) const { return first.addMonths(m); }
    // Day `d` of month `m`, kept within the month and not after the last day.
    QDate day(int m, int d) const {
        const QDate start = month(m);
        const QDate x = start.addDays(qBound(1, d, start.daysInMonth()) - 1);
        return x > last ? last : x;
    }
    // The last day before the month of `last`: the close date of the module's bills.
    QDate closeDate() const { return QDate(last.year(), last.month(), 1).addDays(-1); }
};

// Writes rows with bound values and counts them per table.
class Filler {
public:
    Filler(QSqlDatabase db, QString alias, QList<DemoTableCount>& counts)
        : db_(std::move(db)), alias_(std::move(alias)), counts_(counts) {}
    using Field = std::pair<const char*, QVariant>;
    void row(const char* table, std::initializer_list<Field> fields);

private:
    QSqlDatabase db_;
    QString alias_;
    QList<DemoTableCount>& counts_;
};

}  // namespace qen::demo
