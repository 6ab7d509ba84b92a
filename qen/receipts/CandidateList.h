#pragma once
// The tick list of candidate documents (advance bills or opposite-side open items) that the
// advance and offset dialogs fill from their query, and the party test both use.

#include <QString>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Sql.h"

namespace qen {

// Defines and opens the list's table: YN, BIL_NO, ITM, CUS_NO, CUS_NAME, BIL_DD, ARP_NO, REM
// (shown, labels 19101 ... 19108 of "QENAA"), BIL_ID, EXC_RTO and OPN_ID (hidden). YN is "Y" on
// a ticked row. The party columns are worded for customers when the documents' side is "1", for
// suppliers otherwise; hiddenField (ARP_NO for advances, ITM for items) is not shown.
void DefineCandidateTable(CompanyContext& ctx, MMemTable& list, const QString& side, const QString& hiddenField);
// Appends the rows of a select to the list, fields matched by name.
void FillCandidates(CompanyContext& ctx, MMemTable& list, const Sql& query);
void TickAllCandidates(MMemTable& list, bool ticked);  // the current row becomes the first
void ToggleCandidate(MMemTable& list, int row);
bool AnyCandidateTicked(const DataSet& list);
bool CandidateTicked(const DataSet& list, int row);

// "(alias.CUS_NO = party)", with includeSub also the party's subordinates (CUST_CHK).
Sql PartyCondition(const QString& alias, const QString& party, bool includeSub);
// True when cusNo is the party or, with includeSub, one of its subordinates.
bool IsPartyOrSubordinate(CompanyContext& ctx, const QString& party, const QString& cusNo, bool includeSub);

}  // namespace qen

namespace qen {

// Writes a pair of head totals (AMTN_IRP/AMT_IRP, AMTN_ARP/AMT_ARP) from the total of the mode's
// amounts and the sum of the other ones: the other field takes that sum or, when it is 0, the
// total converted by the head's rate (to local currency in currency mode; to the bill currency
// otherwise, when the head has a currency and a rate). A total of 0 clears both.
void WriteHeadPairTotals(CompanyContext& ctx, DataSet& head, const QString& localField, const QString& billField,
                         const Decimal& total, const Decimal& other, bool currencyMode);
// The head's rate, 0 when it has none.
Decimal HeadRate(const DataSet& head);
bool HeadHasCurrency(const DataSet& head);
// The amount mask of the dialogs: ",0.0000" in currency mode, else the company's decimals.
QString AmountMask(const CompanyContext& ctx, bool currencyMode);

}  // namespace qen
