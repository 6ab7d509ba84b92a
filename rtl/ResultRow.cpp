#include "ResultRow.h"

namespace qen {

void ResultRow::put(PackedRows::Writer& w, int f, const QVariant& v) const { w.value(v.isNull() ? v : table_.toField(f, v)); }

void ResultRow::end() {
    const QVector<FieldDef>& defs = table_.fieldDefs();
    table_.appendPackedRow([&](PackedRows::Writer& w) {
        for (int f = 0; f < int(slots_.size()); ++f) {
            const Slot& s = slots_[size_t(f)];
            const FieldType type = defs[f].type;
            switch (s.kind) {
            case kNone: w.null(); break;
            case kCell:
                if ((*workFields_)[s.col].type == type) w.copy(*work_, s.row, s.col);
                else put(w, f, work_->cell(s.row, s.col));
                break;
            case kText:
                if (type == FieldType::String || type == FieldType::Text) w.text(s.text);
                else put(w, f, QVariant(s.text));
                break;
            case kDecimal:
                if (type == FieldType::Decimal) w.decimal(s.dec);
                else put(w, f, QVariant::fromValue(s.dec));
                break;
            default: put(w, f, s.var);
            }
        }
    });
}

}  // namespace qen
