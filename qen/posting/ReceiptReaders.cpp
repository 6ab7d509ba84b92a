/*
 * Turns a receipt, a payment or a batch write-off into amounts in g.var and, for receipts and
 * payments, voucher lines in g.tables.Lines. ReadReceiptPayment handles one party's part of the
 * bill: it sets customer, rate and bank first, because the line helpers work from g.var, then adds
 * note, other-account and settlement lines while it gathers the amounts. The total is formed once
 * these are in; the exchange difference and the write-offs of included customers correct it and so
 * must come after it. ReadBatchWriteOff only sums the advances of its batch and adds no lines.
 */
#include "posting/ReceiptReaders.h"

#include <algorithm>

#include "posting/BillKinds.h"
#include "posting/NoteReaders.h"
#include "posting/PostingRows.h"
#include "posting/VoucherLines.h"

namespace qen {

using namespace posting;

namespace {

constexpr int kFirstReaderItm = 20;  // reader lines are numbered 21, 22, ...

// The column name goes into the statement text, as a name cannot be bound, so callers must pass a
// fixed column name and never a value from a bill. An empty customer key gives an empty text
// without a query.
QString customerField(VoucherGeneration& g, const QString& cusNo, const char* column) {
    if (cusNo.isEmpty()) return {};
    return Database::scalar(g.ctx.orvData(), Sql(QStringLiteral("SELECT %1 FROM CUST WHERE CUS_NO = ?")
                                                     .arg(QLatin1String(column)),
                                                 {cusNo}))
        .toString()
        .trimmed();
}

// Key and short name change together, so that no line gets the name of another customer. Code that
// switches the customer for some lines has to set the former one again afterwards.
void setCustomer(VoucherGeneration& g, const QString& cusNo) {
    g.var.CusNo = cusNo;
    g.var.CusSnm = customerField(g, cusNo, "SNM");
}

// Copies the bill number and the rate as g.var holds them at this moment, so ExcRto must be set
// before the first line is made. The counter is raised before use: at 20 the next line gets 21.
VoucherLine newLine(VoucherGeneration& g, int& counter) {
    VoucherLine l;
    l.MakNo = g.var.MakNo;
    l.Itm = ++counter;
    l.BilNo = g.var.BilNo;
    l.ExcRto = g.var.ExcRto;
    return l;
}

// The account of a line of the bill's own template; empty when the line or its account is missing.
QString templateAccount(VoucherGeneration& g, const QString& bilId, const QString& vohId, int itm) {
    return Database::scalar(g.ctx.orvData(),
                            Sql(QStringLiteral("SELECT ACC_NO FROM TF_VHID WHERE BIL_ID = ? AND VOH_ID = ? AND ITM = ?"),
                                {bilId, vohId, itm}))
        .toString()
        .trimmed();
}

// Tells a missing template line from one whose account is empty; templateAccount returns an empty
// text for both. The constant 1 is selected so that a NULL account is not taken for a missing row.
bool templateLineExists(VoucherGeneration& g, int itm) {
    return !Database::scalar(g.ctx.orvData(),
                             Sql(QStringLiteral("SELECT 1 FROM TF_VHID WHERE BIL_ID = ? AND VOH_ID = ? AND ITM = ?"),
                                 {g.var.BilId, g.var.VohId, itm}))
                .isNull();
}

// The account of the bill line that holds an item (TF_EXP of the item's own bill); empty when none.
QString itemLineAccount(VoucherGeneration& g, const QString& epId, const QString& epNo, const QString& arpNo) {
    // When several lines hold the same item, the order by ITM makes the first of them the one that
    // counts on every run.
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT ACC_NO FROM TF_EXP WHERE EP_ID = ? AND EP_NO = ? AND ARP_NO = ? "
                                              "ORDER BY ITM"),
                               {epId, epNo, arpNo}));
    return q->isEmpty() ? QString() : q->asString("ACC_NO").trimmed();
}

// Lines of included (subordinate) customers: their write-offs of ordinary items, one line per
// customer on the receivable or payable template account.
void ReadIncludedCustomerWriteOffs(VoucherGeneration& g, const QString& rpId, bool advance, int& counter) {
    TVohVar& v = g.var;
    const bool receipt = v.BilId == u"RT";
    // The template line whose account the included customers use. When the template lacks it
    // nothing is split off, and their amounts stay in the bill's totals.
    const int itm = receipt ? 9 : 1;
    if (!templateLineExists(g, itm)) return;
    const QString accNo = templateAccount(g, v.BilId, v.VohId, itm);
    // A known account with an object kind other than "2" ends the split. An empty or unknown
    // account does not: the lines are still made, with the account as it is.
    if (!accNo.isEmpty()) {
        const auto acc = g.account(accNo);
        if (acc && acc->swObj != u"2") return;
    }
    const bool foreign = v.ForeignClearing && !advance;
    const QString partCus = v.CusNo;
    const auto& d = g.ctx.dialect();
    // Items of EP and ER bills are left out because AddSettlementLines takes them and their amount
    // is already off the total; reading them here as well would deduct them twice. The part's own
    // customer is left out because that share stays in the total.
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT A.CUS_NO, %1 AS AMTN_CLS, %2 AS AMT_CLS FROM TC_QEN A "
                                              "JOIN MF_ARP G ON G.ARP_ID = A.RP_ID AND G.OPN_ID = A.ARP_OPN_ID AND "
                                              "G.ARP_NO = A.ARP_NO WHERE A.RP_ID = ? AND A.RP_NO = ? AND "
                                              "G.BIL_ID <> 'EP' AND G.BIL_ID <> 'ER' AND A.CUS_NO <> ? "
                                              "GROUP BY A.CUS_NO ORDER BY A.CUS_NO")
                                   .arg(d.sum(QStringLiteral("A.AMTN_CLS")), d.sum(QStringLiteral("A.AMT_CLS"))),
                               {rpId, v.BilNo, key(partCus)}));
    Decimal sumN, sumF;
    for (q->first(); !q->eof(); q->next()) {
        // The customer has to be in g.var before the remark and the line object are filled, since
        // those helpers get only g and the line.
        setCustomer(g, q->asString("CUS_NO").trimmed());
        VoucherLine l = newLine(g, counter);
        l.Dc = receipt ? QStringLiteral("C") : QStringLiteral("D");
        SetPartyLineRemark(g, l, receipt ? QStringLiteral("1") : QStringLiteral("2"), QStringLiteral("1"));
        l.AccNo = accNo;
        FillLineObjectIfKnown(g, l);
        const Decimal amtn = q->asDecimal("AMTN_CLS"), amt = q->asDecimal("AMT_CLS");
        l.Amtn = amtn;
        // The line's rate is derived from its own two amounts: 650 local for 100 foreign gives
        // 6.5. With no foreign amount there is nothing to divide by, and the rate copied by
        // newLine stays.
        if (foreign) {
            l.Amt = amt;
            if (!amt.isZero()) l.ExcRto = (amtn / amt).round(4);
            sumF += amt;
        }
        sumN += amtn;
        g.tables.Lines.push_back(l);
    }
    // These amounts now stand on their own lines, so they leave the totals. A total of 1000 with
    // 300 and 200 written off for two included customers leaves 500 for the part's own customer.
    v.AmtnTotal -= sumN;
    v.AmtTotal -= sumF;
    setCustomer(g, partCus);
}

// Settlement of other-income and other-expense items: one line per ledger account of the items,
// in order of first appearance. Returns the amount settled (rows without an account included).
Decimal AddSettlementLines(VoucherGeneration& g, const QString& rpId, int& counter) {
    TVohVar& v = g.var;
    const bool receipt = v.BilId == u"RT";
    // The inner join on MF_EXP keeps only items whose ER or EP bill exists; others are neither
    // given a line nor counted as settled. The order by ITM and ITM2 fixes which account, and so
    // which line, comes first.
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT A.CUS_NO, A.AMTN_CLS, G.BIL_ID AS ITEM_ID, G.BIL_NO AS ITEM_NO, "
                                              "G.ARP_NO, E.BIL_ID AS SRC_ID, E.PC_NO, E.VOH_ID, E.OPN_ID FROM TC_QEN A JOIN MF_ARP G ON G.ARP_ID = "
                                              "A.RP_ID AND G.OPN_ID = A.ARP_OPN_ID AND G.ARP_NO = A.ARP_NO JOIN MF_EXP E "
                                              "ON E.EP_ID = G.BIL_ID AND E.EP_NO = G.BIL_NO WHERE A.RP_ID = ? AND "
                                              "A.RP_NO = ? AND G.BIL_ID IN ('ER', 'EP') ORDER BY A.ITM, A.ITM2"),
                               {rpId, v.BilNo}));
    struct Group {
        QString acc, cusNo;
        Decimal amtn;
    };
    std::vector<Group> groups;
    Decimal settled;
    const QString own = templateAccount(g, v.BilId, v.VohId, receipt ? 9 : 1);
    for (q->first(); !q->eof(); q->next()) {
        const Decimal amtn = q->asDecimal("AMTN_CLS");
        settled += amtn;
        const bool er = q->asString("ITEM_ID").trimmed() == u"ER";
        const QString srcId = q->asString("SRC_ID").trimmed(), pcNo = q->asString("PC_NO").trimmed();
        QString acc;
        const auto lineAccount = [&] {
            return itemLineAccount(g, q->asString("ITEM_ID").trimmed(), q->asString("ITEM_NO").trimmed(),
                                   q->asString("ARP_NO").trimmed());
        };
        // The account is sought where the item came from. With a source bill it is the item's own
        // line for FX, else a line of the SA or PC template; with OPN_ID "1" it is the item's line
        // and then the RT or PT template under this bill's VohId; otherwise it is the template of
        // the ER or EP bill itself.
        if (!srcId.isEmpty() && !pcNo.isEmpty()) {
            if (srcId == u"FX") {
                acc = lineAccount();
            } else {
                // The template of the sales or purchase bill behind the item; "01" when that bill
                // is not there.
                const QString psId = er ? QStringLiteral("SA") : QStringLiteral("PC");
                // COALESCE keeps two cases apart: a NULL result means that the bill does not exist
                // and leads to "01", while a bill with an empty VOH_ID gives an empty text, which
                // is used as it is.
                const QVariant vohId = Database::scalar(
                    g.ctx.orvData(), Sql(QStringLiteral("SELECT COALESCE(VOH_ID, '') FROM MF_PSS WHERE PS_ID = ? AND "
                                                        "PS_NO = ?"),
                                         {psId, pcNo}));
                acc = templateAccount(g, psId, vohId.isNull() ? QStringLiteral("01") : vohId.toString().trimmed(),
                                      er ? 6 : 13);
            }
        } else if (q->asString("OPN_ID").trimmed() == u"1") {
            acc = lineAccount();
            if (acc.isEmpty())
                acc = templateAccount(g, er ? QStringLiteral("RT") : QStringLiteral("PT"), v.VohId, er ? 9 : 1);
        } else {
            acc = templateAccount(g, er ? QStringLiteral("ER") : QStringLiteral("EP"), q->asString("VOH_ID").trimmed(),
                                  er ? 1 : 3);
        }
        if (acc.isEmpty()) acc = own;
        if (acc.isEmpty()) continue;
        // A linear search keeps the groups in the order in which they were found. Items of 100 on
        // account A, 50 on B and 30 on A give two lines, A with 130 and B with 50; each group
        // keeps the customer of its first item.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& x) { return x.acc == acc; });
        if (it == groups.end())
            groups.push_back({acc, q->asString("CUS_NO").trimmed(), amtn});
        else
            it->amtn += amtn;
    }
    // The loop below overwrites the customer in g.var for each group, so the part's own one is
    // kept here and set again after it.
    const QString partCus = v.CusNo;
    for (const Group& grp : groups) {
        setCustomer(g, grp.cusNo);
        VoucherLine l = newLine(g, counter);
        l.Dc = receipt ? QStringLiteral("C") : QStringLiteral("D");
        l.Amtn = grp.amtn;
        SetPartyLineRemark(g, l, receipt ? QStringLiteral("1") : QStringLiteral("2"), QStringLiteral("1"));
        l.AccNo = grp.acc;
        FillLineObjectIfKnown(g, l);
        g.tables.Lines.push_back(l);
    }
    setCustomer(g, partCus);
    return settled;
}

}  // namespace

// Returns true even when the part is not found; the total is then formed from what g.var already
// holds. The part's amounts are added to g.var rather than assigned, so a second run on the same
// g.var would count them twice.
bool ReadReceiptPayment(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    const QString rpId = head.asString("RP_ID");
    const bool receipt = rpId == u"1";
    v.StaffNo = head.asString("USR_NO");
    v.Dep = head.asString("DEP");
    v.DocDate = head.asDateTime("RP_DD").date();
    v.IsMultCus = head.asString("ISMULTCUS");

    // A whole-bill generation reads the only part of a single-party bill.
    const int itm = v.Itm > 0 ? v.Itm : 1;
    MSQLTable& part = *g.tables.BodyTable;
    int counter = kFirstReaderItm;
    bool advance = false;
    Decimal settled;
    if (part.findKey({rpId, v.BilNo, itm})) {
        const Decimal rto = part.asDecimal("EXC_RTO");
        v.ExcRto = rto.isZero() ? Decimal(1) : rto;
        v.CaccNo = part.asString("CACC_NO").trimmed();
        v.BaccNo = part.asString("BACC_NO").trimmed();
        // An account found in BACC without an ID_CODE gives an empty code. Only a key that is not
        // in BACC gives NULL, and then the key itself serves as the code.
        const QVariant idCode = v.BaccNo.isEmpty() ? QVariant()
                                                   : Database::scalar(g.ctx.orvData(),
                                                                      Sql(QStringLiteral("SELECT COALESCE(ID_CODE, '') "
                                                                                         "FROM BACC WHERE BACC_NO = ?"),
                                                                          {v.BaccNo}));
        v.BankIdCode = idCode.isNull() ? v.BaccNo : idCode.toString().trimmed();
        v.BilDate = part.asDateTime("RP_DD").date();
        const QString partCus = part.asString("CUS_NO").trimmed();
        setCustomer(g, partCus);
        v.RtId = part.asString("RT_ID").trimmed();
        // Needs both a currency on the part and ID2_TAX "T" at the customer. The flag later
        // decides on the exchange difference and on the foreign amounts of included customers,
        // neither of which applies to an advance.
        v.ForeignClearing = !part.asString("CUR_ID").trimmed().isEmpty() && customerField(g, partCus, "ID2_TAX") == u"T";
        advance = part.asString("IRP_ID").trimmed() == u"T";

        // Note lines: one per note when the template's notes account carries a bank-account or
        // note object, else grouped.
        const QString notesAcc = templateAccount(g, v.BilId, v.VohId, receipt ? 3 : 7);
        // When the template has no notes line the optional stays empty, and the notes are grouped
        // just as for an account of another object kind.
        const auto notesAccount = templateLineExists(g, receipt ? 3 : 7) ? g.account(notesAcc) : std::nullopt;
        if (notesAccount && (notesAccount->swObj == u"4" || notesAccount->swObj == u"5"))
            AddNoteLinePerNote(g, counter);
        else
            AddGroupedNoteLines(g, counter);

        Decimal chkN, chk;
        for (int i = 1; i <= 5; ++i) {
            chkN += part.asDecimal(QStringLiteral("AMTN_CHK%1").arg(i));
            chk += part.asDecimal(QStringLiteral("AMT_CHK%1").arg(i));
        }
        const Decimal bcN = part.asDecimal("AMTN_BC"), bbN = part.asDecimal("AMTN_BB");
        v.AmtnBc += bcN;
        v.AmtBc += part.asDecimal("AMT_BC");
        v.AmtnBb += bbN;
        v.AmtBb += part.asDecimal("AMT_BB");
        v.AmtnChk += chkN;
        v.AmtChk += chk;
        v.AmtnIrp += part.asDecimal("AMTN_IRP");
        v.AmtIrp += part.asDecimal("AMT_IRP");

        // Other accounts: a row with an account makes its own line.
        Decimal splitN;
        auto split = select(g.ctx, Sql(QStringLiteral("SELECT ACC_NO, AMTN FROM TF_QEN3 WHERE RP_ID = ? AND RP_NO = ? "
                                                      "AND ITM = ? ORDER BY ITM2"),
                                       {rpId, v.BilNo, itm}));
        for (split->first(); !split->eof(); split->next()) {
            const QString acc = split->asString("ACC_NO").trimmed();
            const Decimal amtn = split->asDecimal("AMTN");
            // Counts rows with and without an account alike, because an advance has to take the
            // whole of the other amounts out of the total again.
            splitN += amtn;
            // Rows without an account are pooled in AmtnOther and get no line here. The others go
            // to AmtnOtherAcc, so each row enters the total through exactly one of the two.
            if (acc.isEmpty()) {
                v.AmtnOther += amtn;
                continue;
            }
            VoucherLine l = newLine(g, counter);
            // The side is the opposite of the one AddSettlementLines uses: a receipt debits the
            // other account and credits what it settles.
            l.Dc = receipt ? QStringLiteral("D") : QStringLiteral("C");
            l.Amtn = amtn;
            SetPartyLineRemark(g, l, receipt ? QStringLiteral("1") : QStringLiteral("2"),
                               receipt ? QStringLiteral("1") : QStringLiteral("2"));
            l.AccNo = acc;
            FillLineObjectIfKnown(g, l);
            g.tables.Lines.push_back(l);
            v.AmtnOtherAcc += amtn;
        }

        v.AmtnDiscnt += part.asDecimal("AMTN_DISCNT");
        v.AmtnArp += part.asDecimal("AMTN_ARP");
        v.AmtArp += part.asDecimal("AMT_ARP");
        // For an advance the amounts added above are cancelled in the total: BC 300 and CHK 200
        // put 500 into AmtnAdvance, which is subtracted below. Items are settled only when the
        // part is not an advance, so settled stays zero here.
        if (advance)
            v.AmtnAdvance += bcN + bbN + chkN + splitN;
        else
            settled = AddSettlementLines(g, rpId, counter);
    }

    // What remains once the advance and the amounts settled on their own lines are taken off. BC
    // 900, a discount of 100 and 250 settled give 900 + 100 - 250 = 750.
    v.AmtnTotal = v.AmtnBc + v.AmtnBb + v.AmtnChk + v.AmtnIrp + v.AmtnOther + v.AmtnOtherAcc + v.AmtnDiscnt +
                  v.AmtnArp - v.AmtnAdvance - settled;
    if (v.ForeignClearing && !advance) {
        const auto& d = g.ctx.dialect();
        // CLEARED covers all items, since it is compared with everything paid. The foreign sum
        // counts ER and EP items as 0, because their settlement lines carry no foreign amount.
        auto q = select(g.ctx, Sql(QStringLiteral("SELECT %1 AS CLEARED, %2 AS AMT_CLS FROM TC_QEN A JOIN MF_ARP G ON "
                                                  "G.ARP_ID = A.RP_ID AND G.OPN_ID = A.ARP_OPN_ID AND G.ARP_NO = "
                                                  "A.ARP_NO WHERE A.RP_ID = ? AND A.RP_NO = ?")
                                       .arg(d.sum(QStringLiteral("A.AMTN_CLS")),
                                            d.sum(QStringLiteral("CASE WHEN G.BIL_ID IN ('ER', 'EP') THEN 0 ELSE "
                                                                 "A.AMT_CLS END"))),
                                   {rpId, v.BilNo}));
        const Decimal cleared = q->isEmpty() ? Decimal(0) : q->asDecimal("CLEARED");
        if (!q->isEmpty()) v.AmtTotal += q->asDecimal("AMT_CLS");
        const Decimal paid = v.AmtnBc + v.AmtnBb + v.AmtnChk + v.AmtnOther + v.AmtnOtherAcc + v.AmtnIrp + v.AmtnArp;
        if (!cleared.isZero()) {
            // The difference goes to one side and the total moves against it. A receipt with 1030
            // paid for 1000 cleared puts 30 into AmtnDiffC and lowers the total by 30; with 980
            // paid, 20 goes into AmtnDiffD and the total rises by 20. A payment uses the opposite
            // fields.
            if (paid > cleared) {
                (receipt ? v.AmtnDiffC : v.AmtnDiffD) += paid - cleared;
                v.AmtnTotal -= paid - cleared;
            } else {
                (receipt ? v.AmtnDiffD : v.AmtnDiffC) += cleared - paid;
                v.AmtnTotal += cleared - paid;
            }
        }
    }
    // The signs are dropped only now, because the total and the paid amount above need the signed
    // values.
    if (v.RtId == u"T") {
        v.AmtnIrp = v.AmtnIrp.abs();
        v.AmtIrp = v.AmtIrp.abs();
    }
    // The row is looked up again, so that the flag is read from this part wherever the table
    // stands by now. The call has to follow the total, which it reduces.
    if (part.findKey({rpId, v.BilNo, itm}) && part.asString("INCLUDESON").trimmed() == u"T")
        ReadIncludedCustomerWriteOffs(g, rpId, advance, counter);
    // Counts every line in the list, so it has to stay after the last step that adds one.
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

bool ReadBatchWriteOff(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    const QString rpId = head.asString("RP_ID");
    setCustomer(g, head.asString("CUS_NO").trimmed());
    v.Dep = head.asString("DEP");
    v.StaffNo = head.asString("USR_NO");
    v.DocDate = head.asDateTime("CLS_DD").date();
    // Reads the tax field through v.CusNo, so the customer must be set before this.
    v.ForeignClearing =
        !head.asString("CUR_ID").trimmed().isEmpty() && customerField(g, v.CusNo, "ID2_TAX") == u"T";
    const Decimal rto = head.asDecimal("EXC_RTO");
    v.ExcRto = rto.isZero() ? Decimal(1) : rto;
    // The advance receipts or payments this batch wrote off, with their split lines.
    const auto& d = g.ctx.dialect();
    // The split rows are summed in subselects instead of being joined: a part with several of them
    // still comes back as one row, and its BC, BB and CHK amounts are counted once.
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT T.RP_ID, T.RP_NO, T.ITM, T.AMTN_BC, T.AMTN_BB, T.AMTN_CHK1, "
                                              "T.AMTN_CHK2, T.AMTN_CHK3, T.AMTN_CHK4, T.AMTN_CHK5, T.AMT_BC, T.AMT_BB, "
                                              "T.AMT_CHK1, T.AMT_CHK2, T.AMT_CHK3, T.AMT_CHK4, T.AMT_CHK5, "
                                              "(SELECT %1 FROM TF_QEN3 S WHERE S.RP_ID = T.RP_ID AND S.RP_NO = T.RP_NO "
                                              "AND S.ITM = T.ITM) AS AMTN_OTHER, (SELECT %2 FROM TF_QEN3 S WHERE "
                                              "S.RP_ID = T.RP_ID AND S.RP_NO = T.RP_NO AND S.ITM = T.ITM) AS AMT_OTHER "
                                              "FROM TF_QEN T WHERE T.RP_ID = ? AND T.CLS_NO = ? AND T.IRP_ID = 'T'")
                                   .arg(d.sum(QStringLiteral("S.AMTN")), d.sum(QStringLiteral("S.AMT"))),
                               {rpId, v.BilNo}));
    for (q->first(); !q->eof(); q->next()) {
        // Everything the advance was made of is added up: BC 100, CHK1 50 and split rows of 20
        // make 170. The foreign sum is formed alongside but kept only under foreign clearing.
        Decimal n = q->asDecimal("AMTN_BC") + q->asDecimal("AMTN_BB") + q->asDecimal("AMTN_OTHER");
        Decimal f = q->asDecimal("AMT_BC") + q->asDecimal("AMT_BB") + q->asDecimal("AMT_OTHER");
        for (int i = 1; i <= 5; ++i) {
            n += q->asDecimal(QStringLiteral("AMTN_CHK%1").arg(i));
            f += q->asDecimal(QStringLiteral("AMT_CHK%1").arg(i));
        }
        v.AmtnIrp += n;
        if (v.ForeignClearing) v.AmtIrp += f;
    }
    // The advances are the only amounts of a batch, so the totals equal them.
    v.AmtnTotal = v.AmtnIrp;
    v.AmtTotal = v.AmtIrp;
    return true;
}

void RegisterReceiptReaders() {
    RegisterBillReader(QStringLiteral("ReadReceiptPayment"), ReadReceiptPayment);
    RegisterBillReader(QStringLiteral("ReadBatchWriteOff"), ReadBatchWriteOff);
}

}  // namespace qen
