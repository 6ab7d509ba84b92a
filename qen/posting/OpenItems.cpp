/*
 * Moves the received amounts of MF_ARP items and keeps CLOSE_ID in step with them. SettleArpItem
 * turns old and new write-off amounts into a difference, MoveItemReceived runs it, and
 * ItemReceivedMove builds the one UPDATE behind both; TakeBackArpSettlement is the same path with
 * new amounts of zero. The statement adds to the stored values instead of writing totals computed
 * beforehand.
 */
#include "posting/OpenItems.h"

#include "posting/PostingRows.h"

namespace qen {

using namespace posting;

// A negative item is reached from above: with -100, a used amount of -100 closes it and -50 does
// not. An amount that rounds to zero counts as reached by zero.
bool ArpItemClosed(const Decimal& amtn, const Decimal& amtnRcv, int places) {
    const Decimal a = amtn.round(places), r = amtnRcv.round(places);
    return a.isNegative() ? r <= a : r >= a;
}

bool IsArpItemUnpaid(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                     Decimal& amtn, Decimal& amtnRcv) {
    auto q = select(ctx, Sql(QStringLiteral("SELECT AMTN, AMTN_RCV FROM MF_ARP WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ?"),
                             {arpId, opnId, arpNo}));
    // For a missing item the two output amounts keep the values the caller passed in.
    if (q->isEmpty()) return true;
    amtn = q->asDecimal(QStringLiteral("AMTN"));
    amtnRcv = q->asDecimal(QStringLiteral("AMTN_RCV"));
    return amtnRcv.round(ctx.record.AmtPoint).isZero();
}

Sql ItemReceivedMove(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                     const Decimal& amtn, const Decimal& amt, bool takingBack, bool foreignMode, const QString& alsoSet) {
    const Dialect d = ctx.dialect();
    const QString rcvN = d.plus(QStringLiteral("COALESCE(AMTN_RCV, 0)"), QStringLiteral("?"));
    const QString rcvF = d.plus(QStringLiteral("COALESCE(AMT_RCV, 0)"), QStringLiteral("?"));
    // The closed mark from the amounts after the move (the right-hand sides read the row as it was).
    const int places = foreignMode ? ctx.record.ForeignAmtPoint : ctx.record.AmtPoint;
    const QString a = d.round(foreignMode ? QStringLiteral("COALESCE(AMT, 0)") : QStringLiteral("COALESCE(AMTN, 0)"), places);
    const QString r = d.round(foreignMode ? rcvF : rcvN, places);
    // The placeholders are filled in the order of the text: the amount for the CASE first, then
    // AMTN_RCV, then AMT_RCV. A new clause with a parameter has to keep that order.
    Sql sql(QStringLiteral("UPDATE MF_ARP SET CLOSE_ID = CASE WHEN %1 = %2%3 THEN 'T' ELSE 'F' END")
                .arg(a, r, takingBack ? QStringLiteral(" AND %1 <> 0").arg(a) : QString()),
            {dec(foreignMode ? amt : amtn)});
    sql.add(QStringLiteral(", AMTN_RCV = ") + rcvN, {dec(amtn)});
    sql.add(QStringLiteral(", AMT_RCV = CASE WHEN COALESCE(CUR_ID, '') = '' THEN NULL ELSE %1 END").arg(rcvF), {dec(amt)});
    if (!alsoSet.isEmpty()) sql.add(QStringLiteral(", ") + alsoSet);
    sql.add(QStringLiteral(" WHERE ARP_ID = ? AND ARP_NO = ?"), {arpId, arpNo});
    if (!opnId.isEmpty()) sql.add(QStringLiteral(" AND OPN_ID = ?"), {opnId});
    return sql;
}

bool MoveItemReceived(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                      const Decimal& amtn, const Decimal& amt, bool takingBack, bool foreignMode) {
    return exec(ctx, ItemReceivedMove(ctx, arpId, opnId, arpNo, amtn, amt, takingBack, foreignMode)) > 0;
}

bool SettleArpItem(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                   const Decimal& oldAmtnCls, const Decimal& oldAmtCls, const Decimal& newAmtnCls,
                   const Decimal& newAmtCls) {
    // A line raised from 60 to 100 moves the item by 40; on an item of 100 with 60 received that
    // gives "T". Going from 60 to 0 moves it by -60 and counts as a take-back.
    return MoveItemReceived(ctx, arpId, opnId, arpNo, newAmtnCls - oldAmtnCls, newAmtCls - oldAmtCls,
                            newAmtnCls.isZero() && !oldAmtnCls.isZero());
}

bool TakeBackArpSettlement(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                           const Decimal& amtnCls, const Decimal& amtCls) {
    return SettleArpItem(ctx, arpId, opnId, arpNo, amtnCls, amtCls, Decimal(0), Decimal(0));
}

}  // namespace qen
