/*
 * Edits the INDX1 records one at a time through handlers hung on the table and its key object. The
 * code stored by afterEdit is what beforePost compares with, so the two work as a pair. A retyped
 * code goes through leaveKey, which turns it into a move or a new row. recordCheck refuses a
 * record by showing a message and calling Abort.
 */
#include "expense/ExpenseItems.h"

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "WindowMessages.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
}  // namespace

ExpenseItems::ExpenseItems(CompanyContext& c) : ctx(c), table(c.orvDataName(), F("INDX1"), F("IDX1")) {
    key.head = &table;
    key.context = &ctx;
    key.programCode = F("UFB");
    key.recCheck = [this](MHBKey&) { recordCheck(); };
    table.beforeInsert = [this](DataSet&) {
        if (refuseNew) Abort();
    };
    table.beforePost = [this](DataSet& d) {
        // A row with nothing in it is not stored.
        bool empty = true;
        for (const char* f : {"IDX1", "NAME", "ACC_NO"}) empty = empty && d.asString(F(f)).trimmed().isEmpty();
        // Cancel takes the row out of its edit state first; Abort then stops the post under way.
        if (empty) {
            d.cancel();
            Abort();
        }
        // A stored item keeps its code: one typed over it and saved before the key column was
        // left goes back (the bill lines name the item by it).
        if (d.state() == DataSetState::Edit && d.value(F("IDX1")) != storedKey_) d.setValue(F("IDX1"), storedKey_);
    };
    table.afterEdit = [this](DataSet& d) { storedKey_ = d.value(F("IDX1")); };
}

void ExpenseItems::open() {
    table.open();
    const auto handOver = TakeEditHandOver();
    if (handOver && !handOver->first.isEmpty() && table.hasField(handOver->first))
        table.locate(handOver->first, {handOver->second}, true);
}

void ExpenseItems::leaveKey(const QString& code, const QString& keyOnEntry) {
    if (table.state() != DataSetState::Edit) return;
    const QString c = code.trimmed();
    if (c.isEmpty() || c.compare(keyOnEntry.trimmed(), Qt::CaseInsensitive) == 0) return;
    // The edit is dropped before the search, so the retyped code never reaches the old row.
    table.cancel();
    if (table.locate(F("IDX1"), {c}, true)) return;
    table.append();
    table.setValue(F("IDX1"), c);
}

void ExpenseItems::recordCheck() {
    lastTag_ = 0;
    const auto refuse = [&](int tag) {
        lastTag_ = tag;
        MessageDlg(LoadFormResourceStr(ctx, F("QENEXP"), tag), MsgDlgType::Information, mbOK);
        Abort();
    };
    // Only a new row is looked up, since an edited one would find its own stored code.
    if (table.state() == DataSetState::Insert &&
        !Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM INDX1 WHERE IDX1 = ?"),
                                               {table.asString(F("IDX1")).trimmed()}))
             .isEmpty())
        refuse(18011);
    // An empty account is allowed; a filled one must be in ACCN.
    const QString acc = table.asString(F("ACC_NO")).trimmed();
    if (!acc.isEmpty() &&
        Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM ACCN WHERE ACC_NO = ?"), {acc})).isEmpty())
        refuse(18010);
}

}  // namespace qen
