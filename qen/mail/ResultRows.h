#pragma once
// A result row of a table that packs its rows (MMemTable::setPackedRows), set cell by cell in any
// order and packed in field order when appended, without a QVariant of each value: the reports
// over many items write their rows this way. Each cell is stored as appendRow stores the same
// value; a cell not set is empty.

#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

#include "DataSet.h"
#include "Decimal.h"

namespace qen {

class PackedRowBuilder {
public:
    explicit PackedRowBuilder(MMemTable& table);
    void text(int field, const QString& t);
    void decimal(int field, const Decimal& d);
    void whole(int field, qint64 v);
    // The day at midnight; no value for an invalid date.
    void day(int field, const QDate& d);
    void value(int field, const QVariant& v);
    // Appends the row to the table and starts an empty one.
    void append();

private:
    enum Kind : char { kNone, kText, kDecimal, kWhole, kDay, kValue };
    struct Slot {
        Kind kind = kNone;
        qint64 whole = 0;
        QDate day;
        QString text;
        Decimal dec;
        QVariant var;
    };
    Slot& slot(int field, Kind kind);
    void put(PackedRows::Writer& w, int field, const QVariant& v) const;

    MMemTable& table_;
    std::vector<Slot> slots_;
    std::vector<int> touched_;
};

}  // namespace qen
