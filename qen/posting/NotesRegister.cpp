/*
 * Enters the notes a bill brings in MF_CHK and TF_CHK and takes them out again. RegisterNote
 * either inserts a note with its first history row or, when the other side already holds the
 * number, adds a step to that note through takeOverOtherSide; UnregisterNote undoes whichever of
 * the two it finds. MF_CHK.CHK_STS and the newest TF_CHK row describe the same step, so they are
 * written together and both are tested before a takeover is undone. A cash note goes on to
 * PostNoteToBank, which leaves the bank document's number in the history row, where
 * DeleteNoteBankEntry looks for it.
 */
#include "posting/NotesRegister.h"

#include "DataSet.h"
#include "Language.h"
#include "Prompt.h"
#include "posting/BankBook.h"
#include "posting/PostingRows.h"
#include "posting/Takes.h"

namespace qen {

using namespace posting;

namespace {

const QString kQenAE = QStringLiteral("QENAE");
const QString kMessages = QStringLiteral("QENPOST");
constexpr int kRemarkReceived = 10150, kRemarkIssued = 10163, kRemarkCashed = 10157, kRemarkPassedOn = 10156,
              kRemarkBack = 10158;
constexpr int kMsgAlreadyRegistered = 1, kMsgBadDate = 2, kMsgNotOnHand = 3;

// Does not return: Abort leaves the caller's operation after the message, so the code behind a
// call may rely on the refused condition being false.
[[noreturn]] void refuse(CompanyContext& ctx, int number, const QString& chkNo) {
    MessageDlg(LoadFormResourceStr(ctx, kMessages, number).arg(chkNo), MsgDlgType::Warning, mbOK);
    Abort();
}

// The ending "):" plus the bill number is more than display text: UnregisterNote compares it with
// CHK_REM to recognise the bill that took a note over. A change of this format has to be made
// there too, and remarks already stored keep the old one.
QString remark(CompanyContext& ctx, int number, const QString& cusNo, const QString& bilNo) {
    const QVariant snm = Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ?"), {cusNo}));
    return LoadFormResourceStr(ctx, kQenAE, number) + u'(' + snm.toString() + QStringLiteral("):") + bilNo;
}

// The result is empty when there is no such note. The helpers and PostNoteToBank read their fields
// from this column list, so a further field has to be added here first.
std::unique_ptr<MQuery> note(CompanyContext& ctx, const QString& chkId, const QString& chkNo) {
    return select(ctx, Sql(QStringLiteral("SELECT CHK_ID, CHK_NO, INT_STS, CHK_STS, CASH_ID, RPC_NO, BIL_ID, TRS_DD, "
                                          "BACC_NO, DEP, CUR_ID, EXC_RTO, AMT, CUS_NO FROM MF_CHK "
                                          "WHERE CHK_ID = ? AND CHK_NO = ?"),
                           {chkId, chkNo}));
}

// The note's history, newest row first.
std::unique_ptr<MQuery> history(CompanyContext& ctx, const QString& chkId, const QString& chkNo) {
    return select(ctx, Sql(QStringLiteral("SELECT ITM, CHK_STS, CHK_REM, BB_NO, CHK_MAN, CLS_DATE FROM TF_CHK WHERE "
                                          "CHK_ID = ? AND CHK_NO = ? "
                                          "ORDER BY ITM DESC"),
                           {chkId, chkNo}));
}

// TRS_MAN is the user of the bill, CHK_MAN the current user, and the latter is filled only for an
// approved step. UnregisterNote later reads CHK_MAN from this row to learn whether the step also
// changed the approval on the note row. BB_NO is not set here; PostNoteToBank fills it afterwards.
void addHistory(CompanyContext& ctx, const QString& chkId, const QString& chkNo, int itm, const QString& sts,
                const TParaRec& rec, const QString& rem, bool approved) {
    exec(ctx, Sql(QStringLiteral("INSERT INTO TF_CHK (CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, TRS_MAN, CHK_REM, CHK_MAN, "
                                 "CLS_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {chkId, chkNo, itm, sts, day(rec.TRS_DD), rec.USR, rem,
                   approved ? QVariant(ctx.record.UserName) : QVariant(), approved ? day(rec.TRS_DD) : QVariant()}));
}

bool isCash(const MQuery& n) { return n.asString(QStringLiteral("CASH_ID")) == QLatin1String("T"); }

// The note has left the status it was registered with.
bool movedOn(const MQuery& n, int historyRows) {
    return NoteLeftRegistration(n.asString(QStringLiteral("CASH_ID")), n.asString(QStringLiteral("INT_STS")),
                                n.asString(QStringLiteral("CHK_STS")), historyRows);
}

// A note of the other side with this number: the company's own note comes back (receivable
// registration, payable note "8") or the customer's note is passed on (payable registration,
// receivable note "6"). Only a note still in its initial status can take that step.
void takeOverOtherSide(CompanyContext& ctx, const TParaRec& rec, const QString& other, bool approved) {
    // The side being registered gives the direction: registering a receivable finds a payable note
    // coming back, registering a payable finds a receivable note being passed on.
    const bool comesBack = rec.CHK_ID == QLatin1String("0");
    auto n = note(ctx, other, rec.CHK_NO);
    // These are the initial statuses RegisterNote gives: "D" for a payable note, "0" for a
    // receivable one. Both CHK_STS and INT_STS must still hold it, and a cash note is refused
    // whatever its status.
    const QString onHand = comesBack ? QStringLiteral("D") : QStringLiteral("0");
    if (isCash(*n) || n->asString(QStringLiteral("CHK_STS")) != onHand ||
        n->asString(QStringLiteral("INT_STS")) != onHand)
        refuse(ctx, kMsgNotOnHand, rec.CHK_NO);
    auto h = history(ctx, other, rec.CHK_NO);
    // The history is sorted by ITM descending, so the row the query stands on has the highest
    // number. With rows 1 and 2 present the new step becomes 3; a note without history starts at
    // 1.
    const int itm = h->isEmpty() ? 1 : h->asInteger(QStringLiteral("ITM")) + 1;
    const QString sts = comesBack ? QStringLiteral("8") : QStringLiteral("6");
    addHistory(ctx, other, rec.CHK_NO, itm, sts, rec,
               remark(ctx, comesBack ? kRemarkBack : kRemarkPassedOn, rec.CUS_NO, rec.BIL_NO), approved);
    // The note row carries the approval of the step it stands at.
    Sql update(QStringLiteral("UPDATE MF_CHK SET CHK_STS = ?"), {sts});
    // A note passed on takes the account of the paying bill into BACC_NO. UnregisterNote sets the
    // field back to NULL in this direction and leaves it alone in the other.
    if (!comesBack) update.add(QStringLiteral(", BACC_NO = ?"), {rec.BANK_ACC});
    // An unapproved step leaves the approval fields of the note row as they were, which is why the
    // undo restores them only when the step's history row has a CHK_MAN.
    if (approved) update.add(QStringLiteral(", CHK_MAN = ?, CLS_DATE = ?"), {ctx.record.UserName, day(rec.TRS_DD)});
    update.add(QStringLiteral(" WHERE CHK_ID = ? AND CHK_NO = ?"), {other, rec.CHK_NO});
    exec(ctx, update);
}

}  // namespace

// Checks run before the first write: the note's own side is searched first, then the other side,
// and only a number found on neither leads to a new MF_CHK row. Another CHK_ID than "0" or "1", or
// an empty number, is passed over without a message.
void RegisterNote(CompanyContext& ctx, TParaRec& rec) {
    if ((rec.CHK_ID != QLatin1String("0") && rec.CHK_ID != QLatin1String("1")) || rec.CHK_NO.isEmpty()) return;
    // The user has to be settled before approvedAtOnce, which decides by the flow kind and this
    // user.
    rec.USR = userOr(ctx, rec.USR);
    if (!rec.TRS_DD.isValid()) refuse(ctx, kMsgBadDate, rec.CHK_NO);
    const bool approved = approvedAtOnce(ctx, rec.FLOW_BIL_ID, rec.USR);
    const bool receivable = rec.CHK_ID == QLatin1String("0");
    const QString other = receivable ? QStringLiteral("1") : QStringLiteral("0");

    // A bill's own note that has not moved on is refused like a foreign one, so a bill that is
    // saved again has to call UnregisterNote before it registers the note anew.
    auto existing = note(ctx, rec.CHK_ID, rec.CHK_NO);
    if (!existing->isEmpty()) {
        // This bill's own note that has moved on stays as it is; anything else is a second registration.
        const bool ours = existing->asString(QStringLiteral("RPC_NO")) == rec.BIL_NO &&
                          existing->asString(QStringLiteral("BIL_ID")) == rec.BIL_ID;
        if (ours && movedOn(*existing, history(ctx, rec.CHK_ID, rec.CHK_NO)->recordCount())) return;
        refuse(ctx, kMsgAlreadyRegistered, rec.CHK_NO);
    }
    if (!note(ctx, other, rec.CHK_NO)->isEmpty()) {
        takeOverOtherSide(ctx, rec, other, approved);
        return;
    }

    QString bankNo, idCode, baccNo;
    if (receivable) {
        // BANK_ACC is a bank code here. The customer's ID_CODE is copied only when the bank on the
        // customer's record is this same bank; otherwise the column stays NULL.
        bankNo = rec.BANK_ACC;
        auto cust = select(ctx, Sql(QStringLiteral("SELECT BANK_NO, ID_CODE FROM CUST WHERE CUS_NO = ?"), {rec.CUS_NO}));
        if (!cust->isEmpty() && cust->asString(QStringLiteral("BANK_NO")) == rec.BANK_ACC)
            idCode = cust->asString(QStringLiteral("ID_CODE"));
    } else {
        // For a payable note BANK_ACC is the company's account, and the bank is looked up from it,
        // because the clearing days below are read by bank.
        baccNo = rec.BANK_ACC;
        bankNo = Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT BNK_NO FROM BACC WHERE BACC_NO = ?"), {baccNo}))
                     .toString();
    }
    // CAH_DD is the due date plus the bank's CHK_DAYS: due on 10 March with 3 days gives 13 March.
    // If the lookup yields nothing or the due date is invalid, it stays equal to END_DD.
    QDate cahDd = rec.END_DD;
    const QVariant days =
        Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT CHK_DAYS FROM BANK WHERE BNK_NO = ?"), {bankNo}));
    if (days.isValid() && rec.END_DD.isValid()) cahDd = rec.END_DD.addDays(days.toInt());

    rec.EXC_RTO = rateOf(rec.CUR_ID, rec.EXC_RTO);
    if (rec.CHK_KND.isEmpty()) rec.CHK_KND = QStringLiteral("0");
    const bool cash = rec.CASH_ID == QLatin1String("T");
    const QString initial = receivable ? QStringLiteral("0") : QStringLiteral("D");
    // This must come before the insert, since PostNoteToBank reads the account back from MF_CHK.
    // For a payable cash note it replaces the account taken from BANK_ACC.
    if (cash) baccNo = rec.CASH_BACC_NO;
    const QVariant chkMan = approved ? QVariant(ctx.record.UserName) : QVariant();
    const QVariant clsDate = approved ? day(rec.TRS_DD) : QVariant();

    // INT_STS keeps the initial status even for a cash note, while CHK_STS starts at "7" then.
    // AMTN is the amount times the rate, rounded to the company's decimals: 100 at 6.5 is stored
    // as 650.
    exec(ctx, Sql(QStringLiteral("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RCV_DD, BIL_ID, RPC_NO, DEP, CUS_NO, BANK_NO, "
                                 "ID_CODE, BACC_NO, END_DD, CAH_DD, CUR_ID, EXC_RTO, AMT, AMTN, TRS_DD, OPN_ID, INT_STS, "
                                 "CHK_STS, PC_FLAG, USR, PRT_SW, CASH_ID, CHK_KND, CHK_MAN, CLS_DATE, SAL_NO) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'T', ?, ?, 'F', ?, 'N', ?, "
                                 "?, ?, ?, ?)"),
                  {rec.CHK_ID, rec.CHK_NO, day(rec.TRS_DD), rec.BIL_ID, rec.BIL_NO, rec.DEP, rec.CUS_NO,
                   textOrNull(bankNo), textOrNull(idCode), textOrNull(baccNo), day(rec.END_DD), day(cahDd), rec.CUR_ID,
                   dec(rec.EXC_RTO), dec(rec.AMT), dec(roundAmount(ctx, rec.AMT * rec.EXC_RTO)), day(rec.TRS_DD),
                   initial, cash ? QStringLiteral("7") : initial, rec.USR, rec.CASH_ID, rec.CHK_KND, chkMan, clsDate,
                   rec.SAL_NO}));
    addHistory(ctx, rec.CHK_ID, rec.CHK_NO, 1, initial, rec,
               remark(ctx, receivable ? kRemarkReceived : kRemarkIssued, rec.CUS_NO, rec.BIL_NO), approved);
    // Row 2 has to exist before the bank posting, which takes its remark from that row and writes
    // BB_NO into it.
    if (cash) {
        addHistory(ctx, rec.CHK_ID, rec.CHK_NO, 2, QStringLiteral("7"), rec,
                   remark(ctx, kRemarkCashed, rec.CUS_NO, rec.BIL_NO), approved);
        PostNoteToBank(ctx, rec.CHK_ID, rec.CHK_NO, 2, rec.FLOW_BIL_ID, rec.USR);
    }
}

// Looks for the note on the bill's own side first and deletes it with its whole history. If there
// is none there, the bill may have taken over a note of the other side, and then just that one
// step is undone. Each return of 0 comes before the first write, so a refused call changes
// nothing.
int UnregisterNote(CompanyContext& ctx, const QString& chkId, const QString& chkNo, const QString& bilId,
                   const QString& usr, const QString& bilNo) {
    if (chkNo.isEmpty()) return 1;
    auto n = note(ctx, chkId, chkNo);
    if (!n->isEmpty()) {
        if (!bilNo.isEmpty() && n->asString(QStringLiteral("RPC_NO")) != bilNo) return 0;
        auto h = history(ctx, chkId, chkNo);
        if (movedOn(*n, h->recordCount())) return 0;
        // The bank documents go first, because their numbers are found only in the TF_CHK rows
        // deleted next. Rows without a BB_NO are passed over.
        for (h->first(); !h->eof(); h->next())
            DeleteNoteBankEntry(ctx, chkId, chkNo, h->asInteger(QStringLiteral("ITM")), bilId, usr);
        exec(ctx, Sql(QStringLiteral("DELETE FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId, chkNo}));
        exec(ctx, Sql(QStringLiteral("DELETE FROM MF_CHK WHERE CHK_ID = ? AND CHK_NO = ?"), {chkId, chkNo}));
        return 1;
    }
    // The other side's note this bill took over goes back only while it stands where the bill put
    // it: its status and its newest history row are this bill's step.
    const bool cameBack = chkId == QLatin1String("0");
    const QString other = cameBack ? QStringLiteral("1") : QStringLiteral("0");
    auto o = note(ctx, other, chkNo);
    if (o->isEmpty()) return 1;
    const QString stepSts = cameBack ? QStringLiteral("8") : QStringLiteral("6");
    auto h = history(ctx, other, chkNo);
    // Status, newest row and remark must agree. Comparing with "):" in front of the number keeps
    // bill 12 from matching a remark that ends in "):R12".
    if (o->asString(QStringLiteral("CHK_STS")) != stepSts || h->isEmpty() ||
        h->asString(QStringLiteral("CHK_STS")) != stepSts ||
        (!bilNo.isEmpty() && !h->asString(QStringLiteral("CHK_REM")).endsWith(QStringLiteral("):") + bilNo)))
        return 0;
    // Read before h->next() below moves the cursor to the older row; otherwise the wrong history
    // row would be deleted.
    const int stepItm = h->asInteger(QStringLiteral("ITM"));
    Sql update(cameBack ? QStringLiteral("UPDATE MF_CHK SET CHK_STS = 'D'")
                        : QStringLiteral("UPDATE MF_CHK SET CHK_STS = '0', BACC_NO = NULL"));
    if (!h->asString(QStringLiteral("CHK_MAN")).isEmpty()) {
        // The step approved the note row: it goes back to the approval of the step before.
        h->next();
        // Without an older row, both approval fields become NULL.
        const bool before = !h->eof();
        update.add(QStringLiteral(", CHK_MAN = ?, CLS_DATE = ?"),
                   {before ? textOrNull(h->asString(QStringLiteral("CHK_MAN"))) : QVariant(),
                    before ? day(h->asDateTime(QStringLiteral("CLS_DATE")).date()) : QVariant()});
    }
    update.add(QStringLiteral(" WHERE CHK_ID = ? AND CHK_NO = ?"), {other, chkNo});
    exec(ctx, update);
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? AND ITM = ?"), {other, chkNo, stepItm}));
    return 1;
}

// The entry is built from the stored note, not from the caller's parameters, so the MF_CHK row
// must already carry account, rate and amount. A receivable note is booked as "R0" with "+", a
// payable one as "P0" with "-". A missing note is ignored.
void PostNoteToBank(CompanyContext& ctx, const QString& chkId, const QString& chkNo, int itm,
                    const QString& flowBilId, const QString& usr) {
    auto n = note(ctx, chkId, chkNo);
    if (n->isEmpty()) return;
    const bool receivable = chkId == QLatin1String("0");
    TParaRec2 r;
    r.BB_DD = n->asDateTime(QStringLiteral("TRS_DD")).date();
    r.BACC_NO = n->asString(QStringLiteral("BACC_NO"));
    r.BIL_ID = receivable ? QStringLiteral("R0") : QStringLiteral("P0");
    r.ADD_ID = receivable ? QStringLiteral("+") : QStringLiteral("-");
    r.BIL_NO = chkNo;
    r.DEP = n->asString(QStringLiteral("DEP"));
    r.CUR_ID = n->asString(QStringLiteral("CUR_ID"));
    r.EXC_RTO = n->asDecimal(QStringLiteral("EXC_RTO"));
    r.AMT = n->asDecimal(QStringLiteral("AMT"));
    r.CUS_NO = n->asString(QStringLiteral("CUS_NO"));
    r.REM = Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT CHK_REM FROM TF_CHK WHERE CHK_ID = ? AND "
                                                               "CHK_NO = ? AND ITM = ?"),
                                                {chkId, chkNo, itm}))
                .toString();
    r.FLOW_BIL_ID = flowBilId;
    r.USR = usr;
    QString bbNo;
    PostBankBookEntry(ctx, r, bbNo);
    // Without this number the document could not be found again when the note is unregistered.
    exec(ctx, Sql(QStringLiteral("UPDATE TF_CHK SET BB_NO = ? WHERE CHK_ID = ? AND CHK_NO = ? AND ITM = ?"),
                  {bbNo, chkId, chkNo, itm}));
}

// Only the document number and Action 1 identify what to delete. The BB_NO in the history row is
// not cleared here; UnregisterNote removes the row itself afterwards.
void DeleteNoteBankEntry(CompanyContext& ctx, const QString& chkId, const QString& chkNo, int itm,
                         const QString& bilId, const QString& usr) {
    const QString bbNo = Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT BB_NO FROM TF_CHK WHERE CHK_ID = ? "
                                                                            "AND CHK_NO = ? AND ITM = ?"),
                                                             {chkId, chkNo, itm}))
                             .toString();
    if (bbNo.isEmpty()) return;
    TParaRec2 r;
    r.BB_NO = bbNo;
    r.Action = 1;
    r.FLOW_BIL_ID = bilId;
    r.USR = usr;
    QString result;
    PostBankBookEntry(ctx, r, result);
}

}  // namespace qen
