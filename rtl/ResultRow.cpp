/*
 * Packs the values collected in slots_ into one row of the table and then calls begin() for the
 * next row. A value whose kind fits the field's type goes straight to the writer; the others take
 * the way through put() and the table's toField.
 */
#include "ResultRow.h"

#include <QDateTime>

namespace qen {

void ResultRow::put(PackedRows::Writer& w, int f, const QVariant& v) const { w.value(v.isNull() ? v : table_.toField(f, v)); }

void ResultRow::end() {
    const QVector<FieldDef>& defs = table_.fieldDefs();
    table_.appendPackedRow([&](PackedRows::Writer& w) {
        // The writer is given no field number, so each slot must write exactly one value, in field
        // order; kNone therefore writes a null.
        for (int f = 0; f < int(slots_.size()); ++f) {
            const Slot& s = slots_[size_t(f)];
            const FieldType type = defs[f].type;
            const bool text = type == FieldType::String || type == FieldType::Text;
            switch (s.kind) {
            case kNone: w.null(); break;
            case kCell:
                if ((*workFields_)[s.col].type == type) w.copy(*work_, s.row, s.col);
                else put(w, f, work_->cell(s.row, s.col));
                break;
            case kText:
                if (text) w.text(s.text);
                else put(w, f, QVariant(s.text));
                break;
            case kLatin1:
                if (text) w.latin1(s.bytes.data(), s.bytes.size());
                else put(w, f, QVariant(QString::fromLatin1(s.bytes)));
                break;
            case kDecimal:
                if (type == FieldType::Decimal) w.decimal(s.dec);
                else put(w, f, QVariant::fromValue(s.dec));
                break;
            case kWhole:
                if (type == FieldType::Integer) w.whole(s.whole);
                else put(w, f, QVariant(s.whole));
                break;
            case kDay:
                // localTime is tried only for a DateTime field; when it answers false, put()
                // writes the day's midnight instead.
                if (type != FieldType::DateTime || !w.localTime(s.day, QTime(0, 0))) put(w, f, QDateTime(s.day, QTime(0, 0)));
                break;
            case kValue: put(w, f, s.var); break;
            }
        }
    });
    begin();
}

}  // namespace qen
