/*
 * Turns notes receivable and payable into voucher state and lines. AddGroupedNoteLines and
 * AddNoteLinePerNote serve a receipt or payment part: both collect the part's notes through
 * partNotes and write either summed lines or one line per note. The bill readers cover the history
 * record of one note, slips of several notes, discount slips and batches of issued notes. They
 * share g.var, which the remark, account and object helpers are called with, so the current note,
 * customer and bank account must be set before a line is filled. Values changed for single lines
 * are put back or reset where later steps need those of the whole bill.
 */
#include "posting/NoteReaders.h"

#include <algorithm>

#include "Language.h"
#include "posting/BillKinds.h"
#include "posting/ReaderSupport.h"
#include "posting/VoucherLines.h"

namespace qen {

using namespace posting;
using namespace readers;

namespace {

// ---- notes of a receipt or payment part

// How a note of the part was found.
enum class Found { No, OwnSide, EndorsedReceivable, BouncedPayable };

// One MF_CHK row with the way it was found. amt reaches a line only when the part has a currency,
// while amtn is always posted.
struct PartNote {
    QString chkNo, side, cashId, baccNo, cusNo, chkKnd;
    QDate endDd;
    Decimal amtn, amt;
    Found how = Found::No;
};

std::optional<PartNote> findNote(VoucherGeneration& g, const QString& side, const QString& chkNo) {
    auto q = select(g.ctx, Sql(QStringLiteral("SELECT CHK_STS, CASH_ID, BACC_NO, CUS_NO, CHK_KND, END_DD, AMTN, AMT "
                                              "FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                               {side, chkNo}));
    if (q->isEmpty()) return std::nullopt;
    PartNote n;
    n.chkNo = chkNo;
    n.side = side;
    n.cashId = q->asString("CASH_ID").trimmed();
    n.baccNo = q->asString("BACC_NO").trimmed();
    n.cusNo = q->asString("CUS_NO").trimmed();
    n.chkKnd = q->asString("CHK_KND").trimmed();
    n.endDd = dateOf(*q, "END_DD");
    n.amtn = q->asDecimal("AMTN");
    n.amt = q->asDecimal("AMT");
    // Means only that the status is not one of the two special ones below. Whether the note is on
    // the bill's own side is decided by partNotes.
    n.how = Found::OwnSide;
    const QString sts = q->asString("CHK_STS").trimmed();
    if (side == u"0" && sts == u"6") n.how = Found::EndorsedReceivable;
    if (side == u"1" && sts == u"8") n.how = Found::BouncedPayable;
    return n;
}

// The notes of the part in the order CHK1_NO .. CHK5_NO. A note not on the bill's own side is
// taken only as a receivable note endorsed away (on a payment) or a payable note that came back
// (on a receipt). `last` tells how the last note looked up was found.
std::vector<PartNote> partNotes(VoucherGeneration& g, Found* last) {
    // The own side is "0" for "RT" and "1" for any other bill id.
    const bool receipt = g.var.BilId == u"RT";
    const QString own = receipt ? QStringLiteral("0") : QStringLiteral("1");
    const QString other = receipt ? QStringLiteral("1") : QStringLiteral("0");
    DataSet& part = *g.tables.BodyTable;
    std::vector<PartNote> out;
    *last = Found::No;
    for (int i = 1; i <= 5; ++i) {
        const QString chkNo = part.asString(QStringLiteral("CHK%1_NO").arg(i)).trimmed();
        // An empty field is skipped without ending the search or changing *last, so CHK3_NO is
        // still read when CHK2_NO is blank.
        if (chkNo.isEmpty()) continue;
        auto n = findNote(g, own, chkNo);
        if (n) {
            // Clears the special status for a note on the bill's own side. Without it, a
            // receivable with status "6" on a receipt would be called endorsed and get the suffix
            // in its remark.
            n->how = Found::OwnSide;
        } else {
            n = findNote(g, other, chkNo);
            const Found wanted = receipt ? Found::BouncedPayable : Found::EndorsedReceivable;
            // A number that exists on the other side with any other status is dropped, so an
            // unrelated note with the same number does not enter the voucher.
            if (n && n->how != wanted) n.reset();
        }
        *last = n ? n->how : Found::No;
        if (n) out.push_back(*n);
    }
    return out;
}

// Gives an empty text for notes of the bill's own side, and the callers then add no comma to the
// remark.
QString suffixText(VoucherGeneration& g, Found how) {
    if (how == Found::EndorsedReceivable) return LoadFormResourceStr(g.ctx, QStringLiteral("QENCA"), 13026);
    if (how == Found::BouncedPayable) return LoadFormResourceStr(g.ctx, QStringLiteral("QENCA"), 13028);
    return {};
}

bool partIsForeign(VoucherGeneration& g) {
    return !g.tables.BodyTable->asString("CUR_ID").trimmed().isEmpty();
}

// The template's notes account replaces the customer's, when the template line names one.
void takeTemplateNotesAccount(VoucherGeneration& g, VoucherLine& l) {
    // The notes line is position 3 of the "RT" template and position 7 otherwise. The object is
    // filled last because it belongs to whichever account the line ends up with.
    const int itm = g.var.BilId == u"RT" ? 3 : 7;
    const TemplateLine t = templateLine(g, g.var.BilId, g.var.VohId, itm);
    if (t.exists && !t.accNo.isEmpty()) l.AccNo = t.accNo;
    FillLineObjectIfKnown(g, l);
}

// Without a currency on the part, the foreign amount of the line is left as newLine made it.
void setAmounts(VoucherGeneration& g, VoucherLine& l, const Decimal& amtn, const Decimal& amt) {
    l.Amtn = amtn;
    if (partIsForeign(g)) l.Amt = amt;
    l.BilNo = g.var.BilNo;
    l.ExcRto = g.var.ExcRto;
}

// ---- issues of notes payable

// The line of the same account, side and object (the same supplier, staff member or bank account).
VoucherLine* findMergeableLine(VoucherGeneration& g, const QString& dc) {
    // The object is worked out from the current state, so the customer and bank account of the row
    // must be set before this is called.
    const QString account = dc == u"D" ? g.var.DebitObjectAccount : g.var.CreditObjectAccount;
    QString object;
    ObjectOfAccount(g, account, object);
    for (VoucherLine& l : g.tables.Lines)
        if (l.AccNo == account && l.Dc == dc && l.Obj == object) return &l;
    return nullptr;
}

// The account of a template line when the line exists and its account carries an object.
QString objectAccount(VoucherGeneration& g, int itm) {
    // An empty result stands for a missing line, an unknown account or an account without an
    // object; ReadIssueBatch then builds no lines for that side.
    const TemplateLine t = templateLine(g, g.var.BilId, g.var.VohId, itm);
    if (!t.exists) return {};
    const auto acc = g.account(t.accNo);
    return acc && !acc->swObj.isEmpty() ? t.accNo : QString();
}

}  // namespace

// Notes whose CASH_ID is not "T" are summed into one line, and the others into one line per bank
// account. Ordinary notes of 100 and 200 with two "T" notes of 300 and 400 at one bank account
// give a line of 300 with count 2 and a line of 700 with count 2.
void AddGroupedNoteLines(VoucherGeneration& g, int& counter) {
    TVohVar& v = g.var;
    const bool receipt = v.BilId == u"RT";
    Found last = Found::No;
    const std::vector<PartNote> notes = partNotes(g, &last);

    struct CashGroup {
        QString baccNo, text, side;
        int count = 0;
        Decimal amtn, amt;
    };
    std::vector<CashGroup> groups;
    Decimal sumN, sumF;
    int ordinary = 0;
    for (const PartNote& n : notes) {
        if (n.cashId != u"T") {
            // The first ordinary note lends its number, end date and kind to the state, as the
            // summed line has room for only one.
            if (ordinary == 0) {
                v.ChkNo = n.chkNo;
                v.ChkEndDate = n.endDd;
                v.ChkKind = n.chkKnd;
            }
            ++ordinary;
            sumN += n.amtn;
            sumF += n.amt;
            continue;
        }
        // The search goes through the groups in the order they were made, so the lines follow the
        // first appearance of each bank account on the part.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const CashGroup& c) { return c.baccNo == n.baccNo; });
        if (it == groups.end()) {
            // A group is named by its first note; the remark adds the count.
            groups.push_back({n.baccNo, n.chkNo, n.side, 0, {}, {}});
            // Taken again because push_back can move the groups and leave the earlier iterator
            // invalid.
            it = groups.end() - 1;
        }
        ++it->count;
        it->amtn += n.amtn;
        it->amt += n.amt;
    }

    if (ordinary > 0) {
        // Set before the remark is built, so that the state then holds the number of notes in the
        // sum.
        v.ChkCount = ordinary;
        VoucherLine l = newLine(g, counter);
        l.Dc = receipt ? QStringLiteral("D") : QStringLiteral("C");
        SetNoteLineRemark(g, l, receipt ? QStringLiteral("0") : QStringLiteral("1"));
        // Depends on the last note number looked up on the part, not on each note in the sum; a
        // last number that was not accepted gives no suffix.
        const QString suffix = suffixText(g, last);
        if (!suffix.isEmpty()) l.AccRem += u',' + suffix;
        takeTemplateNotesAccount(g, l);
        setAmounts(g, l, sumN, sumF);
        g.tables.Lines.push_back(l);
    }
    for (const CashGroup& c : groups) {
        VoucherLine l = newLine(g, counter);
        l.Dc = receipt ? QStringLiteral("D") : QStringLiteral("C");
        // These fields must describe this group before SetNoteBankLine is called, or the line
        // would be built with those of the group before.
        v.NoteBaccNo = c.baccNo;
        v.ChkCount = c.count;
        v.ChkNo = c.text;
        SetNoteBankLine(g, l);
        setAmounts(g, l, c.amtn, c.amt);
        if (l.AccNo.isEmpty()) {
            // The bank account has no ledger account: the template's cash-note line, else its notes line.
            const auto named = findNote(g, c.side, c.text);
            const bool cash = named && named->cashId == u"T";
            const int itm = receipt ? (cash ? 2 : 3) : (cash ? 6 : 7);
            l.AccNo = templateLine(g, v.BilId, v.VohId, itm).accNo;
            FillLineObjectIfKnown(g, l);
        }
        g.tables.Lines.push_back(l);
    }
}

// Writes every accepted note as its own line, with its own suffix instead of one taken from the
// last note. Each pass fills the note fields of g.var before the helpers are called.
void AddNoteLinePerNote(VoucherGeneration& g, int& counter) {
    TVohVar& v = g.var;
    const bool receipt = v.BilId == u"RT";
    Found last = Found::No;
    const std::vector<PartNote> notes = partNotes(g, &last);
    // Kept because an endorsed note switches the customer for its own line only; both values are
    // put back at the end of each pass.
    const QString partCus = v.CusNo, partSnm = v.CusSnm;
    for (const PartNote& n : notes) {
        v.ChkNo = n.chkNo;
        v.NoteBankObject = n.baccNo;
        v.NoteCashId = n.cashId;
        // This field selects the branch below. A "T" note without a bank account leaves it empty
        // and is handled like an ordinary note.
        v.NoteBaccNo = n.cashId == u"T" ? n.baccNo : QString();
        v.ChkCount = 1;
        v.ChkEndDate = n.endDd;
        v.ChkKind = n.chkKnd;
        VoucherLine l = newLine(g, counter);
        l.Dc = receipt ? QStringLiteral("D") : QStringLiteral("C");
        if (!v.NoteBaccNo.isEmpty()) {
            SetNoteBankLine(g, l);
        } else {
            SetNoteLineRemark(g, l, receipt ? QStringLiteral("0") : QStringLiteral("1"));
            const QString suffix = suffixText(g, n.how);
            if (!suffix.isEmpty()) l.AccRem += u',' + suffix;
            // An endorsed note names its own customer as the line's object.
            if (n.how == Found::EndorsedReceivable) setCustomer(g, n.cusNo);
            takeTemplateNotesAccount(g, l);
        }
        setAmounts(g, l, n.amtn, n.amt);
        g.tables.Lines.push_back(l);
        v.CusNo = partCus;
        v.CusSnm = partSnm;
    }
    // Filled only for the lines of this loop; cleared so that lines built later do not pick up the
    // last note's bank account.
    v.NoteBankObject.clear();
}

// HeadTable is the note and BodyTable its history. The record is looked up by side, note number
// and item, and when it is missing the reader returns false before it has changed the state.
bool ReadNoteChange(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& note = *g.tables.HeadTable;
    MSQLTable& history = *g.tables.BodyTable;
    if (!history.findKey({v.ChkSide, v.BilNo, v.Itm})) return false;
    v.UseTemplateLine = true;
    const QDate trsDd = dateOf(history, "TRS_DD");
    // The date of the history record becomes the bill date; an invalid one keeps the date already
    // there.
    if (trsDd.isValid()) v.BilDate = trsDd;
    v.StaffNo = history.asString("CHK_MAN").trimmed();
    v.Dep = note.asString("DEP").trimmed();
    v.ExcRto = rateOr1(note.asDecimal("EXC_RTO"));
    // "R9" takes the party from CT_SUP and every other id from CUS_NO.
    setCustomer(g, note.asString(v.BilId == u"R9" ? "CT_SUP" : "CUS_NO").trimmed());
    v.DocDate = dateOf(note, "RCV_DD");
    v.ChkNo = note.asString("CHK_NO").trimmed();
    v.ChkEndDate = dateOf(note, "END_DD");
    v.ChkKind = note.asString("CHK_KND").trimmed();
    setBankAccount(g, note.asString("BACC_NO").trimmed(), true);
    if (v.BilId == u"R6") v.BankIdCode = note.asString("ID_CODE").trimmed();
    const QString bankNo = note.asString("BANK_NO").trimmed();
    // A null name, from an empty bank number or a lookup without result, makes BankName fall back
    // to the bank number itself.
    const QVariant name = bankNo.isEmpty() ? QVariant()
                                           : Database::scalar(g.ctx.orvData(),
                                                              Sql(QStringLiteral("SELECT COALESCE(NAME, '') FROM BANK "
                                                                                 "WHERE BNK_NO = ?"),
                                                                  {bankNo}));
    v.BankName = name.isNull() ? bankNo : name.toString().trimmed();
    v.AmtnTotal = note.asDecimal("AMTN");
    v.AmtnCas = note.asDecimal("AMTN_CAS");
    v.AmtnDifCas = note.asDecimal("AMTN_DIF_CAS");
    v.CasRto = note.asDecimal("CAS_RTO");
    return true;
}

// Works in one of two ways, chosen by UseTemplateLine. When it is true, the notes only add to the
// totals and the first note describes the slip. When it is false, each note found also becomes a
// line of its own.
bool ReadNoteBatchSlip(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    const QString pcId = head.asString("PC_ID").trimmed();
    const QDate pcDd = dateOf(head, "PC_DD");
    if (pcDd.isValid()) v.BilDate = pcDd;
    setBankAccount(g, head.asString("BACC_NO").trimmed(), true);
    if (v.BilId == u"R22") {
        // Made one line per note; the rest of the generation runs as a cash-in slip.
        v.UseTemplateLine = false;
        v.BilId = QStringLiteral("R2");
    } else {
        v.UseTemplateLine = true;
    }
    // Read after "R22" has become "R2", so such a slip uses position 2 as well. "P2" uses position
    // 1.
    const int notesItm = v.BilId == u"R1" || v.BilId == u"R2" ? 2 : v.BilId == u"P2" ? 1 : 0;
    const QString notesAcc = templateLine(g, v.BilId, v.VohId, notesItm).accNo;
    // An account with object type "5" forces one line per note, whatever the bill id chose above.
    if (const auto acc = g.account(notesAcc); acc && acc->swObj == u"5") v.UseTemplateLine = false;
    v.ExcRto = rateOr1(v.ExcRto);
    // Cleared because the loop below takes a null end date as the sign that no note has described
    // the slip yet. A date left from before would keep out the first note's customer and kind.
    v.ChkEndDate = QDate();

    auto lines = select(g.ctx, Sql(QStringLiteral("SELECT CHK_NO FROM TF_TCHK WHERE PC_ID = ? AND PC_NO = ? ORDER BY ITM"),
                                   {pcId, v.BilNo}));
    int counter = 10;
    if (!lines->isEmpty()) {
        // Counts all rows of the slip. In the one-line-per-note way the loop replaces it with 1
        // for each line.
        v.ChkCount = lines->recordCount();
        lines->first();
        v.ChkNo = lines->asString("CHK_NO").trimmed();
    }
    for (lines->first(); !lines->eof(); lines->next()) {
        const QString chkNo = lines->asString("CHK_NO").trimmed();
        auto note = select(g.ctx, Sql(QStringLiteral("SELECT END_DD, CUS_NO, CHK_KND, AMTN, AMTN_CAS, AMTN_DIF_CAS, DEP "
                                                     "FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"),
                                      {v.ChkSide, chkNo}));
        // A row whose note is not in MF_CHK adds no amount and no line, though it stays in the
        // count taken above.
        if (note->isEmpty()) continue;
        const Decimal amtn = note->asDecimal("AMTN"), dif = note->asDecimal("AMTN_DIF_CAS");
        v.AmtnTotal += amtn;
        v.AmtnCas += note->asDecimal("AMTN_CAS");
        v.AmtnDifCas += dif;
        // With a template line, the first note that has an end date settles date, customer and
        // kind. If the first note has none, the next one replaces its values.
        if (!v.UseTemplateLine || v.ChkEndDate.isNull()) {
            v.ChkEndDate = dateOf(*note, "END_DD");
            setCustomer(g, note->asString("CUS_NO").trimmed());
            v.ChkKind = note->asString("CHK_KND").trimmed();
        }
        if (v.UseTemplateLine) continue;
        v.ChkCount = 1;
        v.ChkNo = chkNo;
        VoucherLine l = newLine(g, counter);
        const bool payable = v.BilId == u"P2";
        SetNoteLineRemark(g, l, payable ? QStringLiteral("1") : QStringLiteral("0"));
        l.Dc = payable ? QStringLiteral("D") : QStringLiteral("C");
        v.Dep = note->asString("DEP").trimmed();
        l.Dep = v.Dep;
        SetLineAccount(g, l, notesAcc);
        // The cash difference is part of the line: a note of 1000 with a difference of -20 gives
        // 980. The state keeps the two apart, in AmtnTotal and AmtnDifCas.
        l.Amtn = amtn + dif;
        l.ExcRto = v.ExcRto;
        l.Flag = QStringLiteral("T");
        g.tables.Lines.push_back(l);
    }
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

// Builds no lines. The amounts come from the slip's head, and only its first note is read, to
// supply the end date, customer and kind.
bool ReadDiscountSlip(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    const QDate pcDd = dateOf(head, "PC_DD");
    if (pcDd.isValid()) v.BilDate = pcDd;
    setBankAccount(g, head.asString("BACC_NO").trimmed(), true);
    v.ExcRto = rateOr1(v.ExcRto);
    // Stays null when the slip has no rows or its first note is not found, so no earlier end date
    // is carried over.
    v.ChkEndDate = QDate();
    auto lines = select(g.ctx, Sql(QStringLiteral("SELECT CHK_NO FROM TF_TCHK WHERE PC_ID = ? AND PC_NO = ? ORDER BY ITM"),
                                   {head.asString("PC_ID").trimmed(), v.BilNo}));
    if (!lines->isEmpty()) {
        v.ChkCount = lines->recordCount();
        lines->first();
        v.ChkNo = lines->asString("CHK_NO").trimmed();
        auto note = select(g.ctx, Sql(QStringLiteral("SELECT END_DD, CUS_NO, CHK_KND FROM MF_CHK WHERE CHK_ID = '0' "
                                                     "AND CHK_NO = ?"),
                                      {v.ChkNo}));
        if (!note->isEmpty()) {
            v.ChkEndDate = dateOf(*note, "END_DD");
            setCustomer(g, note->asString("CUS_NO").trimmed());
            v.ChkKind = note->asString("CHK_KND").trimmed();
        }
    }
    // The total is the cash amount plus the difference: 9800 and 200 give 10000.
    v.AmtnTotal = head.asDecimal("AMTN_CAS") + head.asDecimal("AMTN_DIF_CAS");
    v.AmtnDifCas = head.asDecimal("AMTN_DIF_CAS");
    v.CasRto = head.asDecimal("AMTN_CHK_RTO");
    return true;
}

// Builds debit lines from template position 1 and credit lines from position 2, each only if its
// account carries an object. Rows with the same account, side and object are merged into one line.
bool ReadIssueBatch(VoucherGeneration& g) {
    TVohVar& v = g.var;
    DataSet& head = *g.tables.HeadTable;
    const bool sheet = v.BilId == u"KL";
    v.DebitObjectAccount = objectAccount(g, 1);
    v.CreditObjectAccount = objectAccount(g, 2);
    const QDate bilDate = dateOf(head, sheet ? "CHK_DD" : "KP_DD");
    if (bilDate.isValid()) v.BilDate = bilDate;
    v.BaccNo = head.asString("BACC_NO").trimmed();
    v.Dep = head.asString("DEP").trimmed();
    v.ExcRto = rateOr1(v.ExcRto);
    v.ChkKind = QStringLiteral("0");

    // The left join keeps a "KL" row that has no matching MF_ARP record; its PAY_DD is then null.
    // The other query has no PAY_DD, which is why the loop below reads it only for a sheet.
    const Sql sql = sheet ? Sql(QStringLiteral("SELECT L.AMTN, L.CHK_NO, L.CUS_NO, L.END_DD, A.PAY_DD FROM TF_CHK1 L "
                                               "LEFT JOIN MF_ARP A ON A.ARP_ID = '2' AND A.OPN_ID = L.ARP_OPN_ID AND "
                                               "A.ARP_NO = L.ARP_NO WHERE L.OPN_NO = ? ORDER BY L.ITM"),
                                {v.BilNo})
                          : Sql(QStringLiteral("SELECT AMTN, CHK_NO, CUS_NO, END_DD FROM TF_KP WHERE KP_NO = ? "
                                               "ORDER BY ITM"),
                                {v.BilNo});
    auto lines = select(g.ctx, sql);
    v.AmtnTotal = Decimal(0);
    // Summed in a separate pass, so the total is complete even when one side or both build no
    // lines.
    for (lines->first(); !lines->eof(); lines->next()) v.AmtnTotal += lines->asDecimal("AMTN");

    int counter = 20;
    const auto sideLines = [&](const QString& dc) {
        const QString account = dc == u"D" ? v.DebitObjectAccount : v.CreditObjectAccount;
        for (lines->first(); !lines->eof(); lines->next()) {
            v.ChkCount = 1;
            v.ChkNo = lines->asString("CHK_NO").trimmed();
            // Comes before findMergeableLine, which compares the object of the current customer.
            // With the previous row's customer still set, the amount could be added to the wrong
            // party's line.
            setCustomer(g, lines->asString("CUS_NO").trimmed());
            v.ChkEndDate = dateOf(*lines, "END_DD");
            if (sheet) v.PayDate = dateOf(*lines, "PAY_DD");
            VoucherLine* l = findMergeableLine(g, dc);
            if (!l) {
                g.tables.Lines.push_back(newLine(g, counter));
                l = &g.tables.Lines.back();
            }
            l->MakNo = v.MakNo;
            l->Dep = v.Dep;
            l->Dc = dc;
            l->AccNo = account;
            // Adds to a line that may already hold earlier rows. Rows of 100 and 200 for one
            // supplier and 50 for another give debit lines of 300 and 50 on an account kept per
            // supplier.
            l->Amtn += lines->asDecimal("AMTN");
            l->BilNo = v.BilNo;
            FillLineObjectIfKnown(g, *l);
            if (dc == u"D")
                SetPartyLineRemark(g, *l, QStringLiteral("2"), QStringLiteral("2"));
            else
                SetNoteLineRemark(g, *l, QStringLiteral("1"));
        }
    };
    if (!lines->isEmpty()) {
        if (!v.DebitObjectAccount.isEmpty()) sideLines(QStringLiteral("D"));
        if (!v.CreditObjectAccount.isEmpty()) sideLines(QStringLiteral("C"));
        // The side passes leave the count at 1 and the last row's note and customer in the state.
        // The full count and the first row's values are set again for the steps that follow.
        v.ChkCount = lines->recordCount();
        lines->first();
        v.ChkNo = lines->asString("CHK_NO").trimmed();
        setCustomer(g, lines->asString("CUS_NO").trimmed());
        // The end date is taken from the head here, not from the first row as the note number and
        // customer are.
        v.ChkEndDate = dateOf(head, "END_DD");
    }
    // Taken after both sides are built, so template positions that count after the reader's lines
    // start behind the last of them.
    v.ReaderLineCount = int(g.tables.Lines.size());
    return true;
}

void RegisterNoteReaders() {
    RegisterBillReader(QStringLiteral("ReadNoteChange"), ReadNoteChange);
    RegisterBillReader(QStringLiteral("ReadNoteBatchSlip"), ReadNoteBatchSlip);
    RegisterBillReader(QStringLiteral("ReadDiscountSlip"), ReadDiscountSlip);
    RegisterBillReader(QStringLiteral("ReadIssueBatch"), ReadIssueBatch);
}

}  // namespace qen
