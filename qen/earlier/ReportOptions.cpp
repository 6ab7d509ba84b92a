/*
 * Rewrites finished report tables in memory. Both operations copy the rows out of the table, build
 * the list of rows to keep, and write it back only when rows were removed. The fields are looked
 * up by name first, and a table without the needed ones is left as it was.
 */
#include "earlier/ReportOptions.h"

#include <QVector>

#include "DataSet.h"
#include "Decimal.h"

namespace qen::earlier {

namespace {

// The table's rows replaced by `rows` (the table keeps its fields).
void replaceRows(MMemTable& t, QVector<QVariantList>&& rows) {
    // The controls are off while the table is emptied and refilled, and first() moves the cursor
    // before they come back on.
    t.disableControls();
    t.emptyTable();
    for (QVariantList& r : rows) t.appendRow(std::move(r));
    t.first();
    t.enableControls();
}

QVector<QVariantList> allRows(const MMemTable& t) {
    QVector<QVariantList> rows;
    const int fields = int(t.fieldDefs().size());
    rows.reserve(t.recordCount());
    for (int r = 0; r < t.recordCount(); ++r) {
        QVariantList row;
        row.reserve(fields);
        for (int i = 0; i < fields; ++i) row << t.rowValue(r, i);
        rows << row;
    }
    return rows;
}

}  // namespace

void MergeBankDocumentRows(MMemTable& worksheet) {
    const int acc = worksheet.fieldIndex(QStringLiteral("BACC_NO")), doc = worksheet.fieldIndex(QStringLiteral("BB_NO"));
    const int bank = worksheet.fieldIndex(QStringLiteral("BANK"));
    QVector<int> sums;
    for (const char* f : {"AMTN_D", "AMTN_C", "AMT_D", "AMT_C"})
        if (const int i = worksheet.fieldIndex(QLatin1String(f)); i >= 0) sums << i;
    if (acc < 0 || doc < 0) return;
    QVector<QVariantList> out;
    for (QVariantList& row : allRows(worksheet)) {
        // Without a BANK field every row counts as a book row; with it, a row marked T does not.
        const bool bookRow = bank < 0 || row[bank].toString().trimmed() != u"T";
        const QString no = row[doc].toString().trimmed();
        // Only the last row kept is compared, so the numbers 1, 1, 2, 1 give three rows and not
        // two.
        if (!out.isEmpty() && bookRow && !no.isEmpty()) {
            QVariantList& last = out.last();
            const bool lastBook = bank < 0 || last[bank].toString().trimmed() != u"T";
            if (lastBook && last[doc].toString().trimmed() == no && last[acc].toString().trimmed() == row[acc].toString().trimmed()) {
                // A null in the later row is skipped, so a sum stays null when none of the merged
                // rows has a value.
                for (int i : sums)
                    if (!row[i].isNull())
                        last[i] = (Decimal::fromVariant(last[i]) + Decimal::fromVariant(row[i])).toVariant();
                continue;
            }
        }
        out << std::move(row);
    }
    // Each merge shortens the list, so equal counts mean that nothing was merged.
    if (out.size() != worksheet.recordCount()) replaceRows(worksheet, std::move(out));
}

int DropOpeningRows(MMemTable& result, bool includeOpening, bool byBillNumber, const QString& openingLabel) {
    if (includeOpening || byBillNumber) return 0;
    const int bil = result.fieldIndex(QStringLiteral("BIL_NO"));
    if (bil < 0) return 0;
    QVector<QVariantList> kept;
    int dropped = 0;
    for (QVariantList& row : allRows(result)) {
        if (row[bil].toString().trimmed() == openingLabel.trimmed()) {
            ++dropped;
            continue;
        }
        kept << std::move(row);
    }
    if (dropped) replaceRows(result, std::move(kept));
    return dropped;
}

}  // namespace qen::earlier
