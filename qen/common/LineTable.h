#pragma once
// A bill's lines held in memory: a row's field set in place, and the rows taken and put back whole.

#include <QVariant>
#include <QVector>

#include "DataSet.h"

namespace qen {

class LineTable : public MMemTable {
public:
    using MMemTable::MMemTable;

    // Sets one field of a row; the row being edited takes it through the edit.
    void setRowValue(int row, const QString& field, const QVariant& v) {
        const int i = fieldIndex(field);
        if (i < 0 || row < 0 || row >= recordCount()) return;
        if (isEditing() && row == recNo()) {
            setValue(i, v);
            return;
        }
        rows()[row][i] = convert(i, v);
        if (!controlsDisabled()) emit rowChanged(row);
    }
    QVector<QVariantList> allRows() const {
        QVector<QVariantList> out;
        for (int r = 0; r < recordCount(); ++r) {
            QVariantList row;
            for (int i = 0; i < fieldDefs().size(); ++i) row << rowValue(r, i);
            out << row;
        }
        return out;
    }
    void setAllRows(const QVector<QVariantList>& r) {
        if (isEditing()) cancel();
        setRows(r);
        emitLayout();
    }
};

}  // namespace qen
