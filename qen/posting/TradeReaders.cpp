/*
 * Turns a bill's head and lines into the values and voucher lines from which a voucher is
 * generated. Everything passes through VoucherGeneration: g.var collects head values, sums and the
 * current item, while g.tables.Lines receives finished lines; amounts that get no line here stay
 * in g.var for the template. For sales and purchase bills the order matters: sum the bill lines,
 * make goods lines, add price differences, apply the discount, settle the rounding, compute
 * totals, and last append the linked bills. The second reader is much simpler and sums the
 * purchase lines its bill points to. Both are registered by name at the end.
 */
#include "posting/TradeReaders.h"

#include <array>
#include <optional>

#include "common/Lookups.h"
#include "posting/BillKinds.h"
#include "posting/ReaderSupport.h"
#include "posting/TradeSupport.h"
#include "posting/VoucherLines.h"

namespace qen {

using namespace posting;
using namespace readers;

namespace {

const QString kDebit = QStringLiteral("D");
const QString kCredit = QStringLiteral("C");

bool isPurchase(const QString& bilId) { return BillIdIn(QStringLiteral("PC,PB,PD"), bilId); }
// PD counts as a purchase but not here, so its goods never go to a product's own stock account and
// it gets no price differences.
bool buysOnOwnAccounts(const QString& bilId) { return bilId == u"PC" || bilId == u"PB"; }

// The side of the goods lines: debit on PC, SB and SD, credit on SA, PB and PD.
QString goodsSide(const QString& bilId) { return BillIdIn(QStringLiteral("PC,SB,SD"), bilId) ? kDebit : kCredit; }

// The template line of the goods amount.
int goodsTemplateLine(const QString& bilId) {
    if (bilId == u"SA") return 9;
    if (bilId == u"PB") return 7;
    if (bilId == u"PD") return 5;
    // Reached by PC, SB and SD, and by any other bill id.
    return 1;
}

// Kind 1 to 5 by PRDT.KND, any other value 6.
int kindIndex(const QString& knd) {
    // The size test comes first so that an empty value is never indexed. "3" gives 3, while "",
    // "7" and "12" give 6.
    if (knd.size() == 1 && knd.at(0) >= u'1' && knd.at(0) <= u'5') return knd.at(0).unicode() - u'0';
    return 6;
}

// The accounts of product kinds 1 to 6 of a purchase bill (ALIM, first record); empty on sales.
std::array<QString, 6> kindAccounts(VoucherGeneration& g) {
    // Slot i holds the account of kind i + 1. Slots stay empty on sales and when ALIM has no
    // record.
    std::array<QString, 6> out;
    const QString& bilId = g.var.BilId;
    if (!isPurchase(bilId)) return out;
    auto alim = select(g.ctx, Sql(QStringLiteral("SELECT * FROM ALIM") + g.ctx.dialect().limit(1)));
    if (alim->isEmpty()) return out;
    QString group;
    // Mode "2" shares one account group among the purchase bills; otherwise each bill id has its
    // own. The kind number completes the column name, as in ACC_NO_CB1 to ACC_NO_CB6.
    if (g.ctx.record.StockVoucherMode == u"2") group = QStringLiteral("ACC_NO_PRD");
    else if (bilId == u"PC") group = QStringLiteral("ACC_NO_CB");
    else if (bilId == u"PB") group = QStringLiteral("ACC_NO_PB");
    else group = QStringLiteral("ACC_NO_PD");
    for (int i = 0; i < 6; ++i) out[i] = alim->asString(group + QString::number(i + 1)).trimmed();
    return out;
}

// Object kind 6 decides how goods are split: such an account gets a line per product, other known
// accounts a line per product kind. An unknown account counts as not tracking products.
bool tracksProducts(VoucherGeneration& g, const QString& accNo) {
    const auto acc = g.account(accNo);
    return acc && acc->swObj == u"6";
}
bool hasObjectKind(VoucherGeneration& g, const QString& accNo) {
    const auto acc = g.account(accNo);
    return acc && !acc->swObj.isEmpty();
}

// Sums of the lines of one product kind (purchase bills).
struct KindSum {
    // amt is in bill currency and net in local currency, both before the head discount. prdNo,
    // name and rem come from the first bill line of the kind.
    Decimal amt, net, qty;
    int count = 0;
    QString prdNo, name, rem;
};

// What a reader line stands for, for the rounding onto the last line.
enum class RowRole { Goods, StandardCost, Difference };

// The percent is the share that remains to be paid, not the part taken off: at 90, an amount of
// 200 becomes 180. Every amount is rounded separately, so discounted parts may not add up to the
// discounted total; roundOntoLastLine settles that.
struct Discount {
    Decimal percent;  // 0: none
    // Borrowed, not owned: it must be set and must outlive the Discount, since both methods read
    // the decimal places from it.
    const CompanyContext* ctx;
    Decimal local(const Decimal& d) const {
        return percent.isZero() ? d : (d * percent / Decimal(100)).round(ctx->record.AmtPoint);
    }
    Decimal foreign(const Decimal& d) const {
        return percent.isZero() ? d : (d * percent / Decimal(100)).round(ctx->record.ForeignAmtPoint);
    }
};

// The line's amount without the tax that tax kind "2" includes in it (bill-currency bills only).
Decimal foreignNet(const CompanyContext& ctx, const Decimal& amt, const Decimal& taxRate, bool withCurrency,
                   const QString& taxKind) {
    // With a rate of 13, an amount of 113 holds 113 * 13 / 113 = 13 tax and returns 100. The test
    // for a zero base keeps a rate of -100 from dividing by zero.
    const Decimal base = Decimal(100) + taxRate;
    if (!withCurrency || taxKind != u"2" || taxRate.isZero() || base.isZero()) return amt;
    return amt - (amt * taxRate / base).round(ctx.record.ForeignAmtPoint);
}

void setItem(TVohVar& v, const Decimal& qty, const QString& prdNo, const QString& name, int count) {
    v.PrdQty = qty;
    v.PrdNo = prdNo;
    v.ItemName = name;
    v.ItemCount = count;
}

void setItemRemark(VoucherGeneration& g, VoucherLine& l, const QString& memo) {
    SetProductRemark(g, l);
    if (!memo.trimmed().isEmpty()) l.AccRem += u' ' + memo.trimmed();
}

// Makes the reader lines, taken with their sides, equal the discounted goods amount: the last line
// that is not at standard cost takes what the others leave (a standard-cost line keeps its cost);
// when every line is at standard cost, the rest goes to the differences left for the template.
// Lines on the other side than the goods (credit price differences on PC, debit ones on PB) count
// negatively, and so do the template's differences on that side.
void roundOntoLastLine(VoucherGeneration& g, const std::vector<RowRole>& roles, bool withCurrency) {
    // Expects roles to have one entry per row in the same order, and the amounts in g.var to be
    // discounted already. Without rows the template carries the whole goods amount and nothing
    // needs settling.
    TVohVar& v = g.var;
    std::vector<VoucherLine>& rows = g.tables.Lines;
    if (rows.empty()) return;
    const QString goods = goodsSide(v.BilId);
    auto sign = [&](const QString& dc) { return dc == goods ? Decimal(1) : Decimal(-1); };
    const Decimal templateDiff = v.AmtnDiffD * sign(kDebit) + v.AmtnDiffC * sign(kCredit);
    // The template's differences are part of the goods amount, so the rows must come to what is
    // left. On PC, a net of 100 with a debit difference of 3 leaves 97 for the rows.
    const Decimal target = v.AmtnNet - templateDiff;

    // Two rows may be chosen: a local amount may be settled on a price difference but not on a
    // standard cost, while a bill-currency amount may be settled on a standard-cost row but not on
    // a difference.
    int local = -1, foreign = -1;
    for (int i = 0; i < int(rows.size()); ++i) {
        if (roles[i] != RowRole::StandardCost) local = i;
        if (roles[i] != RowRole::Difference) foreign = i;
    }
    Decimal others;
    for (int i = 0; i < int(rows.size()); ++i)
        if (i != local) others += rows[i].Amtn * sign(rows[i].Dc);
    if (local >= 0) {
        // The second sign turns the signed remainder back into an amount on the row's own side.
        // With a target of 100 and 66.66 on the others, a last goods row gets 33.34; with 97 and
        // 100, a last row on the opposite side gets 3.
        rows[local].Amtn = (target - others) * sign(rows[local].Dc);
    } else if (const Decimal rest = target - others; !rest.isZero()) {
        // PC example: goods of 100 at a standard cost of 95 left a debit difference of 5, then a
        // 90 percent discount made the net 90. The target is 85 and the rest -10, so net is -5:
        // the debit difference becomes 0 and the credit one 5, and 95 - 5 gives 90.
        const Decimal net = templateDiff + rest;  // toward the goods side
        const bool debitGoods = goods == kDebit;
        const Decimal toGoods = net.isNegative() ? Decimal() : net;
        const Decimal toOther = net.isNegative() ? -net : Decimal();
        v.AmtnDiffD = debitGoods ? toGoods : toOther;
        v.AmtnDiffC = debitGoods ? toOther : toGoods;
    }
    if (withCurrency && foreign >= 0) {
        Decimal foreignOthers;
        for (int i = 0; i < int(rows.size()); ++i)
            if (i != foreign) foreignOthers += rows[i].Amt * sign(rows[i].Dc);
        rows[foreign].Amt = (v.AmtNet - foreignOthers) * sign(rows[foreign].Dc);
    }
    // One row carries the whole bill tax. It is copied before the caller deducts the tax of the
    // advance and before linked bills add theirs to v.Tax.
    rows[local >= 0 ? size_t(local) : rows.size() - 1].Tax = v.Tax;
}

}  // namespace

// The sums in g.var are added to and not reset here, so they must start at zero. The result is
// true even for a bill without lines.
bool ReadSalesPurchaseBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    CompanyContext& ctx = g.ctx;
    DataSet& head = *g.tables.HeadTable;
    const QString bilId = v.BilId;
    const bool purchase = isPurchase(bilId);
    const bool ownAccounts = buysOnOwnAccounts(bilId);
    const bool lineOptionT = ctx.record.VoucherLineOption == u"T";

    // 1. Kind accounts; 2. flags.
    const std::array<QString, 6> kindAcc = kindAccounts(g);
    // The template makes the goods line unless its account is kept per product, in which case the
    // lines come from step 7.
    v.UseTemplateLine = true;
    v.LinkedByParty1 = false;
    v.LinkedByParty2 = false;
    const QString goodsAcc = templateLine(g, bilId, v.VohId, goodsTemplateLine(bilId)).accNo;
    if (tracksProducts(g, goodsAcc)) v.UseTemplateLine = false;
    QString linkedAcc1, linkedAcc2;
    // Other bill ids have no linked bills: their linked accounts stay empty and the party flags
    // false.
    if (bilId == u"SA" || bilId == u"PC") {
        const bool sale = bilId == u"SA";
        linkedAcc1 = templateLine(g, bilId, v.VohId, sale ? 6 : 14).accNo;
        linkedAcc2 = templateLine(g, bilId, v.VohId, sale ? 12 : 7).accNo;
        v.LinkedByParty1 = hasObjectKind(g, linkedAcc1);
        v.LinkedByParty2 = hasObjectKind(g, linkedAcc2);
    }
    bool expensesIntoGoods = false;
    if (bilId == u"PC") {
        const TemplateLine expense = templateLine(g, bilId, v.VohId, 3);
        expensesIntoGoods = expense.exists && expense.accNo.isEmpty();
    }

    // 3. Head.
    if (const QDate psDd = dateOf(head, "PS_DD"); psDd.isValid()) v.BilDate = psDd;
    v.Dep = head.asString(QStringLiteral("DEP")).trimmed();
    v.ExcRto = rateOr1(head.asDecimal(QStringLiteral("EXC_RTO")));
    v.InvNo = head.asString(QStringLiteral("INV_NO")).trimmed();
    v.RpNo = head.asString(QStringLiteral("RP_NO")).trimmed();
    Decimal percent = head.asDecimal(QStringLiteral("DIS_CNT"));
    // A negative value states the part taken off: -10 becomes 90, the share to be paid that
    // Discount expects.
    if (percent.isNegative()) percent += Decimal(100);
    const Discount discount{percent, &ctx};
    v.TaxUninvoiced = ownAccounts && v.InvNo.isEmpty() &&
                      !templateLine(g, bilId, v.VohId, bilId == u"PC" ? 6 : 9).accNo.isEmpty();
    const bool withCurrency = !head.asString(QStringLiteral("CUR_ID")).trimmed().isEmpty();
    const QString taxKind = head.asString(QStringLiteral("TAX_ID")).trimmed();
    v.DocDate = v.BilDate;
    v.PayDate = dateOf(head, "PAY_DD");
    const QString headCusNo = head.asString(QStringLiteral("CUS_NO")).trimmed();
    setCustomer(g, headCusNo);
    const QString memo = head.asString(QStringLiteral("REM"));
    if (!memo.trimmed().isEmpty()) {
        // The memo is cut at whichever line break comes first, so "\r\n", "\n" and "\r" all end
        // the first line. At most 30 characters of it are kept.
        qsizetype end = memo.indexOf(u'\n');
        const qsizetype cr = memo.indexOf(u'\r');
        if (cr >= 0 && (end < 0 || cr < end)) end = cr;
        v.HeadRem = memo.left(end < 0 ? memo.size() : end).left(30);
    }

    // 4. Settlement; 5. staff and advances.
    ReadBillSettlement(g, SettlementSide::ByBillId);
    v.StaffNo = head.asString(QStringLiteral("SAL_NO")).trimmed();
    v.AmtnIrp = head.asDecimal(QStringLiteral("AMTN_IRP"));
    v.TaxIrp = head.asDecimal(QStringLiteral("TAX_IRP"));

    // 6. The lines.
    std::array<KindSum, 6> kinds;
    ProductTallies products;
    struct FirstLine {
        QString prdNo, name;
        Decimal qty;
    };
    std::optional<FirstLine> first;
    int lineCount = 0;
    auto lines = select(ctx, Sql(QStringLiteral("SELECT PRD_NO, UNIT, QTY, PRD_NAME, REM, AMT, AMTN_NET, TAX, TAX_RTO, "
                                                "AMTN_EP, CST_STD FROM TF_PSS WHERE PS_ID = ? AND PS_NO = ? ORDER BY ITM"),
                                 {bilId, v.BilNo}));
    for (lines->first(); !lines->eof(); lines->next()) {
        const QString prdNo = lines->asString("PRD_NO").trimmed();
        const QString name = lines->asString("PRD_NAME").trimmed(), rem = lines->asString("REM").trimmed();
        const Decimal factor = GetPackageFactor(ctx, lines->asString("UNIT").trimmed(), prdNo);
        // Scaled by the unit's factor so that lines of one product in different units can be
        // summed: 3 units with factor 12 count as 36.
        const Decimal qty = lines->asDecimal("QTY") * factor;
        const Decimal amt = lines->asDecimal("AMT"), taxRate = lines->asDecimal("TAX_RTO");
        const Decimal expense = expensesIntoGoods ? lines->asDecimal("AMTN_EP") : Decimal();
        const Decimal net = lines->asDecimal("AMTN_NET") + expense;
        const Decimal amtNet = foreignNet(ctx, amt, taxRate, withCurrency, taxKind);
        ++lineCount;
        if (!first) first = FirstLine{prdNo, name, qty};

        // The sums are taken undiscounted; step 10 discounts each total once, instead of adding up
        // rounded line discounts.
        v.Tax += lines->asDecimal("TAX");
        v.AmtnNet += net;
        v.AmtNet += amtNet;
        v.AmtArp += amt;
        // Under tax kind "3" the tax comes on top of AMT, so 100 at 13 percent leaves 113 to
        // settle. Under kind "2" AMT already includes it, and adding it again would count it
        // twice.
        if (withCurrency && taxKind == u"3") v.AmtArp += (amt * taxRate / Decimal(100)).round(ctx.record.ForeignAmtPoint);

        const ProductKind pk = ProductKindOf(ctx, prdNo);
        // On PC and PB, a product with its own stock accounts is kept out of the kind sums because
        // step 7 posts it by product; otherwise it would be posted twice. PD ignores such
        // accounts.
        if (purchase && pk.found && !pk.knd.isEmpty() && (bilId == u"PD" || !HasOwnStockAccounts(ctx, prdNo))) {
            KindSum& k = kinds[kindIndex(pk.knd) - 1];
            k.amt += amtNet;
            k.net += net;
            k.qty += qty;
            if (k.count++ == 0) {
                k.prdNo = prdNo;
                k.name = name;
                k.rem = rem;
            }
        }
        const QString kind = pk.found ? QString::number(kindIndex(pk.knd)) : QString();
        ProductTally& t = products.add(prdNo, name, rem, kind, pk.found);
        t.qty += qty;
        t.net += net;
        // The expense is added to the cost as well as to the net, so it cancels out in the price
        // difference.
        t.cst += lines->asDecimal("CST_STD") + expense;
        t.amt += amtNet;
    }

    // 7. Lines per product and per product kind.
    int counter = 20;
    // Matches g.tables.Lines by index, so that list must be empty at this point and every line
    // pushed below needs its role pushed too.
    std::vector<RowRole> roles;
    std::vector<PriceDifference> differences;
    const QString goodsDc = goodsSide(bilId);
    // When none of these conditions holds, no lines or differences arise here, and the goods
    // amount is left entirely to the template.
    if (!v.UseTemplateLine || goodsAcc.isEmpty() || (lineOptionT && ownAccounts)) {
        for (const ProductTally& t : products.items()) {
            setItem(v, t.qty, t.prdNo, t.name, t.count);
            // Has to precede the kindAcc lookup: a product that was not found has an empty kind,
            // which toInt() reads as 0 and which would index before the array.
            if (!t.hasKind) continue;
            // The template's account takes precedence over the kind's account, and a product's own
            // stock account replaces either.
            QString accNo = !goodsAcc.isEmpty() ? goodsAcc : kindAcc[t.kind.toInt() - 1];
            QString accIn;
            const bool own = ownAccounts && HasOwnStockAccounts(ctx, t.prdNo, &accIn);
            if (own) accNo = accIn;
            const auto acc = g.account(accNo);
            // Known accounts not kept per product are left to the kind loop below. An unknown
            // account still gets its line here, and the kind loop skips it, so the goods are not
            // posted twice.
            if (acc && acc->swObj != u"6" && !own) continue;
            VoucherLine l = newLine(g, counter);
            l.Dc = goodsDc;
            l.AccNo = accNo;
            if (acc && acc->swObj == u"6") FillLineObject(g, l, *acc);
            if (own) {
                l.Amtn = t.cst;
                // Positive means debit on both bills. With a net of 105 and a cost of 100, PC
                // gives +5, debit beside its debit goods, and PB gives -5, credit beside its
                // credit goods. Both values are undiscounted; roundOntoLastLine accounts for the
                // discount later.
                differences.push_back({t.qty, t.prdNo, t.name, t.count, bilId == u"PC" ? t.net - t.cst : t.cst - t.net});
            } else {
                l.Amtn = discount.local(t.net);
            }
            if (withCurrency) l.Amt = discount.foreign(t.amt);
            setItemRemark(g, l, t.rem);
            g.tables.Lines.push_back(l);
            roles.push_back(own ? RowRole::StandardCost : RowRole::Goods);
        }
        if (purchase) {
            for (const KindSum& k : kinds) {
                // Skips kinds that do not occur on the bill and those whose lines cancel out.
                if (k.net.isZero()) continue;
                const QString accNo = !goodsAcc.isEmpty() ? goodsAcc : kindAcc[&k - kinds.data()];
                const auto acc = g.account(accNo);
                if (!acc || acc->swObj == u"6") continue;
                setItem(v, k.qty, k.prdNo, k.name, k.count);
                VoucherLine l = newLine(g, counter);
                l.Dc = goodsDc;
                l.AccNo = accNo;
                l.Amtn = discount.local(k.net);
                if (withCurrency) l.Amt = discount.foreign(k.amt);
                setItemRemark(g, l, k.rem);
                g.tables.Lines.push_back(l);
                roles.push_back(RowRole::Goods);
            }
        }
    }

    // 8. The first bill line for the template's goods line.
    if (first) setItem(v, first->qty, first->prdNo, first->name, lineCount);
    else setItem(v, Decimal(), QString(), QString(), 0);

    // 9. Price differences; 10. the discount.
    AddPriceDifferenceLines(g, differences, counter);
    // Lines added by the previous call get the role Difference, while existing roles keep theirs.
    // This must happen before the linked bills append lines, or the roles would no longer match
    // the goods rows.
    roles.resize(g.tables.Lines.size(), RowRole::Difference);
    v.AmtnNet = discount.local(v.AmtnNet);
    v.AmtNet = discount.foreign(v.AmtNet);
    v.AmtArp = discount.foreign(v.AmtArp);
    v.Tax = discount.local(v.Tax);

    // 11. Rounding onto the last line; 12. totals. The reader lines and the differences left for
    // the template now come to AmtnNet, so the bill's total is AmtnNet and its tax.
    roundOntoLastLine(g, roles, withCurrency);
    v.AmtnTotal = v.AmtnNet + v.Tax;
    // Deducted only after AmtnTotal is formed, so the total keeps the full tax while v.Tax holds
    // what the advance has not covered.
    v.Tax -= v.TaxIrp;
    v.AmtnArp = v.AmtnTotal - v.AmtnBc - v.AmtnBb - v.AmtnChk - v.AmtnIrp - v.TaxIrp;
    // The bill-currency part left open: what the settlement paid, and the advance at the bill's rate.
    v.AmtArp -= v.AmtBc + v.AmtBb + v.AmtChk;
    // The advance is held in local currency and is converted here: 700 at a rate of 7 takes 100
    // off the open amount.
    if (!(v.AmtnIrp + v.TaxIrp).isZero())
        v.AmtArp -= ((v.AmtnIrp + v.TaxIrp) / v.ExcRto).round(ctx.record.ForeignAmtPoint);

    // 13. Linked income and expense bills.
    v.LinkedNo1 = head.asString(QStringLiteral("EP_NO")).trimmed();
    v.LinkedNo2 = head.asString(QStringLiteral("EP_NO1")).trimmed();
    // The two slots are mirrored: a sale has its income bill first and a purchase its expense bill
    // first. On other bills the cleared ids make both calls below return at once.
    if (bilId == u"SA") {
        v.LinkedId1 = QStringLiteral("ER");
        v.LinkedId2 = QStringLiteral("EP");
    } else if (bilId == u"PC") {
        v.LinkedId1 = QStringLiteral("EP");
        v.LinkedId2 = QStringLiteral("ER");
    } else {
        v.LinkedId1.clear();
        v.LinkedId2.clear();
    }
    // Runs after the rounding so that linked lines do not count as goods. Only the first slot can
    // have its net left to the template, since that is where PC keeps its expense bill.
    AddLinkedBillLines(g, 1, counter, linkedAcc1, expensesIntoGoods);
    AddLinkedBillLines(g, 2, counter, linkedAcc2, false);

    // 14.
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

// A difference gets its own line if the template's account for it is kept per product; otherwise
// it is summed into AmtnDiffD or AmtnDiffC for the template. Nothing happens unless the line
// option is "T" and the bill is PC or PB.
void AddPriceDifferenceLines(VoucherGeneration& g, const std::vector<PriceDifference>& differences, int& counter) {
    TVohVar& v = g.var;
    if (g.ctx.record.VoucherLineOption != u"T" || !buysOnOwnAccounts(v.BilId)) return;
    for (const PriceDifference& d : differences) {
        setItem(v, d.qty, d.prdNo, d.name, d.count);
        const bool debit = !d.difference.isNegative();
        const TemplateLine t = templateLine(g, v.BilId, v.VohId, debit ? 5 : (v.BilId == u"PB" ? 6 : 8));
        const auto acc = t.exists ? g.account(t.accNo) : std::nullopt;
        if (acc && acc->swObj == u"6") {
            VoucherLine l = newLine(g, counter);
            l.Dc = debit ? kDebit : kCredit;
            l.AccNo = t.accNo;
            // The side already expresses the sign, so the amount is stored positive.
            l.Amtn = d.difference.abs();
            FillLineObject(g, l, *acc);
            SetProductRemark(g, l);
            g.tables.Lines.push_back(l);
        } else if (d.difference.sign() > 0) {
            v.AmtnDiffD += d.difference;
        } else {
            v.AmtnDiffC += d.difference.abs();
        }
    }
}

// A value of 1 for which selects the first slot's fields, anything else the second's. Tax and
// gross are summed for every linked line, whether or not its net gets its own voucher line; the
// first slot's tax joins the bill's own in v.Tax, the second's goes to Tax2.
void AddLinkedBillLines(VoucherGeneration& g, int which, int& counter, const QString& templateAccount,
                        bool netOnTemplate) {
    TVohVar& v = g.var;
    CompanyContext& ctx = g.ctx;
    const QString epId = which == 1 ? v.LinkedId1 : v.LinkedId2;
    const QString epNo = which == 1 ? v.LinkedNo1 : v.LinkedNo2;
    if (epId.isEmpty() || epNo.isEmpty()) return;
    const bool expense = epId == u"EP";
    auto lines = select(ctx, Sql(QStringLiteral("SELECT ACC_NO, CUS_NO, PAY_DD, EXC_RTO, AMTN_NET, TAX, CUR_ID, AMT, "
                                                "TAX_ID, REM, DEP FROM TF_EXP WHERE EP_ID = ? AND EP_NO = ? ORDER BY ITM"),
                                 {epId, epNo}));
    DataSet& head = *g.tables.HeadTable;
    // Puts the bill's own customer and payment date back after each pass; otherwise g.var would
    // keep those of the last linked line.
    auto fromHead = [&] {
        v.PayDate = dateOf(head, "PAY_DD");
        setCustomer(g, head.asString(QStringLiteral("CUS_NO")).trimmed());
    };
    auto fromLine = [&] {
        setCustomer(g, lines->asString("CUS_NO").trimmed());
        v.PayDate = dateOf(*lines, "PAY_DD");
    };
    // A line of the linked bill, in its own currency at its own rate.
    auto ownLine = [&](VoucherLine& l, const QString& dc, const QString& accNo) {
        // The account must be set before FillLineObjectIfKnown is called, as the line is all that
        // call gets to find the object by.
        l.Dc = dc;
        l.AccNo = accNo;
        FillLineObjectIfKnown(g, l);
        l.ExcRto = lines->asDecimal("EXC_RTO");
        l.Dep = lines->asString("DEP").trimmed();
        l.Flag = QStringLiteral("T");
    };
    // The line's tax in its own currency (0 at a rate of 0).
    auto foreignTax = [&] {
        const Decimal rate = lines->asDecimal("EXC_RTO");
        if (rate.isZero()) return Decimal();
        // A local tax of 13 at a rate of 6.5 gives 2.
        return (lines->asDecimal("TAX") / rate).round(ctx.record.ForeignAmtPoint);
    };

    // 1. Own lines, or the net for the template; the tax and the gross always.
    for (lines->first(); !lines->eof(); lines->next()) {
        const QString accNo = lines->asString("ACC_NO").trimmed();
        const Decimal net = lines->asDecimal("AMTN_NET"), tax = lines->asDecimal("TAX");
        // A line without an account has nowhere of its own to go, so its net joins the template's
        // sum, as do all nets when netOnTemplate is set.
        if (!netOnTemplate && !accNo.isEmpty()) {
            fromLine();
            VoucherLine l = newLine(g, counter);
            ownLine(l, expense ? kDebit : kCredit, accNo);
            l.Amtn = net;
            if (!lines->asString("CUR_ID").trimmed().isEmpty()) {
                l.Amt = lines->asDecimal("AMT");
                // The local amount is net, so the tax that kind "2" includes in AMT has to come
                // out here too.
                if (lines->asString("TAX_ID").trimmed() == u"2") l.Amt -= foreignTax();
            }
            AppendLineRemark(l, lines->asString("REM").trimmed());
            g.tables.Lines.push_back(l);
        } else {
            (which == 1 ? v.AmtnLinkedNet1 : v.AmtnLinkedNet2) += net;
        }
        (which == 1 ? v.Tax : v.Tax2) += tax;
        (which == 1 ? v.AmtnLinkedGross1 : v.AmtnLinkedGross2) += net + tax;
    }
    fromHead();

    // 3. One receivable or payable line per line on the template's account.
    if (!(which == 1 ? v.LinkedByParty1 : v.LinkedByParty2)) return;
    // A second pass over the same rows, so these lines follow the income or expense lines. They
    // carry the gross, including nets that were left to the template.
    for (lines->first(); !lines->eof(); lines->next()) {
        fromLine();
        const bool income = epId == u"ER";
        VoucherLine party = newLine(g, counter);
        SetPartyLineRemark(g, party, QStringLiteral("3"), income ? QStringLiteral("1") : QStringLiteral("2"));
        // On the template's account, with that account's object only.
        party.ObjKnd.clear();
        party.Obj.clear();
        party.ArpDat = QDate();
        party.ClsId1.clear();
        party.ClsId2.clear();
        // The party stands on the side opposite the income or expense line. This comes after the
        // fields above are cleared because it may fill the object again, this time for the
        // template's account.
        ownLine(party, income ? kDebit : kCredit, templateAccount);
        party.Amtn = lines->asDecimal("AMTN_NET") + lines->asDecimal("TAX");
        // The gross in the line's currency: its amount holds the tax under tax kind "2", else the
        // tax is added at the line's rate.
        if (!lines->asString("CUR_ID").trimmed().isEmpty()) {
            party.Amt = lines->asDecimal("AMT");
            if (lines->asString("TAX_ID").trimmed() != u"2") party.Amt += foreignTax();
        }
        g.tables.Lines.push_back(party);
    }
    fromHead();
}

// Each bill line names a purchase bill in REM1 and a line of it in REM2, and the local net and tax
// of those lines are summed. A purchase line named twice counts twice, and the result is true even
// if none is found.
bool ReadBwBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    v.InvNo = head.asString(QStringLiteral("REM1")).trimmed();
    v.DocDate = dateOf(head, "BIL_DD");
    auto lines = select(g.ctx, Sql(QStringLiteral("SELECT REM1, REM2 FROM TF_BIL WHERE BIL_ID = ? AND BIL_NO = ? ORDER BY ITM"),
                                   {v.BilId, v.BilNo}));
    for (lines->first(); !lines->eof(); lines->next()) {
        // A line number that is not a number points at no purchase line.
        bool ok = false;
        const int itm = lines->asString("REM2").trimmed().toInt(&ok);
        if (!ok) continue;
        auto p = select(g.ctx, Sql(QStringLiteral("SELECT AMTN_NET, TAX FROM TF_PSS WHERE PS_ID = 'PC' AND PS_NO = ? AND ITM = ?"),
                                   {lines->asString("REM1").trimmed(), itm}));
        // A reference to a purchase line that does not exist adds nothing and does not stop the
        // reading.
        if (p->isEmpty()) continue;
        v.AmtnNet += p->asDecimal("AMTN_NET");
        v.Tax += p->asDecimal("TAX");
    }
    return true;
}

// Has to run before either reader is looked up by its name.
void RegisterTradeReaders() {
    RegisterBillReader(QStringLiteral("ReadSalesPurchaseBill"), ReadSalesPurchaseBill);
    RegisterBillReader(QStringLiteral("ReadBwBill"), ReadBwBill);
}

}  // namespace qen
