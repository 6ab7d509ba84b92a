/*
 * Reads the two sides of a batch write-off from the database: receipt lines from TF_QEN, and open
 * items through OpenItemFilter or, for a number typed by hand, straight from MF_ARP. Receipt
 * queries differ only in their conditions and share one reader. Item rows share one converter,
 * which turns the sign of opposite-side amounts and starts the line with nothing written off. From
 * then on SetLineWriteOff keeps the open amounts in step with the write-off. OpenItemFilter must
 * be set up and run before its rows are turned into lines.
 */
#include "writeoff/WriteOffLists.h"

#include "DataSet.h"
#include "posting/PostingRows.h"
#include "receipts/OpenItemFilter.h"
#include "writeoff/WriteOffBill.h"

namespace qen {

using namespace posting;

namespace {

// Works in two passes: the rows are collected from the query first, then WriteOffBill is asked for
// the local and the foreign amount of each line by slip number and line number. TF_QEN's own
// columns carry no amount here. A line counts as chosen when its CLS_NO is filled.
QVector<WriteOffReceiptRow> readReceipts(CompanyContext& ctx, const QString& side, const Sql& sql) {
    QVector<WriteOffReceiptRow> out;
    WriteOffBill amounts(ctx, side);
    auto q = select(ctx, sql);
    for (q->first(); !q->eof(); q->next()) {
        WriteOffReceiptRow r;
        r.advance = q->asString(QStringLiteral("IRP_ID")).trimmed() == u"T";
        r.rpDd = q->asDateTime(QStringLiteral("RP_DD")).date();
        r.rpNo = q->asString(QStringLiteral("RP_NO")).trimmed();
        r.itm = q->value(QStringLiteral("ITM")).toInt();
        r.rem = q->asString(QStringLiteral("REM"));
        r.chosen = !q->asString(QStringLiteral("CLS_NO")).trimmed().isEmpty();
        out << r;
    }
    for (WriteOffReceiptRow& r : out) {
        r.amtn = amounts.receivedAmount(r.rpNo, r.itm, false);
        r.amt = amounts.receivedAmount(r.rpNo, r.itm, true);
    }
    return out;
}

const char* const kReceiptColumns = "SELECT IRP_ID, RP_DD, RP_NO, ITM, REM, CLS_NO FROM TF_QEN ";

}  // namespace

QVector<WriteOffReceiptRow> LoadWriteOffReceipts(CompanyContext& ctx, const QString& side, const QString& cusNo,
                                                 const QString& batNo, const QString& curId, const QString& rpSortFld) {
    // CLS_ID and CUR_ID may be NULL or empty for "not set", so both forms are tested; a bare
    // comparison with NULL would drop the row.
    Sql sql(QString::fromLatin1(kReceiptColumns) +
                QStringLiteral("WHERE ISMULTCUS = 'T' AND RP_ID = ? AND CUS_NO = ? AND ((CLS_ID IS NULL) OR (CLS_ID <> 'T')) "
                               "AND CHK_MAN IS NOT NULL AND CHK_MAN <> ''"),
            {side, cusNo.trimmed()});
    const QString bat = batNo.trimmed();
    // Takes the batch itself or a longer number that starts with it: for "A12" both "A12" and
    // "A1203" match, "A1" does not. An empty batch sets no condition at all.
    if (!bat.isEmpty())
        sql.add(QStringLiteral(" AND ((BAT_NO = ?) OR (LENGTH(BAT_NO) > ? AND SUBSTR(BAT_NO, 1, ?) = ?))"),
                {bat, int(bat.size()), int(bat.size()), bat});
    if (curId.trimmed().isEmpty())
        sql.add(QStringLiteral(" AND ((CUR_ID IS NULL) OR (CUR_ID = ''))"));
    else
        sql.add(QStringLiteral(" AND (CUR_ID = ?)"), {curId.trimmed()});
    // Only the first character counts; anything but "1" or "2", an empty option included, gives
    // the date order.
    const QString s = rpSortFld.left(1);
    // Empty and NULL lowest on both engines: first going up, last going down.
    sql.add(s == u"1"   ? QStringLiteral(" ORDER BY RP_NO, RP_DD NULLS FIRST, ITM")
            : s == u"2" ? QStringLiteral(" ORDER BY IRP_ID DESC NULLS LAST, RP_DD NULLS FIRST, RP_NO, ITM")
                        : QStringLiteral(" ORDER BY RP_DD NULLS FIRST, RP_NO, ITM"));
    return readReceipts(ctx, side, sql);
}

QVector<WriteOffReceiptRow> LoadStoredWriteOffReceipts(CompanyContext& ctx, const QString& side, const QString& clsNo) {
    auto rows = readReceipts(ctx, side,
                             Sql(QString::fromLatin1(kReceiptColumns) +
                                     QStringLiteral("WHERE RP_ID = ? AND ISMULTCUS = 'T' AND CLS_NO = ? ORDER BY RP_NO, ITM"),
                                 {side, clsNo.trimmed()}));
    for (WriteOffReceiptRow& r : rows) r.chosen = true;
    return rows;
}

Decimal ChosenReceiptTotal(const QVector<WriteOffReceiptRow>& rows, bool foreign) {
    Decimal sum;
    for (const WriteOffReceiptRow& r : rows)
        if (r.chosen) sum += foreign ? r.amt : r.amtn;
    return sum;
}

void SetLineWriteOff(WriteOffGridLine& l, const Decimal& amtnCls, const Decimal& amtCls) {
    l.amtnCls = amtnCls;
    l.amtCls = amtCls;
    // Open is total less what others took less this write-off: 100 - 30 - 50 leaves 20. On a
    // negated offset the same sum gives -100 + 30 + 50 = -20, so the write-off must carry the
    // line's sign.
    l.amtnUncls = l.amtn - l.amtnOther - amtnCls;
    l.amtUncls = l.amt - l.amtOther - amtCls;
}

void SetUpWriteOffFilter(OpenItemFilter& f, const QString& side, const WriteOffItemQuery& q) {
    f.settings.party = q.cusNo.trimmed();
    f.settings.side = side;
    f.settings.bothSides = q.listOpposite;
    f.settings.includeSub = q.includeSub;
    // The currency restricts the items only when the foreign display is on and a currency is
    // given; otherwise it is passed along but switched off.
    f.settings.currencyOn = q.foreign && !q.curId.trimmed().isEmpty();
    f.settings.currency = q.curId.trimmed();
    f.settings.batchNo = q.batNo.trimmed();
    f.settings.sortField = OpenItemFilter::SortFieldOf(q.sortFld);
    f.settings.singleBillOwner = false;
}

namespace {
// A grid line from an item row (the columns of MF_ARP), opposite-side amounts negated.
WriteOffGridLine lineOfItem(DataSet& r, const QString& side) {
    WriteOffGridLine l;
    l.arpId = r.asString(QStringLiteral("ARP_ID")).trimmed();
    l.opnId = r.asString(QStringLiteral("OPN_ID")).trimmed();
    l.arpNo = r.asString(QStringLiteral("ARP_NO")).trimmed();
    l.cusNo = r.asString(QStringLiteral("CUS_NO")).trimmed();
    l.curId = r.asString(QStringLiteral("CUR_ID")).trimmed();
    l.dep = r.asString(QStringLiteral("DEP")).trimmed();
    l.rem = r.asString(QStringLiteral("REM"));
    l.bilId = r.asString(QStringLiteral("BIL_ID")).trimmed();
    l.bilNo = r.asString(QStringLiteral("BIL_NO")).trimmed();
    l.invNo = r.asString(QStringLiteral("INV_NO")).trimmed();
    l.batNo = r.asString(QStringLiteral("BAT_NO")).trimmed();
    l.bilDd = r.asDateTime(QStringLiteral("BIL_DD")).date();
    l.payDd = r.asDateTime(QStringLiteral("PAY_DD")).date();
    l.excRto = r.asDecimal(QStringLiteral("EXC_RTO"));
    // An item of the other side counts against the total, so its amounts and what was taken of
    // them change sign together.
    const Decimal sign(l.arpId == side ? 1 : -1);
    l.amtn = r.asDecimal(QStringLiteral("AMTN")) * sign;
    l.amtnOther = r.asDecimal(QStringLiteral("AMTN_RCV")) * sign;
    l.amt = r.asDecimal(QStringLiteral("AMT")) * sign;
    l.amtOther = r.asDecimal(QStringLiteral("AMT_RCV")) * sign;
    // Needed even with zero amounts: it is what fills the open amounts, here the total less what
    // others took.
    SetLineWriteOff(l, Decimal(), Decimal());
    return l;
}
}  // namespace

QVector<WriteOffGridLine> WriteOffLinesOf(OpenItemFilter& f, const QString& side) {
    QVector<WriteOffGridLine> out;
    MMemTable& r = f.result();
    for (r.first(); !r.eof(); r.next()) out << lineOfItem(r, side);
    return out;
}

QVector<WriteOffGridLine> LoadWriteOffItems(CompanyContext& ctx, const QString& side, const WriteOffItemQuery& q) {
    if (q.cusNo.trimmed().isEmpty()) return {};
    OpenItemFilter f(ctx);
    SetUpWriteOffFilter(f, side, q);
    if (!f.run()) return {};
    return WriteOffLinesOf(f, side);
}

QString WriteOffSideOfNumber(const QString& side, const QString& arpNo) {
    const QString no = arpNo.trimmed().toUpper();
    // Only the other side's prefix switches sides: on side "2", "ar100" gives "1", while "AP100"
    // and "X100" both stay on "2".
    if (side == u"2") return no.startsWith(u"AR") ? QStringLiteral("1") : QStringLiteral("2");
    return no.startsWith(u"AP") ? QStringLiteral("2") : QStringLiteral("1");
}

std::optional<WriteOffGridLine> WriteOffTypedItem(CompanyContext& ctx, const QString& side, const QString& arpNo,
                                                  const QString& cusNo, bool includeSub) {
    const QString no = arpNo.trimmed(), cus = cusNo.trimmed();
    if (no.isEmpty() || cus.isEmpty()) return std::nullopt;
    auto q = select(ctx, Sql(QStringLiteral("SELECT %1 FROM MF_ARP WHERE ARP_ID = ? AND ARP_NO = ? AND "
                                            "((CLOSE_ID IS NULL) OR (CLOSE_ID <> 'T')) ORDER BY OPN_ID")
                                 .arg(OpenItemFilter::ResultColumns().join(u',')),
                             {WriteOffSideOfNumber(side, no), no}));
    if (q->isEmpty()) return std::nullopt;
    // When several open rows carry the number, the first by OPN_ID is taken.
    const QString owner = q->asString(QStringLiteral("CUS_NO")).trimmed();
    if (owner != cus) {
        if (!includeSub) return std::nullopt;
        // Subordination is a direct pair in CUST_CHK; no chain is followed, so a subordinate's
        // subordinate qualifies only with a pair of its own.
        auto sub = select(ctx, Sql(QStringLiteral("SELECT 1 AS X FROM CUST_CHK WHERE CUST_UP = ? AND CUST_DW = ?"), {cus, owner}));
        if (sub->isEmpty()) return std::nullopt;
    }
    return lineOfItem(*q, side);
}

}  // namespace qen
