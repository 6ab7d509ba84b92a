#include "balances/ArpRebuild.h"

#include "Database.h"
#include "Operation.h"
#include "Prompt.h"
#include "earlier/AdvanceAllocations.h"

namespace qen {

namespace {

const QString kSums = QStringLiteral("QEN_AK_RECEIVED");

QString approved(const QString& alias) { return QStringLiteral("COALESCE(%1.CHK_MAN, '') <> ''").arg(alias); }
QString zero(const QString& expr) { return QStringLiteral("COALESCE(%1, 0)").arg(expr); }

// A discount D (percent; negative: D + 100 percent) on V, as the order forms take it: 100 and
// -100 give nothing. Products rounded at the columns' decimals.
QString orderDiscount(const Dialect& d, const QString& v, const QString& dis) {
    const QString x = zero(dis);
    return QStringLiteral("(CASE WHEN %2 = 100 OR %2 = -100 THEN 0 WHEN %2 > 0 THEN %3 WHEN %2 < 0 THEN %4 ELSE %1 END)")
        .arg(v, x, d.round(QStringLiteral("(%1) * %2 / 100.0").arg(v, x), 8),
             d.round(QStringLiteral("(%1) * (%2 + 100) / 100.0").arg(v, x), 8));
}
// The bills' form: as the orders', but a bill whose head's order number holds "-" keeps V.
QString billDiscount(const Dialect& d, const QString& v, const QString& dis, const QString& osNo) {
    return QStringLiteral("(CASE WHEN %1 = 100 OR %1 = -100 THEN 0 WHEN COALESCE(%2, '') LIKE '%-%' THEN %3 ELSE %4 END)")
        .arg(zero(dis), osNo, v, orderDiscount(d, v, dis));
}
// The CK bills' form: no special case of 100; -100 keeps V.
QString ckDiscount(const Dialect& d, const QString& v, const QString& dis, const QString& osNo) {
    const QString x = zero(dis);
    return QStringLiteral("(CASE WHEN COALESCE(%2, '') LIKE '%-%' THEN %1 WHEN %3 > 0 THEN %4 "
                          "WHEN %3 < 0 AND %3 <> -100 THEN %5 ELSE %1 END)")
        .arg(v, osNo, x, d.round(QStringLiteral("(%1) * %2 / 100.0").arg(v, x), 8),
             d.round(QStringLiteral("(%1) * (%2 + 100) / 100.0").arg(v, x), 8));
}

// A closed sales order of that number.
QString closedOrder(const QString& osNo) {
    return QStringLiteral("EXISTS (SELECT 1 FROM MF_POS CO WHERE CO.OS_ID = 'SO' AND CO.OS_NO = %1 AND CO.CLS_ID = 'T')").arg(osNo);
}

// The product index of a bill for its customer: empty unless the customer goes by index, then
// that of the first product in line order that has one.
QString productIndex(const QString& cusNo, const QString& lineTable, const QString& lineKey) {
    return QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM CUST IC WHERE IC.CUS_NO = %1 AND IC.CHK_CUS_IDX = '2') THEN "
                          "COALESCE((SELECT IP.IDX1 FROM %2 IL JOIN PRDT IP ON IP.PRD_NO = IL.PRD_NO WHERE %3 AND "
                          "COALESCE(IP.IDX1, '') <> '' ORDER BY IL.ITM LIMIT 1), '') ELSE '' END)")
        .arg(cusNo, lineTable, lineKey);
}

// How much of the sales orders a delivering bill H consumes. Its lines on open orders give the
// delivered amount D and the set of order lines; O is those order lines' amount; E what earlier
// approved bills of the kind delivered on them. The part left of the orders: the smaller of D and
// O - E; when D or E exceed O, the first delivery takes the whole order and later ones nothing.
struct Delivering {
    QString lines;    // line table
    QString heads;    // head table
    QString own;      // the line belongs to H (alias L)
    QString other;    // joins the other bill's line L2 to its head H2
    QString earlier;  // H2 is an earlier bill than H
    QString kindOf;   // a line L2 counted among the other bills
    QString firstOf;  // a line L2 of a head counted for the first delivery
};
// The columns D, O, E and whether H delivers on open orders and is their first delivery, read
// once per head in a derived table of the heads (alias H), and the consumed amount from them.
QString consumedColumns(const Dialect& d, const Delivering& k) {
    const QString amount = d.plus(zero(QStringLiteral("L.AMTN_NET")), zero(QStringLiteral("L.TAX")));
    const QString amount2 = d.plus(zero(QStringLiteral("L2.AMTN_NET")), zero(QStringLiteral("L2.TAX")));
    const QString onOpen = QStringLiteral("COALESCE(L.OS_NO, '') <> '' AND NOT ") + closedOrder(QStringLiteral("L.OS_NO"));
    const auto inSet = [&](const QString& alias) {
        return QStringLiteral("EXISTS (SELECT 1 FROM %1 L WHERE %2 AND %3 AND L.OS_NO = %4.OS_NO AND "
                              "COALESCE(L.EST_ITM, 0) = COALESCE(%4.EST_ITM, 0))")
            .arg(k.lines, k.own, onOpen, alias);
    };
    const QString hasSet = QStringLiteral("EXISTS (SELECT 1 FROM %1 L WHERE %2 AND %3)").arg(k.lines, k.own, onOpen);
    const QString delivered = QStringLiteral("COALESCE((SELECT %1 FROM %2 L WHERE %3 AND %4), 0)")
                                  .arg(d.sum(billDiscount(d, amount, QStringLiteral("H.DIS_CNT"), QStringLiteral("H.OS_NO"))),
                                       k.lines, k.own, onOpen);
    const QString ordered =
        QStringLiteral("COALESCE((SELECT %1 FROM TF_POS P JOIN MF_POS PH ON PH.OS_ID = P.OS_ID AND PH.OS_NO = P.OS_NO "
                       "WHERE P.OS_ID = 'SO' AND %2), 0)")
            .arg(d.sum(orderDiscount(d, d.plus(zero(QStringLiteral("P.AMTN")), zero(QStringLiteral("P.TAX"))), QStringLiteral("PH.DIS_CNT"))),
                 inSet(QStringLiteral("P")));
    const QString others = QStringLiteral("COALESCE((SELECT %1 FROM %2 L2 JOIN %3 H2 ON %4 WHERE %5 AND %6 AND %7 AND %8), 0)")
                               .arg(d.sum(billDiscount(d, amount2, QStringLiteral("H2.DIS_CNT"), QStringLiteral("H2.OS_NO"))),
                                    k.lines, k.heads, k.other, k.earlier, approved(QStringLiteral("H2")), k.kindOf,
                                    inSet(QStringLiteral("L2")));
    const QString first = QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM %1 L2 JOIN %2 H2 ON %3 WHERE %4 AND %5 AND %6 AND %7) "
                                         "THEN 0 ELSE 1 END")
                              .arg(k.lines, k.heads, k.other, k.earlier, approved(QStringLiteral("H2")), k.firstOf,
                                   inSet(QStringLiteral("L2")));
    return QStringLiteral("CASE WHEN %1 THEN 1 ELSE 0 END AS HAS_SET, %2 AS DLV, %3 AS ORD, %4 AS OTH, %5 AS FIRST_DLV")
        .arg(hasSet, delivered, ordered, others, first);
}
QString consumedOrders(const Dialect& d) {
    return QStringLiteral("(CASE WHEN H.HAS_SET = 0 THEN 0 WHEN H.OTH > H.ORD OR H.DLV > H.ORD THEN "
                          "(CASE WHEN H.FIRST_DLV = 1 THEN H.ORD ELSE 0 END) WHEN H.DLV <= %1 THEN H.DLV ELSE %1 END)")
        .arg(d.minus(QStringLiteral("H.ORD"), QStringLiteral("H.OTH")));
}

QString yearOf(const Dialect& d, const QString& date) { return QStringLiteral("COALESCE(%1, 1899)").arg(d.year(date)); }
QString monthOf(const Dialect& d, const QString& date) { return QStringLiteral("COALESCE(%1, 12)").arg(d.month(date)); }

// One source's rows of the credit figures: year, month, customer, index and the five amounts.
Sql creditRows(const Dialect& d, const QString& date, const QString& cus, const QString& idx, const QString& arp,
               const QString& cls, const QString& chk, const QString& so, const QString& fax, const QString& from,
               const CustomerRange& range) {
    Sql s(QStringLiteral("SELECT %1 AS YEARS, %2 AS MONTHS, %3 AS CUS_NO, %4 AS IDX_NO, %5 AS AMTN_ARP, %6 AS AMTN_CLS, "
                         "%7 AS AMTN_CHK, %8 AS AMTN_SO, %9 AS AMTN_FAX FROM ")
              .arg(yearOf(d, date), monthOf(d, date), cus, idx, arp, cls, chk, so, fax) +
          from + QStringLiteral(" AND %1 IS NOT NULL").arg(cus));
    return s.add(range.on(cus));
}

}  // namespace

Sql CustomerRange::on(const QString& column) const {
    Sql s;
    if (!from.isEmpty()) s.add(QStringLiteral(" AND %1 >= ?").arg(column), {from});
    if (!to.isEmpty()) s.add(QStringLiteral(" AND %1 <= ?").arg(column), {to});
    return s;
}

Sql WriteOffSumsSql(const Dialect& d) {
    const QString opening = QStringLiteral("COALESCE(NULLIF(B.%1, ''), '2')");
    const QString head = QStringLiteral(" JOIN TF_QEN A ON A.RP_ID = B.RP_ID AND A.RP_NO = B.RP_NO AND A.ITM = B.ITM WHERE ");
    return Sql(QStringLiteral("SELECT X.ARP_ID, X.OPN_ID, X.ARP_NO, %1, %2 FROM (").arg(d.sum(QStringLiteral("X.AMTN")), d.sum(QStringLiteral("X.AMT"))) +
               // Write-off lines of receipts and payments settle items of their own side.
               QStringLiteral("SELECT A.RP_ID AS ARP_ID, %1 AS OPN_ID, B.ARP_NO AS ARP_NO, B.AMTN_CLS AS AMTN, B.AMT_CLS AS AMT "
                              "FROM TC_QEN B")
                   .arg(opening.arg(QStringLiteral("ARP_OPN_ID"))) +
               head + approved(QStringLiteral("A")) +
               // Offsets settle items of the other side.
               QStringLiteral(" UNION ALL SELECT CASE WHEN A.RP_ID = '1' THEN '2' ELSE '1' END, %1, B.ARP_NO, B.AMTN_CLS, "
                              "B.AMT_CLS FROM TF_QEN2 B")
                   .arg(opening.arg(QStringLiteral("OPN_ID"))) +
               head + approved(QStringLiteral("A")) +
               QStringLiteral(" UNION ALL SELECT A.RP_ID, %1, B.ARP_NO, B.AMTN_CLS, B.AMT_CLS FROM TF_CLS B JOIN MF_CLS A "
                              "ON A.RP_ID = B.RP_ID AND A.CLS_NO = B.CLS_NO WHERE ")
                   .arg(opening.arg(QStringLiteral("ARP_OPN_ID"))) +
               approved(QStringLiteral("A")) + QStringLiteral(") X WHERE X.ARP_NO IS NOT NULL GROUP BY X.ARP_ID, X.OPN_ID, X.ARP_NO"));
}

Sql ApplyReceivedSql(const Dialect& d, const CustomerRange& range, const QString& sums, int places) {
    const QString key = QStringLiteral(" FROM %1 S WHERE S.ARP_ID = MF_ARP.ARP_ID AND S.OPN_ID = MF_ARP.OPN_ID AND "
                                       "S.ARP_NO = MF_ARP.ARP_NO")
                            .arg(sums);
    // The closed mark from the final sums: an item is settled when what was received on it, at
    // the company's decimals, is its amount; an item nothing was received on is open.
    Sql s(QStringLiteral("UPDATE MF_ARP SET AMTN_RCV = COALESCE((SELECT S.AMTN%1), 0), "
                         "AMT_RCV = CASE WHEN COALESCE(CUR_ID, '') = '' THEN NULL ELSE COALESCE((SELECT S.AMT%1), 0) END, "
                         "CLOSE_ID = CASE WHEN EXISTS (SELECT 1%1 AND %2 = %3) THEN 'T' ELSE 'F' END WHERE 1 = 1")
              .arg(key, d.round(zero(QStringLiteral("S.AMTN")), places), d.round(zero(QStringLiteral("MF_ARP.AMTN")), places)));
    return s.add(range.on(QStringLiteral("MF_ARP.CUS_NO")));
}

Sql ApplyAdvanceUsageSql(const Dialect& d, const CustomerRange& range, int places) {
    const auto total = [&](const QString& prefix, const QString& other) {
        QString t = zero(QStringLiteral("TF_QEN.%1BC").arg(prefix));
        for (const char* f : {"BB", "LC", "CHK1", "CHK2", "CHK3", "CHK4", "CHK5"})
            t = d.plus(t, zero(QStringLiteral("TF_QEN.%1%2").arg(prefix, QLatin1String(f))));
        return d.plus(t, QStringLiteral("COALESCE((SELECT %1 FROM TF_QEN3 O WHERE O.RP_ID = TF_QEN.RP_ID AND O.RP_NO = TF_QEN.RP_NO "
                                        "AND O.ITM = TF_QEN.ITM), 0)")
                             .arg(d.sum(QStringLiteral("O.") + other)));
    };
    const QString uses = QStringLiteral(" FROM TF_QEN1 U WHERE U.RP_ID = TF_QEN.RP_ID AND U.IRP_NO = TF_QEN.RP_NO AND "
                                        "U.IRPITM = TF_QEN.ITM");
    const QString usedN = QStringLiteral("COALESCE((SELECT %1%2), 0)").arg(d.sum(QStringLiteral("U.AMTN_CLS")), uses);
    const QString usedF = QStringLiteral("COALESCE((SELECT %1%2), 0)").arg(d.sum(QStringLiteral("U.AMT_CLS")), uses);
    const QString takenOver = QStringLiteral("COALESCE(TF_QEN.CLS_NO, '') <> ''");
    // An advance a batch write-off took over is used in full (its currency amount only where the
    // customer counts it so); another is used by what its uses took.
    Sql s(QStringLiteral("UPDATE TF_QEN SET AMTN_CLS = CASE WHEN %1 THEN %2 ELSE %3 END, "
                         "AMT_CLS = CASE WHEN %1 THEN (CASE WHEN COALESCE(TF_QEN.CUR_ID, '') <> '' AND EXISTS (SELECT 1 FROM "
                         "CUST C WHERE C.CUS_NO = TF_QEN.CUS_NO AND C.ID2_TAX = 'T') THEN %4 ELSE 0 END) ELSE %5 END, "
                         "CLS_ID = CASE WHEN %1 THEN 'T' WHEN EXISTS (SELECT 1%6) AND %7 = %8 THEN 'T' ELSE 'F' END "
                         "WHERE IRP_ID = 'T'")
              .arg(takenOver, total(QStringLiteral("AMTN_"), QStringLiteral("AMTN")), usedN,
                   total(QStringLiteral("AMT_"), QStringLiteral("AMT")), usedF, uses,
                   d.round(total(QStringLiteral("AMTN_"), QStringLiteral("AMTN")), places), d.round(usedN, places)));
    return s.add(range.on(QStringLiteral("TF_QEN.CUS_NO")));
}

Sql DeleteCreditRowsSql(const CustomerRange& range) {
    // The payable rows stay: only receivable ones are made again.
    Sql s(QStringLiteral("DELETE FROM SARP WHERE ARP_ID = '1'"));
    return s.add(range.on(QStringLiteral("CUS_NO")));
}

Sql InsertCreditRowsSql(const Dialect& d, const CustomerRange& range, bool countsUnbooked) {
    const QString z = QStringLiteral("0");
    const auto lineSum = [&](const QString& table, const QString& key, const char* net, const char* tax) {
        return QStringLiteral("COALESCE((SELECT %1 FROM %2 L WHERE %3), 0)")
            .arg(d.sum(d.plus(zero(QStringLiteral("L.") + QLatin1String(net)), zero(QStringLiteral("L.") + QLatin1String(tax)))), table, key);
    };
    std::vector<Sql> parts;

    // Open items: what they raise (the kinds whose amounts come from the bills below aside) and
    // what was received on them.
    const QString itemIndex =
        QStringLiteral("(CASE WHEN A.BIL_ID IN ('SA', 'SB', 'SD') THEN %1 WHEN A.BIL_ID IN ('LN', 'LB') THEN %2 "
                       "WHEN A.BIL_ID = 'LZ' THEN %3 ELSE '' END)")
            .arg(productIndex(QStringLiteral("A.CUS_NO"), QStringLiteral("TF_PSS"), QStringLiteral("IL.PS_ID = A.BIL_ID AND IL.PS_NO = A.BIL_NO")),
                 productIndex(QStringLiteral("A.CUS_NO"), QStringLiteral("TF_BLN"), QStringLiteral("IL.BL_ID = A.BIL_ID AND IL.BL_NO = A.BIL_NO")),
                 productIndex(QStringLiteral("A.CUS_NO"), QStringLiteral("TF_LZ"), QStringLiteral("IL.LZ_NO = A.BIL_NO")));
    parts.push_back(creditRows(d, QStringLiteral("A.BIL_DD"), QStringLiteral("A.CUS_NO"), itemIndex,
                               QStringLiteral("CASE WHEN A.BIL_ID IN ('SA', 'SB', 'SD', 'LN', 'LB', 'CK', 'LZ') THEN 0 ELSE %1 END")
                                   .arg(zero(QStringLiteral("A.AMTN"))),
                               zero(QStringLiteral("A.AMTN_RCV")), z, z, z, QStringLiteral("MF_ARP A WHERE A.ARP_ID = '1'"), range));

    // Sales deliveries and returns, less what was received in advance; a delivery of an order
    // lowers the open orders.
    const QString pssNet = lineSum(QStringLiteral("TF_PSS"), QStringLiteral("L.PS_ID = H.PS_ID AND L.PS_NO = H.PS_NO"), "AMTN_NET", "TAX");
    const QString pssAmount = QStringLiteral("(CASE WHEN H.PS_ID = 'SA' THEN %1 ELSE %2 END)")
                                  .arg(billDiscount(d, pssNet, QStringLiteral("H.DIS_CNT"), QStringLiteral("H.OS_NO")), pssNet);
    const QString net = d.minus(pssAmount, d.plus(zero(QStringLiteral("H.AMTN_IRP")), zero(QStringLiteral("H.TAX_IRP"))));
    const QString unbooked = countsUnbooked ? QStringLiteral("1 = 0") : QStringLiteral("COALESCE(H.ZHANG_ID, '') = '2'");
    const Delivering sales{QStringLiteral("TF_PSS"),
                           QStringLiteral("MF_PSS"),
                           QStringLiteral("L.PS_ID = H.PS_ID AND L.PS_NO = H.PS_NO"),
                           QStringLiteral("H2.PS_ID = L2.PS_ID AND H2.PS_NO = L2.PS_NO"),
                           QStringLiteral("L2.PS_ID = 'SA' AND L2.PS_NO < H.PS_NO"),
                           QStringLiteral("L2.OS_ID = 'SO'"),
                           QStringLiteral("H2.OS_ID = 'SO'")};
    parts.push_back(creditRows(
        d, QStringLiteral("H.PS_DD"), QStringLiteral("H.CUS_NO"),
        productIndex(QStringLiteral("H.CUS_NO"), QStringLiteral("TF_PSS"), QStringLiteral("IL.PS_ID = H.PS_ID AND IL.PS_NO = H.PS_NO")),
        QStringLiteral("CASE WHEN %1 THEN 0 WHEN H.PS_ID = 'SA' THEN %2 ELSE -1 * (%2) END").arg(unbooked, net), z, z,
        QStringLiteral("CASE WHEN H.PS_ID = 'SA' AND H.OS_ID = 'SO' THEN -1 * %1 ELSE 0 END").arg(consumedOrders(d)), z,
        QStringLiteral("(SELECT H.*, %1 FROM MF_PSS H WHERE H.PS_ID IN ('SA', 'SB', 'SD') AND COALESCE(H.OS_ID, '') <> 'CK' AND %2) H "
                       "WHERE 1 = 1")
            .arg(consumedColumns(d, sales), approved(QStringLiteral("H"))),
        range));

    // Loans out and back.
    const QString loan = d.plus(zero(QStringLiteral("H.AMTN_NET")), zero(QStringLiteral("H.TAX")));
    parts.push_back(creditRows(
        d, QStringLiteral("H.BL_DD"), QStringLiteral("H.CUS_NO"),
        productIndex(QStringLiteral("H.CUS_NO"), QStringLiteral("TF_BLN"), QStringLiteral("IL.BL_ID = H.BL_ID AND IL.BL_NO = H.BL_NO")),
        QStringLiteral("CASE WHEN H.BL_ID = 'LN' THEN %1 ELSE -1 * (%1) END").arg(loan), z, z, z, z,
        QStringLiteral("MF_BLN H WHERE H.BL_ID IN ('LN', 'LB') AND COALESCE(H.ZHANG_ID, '') <> '2' AND ") + approved(QStringLiteral("H")),
        range));

    // CK bills; one that delivers an order lowers the open orders.
    const QString ckNet = lineSum(QStringLiteral("TF_CK"), QStringLiteral("L.CK_NO = H.CK_NO"), "AMTN_NET", "TAX");
    const Delivering cks{QStringLiteral("TF_CK"),
                         QStringLiteral("MF_CK"),
                         QStringLiteral("L.CK_NO = H.CK_NO"),
                         QStringLiteral("H2.CK_NO = L2.CK_NO"),
                         QStringLiteral("L2.CK_NO < H.CK_NO"),
                         QStringLiteral("L2.OS_ID = 'SO'"),
                         QStringLiteral("L2.OS_ID = 'SO'")};
    parts.push_back(creditRows(
        d, QStringLiteral("H.CK_DD"), QStringLiteral("H.CUS_NO"),
        productIndex(QStringLiteral("H.CUS_NO"), QStringLiteral("TF_CK"), QStringLiteral("IL.CK_NO = H.CK_NO")),
        ckDiscount(d, ckNet, QStringLiteral("H.DIS_CNT"), QStringLiteral("H.OS_NO")), z, z,
        QStringLiteral("CASE WHEN H.OS_ID = 'SO' THEN -1 * %1 ELSE 0 END").arg(consumedOrders(d)), z,
        QStringLiteral("(SELECT H.*, %1 FROM MF_CK H WHERE COALESCE(H.OS_ID, '') <> 'SA' AND %2) H WHERE 1 = 1")
            .arg(consumedColumns(d, cks), approved(QStringLiteral("H"))),
        range));

    // Received notes not yet cashed (received or sent for collection). A note a receipt registered
    // counts as the receipt is approved, as the receipt's posting counted it; another by its own
    // approval.
    const QString byReceipt = QStringLiteral("N.BIL_ID = 'RT' AND COALESCE(N.RPC_NO, '') <> ''");
    const QString noteCounted =
        QStringLiteral("((%1 AND EXISTS (SELECT 1 FROM TF_QEN NT WHERE NT.RP_ID = '1' AND NT.RP_NO = N.RPC_NO AND %2)) OR "
                       "(NOT (%1) AND %3))")
            .arg(byReceipt, approved(QStringLiteral("NT")), approved(QStringLiteral("N")));
    parts.push_back(creditRows(d, QStringLiteral("N.RCV_DD"), QStringLiteral("N.CUS_NO"), QStringLiteral("''"), z, z,
                               zero(QStringLiteral("N.AMTN")), z, z,
                               QStringLiteral("MF_CHK N WHERE N.CHK_ID = '0' AND COALESCE(N.CASH_ID, '') <> 'T' AND "
                                              "N.CHK_STS IN ('0', '1') AND ") +
                                   noteCounted,
                               range));

    // Open sales orders; a return order lowers them by its lines on orders still open.
    const QString orderNet = lineSum(QStringLiteral("TF_POS"), QStringLiteral("L.OS_ID = H.OS_ID AND L.OS_NO = H.OS_NO"), "AMTN", "TAX");
    const QString returned =
        QStringLiteral("COALESCE((SELECT %1 FROM TF_POS L WHERE L.OS_ID = H.OS_ID AND L.OS_NO = H.OS_NO AND NOT "
                       "(COALESCE(L.QT_NO, '') <> '' AND %2)), 0)")
            .arg(d.sum(orderDiscount(d, d.plus(zero(QStringLiteral("L.AMTN")), zero(QStringLiteral("L.TAX"))), QStringLiteral("H.DIS_CNT"))),
                 closedOrder(QStringLiteral("L.QT_NO")));
    parts.push_back(creditRows(
        d, QStringLiteral("H.OS_DD"), QStringLiteral("H.CUS_NO"),
        productIndex(QStringLiteral("H.CUS_NO"), QStringLiteral("TF_POS"), QStringLiteral("IL.OS_ID = H.OS_ID AND IL.OS_NO = H.OS_NO")), z, z, z,
        QStringLiteral("CASE WHEN H.OS_ID = 'SO' THEN %1 ELSE -1 * %2 END").arg(orderDiscount(d, orderNet, QStringLiteral("H.DIS_CNT")), returned),
        z,
        QStringLiteral("MF_POS H WHERE H.OS_ID IN ('SO', 'SR') AND NOT (H.OS_ID = 'SO' AND COALESCE(H.CLS_ID, '') = 'T') AND ") +
            approved(QStringLiteral("H")),
        range));

    // Fax remittances not yet taken over by a receipt.
    parts.push_back(creditRows(
        d, QStringLiteral("F.FAX_DD"), QStringLiteral("F.CUS_NO"),
        QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM CUST IC WHERE IC.CUS_NO = F.CUS_NO AND IC.CHK_CUS_IDX = '2') THEN "
                       "COALESCE(F.IDX_NO, '') ELSE '' END)"),
        z, z, z, z, zero(QStringLiteral("F.AMTN")),
        QStringLiteral("FAX_DATA F WHERE F.CLS_ID IS NOT NULL AND F.CLS_ID <> 'T' AND ") + approved(QStringLiteral("F")), range));

    Sql s(QStringLiteral("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_ARP, AMTN_CLS, AMTN_CHK, AMTN_SO, AMTN_FAX) "
                         "SELECT '1', X.YEARS, X.CUS_NO, X.MONTHS, X.IDX_NO, %1, %2, %3, %4, %5 FROM (")
              .arg(d.sum(QStringLiteral("X.AMTN_ARP")), d.sum(QStringLiteral("X.AMTN_CLS")), d.sum(QStringLiteral("X.AMTN_CHK")),
                   d.sum(QStringLiteral("X.AMTN_SO")), d.sum(QStringLiteral("X.AMTN_FAX"))));
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) s.add(QStringLiteral(" UNION ALL "));
        s.add(parts[i]);
    }
    return s.add(QStringLiteral(") X GROUP BY X.YEARS, X.CUS_NO, X.MONTHS, X.IDX_NO"));
}

bool ArpRebuild::runUnit(const std::function<void()>& body) {
    lastError_.clear();
    try {
        RunRetryingConflicts(ctx_.orvData(), body);
        return true;
    } catch (...) {
        lastError_ = ExceptionText(std::current_exception(), ctx_.language());
    }
    if (!quiet && !lastError_.isEmpty()) MessageDlg(lastError_, MsgDlgType::Error, mbOK);
    return false;
}

bool ArpRebuild::run() {
    QSqlDatabase db = ctx_.orvData();
    const Dialect d = ctx_.dialect();
    const int steps = 3 + (advances ? 1 : 0) + (credit ? 2 : 0);
    int step = 0;
    const auto next = [&] {
        if (progress) progress(++step, steps);
    };
    return runUnit([&] {
        step = 0;
        // Postings of other desks wait for the rebuild, then move what it wrote.
        if (d.engine() == Engine::PostgreSQL)
            Database::exec(db, Sql(QStringLiteral("LOCK TABLE TF_QEN, MF_CLS, MF_ARP, SARP IN SHARE ROW EXCLUSIVE MODE")));
        next();
        Database::exec(db, Sql(d.dropTempTableIfExists(kSums)));
        Database::exec(db, Sql(d.createTempTable(kSums) +
                               QStringLiteral(" (ARP_ID VARCHAR(1) NOT NULL, OPN_ID VARCHAR(1) NOT NULL, ARP_NO VARCHAR(10) NOT NULL, "
                                              "AMTN NUMERIC(28,8), AMT NUMERIC(28,8), PRIMARY KEY (ARP_ID, OPN_ID, ARP_NO))")));
        Database::exec(db, Sql(QStringLiteral("INSERT INTO %1 (ARP_ID, OPN_ID, ARP_NO, AMTN, AMT) ").arg(kSums)) + WriteOffSumsSql(d));
        next();
        Database::exec(db, ApplyReceivedSql(d, range, kSums, ctx_.record.AmtPoint));
        Database::exec(db, Sql(d.dropTempTableIfExists(kSums)));
        next();
        if (advances) {
            Database::exec(db, ApplyAdvanceUsageSql(d, range, ctx_.record.AmtPoint));
            // The parts of advances that the earlier edition's batch write-offs took.
            Database::exec(db, earlier::ApplyAllocationsToAdvancesSql(d, range.on(QStringLiteral("TF_QEN.CUS_NO")), ctx_.record.AmtPoint));
            next();
        }
        if (credit) {
            Database::exec(db, DeleteCreditRowsSql(range));
            next();
            const QString option = ctx_.record.RebuildOption.trimmed();
            Database::exec(db, InsertCreditRowsSql(d, range, !option.isEmpty() && QStringLiteral("1,3").contains(option)));
            next();
        }
    });
}

bool ArpRebuild::renumberExpenseItems() {
    QSqlDatabase db = ctx_.orvData();
    return runUnit([&] {
        // The position of each item among the items of its bill, in key order.
        Database::exec(db, Sql(QStringLiteral(
                               "UPDATE MF_ARP SET BIL_ITM = (SELECT COUNT(*) FROM MF_ARP B WHERE B.BIL_ID IN ('EP', 'ER') AND "
                               "B.BIL_NO = MF_ARP.BIL_NO AND (B.ARP_ID < MF_ARP.ARP_ID OR (B.ARP_ID = MF_ARP.ARP_ID AND "
                               "(B.OPN_ID < MF_ARP.OPN_ID OR (B.OPN_ID = MF_ARP.OPN_ID AND B.ARP_NO <= MF_ARP.ARP_NO))))) "
                               "WHERE BIL_ID IN ('EP', 'ER')")));
    });
}

bool ArpRebuild::copyPaymentTerms() {
    QSqlDatabase db = ctx_.orvData();
    return runUnit([&] {
        Database::exec(db, Sql(QStringLiteral(
                               "UPDATE MF_ARP SET PAY_REM = (SELECT S.PAY_REM FROM MF_PSS S WHERE S.PS_ID = MF_ARP.BIL_ID AND "
                               "S.PS_NO = MF_ARP.BIL_NO AND S.ARP_NO = MF_ARP.ARP_NO) "
                               "WHERE BIL_ID IN ('PC', 'PB', 'PD', 'SA', 'SB', 'SD')")));
        Database::exec(db, Sql(QStringLiteral(
                               "UPDATE MF_ARP SET PAY_REM = (SELECT S.PAY_REM FROM MF_BLN S WHERE S.BL_ID = MF_ARP.BIL_ID AND "
                               "S.BL_NO = MF_ARP.BIL_NO AND S.ARP_NO = MF_ARP.ARP_NO) WHERE BIL_ID IN ('BN', 'BB', 'LN', 'LB')")));
        Database::exec(db, Sql(QStringLiteral(
                               "UPDATE MF_ARP SET PAY_REM = (SELECT S.PAY_REM FROM MF_TB S WHERE S.TB_NO = MF_ARP.BIL_NO AND "
                               "S.ARP_NO = MF_ARP.ARP_NO) WHERE BIL_ID = 'TB'")));
    });
}

bool ArpRebuild::deleteOrphanSummaries() {
    QSqlDatabase db = ctx_.orvData();
    return runUnit([&] {
        Database::exec(db, Sql(QStringLiteral("DELETE FROM MF_QEN WHERE NOT EXISTS (SELECT 1 FROM TF_QEN T WHERE T.RP_ID = MF_QEN.RP_ID "
                                              "AND T.RP_NO = MF_QEN.RP_NO)")));
    });
}

}  // namespace qen
