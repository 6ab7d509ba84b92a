#pragma once
// Report options of the earlier edition: the detail ledgers drop their opening rows when opening
// items are not wanted (but in the type by bill number), and the bank reconciliation merges the
// book rows of one bank document.

#include <QString>

namespace qen {
class MMemTable;
}

namespace qen::earlier {

// The reconciliation's condition CHKBB_NO: saved as "1" or "0", on only for "1".
inline constexpr const char* kMergeDocumentsCondition = "CHKBB_NO";
inline bool MergeDocumentsFromSaved(const QString& saved) { return saved.trimmed() == u"1"; }
inline QString MergeDocumentsToSaved(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Consecutive book rows of one account (BACC_NO) with the same bank document number (BB_NO)
// become one row: AMTN_D, AMTN_C, AMT_D and AMT_C summed, the rest from the first row. Rows
// without a document number stay as they are.
void MergeBankDocumentRows(MMemTable& worksheet);

// Deletes the result rows whose BIL_NO is the opening rows' label, when opening items are not
// included and the report type is not the one by bill number. The number of rows deleted.
int DropOpeningRows(MMemTable& result, bool includeOpening, bool byBillNumber, const QString& openingLabel);

}  // namespace qen::earlier
