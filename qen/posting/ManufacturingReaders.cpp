/*
 * Turns manufacturing bills into voucher state and, for production and material bills, into
 * voucher lines. A reader loads the ALIM accounts, copies the head's date, accounts and costs into
 * g.var, and sends the bill's component rows through readComponents into tallies per product and
 * per kind. appendProductLines must run before appendKindLines: it writes the single-product lines
 * and leaves the remaining cost in leftToKind, which the kind lines then post. Both overwrite the
 * item fields of g.var for their remarks, so setHeadProduct comes after them. The cost bill skips
 * the tallies and sets only the state.
 */
#include "posting/ManufacturingReaders.h"

#include "common/Lookups.h"
#include "posting/BillKinds.h"
#include "posting/ReaderSupport.h"
#include "posting/TradeSupport.h"
#include "posting/VoucherLines.h"
#include "posting/VoucherNumbers.h"

namespace qen {

using namespace posting;
using namespace readers;

namespace {

// The stock and manufacturing accounts of ALIM's first row.
struct StockAccounts {
    // These stay empty when ALIM has no row, and so do the kind accounts; the readers go on with
    // empty accounts rather than stopping.
    QString prd, make, man, out;
    std::array<QString, 8> kind;  // 1 to 7
};

StockAccounts stockAccounts(VoucherGeneration& g) {
    StockAccounts a;
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT ACC_NO_PRD, ACC_NO_PRD1, ACC_NO_PRD2, ACC_NO_PRD3, ACC_NO_PRD4, "
                                              "ACC_NO_PRD5, ACC_NO_PRD6, ACC_NO_PRD7, ACC_NO_MAKE, ACC_NO_MAN, ACC_NO_OUT "
                                              "FROM ALIM") +
                               g.ctx.dialect().limit(1)));
    if (q->isEmpty()) return a;
    a.prd = q->asString("ACC_NO_PRD").trimmed();
    a.make = q->asString("ACC_NO_MAKE").trimmed();
    a.man = q->asString("ACC_NO_MAN").trimmed();
    a.out = q->asString("ACC_NO_OUT").trimmed();
    // Index k holds ACC_NO_PRDk, so kind "3" reads kind[3]; index 0 is left empty.
    for (int k = 1; k <= 7; ++k) a.kind[k] = q->asString(QStringLiteral("ACC_NO_PRD%1").arg(k)).trimmed();
    return a;
}

// Seeds each tally with its kind's account; costs and counts start at zero for every reader run.
KindTallies freshTallies(const StockAccounts& a) {
    KindTallies t;
    for (int k = 1; k <= 7; ++k) t[k].accNo = a.kind[k];
    return t;
}

// Gives 1 up to the digit in last, and 0 for anything else, including an empty or longer text.
// With last '5', "5" gives 5, while "6" and "12" give 0.
int kindDigit(const QString& knd, char last) {
    return knd.size() == 1 && knd.at(0) >= u'1' && knd.at(0) <= QLatin1Char(last) ? knd.at(0).unicode() - u'0' : 0;
}

// The stock account of a product's own kind; none for a kind outside "1" to "7".
QString kindAccount(const StockAccounts& a, const QString& knd) {
    const int k = kindDigit(knd, '7');
    return k ? a.kind[k] : QString();
}

// FindProduct has to succeed first, because FoundProduct then reads the product it found. An empty
// or unknown number gives an empty name.
QString productShortName(CompanyContext& ctx, const QString& prdNo) {
    if (prdNo.isEmpty() || !FindProduct(ctx, prdNo)) return {};
    return FoundProduct(ctx)->asString(QStringLiteral("SNM")).trimmed();
}

// Puts one item into the shared state. The line builders call it just before SetProductRemark,
// which receives only g and the line, so a missed call would leave the previous item in place.
void setItem(TVohVar& v, const QString& prdNo, const QString& name, const Decimal& qty, int count) {
    v.PrdNo = prdNo;
    v.ItemName = name;
    v.PrdQty = qty;
    v.ItemCount = count;
}

// The product made or used by the head, for the line rules.
void setHeadProduct(VoucherGeneration& g, const DataSet& head) {
    const QString mrpNo = head.asString("MRP_NO").trimmed();
    setItem(g.var, mrpNo, productShortName(g.ctx, mrpNo),
            head.asDecimal("QTY") * GetPackageFactor(g.ctx, head.asString("UNIT").trimmed(), mrpNo), 0);
}

// The accounts and costs of making a product, from ALIM and the head.
void readCostParts(TVohVar& v, const DataSet& head, const StockAccounts& alim) {
    v.AccNoMake = alim.make;
    v.AccNoMan = alim.man;
    v.AccNoPrd = alim.prd;
    v.AccNoOut = alim.out;
    v.CstMake = head.asDecimal("CST_MAKE");
    v.CstMan = head.asDecimal("CST_MAN");
    v.CstPrd = head.asDecimal("CST_PRD");
    v.CstOut = head.asDecimal("CST_OUT");
}

// An invalid head date keeps the BilDate already in the state; DocDate follows BilDate in both
// cases.
void setHeadDate(TVohVar& v, const DataSet& head, const char* field) {
    const QDate d = dateOf(head, field);
    if (d.isValid()) v.BilDate = d;
    v.DocDate = v.BilDate;
    v.Dep = head.asString("DEP").trimmed();
}

// A line of one product or kind on the account; its object only for an account kept per product.
void appendItemLine(VoucherGeneration& g, int& counter, const QString& dc, const QString& accNo, const Decimal& amtn,
                    const QString& rem) {
    VoucherLine l = newLine(g, counter);
    l.Dc = dc;
    l.AccNo = accNo;
    l.Amtn = amtn;
    SetProductRemark(g, l);
    if (!rem.isEmpty()) l.AccRem += u' ' + rem;
    const auto acc = g.account(accNo);
    if (acc && acc->swObj == u"6") FillLineObject(g, l, *acc);
    g.tables.Lines.push_back(l);
}

// The components read into product and kind tallies.
struct Components {
    // The kind tallies hold the cost for the total, while leftToKind holds only the part not yet
    // posted on a product's own line. Posting the tally cost instead would count those products
    // twice.
    KindTallies kinds;
    ProductTallies products;
    // The cost of the products of each kind that are left to the kind's line.
    std::array<Decimal, 8> leftToKind;
};

// Products whose account keeps no postings per product are left to their kind's line; the rest
// get a line each. Own: the product posts on its own stock account at standard cost.
void appendProductLines(VoucherGeneration& g, Components& c, int& counter, const QString& dc, const QString& templateAcc,
                        const StockAccounts& alim, bool withOwnAccounts) {
    TVohVar& v = g.var;
    const bool making = v.BilId == u"MB";
    // A product without a kind gets no line and adds nothing to the standard or non-standard cost,
    // as the hasKind test comes before any amount is used.
    for (const ProductTally& p : c.products.items()) {
        setItem(v, p.prdNo, p.name, p.qty, p.count);
        QString in, out;
        const bool own = withOwnAccounts && HasOwnStockAccounts(g.ctx, p.prdNo, &in, &out);
        if (!p.hasKind) continue;
        QString accNo = templateAcc.isEmpty() ? kindAccount(alim, p.kind) : templateAcc;
        if (withOwnAccounts) {
            if (own) {
                // A product on its own stock accounts takes the out account when the bill is "MB"
                // and the in account otherwise, even if the template names another account.
                accNo = making ? out : in;
                v.AmtnStdCost += p.stdCost;
            } else {
                v.AmtnNonStd += p.cst;
            }
        }
        const auto acc = g.account(accNo);
        // An account that is not found does not defer the cost: the product gets its own line
        // here, and appendKindLines skips unknown accounts, so the cost is not posted a second
        // time.
        if (acc && acc->swObj != u"6" && !own) {
            c.leftToKind[KindTallyIndex(p.kind)] += p.cst;
            continue;
        }
        appendItemLine(g, counter, dc, accNo, own ? p.stdCost : p.cst, p.rem);
    }
}

// One line per kind on its account when the account keeps no postings per product; every
// kind's cost counts in the total.
void appendKindLines(VoucherGeneration& g, Components& c, int& counter, const QString& dc, const QString& templateAcc,
                     int lastKind) {
    TVohVar& v = g.var;
    for (int k = 1; k <= lastKind; ++k) {
        const KindTally& t = c.kinds[k];
        // A kind whose cost sums to zero or less is passed over before it reaches the total.
        if (t.cost <= Decimal(0)) continue;
        // Added before the account is tested, so that kinds already posted line by line per
        // product still count in the total.
        v.AmtnTotal += t.cost;
        const QString accNo = templateAcc.isEmpty() ? t.accNo : templateAcc;
        const auto acc = g.account(accNo);
        if (!acc || acc->swObj == u"6" || c.leftToKind[k] <= Decimal(0)) continue;
        setItem(v, t.firstPrdNo, t.firstName, t.firstQty, t.count);
        VoucherLine l = newLine(g, counter);
        l.Dc = dc;
        l.AccNo = accNo;
        // The line takes only what was left over. With no template account, a kind "6" product of
        // 300 on an ordinary account and a kind "7" product of 200 on an account kept per product
        // share tally 6: the total grows by 500, the second product has its own line of 200, and
        // this line carries 300.
        l.Amtn = c.leftToKind[k];
        SetProductRemark(g, l);
        FillLineObject(g, l, *acc);
        g.tables.Lines.push_back(l);
    }
}

// Reads the component lines of a bill: products missing from PRDT are left out.
template <typename Tally>
void readComponents(VoucherGeneration& g, Components& c, const Sql& sql, bool withStdCost, Tally tally) {
    auto lines = select(g.ctx, sql);
    for (lines->first(); !lines->eof(); lines->next()) {
        const QString prdNo = lines->asString("PRD_NO").trimmed();
        const ProductKind pk = ProductKindOf(g.ctx, prdNo);
        if (!pk.found) continue;
        const QString name = lines->asString("PRD_NAME").trimmed();
        const Decimal qty =
            lines->asDecimal("QTY") * GetPackageFactor(g.ctx, lines->asString("UNIT").trimmed(), prdNo);
        const Decimal cst = lines->asDecimal("CST");
        // A component with an empty kind skips the kind tally but still enters the product tally,
        // marked as having no kind.
        if (!pk.knd.isEmpty()) tally(KindTallyIndex(pk.knd), prdNo, name, qty, cst);
        ProductTally& p = c.products.add(prdNo, name, lines->asString("REM").trimmed(), pk.knd, !pk.knd.isEmpty());
        p.qty += qty;
        p.cst += cst;
        // The TF_ML query does not select CST_STD, so the column is read only when the caller asks
        // for it.
        if (withStdCost) p.stdCost += lines->asDecimal("CST_STD");
    }
}

}  // namespace

// "3" gives 3, while "7", "A" or an empty text gives 6. Slots 0 and 7 are never returned.
int KindTallyIndex(const QString& knd) {
    const int k = kindDigit(knd, '5');
    return k ? k : 6;
}

void TallyKindLineAll(KindTallies& tallies, int kind, const QString& prdNo, const QString& prdName, const Decimal& qty,
                      const Decimal& cost) {
    // Slot 0 belongs to no kind, so a number outside 1 to 7 is ignored instead of being written
    // outside the used range.
    if (kind < 1 || kind > 7) return;
    KindTally& t = tallies[kind];
    if (!t.seen) {
        t.seen = true;
        t.firstPrdNo = prdNo;
        t.firstName = prdName;
        t.firstQty = qty;
    }
    // Counts lines, not distinct products: two lines of the same product give 2. The first line's
    // number, name and quantity stay as they were.
    ++t.count;
    t.cost += cost;
}

void TallyKindLine(CompanyContext& ctx, KindTallies& tallies, int kind, const QString& prdNo, const QString& prdName,
                   const Decimal& qty, const Decimal& cost) {
    // The product still counts and may name the kind, but with zero cost. ReadMbBill adds its
    // standard cost through AmtnStdCost, so a cost here would enter the total twice.
    TallyKindLineAll(tallies, kind, prdNo, prdName, qty, HasOwnStockAccounts(ctx, prdNo) ? Decimal() : cost);
}

// HeadTable must be set and stand on the bill's record. Any id other than "MB" is handled as the
// reverse, with debits for the components.
bool ReadMbBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    CompanyContext& ctx = g.ctx;
    DataSet& head = *g.tables.HeadTable;
    const bool making = v.BilId == u"MB";
    const StockAccounts alim = stockAccounts(g);
    Components c{freshTallies(alim), {}, {}};
    // The components' template position is 4 for "MB" and 1 otherwise. An empty account there
    // makes each kind fall back to its ALIM account.
    const QString templateAcc = templateLine(g, v.BilId, v.VohId, making ? 4 : 1).accNo;

    setHeadDate(v, head, "MB_DD");
    const QString mrpNo = head.asString("MRP_NO").trimmed();
    v.AccNoProduct = ProductAccount(ctx, mrpNo);
    readCostParts(v, head, alim);
    const bool ownHead = HasOwnStockAccounts(ctx, mrpNo);
    if (!ownHead) {
        // The sign picks the field and the amount is kept positive: 30 goes to AmtnDiffD as 30,
        // and -30 goes to AmtnDiffC as 30. A head product on its own stock accounts skips this, as
        // its difference is worked out at the end.
        const Decimal diff = head.asDecimal("CST_DIFF");
        if (diff > Decimal(0))
            v.AmtnDiffD = diff;
        else
            v.AmtnDiffC = -diff;
    }

    readComponents(g, c,
                   Sql(QStringLiteral("SELECT PRD_NO, PRD_NAME, QTY, UNIT, CST, CST_STD, REM FROM TF_MB WHERE MB_ID = ? "
                                      "AND MB_NO = ? ORDER BY ITM"),
                       {v.BilId, v.BilNo}),
                   true, [&](int kind, const QString& prdNo, const QString& name, const Decimal& qty, const Decimal& cst) {
                       TallyKindLine(ctx, c.kinds, kind, prdNo, name, qty, cst);
                   });
    int counter = 20;
    const QString dc = making ? QStringLiteral("C") : QStringLiteral("D");
    appendProductLines(g, c, counter, dc, templateAcc, alim, true);
    appendKindLines(g, c, counter, dc, templateAcc, 7);
    const Decimal parts = v.CstMake + v.CstMan + v.CstPrd + v.CstOut;
    // Components on their own stock accounts are credited at standard cost on lines of their own.
    v.AmtnTotal += v.AmtnStdCost + parts + v.AmtnDiffD - v.AmtnDiffC;
    // Restores the product of the head after the line builders have left their last component in
    // the item fields.
    setHeadProduct(g, head);

    // A product on its own stock accounts is made at standard cost; the rest is the difference.
    if (ownHead) {
        // Replaces the total summed above. For "MB" with a standard cost of 1000, components of
        // 700 and parts of 250, the difference is 1000 - 700 - 250 = 50 and goes to AmtnDiffD.
        v.AmtnTotal = head.asDecimal("CST_STD");
        const Decimal components = v.AmtnNonStd + v.AmtnStdCost;
        const Decimal diff = (making ? v.AmtnTotal - components : components - v.AmtnTotal) - parts;
        if (diff > Decimal(0))
            v.AmtnDiffD = diff;
        else
            v.AmtnDiffC = -diff;
    }
    // Taken once all reader lines are in the table, because layouts with afterReaderLines count
    // their positions from here.
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

bool ReadMmBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    const StockAccounts alim = stockAccounts(g);
    setHeadDate(v, head, "MM_DD");
    v.AccNoProduct = ProductAccount(g.ctx, head.asString("MRP_NO").trimmed());
    v.AccNoPrd7 = alim.kind[7];
    readCostParts(v, head, alim);
    v.CstMaterial = head.asDecimal("CST");
    // The head's own CST stands for the materials, as no component rows are read; the four parts
    // must already have been filled by readCostParts.
    v.AmtnTotal = v.CstMaterial + v.CstMake + v.CstMan + v.CstPrd + v.CstOut;
    setHeadProduct(g, head);
    return true;
}

bool ReadMlBill(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    const StockAccounts alim = stockAccounts(g);
    Components c{freshTallies(alim), {}, {}};
    setHeadDate(v, head, "ML_DD");
    v.MlKind = head.asString("ML_ID").trimmed();
    v.CusNo = head.asString("CUS_NO").trimmed();

    // Issues are built as "ML" (the materials credited), returns and any other kind as "MT"
    // (the materials debited).
    const bool issue = !v.MlKind.isEmpty() && QStringLiteral("1346").contains(v.MlKind.at(0));
    // The id is changed before the template lookup below, so position 2 of "ML" or position 1 of
    // "MT" is read from the template of the new id.
    v.BilId = issue ? QStringLiteral("ML") : QStringLiteral("MT");
    const QString templateAcc = templateLine(g, v.BilId, v.VohId, issue ? 2 : 1).accNo;
    v.AccNoProduct = alim.kind[7];

    readComponents(g, c,
                   Sql(QStringLiteral("SELECT PRD_NO, PRD_NAME, QTY, UNIT, CST, REM FROM TF_ML WHERE ML_NO = ? ORDER BY ITM"),
                       {v.BilNo}),
                   false, [&](int kind, const QString& prdNo, const QString& name, const Decimal& qty, const Decimal& cst) {
                       // Own stock accounts are not looked at for material bills, so the full cost
                       // is tallied here and the product lines below are built without them.
                       TallyKindLineAll(c.kinds, kind, prdNo, name, qty, cst);
                   });
    int counter = 20;
    const QString dc = issue ? QStringLiteral("C") : QStringLiteral("D");
    appendProductLines(g, c, counter, dc, templateAcc, alim, false);
    // Six is enough because KindTallyIndex never gives a higher slot.
    appendKindLines(g, c, counter, dc, templateAcc, 6);
    setHeadProduct(g, head);
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

void RegisterManufacturingReaders() {
    RegisterBillReader(QStringLiteral("ReadMbBill"), ReadMbBill);
    RegisterBillReader(QStringLiteral("ReadMmBill"), ReadMmBill);
    RegisterBillReader(QStringLiteral("ReadMlBill"), ReadMlBill);
}

}  // namespace qen
