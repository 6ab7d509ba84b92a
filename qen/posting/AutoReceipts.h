#pragma once
// Automatic receipts ("RT", side "1") and payments ("PT", side "2") of lines that are paid on the
// spot: other income "ER", other expense "EP" and the notes worksheet "KL". The receipt settles
// the line's open item and carries the cash and bank documents and the note. Runs inside the
// calling bill's transaction; a re-save takes off what the stored receipt carried, read under a
// lock on its row so that a second desk saving the same bill waits for the first.

#include <QDate>
#include <QString>
#include <optional>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

// What one source line pays now, in the bill's currency, and the line's data.
struct AutoReceiptLine {
    QString BilId;  // "ER", "EP" or "KL"
    QString ArpNo;  // the line's open item; empty: nothing to settle
    QDate Date;
    QString CusNo, CurId;
    Decimal ExcRto;
    Decimal Cash;
    QString CashAcc;
    Decimal Bank;
    QString BankAcc;
    Decimal Note;
    QString ChkNo, Dep, NoteBank;
    QDate EndDD;
    QString UsrNo, BilNo;
    Decimal OldTotal, NewTotal;  // the line's local amount at the previous save and now
    Decimal Gross;               // the line's amount in its currency: paid in full, it pays NewTotal
    QString Usr, IdxNo;
    // Where and whether OldTotal went into the balances at the previous save, for a line that had
    // no automatic bill then (a stored bill's own row says it otherwise): the line's customer
    // (blank: CusNo), date (invalid: Date) and index, and the stored bill's approval stamp (unset:
    // today's approval flow).
    QString OldCusNo;
    QDate OldDate;
    QString OldIdxNo;
    std::optional<bool> OldPosted;
};

// Creates the automatic bill (rpNo empty; it gets the new number) or rewrites bill rpNo. False,
// writing nothing, when rpNo no longer names a receipt.
bool CreateAutoReceipt(CompanyContext& ctx, const AutoReceiptLine& line, QString& rpNo);

// Moves the source line's billed amount in the balances (not when newCusNo is empty; with
// noNewTotal only the old amount goes out) and removes the automatic bill rpNo when it exists:
// what it settled, its notes and documents, and its balance amounts where they were posted.
// The old amount comes off where the stored bill posted it and only when its stamp says it was
// posted; for a line without automatic bill, off oldCusNo/oldDate/oldIdxNo when oldPosted says
// so (unset: today's approval flow).
void DeleteAutoReceipt(CompanyContext& ctx, const QString& bilId, const QString& rpNo, const QString& oldCusNo,
                       const QDate& oldDate, const Decimal& oldTotal, const QString& newCusNo, const QDate& newDate,
                       const Decimal& newTotal, bool noNewTotal, const QString& usr, const QString& oldIdxNo,
                       const QString& newIdxNo, std::optional<bool> oldPosted = {});

// The party head of a receipt or payment as it is being saved, for its notes and documents.
struct ReceiptNotesRow {
    QString RP_ID, RP_NO;
    QDate RP_DD;
    QString CUS_NO, CUR_ID;
    Decimal EXC_RTO;
    QString USR;
    QString DEP, USR_NO;  // of the summary row MF_QEN
    QString CHK_NO[5];
    Decimal AMT_CHK[5];
    Decimal AMT_BC, AMT_BB;
    Decimal AMTN_BC, AMTN_BB;  // their local amounts; 0: at the rate
    QString BC_NO, BB_NO;      // updated: the documents now posted
};

// Mode 1: unregisters the notes the stored row had and registers the row's notes, deletes the
// stored cash and bank documents and posts new ones (numbers into BC_NO/BB_NO). Mode 0: removes
// them only. bilId is the kind whose approval flow governs the notes and documents.
void PostReceiptNotesAndBank(CompanyContext& ctx, const QString& bilId, int mode, const QString& noteBank,
                             const QDate& endDD, const QString& cashAcc, const QString& bankAcc, ReceiptNotesRow& row);

// What an automatic bill holds, in the shape of CreateAutoReceipt's arguments. Accounts and the
// due date keep the caller's value where the bill has none.
struct ReceiptPayInfo {
    Decimal Cash, Bank, Note;
    QString CashAcc, BankAcc, ChkNo, NoteBank;
    QDate EndDD;
};
void GetReceiptPayInfo(CompanyContext& ctx, const QString& rpId, const QString& rpNo, ReceiptPayInfo& info);

// Bank code of receivable note chkNo (chkId "0") or account of a payable note; empty when missing.
void GetNoteBankOrAccount(CompanyContext& ctx, const QString& chkId, const QString& chkNo, QString& text);

}  // namespace qen
