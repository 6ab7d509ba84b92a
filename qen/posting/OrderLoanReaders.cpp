/*
 * Fills the voucher variables from the head and lines of order bills and loan bills, for the
 * engine to call by the names registered at the end. Both readers take dates, department, rate and
 * customer from the head, call ReadBillSettlement, and then work out the totals. The loan reader
 * also sums its lines and splits them: products with stock accounts of their own become cost rows
 * at standard cost, the others stay in AmtnNonStd. The grouped cost rows are then appended to the
 * voucher lines.
 */
#include "posting/OrderLoanReaders.h"

#include "common/Lookups.h"
#include "posting/BillKinds.h"
#include "posting/ReaderSupport.h"
#include "posting/TradeSupport.h"

namespace qen {

using namespace posting;
using namespace readers;

namespace {

QString text(const DataSet& ds, const char* field) { return ds.asString(QLatin1String(field)).trimmed(); }

// An invalid date leaves the BilDate already in the variables untouched.
void setBillDate(TVohVar& v, const QDate& d) {
    if (d.isValid()) v.BilDate = d;
}

// The department of the order a return refers to; empty when that order is not there.
QString returnedOrderDep(VoucherGeneration& g, const QString& orderNo) {
    const QString osId = g.var.BilId == u"PR" ? QStringLiteral("PO") : QStringLiteral("SO");
    auto q =
        select(g.ctx, Sql(QStringLiteral("SELECT PO_DEP FROM MF_POS WHERE OS_ID = ? AND OS_NO = ?"), {osId, orderNo}));
    return q->isEmpty() ? QString() : text(*q, "PO_DEP");
}

// Where a loan bill's cost rows go: side and the product's stock account by bill kind.
struct CostSide {
    const char* dc;
    bool accountIn;
};
// The third field of thought is the kind: BN and BB use the product's in-account, LN and LB its
// out-account. Any kind not tested above is treated as LB.
CostSide costSide(const QString& bilId) {
    if (bilId == u"BN") return {"D", true};
    if (bilId == u"BB") return {"C", true};
    if (bilId == u"LN") return {"C", false};
    return {"D", false};  // LB
}

}  // namespace

bool ReadOrderBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    setBillDate(v, dateOf(head, "OS_DD"));
    v.Dep = text(head, "PO_DEP");
    // Only the return kinds PR and SR fall back to the order they refer to, PR to a "PO" order and
    // SR to an "SO" order.
    if (v.Dep.isEmpty() && (v.BilId == u"PR" || v.BilId == u"SR")) v.Dep = returnedOrderDep(g, text(head, "PO_SO_NO"));
    v.ExcRto = rateOr1(head.asDecimal("EXC_RTO"));
    v.InvNo = text(head, "INV_NO");
    if (v.InvNo.isEmpty()) v.InvNo = text(head, "OLD_INV_NO");
    v.RpNo = text(head, "RP_NO");
    v.DocDate = dateOf(head, "OS_DD");
    v.PayDate = dateOf(head, "PAY_DD");

    // Only the first line by ITM is read, so PrdNo and PrdQty describe that one product and not
    // the whole order. The quantity is multiplied by the package factor of its unit.
    auto lines = select(g.ctx, Sql(QStringLiteral("SELECT PRD_NO, QTY, UNIT FROM TF_POS WHERE OS_ID = ? AND OS_NO = ? "
                                                  "ORDER BY ITM") +
                                       g.ctx.dialect().limit(1),
                                   {v.BilId, v.BilNo}));
    if (!lines->isEmpty()) {
        v.PrdNo = text(*lines, "PRD_NO");
        v.PrdQty = lines->asDecimal("QTY") * GetPackageFactor(g.ctx, text(*lines, "UNIT"), v.PrdNo);
    }
    setCustomer(g, text(head, "CUS_NO"));
    ReadBillSettlement(g, SettlementSide::ByBillId);

    v.StaffNo = text(head, "SAL_NO");
    v.Tax = head.asDecimal("TAX");
    v.AmtnNet = head.asDecimal("AMTN_NET");
    v.AmtnTotal = v.AmtnNet + v.Tax;
    // The head's tax is in local currency and is divided by the rate before it is taken off: 13 at
    // a rate of 6.5 takes off 2. A bill without currency leaves AmtNet as it was.
    if (!text(head, "CUR_ID").isEmpty()) v.AmtNet = v.AmtBb + v.AmtBc + v.AmtChk - v.Tax / v.ExcRto;
    return true;
}

bool ReadLoanBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    setBillDate(v, dateOf(head, "BL_DD"));
    v.Dep = text(head, "DEP");
    v.ExcRto = rateOr1(head.asDecimal("EXC_RTO"));
    v.InvNo = text(head, "INV_NO");
    setCustomer(g, text(head, "CUS_NO"));
    v.RpNo = text(head, "RP_NO");
    v.DocDate = dateOf(head, "BL_DD");
    v.PayDate = dateOf(head, "PAY_DD");
    v.EstDate = dateOf(head, "EST_DD");

    auto lines = select(g.ctx, Sql(QStringLiteral("SELECT ITM, PRD_NO, PRD_NAME, AMTN, QTY, UNIT, CST_STD FROM TF_BLN "
                                                  "WHERE BL_ID = ? AND BL_NO = ? ORDER BY ITM"),
                                   {v.BilId, v.BilNo}));
    // The item name comes from the line numbered 1, which need not be the first one left; without
    // such a line ItemName and ItemCount stay as they were.
    for (lines->first(); !lines->eof(); lines->next())
        if (lines->asInteger("ITM") == 1) {
            v.ItemName = text(*lines, "PRD_NAME");
            v.ItemCount = 1;
            break;
        }
    ReadBillSettlement(g, SettlementSide::ByBillId);

    const CostSide side = costSide(v.BilId);
    // The sums start from zero only when there are lines. PrdNo is the first line's product, while
    // PrdQty adds up the quantities of all lines.
    if (!lines->isEmpty()) {
        lines->first();
        v.PrdNo = text(*lines, "PRD_NO");
        v.AmtnLines = Decimal();
        v.PrdQty = Decimal();
    }
    for (lines->first(); !lines->eof(); lines->next()) {
        const QString prdNo = text(*lines, "PRD_NO");
        const Decimal amtn = lines->asDecimal("AMTN");
        v.AmtnLines += amtn;
        v.PrdQty += lines->asDecimal("QTY") * GetPackageFactor(g.ctx, text(*lines, "UNIT"), prdNo);
        QString accIn, accOut;
        if (HasOwnStockAccounts(g.ctx, prdNo, &accIn, &accOut)) {
            const Decimal cst = lines->asDecimal("CST_STD");
            v.AmtnStdCost += cst;
            AddCostRow(g, QLatin1String(side.dc), side.accountIn ? accIn : accOut, cst);
        } else {
            v.AmtnNonStd += amtn;
        }
    }

    v.StaffNo = text(head, "SAL_NO");
    v.Tax = head.asDecimal("TAX");
    v.AmtnNet = head.asDecimal("AMTN_NET");
    v.AmtnPledge = head.asDecimal("AMT_PLED") * v.ExcRto;
    v.AmtnTotal = v.AmtnNet + v.Tax;
    v.AmtnArp = v.AmtnTotal - v.AmtnBc - v.AmtnBb - v.AmtnChk;

    // One line per side and account of the goods at standard cost, debits first.
    const std::vector<CostRow> rows = GroupCostByAccount(g);
    int counter = 20;
    AppendCostLines(g, rows, counter);
    // Set before the early return, so that the count is also right when there are no cost rows.
    v.ReaderLineCount = int(g.tables.Lines.size());
    if (rows.empty()) return true;

    // For lines of 1000 with 200 non-standard and a standard cost of 700, the difference is 100:
    // debit for BN, credit for BB. At -100 the sides swap, and the amount is stored without its
    // sign.
    if (v.BilId == u"BN" || v.BilId == u"BB") {
        // The bill amount of the own-account lines less their standard cost.
        const Decimal diff = v.AmtnLines - v.AmtnStdCost - v.AmtnNonStd;
        const bool debit = (diff.sign() > 0) == (v.BilId == u"BN");
        (debit ? v.AmtnDiffD : v.AmtnDiffC) = diff.abs();
    } else {
        // An LN or LB bill with cost rows carries standard cost instead of the line amounts: 700
        // plus 200 gives 900, so no difference arises.
        v.AmtnLines = v.AmtnStdCost + v.AmtnNonStd;
    }
    return true;
}

void RegisterOrderLoanReaders() {
    RegisterBillReader(QStringLiteral("ReadOrderBill"), ReadOrderBill);
    RegisterBillReader(QStringLiteral("ReadLoanBill"), ReadLoanBill);
}

}  // namespace qen
