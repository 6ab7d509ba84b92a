/*
 * Turns a table on FAX_DATA and its edit bar into the entry logic of the advices, by handlers the
 * constructor hangs on both. In a save recordCheck validates the row and settles its number,
 * beforePost reads the stored version under a lock into stored_, and postBalances swaps the old
 * balance for the new one. The leave methods serve the cells while a row is edited and write
 * derived values into it. They share guard_, which mutes the amount handlers while code writes
 * amounts, and renumber_ with peeked_, which follow the provisional number. recordMoved has to run
 * after a move, save or cancel to refresh the read-only state.
 */
#include "fax/FaxAdvices.h"

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/CurrencyDialog.h"
#include "common/Formats.h"
#include "common/Lookups.h"
#include "posting/ArpBalances.h"
#include "posting/PostingRows.h"

namespace qen {

namespace {
const QString F(const char* s) { return QLatin1String(s); }
// Handed to the numbering, approval, exchange rate and balance calls alike, so that what one of
// them records for an advice is found again by the others.
const QString kBill = QStringLiteral("CZ");

// An invalid date gives an invalid date-time, so an empty date stays empty instead of becoming
// some day at midnight.
QDateTime atMidnight(const QDate& d) { return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime(); }

// True when the statement gives at least one row; the values are bound in the order of its
// question marks.
bool exists(CompanyContext& ctx, const char* sql, const QVariantList& values) {
    return !Database::firstRow(ctx.orvData(), Sql(QLatin1String(sql), values)).isEmpty();
}

// The index a customer's balances are kept by: none unless they are checked by item class.
QString balanceIndex(CompanyContext& ctx, const QString& cusNo, const QString& idxNo) {
    return IsCustomerIndexChecked(ctx, cusNo) ? idxNo : QString();
}
}  // namespace

// The handlers capture this object, and the key points at its table and context, so an instance
// must stay where it was built for as long as its table and key are used.
FaxAdvices::FaxAdvices(CompanyContext& c) : ctx(c), table(c.orvDataName(), F("FAX_DATA"), F("FAX_ID")) {
    key.head = &table;
    key.context = &ctx;
    key.programCode = F("UAT");
    key.recCheck = [this](MHBKey&) { recordCheck(); };
    key.afterPost = [this](MHBKey&) { postBalances(); };
    table.onNewRecord = [this](DataSet& d) { newRecord(d); };
    // Taken when the edit begins, before the clerk can type over FAX_ID: the later lock and the
    // delete look the stored row up by this value, not by the one in the cell.
    table.afterEdit = [this](DataSet& d) { storedKey_ = d.asString(F("FAX_ID")).trimmed(); };
    table.beforePost = [this](DataSet& d) {
        // Cleared first, so that a new advice, which returns on the next line, cannot carry the
        // stored values of the row saved before it and have their balance taken off.
        stored_ = {};
        if (d.state() != DataSetState::Edit) return;
        stored_ = lockStored(ctx, storedKey_);
        if (stored_.found && stored_.clsId == u"T") refuse(10110);
    };
    table.beforeDelete = [this](DataSet&) { beforeDelete(); };
    table.afterScroll = [this](DataSet&) { recordMoved(); };
    // A new advice whose number another desk took meanwhile takes the next one.
    table.onPostError = [this](DataSet& d, const DbError& e, DataAction& action) {
        // Only an insert that failed on a duplicate key is tried again; other errors keep the
        // action they came with.
        if (d.state() != DataSetState::Insert || !dynamic_cast<const DuplicateKeyError*>(&e)) return;
        const QString no = TakeNextBillNo(ctx, kBill, 0, d.asDateTime(F("FAX_DD")).date());
        // No number, or the same one again, would fail in the same way, so the error is left to
        // stand rather than retried.
        if (no.isEmpty() || no == d.asString(F("FAX_ID")).trimmed()) return;
        d.setValue(F("FAX_ID"), no);
        action = DataAction::Retry;
    };
    table.postRetriesDuplicatesOnly = true;
    // The lambda keeps the pointer f itself; this holds because it points at a string literal,
    // which lives as long as the program.
    for (const char* f : {"AMT", "AMTN", "EXC_RTO"})
        table.setFieldChange(F(f), [this, f](DataSet&) { amountChanged(F(f)); });
    // The number depends on the date, so a changed date only marks the advice; leaveDate does the
    // numbering once the cell is left.
    table.setFieldChange(F("FAX_DD"), [this](DataSet&) { renumber_ = true; });
}

QString FaxAdvices::text(int number) const { return LoadFormResourceStr(ctx, F("QENAR"), number); }

// Does not return: Abort breaks off the work of the caller, so the checks that call this need no
// else branch. The tag is kept first, for lastTag() to tell which check refused.
void FaxAdvices::refuse(int tag) {
    lastTag_ = tag;
    MessageDlg(text(tag), MsgDlgType::Information, mbOK);
    Abort();
}

void FaxAdvices::open() {
    if (!table.isOpen()) table.open();
    const auto handOver = TakeEditHandOver();
    if (handOver && !handOver->first.isEmpty() && table.hasField(handOver->first))
        table.locate(handOver->first, {handOver->second}, true);
    // Called even when no hand-over moved the cursor, so that the read-only state belongs to the
    // row the table opened on.
    recordMoved();
}

QStringList FaxAdvices::storedKinds() const {
    QStringList kinds;
    QSqlQuery q = Database::exec(ctx.orvData(), Sql(QStringLiteral("SELECT DISTINCT RT_KND FROM FAX_DATA")));
    while (q.next()) {
        const QString k = q.value(0).toString().trimmed();
        if (!k.isEmpty()) kinds << k;
    }
    return kinds;
}

// Reads one advice by number, with the locking clause of the database added, so it belongs inside
// a transaction. An unknown number gives a result whose found is false. The indexes of r follow
// the order of the SELECT list and have to change with it.
StoredFaxAdvice FaxAdvices::lockStored(CompanyContext& ctx, const QString& faxId) {
    StoredFaxAdvice s;
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT FAX_ID, CUS_NO, IDX_NO, USR, CHK_MAN, CLS_ID, FAX_DD, AMTN "
                                          "FROM FAX_DATA WHERE FAX_ID = ?") + posting::forUpdate(ctx),
                           {faxId}));
    if (r.isEmpty()) return s;
    s.found = true;
    s.faxId = r[0].toString().trimmed();
    s.cusNo = r[1].toString().trimmed();
    s.idxNo = r[2].toString().trimmed();
    s.usr = r[3].toString().trimmed();
    s.chkMan = r[4].toString().trimmed();
    s.clsId = r[5].toString().trimmed();
    s.faxDd = r[6].toDateTime().date();
    s.amtn = Decimal::fromVariant(r[7]);
    return s;
}

void FaxAdvices::newRecord(DataSet& d) {
    // Setting EXC_RTO would run amountChanged and write AMTN into an advice nobody has typed into
    // yet; guard_ holds it back.
    guard_ = true;
    QDate date = QDate::currentDate();
    const QDate close = ctx.record.CloseDate;
    // A closed day cannot take a new advice: with a close date of 31 March and today 31 March or
    // earlier, the advice starts on 1 April.
    if (close.isValid() && date <= close) date = close.addDays(1);
    d.setValue(F("FAX_DD"), atMidnight(date));
    d.setValue(F("EXC_RTO"), Decimal(1).toVariant());
    d.setValue(F("CLS_ID"), F("F"));
    guard_ = false;
    renumber_ = true;
    // A number peeked for an earlier advice must not be taken for this one's, since recordCheck
    // replaces a number equal to peeked_.
    peeked_.clear();
}

// Gives a new advice its provisional number once its date is settled. A cleared date gets back the
// value it had on entry. Numbering is skipped for a stored advice and for a date that has not
// changed since the last number, so merely passing through the cell keeps a number typed by hand.
bool FaxAdvices::leaveDate(const QDate& onEntry) {
    if (!table.isEditing()) return true;
    QDate date = table.asDateTime(F("FAX_DD")).date();
    if (date.isValid() && WarnDateBeforeClose(ctx, date)) return false;
    if (!date.isValid() && onEntry.isValid()) {
        table.setValue(F("FAX_DD"), atMidnight(onEntry));
        date = onEntry;
    }
    if (table.state() != DataSetState::Insert || !(renumber_ || !date.isValid())) return true;
    const QDate close = ctx.record.CloseDate;
    // An empty date also ends here when the company has a close date, as it cannot be shown to lie
    // after it.
    if (close.isValid() && (!date.isValid() || date <= close)) {
        MessageDlg(text(10111), MsgDlgType::Error, mbOK);
        return false;
    }
    // Reset before FAX_ID is set: from here on another pass through the cell leaves the number
    // alone until the date changes again.
    renumber_ = false;
    peeked_ = PeekNextBillNo(ctx, kBill, 0, date);
    table.setValue(F("FAX_ID"), peeked_);
    return true;
}

bool FaxAdvices::leaveCustomer(const QString& onEntry) {
    const QString cus = table.asString(F("CUS_NO")).trimmed();
    if (!table.isEditing() || cus.isEmpty() || cus.compare(onEntry.trimmed(), Qt::CaseInsensitive) == 0) return true;
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT OBJ_ID, CUR FROM CUST WHERE CUS_NO = ?"), {cus}));
    if (r.isEmpty()) return false;
    // Customers of kind 1 and 3 are accepted, in step with customerLookupCondition, which leaves
    // out kind 2.
    const int obj = r[0].toString().trimmed().toInt();
    if ((obj != 1 && obj != 3) || CheckMasterExpired(ctx, 5, cus, table.asDateTime(F("FAX_DD")))) return false;
    const QString cur = r[1].toString().trimmed();
    // The same currency keeps the rate in the row, which the clerk may have typed over.
    if (cur == table.asString(F("CUR_ID")).trimmed()) return true;
    // Rate and local amount are written together below; without the guard amountChanged would run
    // in between, on half-changed values.
    guard_ = true;
    if (cur.isEmpty()) {
        table.setValue(F("CUR_ID"), QString());
        table.setValue(F("EXC_RTO"), QVariant());
    } else if (exists(ctx, "SELECT 1 FROM CUR_ID WHERE CUR_ID = ?", {cur})) {
        const Decimal rate =
            GetExchangeRate(ctx, cur, kBill, table.asDateTime(F("FAX_DD")).date()).value_or(Decimal(1));
        table.setValue(F("CUR_ID"), cur);
        table.setValue(F("EXC_RTO"), rate.toVariant());
        // The amount already typed is converted at once: AMT 100 at a rate of 30.125 and 2
        // decimals gives AMTN 3012.50. A zero result is stored as no value.
        const Decimal amtn = (table.asDecimal(F("AMT")) * rate).round(ctx.record.AmtPoint);
        table.setValue(F("AMTN"), amtn.isZero() ? QVariant() : amtn.toVariant());
    }
    guard_ = false;
    return true;
}

bool FaxAdvices::chooseCurrency() {
    if (table.isEmpty() && !table.isEditing()) return false;
    const bool chosen = SelectBillCurrency(ctx, table, kBill, table.asDateTime(F("FAX_DD")).date());
    if (onRecordMoved) onRecordMoved();
    return chosen;
}

bool FaxAdvices::moveToNumber(const QString& typed, const QString& onEntry) {
    const QString no = typed.trimmed();
    if (no.isEmpty() || no.compare(onEntry.trimmed(), Qt::CaseInsensitive) == 0) return false;
    // Tested before the cancel below, so a number that names no stored advice costs the clerk none
    // of the pending changes.
    if (!exists(ctx, "SELECT 1 FROM FAX_DATA WHERE FAX_ID = ?", {no})) return false;
    if (table.isEditing()) table.cancel();
    // An advice another desk saved since the table was read is read with the table again.
    if (!table.locate(F("FAX_ID"), {no}, true)) {
        table.refresh();
        table.locate(F("FAX_ID"), {no}, true);
    }
    recordMoved();
    return true;
}

QString FaxAdvices::keepChangesQuestion() { return QStringLiteral("数据已被修改，是否存盘?"); }

void FaxAdvices::askToKeepChanges() {
    if (!table.isEditing()) return;
    if (MessageDlg(keepChangesQuestion(), MsgDlgType::Confirmation, mbYes | mbNo) == mrYes) return;
    table.cancel();
    recordMoved();
}

bool FaxAdvices::postPendingOnClose() {
    if (!table.isEditing()) return true;
    if (table.state() == DataSetState::Insert) {
        bool typed = false;
        // Date, rate and CLS_ID are missing from this list because newRecord fills them itself;
        // they do not show that anything was typed.
        for (const char* f : {"CUS_NO", "AMT", "AMTN", "BACC_NO", "IDX_NO", "REM", "RT_KND"})
            typed = typed || !table.asString(F(f)).trimmed().isEmpty();
        if (!typed) {
            table.cancel();
            return true;
        }
    }
    return save();
}

Sql FaxAdvices::customerLookupCondition() const {
    const QDateTime date = table.isEmpty() && !table.isEditing() ? QDateTime() : table.asDateTime(F("FAX_DD"));
    return Sql(QStringLiteral("(OBJ_ID <> '2') AND ((END_DD IS NULL) OR (END_DD > ?))"), {date});
}

Sql FaxAdvices::bankLookupCondition() const {
    // An insert into an empty table also counts as a current advice, hence the test of the edit
    // state beside the test for rows.
    const bool has = !table.isEmpty() || table.isEditing();
    const QDateTime date = has ? table.asDateTime(F("FAX_DD")) : QDateTime();
    const QString cur = has ? table.asString(F("CUR_ID")).trimmed() : QString();
    Sql c(QStringLiteral("BACC_TYPE = '1' AND (CLS_DD IS NULL OR CLS_DD > ?)"), {date});
    if (cur.isEmpty()) c.add(QStringLiteral(" AND (CURID IS NULL OR CURID = '')"));
    else c.add(QStringLiteral(" AND CURID = ?"), {cur});
    return c;
}

// Answers true for other fields and for an empty code, so leaving a cell blank is accepted. A bank
// account has to match the currency too: a USD account in a EUR advice gives message 10117.
bool FaxAdvices::checkCode(const QString& field) {
    if (!table.isOpen() || (table.isEmpty() && !table.isEditing())) return true;
    const bool item = field == u"IDX_NO";
    if (!item && field != u"BACC_NO") return true;
    const QString code = table.asString(field).trimmed();
    if (code.isEmpty()) return true;
    // An empty currency is bound as no value: local-currency accounts are asked for by name.
    const QString cur = table.asString(F("CUR_ID")).trimmed();
    Sql q = item ? Sql(QStringLiteral("SELECT 1 FROM INDX WHERE IDX_NO = ?"), {code})
                 : Sql(QStringLiteral("SELECT 1 FROM BACC WHERE BACC_NO = ? AND BACC_TYPE = '1'"), {code});
    if (!item && cur.isEmpty()) q.add(QStringLiteral(" AND (CURID IS NULL OR CURID = '')"));
    else if (!item) q.add(QStringLiteral(" AND CURID = ?"), {cur});
    if (!Database::firstRow(ctx.orvData(), q).isEmpty()) return true;
    MessageDlg(text(item ? 10113 : 10117), MsgDlgType::Error, mbOK);
    return false;
}

QString FaxAdvices::lookupHint(const QString& field) const {
    if (field != u"IDX_NO" && field != u"CUR_ID") return {};
    static const char* const hints[] = {"F9或鼠标键查询 ", "F9或滑鼠鍵查詢", "F9 or Mouse button query"};
    const int language = ctx.language();
    // A language number outside 0 to 2 takes the first text, so the array is not read past its
    // ends.
    return QString::fromUtf8(hints[language >= 0 && language <= 2 ? language : 0]);
}

QString FaxAdvices::currencyText() const {
    if (table.isEmpty() && !table.isEditing()) return {};
    const QString cur = table.asString(F("CUR_ID")).trimmed();
    if (cur.isEmpty()) return {};
    return cur + QStringLiteral(" : ") + table.asDecimal(F("EXC_RTO")).toString();
}

bool FaxAdvices::save() {
    const bool saved = key.save();
    recordMoved();
    return saved;
}

// Keeps AMT, AMTN and EXC_RTO in step. At a rate of 30, AMT 100 gives AMTN 3000; AMTN typed as
// 3100 gives AMT 103.33 at 2 decimals and leaves the rate alone. A changed rate keeps AMT and
// recomputes AMTN. guard_ stops the writes made here from calling the method again.
void FaxAdvices::amountChanged(const QString& field) {
    if (guard_) return;
    guard_ = true;
    const Decimal rate = table.asDecimal(F("EXC_RTO"));
    // Amounts are rounded as they are entered: the local one to the company's decimals, the
    // foreign one to the currency's.
    const auto put = [this](const char* f, const Decimal& v, int places) {
        const Decimal r = v.round(places);
        table.setValue(F(f), r.isZero() ? QVariant() : r.toVariant());
    };
    if (field == u"AMTN") {
        // Rounded before the division, so that AMT comes from the local amount the clerk sees and
        // not from digits that are dropped.
        const Decimal amtn = table.asDecimal(F("AMTN")).round(ctx.record.AmtPoint);
        put("AMTN", amtn, ctx.record.AmtPoint);
        put("AMT", rate.isZero() ? amtn : amtn / rate, ctx.record.ForeignAmtPoint);
    } else {
        if (field == u"AMT") put("AMT", table.asDecimal(F("AMT")), ctx.record.ForeignAmtPoint);
        put("AMTN", table.asDecimal(F("AMT")) * rate, ctx.record.AmtPoint);
    }
    guard_ = false;
}

// The last gate before a save: refuse leaves it by Abort, so the writes at its end are reached
// only by an advice that passed the checks.
void FaxAdvices::recordCheck() {
    lastTag_ = 0;
    const bool inserting = table.state() == DataSetState::Insert;
    const QString no = table.asString(F("FAX_ID")).trimmed();
    // A stored row whose number was blanked out is put back as it was, without a message.
    if (no.isEmpty() && !inserting) {
        table.cancel();
        Abort();
    }
    const QDate date = table.asDateTime(F("FAX_DD")).date();
    const QDate close = ctx.record.CloseDate;
    if (!date.isValid() || (close.isValid() && date <= close)) refuse(10111);
    const QString cus = table.asString(F("CUS_NO")).trimmed();
    if (cus.isEmpty()) refuse(10114);
    if (!exists(ctx, "SELECT 1 FROM CUST WHERE CUS_NO = ?", {cus})) refuse(10116);
    // Tested after rounding: 0.004 at 2 decimals counts as zero and is refused.
    if (table.asDecimal(F("AMTN")).round(ctx.record.AmtPoint).isZero()) refuse(10115);
    // The peeked number is left out of this test, because the last line exchanges it for one
    // really taken; only a number typed by hand can be refused as a duplicate here.
    if (inserting && !no.isEmpty() && no != peeked_ && exists(ctx, "SELECT 1 FROM FAX_DATA WHERE FAX_ID = ?", {no}))
        refuse(10112);
    // A stored advice keeps its number (its balance and approval are kept under it).
    if (!inserting && no != storedKey_) table.setValue(F("FAX_ID"), storedKey_);
    if (inserting) table.setValue(F("USR"), ctx.record.UserName);
    table.setValue(F("PRT_SW"), QString());
    // A new advice takes its number here, in the save's transaction: the number shown was only
    // peeked (or none was, when the date was never left). A number typed over it is kept.
    if (inserting && (no.isEmpty() || no == peeked_)) table.setValue(F("FAX_ID"), TakeNextBillNo(ctx, kBill, 0, date));
}

// Runs once the row is written. The order matters: approval may stamp CHK_MAN, which the balance
// posted with "+" reads from the table, while the balance taken off with "-" goes by the stamp in
// stored_. An advice changed from 500 to 800 has 500 taken off and 800 put on, each under its own
// customer, date and index.
void FaxAdvices::postBalances() {
    const QString no = table.asString(F("FAX_ID")).trimmed();
    const QDate date = table.asDateTime(F("FAX_DD")).date();
    table.edit();
    RegisterForApproval(ctx, kBill, no, 0, atMidnight(date), table);
    // The balances follow the approval stamps: the stored advice's comes off, the saved one's goes on.
    if (stored_.found)
        UpdateArpBalance(ctx, F("-"), kBill, F("1"), stored_.cusNo, stored_.faxDd, Decimal(), Decimal(), stored_.amtn,
                         stored_.usr, balanceIndex(ctx, stored_.cusNo, stored_.idxNo), !stored_.chkMan.isEmpty());
    const QString cus = table.asString(F("CUS_NO")).trimmed();
    UpdateArpBalance(ctx, F("+"), kBill, F("1"), cus, date, Decimal(), Decimal(), table.asDecimal(F("AMTN")),
                     table.asString(F("USR")).trimmed(), balanceIndex(ctx, cus, table.asString(F("IDX_NO")).trimmed()),
                     !table.asString(F("CHK_MAN")).trimmed().isEmpty());
    if (table.isEditing()) table.post();
    // Dropped after the second post, whose beforePost may have filled it again, so nothing stale
    // is left for the next save.
    stored_ = {};
}

// Takes back what the saved advice left elsewhere: its balance, its number and its approval
// record. An insert has none of these. The values come from the locked row and not from the table,
// whose cells may hold changes that were never saved.
void FaxAdvices::beforeDelete() {
    if (table.state() == DataSetState::Insert) return;
    const QString no = table.state() == DataSetState::Edit ? storedKey_ : table.asString(F("FAX_ID")).trimmed();
    const StoredFaxAdvice s = lockStored(ctx, no);
    if (!s.found) return;
    if (s.clsId == u"T") refuse(10110);
    UpdateArpBalance(ctx, F("-"), kBill, F("1"), s.cusNo, s.faxDd, Decimal(), Decimal(), s.amtn, s.usr,
                     balanceIndex(ctx, s.cusNo, s.idxNo), !s.chkMan.isEmpty());
    RecycleBillNo(ctx, s.faxId);
    DeleteApprovalRecord(ctx, kBill, s.faxId, 0);
}

void FaxAdvices::recordMoved() {
    // Works the state out anew for the row now current. A new advice stays open; a stored one is
    // closed by its date, by CLS_ID "T" or by a finished approval. The approval is asked last, so
    // the call is spared when the row already settles it.
    readOnly_ = false;
    if (!table.isEmpty() && table.state() != DataSetState::Insert) {
        const QDate close = ctx.record.CloseDate;
        const QDate date = table.asDateTime(F("FAX_DD")).date();
        readOnly_ = (close.isValid() && date.isValid() && date <= close) ||
                    table.asString(F("CLS_ID")).trimmed() == u"T" ||
                    IsApprovalFinished(ctx, table.asString(F("USR")).trimmed(), table.asString(F("CHK_MAN")).trimmed(),
                                       kBill, 0, table.asString(F("FAX_ID")).trimmed()) == 1;
    }
    // Set on each run, so the mask of a read-only advice does not stay on the row moved to after
    // it.
    key.rightsMask = readOnly_ ? QStringLiteral("YYNYNY") : QString();
    if (onRecordMoved) onRecordMoved();
}

}  // namespace qen
