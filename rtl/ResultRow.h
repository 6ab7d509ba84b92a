#pragma once
// A result row set field by field in any order and appended packed in field order, without a
// QVariant per value: a cell of a work row copied as it is stored, a text, Latin-1 bytes, a
// decimal, a whole number, a day, or any value (converted to the field's type as appendRow
// converts it). Fields not set stay empty.

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

#include "DataSet.h"
#include "Decimal.h"

namespace qen {

class ResultRow {
public:
    explicit ResultRow(MMemTable& table) : table_(table), slots_(size_t(table.fieldDefs().size())) {}
    // The work rows the cells come from, and their fields.
    void setWork(const PackedRows* rows, const QVector<FieldDef>* fields) {
        work_ = rows;
        workFields_ = fields;
    }
    // A field of the table by a name that stays (a literal): -1 when the table has none.
    int field(const char* name) {
        auto it = at_.find(name);
        if (it == at_.end()) it = at_.insert(name, table_.fieldIndex(QLatin1String(name)));
        return *it;
    }
    // Drops what is set: a new row. A negative field is ignored by the setters.
    void begin() {
        for (int f : touched_) slots_[size_t(f)].kind = kNone;
        touched_.clear();
    }
    void cell(int f, int row, int col) {
        if (Slot* s = slot(f, kCell)) s->row = row, s->col = col;
    }
    void text(int f, const QString& t) {
        if (Slot* s = slot(f, kText)) s->text = t;
    }
    // Latin-1 bytes that stay valid until the row is appended.
    void latin1(int f, QByteArrayView b) {
        if (Slot* s = slot(f, kLatin1)) s->bytes = b;
    }
    void decimal(int f, const Decimal& d) {
        if (Slot* s = slot(f, kDecimal)) s->dec = d;
    }
    void whole(int f, qint64 v) {
        if (Slot* s = slot(f, kWhole)) s->whole = v;
    }
    // The day at midnight; no value for an invalid date.
    void day(int f, const QDate& d) {
        if (!d.isValid()) value(f, QVariant());
        else if (Slot* s = slot(f, kDay)) s->day = d;
    }
    void value(int f, const QVariant& v) {
        if (Slot* s = slot(f, kValue)) s->var = v;
    }
    // Appends the row to the table; the next row starts with nothing set.
    void end();

private:
    enum Kind : char { kNone, kCell, kText, kLatin1, kDecimal, kWhole, kDay, kValue };
    struct Slot {
        Kind kind = kNone;
        int row = 0, col = 0;
        qint64 whole = 0;
        QDate day;
        QByteArrayView bytes;
        QString text;
        Decimal dec;
        QVariant var;
    };
    Slot* slot(int f, Kind kind) {
        if (f < 0) return nullptr;
        Slot& s = slots_[size_t(f)];
        if (s.kind == kNone) touched_.push_back(f);
        s.kind = kind;
        return &s;
    }
    void put(PackedRows::Writer& w, int f, const QVariant& v) const;

    MMemTable& table_;
    const PackedRows* work_ = nullptr;
    const QVector<FieldDef>* workFields_ = nullptr;
    std::vector<Slot> slots_;
    std::vector<int> touched_;
    QHash<const char*, int> at_;
};

}  // namespace qen
