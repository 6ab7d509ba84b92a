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
    // The closed mark from the amounts after the change, in the same statement (see ArpItemClosed).
    const Dialect d = ctx.dialect();
    const int places = ctx.record.AmtPoint;
    const QString a = d.round(QStringLiteral("COALESCE(AMTN, 0)"), places),
                  r = d.round(d.plus(QStringLiteral("COALESCE(AMTN_RCV, 0)"), QStringLiteral("?")), places);
    const QString closed = QStringLiteral("CASE WHEN (%1 < 0 AND %2 <= %1) OR (%1 >= 0 AND %2 >= %1) THEN 'T' ELSE 'F' END")
                               .arg(a, r);
    return exec(ctx, Sql(QStringLiteral("UPDATE MF_ARP SET CLOSE_ID = ") + closed +
                             QStringLiteral(", AMTN_RCV = %1, AMT_RCV = CASE WHEN COALESCE(CUR_ID, '') = '' THEN NULL ELSE %2 END "
                                            "WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ?")
                                 .arg(d.plus(QStringLiteral("COALESCE(AMTN_RCV, 0)"), QStringLiteral("?")),
                                      d.plus(QStringLiteral("COALESCE(AMT_RCV, 0)"), QStringLiteral("?"))),
                         {dec(dn), dec(dn), dec(dn), dec(df), arpId, opnId, arpNo})) > 0;
}

bool TakeBackArpSettlement(CompanyContext& ctx, const QString& arpId, const QString& opnId, const QString& arpNo,
                           const Decimal& amtnCls, const Decimal& amtCls) {
    return SettleArpItem(ctx, arpId, opnId, arpNo, amtnCls, amtCls, Decimal(0), Decimal(0));
}

}  // namespace qen
