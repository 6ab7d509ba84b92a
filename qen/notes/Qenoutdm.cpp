/*
 * Holds the note being edited on each side, as one head row and a memory copy of its history, and
 * keeps dependent fields in step while the clerk types. Loading swaps the head's filter and then
 * refills the history, so both stand on the same number. The amount handlers write fields that
 * would call them again; one flag, shared by both sides, stops that. Rebuilding and removing
 * vouchers read the history rows in memory, so the note must be loaded first. Code lookups fall
 * back to the code itself.
 */
#include "notes/Qenoutdm.h"

#include "ChineseConv.h"
#include "Database.h"
#include "common/Approval.h"
#include "notes/NoteCodes.h"
#include "notes/NoteEntry.h"
#include "posting/PostingRows.h"
#include "posting/VoucherEngine.h"
#include "Edition.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }

FieldDef FieldOf(const QString& name, FieldType type, int size = 0) {
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    return d;
}

// Holds the amount guard for the time of a handler.
struct GuardSet {
    // The destructor clears the flag instead of restoring its old value, so guards must not nest;
    // amountChanged tests the flag before it takes one.
    explicit GuardSet(bool& g) : g_(g) { g_ = true; }
    ~GuardSet() { g_ = false; }
    bool& g_;
};
}  // namespace

TQENOUTDATA::TQENOUTDATA(CompanyContext& c, QObject* parent) : QObject(parent), ctx(c) {
    setUpHead(Mf_Chk_Tbl, F("0"));
    setUpHead(Mf_Chk1_Tbl, F("1"));
    setUpHistory(Tf_Chk_Tbl);
    setUpHistory(Tf_Chk1_Tbl);
    Mf_Chk.databaseName = ctx.orvDataName();
    Mf_Chk.tableName = F("MF_CHK");
    Mf_Chk.setKeyFields(F("CHK_ID;CHK_NO"));
    Mf_Chk.keyRecordOnly = true;
    Mf_Chk.open();
}

TQENOUTDATA::~TQENOUTDATA() = default;

void TQENOUTDATA::setUpHead(MSQLTable& head, const QString& chkId) {
    head.setObjectName(chkId == u"1" ? F("Mf_Chk1_Tbl") : F("Mf_Chk_Tbl"));
    head.databaseName = ctx.orvDataName();
    head.tableName = F("MF_CHK");
    head.setKeyFields(F("CHK_ID;CHK_NO"));
    head.filter = Sql(QStringLiteral("CHK_ID = ? AND CHK_NO = ?"), {chkId, QStringLiteral("")});
    head.open();
    // The handlers outlive this call, so they hold chkId by value; the side's entry is looked up
    // when a handler runs, which lets a window register later.
    head.onNewRecord = [this, chkId](DataSet& d) { newRecord(d, chkId); };
    for (const char* f : {"AMT", "AMTN", "EXC_RTO"}) {
        const QString field = F(f);
        // One handler serves all three fields and is told which one was edited, because AMTN is
        // worked the other way round from AMT and EXC_RTO.
        head.setFieldChange(field, [this, chkId, field](DataSet& d) { amountChanged(d, chkId, field); });
    }
    // The expected cash date follows the due date at the note's bank (a bank taken later too).
    const auto cashDate = [this](DataSet& d) {
        const QDate due = d.asDateTime(F("END_DD")).date();
        // A cleared due date leaves the cash date as it stands.
        if (!due.isValid()) return;
        const QDate cash = ExpectedCashDate(due, d.asString(F("BANK_NO")).trimmed());
        d.setValue(F("CAH_DD"), QDateTime(cash, QTime(0, 0)));
    };
    head.setFieldChange(F("END_DD"), cashDate);
    head.setFieldChange(F("BANK_NO"), cashDate);
    head.setFieldChange(F("RCV_DD"), [this, chkId](DataSet&) {
        if (NoteEntry* e = entry(chkId)) e->rcvDateChanged = true;
    });
}

void TQENOUTDATA::setUpHistory(MMemTable& h) {
    // The names must match the columns selected in loadHistory, which copies the rows field by
    // field by name.
    const auto text = [&](const char* n, int size) { h.addField(FieldOf(F(n), FieldType::String, size)); };
    text("CHK_ID", 1);
    text("CHK_NO", 20);
    h.addField(FieldOf(F("ITM"), FieldType::Integer));
    text("CHK_STS", 1);
    h.addField(FieldOf(F("TRS_DD"), FieldType::DateTime));
    text("TRS_MAN", 20);
    h.addField(FieldOf(F("CHK_REM"), FieldType::Text));
    text("VOH_ID", 2);
    text("VOH_NO", 20);
    text("PZ_NO", 20);
    text("BB_NO", 20);
    text("CHK_MAN", 20);
    h.addField(FieldOf(F("CLS_DATE"), FieldType::DateTime));
    h.open();
}

bool TQENOUTDATA::loadNote(const QString& chkId, const QString& chkNo) {
    MSQLTable& h = head(chkId);
    // Unsaved changes are dropped here without a question, so a caller that wants to ask must do
    // so first.
    if (h.isEditing()) h.cancel();
    h.filter = Sql(QStringLiteral("CHK_ID = ? AND CHK_NO = ?"), {chkId, posting::key(chkNo)});
    h.refresh();
    // The history is read only when the head found the note; otherwise it is just cleared, so no
    // rows of the previous note remain.
    loadHistory(chkId, h.isEmpty() ? QString() : chkNo);
    return !h.isEmpty();
}

bool TQENOUTDATA::keepSavedNote(const QString& chkId, const QString& chkNo) {
    MSQLTable& h = head(chkId);
    if (h.isEditing() || h.recordCount() != 1 || h.asString(F("CHK_NO")).trimmed() != chkNo) return false;
    // The filter is replaced without a refresh: the row in memory stays, and a later refresh reads
    // the number just saved rather than the one loaded before.
    h.filter = Sql(QStringLiteral("CHK_ID = ? AND CHK_NO = ?"), {chkId, posting::key(chkNo)});
    return true;
}

void TQENOUTDATA::loadHistory(const QString& chkId, const QString& chkNo) {
    MMemTable& t = history(chkId);
    if (t.isEditing()) t.cancel();
    // Row events are off just for the clearing; the rows appended below are added with them on.
    t.rowEvents = false;
    t.emptyTable();
    t.rowEvents = true;
    if (chkNo.isEmpty()) return;
    auto q = posting::select(ctx, Sql(QStringLiteral("SELECT CHK_ID, CHK_NO, ITM, CHK_STS, TRS_DD, TRS_MAN, CHK_REM, "
                                                     "VOH_ID, VOH_NO, PZ_NO, BB_NO, CHK_MAN, CLS_DATE FROM TF_CHK "
                                                     "WHERE CHK_ID = ? AND CHK_NO = ? ORDER BY ITM"),
                                      {chkId, chkNo}));
    for (q->first(); !q->eof(); q->next()) {
        t.append();
        for (const FieldDef& f : t.fieldDefs()) t.setValue(f.name, q->value(f.name));
        t.post();
    }
    t.first();
}

void TQENOUTDATA::newRecord(DataSet& d, const QString& chkId) {
    QDate today = QDate::currentDate();
    const QDate close = ctx.record.CloseDate;
    // A new note may not fall in a closed period: with a closing date of 31 March and today 20
    // March it gets 1 April, while on 5 April it keeps today.
    if (close.isValid() && today <= close) today = close.addDays(1);
    {
        // Without the guard the rate's handler would run on the unfinished record and write a
        // local amount into it.
        const GuardSet guard(syncing_);
        d.setValue(F("EXC_RTO"), Decimal(1).toVariant());
    }
    d.setValue(F("TRS_DD"), QDateTime(today, QTime(0, 0)));
    d.setValue(F("CHK_ID"), chkId);
    d.setValue(F("CASH_ID"), F("F"));
}

// The local amount follows the face amount at the rate; a local amount typed on a foreign note
// gives the rate. Amounts are rounded as they are entered.
void TQENOUTDATA::amountChanged(DataSet& d, const QString& chkId, const QString& field) {
    // The writes below come back here through the field handlers; the flag ends those calls at
    // once.
    if (syncing_) return;
    const GuardSet guard(syncing_);
    const bool foreign = !d.asString(F("CUR_ID")).trimmed().isEmpty();
    const int amtPlaces = foreign ? ctx.record.ForeignAmtPoint : ctx.record.AmtPoint;
    const auto rounded = [&](const char* f, int places) {
        // An empty amount stays empty instead of becoming zero.
        if (d.fieldByName(F(f)).isNull()) return;
        const Decimal v = d.asDecimal(F(f)), r = v.round(places);
        if (r != v) d.setValue(F(f), r.toVariant());
    };
    rounded("AMT", amtPlaces);
    rounded("AMTN", ctx.record.AmtPoint);
    if (field == u"AMTN") {
        const Decimal amt = d.asDecimal(F("AMT")), amtn = d.asDecimal(F("AMTN"));
        // A local amount of 31500 on a face amount of 1000 gives the rate 31.5. The typed amount
        // is kept and not worked out again from the rounded rate; a zero on either side leaves the
        // rate alone.
        if (foreign && !amt.isZero() && !amtn.isZero()) d.setValue(F("EXC_RTO"), (amtn / amt).round(8).toVariant());
    } else {
        // A zero rate counts as 1, so the local amount does not drop to zero.
        if (d.asDecimal(F("EXC_RTO")).isZero()) d.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        // With no decimals in the local currency, 10.25 at 30.2 is 309.55 and becomes 310.
        const Decimal amtn = (d.asDecimal(F("AMT")) * d.asDecimal(F("EXC_RTO"))).round(ctx.record.AmtPoint);
        d.setValue(F("AMTN"), amtn.toVariant());
    }
    // The window is told last, when amount and rate are settled.
    if (NoteEntry* e = entry(chkId))
        if (e->onCurrencyChanged) e->onCurrencyChanged();
}

QDate TQENOUTDATA::ExpectedCashDate(const QDate& due, const QString& bankNo) {
    if (!due.isValid()) return {};
    // An empty bank number skips the query and leaves the due date unchanged. The days are
    // calendar days: due 10 May with 3 days gives 13 May, weekend or not.
    const QVariantList r = bankNo.isEmpty() ? QVariantList()
                                            : Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT CHK_DAYS FROM BANK "
                                                                                                   "WHERE BNK_NO = ?"),
                                                                                    {bankNo}));
    return r.isEmpty() ? due : due.addDays(r.at(0).toInt());
}

bool TQENOUTDATA::RebuildHistoryVouchers(const QString& chkId, bool fromVoucher) {
    MSQLTable& h = head(chkId);
    const QString usr = h.asString(F("USR")).trimmed();
    // Both sides ask with the receivable entry's kind.
    if (fromVoucher || !IsAutoVoucher(ctx, F("R0"), usr)) return false;
    const QString chkNo = h.asString(F("CHK_NO")).trimmed();
    const QStringList statuses = NoteVoucherStatuses(chkId);
    MMemTable& t = history(chkId);
    struct Row {
        int itm;
        QString bilId, vohId, vohNo;
        QDate date;
    };
    // The rows are copied out first, so making vouchers does not depend on the table's state.
    QList<Row> rows;
    for (int r = 0; r < t.recordCount(); ++r) {
        const auto v = [&](const char* f) { return t.rowValue(r, t.fieldIndex(F(f))); };
        const QString sts = v("CHK_STS").toString().trimmed(), pz = v("PZ_NO").toString().trimmed();
        // A status without a voucher on this side is passed over.
        if (!statuses.contains(sts)) continue;
        // Rows of a batch collection or cash-in slip are that slip's.
        if (isReceivableSide(chkId) && (pz.startsWith(F("AT")) || pz.startsWith(F("AD")))) continue;
        rows << Row{v("ITM").toInt(), NoteVoucherBillId(chkId, sts), v("VOH_ID").toString().trimmed(),
                    v("VOH_NO").toString().trimmed(), v("TRS_DD").toDateTime().date()};
    }
    bool changed = false;
    for (const Row& r : rows) {
        QString made;
        GenerateBillVoucher(ctx, r.vohId, r.vohNo, r.bilId, chkNo, r.date, r.itm, made);
        // One row with another number is enough to have the whole history read again.
        if (made != r.vohNo) changed = true;
    }
    if (changed) loadHistory(chkId, chkNo);
    return changed;
}

void TQENOUTDATA::DeleteHistoryVouchers(const QString& chkId, bool fromVoucher) {
    if (fromVoucher) return;
    MMemTable& t = history(chkId);
    // The numbers are gathered before the first voucher is deleted; rows without one are skipped
    // below.
    QStringList numbers;
    for (int r = 0; r < t.recordCount(); ++r) numbers << t.rowValue(r, t.fieldIndex(F("VOH_NO"))).toString().trimmed();
    for (const QString& no : numbers)
        if (!no.isEmpty()) DeleteBillVoucher(ctx, no);
}

namespace {
// The select must take the code as its single parameter and give the name in the first column.
// Names go through DisplayText, but a code used as fallback is returned as it is.
QString nameOr(CompanyContext& ctx, QSqlDatabase db, const QString& code, const QString& select) {
    if (code.isEmpty()) return {};
    const QString name = Database::scalar(db, Sql(select, {code})).toString().trimmed();
    return name.isEmpty() ? code : DisplayText(ctx, name);
}
}  // namespace

QString TQENOUTDATA::CustomerName(const QString& cusNo) {
    return nameOr(ctx, ctx.orvData(), cusNo, QStringLiteral("SELECT SNM FROM CUST WHERE CUS_NO = ?"));
}
QString TQENOUTDATA::DepartmentName(const QString& dep) {
    // In language 2 the English name is preferred, and NAME stands in when that is empty or null.
    return nameOr(ctx, ctx.orvData(), dep,
                  ctx.language() == 2 ? QStringLiteral("SELECT COALESCE(NULLIF(ENG_NAME, ''), NAME) FROM DEPT WHERE DEP = ?")
                                      : QStringLiteral("SELECT NAME FROM DEPT WHERE DEP = ?"));
}
QString TQENOUTDATA::BankName(const QString& bankNo) {
    return nameOr(ctx, ctx.orvData(), bankNo, QStringLiteral("SELECT NAME FROM BANK WHERE BNK_NO = ?"));
}
QString TQENOUTDATA::AccountIdCode(const QString& baccNo) {
    return nameOr(ctx, ctx.orvData(), baccNo, QStringLiteral("SELECT ID_CODE FROM BACC WHERE BACC_NO = ?"));
}
QString TQENOUTDATA::StaffName(const QString& salNo) {
    return nameOr(ctx, ctx.orvData(), salNo, QStringLiteral("SELECT NAME FROM SALM WHERE SAL_NO = ?"));
}
QString TQENOUTDATA::UserName(const QString& usr) {
    if (usr.isEmpty()) return {};
    // Users are kept in another database and keyed by company as well, so this lookup cannot go
    // through nameOr.
    const QString name = Database::scalar(UsersDatabase(ctx), Sql(QStringLiteral("SELECT NAME FROM PSWD WHERE COMPNO = ? AND USR = ?"),
                                                            {ctx.record.CompNo, usr}))
                             .toString()
                             .trimmed();
    return name.isEmpty() ? usr : name;
}

}  // namespace qen
