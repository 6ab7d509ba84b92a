#pragma once
// What the bill kinds beside the receipts post and how it is rebuilt. Each kind's parts read only
// its own rows, so that the tables of several kinds add up (RoundTripTables +=) to the check of
// one company on which they all post.

#include <QSqlDatabase>

#include "RoundTrip.h"

namespace qen::test {

// The multi-party slips: their lines' notes, bank book and totals (TF_QEN rows with ISMULTCUS "T").
RoundTripTables SlipRoundTripTables();
// The batch write-offs: what they settle on the items, by approved bills.
RoundTripTables WriteOffRoundTripTables();
// The batch slips of notes and the single changes of notes, beside notes typed by hand: notes on
// hand, the open items the changes make, the slips' and changes' bank documents.
RoundTripTables NoteSlipRoundTripTables();
// The cheque issuing worksheets and batch issues.
RoundTripTables IssueRoundTripTables();
// The other income and expense bills.
RoundTripTables IncomeExpenseRoundTripTables();
// The deposit/withdrawal documents of the bank windows, in local currency: their month totals.
RoundTripTables BankDocumentRoundTripTables();

// No item is received beyond its amount unless the clerk confirmed the over-write-off: the
// confirmations are rows of a table of the test (made by CreateConfirmations), recorded by the
// driver when it answers the question.
RoundTripTables ItemLimitRoundTripTables();
void CreateConfirmations(QSqlDatabase db);
void RecordConfirmation(QSqlDatabase db, const QString& arpId, const QString& arpNo);

}  // namespace qen::test
