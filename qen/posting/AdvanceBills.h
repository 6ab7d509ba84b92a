#pragma once
// The advance bill of an over-receipt: the surplus of a receipt (side "1", kind "RT") or payment
// (side "2", kind "PT") kept as an advance, a bill of its own (MF_QEN, TF_QEN with IRP_ID "T",
// one TF_QEN3 line). Every save of the source rebuilds it under a new number. Runs inside the
// source bill's transaction; any error reaches the caller and rolls the whole save back.

#include <QDate>
#include <QString>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

// The surplus and the source receipt's data.
struct AdvanceBill {
    QString RpId;  // "1" receipt side, "2" payment side
    QString CusNo;
    QDate RpDate;
    QString CurId;
    Decimal ExcRto;     // 0 is taken as 1
    Decimal Amt, Amtn;  // the surplus in the currency and in local currency (absolute values)
    QString AccNo;      // advance account
    QString VohId;      // the source receipt's voucher template
    QString OldMakNo;   // voucher number of the earlier advance bill
    QString Dep, UsrNo, BilNo, Usr, IdxNo;
};

// advRpNo: in, the advance made at an earlier save (empty when none), which is removed; out, the
// new advance's number, or empty when no surplus is left.
void CreateAdvanceBill(CompanyContext& ctx, const AdvanceBill& bill, QString& advRpNo);
// Removes advance bill advRpNo of side rpId and its voucher makNo; its number is recycled when
// the bill exists. Nothing for an empty number.
void DeleteAdvanceBill(CompanyContext& ctx, const QString& rpId, const QString& advRpNo, const QString& makNo,
                       const QString& usr);

}  // namespace qen
