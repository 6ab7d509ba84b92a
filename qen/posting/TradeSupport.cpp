/*
 * Turns the first row of a bill's automatic receipt or payment into settlement fields of the
 * generation state, tallies products, and gathers costs for voucher lines. Costs go into Temp_VOH,
 * are summed per side and account into Temp_VOH1, can be joined there by further rows, and are
 * summed again into Temp_VOH2; AppendCostLines makes reader lines of the rows either step returns.
 * The three tables are shared by the whole generation and exist only while the engine is building
 * it, so the order of the calls decides what a sum contains.
 */
#include "posting/TradeSupport.h"

#include "common/Lookups.h"
#include "posting/BillKinds.h"
#include "posting/PostingRows.h"
#include "posting/ReaderSupport.h"

namespace qen {

using namespace posting;
using namespace readers;

const char* const kReceiptSideBills = "SO,PB,SA,PR,PD,LN,LB,ER";
const char* const kPaymentSideBills = "PO,SB,PC,SR,SD,BN,BB,TB,EP";

namespace {

std::unique_ptr<MQuery> settlementRow(VoucherGeneration& g, const QString& rpId) {
    return select(g.ctx, Sql(QStringLiteral("SELECT CACC_NO, BACC_NO, CHK1_NO, AMTN_BB, AMT_BB, AMTN_BC, AMT_BC, "
                                            "AMTN_CHK1, AMTN_CHK2, AMTN_CHK3, AMTN_CHK4, AMTN_CHK5, AMT_CHK1, AMT_CHK2, "
                                            "AMT_CHK3, AMT_CHK4, AMT_CHK5 FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"),
                             {rpId, g.var.RpNo}));
}

std::vector<CostRow> costRows(VoucherGeneration& g, const QString& table) {
    std::vector<CostRow> out;
    // DC DESC puts "D" before "C", so debit lines come ahead of credit lines.
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT DC, ACC_NO, CST_STD FROM %1 ORDER BY DC DESC, ACC_NO").arg(table)));
    for (q->first(); !q->eof(); q->next())
        out.push_back({q->asString("DC").trimmed(), q->asString("ACC_NO").trimmed(), q->asDecimal("CST_STD")});
    return out;
}

}  // namespace

void ReadBillSettlement(VoucherGeneration& g, SettlementSide side) {
    TVohVar& v = g.var;
    if (v.RpNo.isEmpty()) return;
    std::unique_ptr<MQuery> q;
    bool receipt = side == SettlementSide::Receipt;
    // The two lists share no bill id, so at most one query runs. A bill in neither list leaves q
    // null, and the state keeps its settlement fields untouched.
    if (side == SettlementSide::ByBillId) {
        if (BillIdIn(QString::fromLatin1(kReceiptSideBills), v.BilId)) {
            q = settlementRow(g, QStringLiteral("1"));
            receipt = true;
        }
        if ((!q || q->isEmpty()) && BillIdIn(QString::fromLatin1(kPaymentSideBills), v.BilId)) {
            q = settlementRow(g, QStringLiteral("2"));
            receipt = false;
        }
    } else {
        q = settlementRow(g, receipt ? QStringLiteral("1") : QStringLiteral("2"));
    }
    if (!q || q->isEmpty()) return;
    const Decimal rate = v.ExcRto;
    v.CaccNo = q->asString("CACC_NO").trimmed();
    setBankAccount(g, q->asString("BACC_NO").trimmed(), false);
    v.ChkNo = q->asString("CHK1_NO").trimmed();
    if (!v.ChkNo.isEmpty()) {
        // Notes number their sides differently from settlements: a receipt is RP_ID "1" but CHK_ID
        // "0", a payment RP_ID "2" but CHK_ID "1".
        auto note = select(g.ctx, Sql(QStringLiteral("SELECT END_DD FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                                      {receipt ? QStringLiteral("0") : QStringLiteral("1"), v.ChkNo}));
        if (!note->isEmpty()) v.ChkEndDate = dateOf(*note, "END_DD");
    }
    v.AmtnBb = q->asDecimal("AMTN_BB");
    v.AmtBb = q->asDecimal("AMT_BB");
    // A stored local amount wins; only a zero is derived. With AMTN_BB 0, AMT_BB 100 and a rate of
    // 4, the local amount becomes 400.
    if (v.AmtnBb.isZero()) v.AmtnBb = v.AmtBb * rate;
    v.AmtnBc = q->asDecimal("AMTN_BC");
    v.AmtBc = q->asDecimal("AMT_BC");
    if (v.AmtnBc.isZero()) v.AmtnBc = v.AmtBc * rate;
    v.AmtnChk = Decimal();
    v.AmtChk = Decimal();
    Decimal converted;
    // The local and foreign notes are summed side by side, with the foreign ones also converted.
    // The converted sum is used only when the whole local sum is zero: foreign notes of 100 and 50
    // at a rate of 2 then give 300.
    for (int i = 1; i <= 5; ++i) {
        v.AmtnChk += q->asDecimal(QStringLiteral("AMTN_CHK%1").arg(i));
        const Decimal amt = q->asDecimal(QStringLiteral("AMT_CHK%1").arg(i));
        v.AmtChk += amt;
        converted += amt * rate;
    }
    if (v.AmtnChk.isZero()) v.AmtnChk = converted;
}

bool HasOwnStockAccounts(CompanyContext& ctx, const QString& prdNo, QString* accIn, QString* accOut) {
    // FindProduct must succeed before FoundProduct is read, so the lookup stands last in the test.
    if (ctx.record.VoucherLineOption != u"T" || prdNo.isEmpty() || !FindProduct(ctx, prdNo)) return false;
    DataSet* p = FoundProduct(ctx);
    const QString in = p->asString(QStringLiteral("ACC_NO_IN")).trimmed();
    const QString out = p->asString(QStringLiteral("ACC_NO_OUT")).trimmed();
    // One account alone does not count. The caller's strings are written only on success, so after
    // false they hold what they held before.
    if (in.isEmpty() || out.isEmpty()) return false;
    if (accIn) *accIn = in;
    if (accOut) *accOut = out;
    return true;
}

ProductKind ProductKindOf(CompanyContext& ctx, const QString& prdNo) {
    // An empty or unknown number gives found false; a known product with a blank KND gives found
    // true and an empty knd, which callers can tell apart.
    if (prdNo.isEmpty() || !FindProduct(ctx, prdNo)) return {};
    return {true, FoundProduct(ctx)->asString(QStringLiteral("KND")).trimmed()};
}

ProductTally& ProductTallies::add(const QString& prdNo, const QString& name, const QString& rem, const QString& kind,
                                  bool hasKind) {
    // The index holds positions, not pointers, because push_back may move the entries. For the
    // same reason the returned reference is good only until the next add. Lines of A, B, A give A
    // with count 2, then B with count 1; the quantities and amounts are left to the caller to add.
    auto it = index_.constFind(prdNo);
    if (it != index_.constEnd()) {
        ProductTally& t = items_[*it];
        ++t.count;
        return t;
    }
    index_.insert(prdNo, items_.size());
    ProductTally t;
    t.prdNo = prdNo;
    t.name = name;
    t.rem = rem;
    t.kind = kind;
    t.hasKind = hasKind;
    t.count = 1;
    items_.push_back(t);
    return items_.back();
}

void AddCostRow(VoucherGeneration& g, const QString& dc, const QString& accNo, const Decimal& cst) {
    exec(g.ctx, Sql(QStringLiteral("INSERT INTO Temp_VOH(DC, ACC_NO, CST_STD) VALUES(?, ?, ?)"), {dc, key(accNo), dec(cst)}));
}

void AddCostDetailRow(VoucherGeneration& g, const CostRow& r) {
    exec(g.ctx, Sql(QStringLiteral("INSERT INTO Temp_VOH(DC, ACC_NO, CST_STD, PRD_NO, QTY, PRD_REM, ACC_REM) "
                                   "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                    {r.dc, key(r.accNo), dec(r.cst), key(r.prdNo), dec(r.qty), key(r.prdRem), key(r.accRem)}));
}

// Call this after GroupCostByAccount, which empties Temp_VOH1 first and would drop the row.
void AddSummedCostRow(VoucherGeneration& g, const QString& dc, const QString& accNo, const Decimal& cst) {
    exec(g.ctx, Sql(QStringLiteral("INSERT INTO Temp_VOH1(DC, ACC_NO, CST_STD) VALUES(?, ?, ?)"), {dc, key(accNo), dec(cst)}));
}

std::vector<CostRow> GroupCostByAccount(VoucherGeneration& g) {
    const Dialect d = g.ctx.dialect();
    // Emptying the table lets the grouping be repeated without counting earlier sums twice.
    exec(g.ctx, Sql(QStringLiteral("DELETE FROM Temp_VOH1")));
    exec(g.ctx, Sql(QStringLiteral("INSERT INTO Temp_VOH1(DC, ACC_NO, CST_STD) SELECT DC, ACC_NO, %1 FROM Temp_VOH "
                                   "GROUP BY DC, ACC_NO")
                        .arg(d.sum(QStringLiteral("CST_STD")))));
    return costRows(g, QStringLiteral("Temp_VOH1"));
}

std::vector<CostRow> RegroupCostByAccount(VoucherGeneration& g) {
    const Dialect d = g.ctx.dialect();
    // Temp_VOH2 is not emptied here, so a second call within one generation would return both sets
    // of sums.
    exec(g.ctx, Sql(QStringLiteral("INSERT INTO Temp_VOH2(DC, ACC_NO, CST_STD) SELECT DC, ACC_NO, %1 FROM Temp_VOH1 "
                                   "GROUP BY DC, ACC_NO")
                        .arg(d.sum(QStringLiteral("CST_STD")))));
    return costRows(g, QStringLiteral("Temp_VOH2"));
}

void AppendCostLines(VoucherGeneration& g, const std::vector<CostRow>& rows, int& counter) {
    for (const CostRow& r : rows) {
        VoucherLine l = newLine(g, counter);
        l.Dc = r.dc;
        l.AccNo = r.accNo;
        l.Amtn = r.cst;
        g.tables.Lines.push_back(l);
    }
}

// Rows come back unsummed, one for each row added. The values are listed in the order of CostRow's
// fields, so a change to that struct must be matched here and in costRows.
std::vector<CostRow> CostDetailRows(VoucherGeneration& g) {
    std::vector<CostRow> out;
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT DC, ACC_NO, CST_STD, PRD_NO, QTY, PRD_REM, ACC_REM FROM Temp_VOH")));
    for (q->first(); !q->eof(); q->next())
        out.push_back({q->asString("DC").trimmed(), q->asString("ACC_NO").trimmed(), q->asDecimal("CST_STD"),
                       q->asString("PRD_NO").trimmed(), q->asDecimal("QTY"), q->asString("PRD_REM").trimmed(),
                       q->asString("ACC_REM").trimmed()});
    return out;
}

}  // namespace qen
