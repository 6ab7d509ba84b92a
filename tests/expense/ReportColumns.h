#pragma once
// A result column of a report as texts, row by row: decimals in their plain form, NULL as empty;
// the whole rows, and a run of a line report showing its first rows.

#include <QStringList>
#include <gtest/gtest.h>

#include "Calendar.h"

#include "DataSet.h"
#include "Decimal.h"
#include "FunctionButtons.h"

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

// Runs a line report over March 2026 showing its first `firstRows` rows (0: all of them); the
// rows shown, as RowTexts.
template <typename Report>
QList<QStringList> RunFirstRows(Report& report, int firstRows) {
    report.conditions.from = R_ChinaToTWData(report.ctx(), QDate(2026, 3, 1));
    report.conditions.to = R_ChinaToTWData(report.ctx(), QDate(2026, 3, 31));
    report.frame().FirstRows = firstRows;
    report.show();
    EXPECT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done) << report.frame().lastError().toStdString();
    return RowTexts(report.frame().mainTable());
}

}  // namespace qen::test
