/*
 * Keeps the monthly account totals in step with bank documents. A stored document is read into a
 * BankTotalsDocument, its head and line amounts are gathered in a map with one entry per SBAC row,
 * and each entry is then handed on as a single net move. The balance query adds the same rows up
 * again.
 */
#include "bank/BankTotals.h"

#include <map>
#include <tuple>

#include "posting/BankBook.h"
#include "posting/PostingRows.h"

namespace qen {

using namespace posting;

namespace {

// Trimming matters beyond display: these codes become parts of RowKey, and a padded code would
// make a second key for the same account or department.
QString t(const DataSet& q, const char* f) { return q.asString(QLatin1String(f)).trimmed(); }

// One SBAC row and what moves in it; `amt` null leaves AMT alone.
struct RowMove {
    // One currency movement is enough to set withAmt for the whole row; later movements without a
    // currency still add to amtn but leave amt as it is.
    Decimal amtn, amt;
    bool withAmt = false;
};
using RowKey = std::tuple<int, QString, QString, int, QString>;  // year, account, department, month, opening

// Adds one movement to the entry of its SBAC row, making the entry on first use. Movements of 100
// and -30 with the same year, month, account, department and flag end as one move of 70.
void add(std::map<RowKey, RowMove>& rows, const QDate& d, const QString& bacc, const QString& dep, const QString& opn,
         const Decimal& amtn, const Decimal& amt, bool withAmt) {
    RowMove& m = rows[RowKey{d.year(), bacc, dep, d.month(), opn}];
    m.amtn += amtn;
    if (withAmt) {
        m.amt += amt;
        m.withAmt = true;
    }
}

}  // namespace

std::optional<BankTotalsDocument> ReadStoredBankDocument(CompanyContext& ctx, const QString& bbId, const QString& bbNo) {
    // The head is read with its lock before the lines are, so the amounts taken out of the totals
    // later are those of the document as it stands in this transaction.
    auto h = select(ctx, Sql(QStringLiteral("SELECT BB_DD, BACC_NO, DEP, OPN_ID, CUR_ID, AMTN, AMT, CHK_MAN, USR, BIL_NO, "
                                            "VOH_NO FROM MF_BAC WHERE BB_ID = ? AND BB_NO = ?") +
                                 forUpdate(ctx),
                             {bbId, key(bbNo)}));
    if (h->isEmpty()) return std::nullopt;
    BankTotalsDocument d;
    d.bbId = bbId;
    d.bbNo = bbNo;
    d.date = h->asDateTime(QStringLiteral("BB_DD")).date();
    d.baccNo = t(*h, "BACC_NO");
    d.dep = t(*h, "DEP");
    d.opnId = t(*h, "OPN_ID");
    d.curId = t(*h, "CUR_ID");
    d.chkMan = t(*h, "CHK_MAN");
    d.usr = t(*h, "USR");
    d.bilNo = t(*h, "BIL_NO");
    d.vohNo = t(*h, "VOH_NO");
    d.amtn = h->asDecimal(QStringLiteral("AMTN"));
    d.amt = h->asDecimal(QStringLiteral("AMT"));
    auto l = select(ctx, Sql(QStringLiteral("SELECT ADD_ID, BACC_NO, DEP, CUR_ID, BB_DD, AMTN, AMT, OS_ID, BX_NO, BX_ITM "
                                            "FROM TF_BAC WHERE BB_ID = ? AND BB_NO = ? ORDER BY ITM") +
                                 forUpdate(ctx),
                             {bbId, key(bbNo)}));
    for (l->first(); !l->eof(); l->next()) {
        BankTotalsLine line;
        line.addId = t(*l, "ADD_ID");
        line.baccNo = t(*l, "BACC_NO");
        line.dep = t(*l, "DEP");
        line.curId = t(*l, "CUR_ID");
        line.date = l->asDateTime(QStringLiteral("BB_DD")).date();
        line.amtn = l->asDecimal(QStringLiteral("AMTN"));
        line.amt = l->asDecimal(QStringLiteral("AMT"));
        line.osId = t(*l, "OS_ID");
        line.bxNo = t(*l, "BX_NO");
        // A line that pays no claim has a null BX_ITM and gets 0.
        line.bxItm = l->fieldByName(QStringLiteral("BX_ITM")).isNull() ? 0 : l->asInteger(QStringLiteral("BX_ITM"));
        d.lines << line;
    }
    return d;
}

void PostBankDocumentTotals(CompanyContext& ctx, const BankTotalsDocument& doc, int sign) {
    const Decimal s(sign);
    std::map<RowKey, RowMove> rows;
    // The head's currency decides for the head account whether AMT moves; on a transfer each
    // receiving line decides by its own CUR_ID.
    const bool headCurrency = !doc.curId.isEmpty();
    if (doc.bbId == u"BM") {
        // Year and month of the row come from the date, so a movement without a valid date is left
        // out. A transfer of 100 with lines of 60 and 40 gives -100 here and +60 and +40 below,
        // each line in the month of its own date.
        if (doc.date.isValid()) add(rows, doc.date, doc.baccNo, doc.dep, QStringLiteral("F"), -doc.amtn, -doc.amt, headCurrency);
        for (const BankTotalsLine& l : doc.lines)
            if (!l.baccNo.isEmpty() && l.date.isValid())
                add(rows, l.date, l.baccNo, l.dep, QStringLiteral("F"), l.amtn, l.amt, !l.curId.isEmpty());
    } else if (doc.date.isValid()) {
        // Only "T" counts as opening; a blank flag goes to the "F" row.
        const QString opn = doc.opnId == u"T" ? QStringLiteral("T") : QStringLiteral("F");
        for (const BankTotalsLine& l : doc.lines) {
            const Decimal dir(l.addId == u"+" ? 1 : -1);
            add(rows, doc.date, doc.baccNo, doc.dep, opn, dir * l.amtn, dir * l.amt, headCurrency);
        }
    }
    // The map is sorted by key, so two documents that share rows reach them in the same order.
    for (const auto& [k, m] : rows) {
        const auto& [year, bacc, dep, month, opn] = k;
        const Decimal amtn = s * m.amtn, amt = s * m.amt;
        MoveBankMonthTotal(ctx, year, month, bacc, dep, opn, amtn, m.withAmt ? dec(amt) : QVariant(), sign > 0);
    }
}

void BankAccountBalance(CompanyContext& ctx, const QString& baccNo, Decimal& amtn, Decimal& amt) {
    auto q = select(ctx, Sql(QStringLiteral("SELECT ") + ctx.dialect().sum(QStringLiteral("AMTN")) + QStringLiteral(" AS AMTN, ") +
                                 ctx.dialect().sum(QStringLiteral("AMT")) +
                                 QStringLiteral(" AS AMT FROM SBAC WHERE BACC_NO = ? GROUP BY BACC_NO"),
                             {key(baccNo)}));
    amtn = q->isEmpty() ? Decimal(0) : q->asDecimal(QStringLiteral("AMTN"));
    amt = q->isEmpty() ? Decimal(0) : q->asDecimal(QStringLiteral("AMT"));
}

}  // namespace qen
