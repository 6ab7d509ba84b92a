#pragma once
// Bank book postings of other bills: one bank document "BT" (MF_BAC head, one TF_BAC line) per
// movement and the approved monthly total of the account (SBAC). Runs inside the caller's
// transaction; a re-post first takes off what the stored document carried, read under a lock on
// its row.

#include <QDate>
#include <QString>
#include <optional>
#include <QVariant>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

// Parameters of one bank document.
struct TParaRec2 {
    QString BB_NO;        // existing document to update or delete; empty for a new one
    QDate BB_DD;          // document date, also the month of the total
    QString BACC_NO;      // cash or bank account
    QString BIL_ID;       // kind of the source bill ("RT", "PT", "R0", "P0" ...)
    QString BIL_NO;       // number of the source bill
    QString PAY_MAN;      // staff member of the source bill
    QString DEP;          // department of the source bill (document line)
    QString CUR_ID;       // empty: local currency
    Decimal EXC_RTO;      // 0 is taken as 1
    Decimal AMT;          // amount in the currency
    Decimal AMTN;         // local amount as the source bill holds it; 0: AMT at the rate
    QString CUS_NO;
    QString INV_NO;
    QString ADD_ID;       // "+" money in; anything else money out
    QString REM;
    int Action = 0;       // 0 post, 1 delete
    QString FLOW_BIL_ID;  // kind whose approval flow decides whether the document is approved
    std::optional<bool> Approved;  // the source bill's approval once saved, when it decides instead of the flow
    QString USR;          // empty: the current user
};

// A cash or bank account as one save reads it: read once per transaction (outside one, every time).
struct BankAccount {
    bool found = false;
    QString type, currency, dep, accNo;  // BACC_TYPE, CURID, DEP, ACC_NO
};
const BankAccount& BankAccountOf(CompanyContext& ctx, const QString& baccNo);
// Reads the accounts not yet known in the open transaction in one statement: BankAccountOf then
// answers them without a read of its own.
void ReadBankAccounts(CompanyContext& ctx, const QStringList& baccNos);

// Action 0: writes the document and sets `result` to its number. Action 1: deletes document
// BB_NO, `result` "True" when it existed, else "False". Other actions do nothing.
void PostBankBookEntry(CompanyContext& ctx, const TParaRec2& rec, QString& result);
// Deletes document BB_NO with its lines, takes it off its monthly total when it was approved
// and recycles its number; false (nothing changed) when it does not exist.
bool DeleteBankBookEntry(CompanyContext& ctx, const TParaRec2& rec);
// Adds signed amounts to one monthly total row (SBAC), exactly on both engines; `amt` null leaves
// its currency total alone. `makeRow` makes the row when missing, else a missing row is left so.
void MoveBankMonthTotal(CompanyContext& ctx, int year, int month, const QString& baccNo, const QString& dep,
                        const QString& opnId, const Decimal& amtn, const QVariant& amt, bool makeRow);
// The statement of that move, for a caller that sends several writes in one round trip.
Sql BankMonthTotalMove(CompanyContext& ctx, int year, int month, const QString& baccNo, const QString& dep,
                       const QString& opnId, const Decimal& amtn, const QVariant& amt, bool makeRow);
// Adds signed amounts to the approved total of the account's month (the row is made when
// missing); `amt` null leaves its currency total alone.
void PostBankMonthTotal(CompanyContext& ctx, const QDate& date, const QString& baccNo, const QString& dep,
                        const Decimal& amtn, const QVariant& amt);
// Takes the stored document's amounts off the monthly total of its own date, account and
// department, when the document carries an approval stamp; a missing total row is left alone.
void ReverseBankMonthTotal(CompanyContext& ctx, const QString& bbNo);

}  // namespace qen
