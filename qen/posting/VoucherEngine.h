#pragma once
// Turning one saved bill into its accounting voucher by the bill kind's template, and removing a
// voucher. A generation runs inside the caller's transaction, in a savepoint of its own: nothing
// of a voucher that is not written stays. When a stage refuses a rebuild, the old voucher is
// removed all the same and the bill's VOH_NO cleared, so the bill never keeps a voucher of its
// old amounts; within the closed period the old voucher stays as it is.
// Questions are asked before the savepoint is taken (under a user operation they are asked with
// no transaction open, and the operation runs again with the answer).

#include <QDate>
#include <QString>

#include "CompanyContext.h"
#include "posting/VoucherState.h"

namespace qen {

// Rebuilds the bill's voucher and stores its MAK_NO in the bill's VOH_NO. newMakNo is the new
// voucher's MAK_NO; oldMakNo when the old voucher was kept (the date the voucher gets lies in the
// closed period, declined, checked); empty when the bill has no voucher any more (a stage
// refused the new one, or the bill lost its template).
void GenerateBillVoucher(CompanyContext& ctx, const QString& vohId, const QString& oldMakNo, const QString& bilId,
                         const QString& bilNo, const QDate& bilDate, int itm, QString& newMakNo);

// Removes the voucher; false when there is none, the number is empty or the user declined. The
// caller clears its own VOH_NO.
bool DeleteBillVoucher(CompanyContext& ctx, const QString& makNo);

// True (after its message) when both dates are set and `date` is on or before `closeDate`.
bool WarnVoucherDateClosed(CompanyContext& ctx, const QDate& closeDate, const QDate& date);

// Stores the number in the bill's VOH_NO (the line's, for bills whose lines carry vouchers).
void WriteBackVoucherNo(VoucherGeneration& g, const QString& newMakNo);

// Makes the cost work tables (Temp_VOH, Temp_VOH1, Temp_VOH2) empty on the company connection, or
// drops them when `create` is false. Every generation does this around its stages.
void VoucherWorkTables(CompanyContext& ctx, bool create);

// The state of the last generation of the company (for the readers' tests and diagnostics).
const VoucherGeneration* LastVoucherGeneration(CompanyContext& ctx);

}  // namespace qen
