/*
 * Copies the rows of a caller's query into a memory table and keeps the user's ticks there. The
 * constructor defines the columns and opens the table, which the other methods rely on. toggle()
 * and setAll() write through the current row and so move the table's cursor, while tickedRows()
 * reads by index and leaves it in place; confirm() builds on tickedRows().
 */
#include "receipts/TickList.h"

#include "Language.h"
#include "Prompt.h"

namespace qen {

namespace {
const QString kYes = QStringLiteral("Y");
const QString kSet = QStringLiteral("QENAA");
}  // namespace

TickList::TickList(const CompanyContext& ctx) : ctx_(ctx) {
    struct Column {
        const char* name;
        FieldType type;
        int size, width;
        bool visible;
    };
    const Column columns[] = {
        {"YN", FieldType::String, 1, 2, true},          {"BIL_NO", FieldType::String, 10, 10, true},
        {"ITM", FieldType::Integer, 0, 2, true},        {"CUS_NO", FieldType::String, 12, 10, true},
        {"CUS_NAME", FieldType::String, 50, 15, true},  {"BIL_DD", FieldType::DateTime, 0, 12, true},
        {"ARP_NO", FieldType::String, 10, 10, true},    {"REM", FieldType::String, 200, 20, true},
        {"BIL_ID", FieldType::String, 2, 0, false},     {"EXC_RTO", FieldType::Decimal, 0, 0, false},
    };
    // Labels are numbered in column order, so the eight shown columns take 19101 to 19108. A new
    // shown column in the middle would shift the label of each one after it.
    int label = 19101;
    for (const Column& c : columns) {
        FieldDef f;
        f.name = QString::fromLatin1(c.name);
        f.type = c.type;
        f.size = c.size;
        f.displayWidth = c.width;
        f.visible = c.visible;
        if (c.visible) f.displayLabel = LoadFormResourceStr(ctx_, kSet, label++);
        table_.addField(f);
    }
    table_.open();
}

void TickList::fill(DataSet& rows) {
    if (!rows.isOpen()) return;
    const int keep = rows.recNo();
    for (int i = 0; i < rows.recordCount(); ++i) {
        rows.setRecNo(i);
        table_.append();
        table_.copyFieldsFrom(rows);
        table_.post();
    }
    // Puts the caller's query back on the row it had before the copy loop moved it.
    if (keep >= 0 && keep < rows.recordCount()) rows.setRecNo(keep);
    if (!table_.isEmpty()) table_.first();
}

void TickList::toggle(int row) {
    if (row < 0 || row >= table_.recordCount()) return;
    table_.setRecNo(row);
    const bool ticked = table_.asString(QStringLiteral("YN")) == kYes;
    table_.setValue(QStringLiteral("YN"), ticked ? QString() : kYes);
    table_.post();
}

void TickList::setAll(bool ticked) {
    for (int i = 0; i < table_.recordCount(); ++i) {
        table_.setRecNo(i);
        table_.setValue(QStringLiteral("YN"), ticked ? kYes : QString());
        table_.post();
    }
    if (!table_.isEmpty()) table_.first();
}

bool TickList::confirm() {
    if (!tickedRows().isEmpty()) return true;
    MessageDlg(LoadFormResourceStr(ctx_, kSet, 19121), MsgDlgType::Information, mbOK);
    return false;
}

QList<int> TickList::tickedRows() const {
    QList<int> r;
    // Looked up once, as the loop reads the same column on each row.
    const int yn = table_.fieldIndex(QStringLiteral("YN"));
    for (int i = 0; i < table_.recordCount(); ++i)
        if (table_.rowValue(i, yn).toString() == kYes) r << i;
    return r;
}

}  // namespace qen
