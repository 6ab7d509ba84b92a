#pragma once
// Tests and small actions that the bill windows share: checked vouchers, notes that moved on,
// expired master records, typed bill numbers, receipt sub-line sums, payment-term texts, the
// expense index move, open-item bill numbers and vouchers merged into accumulated vouchers.

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <span>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "SqlDataSets.h"

namespace qen {

// True when voucher makNo may still be changed by usr: not found, not checked, checked by usr
// himself, or the company lets checked vouchers change (ChangeCheckedVoucher "T").
bool IsVoucherChecked(CompanyContext& ctx, const QString& makNo, const QString& usr);


// Master records with an end date, by message index (COMMON 10060 + index).
struct MasterExpiry {
    int msgIndex;
    const char* table;
    const char* keyField;
    const char* dateField;
};
std::span<const MasterExpiry> masterExpiries();

// True, after an information message, when the record of `keys` in `table` has a date in
// `fieldName` on or before the bill date (dates compared without time).
bool CheckMasterExpired(CompanyContext& ctx, MSQLTable& table, const QVariantList& keys, const QString& fieldName,
                        const QDateTime& billDate, int msgIndex);
// The same on the master of msgIndex (3 to 8) with its code.
bool CheckMasterExpired(CompanyContext& ctx, int msgIndex, const QString& code, const QDateTime& billDate);

// True when the series of bilId exists and its numbers may not be typed (BILN.XG_ID not "Y").
bool IsBillKindEditable(CompanyContext& ctx, const QString& bilId);

// Sums of the sub-lines (TF_QEN3) of one receipt or payment line; 0 and 0 without sub-lines.
void SumReceiptSubLines(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, Decimal& amtn,
                        Decimal& amt);

// Text of a customer's payment terms: kind "1" worded for a customer, any other for a supplier.
QString DescribePayTerms(CompanyContext& ctx, const QString& kind, const QString& cusNo);
// The same from the customer's CLS_MTH, CLS_DD, MM_END and CHK_DD already read (reports read them in batches).
QString DescribePayTerms(CompanyContext& ctx, const QString& kind, const QString& method, const QString& clsDd,
                         const QString& mmEnd, const QString& chkDd);

// Moves the expense index codes that TF_EXP uses from INDX to INDX1, once per company (remembered
// in QEN_SETTING), in one transaction. Codes that products (PRDT.IDX1) still use stay in INDX.
// True when this call did the move.
bool CleanUnusedExpenseIndex(CompanyContext& ctx);
// Inside the caller's transaction: false when the QEN_SETTING row `setting` is there already (the
// work was done), else the row is written and true. A second desk waits for the row and then
// finds it taken.
bool ClaimOncePerCompany(CompanyContext& ctx, const QString& setting);
extern const char* const kExpenseIndexMovedSetting;

// Gives the open items (MF_ARP, OPN_ID "2") of each row's ARP_NO the new bill number.
void SetBillNoOfArpItems(CompanyContext& ctx, DataSet& rows, const QString& arpId, const QString& oldBilNo,
                         const QString& newBilNo);
void SetBillNoOfArpItem(CompanyContext& ctx, const QString& arpId, const QString& arpNo, const QString& oldBilNo,
                        const QString& newBilNo);

// Which bill table carries the voucher number of a bill id.
struct BillKindList {
    int row;
    const char* billIds;      // comma-separated
    const char* table;
    const char* tableNoLine;  // used instead when the line number is 0 or less; nullptr: same table
    const char* idField;      // nullptr: the table has no id field
    const char* idPrefix;     // nullptr: the id value is the bill id; else ids starting with it ...
    const char* idMatch;      // ... take this value
    const char* idOther;      // ... and the others this one
    const char* numberField;
};
std::span<const BillKindList> billKindLists();
// The first list whose ids hold bilId (as a whole item); nullptr when none.
const BillKindList* FindBillKindList(const QString& bilId);

// Handles a voucher merged into an accumulated voucher (TF_AC1, TF_AC, MF_AC). Mode "1" informs
// (COMMON 19034); "2" asks (COMMON 19035) and aborts silently on No; any other mode, unless the
// accumulated voucher has AC_TYPE "1", clears VOH_NO of the other bills of the kind that carry makNo.
void CheckMergedVoucher(CompanyContext& ctx, const QString& mode, const QString& makNo, const QString& bilId,
                        const QString& bilNo, int itm);

}  // namespace qen
