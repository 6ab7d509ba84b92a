/*
 * Keeps the receipt or payment that goes with an income or expense line paid on the spot, together
 * with everything that depends on it. CreateAutoReceipt reads the stored bill under a lock, takes
 * back what its last save settled, replaces the write-off line, the notes and bank entries and the
 * monthly balances, and only then overwrites the stored row. DeleteAutoReceipt undoes the same
 * parts and removes the rows. Both go by the stored approval stamp to know what was posted, and
 * both call PostReceiptNotesAndBank while the old row is still in place, because it finds the old
 * note and bank numbers there.
 */
#include "posting/AutoReceipts.h"

#include "common/BillNumbering.h"
#include "posting/ArpBalances.h"
#include "posting/BankBook.h"
#include "posting/NotesRegister.h"
#include "posting/OpenItems.h"
#include "posting/PostingRows.h"

namespace qen {

using namespace posting;

namespace {


// Every kind but "ER" falls to side "2", and the side alone decides between "RT" and "PT".
QString sideOf(const QString& bilId) { return bilId == QLatin1String("ER") ? QStringLiteral("1") : QStringLiteral("2"); }
QString kindOf(const QString& side) { return side == QLatin1String("1") ? QStringLiteral("RT") : QStringLiteral("PT"); }

// The new receipt's key rows under a fresh number of its series; a number already in use is
// replaced by the next one inside a savepoint.
QString insertNewReceipt(CompanyContext& ctx, const QString& side, const AutoReceiptLine& line) {
    const QString kind = kindOf(side);
    // The rows hold little more than their keys; CreateAutoReceipt fills in the rest with its
    // closing updates. Both inserts sit in one step, so that head and line end up under the same
    // number.
    return writeUnderFreeNumber(ctx, TakeNextBillNo(ctx, kind, 0, line.Date), kind, line.Date, [&](const QString& no) {
        exec(ctx, Sql(QStringLiteral("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, INCLUDESON) VALUES (?, ?, 1, 'F')"),
                      {side, no}));
        exec(ctx, Sql(QStringLiteral("INSERT INTO MF_QEN (RP_ID, RP_NO, BIL_ID, BIL_NO) VALUES (?, ?, ?, ?)"),
                      {side, no, line.BilId, line.BilNo}));
    });
}

// The automatic bill as stored: what its last save posted, and where.
struct StoredReceipt {
    QString cusNo, idxNo, chkMan, chk1No;
    QDate rpDd;
    Decimal amtnBc, amtnBb, amtnChk1, amtnIrp, amtIrp;
    bool hasLine = false;
    QString lineArpNo, lineOpnId;
    Decimal lineAmtnCls, lineAmtCls;

    // The stamp records whether the last save was posted. Take-backs must go by it, since the
    // approval flow may have changed since then.
    bool posted() const { return !chkMan.isEmpty(); }
    // The settled amount that went into the balances, with or without a write-off line.
    Decimal settled() const { return amtnIrp + amtnBc + amtnBb + amtnChk1; }
};

// Reads the stored bill under a lock on its head row, so that a second desk saving the same
// bill waits and then takes back what this save leaves.
bool readStored(CompanyContext& ctx, const QString& side, const QString& rpNo, StoredReceipt& s) {
    auto head = select(ctx, Sql(QStringLiteral("SELECT CUS_NO, IDX_NO, CHK_MAN, RP_DD, AMTN_BC, AMTN_BB, AMTN_CHK1, "
                                               "AMTN_IRP, AMT_IRP FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1") +
                                    forUpdate(ctx),
                                {side, rpNo}));
    if (head->isEmpty()) return false;
    s.cusNo = head->asString(QStringLiteral("CUS_NO"));
    s.idxNo = head->asString(QStringLiteral("IDX_NO"));
    s.chkMan = head->asString(QStringLiteral("CHK_MAN"));
    s.rpDd = head->asDateTime(QStringLiteral("RP_DD")).date();
    s.amtnBc = head->asDecimal(QStringLiteral("AMTN_BC"));
    s.amtnBb = head->asDecimal(QStringLiteral("AMTN_BB"));
    s.amtnChk1 = head->asDecimal(QStringLiteral("AMTN_CHK1"));
    s.amtnIrp = head->asDecimal(QStringLiteral("AMTN_IRP"));
    s.amtIrp = head->asDecimal(QStringLiteral("AMT_IRP"));
    auto line = select(ctx, Sql(QStringLiteral("SELECT ARP_NO, ARP_OPN_ID, AMTN_CLS, AMT_CLS FROM TC_QEN "
                                               "WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1 AND ITM2 = 1"),
                                {side, rpNo}));
    // A bill without a write-off line is still a stored bill: hasLine stays false and there is no
    // item to take back from.
    if (!line->isEmpty()) {
        s.hasLine = true;
        s.lineArpNo = line->asString(QStringLiteral("ARP_NO"));
        s.lineOpnId = line->asString(QStringLiteral("ARP_OPN_ID"));
        s.lineAmtnCls = line->asDecimal(QStringLiteral("AMTN_CLS"));
        s.lineAmtCls = line->asDecimal(QStringLiteral("AMT_CLS"));
    }
    return true;
}

// The stored row's notes and documents, for taking them back.
ReceiptNotesRow storedNotesRow(CompanyContext& ctx, const QString& side, const QString& rpNo) {
    // Leaves the note numbers out, as PostReceiptNotesAndBank reads those from the stored row
    // itself. The left join keeps the row when MF_QEN has no match, with DEP and USR_NO blank.
    ReceiptNotesRow r;
    auto q = select(ctx, Sql(QStringLiteral("SELECT T.RP_DD, T.CUS_NO, T.CUR_ID, T.EXC_RTO, T.USR, M.DEP, M.USR_NO "
                                            "FROM TF_QEN T LEFT JOIN MF_QEN M ON M.RP_ID = T.RP_ID AND M.RP_NO = T.RP_NO "
                                            "WHERE T.RP_ID = ? AND T.RP_NO = ? AND T.ITM = 1"),
                             {side, rpNo}));
    r.RP_ID = side;
    r.RP_NO = rpNo;
    if (q->isEmpty()) return r;
    r.RP_DD = q->asDateTime(QStringLiteral("RP_DD")).date();
    r.CUS_NO = q->asString(QStringLiteral("CUS_NO"));
    r.CUR_ID = q->asString(QStringLiteral("CUR_ID"));
    r.EXC_RTO = q->asDecimal(QStringLiteral("EXC_RTO"));
    r.USR = q->asString(QStringLiteral("USR"));
    r.DEP = q->asString(QStringLiteral("DEP"));
    r.USR_NO = q->asString(QStringLiteral("USR_NO"));
    return r;
}

}  // namespace

// A blank rpNo makes a new bill; otherwise the stored one is saved again, its old effects taken
// back and the new ones put on. False means that the stored rows are missing, and nothing has been
// written by then. rpNo receives a new number only once all is done.
bool CreateAutoReceipt(CompanyContext& ctx, const AutoReceiptLine& line, QString& rpNo) {
    const QString side = sideOf(line.BilId);
    const QString usr = userOr(ctx, line.Usr);
    StoredReceipt old;
    const bool existing = !rpNo.isEmpty();
    if (existing) {
        if (!readStored(ctx, side, rpNo, old)) return false;
        if (Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?"),
                                                {side, rpNo}))
                .isNull())
            return false;
    }
    const bool oldPosted = existing && old.posted();
    const bool approved = approvedAtOnce(ctx, line.BilId, usr);
    // A number is taken only after the checks above, so a failed call uses none up.
    const QString no = existing ? rpNo : insertNewReceipt(ctx, side, line);

    const bool currency = !line.CurId.isEmpty();
    const Decimal rate = rateOf(line.CurId, line.ExcRto);
    Decimal amtnBc = roundAmount(ctx, line.Cash * rate), amtnBb = roundAmount(ctx, line.Bank * rate),
            amtnChk1 = roundAmount(ctx, line.Note * rate);
    const Decimal paid = line.Cash + line.Bank + line.Note;
    // A line paid in full in its currency pays its local amount exactly: the parts were rounded
    // one by one, as were the line's net and tax, so the cash (else the bank) part takes the
    // difference. A note keeps its amount at the rate: the notes register holds it so.
    if (currency && !line.Gross.isZero() && paid == line.Gross && !(line.Cash + line.Bank).isZero()) {
        // At rate 1.234 and two decimals, cash 1 and bank 1 give 1.23 + 1.23 = 2.46; with a
        // NewTotal of 2.47 the missing 0.01 goes to the cash part, which becomes 1.24. Without
        // this a fully paid line would leave a cent open.
        Decimal& part = !line.Cash.isZero() ? amtnBc : amtnBb;
        part = part + (line.NewTotal - (amtnBc + amtnBb + amtnChk1));
    }
    const Decimal paidLocal = amtnBc + amtnBb + amtnChk1;
    // The AMTN_IRP and AMT_IRP shares are carried along: the update below does not touch these
    // columns, and settled() counts the former in the next take-back. A new bill has none, so only
    // the paid parts count.
    const Decimal settled = old.amtnIrp + paidLocal;
    const Decimal settledForeign = currency ? old.amtIrp + paid : Decimal(0);

    // The write-off line: what the stored one applied to its item comes off, the new one goes on.
    if (old.hasLine && oldPosted && !old.lineArpNo.isEmpty())
        TakeBackArpSettlement(ctx, side, old.lineOpnId.isEmpty() ? QStringLiteral("2") : old.lineOpnId, old.lineArpNo,
                              old.lineAmtnCls, old.lineAmtCls);
    exec(ctx, Sql(QStringLiteral("DELETE FROM TC_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"), {side, no}));
    if (!line.ArpNo.isEmpty()) {
        QString salNo = line.UsrNo, dep = line.Dep, opnId = QStringLiteral("2");
        bool write = true;
        // A bill approved at once settles its open item now and takes salesman and department from
        // it; if the item is not found, no write-off line is written, though the balances below
        // still get the settled amount. An unapproved bill writes the line with its own values and
        // leaves the item alone.
        if (approved) {
            auto item = select(ctx, Sql(QStringLiteral("SELECT SAL_NO, DEP, OPN_ID FROM MF_ARP WHERE ARP_ID = ? AND "
                                                       "OPN_ID = '2' AND ARP_NO = ?"),
                                        {side, line.ArpNo}));
            write = !item->isEmpty();
            if (write) {
                salNo = item->asString(QStringLiteral("SAL_NO"));
                dep = item->asString(QStringLiteral("DEP"));
                SettleArpItem(ctx, side, opnId, line.ArpNo, Decimal(0), Decimal(0), settled, settledForeign);
            }
        }
        if (write)
            exec(ctx, Sql(QStringLiteral("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, RP_DD, BIL_DD, CUS_NO, SAL_NO, "
                                         "DEP, ARP_OPN_ID, AMTN_CLS, AMT_CLS) VALUES (?, ?, 1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {side, no, line.ArpNo, day(line.Date), day(line.Date), line.CusNo, salNo, dep, opnId,
                           dec(settled), currency ? dec(settledForeign) : QVariant()}));
    }
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_QEN3 WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"), {side, no}));

    // Notes and documents before the head takes its new values: the stored head says what goes.
    ReceiptNotesRow notes;
    notes.RP_ID = side;
    notes.RP_NO = no;
    notes.RP_DD = line.Date;
    notes.CUS_NO = line.CusNo;
    notes.CUR_ID = line.CurId;
    notes.EXC_RTO = rate;
    notes.USR = usr;
    notes.DEP = line.Dep;
    notes.USR_NO = line.UsrNo;
    notes.CHK_NO[0] = line.ChkNo;
    notes.AMT_CHK[0] = line.Note;
    notes.AMT_BC = line.Cash;
    notes.AMT_BB = line.Bank;
    notes.AMTN_BC = amtnBc;
    notes.AMTN_BB = amtnBb;
    // Hands back the new bank entry numbers in notes.BC_NO and notes.BB_NO. The update below has
    // to store them, or the next save could not find the entries to delete. The call is made with
    // or without approval, since the bill kind goes along for the flow.
    PostReceiptNotesAndBank(ctx, line.BilId, 1, line.NoteBank, line.EndDD, line.CashAcc, line.BankAcc, notes);

    // The stored bill's contribution comes off where it went; a line without one had only its
    // billed amount in, where the line was.
    ArpBalanceChange change;
    change.BilId = line.BilId;
    change.ArpId = side;
    change.Usr = usr;
    change.OldCusNo = existing ? old.cusNo : line.OldCusNo;
    change.OldDate = existing ? old.rpDd : line.OldDate;
    change.OldIdxNo = existing ? old.idxNo : line.OldIdxNo;
    change.OldAmtnArp = line.OldTotal;
    // The settled total includes the note, which is also given by itself: cash 30, bank 20 and a
    // note of 50 make 100 settled and 50 in notes. For a new bill both old amounts are 0.
    change.OldAmtnCls = old.settled();
    change.OldAmtnChk = old.amtnChk1;
    change.NewCusNo = line.CusNo;
    change.NewDate = line.Date;
    change.NewIdxNo = line.IdxNo;
    change.NewAmtnArp = line.NewTotal;
    change.NewAmtnCls = settled;
    change.NewAmtnChk = amtnChk1;
    // A stored bill answers for itself by its stamp; for a new one only the caller can know
    // whether the line's earlier amount was posted.
    change.OldPosted = existing ? std::optional<bool>(oldPosted) : line.OldPosted;
    ReplaceArpBalance(ctx, change);

    // This is the stamp posted() reads at the next save, so it must come from the same approval
    // result that decided on the settlement above.
    const QVariant chkMan = approved ? QVariant(ctx.record.UserName) : QVariant();
    const QVariant clsDate = approved ? day(line.Date) : QVariant();
    exec(ctx, Sql(QStringLiteral("UPDATE TF_QEN SET IRP_ID = 'F', CLS_ID = 'T', RP_DD = ?, CUS_NO = ?, VOH_ID = NULL, "
                                 "AMT_BC = ?, AMT_BB = ?, AMT_CHK1 = ?, CHK1_NO = ?, CUR_ID = ?, CACC_NO = ?, BACC_NO = ?, "
                                 "EXC_RTO = ?, AMTN_BC = ?, AMTN_BB = ?, AMTN_CHK1 = ?, AMTN_CLS = 0, AMT_CLS = 0, USR = ?, "
                                 "USR_NO = ?, DEP = ?, IDX_NO = ?, BC_NO = ?, BB_NO = ?, CHK_MAN = ?, CLS_DATE = ? "
                                 "WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"),
                  {day(line.Date), line.CusNo, decOrNull(line.Cash), decOrNull(line.Bank), dec(line.Note),
                   textOrNull(line.ChkNo), line.CurId, textOrNull(line.CashAcc), textOrNull(line.BankAcc), dec(rate),
                   decOrNull(amtnBc), decOrNull(amtnBb), dec(amtnChk1), usr, line.UsrNo, line.Dep, line.IdxNo,
                   textOrNull(notes.BC_NO), textOrNull(notes.BB_NO), chkMan, clsDate, side, no}));
    exec(ctx, Sql(QStringLiteral("UPDATE MF_QEN SET RP_DD = ?, USR_NO = ?, REC_CNT = 1, AMTN = ?, DEP = ?, CHK_MAN = ?, "
                                 "CLS_DATE = ? WHERE RP_ID = ? AND RP_NO = ?"),
                  {day(line.Date), line.UsrNo, dec(paidLocal), line.Dep, chkMan, clsDate, side, no}));
    rpNo = no;
    return true;
}

// Also moves the line's billed amount from its old place to its new one when a new customer is
// given; a blank one leaves the billed amounts as they are. A bill number with no stored row is
// treated like no bill at all.
void DeleteAutoReceipt(CompanyContext& ctx, const QString& bilId, const QString& rpNo, const QString& oldCusNo,
                       const QDate& oldDate, const Decimal& oldTotal, const QString& newCusNo, const QDate& newDate,
                       const Decimal& newTotal, bool noNewTotal, const QString& usr, const QString& oldIdxNo,
                       const QString& newIdxNo, std::optional<bool> oldPosted) {
    const QString side = sideOf(bilId);
    StoredReceipt old;
    const bool stored = !rpNo.isEmpty() && readStored(ctx, side, rpNo, old);
    const bool posted = stored && old.posted();
    if (!newCusNo.isEmpty()) {
        if (!oldTotal.isZero()) {
            // The stored bill says where the billed amount was posted and whether it was; the
            // caller's old values serve only when there is no such bill.
            if (stored)
                SubArpBalanceField(ctx, bilId, side, old.cusNo, QStringLiteral("AMTN_ARP"), old.rpDd, oldTotal, usr,
                                   old.idxNo, posted);
            else
                SubArpBalanceField(ctx, bilId, side, oldCusNo, QStringLiteral("AMTN_ARP"), oldDate, oldTotal, usr,
                                   oldIdxNo, oldPosted);
        }
        // Added without a stamp, so today's approval flow decides about the new amount.
        if (!noNewTotal)
            AddArpBalanceField(ctx, bilId, side, newCusNo, QStringLiteral("AMTN_ARP"), newDate, newTotal, usr, newIdxNo);
    }
    // Everything from here on takes back the receipt itself, so without one the billed amounts are
    // all there is to change.
    if (!stored) return;

    ReverseArpBalance(ctx, bilId, side, old.cusNo, old.rpDd, old.settled(), old.amtnChk1, usr, old.idxNo, posted);
    if (posted && old.hasLine && !old.lineArpNo.isEmpty())
        TakeBackArpSettlement(ctx, side, old.lineOpnId.isEmpty() ? QStringLiteral("2") : old.lineOpnId, old.lineArpNo,
                              old.lineAmtnCls, old.lineAmtCls);
    // Has to run before the deletes: the numbers of the notes and bank entries to remove are in
    // the TF_QEN row. Mode 0 puts nothing new in their place.
    ReceiptNotesRow notes = storedNotesRow(ctx, side, rpNo);
    PostReceiptNotesAndBank(ctx, bilId, 0, {}, {}, {}, {}, notes);

    exec(ctx, Sql(QStringLiteral("DELETE FROM TC_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"), {side, rpNo}));
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_QEN3 WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"), {side, rpNo}));
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"), {side, rpNo}));
    exec(ctx, Sql(QStringLiteral("DELETE FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?"), {side, rpNo}));
    // Comes after the deletes, so that the number is handed back only when no row of this bill
    // uses it.
    RecycleBillNo(ctx, rpNo);
}

// Removes the notes and bank entries named in the stored row, then posts those of the given row as
// the mode says: 0 posts nothing, 1 posts notes and bank entries, another value notes only. The
// caller must not have overwritten the stored row yet, and must save the BC_NO and BB_NO it gets
// back.
void PostReceiptNotesAndBank(CompanyContext& ctx, const QString& bilId, int mode, const QString& noteBank,
                             const QDate& endDD, const QString& cashAcc, const QString& bankAcc, ReceiptNotesRow& row) {
    QString oldChk[5], oldBc, oldBb;
    auto stored = select(ctx, Sql(QStringLiteral("SELECT CHK1_NO, CHK2_NO, CHK3_NO, CHK4_NO, CHK5_NO, BC_NO, BB_NO FROM TF_QEN "
                                                 "WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1") +
                                      forUpdate(ctx),
                                  {row.RP_ID, row.RP_NO}));
    if (!stored->isEmpty()) {
        for (int i = 0; i < 5; ++i) oldChk[i] = stored->asString(QStringLiteral("CHK%1_NO").arg(i + 1));
        oldBc = stored->asString(QStringLiteral("BC_NO"));
        oldBb = stored->asString(QStringLiteral("BB_NO"));
    }
    const bool receipt = row.RP_ID == QLatin1String("1");
    TParaRec n;
    n.CHK_ID = receipt ? QStringLiteral("0") : QStringLiteral("1");
    n.TRS_DD = row.RP_DD;
    n.BIL_NO = row.RP_NO;
    n.DEP = row.DEP;
    n.CUS_NO = row.CUS_NO;
    n.BANK_ACC = noteBank;
    n.END_DD = endDD;
    n.CUR_ID = row.CUR_ID;
    n.EXC_RTO = row.EXC_RTO;
    n.SAL_NO = row.USR_NO;
    n.BIL_ID = receipt ? QStringLiteral("RT") : QStringLiteral("PT");
    n.FLOW_BIL_ID = bilId;
    n.USR = row.USR;
    for (int i = 0; i < 5; ++i) {
        // The old note goes before the new one of the same position, so a save with an unchanged
        // number ends with the note registered and not removed.
        if (!oldChk[i].isEmpty()) UnregisterNote(ctx, n.CHK_ID, oldChk[i], n.BIL_ID, n.USR, row.RP_NO);
        if (mode == 0) continue;
        // A note needs both an amount above 0 and a number; with either missing nothing goes into
        // the register.
        if (row.AMT_CHK[i] > Decimal(0) && !row.CHK_NO[i].isEmpty()) {
            TParaRec r = n;
            r.CHK_NO = row.CHK_NO[i];
            r.AMT = row.AMT_CHK[i];
            RegisterNote(ctx, r);
        }
    }

    for (const QString& old : {oldBc, oldBb}) {
        if (old.isEmpty()) continue;
        TParaRec2 d;
        d.BB_NO = old;
        d.FLOW_BIL_ID = bilId;
        d.USR = row.USR;
        DeleteBankBookEntry(ctx, d);
    }
    // Cleared first, so that a part no longer paid comes back blank and its deleted entry's number
    // is not stored again.
    row.BC_NO.clear();
    row.BB_NO.clear();
    if (mode != 1) return;
    const auto post = [&](const QString& acc, const Decimal& amt, const Decimal& amtn, QString& no) {
        // Zero and negative parts make no entry, and their number stays blank.
        if (!(amt > Decimal(0))) return;
        TParaRec2 d;
        d.BB_DD = row.RP_DD;
        d.BACC_NO = acc;
        d.BIL_ID = receipt ? QStringLiteral("RT") : QStringLiteral("PT");
        d.BIL_NO = row.RP_NO;
        d.PAY_MAN = row.USR_NO;
        d.DEP = row.DEP;
        d.CUR_ID = row.CUR_ID;
        d.EXC_RTO = row.EXC_RTO;
        d.AMT = amt;
        d.AMTN = amtn;
        d.CUS_NO = row.CUS_NO;
        d.ADD_ID = receipt ? QStringLiteral("+") : QStringLiteral("-");
        d.FLOW_BIL_ID = bilId;
        d.USR = row.USR;
        PostBankBookEntry(ctx, d, no);
    };
    post(cashAcc, row.AMT_BC, row.AMTN_BC, row.BC_NO);
    post(bankAcc, row.AMT_BB, row.AMTN_BB, row.BB_NO);
}

void GetReceiptPayInfo(CompanyContext& ctx, const QString& rpId, const QString& rpNo, ReceiptPayInfo& info) {
    auto q = select(ctx, Sql(QStringLiteral("SELECT AMT_BC, AMT_BB, AMT_CHK1, CHK1_NO, BC_NO, BB_NO FROM TF_QEN "
                                            "WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"),
                             {rpId, rpNo}));
    if (q->isEmpty()) {
        // No such receipt reads as nothing paid, so the caller gets zeros and blanks and not what
        // an earlier call left.
        info.Cash = info.Bank = info.Note = Decimal(0);
        info.ChkNo.clear();
        info.NoteBank.clear();
        info.CashAcc.clear();
        info.BankAcc.clear();
        return;
    }
    info.Cash = q->asDecimal(QStringLiteral("AMT_BC")).round(4);
    info.Bank = q->asDecimal(QStringLiteral("AMT_BB")).round(4);
    info.Note = q->asDecimal(QStringLiteral("AMT_CHK1")).round(4);
    info.ChkNo = q->asString(QStringLiteral("CHK1_NO"));
    const QString chkId = rpId == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    auto note = select(ctx, Sql(QStringLiteral("SELECT END_DD FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId, info.ChkNo}));
    if (!note->isEmpty()) info.EndDD = note->asDateTime(QStringLiteral("END_DD")).date();
    GetNoteBankOrAccount(ctx, chkId, info.ChkNo, info.NoteBank);
    const auto account = [&](const QString& bbNo, QString& acc) {
        // A part without a bank entry leaves its account as the caller had it.
        if (bbNo.isEmpty()) return;
        acc = Database::scalar(ctx.orvData(),
                               Sql(QStringLiteral("SELECT BACC_NO FROM MF_BAC WHERE BB_ID = 'BT' AND BB_NO = ?"), {bbNo}))
                  .toString();
    };
    account(q->asString(QStringLiteral("BC_NO")), info.CashAcc);
    account(q->asString(QStringLiteral("BB_NO")), info.BankAcc);
}

void GetNoteBankOrAccount(CompanyContext& ctx, const QString& chkId, const QString& chkNo, QString& text) {
    // Side "0" notes give the bank, the others the bank account. A column name cannot be a bound
    // parameter, so it is put into the text, and it can only be one of these two literals.
    const QString field = chkId == QLatin1String("0") ? QStringLiteral("BANK_NO") : QStringLiteral("BACC_NO");
    // A note that is not found gives an empty text, as the null result converts to one.
    text = Database::scalar(ctx.orvData(),
                            Sql(QStringLiteral("SELECT %1 FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?").arg(field), {chkId, chkNo}))
               .toString();
}

}  // namespace qen
