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

// Every row of the result, each as the texts of all its fields.
inline QList<QStringList> RowTexts(MMemTable& t) {
    QList<QStringList> rows(t.recordCount());
    for (const FieldDef& f : t.fieldDefs()) {
        const QStringList texts = ColumnTexts(t, f.name.toLatin1().constData());
        for (int r = 0; r < texts.size(); ++r) rows[r] << texts[r];
    }
    return rows;
}

}  // namespace qen::test
