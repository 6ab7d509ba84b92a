/*
 * Fills the generation state from four kinds of bill before the engine applies its line rules and
 * writes the voucher. Each reader takes the head first, because that sets the exchange rate which
 * the settlement and the conversions use. Three of them then read the automatic receipt or payment
 * and work out net, tax or what is still open from the head or the lines. The fourth has no
 * settlement and may instead add credit lines of its own, one per product, in place of a template
 * line.
 */
#include "posting/TransferBillReaders.h"

#include "common/Lookups.h"
#include "posting/BillKinds.h"
#include "posting/ReaderSupport.h"
#include "posting/TradeSupport.h"
#include "posting/VoucherLines.h"

namespace qen {

using namespace posting;
using namespace readers;

namespace {

// Trimming lets codes be compared with literals such as "SA" even when the column is padded.
QString text(const DataSet& ds, const char* field) { return ds.asString(QLatin1String(field)).trimmed(); }

// Product kinds kept as they are; any other is "6".
const QStringList kProductKinds{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                QStringLiteral("5")};

// The head fields the four bills share; the date field is the bill's own. The rate of 0 is 1.
void readHead(VoucherGeneration& g, const char* dateField) {
    TVohVar& v = g.var;
    const DataSet& head = *g.tables.HeadTable;
    // An invalid head date leaves BilDate as the engine set it, while DocDate takes the invalid
    // date as it is. The engine checks BilDate against the closed period again after reading, so
    // the date set here decides whether the voucher may be built.
    const QDate d = dateOf(head, dateField);
    if (d.isValid()) v.BilDate = d;
    v.DocDate = d;
    v.Dep = text(head, "DEP");
    // A rate that is never zero matters beyond the products: the TW and TB readers divide by it.
    v.ExcRto = rateOr1(head.asDecimal("EXC_RTO"));
    v.InvNo = text(head, "INV_NO");
    setCustomer(g, text(head, "CUS_NO"));
}

// The lines of the bill in ITM order; `table` and `keyField` come from the code.
std::unique_ptr<MQuery> billLines(VoucherGeneration& g, const char* table, const char* keyField, const char* fields) {
    return select(g.ctx, Sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY ITM")
                                 .arg(QLatin1String(fields), QLatin1String(table), QLatin1String(keyField)),
                             {g.var.BilNo}));
}

// Product and base quantity of the current line.
void takeFirstLine(VoucherGeneration& g, const DataSet& line) {
    g.var.PrdNo = text(line, "PRD_NO");
    // PrdNo is set first because the package factor is looked up for it. A quantity of 3 in a unit
    // of factor 12 gives 36.
    g.var.PrdQty = line.asDecimal("QTY") * GetPackageFactor(g.ctx, text(line, "UNIT"), g.var.PrdNo);
}

// The source line an LZ line points at: a sales line, or a line of TF_CK.
std::unique_ptr<MQuery> lzSource(VoucherGeneration& g, const DataSet& line) {
    // EST_ITM is matched with the source's PRE_ITM, not with its ITM.
    const int preItm = line.asInteger("EST_ITM");
    const QString ckNo = text(line, "CK_NO");
    const char* fields = "AMTN_NET, TAX, QTY, PRD_NO, UNIT, PRD_NAME, REM";
    // TF_PSS holds several kinds of bill, so PS_ID is part of the search; TF_CK is searched by
    // number and line alone. Both queries select the same fields, so the caller need not know
    // which table answered, and each gives one row at most.
    if (text(line, "BIL_ID") == u"SA")
        return select(g.ctx,
                      Sql(QStringLiteral("SELECT %1 FROM TF_PSS WHERE PS_ID = 'SA' AND PS_NO = ? AND PRE_ITM = ? "
                                         "ORDER BY ITM")
                                  .arg(QLatin1String(fields)) +
                              g.ctx.dialect().limit(1),
                          {ckNo, preItm}));
    return select(g.ctx, Sql(QStringLiteral("SELECT %1 FROM TF_CK WHERE CK_NO = ? AND PRE_ITM = ? ORDER BY ITM")
                                     .arg(QLatin1String(fields)) +
                                 g.ctx.dialect().limit(1),
                             {ckNo, preItm}));
}

}  // namespace

bool ReadTwBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    const DataSet& head = *g.tables.HeadTable;
    readHead(g, "TW_DD");
    v.RpNo = text(head, "RP_NO");
    auto lines = billLines(g, "TF_TW", "TW_NO", "PRD_NO, QTY, UNIT");
    if (!lines->isEmpty()) takeFirstLine(g, *lines);
    // This must come before AmtNet is worked out below, which adds up the foreign amounts it
    // reads.
    ReadBillSettlement(g, SettlementSide::Payment);

    v.StaffNo = text(head, "SAL_NO");
    // The head's tax and net are multiplied by the rate to give local amounts.
    v.Tax = head.asDecimal("TAX_INT") * v.ExcRto;
    v.AmtnNet = head.asDecimal("AMTN_NET_INT") * v.ExcRto;
    v.AmtnTotal = v.AmtnNet + v.Tax;
    // For a bill with a currency, the foreign net is what was paid less the tax turned back into
    // that currency. With 1050 paid, a tax of 200 and a rate of 4, it is 1050 - 50 = 1000.
    if (!text(head, "CUR_ID").isEmpty()) v.AmtNet = v.AmtBb + v.AmtBc + v.AmtChk - v.Tax / v.ExcRto;
    return true;
}

bool ReadTbBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    const DataSet& head = *g.tables.HeadTable;
    readHead(g, "TB_DD");
    v.RpNo = text(head, "RP_NO");
    v.PayDate = dateOf(head, "PAY_DD");
    ReadBillSettlement(g, SettlementSide::Payment);

    v.StaffNo = text(head, "SAL_NO");
    v.AmtnIrp = head.asDecimal("AMTN_IRP");
    v.TaxIrp = head.asDecimal("TAX_IRP");

    const bool foreign = !text(head, "CUR_ID").isEmpty();
    const QString taxId = text(head, "TAX_ID");
    auto lines = billLines(g, "TF_TB", "TB_NO", "PRD_NO, QTY, UNIT, PRD_NAME, TAX, AMTN_NET, AMT");
    if (!lines->isEmpty()) {
        takeFirstLine(g, *lines);
        v.ItemName = text(*lines, "PRD_NAME");
        v.ItemCount = lines->recordCount();
    }
    // The sums are added onto the state, which the engine resets before each generation. Without a
    // currency, AmtNet and AmtArp are both the plain sum of AMT.
    for (lines->first(); !lines->eof(); lines->next()) {
        const Decimal tax = lines->asDecimal("TAX"), net = lines->asDecimal("AMTN_NET"), amt = lines->asDecimal("AMT");
        v.Tax += tax;
        v.AmtnNet += net;
        v.AmtnTotal += net + tax;
        v.AmtNet += amt;
        v.AmtArp += amt;
        if (!foreign) continue;
        // TAX is local, so it is divided by the rate first. With a tax of 40 at a rate of 4, an
        // AMT of 110 under "2" gives net 100 and payable 110; an AMT of 100 under "3" gives the
        // same pair. Other tax ids leave both at AMT.
        if (taxId == u"2")  // tax included in the amount
            v.AmtNet -= tax / v.ExcRto;
        else if (taxId == u"3")  // tax added to it
            v.AmtArp += tax / v.ExcRto;
    }
    // AmtnTotal keeps the full tax, so TaxIrp is taken off separately in AmtnArp. Net 1000, tax
    // 50, TaxIrp 5, AmtnIrp 100 and 300 paid give Tax 45 and AmtnArp 1050 - 300 - 100 - 5 = 645.
    v.Tax -= v.TaxIrp;
    v.AmtnArp = v.AmtnTotal - v.AmtnBc - v.AmtnBb - v.AmtnChk - v.AmtnIrp - v.TaxIrp;
    return true;
}

bool ReadTcBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    const DataSet& head = *g.tables.HeadTable;
    readHead(g, "TC_DD");
    v.RpNo = text(head, "RP_NO");
    v.PayDate = dateOf(head, "PAY_DD");
    ReadBillSettlement(g, SettlementSide::Receipt);
    v.StaffNo = text(head, "SAL_NO");

    auto lines = billLines(g, "TF_TC", "TC_NO", "PRD_NO, QTY, UNIT, TAX, AMTN_NET");
    if (!lines->isEmpty()) {
        takeFirstLine(g, *lines);
        // The lines are read without a name, so it comes from the product record; an unknown
        // product leaves ItemName as it was.
        if (FindProduct(g.ctx, v.PrdNo)) v.ItemName = FoundProduct(g.ctx)->asString(QStringLiteral("NAME")).trimmed();
        v.ItemCount = lines->recordCount();
    }
    for (lines->first(); !lines->eof(); lines->next()) {
        v.Tax += lines->asDecimal("TAX");
        v.AmtnNet += lines->asDecimal("AMTN_NET");
    }
    // The bill's total stays 0: the template's lines carry the amounts.
    v.AmtnArp = v.AmtnNet + v.Tax - (v.AmtnBc + v.AmtnBb + v.AmtnChk);
    return true;
}

bool ReadLzBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    const DataSet& head = *g.tables.HeadTable;
    v.UseTemplateLine = true;
    const QString goodsAcc = templateLine(g, v.BilId, v.VohId, 2).accNo;
    const auto goods = g.account(goodsAcc);
    if (goods && goods->swObj == u"6") v.UseTemplateLine = false;

    readHead(g, "LZ_DD");
    v.PayDate = dateOf(head, "PAY_DD");
    v.Tax = head.asDecimal("TAX");
    v.AmtnNet = head.asDecimal("AMTN_NET");
    v.AmtnTotal = v.AmtnNet + v.Tax;

    if (!v.UseTemplateLine) {
        ProductTallies products;
        auto lines = billLines(g, "TF_LZ", "LZ_NO", "EST_ITM, BIL_ID, CK_NO, AMTN_NET, TAX, PRD_NO");
        for (lines->first(); !lines->eof(); lines->next()) {
            auto src = lzSource(g, *lines);
            // A line whose source is not found adds neither quantity nor amount to the tally.
            if (src->isEmpty()) continue;
            const Decimal net = lines->asDecimal("AMTN_NET");
            const Decimal srcSum = src->asDecimal("AMTN_NET") + src->asDecimal("TAX");
            // The quantity is the source's, scaled by the share of its gross amount this line
            // covers. A line of 300 + 15 against a source of 1000 + 50 gives 0.3, so 10 units of
            // factor 12 become 36. A source worth zero counts in full, which also avoids dividing
            // by zero.
            const Decimal ratio = srcSum.isZero() ? Decimal(1) : (net + lines->asDecimal("TAX")) / srcSum;
            const Decimal qty =
                src->asDecimal("QTY") * ratio * GetPackageFactor(g.ctx, text(*src, "UNIT"), text(*src, "PRD_NO"));
            const QString prdNo = text(*lines, "PRD_NO");
            const ProductKind kind = ProductKindOf(g.ctx, prdNo);
            const QString knd = kProductKinds.contains(kind.knd) ? kind.knd : QStringLiteral("6");
            // Tallied by the product of the LZ line, though the unit and its factor come from the
            // source line. The name and remark of the product's first line are kept.
            ProductTally& t = products.add(prdNo, text(*src, "PRD_NAME"), text(*src, "REM"), knd, kind.found);
            t.qty += qty;
            t.net += net;
        }
        int counter = 10;
        for (const ProductTally& t : products.items()) {
            // The helpers below receive only the generation and the line, so the product has to be
            // in the state before they run. After the loop the state holds the last product
            // tallied, even if it got no line.
            v.PrdQty = t.qty;
            v.PrdNo = t.prdNo;
            v.ItemName = t.name;
            v.ItemCount = t.count;
            // hasKind is false when the product record was not found; such a product gets no
            // credit line.
            if (!t.hasKind) continue;
            VoucherLine l = newLine(g, counter);
            l.Dc = QStringLiteral("C");
            l.AccNo = goodsAcc;
            FillLineObjectIfKnown(g, l);
            l.Amtn = t.net;
            SetProductRemark(g, l);
            // Added after SetProductRemark so that the source's remark follows the product's text.
            if (!t.rem.isEmpty()) l.AccRem += u' ' + t.rem;
            g.tables.Lines.push_back(l);
        }
    }
    // Counted on both paths, once the last product line is in.
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

void RegisterTransferBillReaders() {
    RegisterBillReader(QStringLiteral("ReadTwBill"), ReadTwBill);
    RegisterBillReader(QStringLiteral("ReadTbBill"), ReadTbBill);
    RegisterBillReader(QStringLiteral("ReadTcBill"), ReadTcBill);
    RegisterBillReader(QStringLiteral("ReadLzBill"), ReadLzBill);
}

}  // namespace qen
