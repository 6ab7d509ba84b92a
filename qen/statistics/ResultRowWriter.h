#pragma once
// Result rows put together by field and appended whole, without the record events of each
// value: a report's rows are many and written once.

#include <QHash>
#include <QString>
#include <QVariantList>

#include "DataSet.h"

namespace qen {

class ResultRowWriter {
public:
    explicit ResultRowWriter(MMemTable& t) : t_(t) {
        for (int i = 0; i < t.fieldDefs().size(); ++i) index_.insert(t.fieldDefs()[i].name.toUpper(), i);
    }
    void begin() { values_ = QVariantList(t_.fieldDefs().size()); }
    void set(const QString& field, const QVariant& v) {
        const auto it = index_.constFind(field.toUpper());
        if (it == index_.constEnd()) throw DataSetError(QStringLiteral("Field '%1' not found").arg(field));
        values_[*it] = v;
    }
    void end() { t_.appendRow(std::move(values_)); }

private:
    MMemTable& t_;
    QHash<QString, int> index_;
    QVariantList values_;
};

}  // namespace qen
