/*
 * Keeps the paid amounts and closed flags of expense claims in step with the bank lines that pay
 * them. Both changes lock the claim head, then rewrite BX_AMT of one line, then set CLS_ID.
 */
#include "bank/ClaimPayments.h"

#include "DataSet.h"
#include "posting/PostingRows.h"

namespace qen {

using namespace posting;

namespace {

// False for another kind, a blank number or a claim that is not there; both callers then leave
// without writing.
bool lockClaim(CompanyContext& ctx, const QString& kind, const QString& bxNo) {
    if (kind != u"BX" || bxNo.isEmpty()) return false;
    return !select(ctx, Sql(QStringLiteral("SELECT BX_NO FROM MF_BX WHERE BX_NO = ?") + forUpdate(ctx), {bxNo}))->isEmpty();
}

// Reads the total and writes it back, so it relies on the claim lock: otherwise two payments could
// both start from 40 and one would be lost. A removal passes a negative amount.
void addPaid(CompanyContext& ctx, const QString& bxNo, int bxItm, const Decimal& amount) {
    const Decimal paid = select(ctx, Sql(QStringLiteral("SELECT BX_AMT FROM TF_BX WHERE BX_NO = ? AND BX_ITM = ?"),
                                         {bxNo, bxItm}))
                             ->asDecimal(QStringLiteral("BX_AMT"));
    // The paid total is written as a figure, not summed in SQL: no binary noise on SQLite.
    exec(ctx, Sql(QStringLiteral("UPDATE TF_BX SET BX_AMT = ? WHERE BX_NO = ? AND BX_ITM = ?"),
                  {dec(roundAmount(ctx, paid + amount)), bxNo, bxItm}));
}

}  // namespace

void SubtractClaimPaidAmount(CompanyContext& ctx, const QString& kind, const QString& bxNo, int bxItm,
                             const Decimal& amount) {
    if (!lockClaim(ctx, kind, bxNo)) return;
    addPaid(ctx, bxNo, bxItm, -amount);
    // Reopens the claim without testing what is still paid.
    exec(ctx, Sql(QStringLiteral("UPDATE MF_BX SET CLS_ID = 'F' WHERE BX_NO = ?"), {bxNo}));
}

void AddClaimPaidAmountAndClose(CompanyContext& ctx, const QString& kind, const QString& bxNo, int bxItm,
                                const Decimal& amount) {
    if (!lockClaim(ctx, kind, bxNo)) return;
    addPaid(ctx, bxNo, bxItm, amount);
    // The test reads BX_AMT again from the table, so it must follow addPaid. A claim not yet fully
    // paid keeps the flag it has.
    if (IsClaimFullyPaid(ctx, bxNo))
        exec(ctx, Sql(QStringLiteral("UPDATE MF_BX SET CLS_ID = 'T' WHERE BX_NO = ?"), {bxNo}));
}

bool IsClaimFullyPaid(CompanyContext& ctx, const QString& bxNo) {
    auto q = select(ctx, Sql(QStringLiteral("SELECT AMTN_SH, BX_AMT FROM TF_BX WHERE BX_NO = ?"), {bxNo}));
    const int p = ctx.record.AmtPoint;
    for (q->first(); !q->eof(); q->next()) {
        const Decimal due = q->asDecimal(QStringLiteral("AMTN_SH")), paid = q->asDecimal(QStringLiteral("BX_AMT"));
        const int c = CompareFloat(paid, due, p);
        // For 100 due, 60 paid leaves the claim open; for -50 due, -30 paid leaves it open and -50
        // settles it. The first unsettled line ends the test.
        if (due.isNegative() ? c > 0 : c < 0) return false;
    }
    return true;
}

QStringList ClaimNumbersOfLines(const DataSet& lines) {
    QStringList out;
    const int os = lines.fieldIndex(QStringLiteral("OS_ID")), bx = lines.fieldIndex(QStringLiteral("BX_NO"));
    // Reads by row number, which leaves the caller's current row where it is.
    for (int r = 0; r < lines.recordCount(); ++r) {
        const QString no = lines.rowValue(r, bx).toString().trimmed();
        if (lines.rowValue(r, os).toString().trimmed() == u"BX" && !no.isEmpty() && !out.contains(no)) out << no;
    }
    return out;
}

}  // namespace qen
