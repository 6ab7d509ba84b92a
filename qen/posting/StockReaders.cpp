/*
 * Reads three kinds of stock bills into voucher data: two that move goods between warehouses and
 * one that adjusts stock up or down. Each reader sets the date and the first line's product in
 * g.var and then goes through the lines again for the costs. Products with their own stock
 * accounts are posted at standard cost in ReadIcBill and ReadIjBill, the rest at the line's cost.
 * ReadIjBill depends on ReadIjTotals, which must run first and can stop the voucher; ReadMcBill
 * only sums.
 */
#include "posting/StockReaders.h"

#include "Language.h"
#include "common/Lookups.h"
#include "common/SharedTables.h"
#include "posting/BillKinds.h"
#include "posting/ReaderSupport.h"
#include "posting/TradeSupport.h"
#include "posting/VoucherLines.h"

namespace qen {

using namespace posting;
using namespace readers;

namespace {

const QString kD = QStringLiteral("D");
const QString kC = QStringLiteral("C");

// FindProduct has to succeed before FoundProduct is read, as the second call refers to the product
// found by the first. An empty or unknown key gives an empty name.
QString productName(CompanyContext& ctx, const QString& prdNo) {
    if (prdNo.isEmpty() || !FindProduct(ctx, prdNo)) return {};
    return FoundProduct(ctx)->asString(QStringLiteral("SNM")).trimmed();
}

// The quantity times the factor of its unit: 3 packs of 12 pieces give 36.
Decimal baseQty(CompanyContext& ctx, const DataSet& line) {
    return line.asDecimal(QStringLiteral("QTY")) *
           GetPackageFactor(ctx, line.asString(QStringLiteral("UNIT")).trimmed(),
                            line.asString(QStringLiteral("PRD_NO")).trimmed());
}

// Product, quantity in base units and name of the line the dataset stands on.
void setProduct(VoucherGeneration& g, const DataSet& line) {
    TVohVar& v = g.var;
    v.PrdNo = line.asString(QStringLiteral("PRD_NO")).trimmed();
    v.PrdQty = baseQty(g.ctx, line);
    v.ItemName = productName(g.ctx, v.PrdNo);
}

// The department of the receiving warehouse, ";", that of the sending one.
void setTransferDeps(VoucherGeneration& g, const DataSet& line) {
    MSQLTable& wh = sharedTables(g.ctx).table(QStringLiteral("MY_WH"));
    const QString dep = QStringLiteral("DEP");
    // The separator is written even when a department is empty, so the text before it is that of
    // the receiving side in every case.
    g.var.Dep = LookupNameConv(g.ctx, wh, line.asString(QStringLiteral("WH2")).trimmed(), dep).trimmed() + u';' +
                LookupNameConv(g.ctx, wh, line.asString(QStringLiteral("WH1")).trimmed(), dep).trimmed();
}

// The head's date is the voucher's and the document's (the date passed in stays when it is empty).
void setBillDate(VoucherGeneration& g, const char* field) {
    TVohVar& v = g.var;
    v.DocDate = dateOf(*g.tables.HeadTable, field);
    if (v.DocDate.isValid()) v.BilDate = v.DocDate;
}

// Table and field names go into the statement text and must be fixed names; only the bill number
// is bound. The order by ITM decides which line counts as the first, and so which product stands
// for the bill.
std::unique_ptr<MQuery> billLines(VoucherGeneration& g, const char* table, const char* noField, const char* fields) {
    return select(g.ctx, Sql(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY ITM")
                                 .arg(QLatin1String(fields), QLatin1String(table), QLatin1String(noField)),
                             {g.var.BilNo}));
}

QString label(VoucherGeneration& g, int number) {
    return LoadFormResourceStr(g.ctx, QStringLiteral("INVMODEL"), number);
}

// The words of a summary remark by the company's language; none for a language without them.
struct SummaryWords {
    QString others, items;
};
SummaryWords summaryWords(const CompanyContext& ctx) {
    switch (ctx.record.LanguageNo) {
    case 0: return {QString::fromUtf8("等"), QString::fromUtf8("项")};
    case 1: return {QString::fromUtf8("等"), QString::fromUtf8("項")};
    case 2: return {QStringLiteral("Etc"), QStringLiteral("Items")};
    default: return {};
    }
}

// A line of an adjustment: gain when the quantity grows, or when it stays and the cost is positive.
bool isGainLine(const Decimal& qty, const Decimal& cst) {
    // A line with neither quantity nor cost is no gain, nor is one without quantity whose cost is
    // negative.
    return qty.sign() > 0 || (qty.isZero() && cst.sign() > 0);
}

// A cost row of an adjustment: per bill line when the account has an object kind, else summed.
void addAdjustmentRow(VoucherGeneration& g, const CostRow& row) {
    // The summed form passes on only side, account and cost; product, quantity and remark survive
    // only in the detail form.
    const auto acc = g.account(row.accNo);
    if (acc && !acc->swObj.isEmpty())
        AddCostDetailRow(g, row);
    else
        AddSummedCostRow(g, row.dc, row.accNo, row.cst);
}

}  // namespace

bool ReadIcBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    setBillDate(g, "IC_DD");
    auto lines = billLines(g, "TF_IC", "IC_NO", "PRD_NO, QTY, UNIT, WH1, WH2, CST_STD, CST");
    if (!lines->isEmpty()) {
        lines->first();
        setProduct(g, *lines);
        setTransferDeps(g, *lines);
    }
    // Own-account products add the same cost to both sides of one account, for example 500 debit
    // and 500 credit, and stay out of ItemCount and AmtnTotal. Only the other lines count there.
    for (lines->first(); !lines->eof(); lines->next()) {
        QString accIn;
        if (HasOwnStockAccounts(g.ctx, lines->asString("PRD_NO").trimmed(), &accIn)) {
            // The stock moves within its account: the balance check gives each side its warehouse's department.
            const Decimal stdCost = lines->asDecimal("CST_STD");
            AddCostRow(g, kD, accIn, stdCost);
            AddCostRow(g, kC, accIn, stdCost);
        } else {
            ++v.ItemCount;
            v.AmtnTotal += lines->asDecimal("CST");
        }
    }
    const std::vector<CostRow> rows = GroupCostByAccount(g);
    v.ReaderLineCount = int(rows.size());
    int counter = 20;
    AppendCostLines(g, rows, counter);
    return true;
}

// Sums gains and losses and makes the remark of a one-sided bill. It returns false only when both
// sides are positive and differ: 40 against 30 fails, 30 against 30 passes. The two sums are reset
// first, so a repeated call does not add to old values.
bool ReadIjTotals(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    v.IjGainCost = Decimal();
    v.IjLossCost = Decimal();
    int gains = 0, losses = 0;
    QString gainName, lossName;
    v.IjReason = head.asString(QStringLiteral("IJ_REASON")).trimmed();
    setBillDate(g, "IJ_DD");
    v.Dep = head.asString(QStringLiteral("DEP")).trimmed();
    v.StaffNo = head.asString(QStringLiteral("MAN_NO")).trimmed();

    auto lines = billLines(g, "TF_IJ", "IJ_NO", "PRD_NO, QTY, UNIT, CST");
    if (!lines->isEmpty()) {
        lines->first();
        setProduct(g, *lines);
        v.ItemCount = lines->recordCount();
    }
    for (lines->first(); !lines->eof(); lines->next()) {
        const Decimal qty = lines->asDecimal("QTY"), cst = lines->asDecimal("CST");
        if (isGainLine(qty, cst)) {
            v.IjGainCost += cst;
            if (gains++ == 0) gainName = productName(g.ctx, lines->asString("PRD_NO").trimmed());
        } else if (qty.sign() < 0 || cst.sign() < 0) {
            // A loss line with a cost of -30 raises the loss sum by 30, so that both sums can be
            // compared as positive amounts.
            v.IjLossCost -= cst;
            if (losses++ == 0) lossName = productName(g.ctx, lines->asString("PRD_NO").trimmed());
        }
    }

    const SummaryWords w = summaryWords(g.ctx);
    // Names the first product of the side and the number of all its lines, the named one included.
    // With language 2, a first product Bolt and three lines, the label is followed by
    // BoltEtc3Items.
    const auto summary = [&](int labelNo, const QString& name, int count) {
        return label(g, labelNo) + name + w.others + QString::number(count) + w.items;
    };
    const bool anyGain = v.IjGainCost.sign() > 0, anyLoss = v.IjLossCost.sign() > 0;
    if (anyGain && v.IjLossCost.isZero()) v.IjGainRemark = summary(13001, gainName, gains);
    if (anyLoss && v.IjGainCost.isZero()) v.IjLossRemark = summary(13002, lossName, losses);
    // Both sides: the voucher balances only when they meet (at the company's decimals).
    return !(anyGain && anyLoss && CompareFloat(v.IjGainCost, v.IjLossCost, g.ctx.record.AmtPoint) != 0);
}

// Gives no voucher when the totals do not meet or when either of the head's two accounts is empty;
// both are needed, since a one-sided bill uses the second as its contra account.
bool ReadIjBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    if (!ReadIjTotals(g)) return false;
    const QString gainLabel = label(g, 13001), lossLabel = label(g, 13002);
    DataSet& head = *g.tables.HeadTable;
    const QString gainAcc = head.asString(QStringLiteral("ACC_NO_D")).trimmed();
    const QString lossAcc = head.asString(QStringLiteral("ACC_NO_C")).trimmed();
    if (gainAcc.isEmpty() || lossAcc.isEmpty()) return false;

    Decimal ownLoss, otherLoss;
    auto lines = billLines(g, "TF_IJ", "IJ_NO", "PRD_NO, QTY, UNIT, CST, CST_STD");
    for (lines->first(); !lines->eof(); lines->next()) {
        CostRow r;
        r.prdNo = lines->asString("PRD_NO").trimmed();
        // Quantity and cost are taken without sign, because the side in r.dc already says whether
        // the line is a gain or a loss.
        r.qty = baseQty(g.ctx, *lines).abs();
        r.prdRem = productName(g.ctx, r.prdNo);
        const bool gain = isGainLine(lines->asDecimal("QTY"), lines->asDecimal("CST"));
        r.dc = gain ? kD : kC;
        r.accRem = (gain ? gainLabel : lossLabel) + r.prdRem;
        QString accIn;
        if (HasOwnStockAccounts(g.ctx, r.prdNo, &accIn)) {
            r.accNo = accIn;
            r.cst = lines->asDecimal("CST_STD").abs();
            (gain ? v.AmtnStdCost : ownLoss) += r.cst;
        } else {
            r.accNo = gain ? gainAcc : lossAcc;
            r.cst = lines->asDecimal("CST").abs();
            (gain ? v.AmtnNonStd : otherLoss) += r.cst;
        }
        addAdjustmentRow(g, r);
    }

    const bool onlyGains = v.IjGainCost.sign() > 0 && v.IjLossCost.isZero();
    const bool onlyLosses = v.IjLossCost.sign() > 0 && v.IjGainCost.isZero();
    // A one-sided bill needs a contra row over the whole amount. Gains of 100 at line cost and 40
    // at standard cost give debits of 100 and 40 and one credit of 140 on lossAcc. When both sides
    // occur, the lines themselves supply debits and credits and no row is added.
    if (onlyGains || onlyLosses) {
        v.AmtnTotal = onlyGains ? v.AmtnNonStd + v.AmtnStdCost : otherLoss + ownLoss;
        addAdjustmentRow(g, {onlyGains ? kC : kD, onlyGains ? lossAcc : gainAcc, v.AmtnTotal, v.PrdNo, v.PrdQty,
                             v.ItemName, onlyGains ? v.IjGainRemark : v.IjLossRemark});
    }

    int counter = 0;
    AppendCostLines(g, RegroupCostByAccount(g), counter);
    // Product and quantity are put into g.var before the object is filled, because the helper gets
    // only g and the line. Afterwards g.var keeps the values of the last detail row.
    for (const CostRow& r : CostDetailRows(g)) {
        v.PrdNo = r.prdNo;
        v.PrdQty = r.qty;
        VoucherLine l = newLine(g, counter);
        l.Dc = r.dc;
        l.AccNo = r.accNo;
        l.Amtn = r.cst;
        l.AccRem = r.accRem;
        FillLineObjectIfKnown(g, l);
        g.tables.Lines.push_back(l);
    }
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

bool ReadMcBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    setBillDate(g, "MC_DD");
    auto lines = billLines(g, "TF_MC", "MC_NO", "PRD_NO, QTY, UNIT, WH1, WH2, CST");
    // A bill without lines is still read successfully; only its date is set then.
    if (lines->isEmpty()) return true;
    lines->first();
    setProduct(g, *lines);
    v.ItemCount = lines->recordCount();
    setTransferDeps(g, *lines);
    for (lines->first(); !lines->eof(); lines->next()) v.AmtnTotal += lines->asDecimal("CST");
    return true;
}

// ReadIjTotals has no entry of its own here, as ReadIjBill calls it as its first step.
void RegisterStockReaders() {
    RegisterBillReader(QStringLiteral("ReadIcBill"), ReadIcBill);
    RegisterBillReader(QStringLiteral("ReadIjBill"), ReadIjBill);
    RegisterBillReader(QStringLiteral("ReadMcBill"), ReadMcBill);
}

}  // namespace qen
