/*
 * Gathers the cells of one row in slots, one per field, and packs them into the table in field
 * order. The setters only fill slots; append() then writes each slot directly when its kind fits
 * the field's type, goes through the table's own conversion when it doesn't, and empties what was
 * used. The same builder therefore serves row after row, and the emptying costs only as much as
 * the cells set.
 */
#include "mail/ResultRows.h"

#include <QDateTime>

namespace qen {

// Sized once from the field list, so the fields must be defined before the builder is made and
// keep their number afterwards.
PackedRowBuilder::PackedRowBuilder(MMemTable& table) : table_(table), slots_(size_t(table.fieldDefs().size())) {}

PackedRowBuilder::Slot& PackedRowBuilder::slot(int field, Kind kind) {
    Slot& s = slots_.at(size_t(field));
    // Setting a field again doesn't list it a second time; the later value and kind win.
    if (s.kind == kNone) touched_.push_back(field);
    s.kind = kind;
    return s;
}

void PackedRowBuilder::text(int field, const QString& t) { slot(field, kText).text = t; }
void PackedRowBuilder::decimal(int field, const Decimal& d) { slot(field, kDecimal).dec = d; }
void PackedRowBuilder::whole(int field, qint64 v) { slot(field, kWhole).whole = v; }
void PackedRowBuilder::value(int field, const QVariant& v) { slot(field, kValue).var = v; }

void PackedRowBuilder::day(int field, const QDate& d) {
    if (d.isValid()) slot(field, kDay).day = d;
    else slot(field, kValue).var = QVariant();
}

// A value of another type than the field's, converted as appendRow converts it.
void PackedRowBuilder::put(PackedRows::Writer& w, int field, const QVariant& v) const {
    w.value(v.isNull() ? QVariant() : table_.toField(field, v));
}

void PackedRowBuilder::append() {
    const QVector<FieldDef>& defs = table_.fieldDefs();
    table_.appendPackedRow([&](PackedRows::Writer& w) {
        for (int f = 0; f < int(slots_.size()); ++f) {
            const Slot& s = slots_[size_t(f)];
            const FieldType type = defs[f].type;
            switch (s.kind) {
            case kNone: w.null(); break;
            case kText:
                if (type == FieldType::String || type == FieldType::Text) w.text(s.text);
                else put(w, f, QVariant(s.text));
                break;
            case kDecimal:
                if (type == FieldType::Decimal) w.decimal(s.dec);
                else put(w, f, s.dec.toVariant());
                break;
            case kWhole:
                if (type == FieldType::Integer) w.whole(s.whole);
                else put(w, f, QVariant(s.whole));
                break;
            case kDay:
                if (type != FieldType::DateTime || !w.localTime(s.day, QTime(0, 0))) put(w, f, QDateTime(s.day, QTime(0, 0)));
                break;
            case kValue: put(w, f, s.var); break;
            }
        }
    });
    // Numbers and days may stay behind, as a slot of kind kNone is never read.
    for (int f : touched_) {
        Slot& s = slots_[size_t(f)];
        if (s.kind == kText) s.text = QString();
        else if (s.kind == kValue) s.var = QVariant();
        s.kind = kNone;
    }
    touched_.clear();
}

}  // namespace qen
