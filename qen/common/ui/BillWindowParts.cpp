/*
 * Offers a find window that returns the number of the bill picked, and copies a bill head into an
 * unposted one-row memory table for printing.
 */
#include "common/ui/BillWindowParts.h"

#include "MFindWindow.h"
#include "SqlDataSets.h"
#include "common/Rights.h"

namespace qen {

std::optional<QString> FindBillNo(CompanyContext& ctx, QWidget* owner, const BillFind& find) {
    // The find window positions a key-record table; the window then shows the bill chosen.
    MSQLTable found(ctx.orvDataName(), find.table, find.keyFields);
    found.keyRecordOnly = true;
    found.open();
    MFindWindow w(ctx, &found, find.listFields, owner);
    w.setWindowTitle(find.title);
    w.UsrField = find.usrField;
    w.baseFilter = find.baseFilter;
    w.Tag = find.tag;
    // Modes 0 and 1 leave the user filter as it is; from 2 on it is built from the user field and
    // the mode.
    if (find.tag > 1) w.userFilter = UserFilterSql(ctx, find.usrField, find.tag);
    if (!w.execute() || found.isEmpty()) return std::nullopt;
    return found.asString(find.numberField).trimmed();
}

std::unique_ptr<MMemTable> BillPrintHead(CompanyContext& ctx, DataSet& head, const QList<FieldDef>& extra) {
    auto t = std::make_unique<MMemTable>();
    for (const FieldDef& f : head.fieldDefs()) t->addField(f);
    // The extra fields go in before COMPNO, so an extra definition of COMPNO wins over the
    // four-character one, though its value is still overwritten below.
    for (const FieldDef& f : extra)
        if (!t->hasField(f.name)) t->addField(f);
    if (!t->hasField(QStringLiteral("COMPNO"))) {
        FieldDef comp;
        comp.name = QStringLiteral("COMPNO");
        comp.type = FieldType::String;
        comp.size = 4;
        t->addField(comp);
    }
    t->open();
    t->append();
    if (!head.isEmpty() || head.isEditing())
        for (const FieldDef& f : head.fieldDefs()) t->setValue(f.name, head.value(f.name));
    t->setValue(QStringLiteral("COMPNO"), ctx.record.CompNo);
    return t;
}

}  // namespace qen
