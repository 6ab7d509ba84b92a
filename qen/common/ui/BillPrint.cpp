/*
 * Builds a one-row memory table from the fields and current values of a bill head, adds the
 * missing fields, and hands it to the caller still unposted.
 */
#include "common/ui/BillPrint.h"

namespace qen {

std::unique_ptr<MMemTable> PrintHeadOf(CompanyContext& ctx, DataSet& head, const QList<FieldDef>& extra) {
    auto out = std::make_unique<MMemTable>();
    for (const FieldDef& f : head.fieldDefs()) out->addField(f);
    if (!head.hasField(QStringLiteral("COMPNO"))) {
        FieldDef comp;
        comp.name = QStringLiteral("COMPNO");
        comp.size = 4;
        out->addField(comp);
    }
    // COMPNO is already there, so an extra field of that name is dropped.
    for (const FieldDef& f : extra)
        if (!out->hasField(f.name)) out->addField(f);
    out->open();
    out->append();
    if (!head.isEmpty() || head.isEditing())
        for (const FieldDef& f : head.fieldDefs()) out->setValue(f.name, head.value(f.name));
    out->setValue(QStringLiteral("COMPNO"), ctx.record.CompNo);
    return out;
}

}  // namespace qen
