#pragma once
// A result column of a report as texts, row by row: decimals in their plain form, NULL as empty.

#include <QStringList>

#include "DataSet.h"
#include "Decimal.h"

namespace qen::test {

inline QStringList ColumnTexts(MMemTable& t, const char* field) {
    const int f = t.fieldIndex(QLatin1String(field));
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r) {
        const QVariant v = t.rowValue(r, f);
        out << (v.isNull() ? QString() : t.fieldDefs()[f].type == FieldType::Decimal ? Decimal::fromVariant(v).toString() : v.toString());
    }
    return out;
}

}  // namespace qen::test
