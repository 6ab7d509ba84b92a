#pragma once
// What a dataset shows, row by row, as text: "row field=value", amounts in their shortest exact
// form, dates as ISO text, NULL as <null>. Tests compare what a bill shows after its save with
// what a fresh load of it shows.

#include <QDateTime>
#include <QStringList>

#include "DataSet.h"
#include "Decimal.h"

namespace qen::test {

inline QStringList ShownRows(const DataSet& d) {
    const auto text = [](const QVariant& v) {
        if (v.isNull()) return QStringLiteral("<null>");
        if (v.metaType() == QMetaType::fromType<Decimal>()) return Decimal::fromVariant(v).toString();
        if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime().toString(Qt::ISODate);
        return v.toString().trimmed();
    };
    QStringList out;
    for (int r = 0; r < d.recordCount(); ++r)
        for (int c = 0; c < d.fieldDefs().size(); ++c)
            out << QStringLiteral("%1 %2=").arg(r).arg(d.fieldDefs()[c].name) + text(d.rowValue(r, c));
    return out;
}

}  // namespace qen::test
