/*
 * Keeps a surplus as an advance bill in three tables: a header in MF_QEN, a line in TF_QEN and an
 * amount row in TF_QEN3. A save never updates an existing advance; CreateAdvanceBill deletes it
 * through DeleteAdvanceBill and inserts a new one. The number travels through advRpNo, which the
 * caller must keep and pass in at the next save, or the earlier advance is not found. Balance and
 * voucher come last, once the rows they belong to are written.
 */
#include "posting/AdvanceBills.h"

#include "common/BillNumbering.h"
#include "posting/ArpBalances.h"
#include "posting/PostingRows.h"
#include "posting/VoucherEngine.h"

namespace qen {

using namespace posting;

namespace {


// The advance bill's voucher: no old one, line 1; the engine writes the number into the bill.
void GenerateAdvanceBillVoucher(CompanyContext& ctx, const QString& vohId, const QString& bilId, const QString& advRpNo,
                                const QDate& rpDate) {
    // The engine's out parameter is needed for the call, but its value is not used here.
    QString made;
    GenerateBillVoucher(ctx, vohId, QString(), bilId, advRpNo, rpDate, 1, made);
}

void DeleteAdvanceBillVoucher(CompanyContext& ctx, const QString& makNo) { DeleteBillVoucher(ctx, makNo); }

}  // namespace

void DeleteAdvanceBill(CompanyContext& ctx, const QString& rpId, const QString& advRpNo, const QString& makNo,
                       const QString& usr) {
    if (advRpNo.isEmpty()) return;
    // Done before the bill is looked for, so the voucher goes even when the bill's line is already
    // missing.
    if (!makNo.isEmpty()) DeleteAdvanceBillVoucher(ctx, makNo);
    const bool exists = !Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM TF_QEN WHERE RP_ID = ? AND "
                                                                            "RP_NO = ? AND ITM = 1"),
                                                             {rpId, advRpNo}))
                             .isNull();
    // Stops a second deletion of the same bill from recycling its number twice.
    if (!exists) return;
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_QEN3 WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"), {rpId, advRpNo}));
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"), {rpId, advRpNo}));
    exec(ctx, Sql(QStringLiteral("DELETE FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?"), {rpId, advRpNo}));
    RecycleBillNo(ctx, advRpNo);
}

void CreateAdvanceBill(CompanyContext& ctx, const AdvanceBill& b, QString& advRpNo) {
    const QString usr = userOr(ctx, b.Usr);
    // Rounded before the zero test, so a surplus that vanishes at the company's precision counts
    // as none: at two decimals 0.004 becomes 0, the earlier advance is removed and advRpNo comes
    // back empty.
    const Decimal amtn = roundAmount(ctx, b.Amtn);
    if (amtn.isZero()) {
        DeleteAdvanceBill(ctx, b.RpId, advRpNo, b.OldMakNo, usr);
        advRpNo.clear();
        return;
    }
    QString oldCusNo, oldIdxNo;
    if (!advRpNo.isEmpty()) {
        // Has to be read before the deletion below, which removes the row; the balance step still
        // needs the earlier customer and index.
        auto old = select(ctx, Sql(QStringLiteral("SELECT CUS_NO, IDX_NO FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"),
                                   {b.RpId, advRpNo}));
        if (!old->isEmpty()) {
            oldCusNo = old->asString(QStringLiteral("CUS_NO"));
            oldIdxNo = old->asString(QStringLiteral("IDX_NO"));
        }
        DeleteAdvanceBill(ctx, b.RpId, advRpNo, b.OldMakNo, usr);
        advRpNo.clear();
    }

    const QString bilId = b.RpId == QLatin1String("1") ? QStringLiteral("RT") : QStringLiteral("PT");
    const Decimal rate = b.ExcRto.isZero() ? Decimal(1) : b.ExcRto;
    const bool approved = approvedAtOnce(ctx, bilId, usr);
    // A bill approved at once carries the current user and its own date as approval; otherwise
    // both columns stay null.
    const QVariant chkMan = approved ? QVariant(ctx.record.UserName) : QVariant();
    const QVariant clsDate = approved ? day(b.RpDate) : QVariant();

    // The header is inserted inside the callback under the number it is handed. The rows below use
    // the number returned, not the one first taken, so that all three tables agree.
    const QString no = writeUnderFreeNumber(ctx, TakeNextBillNo(ctx, bilId, 0, b.RpDate), bilId, b.RpDate,
                                            [&](const QString& n) {
        exec(ctx, Sql(QStringLiteral("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, USR_NO, AMTN, DEP, BIL_ID, BIL_NO, "
                                     "CHK_MAN, CLS_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {b.RpId, n, day(b.RpDate), b.UsrNo, dec(amtn), b.Dep, bilId, b.BilNo, chkMan, clsDate}));
    });
    exec(ctx, Sql(QStringLiteral("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, IRP_ID, RP_DD, CUS_NO, USR, VOH_ID, CUR_ID, "
                                 "EXC_RTO, DEP, CLS_ID, USR_NO, INCLUDESON, IDX_NO, CHK_MAN, CLS_DATE) "
                                 "VALUES (?, ?, 1, 'T', ?, ?, ?, ?, ?, ?, ?, 'F', ?, 'F', ?, ?, ?)"),
                  {b.RpId, no, day(b.RpDate), b.CusNo, usr, b.VohId, b.CurId, dec(rate), b.Dep, b.UsrNo, b.IdxNo,
                   chkMan, clsDate}));
    // AMT is null for a bill without a currency code, while AMTN holds the rounded local amount in
    // either case.
    exec(ctx, Sql(QStringLiteral("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, AMTN, AMT, ACC_NO) "
                                 "VALUES (?, ?, 1, 1, ?, ?, ?)"),
                  {b.RpId, no, dec(amtn), b.CurId.isEmpty() ? QVariant() : dec(b.Amt), b.AccNo}));
    advRpNo = no;

    // No amount changes; the customer's row of the month is made sure of.
    ArpBalanceChange change;
    // Without an earlier advance the old customer stays empty and ReplaceArpBalance uses the new
    // one in its place. It adds the month's row only when the bill is approved at once.
    change.BilId = bilId;
    change.ArpId = b.RpId;
    change.Usr = usr;
    change.OldCusNo = oldCusNo;
    change.OldIdxNo = oldIdxNo;
    change.NewCusNo = b.CusNo;
    change.NewDate = b.RpDate;
    change.NewIdxNo = b.IdxNo;
    ReplaceArpBalance(ctx, change);

    // Comes after the inserts because the engine writes the voucher number into the bill, which
    // must exist by then.
    if (IsAutoVoucher(ctx, bilId, usr)) GenerateAdvanceBillVoucher(ctx, b.VohId, bilId, no, b.RpDate);
}

}  // namespace qen
