#pragma once
// Values as the bank reports bind and read them: a date as a bound value, a decimal in a
// variant, a date-time read back from either engine, and a date text that holds no date.

#include <QDateTime>
#include <QVariant>

#include "DataSet.h"
#include "Decimal.h"

namespace qen::bankreport {

inline QVariant at(const QDate& d) { return QVariant(QDateTime(d, QTime(0, 0))); }
inline QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }
inline QDateTime dateValue(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    return parseDateTimeText(v.toString());
}
// No digit or letter: blank, or the empty mask of a date edit.
inline bool blankDate(const QString& text) {
    for (QChar ch : text)
        if (ch.isLetterOrNumber()) return false;
    return true;
}

}  // namespace qen::bankreport
