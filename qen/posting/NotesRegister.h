#pragma once
// The notes register of bills that bring notes: a note row in MF_CHK with its first history row
// in TF_CHK; a cash note also gets its second row and its bank document. A note whose number
// the other side already holds is the company's own note coming back (payable "8") or a
// customer's note passed on to a supplier (receivable "6"). Runs inside the caller's transaction.

#include <QDate>
#include <QString>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

// Parameters of one note. RegisterNote writes USR, EXC_RTO and CHK_KND back when it fills a default.
struct TParaRec {
    QString CHK_ID;        // "0" receivable, "1" payable
    QString CHK_NO;
    QDate TRS_DD;          // bill date: received or issued, first transaction
    QString BIL_NO;        // the bill that brings the note
    QString DEP;
    QString CUS_NO;
    QString BANK_ACC;      // receivable: bank code of the note; payable: the account it is drawn on
    QDate END_DD;          // due date
    Decimal AMT;
    QString CUR_ID;        // empty: local currency
    Decimal EXC_RTO;       // 0, or any rate without currency, is taken as 1
    QString CASH_ID;       // "T" a cash note, cashed at once
    QString CHK_KND;       // empty is "0"
    QString CASH_BACC_NO;  // account a cash note is cashed into
    QString BIL_ID;        // kind of the bill ("RT", "PT" ...)
    QString FLOW_BIL_ID;   // kind whose approval flow decides whether the note is approved
    QString SAL_NO;
    QString USR;           // empty: the current user
};

// Registers one note. Refuses with a message (and aborts the caller's operation) a date that is
// no date, a number that is already registered to something else, and a note of the other side
// that is no longer on hand. A note this bill registered and that has moved on is left alone.
void RegisterNote(CompanyContext& ctx, TParaRec& rec);

// Removes what bill `bilNo` of kind `bilId` registered for note ChkNo while the note still
// stands where the bill put it. 1 when done or nothing was to be done, 0 when the note has moved
// on (or belongs to another bill) and was left alone. An empty bilNo skips the owner test.
int UnregisterNote(CompanyContext& ctx, const QString& chkId, const QString& chkNo, const QString& bilId,
                   const QString& usr, const QString& bilNo = {});

// Writes the bank document of a cash note from the note and its history row `itm`, and stores
// its number in that row's BB_NO.
void PostNoteToBank(CompanyContext& ctx, const QString& chkId, const QString& chkNo, int itm,
                    const QString& flowBilId, const QString& usr);
// Deletes the bank document named in history row `itm` of the note, when there is one.
void DeleteNoteBankEntry(CompanyContext& ctx, const QString& chkId, const QString& chkNo, int itm,
                         const QString& bilId, const QString& usr);

}  // namespace qen
