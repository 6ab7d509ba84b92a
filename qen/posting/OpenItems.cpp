#include "posting/OpenItems.h"

#include "posting/PostingRows.h"

namespace qen {

using namespace posting;

bool ArpItemClosed(const Decimal& amtn, const Decimal& amtnRcv, int places) {
    const Decimal a = amtn.round(places), r = amtnRcv.round(places);
    return a.isNegative() ? r <= a : r >= a;
}

bool IsArpItemUnpaid(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                     Decimal& amtn, Decimal& amtnRcv) {
    auto q = select(ctx, Sql(QStringLiteral("SELECT AMTN, AMTN_RCV FROM MF_ARP WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ?"),
                             {arpId, opnId, arpNo}));
    if (q->isEmpty()) return true;
    amtn = q->asDecimal(QStringLiteral("AMTN"));
    amtnRcv = q->asDecimal(QStringLiteral("AMTN_RCV"));
    return amtnRcv.round(ctx.record.AmtPoint).isZero();
}

bool SettleArpItem(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                   const Decimal& oldAmtnCls, const Decimal& oldAmtCls, const Decimal& newAmtnCls,
                   const Decimal& newAmtCls) {
    const Decimal dn = newAmtnCls - oldAmtnCls, df = newAmtCls - oldAmtCls;
    const int changed = exec(
        ctx, Sql(QStringLiteral("UPDATE MF_ARP SET AMTN_RCV = COALESCE(AMTN_RCV, 0) + ?, "
                                "AMT_RCV = CASE WHEN COALESCE(CUR_ID, '') = '' THEN NULL ELSE COALESCE(AMT_RCV, 0) + ? END "
                                "WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ?"),
                 {dec(dn), dec(df), arpId, opnId, arpNo}));
    if (changed == 0) return false;
    auto q = select(ctx, Sql(QStringLiteral("SELECT AMTN, AMTN_RCV FROM MF_ARP WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ?"),
                             {arpId, opnId, arpNo}));
    const bool closed =
        ArpItemClosed(q->asDecimal(QStringLiteral("AMTN")), q->asDecimal(QStringLiteral("AMTN_RCV")), ctx.record.AmtPoint);
    exec(ctx, Sql(QStringLiteral("UPDATE MF_ARP SET CLOSE_ID = ? WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ?"),
                  {closed ? QStringLiteral("T") : QStringLiteral("F"), arpId, opnId, arpNo}));
    return true;
}

bool TakeBackArpSettlement(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                           const Decimal& amtnCls, const Decimal& amtCls) {
    return SettleArpItem(ctx, arpId, opnId, arpNo, amtnCls, amtCls, Decimal(0), Decimal(0));
}

}  // namespace qen
