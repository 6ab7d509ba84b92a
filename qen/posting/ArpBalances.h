#pragma once
// Monthly receivable and payable balances (SARP): per side, calendar year and month, customer and
// index, what was billed, settled, held in notes, ordered and announced by fax, in local
// currency. Every change is an upsert that adds to the stored value, inside the caller's
// transaction. Under an approval flow for the bill kind nothing is posted. Customer codes that
// differ only by letter case are one customer: the rows carry the master's spelling.
//
// `posted` of the services below: whether the amounts are (a take-back: were) in the balances,
// as the bill's approval stamp says. A take-back passes the stamp of the stored bill, so that it
// gives back exactly what its posting added whatever the approval flow is today. Unset: as
// today's approval flow for the bill kind and user says.

#include <QDate>
#include <QString>
#include <optional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"

namespace qen {

// A bill's old contribution and its new one.
struct ArpBalanceChange {
    QString BilId, ArpId, Usr;
    QString OldCusNo;  // blank: the new customer
    QDate OldDate;     // invalid: the new date
    QString OldIdxNo;  // the index the old contribution was posted with (blank: none)
    Decimal OldAmtnArp, OldAmtnCls, OldAmtnChk;
    QString NewCusNo;
    QDate NewDate;
    QString NewIdxNo;
    Decimal NewAmtnArp, NewAmtnCls, NewAmtnChk;
    // Whether the old contribution is in the balances (the stored bill's approval stamp); unset:
    // as today's approval flow says.
    std::optional<bool> OldPosted;
};

// Takes the old contribution off the row of its own customer, index and month and adds the new
// one to the new row (created when missing; the note amount on the receivable side only). False
// when an approval flow applies to the new contribution (it is not posted).
bool ReplaceArpBalance(CompanyContext& ctx, const ArpBalanceChange& change);
// Takes a settlement off (AMTN_CLS, and AMTN_CHK on the receivable side). `posted` says whether
// it was posted (unset: today's approval flow decides). 1 when the row was found and changed.
int ReverseArpBalance(CompanyContext& ctx, const QString& bilId, const QString& arpId, const QString& cusNo,
                      const QDate& date, const Decimal& amtnCls, const Decimal& amtnChk, const QString& usr,
                      const QString& idxNo, std::optional<bool> posted = {});
// Adds to (creating the row) or subtracts from (a missing row is left alone) one amount field;
// a row whose amounts all come to zero is deleted. "AMTN_SO" only for customers with SO_CRD "T".
void AddArpBalanceField(CompanyContext& ctx, const QString& bilId, const QString& arpId, const QString& cusNo,
                        const QString& fieldName, const QDate& date, const Decimal& amount, const QString& usr,
                        const QString& idxNo, std::optional<bool> posted = {});
void SubArpBalanceField(CompanyContext& ctx, const QString& bilId, const QString& arpId, const QString& cusNo,
                        const QString& fieldName, const QDate& date, const Decimal& amount, const QString& usr,
                        const QString& idxNo, std::optional<bool> posted = {});
// Adds (sign other than "-") or subtracts one field, without approval test; the row stays.
void UpdateArpBalanceField(CompanyContext& ctx, const QString& sign, const QString& arpId, const QString& cusNo,
                           const QString& fieldName, const QDate& date, const Decimal& amount, const QString& idxNo);
// Posts (sign other than "-") or takes back a receipt or payment: settled, note and fax amounts
// (the last two on the receivable side only; a receipt "RT" lowers the fax total when posted).
void UpdateArpBalance(CompanyContext& ctx, const QString& sign, const QString& bilId, const QString& arpId,
                      const QString& cusNo, const QDate& date, const Decimal& amtnCls, const Decimal& amtnChk,
                      const Decimal& amtnFax, const QString& usr, const QString& idxNo,
                      std::optional<bool> posted = {});
// Posts or takes back write-off lines (fields BIL_DD, CUS_NO, AMTN_CLS), each into the month of
// the settled item's bill date.
void PostArpClosing(CompanyContext& ctx, const QString& sign, const QString& bilId, const QString& arpId,
                    DataSet& lines, const QString& usr, const QString& idxNo, std::optional<bool> posted = {});

}  // namespace qen
