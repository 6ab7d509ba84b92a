/*
 * Keeps the head rows of receipts and payments, one data set per side over TF_QEN, and the rules
 * that tie their fields together. Field handlers round what is entered, derive local amount,
 * foreign amount and rate from each other under the shared amountGuard_, and report changes to the
 * bill window through link(side), which may be null. An insert that meets a duplicate key is given
 * a new number, and the rows written under the old one follow before the post is retried. The
 * remaining routines work on a given bill: its department, voucher, other-account lines, totals
 * and the cleanup at delete.
 */
#include "receipts/QenAAData.h"

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "posting/VoucherEngine.h"
#include "receipts/AdvanceWriteOff.h"
#include "receipts/Offsets.h"
#include "receipts/OtherAccounts.h"
#include "receipts/ReceiptTypes.h"
#include "receipts/SimulatedPayments.h"
#include "Edition.h"

namespace qen {

namespace {
const QString kNotes[5] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                           QStringLiteral("5")};

// A null QString would make a null QVariant, and a comparison with NULL in SQL is never true, so
// the key goes into the filter as non-null text.
QVariant keyText(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// Holds the amount guard for the time of a handler.
struct GuardSet {
    // The destructor sets the flag to false instead of restoring its earlier value, so guards must
    // not be nested: a handler has to return when the flag is already up before it creates one.
    explicit GuardSet(bool& g) : g_(g) { g_ = true; }
    ~GuardSet() { g_ = false; }
    bool& g_;
};

int exec(CompanyContext& ctx, const Sql& sql) { return Database::exec(ctx.orvData(), sql).numRowsAffected(); }

// An amount entered with more decimals than the company keeps (local AMTN_..., foreign AMT_...)
// is rounded, so that one figure stands in the bill, its postings and its voucher. True when it
// was: the rounded value ran the field's handler already.
bool roundEntered(const CompanyContext& ctx, DataSet& d, const QString& field) {
    // A cleared field stays null; rounding must not turn it into a stored figure.
    if (d.fieldByName(field).isNull()) return false;
    // The prefix chooses the decimals: AMTN_IRP takes AmtPoint, AMT_IRP takes ForeignAmtPoint.
    const int places = field.startsWith(QLatin1String("AMTN_")) ? ctx.record.AmtPoint : ctx.record.ForeignAmtPoint;
    const Decimal v = d.asDecimal(field), r = v.round(places);
    if (r == v) return false;
    // This runs the field's handler a second time, with a value that already equals its rounding,
    // so the recursion ends there. With two decimals 10.126 becomes 10.13; the inner run does the
    // handler's work and the outer one, getting true, must return at once or the work is done
    // twice.
    d.setValue(field, r.toVariant());
    return true;
}
}  // namespace

TQenAAData::TQenAAData(CompanyContext& c, QObject* parent) : QObject(parent), ctx(c) {
    setUpHead(SRHTable, QStringLiteral("1"));
    setUpHead(SPHTable, QStringLiteral("2"));
    MF_QENTable.databaseName = ctx.orvDataName();
    MF_QENTable.tableName = QStringLiteral("MF_QEN");
    MF_QENTable.setKeyFields(QStringLiteral("RP_ID;RP_NO"));
    MF_QENTable.keyRecordOnly = true;
    MF_QENTable.open();
}

TQenAAData::~TQenAAData() = default;

// Both sides get the same handlers except for FAX_ID, which only receipts react to. The lambdas
// copy side and field because they are called long after this method has returned.
void TQenAAData::setUpHead(MSQLTable& head, const QString& side) {
    head.setObjectName(side == u"2" ? QStringLiteral("SPHTable") : QStringLiteral("SRHTable"));
    head.databaseName = ctx.orvDataName();
    head.tableName = QStringLiteral("TF_QEN");
    head.setKeyFields(QStringLiteral("RP_ID;RP_NO;ITM"));
    // One bill at a time: the head shows the bill the window moved to.
    head.filter = Sql(QStringLiteral("RP_ID = ? AND RP_NO = ? AND ITM = 1"), {side, QStringLiteral("")});
    head.open();
    head.onNewRecord = [this, side](DataSet& d) { newRecord(d, side); };
    head.onPostError = [this, side](DataSet& d, const DbError& e, DataAction& action) {
        // Errors other than a duplicate key on an insert leave action as it came. For a duplicate,
        // Retry posts the row again under the number that renumberAfterDuplicate() has put into
        // it.
        if (d.state() != DataSetState::Insert || !dynamic_cast<const DuplicateKeyError*>(&e)) return;
        action = renumberAfterDuplicate(side) ? DataAction::Retry : DataAction::Fail;
    };
    head.postRetriesDuplicatesOnly = true;
    const auto mark = [this, side](const QString& field) {
        return [this, side, field](DataSet&) {
            // The link is looked up at each event, not when the handler is set, so a window may be
            // attached or detached in between.
            if (ReceiptBillLink* b = link(side)) b->headFieldEdited(field);
        };
    };
    head.setFieldChange(QStringLiteral("RP_DD"), mark(QStringLiteral("RP_DD")));
    head.setFieldChange(QStringLiteral("BAT_NO"), mark(QStringLiteral("BAT_NO")));
    head.setFieldChange(QStringLiteral("CUR_ID"), mark(QStringLiteral("CUR_ID")));
    head.setFieldChange(QStringLiteral("CUS_NO"), [this, side](DataSet& d) {
        if (ReceiptBillLink* b = link(side)) b->headFieldEdited(QStringLiteral("CUS_NO"));
        // Emptying FAX_ID runs faxChanged(), which also removes the two fax amounts belonging to
        // the former party.
        if (side == u"1") d.setValue(QStringLiteral("FAX_ID"), QVariant());
    });
    for (const char* f : {"AMTN_IRP", "AMTN_ARP"}) {
        const QString field = QLatin1String(f);
        head.setFieldChange(field, [this, side, field](DataSet& d) {
            if (roundEntered(ctx, d, field)) return;
            if (ReceiptBillLink* b = link(side)) {
                b->amountsChanged();
                b->headFieldEdited(field);
            }
        });
    }
    for (const char* f : {"AMT_BC", "AMT_BB", "AMTN_BC", "AMTN_BB"}) {
        const QString field = QLatin1String(f);
        head.setFieldChange(field, [this, side, field](DataSet& d) { amountChanged(d, side, field); });
    }
    // These amounts are only rounded; no twin is derived from them as for BC and BB. The check
    // amounts' local twins are recomputed only when the rate changes.
    for (const char* f : {"AMT_IRP", "AMT_ARP", "AMTN_LC", "AMT_LC", "AMTN_DISCNT", "AMT_DISCNT", "AMTN_LOS", "AMT_LOS",
                          "AMTN_TRN_CHK", "AMT_TRN_CHK", "AMTN_CHK1", "AMTN_CHK2", "AMTN_CHK3", "AMTN_CHK4", "AMTN_CHK5",
                          "AMT_CHK1", "AMT_CHK2", "AMT_CHK3", "AMT_CHK4", "AMT_CHK5"}) {
        const QString field = QLatin1String(f);
        head.setFieldChange(field, [this, field](DataSet& d) { roundEntered(ctx, d, field); });
    }
    head.setFieldChange(QStringLiteral("EXC_RTO"), [this, side](DataSet& d) { rateChanged(d, side); });
    if (side == u"1") head.setFieldChange(QStringLiteral("FAX_ID"), [this](DataSet& d) { faxChanged(d); });
}

bool TQenAAData::loadBill(const QString& side, const QString& rpNo) {
    MSQLTable& h = head(side);
    // A pending edit is dropped before the filter moves, so unsaved input of the previous bill is
    // lost here; a caller that wants to keep it must post first. The result is false, with an
    // empty head, when the number does not exist.
    if (h.isEditing()) h.cancel();
    h.filter = Sql(QStringLiteral("RP_ID = ? AND RP_NO = ? AND ITM = 1"), {side, keyText(rpNo)});
    h.refresh();
    return !h.isEmpty();
}

bool TQenAAData::keepSavedBill(const QString& side, const QString& rpNo) {
    MSQLTable& h = head(side);
    // Only a head that is out of edit and holds exactly this bill is kept without reading it
    // again. Otherwise the bill is loaded, which also cancels an open edit.
    if (h.isEditing() || h.recordCount() != 1 || h.asString(QStringLiteral("RP_NO")).trimmed() != rpNo)
        return loadBill(side, rpNo);
    // The filter may still name the bill as it was before the save, for instance with no number
    // yet; moving it lets a later refresh find the same row.
    h.filter = Sql(QStringLiteral("RP_ID = ? AND RP_NO = ? AND ITM = 1"), {side, keyText(rpNo)});
    return true;
}

void TQenAAData::newRecord(DataSet& d, const QString& side) {
    ReceiptBillLink* bill = link(side);
    // With a window linked, a payment is begun only through its button; without a link the check
    // does not apply.
    if (side == u"2" && bill && !bill->addedByButton()) Abort();
    // The starting rate must not pass as a rate change: rateChanged() would write the local
    // amounts of an empty record and report an edited rate to the window.
    amountGuard_ = true;
    d.setValue(QStringLiteral("EXC_RTO"), Decimal(1).toVariant());
    amountGuard_ = false;
    d.setValue(QStringLiteral("RP_ID"), side);
    d.setValue(QStringLiteral("ITM"), 1);
    QDate date = QDate::currentDate();
    const QDate close = ctx.record.CloseDate;
    // A new bill never falls into the closed period: with a close date of 31 March, a bill begun
    // on 20 or 31 March is dated 1 April, and one begun on 2 April keeps its day.
    if (close.isValid() && date <= close) date = close.addDays(1);
    d.setValue(QStringLiteral("RP_DD"), QDateTime(date, QTime(0, 0)));
    d.setValue(QStringLiteral("IRP_ID"), QStringLiteral("F"));
    d.setValue(QStringLiteral("INCLUDESON"), QStringLiteral("F"));
    d.setValue(QStringLiteral("CS_ID"), QVariant());
    if (bill) {
        bill->clearOtherLines();
        DefaultDepartmentFromUser(d, bill->filterByDepartment(), true);
    }
}

// AMT_x: the local twin follows at the rate. AMTN_x: with a bill-currency amount the rate
// follows; without one, the bill-currency amount follows at the rate.
void TQenAAData::amountChanged(DataSet& d, const QString& side, const QString& field) {
    // Rounding comes before the guard test, so a figure written by another handler is rounded too.
    // When it rounds, the nested call has already derived the twin, and this call leaves before
    // taking the guard itself.
    if (roundEntered(ctx, d, field)) return;
    if (amountGuard_) return;
    // The writes below run the handlers of the twin and of the rate. Without the guard a new
    // AMT_BC would set AMTN_BC, which would in turn recompute the rate from the rounded figure.
    const GuardSet guard(amountGuard_);
    const bool local = field.startsWith(QLatin1String("AMTN_"));
    const QString suffix = field.mid(local ? 5 : 4);
    const QString amt = QStringLiteral("AMT_") + suffix, amtn = QStringLiteral("AMTN_") + suffix;
    const Decimal rate = d.asDecimal(QStringLiteral("EXC_RTO"));
    ReceiptBillLink* bill = link(side);
    if (!local) {
        d.setValue(amtn, (d.asDecimal(amt) * rate).round(ctx.record.AmtPoint).toVariant());
    } else {
        const Decimal a = d.asDecimal(amt), n = d.asDecimal(amtn);
        // Both amounts are given, so the rate yields: AMT_BC 100 and AMTN_BC 725 give 7.25. The
        // guard holds rateChanged() back, so the other amounts are not recomputed, and the window
        // hears of the new rate through rateShown().
        if (!a.isZero() && !n.isZero()) {
            d.setValue(QStringLiteral("EXC_RTO"), (n / a).round(8).toVariant());
            if (bill) bill->rateShown();
        } else if (a.isZero() && !d.asString(QStringLiteral("CUR_ID")).trimmed().isEmpty() && !rate.isZero()) {
            // With a currency set, a rate of 7.2 and no AMT_BC, entering 720 in AMTN_BC gives 100.
            // A zero rate is kept out because it divides here.
            d.setValue(amt, (n / rate).round(ctx.record.ForeignAmtPoint).toVariant());
        }
    }
    if (bill) bill->amountsChanged();
}

// Here the foreign amounts lead and the local ones are overwritten. The guard is needed because
// writing AMTN_BC or AMTN_BB would otherwise run amountChanged() and derive the rate back from the
// rounded result.
void TQenAAData::rateChanged(DataSet& d, const QString& side) {
    if (amountGuard_) return;
    const GuardSet guard(amountGuard_);
    const Decimal rate = d.asDecimal(QStringLiteral("EXC_RTO"));
    const int places = ctx.record.AmtPoint;
    for (const char* s : {"BC", "BB", "CHK1", "CHK2", "CHK3", "CHK4", "CHK5"}) {
        const QString suffix = QLatin1String(s);
        const Decimal n = (d.asDecimal(QStringLiteral("AMT_") + suffix) * rate).round(places);
        // A zero result empties AMTN_BC and AMTN_BB, while the check amounts store the zero.
        const bool nullWhenZero = suffix == u"BC" || suffix == u"BB";
        d.setValue(QStringLiteral("AMTN_") + suffix, n.isZero() && nullWhenZero ? QVariant() : n.toVariant());
    }
    if (side == u"1") d.setValue(QStringLiteral("FAX_ID"), QVariant());
    if (ReceiptBillLink* b = link(side)) {
        b->rateEdited();
        b->amountsChanged();
    }
}

void TQenAAData::faxChanged(DataSet& d) {
    // Both amounts are cleared first, so an empty or unknown FAX_ID leaves no figures of the
    // former one behind. AMT_FAX is filled only for a bill with a currency.
    d.setValue(QStringLiteral("AMTN_FAX"), QVariant());
    d.setValue(QStringLiteral("AMT_FAX"), QVariant());
    const QString id = d.asString(QStringLiteral("FAX_ID")).trimmed();
    if (id.isEmpty()) return;
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT AMTN, AMT FROM FAX_DATA WHERE FAX_ID = ?"), {id}));
    if (r.isEmpty()) return;
    d.setValue(QStringLiteral("AMTN_FAX"), r.at(0));
    if (!d.asString(QStringLiteral("CUR_ID")).trimmed().isEmpty()) d.setValue(QStringLiteral("AMT_FAX"), r.at(1));
}

bool TQenAAData::renumberAfterDuplicate(const QString& side) {
    MSQLTable& h = head(side);
    const QString oldNo = h.asString(QStringLiteral("RP_NO")).trimmed();
    const QString cusNo = h.asString(QStringLiteral("CUS_NO")).trimmed();
    // If the bill holding this number has the same party, the user gets a message and the post
    // fails; a new number is sought only when the number belongs to another party.
    const bool same = !Database::firstRow(ctx.orvData(),
                                          Sql(QStringLiteral("SELECT CUS_NO FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? "
                                                             "AND ITM = 1 AND CUS_NO = ?"),
                                              {side, oldNo, cusNo}))
                           .isEmpty();
    if (same) {
        MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("QenAAData"), 19100), MsgDlgType::Information, mbOK);
        return false;
    }
    const QString series = BillIdOfSide(side);
    const QVariantList biln =
        Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT PAT FROM BILN WHERE BIL_ID = ?"), {series}));
    // A BILN row with a blank PAT means counting on from the old number. With a PAT, or with no
    // row at all, the next number is taken from the series for the bill's date.
    const QString newNo = !biln.isEmpty() && biln.at(0).toString().trimmed().isEmpty()
                              ? IncrementBillNo(oldNo)
                              : TakeNextBillNo(ctx, series, 0, h.asDateTime(QStringLiteral("RP_DD")).date());
    // Retrying with no number or the same one would only meet the same error again, so the post
    // fails.
    if (newNo.isEmpty() || newNo == oldNo) return false;
    h.setValue(QStringLiteral("RP_NO"), newNo);
    // The rows naming this bill are moved before the head is posted again. A new table that stores
    // the bill's number needs its own call here, or its rows stay under the old number.
    RenumberOffsetLines(ctx, side, oldNo, newNo);
    const bool refund = h.asString(QStringLiteral("RT_ID")).trimmed() == u"T";
    RenumberAdvanceLines(ctx, refund ? OppositeSide(side) : side, oldNo, newNo);
    RenumberBankBookSource(side, oldNo, newNo);
    RenumberNotesSource(NoteSideOfBill(side), oldNo, newNo);
    RenumberOtherAccountLines(side, oldNo, newNo);
    RenumberAdvanceBackLink(side, h.asString(QStringLiteral("IRP_NO")).trimmed(), oldNo, newNo);
    // The simulated payment a payment took over follows its number.
    if (side == u"2") FollowSimulatedPaymentLink(ctx, h.asString(QStringLiteral("RP_ML_NO")).trimmed(), oldNo, newNo);
    return true;
}

void TQenAAData::RenumberBankBookSource(const QString& side, const QString& oldNo, const QString& newNo) {
    if (oldNo == newNo) return;
    const QString kind = BillIdOfSide(side);
    // MF_BAC stores the bill id and the number joined in one field, so the id has to be put before
    // both the old and the new value.
    exec(ctx, Sql(QStringLiteral("UPDATE MF_BAC SET BIL_NO = ? WHERE BIL_NO = ?"), {kind + newNo, kind + oldNo}));
}

void TQenAAData::RenumberNotesSource(const QString& chkId, const QString& oldNo, const QString& newNo) {
    if (oldNo == newNo) return;
    exec(ctx, Sql(QStringLiteral("UPDATE MF_CHK SET RPC_NO = ? WHERE CHK_ID = ? AND RPC_NO = ?"), {newNo, chkId, oldNo}));
}

void TQenAAData::RenumberOtherAccountLines(const QString& side, const QString& oldNo, const QString& newNo) {
    if (oldNo == newNo) return;
    exec(ctx, Sql(QStringLiteral("UPDATE TF_QEN3 SET RP_NO = ? WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1"),
                  {newNo, side, oldNo}));
}

void TQenAAData::RenumberAdvanceBackLink(const QString& side, const QString& advanceNo, const QString& oldNo,
                                         const QString& newNo) {
    if (advanceNo.isEmpty() || oldNo == newNo) return;
    // BIL_ID and the old BIL_NO are part of the condition, so an advance that points to a
    // different bill keeps its link.
    exec(ctx, Sql(QStringLiteral("UPDATE MF_QEN SET BIL_NO = ? WHERE RP_ID = ? AND RP_NO = ? AND BIL_ID = ? "
                                 "AND BIL_NO = ?"),
                  {newNo, side, advanceNo, BillIdOfSide(side), oldNo}));
}

// With write set, the user's department from PSWD is stored in the head, and true means it was
// stored. Without it nothing changes, and true means the head's department equals the user's. Both
// give false when the option is off or the user has no department.
bool TQenAAData::DefaultDepartmentFromUser(DataSet& h, bool optionOn, bool write) {
    if (!optionOn) return false;
    if (!write && h.asString(QStringLiteral("DEP")).trimmed().isEmpty()) return false;
    const QString dep = Database::scalar(UsersDatabase(ctx), Sql(QStringLiteral("SELECT DEP FROM PSWD WHERE COMPNO = ? AND "
                                                                          "USR = ?"),
                                                           {ctx.record.CompNo, ctx.record.UserName}))
                            .toString()
                            .trimmed();
    if (dep.isEmpty()) return false;
    if (write) {
        h.setValue(QStringLiteral("DEP"), dep);
        return true;
    }
    return h.asString(QStringLiteral("DEP")).trimmed() == dep;
}

std::pair<QString, QString> TQenAAData::SourceBillOfReceipt(const QString& side, const QString& rpNo) {
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT BIL_NO, BIL_ID FROM MF_QEN WHERE RP_ID = ? AND RP_NO = ?"),
                           {side, keyText(rpNo)}));
    // A missing row gives a pair of empty strings, the same as a row whose source fields are
    // blank.
    if (r.isEmpty()) return {};
    return {r.at(0).toString().trimmed(), r.at(1).toString().trimmed()};
}

void TQenAAData::RecalcOtherAccountLocalAmounts(const QString& side, const QString& rpNo, const Decimal& rate) {
    if (rpNo.isEmpty()) return;
    // A zero rate counts as 1, so the local amounts equal the entered ones instead of becoming
    // zero.
    const Decimal r = rate.isZero() ? Decimal(1) : rate;
    // Each line's local amount at the company's decimals.
    auto lines = Database::exec(ctx.orvData(), Sql(QStringLiteral("SELECT ITM2, AMT FROM TF_QEN3 WHERE RP_ID = ? AND "
                                                                  "RP_NO = ? AND ITM = 1"),
                                                   {side, rpNo}));
    // The lines are read completely and the query is finished before the first update, so no
    // result set is open on the table while its rows are being changed.
    QList<std::pair<int, Decimal>> rows;
    while (lines.next()) rows.append({lines.value(0).toInt(), Decimal::fromStored(lines.value(1))});
    lines.finish();
    // Each line is rounded by itself, so a total is the sum of rounded lines: at two decimals and
    // a rate of 7.1, an AMT of 12.34 gives 87.614 and is stored as 87.61.
    for (const auto& [itm2, amt] : rows)
        exec(ctx, Sql(QStringLiteral("UPDATE TF_QEN3 SET AMTN = ? WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1 AND "
                                     "ITM2 = ?"),
                      {(amt * r).round(ctx.record.AmtPoint).toVariant(), side, rpNo, itm2}));
}

void TQenAAData::GenerateReceiptVoucher(const QString& side, DataSet& h, bool fromVoucher) {
    const QString bilId = BillIdOfSide(side);
    const QString usr = h.asString(QStringLiteral("USR")).trimmed();
    // No voucher is made here while an approval flow applies to this kind of bill and user, nor
    // when automatic vouchers are off or the call comes from the voucher side.
    if (!GetApprovalFlow(ctx, bilId, usr).isEmpty()) return;
    if (!IsAutoVoucher(ctx, bilId, usr) || fromVoucher) return;
    const QString rpNo = h.asString(QStringLiteral("RP_NO")).trimmed();
    const QString old = h.asString(QStringLiteral("VOH_NO")).trimmed();
    QString made;
    GenerateBillVoucher(ctx, h.asString(QStringLiteral("VOH_ID")).trimmed(), old, bilId, rpNo,
                        h.asDateTime(QStringLiteral("RP_DD")).date(), 1, made);
    // An unchanged number leaves the head untouched. Otherwise the row is read again, and an empty
    // result is shown as null.
    if (made != old) {
        // The engine stored the number in the row: show it.
        const QString stored = Database::scalar(ctx.orvData(),
                                                Sql(QStringLiteral("SELECT VOH_NO FROM TF_QEN WHERE RP_ID = ? AND "
                                                                   "RP_NO = ? AND ITM = 1"),
                                                    {side, rpNo}))
                                   .toString();
        h.setValue(QStringLiteral("VOH_NO"), stored.isEmpty() ? QVariant() : QVariant(stored));
    }
}

void TQenAAData::DeleteBillDependents(const QString& side, DataSet& h, const QString& loadedRtId, bool fromVoucher) {
    const QString rpNo = h.asString(QStringLiteral("RP_NO")).trimmed();
    DeleteOffsetLines(ctx, side, rpNo, 1);
    // The advance rows are looked up by the refund flag as loaded, not by the head's present
    // RT_ID, because they lie under the side they were saved with.
    DeleteAdvanceLines(ctx, loadedRtId == u"T" ? OppositeSide(side) : side, rpNo, 1);
    DeleteOtherAccountLines(ctx, side, rpNo);
    // When the voucher side starts the delete, the voucher is left to it. Otherwise the
    // merged-voucher check runs before the voucher is deleted, since it works with the voucher's
    // number.
    if (!fromVoucher) {
        const QString vohNo = h.asString(QStringLiteral("VOH_NO")).trimmed();
        CheckMergedVoucher(ctx, QStringLiteral("0"), vohNo, BillIdOfSide(side), rpNo, 1);
        if (!vohNo.isEmpty()) DeleteBillVoucher(ctx, vohNo);
    }
    RecycleBillNo(ctx, rpNo);
}

// Adds up local amounts only; the advance, offset and fax amounts of the head are not part of the
// sum. For example 100 in AMTN_BC, 5 in AMTN_DISCNT and 20 in AMTN_CHK1 give 125, and sub-lines of
// 10 raise it to 135. The head's values are taken as they stand in the window, whereas the
// sub-lines are summed by the bill's key.
Decimal TQenAAData::HeadFundsTotal(DataSet& h, bool withSubLines) {
    Decimal t;
    for (const char* f : {"AMTN_BC", "AMTN_BB", "AMTN_LC", "AMTN_DISCNT", "AMTN_LOS", "AMTN_TRN_CHK", "AMTN_CHK1",
                          "AMTN_CHK2", "AMTN_CHK3", "AMTN_CHK4", "AMTN_CHK5"})
        t = t + h.asDecimal(QLatin1String(f));
    if (!withSubLines) return t;
    Decimal amtn, amt;
    SumReceiptSubLines(ctx, h.asString(QStringLiteral("RP_ID")).trimmed(), h.asString(QStringLiteral("RP_NO")).trimmed(),
                       1, amtn, amt);
    return t + amtn;
}

}  // namespace qen
