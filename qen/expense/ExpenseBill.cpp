/*
 * Carries an expense or income bill, ordinary or opening, from entry through saving to deletion.
 * Field hooks on the lines check what is typed and recompute amounts, while callbacks hung on key
 * check the bill, post its open items, payments and balances, write its lines, and settle approval
 * and voucher. What a save or delete takes back comes from stored_, the bill as last read from the
 * database, and not from the screen. approvalFlow, found by recordCheck, decides in the later
 * steps whether anything is posted at all. The flags guard_ and loading_ keep the hooks quiet
 * while the code itself writes to the lines.
 */
#include "expense/ExpenseBill.h"

#include "posting/ArpBalances.h"

#include "Edition.h"
#include "earlier/IncomeExpense.h"

#include <algorithm>
#include <set>

#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/QueryUtils.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/Formats.h"
#include "common/Lookups.h"
#include "common/PayTerms.h"
#include "common/Rights.h"
#include "common/SharedTables.h"
#include "expense/CreditCheck.h"
#include "posting/ArpBalances.h"
#include "posting/AutoReceipts.h"
#include "posting/BatchCost.h"
#include "posting/LineAmounts.h"
#include "posting/OpenItems.h"
#include "posting/PostingRows.h"
#include "posting/Takes.h"
#include "posting/VoucherEngine.h"

namespace qen {

using posting::forUpdate;

namespace {
// Takes Latin-1 text only, which suits field names and codes; the Chinese labels below are built
// with QStringLiteral because this conversion would garble them.
const QString F(const char* s) { return QLatin1String(s); }

// The line values a change compares with and a refusal puts back.
const char* const kRemembered[12] = {"EXC_RTO", "AMTN_NET", "AMT", "TAX", "CUR_ID", "TAX_ID",
                                     "CUS_NO",  "IDX_NO",   "INV_NO", "ACC_NO", "DEP", "SAL_NO"};

// An empty string becomes a null variant, so a cleared field holds null and not an empty text.
// day() does the same for an invalid date and gives a valid one the time 00:00.
QVariant text(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }
QVariant day(const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }
FieldDef FieldOf(const QString& name, FieldType type) {
    FieldDef f;
    f.name = name;
    f.type = type;
    return f;
}
bool exists(CompanyContext& ctx, const Sql& sql) { return !Database::firstRow(ctx.orvData(), sql).isEmpty(); }

// Holds the line guard for one reaction.
struct Guard {
    // The former value is kept and put back, so guards on one flag can be nested: the inner one
    // restores true and the outer one brings back false. The destructor also runs when an
    // exception leaves the block, so a refused entry does not leave the flag set.
    explicit Guard(bool& g) : g_(g), was_(g) { g_ = true; }
    ~Guard() { g_ = was_; }
    bool& g_;
    bool was_;
};

// A zero rate counts as 1, so callers can divide by the result.
Decimal rateOf(DataSet& d) {
    const Decimal r = d.asDecimal(F("EXC_RTO"));
    return r.isZero() ? Decimal(1) : r;
}

// Gross of a line in its currency: AMT, plus the added tax of kind "3" at the line's rate.
Decimal grossInCurrency(DataSet& d, int foreignPlaces) {
    Decimal g = d.asDecimal(F("AMT"));
    const Decimal rate = d.asDecimal(F("EXC_RTO"));
    // TAX is kept in local currency and has to be brought to the line's currency first. AMT 100
    // with TAX 155 at rate 31 gives 155 / 31 = 5, so a gross of 105. With a zero rate the tax is
    // left out, as it could not be divided.
    if (d.asString(F("TAX_ID")).trimmed() == u"3" && !rate.isZero())
        g = g + (d.asDecimal(F("TAX")) / rate).round(foreignPlaces);
    return g;
}
}  // namespace

// An OBJ_ID of "3" fits both sides; otherwise an expense bill takes "2" and an income bill "1".
bool ExpenseKind::partyFits(const QString& objId) const {
    return objId == u"3" || objId == (expense ? u"2" : u"1");
}

// The four variants are function-local statics, so the returned reference stays valid while the
// program runs. Any bilId other than "ER" yields an expense variant. Ordinary and opening bills
// share the kinds EP and ER, which is why queries on MF_EXP that must tell them apart add
// condition().
const ExpenseKind& ExpenseKind::of(const QString& bilId, bool opening) {
    static const ExpenseKind ep{"EP", "2", "AP", "QENEXP", "UFB", WM_EXPENSEBILLDONE, true, "PT", "1", 5,
                                false, "2", "EP", "QENEXP"};
    static const ExpenseKind er{"ER", "1", "AR", "QENEXR", "UFA", WM_INCOMEBILLDONE, false, "RT", "0", 3,
                                false, "2", "ER", "QENEXR"};
    static const ExpenseKind bd{"EP", "2", "AP", "QENEXP", "UFB", 0, true, "", "1", 5, true, "1", "E2", "QENBD"};
    static const ExpenseKind ad{"ER", "1", "AR", "QENEXR", "UFA", 0, false, "", "0", 3, true, "1", "E1", "QENAD"};
    if (opening) return bilId == u"ER" ? ad : bd;
    return bilId == u"ER" ? er : ep;
}

// Yields SQL text to be joined into a WHERE clause. A null OPN_ID counts as '2' and so as an
// ordinary bill; without the COALESCE the comparison with null would be unknown and such bills
// would be found by neither variant.
QString ExpenseKind::condition() const {
    return opening ? QStringLiteral("OPN_ID = '1'") : QStringLiteral("COALESCE(OPN_ID, '2') <> '1'");
}

ExpenseBill::ExpenseBill(CompanyContext& c, TQENEXPDATA& d, const QString& bilId, QObject* parent)
    : QObject(parent), ctx(c), data(d), kind(ExpenseKind::of(bilId, d.opening())) {
    data.link(kind.bilId) = this;
    // (the opening bills always propose a like line's invoice)
    chkInvNo = kind.opening || ctx.language() == 1;
    defineLines();
    key.head = &head();
    key.context = &ctx;
    key.programCode = kind.program;
    key.onClick = [this](MHBKey&, int button) {
        // The snapshot is what afterRollback restores when the save fails. For other buttons an
        // empty one is stored, so that an older snapshot cannot be restored by mistake.
        saveStart_ = button == MHBKey::Save ? head().snapshot() : DataSet::EditSnapshot{};
        // Reset at each click, because afterRollback, dataFlush and keepSaved read it and must not
        // see the answer of an earlier save.
        approvedOnPost_ = false;
        if (button == MHBKey::Save || button == MHBKey::Delete) {
            // Replaces stored_ with the rows as they are now and holds them, so the amounts taken
            // back later match the database even if another desk saved in between. It must come
            // before deleteGuard, which looks at nothing but stored_. If the bill is gone,
            // readStored throws and nothing goes on.
            if (stored_.exists) readStored(stored_.epNo, true);
        }
        if (button == MHBKey::Delete) deleteGuard();
    };
    key.recCheck = [this](MHBKey&) { recordCheck(); };
    key.gridTableCheck = [this](MHBKey&) { gridTableCheck(); };
    key.afterPost = [this](MHBKey&) { afterPost(); };
    key.gridDataFlush = [this](MHBKey&) { dataFlush(); };
    key.tableDelete = [this](MHBKey&) { tableDelete(); };
    key.afterRollback = [this](MHBKey&) {
        if (lines_.isEditing()) lines_.cancel();
        MSQLTable& h = head();
        // The head was posted before the failure and has left insert state, but its row is gone
        // with the rollback. Restoring the snapshot makes it a new bill again, so that the next
        // save inserts it and does not try to update a row that is not there.
        if (saveStart_.state == DataSetState::Insert && h.state() != DataSetState::Insert) {
            if (h.isEditing()) h.cancel();
            h.restore(saveStart_);
        } else if (approvedOnPost_ && h.state() == DataSetState::Insert) {
            h.restore(saveStart_);  // without the approval stamp of the failed post
        }
        // Read again without a lock, so that stored_ shows what the rollback left in the database.
        if (stored_.exists) readStored(stored_.epNo, false);
    };
    connect(&key, &MHBKey::saved, this, [this] { saved(); });
    connect(&key, &MHBKey::deleted, this, [this] { deleted(); });
}

ExpenseBill::~ExpenseBill() {
    // The entry is cleared only while it still points here; if another bill of the same kind has
    // registered itself since, that one keeps its place.
    if (data.link(kind.bilId) == this) data.link(kind.bilId) = nullptr;
}

QString ExpenseBill::textOf(int number) const { return LoadFormResourceStr(ctx, kind.textSet, number); }

// Gives an invalid date when there is no head, so callers need not test for one first.
QDate ExpenseBill::billDate() { return head().isEmpty() ? QDate() : head().asDateTime(F("EP_DD")).date(); }

// The approval flow that holds a bill of the maker.
QString ExpenseBill::flowOf(const QString& maker) { return GetApprovalFlow(ctx, kind.approvalKind, maker); }

// The bill's maker, or the current user while the head names none, as on a bill just begun.
// Rights, approval flow and balance postings go by this name, so another user's save is still
// booked under the maker.
QString ExpenseBill::usr() {
    const QString u = head().isEmpty() ? QString() : head().asString(F("USR")).trimmed();
    return u.isEmpty() ? ctx.record.UserName : u;
}

// ---------------------------------------------------------------- lines

void ExpenseBill::defineLines() {
    // The labels the lines carry.
    const std::map<QString, QString> labels{
        {F("IDX_NO"), kind.expense ? QStringLiteral("費用項目") : QStringLiteral("收入項目")},
        {F("CUS_NO"), kind.expense ? QStringLiteral("廠商") : QStringLiteral("客戶")},
        {F("CUR_ID"), QStringLiteral("幣別")}, {F("EXC_RTO"), QStringLiteral("彙率")}, {F("TAX_ID"), QStringLiteral("稅別")},
        {F("AMT"), QStringLiteral("金額")}, {F("TAX"), QStringLiteral("稅")}, {F("ARP_NO"), QStringLiteral("立帳單號")},
        {F("INV_NO"), QStringLiteral("發票號碼")}};
    // The line fields follow the columns of TF_EXP as the database reports them, so a new column
    // is loaded and written without a change here. writeLines depends on this: it puts each
    // persistent field into its INSERT.
    for (FieldDef f : tableColumns(ctx.orvData(), F("TF_EXP"))) {
        if (const auto it = labels.find(f.name); it != labels.end()) f.displayLabel = it->second;
        lines_.addField(f);
    }
    // Fields that live only in memory. They must stay non-persistent, since TF_EXP has no such
    // columns in the INSERT of writeLines; loadLines skips them for the same reason, and
    // loadLineState fills them afterwards.
    const auto memory = [&](const char* name, FieldType type, int size = 0) {
        FieldDef f;
        f.name = F(name);
        f.type = type;
        f.size = size;
        f.persistent = false;
        lines_.addField(f);
    };
    memory("OLDAMTN_NET", FieldType::Decimal);
    memory("OLDTAX", FieldType::Decimal);
    memory("OLDCUS_NO", FieldType::String, 12);
    memory("OLDAMTN_RP", FieldType::Decimal);
    memory("CASH_AMT", FieldType::Decimal);
    memory("BACC_AMT", FieldType::Decimal);
    memory("MF_AMT", FieldType::Decimal);
    memory("CASH_NO", FieldType::String, 4);
    memory("BACC_NO", FieldType::String, 4);
    memory("CHK_NO", FieldType::String, 10);
    memory("BANK", FieldType::String, 8);
    memory("END_DD", FieldType::DateTime);
    memory("NOTUPD", FieldType::String, 1);
    lines_.open();
    lines_.onNewRecord = [this](DataSet& d) { newLineDefaults(d); };
    // Typing into the lines changes the bill.
    const auto editing = [this](DataSet&) {
        // Typing in a line puts the head into edit, so that the bill as a whole counts as changed.
        // Without the three tests, merely loading a bill or setting a default would do so as well.
        if (!loading_ && !guard_ && !readOnly_) editHead();
    };
    lines_.beforeInsert = editing;
    lines_.beforeEdit = editing;
    lines_.beforeDelete = [this](DataSet& d) { beforeLineDelete(d); };
    lines_.afterScroll = [this](DataSet&) {
        // remembered_ belongs to the current row. If it were not taken anew after a move,
        // refuseLine would write the values of the line left behind into the one just entered.
        if (!guard_ && !loading_) rememberLine();
    };
    for (const char* f : {"CUR_ID", "EXC_RTO", "TAX_ID", "AMT", "AMTN_NET", "TAX", "IDX_NO", "CUS_NO", "INV_NO", "SAL_NO"}) {
        const QString field = F(f);
        lines_.setFieldChange(field, [this, field](DataSet&) {
            // The hook runs under guard_, so fields that lineChanged sets itself do not start it
            // again; a new currency, for instance, sets EXC_RTO and AMT without a second round.
            // The new values become the base of comparison only after lineChanged has returned, so
            // an aborted entry keeps the old ones.
            if (guard_ || loading_ || head().isEmpty()) return;
            Guard g(guard_);
            lineChanged(field);
            rememberLine();
            if (onLinesChanged) onLinesChanged();
        });
    }
    for (const char* f : {"ACC_NO", "DEP"}) {
        const QString field = F(f);
        lines_.setFieldValidate(field, [this, field](DataSet&, const QVariant& v) {
            // ACC_NO and DEP are judged by the value handed in and not by what the field holds,
            // and lineValidate rejects by aborting, so nothing has to be put back.
            if (loading_ || guard_ || head().isEmpty()) return;
            lineValidate(field, v);
        });
    }
    if (kind.expense && !kind.opening)
        lines_.setFieldChange(F("SHARE_MTH"), [this](DataSet& d) {
            if (loading_ || guard_) return;
            Guard g(guard_);
            const QString typed = d.asString(F("SHARE_MTH"));
            // The data module may answer with another method than the one typed. The answer is
            // written back only when it differs, and under guard_.
            const QString v = data.takeShareMethod(typed);
            if (v != typed) d.setValue(F("SHARE_MTH"), v);
        });
}

void ExpenseBill::newLineDefaults(DataSet& d) {
    Guard g(guard_);
    int itm = 0;
    for (int r = 0; r < d.recordCount(); ++r) itm = std::max(itm, d.rowValue(r, d.fieldIndex(F("ITM"))).toInt());
    for (const auto& [i, l] : stored_.lines) itm = std::max(itm, i);
    d.setValue(F("ITM"), itm + 1);
    d.setValue(F("EP_ID"), kind.bilId);
    // Opening lines start without a department; on other bills the line copies the head's as it is
    // at this moment, and a later change of the head does not reach it.
    if (!kind.opening) d.setValue(F("DEP"), head().isEmpty() ? QVariant() : head().value(F("DEP")));
    d.setValue(F("TAX_ID"), F("1"));
    d.setValue(F("EXC_RTO"), Decimal(1).toVariant());
    if (kind.expense && !kind.opening) d.setValue(F("SHARE_MTH"), data.lastShareMethod());
    // Taken under the guard after the defaults are set, so the first edit of the new line is
    // compared with these defaults and not with the line the cursor came from.
    rememberLine();
}

void ExpenseBill::appendLine() {
    // The head goes into edit before the line is added, because the lines' own hook does nothing
    // on a read-only bill or under a guard.
    editHead();
    Guard g(appending_);
    lines_.append();
}

void ExpenseBill::deleteLine() {
    if (lines_.isEmpty()) return;
    editHead();
    // beforeLineDelete may abort here; the head is then already in edit, but the line stays and
    // onLinesChanged is not called.
    lines_.remove();
    if (onLinesChanged) onLinesChanged();
}

// A line whose item was paid by something else than its own payment is not deleted alone.
void ExpenseBill::beforeLineDelete(DataSet& d) {
    // Removals the code makes itself run under loading_ and are let through, such as the dropping
    // of lines without an item in gridTableCheck.
    if (loading_) return;
    const QString arpNo = d.asString(F("ARP_NO")).trimmed();
    if (arpNo.isEmpty()) return;
    int sharing = 0;
    for (int r = 0; r < d.recordCount(); ++r)
        if (d.rowValue(r, d.fieldIndex(F("ARP_NO"))).toString().trimmed() == arpNo) ++sharing;
    // While another line carries the same item, as lines of one invoice do, the item survives this
    // removal. Whether the remaining lines still cover what was received on it is tested by
    // lockTakes at the save.
    if (sharing > 1) return;
    Decimal amtn, rcv;
    if (IsArpItemUnpaid(ctx, kind.arpId, kind.opnId, arpNo, amtn, rcv)) return;
    // AMT_RP is in the line's currency and is turned into local currency to compare with the
    // received amount. With AMT_RP 10 at rate 31 the line's own payment is 310: if 310 was
    // received the line may go, if 500 was received then 190 came from elsewhere and the deletion
    // is refused.
    const Decimal own = (d.asDecimal(F("AMT_RP")) * rateOf(d)).round(ctx.record.AmtPoint);
    if (CompareFloat(rcv, own, ctx.record.AmtPoint) != 0) {
        MessageDlg(LoadFormResourceStr(ctx, F("QENEXR"), 10212), MsgDlgType::Information, mbOK);
        Abort();
    }
}

void ExpenseBill::rememberLine() {
    // Without rows there is nothing to read, except while the very first line is being inserted.
    if (lines_.isEmpty() && !lines_.isEditing()) return;
    for (int i = 0; i < 12; ++i) remembered_.values[i] = lines_.value(F(kRemembered[i]));
}

// The fields hooked in defineLines are listed in kRemembered. One hooked there but missing from
// the list would come back as an invalid value, so it would be compared against nothing and a
// refusal would blank it. The bound 12 stands in the array and in both loops and has to grow with
// the list.
QVariant ExpenseBill::remembered(const QString& field) const {
    for (int i = 0; i < 12; ++i)
        if (field == QLatin1String(kRemembered[i])) return remembered_.values[i];
    return {};
}

void ExpenseBill::refuseLine(const QString& field, int message, const QString& set) {
    {
        // Guarded, so that putting the old value back is not treated as another entry.
        Guard g(guard_);
        lines_.setValue(field, remembered(field));
    }
    // With message 0 nothing is shown here, which suits callers whose check has already spoken.
    if (message) MessageDlg(LoadFormResourceStr(ctx, set.isEmpty() ? kind.textSet : set, message),
                            MsgDlgType::Information, mbOK);
    // The abort must not return: lineChanged goes on after its calls of refuseLine as if the check
    // had passed, for example by reading the first column of the row it just found missing.
    Abort();
}

void ExpenseBill::roundEntered(const QString& field) {
    // A null stays null; rounding it would turn an untouched field into a zero.
    if (lines_.fieldByName(field).isNull()) return;
    // Local amounts take AmtPoint, the tax TaxPoint and the rate 8 places. AMT takes the foreign
    // places only when the line names a currency, since without one it is a local amount itself.
    int places = ctx.record.AmtPoint;
    if (field == u"TAX") places = ctx.record.TaxPoint;
    else if (field == u"AMT" && !lines_.asString(F("CUR_ID")).trimmed().isEmpty()) places = ctx.record.ForeignAmtPoint;
    else if (field == u"EXC_RTO") places = 8;
    const Decimal v = lines_.asDecimal(field), r = v.round(places);
    // Written back only when rounding changed something, so an amount already within its places is
    // left as entered.
    if (r != v) lines_.setValue(field, r.toVariant());
}

void ExpenseBill::recalc(int which) {
    const QString taxId = lines_.asString(F("TAX_ID")).trimmed();
    if (taxId.isEmpty()) return;
    // TAX_ID "1" to "3" becomes 0 to 2. An empty or other text ends here and leaves the amounts as
    // they are, since toInt gives 0 for what is no number. The parameter which names the amount
    // that was entered: 1 for AMT, 2 for AMTN_NET, 3 for TAX.
    const int taxKind = taxId.toInt() - 1;
    if (taxKind < 0 || taxKind > 2) return;
    RecalcLineAmounts(ctx, lines_, F("AMT"), F("AMTN_NET"), F("TAX"), which, taxKind, ctx.record.TaxRate,
                      lines_.asDecimal(F("EXC_RTO")));
}

// The reverse of recalc(1): AMT is worked out from the local amounts, which stay as they are. With
// AMTN_NET 3100, TAX 155 and rate 31, kinds "1" and "3" give 3100 / 31 = 100. Kind "2" has the tax
// inside AMT and gives 3255 / 31 = 105.
void ExpenseBill::recomputeForeignAmount() {
    const Decimal rate = lines_.asDecimal(F("EXC_RTO"));
    const QString taxId = lines_.asString(F("TAX_ID")).trimmed();
    const int places = lines_.asString(F("CUR_ID")).trimmed().isEmpty() ? ctx.record.AmtPoint : ctx.record.ForeignAmtPoint;
    if (rate.isZero()) {
        lines_.setValue(F("AMT"), Decimal(0).toVariant());
    } else if (taxId == u"1" || taxId == u"3") {
        lines_.setValue(F("AMT"), (lines_.asDecimal(F("AMTN_NET")) / rate).round(places).toVariant());
    } else if (taxId == u"2") {
        lines_.setValue(F("AMT"),
                        ((lines_.asDecimal(F("AMTN_NET")) + lines_.asDecimal(F("TAX"))) / rate).round(places).toVariant());
    }
}

void ExpenseBill::lineChanged(const QString& field) {
    // Runs under the guard_ of the hook, so the setValue calls below start no further reaction;
    // what follows from a change has to be called here by name.
    const QVariant before = remembered(field);
    const QString now = lines_.asString(field).trimmed();
    const bool same = [&] {
        // Amounts are compared as numbers, so 10 and 10.00 count as the same, and other fields as
        // trimmed text. This is settled before the rounding below, on the value as entered.
        if (field == u"AMT" || field == u"AMTN_NET" || field == u"TAX" || field == u"EXC_RTO")
            return Decimal::fromVariant(before) == lines_.asDecimal(field);
        return before.toString().trimmed() == now;
    }();
    if (field == u"AMT" || field == u"AMTN_NET" || field == u"TAX" || field == u"EXC_RTO") roundEntered(field);
    if (field == u"AMT") {
        // The second test looks at the rounded value. A line that held 10.004 and gets 10.004
        // again is the same, but rounding makes it 10.00, so net and tax still have to follow.
        if (!same || Decimal::fromVariant(before) != lines_.asDecimal(F("AMT"))) recalc(1);
    } else if (field == u"AMTN_NET") {
        if (same) return;
        if (lines_.asString(F("TAX_ID")).trimmed().isEmpty()) return;
        if (!lines_.asString(F("CUR_ID")).trimmed().isEmpty()) {
            // On a foreign line the rate follows the local amount.
            Decimal c = lines_.asDecimal(F("AMTN_NET"));
            // The rate is set so that AMT times rate meets the local amount. AMT 100 with a new
            // net of 3150 gives 31.5; on kind "2", where AMT contains the tax, a net of 3000 plus
            // tax 150 gives the same 31.5. If either side is zero the rate stays.
            if (lines_.asString(F("TAX_ID")).trimmed() == u"2") c = c + lines_.asDecimal(F("TAX"));
            const Decimal amt = lines_.asDecimal(F("AMT"));
            if (!amt.isZero() && !c.isZero()) lines_.setValue(F("EXC_RTO"), (c / amt).round(8).toVariant());
        } else {
            recalc(2);
        }
    } else if (field == u"TAX") {
        if (!same) recalc(3);
    } else if (field == u"EXC_RTO") {
        if (same) return;
        // A rate of zero is replaced by 1 before AMT is derived, as recomputeForeignAmount would
        // otherwise set AMT to 0.
        if (lines_.asDecimal(F("EXC_RTO")).isZero()) lines_.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        recomputeForeignAmount();
    } else if (field == u"CUR_ID") {
        if (now.isEmpty()) {
            lines_.setValue(F("EXC_RTO"), Decimal(1).toVariant());
        } else {
            // (the opening receivable bill compares the local currency exactly)
            const Qt::CaseSensitivity cs = kind.opening && !kind.expense ? Qt::CaseSensitive : Qt::CaseInsensitive;
            // The local currency is accepted without a row in CUR_ID; any other code needs one.
            if (now.compare(ctx.record.LocalCurName, cs) != 0 &&
                !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM CUR_ID WHERE CUR_ID = ?"), {now})))
                refuseLine(field, 10201);
            if (same) return;
            const auto rate = GetExchangeRate(ctx, now, kind.approvalKind, billDate());
            // When no rate is found for the currency and date, the line goes on with 1.
            lines_.setValue(F("EXC_RTO"), (rate ? *rate : Decimal(1)).toVariant());
        }
        // The order matters: AMT is first converted from the local amounts at the new rate, and
        // recalc(1) then works from that rounded AMT. The other way round, the old AMT would be
        // read as an amount of the new currency.
        recomputeForeignAmount();
        recalc(1);
    } else if (field == u"TAX_ID") {
        if (same) return;
        // (an opening bill refuses an empty kind as any other)
        if (now.isEmpty() && !kind.opening) lines_.setValue(F("TAX_ID"), F("1"));
        const QString t = lines_.asString(F("TAX_ID")).trimmed();
        // The length is tested because text comparison alone would let "10" pass as lying between
        // "1" and "3". The old kind is put back without an abort, and the return keeps the amounts
        // untouched.
        if (t.size() != 1 || t < u"1" || t > u"3") {
            MessageDlg(textOf(10202), MsgDlgType::Information, mbOK);
            lines_.setValue(F("TAX_ID"), remembered(field));
            return;
        }
        recalc(1);
        const QString inv = lines_.asString(F("INV_NO")).trimmed();
        if (ctx.language() == 1 && t == u"1" && !inv.isEmpty()) {
            // An untaxed line carries no invoice.
            if (invoiceWork && invoiceWork->contains(inv)) {
                MMemTable& w = invoiceWork->data();
                // Dropped from the dialog's working table as well, otherwise dataFlush would store
                // an invoice that no line refers to.
                if (w.locate(F("INV_NO"), {inv})) w.remove();
            }
            lines_.setValue(F("INV_NO"), QVariant());
        }
    } else if (field == u"IDX_NO") {
        if (now.isEmpty()) return;
        const QVariantList item =
            Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT ACC_NO FROM INDX1 WHERE IDX1 = ?"), {now}));
        if (item.isEmpty()) refuseLine(field, 10203);
        // The item's account fills only an empty ACC_NO, so an account entered by hand survives a
        // change of the item. Opening lines get none.
        if (!kind.opening && lines_.asString(F("ACC_NO")).trimmed().isEmpty()) lines_.setValue(F("ACC_NO"), item.at(0));
    } else if (field == u"CUS_NO") {
        if (now.isEmpty()) return;
        const QVariantList c =
            Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT OBJ_ID FROM CUST WHERE CUS_NO = ?"), {now}));
        if (c.isEmpty() || !kind.partyFits(c.at(0).toString().trimmed())) refuseLine(field, 10204);
        // Refused without a message number; the old party is put back.
        if (CheckMasterExpired(ctx, kind.partyExpiry, now, QDateTime(billDate(), QTime(0, 0)))) refuseLine(field);
        // Entering the same party again must not overwrite terms, currency or salesman that were
        // changed by hand since.
        if (!same) partyDefaults(now);
    } else if (field == u"INV_NO") {
        if (!now.isEmpty() && !same && invoiceConflict() != 0) {
            // invoiceConflict has shown its message already. The old number comes back without an
            // abort, so the entry simply ends with the former invoice.
            lines_.setValue(F("INV_NO"), remembered(field));
        }
    } else if (field == u"SAL_NO") {
        if (!now.isEmpty() && !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {now})))
            refuseLine(field);
    }
}

void ExpenseBill::lineValidate(const QString& field, const QVariant& value) {
    const QString v = value.toString().trimmed();
    // An unchanged value passes unchecked, so a line whose account or department has expired since
    // can still be edited in its other fields.
    if (v.isEmpty() || v == remembered(field).toString().trimmed()) return;
    const QDateTime date(billDate(), QTime(0, 0));
    if (field == u"ACC_NO") {
        if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM ACCN WHERE ACC_NO = ?"), {v}))) {
            MessageDlg(textOf(19003), MsgDlgType::Information, mbOK);
            Abort();
        }
        if (CheckMasterExpired(ctx, 7, v, date)) Abort();
    } else {
        // ACC_NO and DEP are the two fields hooked to this method, so this branch deals with the
        // department.
        if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {v}))) {
            MessageDlg(textOf(10215), MsgDlgType::Information, mbOK);
            Abort();
        }
        if (CheckMasterExpired(ctx, 6, v, date)) Abort();
    }
}

// A new party gives the line its currency, tax kind, settlement terms and salesman; the amounts
// stay as they are until one of them is edited.
void ExpenseBill::partyDefaults(const QString& cus) {
    const auto c = posting::select(ctx, Sql(QStringLiteral("SELECT CUR, ID1_TAX, CLS_MTH, CLS_DD, MM_END, CHK_DD, CLS1, SAL "
                                                           "FROM CUST WHERE CUS_NO = ?"),
                                            {cus}));
    const QString cur = c->asString(F("CUR")).trimmed();
    if (!cur.isEmpty()) {
        // The party's currency is taken even when CUR_ID does not know it. In that case the rate
        // stays as it was, and checkLines refuses the line at the save.
        lines_.setValue(F("CUR_ID"), cur);
        if (exists(ctx, Sql(QStringLiteral("SELECT 1 FROM CUR_ID WHERE CUR_ID = ?"), {cur}))) {
            const auto rate = GetExchangeRate(ctx, cur, kind.approvalKind, billDate());
            lines_.setValue(F("EXC_RTO"), (rate ? *rate : Decimal(1)).toVariant());
        }
    } else {
        lines_.setValue(F("CUR_ID"), QVariant());
        lines_.setValue(F("EXC_RTO"), Decimal(1).toVariant());
    }
    const QString tax = c->asString(F("ID1_TAX")).trimmed();
    // The kind is set under the caller's guard_, so neither the range check nor recalc of
    // lineChanged runs for it. checkLines tests the kind again.
    if (!tax.isEmpty() && tax != lines_.asString(F("TAX_ID")).trimmed()) lines_.setValue(F("TAX_ID"), tax.left(1));
    PayTermRec t;
    t.TermKind = c->asString(F("CLS_MTH")).trimmed();
    t.CloseDay = c->asInteger(F("CLS_DD"));
    t.TermDays = c->asInteger(F("MM_END"));
    t.ChequeDays = c->asInteger(F("CHK_DD"));
    t.PayDate = billDate();
    const QString cls1 = c->asString(F("CLS1")).trimmed();
    // For kind "6" the terms are read out of the party's text into t before the dates are computed
    // from it.
    if (t.TermKind == u"6") ParsePayTermsText(cls1, t);
    if (kind.opening) {
        // An opening line takes only the due date (the bill date when the party has no terms).
        if (!t.TermKind.isEmpty()) ComputePayDates(ctx, t);
        lines_.setValue(F("PAY_DD"), day(t.TermKind.isEmpty() ? billDate() : t.PayDate));
        return;
    }
    // t goes in with the bill date as PayDate and is expected back with the due date and the
    // cheque date, which is why PayDate is read only after this call.
    ComputePayDates(ctx, t);
    lines_.setValue(F("PAY_DD"), day(t.PayDate));
    lines_.setValue(F("CHK_DD"), day(t.ChequeDate));
    lines_.setValue(F("CHK_DAYS"), t.ChequeDays);
    lines_.setValue(F("SAL_NO"), text(c->asString(F("SAL")).trimmed()));
    // The text comes from the party itself for kind "5" and from the computed terms otherwise, cut
    // to 40 characters.
    lines_.setValue(F("PAY_REM"), text((t.TermKind == u"5" ? cls1 : t.TermText).left(40)));
    // PAY_DAYS and INT_DAYS are the party's own columns, whereas CHK_DAYS above comes from t,
    // which the parsing and the date computation had in hand.
    lines_.setValue(F("PAY_DAYS"), c->asInteger(F("CLS_DD")));
    lines_.setValue(F("INT_DAYS"), c->asInteger(F("MM_END")));
    lines_.setValue(F("PAY_MTH"), text(t.TermKind.left(1)));
}

// The first other line of the same invoice that disagrees: 1 party, 2 tax kind, 3 currency,
// 4 rate (after its message); 0 when all agree.
int ExpenseBill::invoiceConflict() {
    const QString inv = lines_.asString(F("INV_NO")).trimmed();
    const int row = lines_.recNo();
    const auto v = [&](int r, const char* f) { return lines_.rowValue(r, lines_.fieldIndex(F(f))); };
    const auto here = [&](const char* f) { return lines_.value(F(f)); };
    for (int r = 0; r < lines_.recordCount(); ++r) {
        // The current line is skipped, since it would agree with itself. Other lines count only
        // when they carry the same trimmed number.
        if (r == row || v(r, "INV_NO").toString().trimmed() != inv) continue;
        int conflict = 0;
        if (v(r, "CUS_NO").toString().trimmed() != here("CUS_NO").toString().trimmed()) conflict = 1;
        else if (v(r, "TAX_ID").toString().trimmed() != here("TAX_ID").toString().trimmed()) conflict = 2;
        else if (v(r, "CUR_ID").toString().trimmed() != here("CUR_ID").toString().trimmed()) conflict = 3;
        else if (Decimal::fromVariant(v(r, "EXC_RTO")) != Decimal::fromVariant(here("EXC_RTO"))) conflict = 4;
        if (conflict) {
            // The message number follows from the conflict: a differing currency is 3 and shows
            // 10206 + 3 = 10209. The tests run in a fixed order, so a line that differs in party
            // and rate is reported for its party.
            MessageDlg(textOf(10206 + conflict), MsgDlgType::Information, mbOK);
            return conflict;
        }
    }
    return 0;
}

bool ExpenseBill::cellReadOnly(int row, const QString& field) {
    if (readOnly_ || head().isEmpty()) return true;
    if (kind.opening && row >= 0 && row < lines_.recordCount()) {
        // Every cell of a line whose item was paid on is read-only.
        const QString arpNo = lines_.rowValue(row, lines_.fieldIndex(F("ARP_NO"))).toString().trimmed();
        if (!arpNo.isEmpty() && lockedItems_.contains(arpNo)) return true;
    }
    // The invoice number stays open even when the source bill is approved or the item is locked,
    // so this test has to stand before those. Only a read-only bill and a paid opening line,
    // tested above, close it.
    if (field == u"INV_NO") return false;
    if (sourceApproved) return true;
    // Outside the existing rows there is no line to look at, as for one about to be added, so the
    // cell is open.
    if (row < 0 || row >= lines_.recordCount()) return false;
    const auto v = [&](const char* f) { return lines_.rowValue(row, lines_.fieldIndex(F(f))).toString().trimmed(); };
    // Without a currency the rate is fixed at 1 by lineChanged, so it is not offered for entry.
    if (field == u"EXC_RTO" && v("CUR_ID").isEmpty()) return true;
    if (lockedItems_.contains(v("ARP_NO")) && !v("ARP_NO").isEmpty()) return true;
    if (field == u"RP_NO" || field == u"ARP_NO" || field == u"AMT_RP") return true;  // AMT_RP: only by its dialog
    // loadLineState sets this mark when the note of the line's payment has moved on.
    // postLinePayments skips such lines, so changed amounts would never reach the balances.
    return v("NOTUPD") == u"T";
}

// ---------------------------------------------------------------- dialogs of a line

std::optional<INV_NO_Rec> ExpenseBill::invoiceRecord() {
    if (lines_.isEmpty()) return std::nullopt;
    if (lines_.asString(F("CUS_NO")).trimmed().isEmpty()) {
        MessageDlg(textOf(10032), MsgDlgType::Information, mbOK);
        return std::nullopt;
    }
    if (lines_.isEditing()) {
        Guard g(guard_);
        // The pending edit is posted, so that the sums below, which read the rows, include what
        // was just typed.
        lines_.post();
    }
    const auto v = [&](int r, const char* f) { return lines_.rowValue(r, lines_.fieldIndex(F(f))); };
    QString inv = lines_.asString(F("INV_NO")).trimmed();
    Decimal net, tax;
    const int row = lines_.recNo();
    if (!inv.isEmpty()) {
        // An invoice covers each line that carries its number, so the amounts are summed over
        // them, the current line included.
        for (int r = 0; r < lines_.recordCount(); ++r)
            if (v(r, "INV_NO").toString().trimmed() == inv) {
                net = net + Decimal::fromVariant(v(r, "AMTN_NET"));
                tax = tax + Decimal::fromVariant(v(r, "TAX"));
            }
    } else {
        net = lines_.asDecimal(F("AMTN_NET"));
        tax = lines_.asDecimal(F("TAX"));
        if (chkInvNo) {
            // The invoice of a like line is proposed, with the amounts of its lines.
            for (int r = 0; r < lines_.recordCount() && inv.isEmpty(); ++r) {
                if (r == row) continue;
                bool like = v(r, "CUS_NO").toString().trimmed() == lines_.asString(F("CUS_NO")).trimmed() &&
                            v(r, "TAX_ID").toString().trimmed() == lines_.asString(F("TAX_ID")).trimmed() &&
                            v(r, "CUR_ID").toString().trimmed() == lines_.asString(F("CUR_ID")).trimmed() &&
                            Decimal::fromVariant(v(r, "EXC_RTO")) == lines_.asDecimal(F("EXC_RTO"));
                // On ordinary expense bills a like line must also have the same item before its
                // invoice is proposed.
                if (kind.expense && !kind.opening) like = like && v(r, "IDX_NO").toString().trimmed() == lines_.asString(F("IDX_NO")).trimmed();
                if (like) inv = v(r, "INV_NO").toString().trimmed();
            }
            if (!inv.isEmpty())
                for (int r = 0; r < lines_.recordCount(); ++r)
                    if (r != row && v(r, "INV_NO").toString().trimmed() == inv) {
                        net = net + Decimal::fromVariant(v(r, "AMTN_NET"));
                        tax = tax + Decimal::fromVariant(v(r, "TAX"));
                    }
        }
    }
    INV_NO_Rec rec;
    rec.InvNo = inv;
    rec.Amt = net;
    rec.Tax = tax;
    rec.CusNo = lines_.asString(F("CUS_NO")).trimmed();
    rec.InvDate = billDate();
    rec.SalesSide = kind.expense ? 0 : 1;
    rec.BillId = kind.expense && head().asString(F("BIL_ID")).trimmed() == u"FX" ? F("ZC") : kind.bilId;
    rec.Editable = true;
    rec.Dep = head().asString(F("DEP")).trimmed();
    if (!kind.expense && rec.Dep.isEmpty()) rec.Dep = F("0000");
    const QString taxId = lines_.asString(F("TAX_ID")).trimmed();
    if (inv.isEmpty()) {
        rec.InvFormat = (kind.expense ? F("2") : F("3")) + (taxId == u"3" ? F("1") : F("2"));
        rec.TaxKind = taxId == u"1" ? 2 : 1;
        if (kind.expense) rec.MethId = rec.TaxKind == 1 ? F("05") : F("20");
    } else {
        const QVariantList r = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT INV_ID, INV_DD, TAX_ID1, METH_ID FROM INV_NO WHERE INV_NO = ?"), {inv}));
        if (!r.isEmpty()) {
            // No record is given for a stored invoice whose line has an item that something else
            // was paid on.
            if (lockedItems_.contains(lines_.asString(F("ARP_NO")).trimmed())) return std::nullopt;
            rec.InvFormat = r.at(0).toString().trimmed();
            rec.InvDate = r.at(1).toDateTime().date();
            rec.TaxKind = r.at(2).toInt();
            rec.MethId = r.at(3).toString().trimmed();
            if (rec.MethId.isEmpty() && kind.expense) rec.MethId = rec.TaxKind == 1 ? F("05") : F("20");
        }
    }
    return rec;
}

void ExpenseBill::takeInvoice(const INV_NO_Rec& rec) {
    // The same number again changes nothing, so the head is not put into edit for it.
    if (rec.InvNo.trimmed() == lines_.asString(F("INV_NO")).trimmed()) return;
    editHead();
    if (kind.opening) {
        // The opening bill takes the dialog's number unchecked; the skip ends with this write.
        Guard g(guard_);
        lines_.setValue(F("INV_NO"), text(rec.InvNo.trimmed()));
        rememberLine();
        return;
    }
    // Written without a guard on purpose: the INV_NO hook runs, and invoiceConflict may put the
    // former number back if another line of this invoice disagrees.
    lines_.setValue(F("INV_NO"), text(rec.InvNo.trimmed()));
}

PayParams ExpenseBill::paymentParams() {
    PayParams p;
    p.PayMethod = F("4");
    p.BillId = kind.bilId;
    p.BillNo = head().asString(F("EP_NO")).trimmed();
    p.BillDate = billDate();
    // The local gross divided by the rate, in the line's currency. Net 3100 and tax 155 at rate 31
    // give 105, whichever tax kind the line has. It is kept to 4 places, apart from the company's
    // own settings.
    p.AmountDue = ((lines_.asDecimal(F("AMTN_NET")) + lines_.asDecimal(F("TAX"))) / rateOf(lines_)).round(4);
    p.CurId = lines_.asString(F("CUR_ID")).trimmed();
    p.CusNo = lines_.asString(F("CUS_NO")).trimmed();
    p.PayDate = lines_.asDateTime(F("PAY_DD")).date();
    p.ChkDate = lines_.asDateTime(F("CHK_DD")).date();
    p.ChkDays = lines_.asInteger(F("CHK_DAYS"));
    p.ReadOnly = false;
    p.Receivable = !kind.expense;
    p.MayGenerate = true;
    p.CashAmt = lines_.asDecimal(F("CASH_AMT"));
    p.BankAmt = lines_.asDecimal(F("BACC_AMT"));
    p.NoteAmt = lines_.asDecimal(F("MF_AMT"));
    p.CashAcc = lines_.asString(F("CASH_NO")).trimmed();
    p.BankAcc = lines_.asString(F("BACC_NO")).trimmed();
    p.NoteNo = lines_.asString(F("CHK_NO")).trimmed();
    p.NoteBank = lines_.asString(F("BANK")).trimmed();
    p.NoteDueDate = lines_.asDateTime(F("END_DD")).date();
    return p;
}

void ExpenseBill::takePayment(const PayParams& p) {
    editHead();
    Guard g(guard_);
    // Read before CHK_NO is overwritten below, because noteLines_ has to give up the old number.
    const QString oldNote = lines_.asString(F("CHK_NO")).trimmed();
    lines_.setValue(F("CHK_DAYS"), p.ChkDays);
    lines_.setValue(F("PAY_DD"), day(p.PayDate));
    lines_.setValue(F("CHK_DD"), day(p.ChkDate));
    lines_.setValue(F("CASH_AMT"), p.CashAmt.toVariant());
    lines_.setValue(F("BACC_AMT"), p.BankAmt.toVariant());
    lines_.setValue(F("MF_AMT"), p.NoteAmt.toVariant());
    lines_.setValue(F("CASH_NO"), text(p.CashAcc));
    lines_.setValue(F("BACC_NO"), text(p.BankAcc));
    lines_.setValue(F("CHK_NO"), text(p.NoteNo));
    lines_.setValue(F("BANK"), text(p.NoteBank));
    lines_.setValue(F("END_DD"), day(p.NoteDueDate));
    // The three parts are in the line's currency, and their sum is what the line pays at once.
    // Nothing else in the document computes AMT_RP from the parts, so it has to be set together
    // with them.
    lines_.setValue(F("AMT_RP"), (p.CashAmt + p.BankAmt + p.NoteAmt).toVariant());
    if (oldNote != p.NoteNo) {
        // noteLines_ records which line number uses which note. The old note is released first,
        // then the new one is claimed for this line.
        noteLines_.erase(oldNote);
        const int itm = lines_.asInteger(F("ITM"));
        if (!p.NoteNo.isEmpty()) {
            const auto it = noteLines_.find(p.NoteNo);
            // A note already used by another line brings a message, but the payment stays on this
            // line as entered. The save is what refuses it, in checkLines.
            if (it != noteLines_.end() && it->second != itm)
                MessageDlg(LoadFormResourceStr(ctx, F("QENEXR"), 19005).arg(p.NoteNo).arg(it->second),
                           MsgDlgType::Information, mbOK);
            else
                noteLines_[p.NoteNo] = itm;
        }
    }
    if (onLinesChanged) onLinesChanged();
}

PayParams ExpenseBill::termsParams() {
    // terms_ is kept between calls: the fields not set here still hold what takeTerms last
    // received. The caller gets a copy, so the dialog does not change terms_ by itself.
    PayParams& p = terms_;
    p.AmountDue = ((lines_.asDecimal(F("AMTN_NET")) + lines_.asDecimal(F("TAX"))) / rateOf(lines_)).round(4);
    p.BillDate = billDate();
    p.BillNo = head().asString(F("EP_NO")).trimmed();
    p.TermsText = lines_.asString(F("PAY_REM")).trimmed();
    p.CurId = lines_.asString(F("CUR_ID")).trimmed();
    p.PayDate = lines_.asDateTime(F("PAY_DD")).date();
    p.ChkDate = lines_.asDateTime(F("CHK_DD")).date();
    p.DaySettings = lines_.asString(F("CLS_REM")).trimmed();
    p.ChkDays = lines_.asInteger(F("CHK_DAYS"));
    p.BillId.clear();
    p.ReadOnly = false;
    p.Receivable = true;
    p.MayGenerate = false;
    return p;
}

void ExpenseBill::takeTerms(const PayParams& p) {
    // Kept whole, since the lines have columns for only part of it, and termsParams starts from it
    // next time.
    terms_ = p;
    editHead();
    Guard g(guard_);
    // Written under guard_; none of these fields changes the amounts, so nothing has to be
    // recomputed.
    lines_.setValue(F("PAY_MTH"), text(p.PayMethod));
    lines_.setValue(F("PAY_DAYS"), p.PayDays);
    lines_.setValue(F("INT_DAYS"), p.IntDays);
    lines_.setValue(F("CHK_DAYS"), p.ChkDays);
    lines_.setValue(F("PAY_DD"), day(p.PayDate));
    lines_.setValue(F("CHK_DD"), day(p.ChkDate));
    lines_.setValue(F("PAY_REM"), text(p.TermsText.left(40)));
    lines_.setValue(F("CLS_REM"), text(p.DaySettings));
}

Decimal ExpenseBill::total(const char* field) {
    Decimal t;
    const QString f = QLatin1String(field);
    for (int r = 0; r < lines_.recordCount(); ++r) {
        // "GROSS" is no field of the lines but stands for net plus tax. Anything else must be the
        // name of a line field.
        if (f == u"GROSS")
            t = t + Decimal::fromVariant(lines_.rowValue(r, lines_.fieldIndex(F("AMTN_NET")))) +
                Decimal::fromVariant(lines_.rowValue(r, lines_.fieldIndex(F("TAX"))));
        else
            t = t + Decimal::fromVariant(lines_.rowValue(r, lines_.fieldIndex(f)));
    }
    return t;
}

// ---------------------------------------------------------------- moving between bills

void ExpenseBill::editHead() {
    // Does nothing without a bill or when the head is already being edited, so callers can use it
    // freely before each change.
    if (!head().isEmpty() && !head().isEditing()) head().edit();
}

bool ExpenseBill::newBill() {
    data.loadBill(kind.bilId, {});
    // An empty stored_ marks the bill as not yet in the database. Save, cancel and locked() go by
    // its exists flag.
    stored_ = Stored{};
    {
        Guard g(loading_);
        lines_.emptyTable();
    }
    lockedItems_.clear();
    noteLines_.clear();
    head().append();
    // The number is only looked up and not taken, so an abandoned entry uses none up. peeked_
    // remembers the proposal, by which leaveDate and gridTableCheck tell it from a number the user
    // typed.
    peeked_ = PeekNextBillNo(ctx, kind.bilId, 0, billDate());
    head().setValue(F("EP_NO"), peeked_);
    dateChanged_ = false;
    approvalFlow = flowOf(ctx.record.UserName);
    // Also run for a new bill: it clears what the bill shown before left behind, such as the
    // read-only state and the mask of the lock.
    afterShown();
    return true;
}

bool ExpenseBill::showBill(const QString& epNo) {
    if (!data.loadBill(kind.bilId, epNo)) return false;
    loadLines(epNo);
    // The order is needed: loadLineState works on the rows loadLines has just filled, and the
    // approval flow and locked() read the maker and stamp out of stored_.
    readStored(epNo, false);
    loadLineState();
    const QString source = head().asString(F("BIL_ID")).trimmed(), pcNo = head().asString(F("PC_NO")).trimmed();
    approvalFlow = flowOf(stored_.usr);
    const QStringList sourceKinds = kind.expense ? QStringList{F("SA"), F("PC"), F("LN")} : QStringList{F("SA"), F("PC"), F("BN")};
    if (!kind.opening && sourceKinds.contains(source) && !pcNo.isEmpty())
        approvalFlow = GetApprovalFlow(ctx, source, stored_.usr);
    afterShown();
    return true;
}

bool ExpenseBill::move(int button) {
    const QString current = head().isEmpty() ? QString() : head().asString(F("EP_NO")).trimmed();
    // The neighbours are sought among bills of the same kind and variant, so browsing ordinary
    // bills does not run into opening ones.
    const QString no = NeighbourBillNo(
        ctx, Sql(QStringLiteral("SELECT EP_NO FROM MF_EXP WHERE EP_ID = ? AND ") + kind.condition(), {kind.bilId}),
        F("EP_NO"), current, button);
    return !no.isEmpty() && showBill(no);
}

bool ExpenseBill::cancelEdit() {
    if (lines_.isEditing()) {
        // Dropping the unfinished line under guard_ keeps the hooks from putting the head back
        // into edit.
        Guard g(guard_);
        lines_.cancel();
    }
    // New invoices of the cancelled edit are forgotten.
    if (invoiceWork) invoiceWork->clear();
    // A stored bill is read afresh from the database; one that was never stored has nothing to go
    // back to, so an empty one replaces it.
    if (stored_.exists) return showBill(stored_.epNo);
    return newBill();
}

bool ExpenseBill::copyBill() {
    // Only a stored bill that is not being edited is copied, so the copy starts from what is in
    // the database.
    if (head().isEmpty() || !stored_.exists || head().isEditing()) return false;
    // Head and lines are taken out first, because the loadBill call and emptyTable below replace
    // what they show.
    const QVariantList values = head().currentValues();
    QVector<QVariantList> rows;
    for (int r = 0; r < lines_.recordCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < lines_.fieldDefs().size(); ++c) row << lines_.rowValue(r, c);
        rows << row;
    }
    data.loadBill(kind.bilId, {});
    stored_ = Stored{};
    head().append();
    for (int i = 0; i < values.size(); ++i) head().setValue(i, values.at(i));
    head().setValue(F("EP_DD"), day(QDate::currentDate()));
    // These belong to the original: its number, source, voucher, approval stamp and maker.
    // recordCheck enters the current user as maker when the copy is saved.
    for (const char* f : {"EP_NO", "PC_NO", "BIL_ID", "VOH_ID", "VOH_NO", "CHK_MAN", "CLS_DATE", "USR"})
        head().setValue(F(f), QVariant());
    peeked_ = PeekNextBillNo(ctx, kind.bilId, 0, billDate());
    head().setValue(F("EP_NO"), peeked_);
    {
        Guard g(loading_);
        lines_.emptyTable();
        for (const QVariantList& row : rows) {
            lines_.append();
            // The values go in by position, memory fields included, and overwrite the defaults the
            // append has set. The fields that must not travel are then emptied one by one. Line
            // numbers are kept; with an empty stored_ they match no stored line.
            for (int c = 0; c < row.size(); ++c) lines_.setValue(c, row.at(c));
            lines_.setValue(F("EP_NO"), QVariant());
            // The copy pays nothing at once and owns no item, invoice or automatic bill.
            for (const char* f : {"ARP_NO", "INV_NO", "RP_NO", "OLDAMTN_NET", "OLDTAX", "OLDCUS_NO", "OLDAMTN_RP", "AMT_RP",
                                  "CASH_AMT", "BACC_AMT", "MF_AMT", "CASH_NO", "BACC_NO", "CHK_NO", "BANK", "END_DD", "NOTUPD"})
                lines_.setValue(F(f), QVariant());
            lines_.post();
        }
        lines_.first();
    }
    lockedItems_.clear();
    noteLines_.clear();
    afterShown();
    return true;
}

void ExpenseBill::loadLines(const QString& epNo) {
    Guard g(loading_);
    lines_.emptyTable();
    MQuery q(ctx.orvDataName());
    q.setSql(Sql(QStringLiteral("SELECT * FROM TF_EXP WHERE EP_ID = ? AND EP_NO = ? ORDER BY ITM"), {kind.bilId, epNo}));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        lines_.append();
        // Only persistent fields are filled, since the memory fields have no column; a column the
        // query does not return is passed over.
        for (const FieldDef& f : lines_.fieldDefs())
            if (f.persistent && q.hasField(f.name)) lines_.setValue(f.name, q.value(f.name));
        lines_.post();
    }
    lines_.first();
}

// What the loaded lines carry besides their columns: the old values the save takes back, the
// parts of their automatic bills and whether a note of these has moved on.
// `justWritten`: the lines were written by this desk's save as new items that nothing was received
// on and pay nothing at once, so no item of theirs is read.
void ExpenseBill::loadLineState(bool justWritten) {
    // Without loading_ the edit of each line would put the head into edit, and the bill would look
    // changed as soon as it is shown.
    Guard g(loading_);
    lockedItems_.clear();
    noteLines_.clear();
    for (lines_.first(); !lines_.eof(); lines_.next()) {
        lines_.edit();
        const QString arpNo = lines_.asString(F("ARP_NO")).trimmed();
        // What the line paid itself, in local currency. AMT_RP 10 at rate 31 is 310; an item on
        // which exactly 310 was received stays open for changes, any other received amount locks
        // it.
        const Decimal own = (lines_.asDecimal(F("AMT_RP")) * rateOf(lines_)).round(ctx.record.AmtPoint);
        Decimal amtn, rcv;
        if (!justWritten && !arpNo.isEmpty() && !IsArpItemUnpaid(ctx, kind.arpId, kind.opnId, arpNo, amtn, rcv) &&
            CompareFloat(rcv, own, ctx.record.AmtPoint) != 0 && !lockedItems_.contains(arpNo))
            lockedItems_ << arpNo;
        lines_.setValue(F("OLDAMTN_NET"), lines_.value(F("AMTN_NET")));
        lines_.setValue(F("OLDTAX"), lines_.value(F("TAX")));
        lines_.setValue(F("OLDCUS_NO"), lines_.value(F("CUS_NO")));
        lines_.setValue(F("OLDAMTN_RP"), own.toVariant());
        const QString rpNo = lines_.asString(F("RP_NO")).trimmed();
        if (!rpNo.isEmpty()) {
            ReceiptPayInfo info;
            // The line stores only the total paid at once. How it splits into cash, bank and note
            // is read from the automatic bill, and a later save rebuilds that bill from these
            // fields.
            GetReceiptPayInfo(ctx, kind.expense ? F("2") : F("1"), rpNo, info);
            lines_.setValue(F("CASH_AMT"), info.Cash.toVariant());
            lines_.setValue(F("BACC_AMT"), info.Bank.toVariant());
            lines_.setValue(F("MF_AMT"), info.Note.toVariant());
            lines_.setValue(F("CASH_NO"), text(info.CashAcc.trimmed()));
            lines_.setValue(F("BACC_NO"), text(info.BankAcc.trimmed()));
            lines_.setValue(F("CHK_NO"), text(info.ChkNo.trimmed()));
            lines_.setValue(F("BANK"), text(info.NoteBank.trimmed()));
            lines_.setValue(F("END_DD"), day(info.EndDD));
            const QString note = info.ChkNo.trimmed();
            if (!note.isEmpty()) {
                // The mark makes the line's cells read-only, apart from the invoice on an ordinary
                // bill, and keeps postLinePayments away from its payment.
                if (NoteMovedOn(ctx, kind.noteChkId, note)) lines_.setValue(F("NOTUPD"), F("T"));
                noteLines_[note] = lines_.asInteger(F("ITM"));
            }
        }
        lines_.post();
    }
    lines_.first();
}

// The stored head and lines; under a lock at the start of a save or delete, so that what is
// taken back is what is stored now and a second desk waits.
void ExpenseBill::readStored(const QString& epNo, bool lock) {
    const auto h = posting::select(ctx, Sql(QStringLiteral("SELECT EP_DD, USR, CHK_MAN, PC_NO, BIL_ID, VOH_NO, OPN_ID "
                                                           "FROM MF_EXP WHERE EP_ID = ? AND EP_NO = ?") +
                                                (lock ? forUpdate(ctx) : QString()),
                                            {kind.bilId, epNo}));
    if (h->isEmpty()) {
        // At a save or delete a missing row means that someone else removed it, and going on would
        // post against nothing. Without a lock it is no error, and stored_ simply becomes empty.
        if (lock) throw DbError(QStringLiteral("The record of MF_EXP was changed or deleted by another user."));
        stored_ = Stored{};
        return;
    }
    // Filled in a local first and assigned at the end, so a failing read leaves the former stored_
    // whole.
    Stored s;
    s.exists = true;
    s.epNo = epNo;
    s.epDd = h->asDateTime(F("EP_DD")).date();
    s.usr = h->asString(F("USR")).trimmed();
    s.chkMan = h->asString(F("CHK_MAN")).trimmed();
    s.pcNo = h->asString(F("PC_NO")).trimmed();
    s.bilId = h->asString(F("BIL_ID")).trimmed();
    s.vohNo = h->asString(F("VOH_NO")).trimmed();
    s.opnId = h->asString(F("OPN_ID")).trimmed();
    const auto l = posting::select(ctx, Sql(QStringLiteral("SELECT ITM, CUS_NO, ARP_NO, INV_NO, RP_NO, BAT_NO, AMTN_NET, TAX "
                                                           "FROM TF_EXP WHERE EP_ID = ? AND EP_NO = ? ORDER BY ITM") +
                                                (lock ? forUpdate(ctx) : QString()),
                                            {kind.bilId, epNo}));
    for (l->first(); !l->eof(); l->next()) {
        StoredLine sl;
        sl.itm = l->asInteger(F("ITM"));
        sl.cusNo = l->asString(F("CUS_NO")).trimmed();
        sl.arpNo = l->asString(F("ARP_NO")).trimmed();
        sl.invNo = l->asString(F("INV_NO")).trimmed();
        sl.rpNo = l->asString(F("RP_NO")).trimmed();
        sl.batNo = l->asString(F("BAT_NO")).trimmed();
        sl.net = l->asDecimal(F("AMTN_NET"));
        sl.tax = l->asDecimal(F("TAX"));
        if (!sl.rpNo.isEmpty()) {
            ReceiptPayInfo info;
            GetReceiptPayInfo(ctx, kind.expense ? F("2") : F("1"), sl.rpNo, info);
            sl.chkNo = info.ChkNo.trimmed();
            // The note is looked up again here, because the mark on the screen dates from when the
            // bill was shown and the note may have moved on since.
            sl.noteMoved = !sl.chkNo.isEmpty() && NoteMovedOn(ctx, kind.noteChkId, sl.chkNo);
        }
        // Keyed by line number, by which the save pairs the stored lines with those on the screen.
        s.lines[sl.itm] = sl;
    }
    stored_ = s;
}

bool ExpenseBill::locked() {
    // A bill not yet stored is never locked.
    if (!stored_.exists) return false;
    if (noApprovalRecord_) {
        // Saved here approved on its insert: no approval record, only whose bill it is counts.
        const QDate close = ctx.record.CloseDate;
        // Stands in for the approval test during the one afterShown call of keepSaved. The other
        // conditions are the same as below.
        return stored_.opnId == u"1" || (close.isValid() && stored_.epDd <= close) || (!fromVoucher && !stored_.pcNo.isEmpty()) ||
               !CanActForUser(ctx, stored_.usr, kind.bilId);
    }
    const QDate close = ctx.record.CloseDate;
    // An opening bill is locked by the closing date or a finished approval alone. Its PC_NO holds
    // its own number and must not be read as a source document.
    if (kind.opening)
        return (close.isValid() && stored_.epDd <= close) ||
               IsApprovalFinished(ctx, stored_.usr, stored_.chkMan, kind.approvalKind, 0, stored_.epNo) == 1;
    // The closing date is inclusive: with a close on the 31st, a bill of the 31st is locked. A
    // bill made from a source document is locked here too, unless a voucher window opened it.
    return stored_.opnId == u"1" || (close.isValid() && stored_.epDd <= close) || (!fromVoucher && !stored_.pcNo.isEmpty()) ||
           IsApprovalFinished(ctx, stored_.usr, stored_.chkMan, kind.bilId, 0, stored_.epNo) == 1;
}

void ExpenseBill::applyRights() {
    // A hand-over may take rights away; it never gives back what the lock took.
    QString mask = QStringLiteral("YYYYYY");
    // An N in either mask wins. The lock "YYNYNY" and a hand-over of "NYYYYY" give "NYNYNY", so
    // the order in which the two were set does not matter.
    for (const QString& m : {lockMask_, handMask_})
        for (int i = 0; i < m.size() && i < mask.size(); ++i)
            if (m[i] == u'N') mask[i] = u'N';
    // With nothing taken away, key gets an empty mask and not a row of Y.
    key.rightsMask = mask == u"YYYYYY" ? QString() : mask;
}

void ExpenseBill::afterShown() {
    restricted_ = locked();
    lockMask_ = restricted_ ? QStringLiteral("YYNYNY") : QString();
    // The third place of the hand-over mask is the right to update; an N there closes the lines as
    // a lock would.
    readOnly_ = restricted_ || (handMask_.size() > 2 && handMask_[2] == u'N');
    applyRights();
    sourceApproved = false;
    if (stored_.exists && kind.expense && !kind.opening) {
        const QString source = stored_.bilId;
        // For an expense bill made from one of these documents, the approval of the document is
        // looked up as well. Once it is finished, cellReadOnly leaves only the invoice number
        // open.
        if ((source == u"PC" || source == u"SA" || source == u"TB") && !stored_.pcNo.isEmpty()) {
            const QVariantList r = Database::firstRow(
                ctx.orvData(), Sql(QStringLiteral("SELECT USR, CHK_MAN FROM MF_PSS WHERE PS_ID = ? AND PS_NO = ?"),
                                   {source, stored_.pcNo}));
            if (!r.isEmpty())
                sourceApproved = IsApprovalFinished(ctx, r.at(0).toString().trimmed(), r.at(1).toString().trimmed(), source, 0,
                                                    stored_.pcNo) == 1;
        }
    }
    dateChanged_ = false;
    // Loading ran under loading_, so the scroll hook did not take the values of the first line;
    // they are taken here.
    rememberLine();
    if (onBillShown) onBillShown();
}

// ---------------------------------------------------------------- hand-over

void ExpenseBill::handOver(const QString& s, int sender) {
    // Three forms are understood. "FROMMK;handle;number" comes from a voucher window, where the
    // number may be NULL for a new bill and a fourth part T asks for deletion. Six parts carry
    // number, window handle, source number, source kind, department and read-only mark. Anything
    // without a semicolon is a bill number. Opening bills use just the first part.
    if (s.isEmpty()) return;
    if (kind.opening) {
        // The opening bills show the bill named; they answer nobody.
        const QString no = s.section(u';', 0, 0).trimmed();
        if (no.isEmpty()) return;
        if (head().isEditing()) cancelEdit();
        if (!showBill(no)) MessageDlg(LoadFormResourceStr(ctx, F("COMMON"), 10001), MsgDlgType::Information, mbOK);
        else CheckRecordVisible(ctx, head(), VisibilityScope{F("USR"), 1});
        return;
    }
    const auto refuseHandle = [&] {
        MessageDlg(LoadFormResourceStr(ctx, F("QEN"), 10), MsgDlgType::Warning, mbOK);
    };
    // Replies go only to a registered window, and only to the one that sent the hand-over.
    const auto opener = [&](const QString& field, int& handle) {
        bool ok = false;
        const int h = field.trimmed().toInt(&ok);
        // A sender of 0 skips the comparison with the handle in the text; the window must be
        // registered in either case.
        if (!ok || !WindowRegistry::find(h) || (sender && sender != h)) {
            refuseHandle();
            return false;
        }
        handle = h;
        return true;
    };
    if (s.startsWith(F("FROMMK"))) {
        const QStringList f = s.split(u';');
        int handle = 0;
        if (f.size() < 3 || !opener(f.at(1), handle)) return;
        // Set before showBill, because locked() lets a bill with a source document stay open when
        // a voucher window asked for it.
        fromVoucher = true;
        voucherHandle = handle;
        const QString no = f.at(2).trimmed();
        if (no == u"NULL") {
            if (head().isEditing()) cancelEdit();
            newBill();
            // The voucher window brings its own voucher, so the bill gets no template that would
            // make a second one.
            head().setValue(F("VOH_ID"), QVariant());
            return;
        }
        if (head().isEditing()) cancelEdit();
        if (!showBill(no)) {
            MessageDlg(LoadFormResourceStr(ctx, F("COMMON"), 10001), MsgDlgType::Information, mbOK);
            if (onCloseRequest) onCloseRequest();
            return;
        }
        if (f.size() > 3 && f.at(3).trimmed() == u"T") {
            remove();
            if (onCloseRequest) onCloseRequest();
        }
        return;
    }
    QString no = s;
    if (s.contains(u';')) {
        const QStringList f = s.split(u';');
        // Fewer than six parts are ignored without a message, as the parts read below would not be
        // there.
        if (f.size() < 6) return;
        int handle = 0;
        if (!opener(f.at(1), handle)) return;
        openerHandle = handle;
        no = f.at(0).trimmed();
        handedOver = true;
        const QString readOnlyText = f.at(5).trimmed();
        bool isNumber = false;
        const int n = readOnlyText.toInt(&isNumber);
        // The last part may be a number, where anything but 0 means read-only, or the word True in
        // any case. "1" and "true" close the bill, while "0", "False" or an empty text leave it
        // open.
        const bool readOnlyHand = isNumber ? n != 0 : readOnlyText.compare(F("True"), Qt::CaseInsensitive) == 0;
        // The opener's window browses no other bill; read-only: no update and no delete either.
        handMask_ = readOnlyHand ? QStringLiteral("NYNYNY") : QStringLiteral("NYYYYY");
        if (kind.expense && f.at(3).trimmed() == u"TB") handedOverTB = tbPending = true;
        if (no.isEmpty()) {
            if (head().isEditing()) cancelEdit();
            newBill();
            // These values go in after newBill, which has already reported an empty bill, so
            // onBillShown is called once more below to show them.
            head().setValue(F("PC_NO"), text(f.at(2).trimmed()));
            head().setValue(F("BIL_ID"), text(f.at(3).trimmed()));
            head().setValue(F("DEP"), text(f.at(4).trimmed()));
            if (!handedOverTB || !kind.expense) head().setValue(F("VOH_ID"), QVariant());
            applyRights();
            if (onBillShown) onBillShown();
            return;
        }
    }
    if (no.trimmed().isEmpty()) return;
    if (head().isEditing()) cancelEdit();
    if (!showBill(no.trimmed())) {
        MessageDlg(LoadFormResourceStr(ctx, F("COMMON"), 10001), MsgDlgType::Information, mbOK);
        // The opener is told with an empty number that no bill resulted, in the same form as after
        // a deletion.
        if (openerHandle) WindowRegistry::send(openerHandle, kind.replyMessage, F(";0"));
        if (onCloseRequest) onCloseRequest();
        return;
    }
    CheckRecordVisible(ctx, head(), VisibilityScope{F("USR"), 1});
}

// ---------------------------------------------------------------- head exits

bool ExpenseBill::leaveDate() {
    MSQLTable& h = head();
    if (!h.isEditing()) return true;
    if (!h.asDateTime(F("EP_DD")).date().isValid()) {
        // An unreadable date is replaced by the stored one, or by today on a new bill, and false
        // is returned, so that the replacement can be seen before going on.
        h.setValue(F("EP_DD"), day(stored_.exists ? stored_.epDd : QDate::currentDate()));
        return false;
    }
    // The closing date is tested here for new bills only; recordCheck tests it for each save.
    if (h.state() != DataSetState::Insert) return true;
    if (WarnDateBeforeClose(ctx, ctx.record.CloseDate, billDate())) return false;
    // The proposed number depends on the date, so it is looked up again when the date changes. A
    // number the user typed differs from peeked_ and is left alone.
    if (h.asString(F("EP_NO")).trimmed().isEmpty() || h.asString(F("EP_NO")).trimmed() == peeked_) {
        peeked_ = PeekNextBillNo(ctx, kind.bilId, 0, billDate());
        h.setValue(F("EP_NO"), peeked_);
    }
    return true;
}

bool ExpenseBill::leaveNumber(const QString& onEntry) {
    MSQLTable& h = head();
    const QString no = h.asString(F("EP_NO")).trimmed();
    if (no.isEmpty()) {
        peeked_ = PeekNextBillNo(ctx, kind.bilId, 0, billDate());
        h.setValue(F("EP_NO"), peeked_);
        return true;
    }
    // The proposal, or a number not changed since the field was entered, needs no search.
    if (no == peeked_ || no == onEntry.trimmed()) return true;
    if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_EXP WHERE EP_ID = ? AND EP_NO = ? AND ") + kind.condition(),
                         {kind.bilId, no})))
        return true;
    // The number of a stored bill shows that bill.
    cancelEdit();
    showBill(no);
    return false;
}

void ExpenseBill::enterDepartment() {
    // Offers the code "0000" in an empty field. That code is exempt from the look-up in DEPT
    // wherever the head's department is checked.
    if (head().isEditing() && head().asString(F("DEP")).trimmed().isEmpty()) head().setValue(F("DEP"), F("0000"));
}

bool ExpenseBill::leaveDepartment(const QString& onEntry) {
    MSQLTable& h = head();
    const QString dep = h.asString(F("DEP")).trimmed();
    // An empty, unchanged or "0000" department passes without a look-up, so an expired one on an
    // old bill does not hold the user in the field.
    if (dep.isEmpty() || dep == onEntry.trimmed() || dep == u"0000") return true;
    if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {dep}))) {
        MessageDlg(textOf(10215), MsgDlgType::Information, mbOK);
        h.setValue(F("DEP"), text(onEntry.trimmed()));
        return false;
    }
    if (CheckMasterExpired(ctx, 6, dep, QDateTime(billDate(), QTime(0, 0)))) {
        h.setValue(F("DEP"), text(onEntry.trimmed()));
        return false;
    }
    return true;
}

bool ExpenseBill::leaveStaff(const QString& onEntry) {
    MSQLTable& h = head();
    const QString sal = h.asString(F("USR_NO")).trimmed();
    // An unchanged code passes here, as with the department; recordCheck only asks at the save
    // whether it still exists.
    if (sal.isEmpty() || sal == onEntry.trimmed()) return true;
    if (!exists(ctx, Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {sal}))) {
        MessageDlg(textOf(11001), MsgDlgType::Information, mbOK);
        h.setValue(F("USR_NO"), text(onEntry.trimmed()));
        return false;
    }
    if (CheckMasterExpired(ctx, 4, sal, QDateTime(billDate(), QTime(0, 0)))) {
        h.setValue(F("USR_NO"), text(onEntry.trimmed()));
        return false;
    }
    return true;
}

void ExpenseBill::enterTemplate() {
    if (kind.opening) return;  // an opening bill makes no voucher: no default template
    MSQLTable& h = head();
    // A bill opened from a voucher window or handed over by another window gets no template, as
    // its voucher is made elsewhere. An expense bill handed over from a TB document is the
    // exception and is treated as one entered by hand.
    const bool noTemplate = fromVoucher || (kind.expense ? handedOver && !handedOverTB : handedOver);
    if (h.isEditing() && !noTemplate && h.asString(F("VOH_ID")).trimmed().isEmpty()) h.setValue(F("VOH_ID"), F("01"));
}

void ExpenseBill::leaveTemplate() {
    const bool noTemplate = fromVoucher || (kind.expense ? handedOver && !handedOverTB : handedOver);
    // Clears a template that was typed although the bill is to have none, by the same rule as
    // enterTemplate.
    if (noTemplate && head().isEditing()) head().setValue(F("VOH_ID"), QVariant());
}

// ---------------------------------------------------------------- save

void ExpenseBill::refuse(int tag, const QString& field, const QString& set, const QString& message) {
    // Tag and field are noted before the dialog opens, so they are set even while it is still on
    // the screen. A ready-made message replaces the text looked up by the tag, as where a note or
    // customer has to be named.
    lastTag_ = tag;
    lastTagField_ = field;
    MessageDlg(message.isEmpty() ? LoadFormResourceStr(ctx, set.isEmpty() ? kind.textSet : set, tag) : message,
               MsgDlgType::Information, mbOK);
    if (onFocusField && !field.isEmpty()) onFocusField(field);
    // Callers rely on this not returning; the checks that follow a refusal assume that the
    // condition was met.
    Abort();
}

// A check that has shown its own message stops the save at the field.
void ExpenseBill::stopAt(const QString& field) {
    // The value -1 tells a stop whose message was shown by the check itself from a refusal with a
    // text number.
    lastTag_ = -1;
    lastTagField_ = field;
    if (onFocusField) onFocusField(field);
    Abort();
}

void ExpenseBill::recordCheck() {
    // Cleared at the start, so a tag left by an earlier failed save is not taken for one of this
    // save.
    lastTag_ = 0;
    lastTagField_.clear();
    MSQLTable& h = head();
    if (!kind.opening && IsEarlierEdition()) {
        // The earlier edition brings its own head checks, and they replace the opening mark and
        // template checks of the other branch.
        if (const auto r = earlier::CheckIncomeExpenseHead(ctx, h, kind.bilId)) refuse(r->tag, r->field, r->textSet);
    } else {
        if (!kind.opening && h.asString(F("OPN_ID")).trimmed() == u"1") refuse(19002, {});
        // The template is demanded only where the user could give one: not when a voucher window
        // opened the bill, nor on one handed over, unless a TB document handed over an expense
        // bill. The last condition is the counterpart of noTemplate in enterTemplate.
        if (!kind.opening && ctx.record.VoucherTemplateRequired == u"T" && h.asString(F("VOH_ID")).trimmed().isEmpty() && !fromVoucher &&
            !(handedOver && !(kind.expense && handedOverTB)))
            refuse(19000, F("VOH_ID"), F("COMMON"));
    }
    // The maker is fixed at the insert and not changed by later saves, so another user's
    // correction keeps the bill with its maker. It must be set before approvalFlow is found below,
    // which asks usr().
    if (h.state() == DataSetState::Insert) h.setValue(F("USR"), ctx.record.UserName);
    else if (!kind.opening) CheckMergedVoucher(ctx, F("1"), h.asString(F("VOH_NO")).trimmed(), kind.bilId, h.asString(F("EP_NO")).trimmed(), 0);
    h.setValue(F("PRT_SW"), F("N"));
    if (WarnDateBeforeClose(ctx, ctx.record.CloseDate, billDate())) stopAt(F("EP_DD"));
    const QString source = h.asString(F("BIL_ID")).trimmed();
    const QStringList sourceKinds = kind.expense ? QStringList{F("SA"), F("PC"), F("LN")} : QStringList{F("SA"), F("PC"), F("BN")};
    // Found anew for this save, since the source or the maker's flow may have changed since the
    // bill was shown. lockTakes, the posting steps and dataFlush all go by this one answer; were
    // it to change halfway, items could be written for a bill that is still waiting.
    approvalFlow = !kind.opening && !IsEarlierEdition() && sourceKinds.contains(source) && !h.asString(F("PC_NO")).trimmed().isEmpty()
                       ? GetApprovalFlow(ctx, source, usr())
                       : flowOf(usr());
    // The head's department and staff again, as they stand now.
    const QString dep = h.asString(F("DEP")).trimmed();
    if (!dep.isEmpty() && dep != u"0000" && !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {dep})))
        refuse(10215, F("DEP"));
    const QString sal = h.asString(F("USR_NO")).trimmed();
    if (!sal.isEmpty() && !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM SALM WHERE SAL_NO = ?"), {sal})))
        refuse(11001, F("USR_NO"));
}

void ExpenseBill::gridTableCheck() {
    MSQLTable& h = head();
    if (lines_.isEditing()) {
        // The line still being typed is posted first, otherwise the checks would pass over it.
        Guard g(guard_);
        lines_.post();
    }
    {
        // Lines without an item are dropped (on an opening bill only blank ones; one with a party
        // or an amount but no item is refused).
        Guard g(loading_);
        const auto cell = [&](int r, const char* f) { return lines_.rowValue(r, lines_.fieldIndex(F(f))); };
        // Runs from the last row to the first, so a removal does not shift the rows still to be
        // looked at.
        for (int r = lines_.recordCount() - 1; r >= 0; --r) {
            if (!cell(r, "IDX_NO").toString().trimmed().isEmpty()) continue;
            if (kind.opening && (!cell(r, "CUS_NO").toString().trimmed().isEmpty() ||
                                 !Decimal::fromVariant(cell(r, "AMT")).isZero())) {
                lines_.setRecNo(r);
                refuse(10205, F("IDX_NO"));
            }
            lines_.setRecNo(r);
            lines_.remove();
        }
    }
    if (lines_.isEmpty()) refuse(10214, F("IDX_NO"));
    const bool inserting = h.state() == DataSetState::Insert;
    const QString typed = h.asString(F("EP_NO")).trimmed();
    // The search leaves out condition(), unlike leaveNumber, because ordinary and opening bills of
    // one kind share the key. A number used by the other variant passes at entry and is refused
    // here.
    if (inserting && !typed.isEmpty() && typed != peeked_ &&
        exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_EXP WHERE EP_ID = ? AND EP_NO = ?"), {kind.bilId, typed})))
        refuse(10200, F("EP_NO"));
    // The checks come before a number is taken and before batch costs are reversed, so a refusal
    // changes neither. lockTakes follows checkLines because it waits for rows other desks may
    // hold, and checkCredit compares amounts only after both have passed.
    checkLines();
    lockTakes();
    if (!kind.expense && !kind.opening) checkCredit();
    if (inserting && (typed.isEmpty() || typed == peeked_)) {
        // Now the number is really taken. If another desk has used the proposal meanwhile, the
        // bill gets a different one: proposed 0007, taken 0008, and 0008 goes into the head.
        const QString taken = TakeNextBillNo(ctx, kind.bilId, 0, billDate());
        if (taken != typed) h.setValue(F("EP_NO"), taken);
    }
    if (h.asString(F("DEP")).trimmed().isEmpty()) h.setValue(F("DEP"), F("0000"));
    if (kind.opening) h.setValue(F("PC_NO"), h.value(F("EP_NO")));
    // The batch costs of the stored lines come out whatever the save changes (before the head
    // takes its new values: the stored stamp says whether they went in).
    if (kind.expense && stored_.exists) unpostStoredBatchCost();
    // A new bill of its own that no approval flow holds goes in approved: its head is written once.
    const QStringList sourceKinds = kind.expense ? QStringList{F("SA"), F("PC"), F("LN")} : QStringList{F("SA"), F("PC"), F("BN")};
    // The approval call stands last, so it is made only when the bill is new, ordinary, under no
    // flow and without a source document. Its answer is kept because dataFlush must then not
    // register the bill again, and keepSaved is allowed for such bills only.
    approvedOnPost_ = inserting && !kind.opening && approvalFlow.isEmpty() &&
                      !sourceKinds.contains(h.asString(F("BIL_ID")).trimmed()) &&
                      ApproveNewBillAtOnce(ctx, kind.bilId, QDateTime(billDate(), QTime(0, 0)), h);
}

// The checks of every line, also of what the entry checked (masters may have changed since).
void ExpenseBill::checkLines() {
    const QDateTime date(billDate(), QTime(0, 0));
    std::map<QString, int> notes;
    // Each master code is checked once a save; the items' names are kept for their open items.
    std::set<QString> checked;
    const auto first = [&checked](const char* table, const QString& code) {
        // True for the first line that shows a code, false after that. The table name is part of
        // the key, so party A1 and account A1 are checked separately. A bill with 50 lines of one
        // party looks it up once.
        return checked.insert(QLatin1String(table) + u'|' + code).second;
    };
    itemNames_.clear();
    Guard g(loading_);
    // The items of all lines in one read, each line refused in its turn when its item is missing.
    std::map<QString, QString> items;
    {
        QStringList codes;
        for (int r = 0; r < lines_.recordCount(); ++r) {
            // Codes are gathered without duplicates, as the size of the read follows from their
            // number.
            const QString code = lines_.rowValue(r, lines_.fieldIndex(F("IDX_NO"))).toString().trimmed();
            if (!codes.contains(code)) codes << code;
        }
        // At most 100 codes go into one statement: 250 different items take three reads. The
        // placeholder list is built to match, so three codes give "?, ?, ?".
        for (int from = 0; from < codes.size(); from += 100) {
            const QStringList part = codes.mid(from, 100);
            Sql sql(QStringLiteral("SELECT IDX1, NAME FROM INDX1 WHERE IDX1 IN (?%1)").arg(QStringLiteral(", ?").repeated(int(part.size()) - 1)));
            for (const QString& c : part) sql.values << c;
            QSqlQuery q = Database::exec(ctx.orvData(), sql);
            while (q.next()) items[q.value(0).toString()] = q.value(1).toString().trimmed();
        }
    }
    for (lines_.first(); !lines_.eof(); lines_.next()) {
        const auto v = [&](const char* f) { return lines_.asString(F(f)).trimmed(); };
        const QString taxId = v("TAX_ID");
        // Values that were loaded or set under a guard have not been through the entry check, so
        // the kind is tested again, its length included.
        if (taxId.size() != 1 || taxId < u"1" || taxId > u"3") refuse(10202, F("TAX_ID"));
        if (v("CUS_NO").isEmpty()) refuse(10206, F("CUS_NO"));
        if (first("INDX1", v("IDX_NO"))) {
            const auto item = items.find(v("IDX_NO"));
            if (item == items.end()) refuse(10203, F("IDX_NO"));
            // writeOpenItems takes the names from here and needs no further read for them.
            itemNames_[v("IDX_NO")] = item->second;
        }
        // The party and the account through the shared key-record caches (their expiry checks read them there too).
        if (first("CUST", v("CUS_NO"))) {
            MSQLTable& party = sharedTables(ctx).table(F("CUST"));
            if (!party.findKey({v("CUS_NO")}) || !kind.partyFits(party.asString(F("OBJ_ID")).trimmed())) refuse(10204, F("CUS_NO"));
            if (CheckMasterExpired(ctx, kind.partyExpiry, v("CUS_NO"), date)) stopAt(F("CUS_NO"));
        }
        if (!v("ACC_NO").isEmpty() && first("ACCN", v("ACC_NO"))) {
            if (!sharedTables(ctx).table(F("ACCN")).findKey({v("ACC_NO")})) refuse(19003, F("ACC_NO"));
            if (CheckMasterExpired(ctx, 7, v("ACC_NO"), date)) stopAt(F("ACC_NO"));
        }
        // "0000" is accepted without a row in DEPT, as on the head.
        if (!v("DEP").isEmpty() && v("DEP") != u"0000" && first("DEPT", v("DEP")) &&
            !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM DEPT WHERE DEP = ?"), {v("DEP")})))
            refuse(10215, F("DEP"));
        if (!v("CUR_ID").isEmpty() && first("CUR_ID", v("CUR_ID")) &&
            !exists(ctx, Sql(QStringLiteral("SELECT 1 FROM CUR_ID WHERE CUR_ID = ?"), {v("CUR_ID")})))
            refuse(10201, F("CUR_ID"));
        // What is paid at once stays within the line's gross.
        if (CompareFloat(lines_.asDecimal(F("AMT_RP")), grossInCurrency(lines_, ctx.record.ForeignAmtPoint),
                         ctx.record.ForeignAmtPoint) > 0)
            refuse(10213, F("AMT_RP"));
        // The note of an immediate payment, on one line only (another bill's: lockTakes).
        const QString note = v("CHK_NO");
        // A note number without a note amount pays nothing and is not counted. The map keeps the
        // line that named the note first, so the message can point to it.
        if (!Decimal::fromVariant(lines_.value(F("MF_AMT"))).isZero() && !note.isEmpty()) {
            if (notes.count(note))
                refuse(19005, F("AMT_RP"), F("QENEXR"),
                       LoadFormResourceStr(ctx, F("QENEXR"), 19005).arg(note).arg(notes[note]));
            notes[note] = lines_.asInteger(F("ITM"));
        }
    }
    lines_.first();
}

// The rows the stored bill's take-back gives back to: the notes and rows of its automatic bills
// and its items.
void ExpenseBill::addStoredTakes(TakeSet& set) {
    // Only collects the rows and locks nothing. Save and delete share it, so both hold the same
    // rows for what they take back.
    for (const auto& [itm, l] : stored_.lines) {
        if (!l.chkNo.isEmpty()) set.addNote(kind.noteChkId, l.chkNo);
        if (!l.rpNo.isEmpty()) set.addReceiptLine(kind.expense ? F("2") : F("1"), l.rpNo, 1);
        if (!l.arpNo.isEmpty()) set.addItem(kind.arpId, kind.opnId, l.arpNo);
    }
}

// What the save takes is locked and read again with what its take-back gives back to, in the one
// order of every bill: the notes its lines pay with, its automatic bills, the items of its lines.
// A note another bill holds is refused. Of an item of the bill, what other bills settled on it
// stays covered: the lines sharing it may not total less, nor pay at once more than the rest.
// What the bill's own automatic bills settled on it is taken back by this save when they posted
// it (their stored stamp).
void ExpenseBill::lockTakes() {
    const QString side = kind.expense ? F("2") : F("1");
    const int places = ctx.record.AmtPoint;
    TakeSet set(ctx);
    addStoredTakes(set);
    const auto cell = [&](int r, const char* f) { return lines_.rowValue(r, lines_.fieldIndex(F(f))); };
    // The rows the new lines need are added to the same set before anything is locked. Locking
    // them later in a second step would break the common order, and two desks could then wait for
    // each other.
    for (int r = 0; r < lines_.recordCount(); ++r) {
        const QString note = cell(r, "CHK_NO").toString().trimmed(), arpNo = cell(r, "ARP_NO").toString().trimmed();
        if (!note.isEmpty() && !Decimal::fromVariant(cell(r, "MF_AMT")).isZero()) set.addNote(kind.noteChkId, note);
        if (!arpNo.isEmpty()) set.addItem(kind.arpId, kind.opnId, arpNo);
    }
    set.lock();

    QStringList ownBills;
    // The numbers of the bill's own automatic bills, by which a note held by this bill is told
    // from one held by another.
    for (const auto& [itm, l] : stored_.lines)
        if (!l.rpNo.isEmpty()) ownBills << l.rpNo;
    std::map<QString, Decimal> ownSettled;  // item: what the posted automatic bills settled on it
    if (!ownBills.isEmpty()) {
        // Only automatic bills with a stamp in CHK_MAN count. One without it has not been posted,
        // so nothing of it is inside the received amount and nothing may be subtracted.
        const auto q = posting::select(
            ctx, Sql(QStringLiteral("SELECT C.ARP_NO, ") + ctx.dialect().sum(QStringLiteral("C.AMTN_CLS")) +
                         QStringLiteral(" AS AMTN_CLS FROM TC_QEN C JOIN MF_QEN M ON M.RP_ID = C.RP_ID AND M.RP_NO = C.RP_NO "
                                        "JOIN TF_QEN T ON T.RP_ID = C.RP_ID AND T.RP_NO = C.RP_NO AND T.ITM = 1 "
                                        "WHERE C.RP_ID = ? AND M.BIL_ID = ? AND M.BIL_NO = ? AND COALESCE(T.CHK_MAN, '') <> '' "
                                        "GROUP BY C.ARP_NO"),
                     {side, kind.bilId, stored_.epNo}));
        for (q->first(); !q->eof(); q->next())
            ownSettled[q->asString(F("ARP_NO")).trimmed()] = q->asDecimal(F("AMTN_CLS"));
    }
    Guard g(loading_);
    std::set<QString> done;
    for (int row = 0; row < lines_.recordCount(); ++row) {
        lines_.setRecNo(row);
        const QString note = lines_.asString(F("CHK_NO")).trimmed();
        if (!note.isEmpty() && !lines_.asDecimal(F("MF_AMT")).isZero()) {
            const TakenNote& n = set.note(kind.noteChkId, note);
            // A note found under one of the bill's own automatic bills may be used again, as the
            // save rewrites those; any other finder means the note is taken.
            if (n.found && !ownBills.contains(n.rpcNo))
                refuse(19005, F("AMT_RP"), F("QENEXR"),
                       LoadFormResourceStr(ctx, F("QENEXR"), 19005).arg(note).arg(lines_.asInteger(F("ITM"))));
        }
        const QString arpNo = lines_.asString(F("ARP_NO")).trimmed();
        // Lines sharing an item are judged together at the first of them, and the rest are
        // skipped.
        if (arpNo.isEmpty() || done.count(arpNo)) continue;
        done.insert(arpNo);
        const TakenItem& item = set.item(kind.arpId, kind.opnId, arpNo);
        // Only an item of this bill is written again (writeOpenItems); any other gets a new one.
        if (!item.found || item.bilId != kind.bilId || item.bilNo != stored_.epNo) continue;
        // What remains is settled by other bills. With 500 received on the item and 200 of it from
        // the bill's own automatic bills, 300 stay covered by others.
        const Decimal others = item.amtnRcv - ownSettled[arpNo];
        if (kind.opening && others.round(places).isZero() && approvalFlow.isEmpty()) {
            // An unpaid opening item is written anew (not while an approval flow keeps the items).
            for (int r = row; r < lines_.recordCount(); ++r) {
                if (cell(r, "ARP_NO").toString().trimmed() != arpNo) continue;
                lines_.setRecNo(r);
                lines_.edit();
                lines_.setValue(F("ARP_NO"), QVariant());
                lines_.post();
            }
            lines_.setRecNo(row);
            continue;
        }
        Decimal gross, paidNow;
        for (int r = 0; r < lines_.recordCount(); ++r) {
            if (cell(r, "ARP_NO").toString().trimmed() != arpNo) continue;
            gross = gross + Decimal::fromVariant(cell(r, "AMTN_NET")) + Decimal::fromVariant(cell(r, "TAX"));
            // Each part is turned into local currency and rounded on its own before adding,
            // because gross and others are local amounts too.
            const Decimal rate = Decimal::fromVariant(cell(r, "EXC_RTO")).isZero() ? Decimal(1) : Decimal::fromVariant(cell(r, "EXC_RTO"));
            for (const char* f : {"CASH_AMT", "BACC_AMT", "MF_AMT"})
                paidNow = paidNow + (Decimal::fromVariant(cell(r, f)) * rate).round(places);
        }
        // With 300 settled by others, a gross of 250 is refused, as the item would be worth less
        // than was paid on it. With a gross of 400, 100 is left: paying 150 at once is then
        // stopped by the next test. That one is left out under an approval flow, where nothing is
        // posted.
        if (!others.round(places).isZero() && CompareFloat(gross, others, places) < 0) refuse(10213, F("AMT"));
        if (approvalFlow.isEmpty() && TakeBeyondOpen(paidNow, gross - others, std::nullopt, places)) refuse(10213, F("AMT_RP"));
    }
    lines_.first();
}

// Every customer of an income bill against its credit: what the bill leaves open of it now
// against what its stored version left.
void ExpenseBill::checkCredit() {
    QStringList order;
    std::map<QString, std::pair<Decimal, Decimal>> sums;  // customer: new, old
    for (int r = 0; r < lines_.recordCount(); ++r) {
        const auto v = [&](const char* f) { return lines_.rowValue(r, lines_.fieldIndex(F(f))); };
        const QString cus = v("CUS_NO").toString().trimmed();
        // The order of first appearance is kept apart, so messages follow the lines and not the
        // sorting of the map.
        if (!sums.count(cus)) order << cus;
        auto& s = sums[cus];
        const Decimal rate = Decimal::fromVariant(v("EXC_RTO")).isZero() ? Decimal(1) : Decimal::fromVariant(v("EXC_RTO"));
        // What the line leaves open in local currency: net 1000 plus tax 50, less 10 paid at once
        // at rate 30, is 1050 - 300 = 750.
        s.first = s.first + Decimal::fromVariant(v("AMTN_NET")) + Decimal::fromVariant(v("TAX")) -
                  (Decimal::fromVariant(v("AMT_RP")) * rate).round(ctx.record.AmtPoint);
    }
    // The old amounts from the stored lines (read under the save's lock), at the stored stamp.
    if (stored_.exists && stored_.posted())
        for (const auto& [itm, l] : stored_.lines) {
            // A customer who is no longer on the bill gets no check; his debt only becomes
            // smaller. The stamp tested above matters because an unposted bill is not in the
            // balance, and adding its old amount back would allow too much.
            if (!sums.count(l.cusNo)) continue;
            // What its automatic receipt took in, in local currency.
            const Dialect d = ctx.dialect();
            const QString taken = d.plus(d.plus(QStringLiteral("COALESCE(AMTN_BC, 0)"), QStringLiteral("COALESCE(AMTN_BB, 0)")),
                                         QStringLiteral("COALESCE(AMTN_CHK1, 0)"));
            const Decimal paid =
                l.rpNo.isEmpty() ? Decimal(0)
                                 : Decimal::fromStored(Database::scalar(
                                       ctx.orvData(), Sql(QStringLiteral("SELECT %1 FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ? "
                                                                         "AND ITM = 1").arg(taken),
                                                          {l.rpNo})));
            sums[l.cusNo].second = sums[l.cusNo].second + l.net + l.tax - paid;
        }
    for (const QString& cus : order) {
        Trust_Rec t;
        t.CreditCusNo = cus;
        t.CreditDate = billDate();
        t.NewAmount = sums[cus].first;
        t.OldAmount = sums[cus].second;
        // False means that the customer does not exist, which checkLines has refused before this
        // point. State 0 needs no message.
        if (!CheckCustomerCredit(ctx, t) || t.CreditState == 0) continue;
        const QString message = QStringLiteral("[") + cus + QStringLiteral("]") + t.CreditMsg;
        // State 1 informs and lets the save go on with the next customer, while 2 and 3 stop it.
        // The customer is named in front, since a bill can have several.
        if (t.CreditState == 1) MessageDlg(message, MsgDlgType::Information, mbOK);
        else refuse(t.CreditState == 3 ? 10003 : 10002, F("CUS_NO"), F("INVTRUST"), message);
    }
}

// The stored lines' batch costs out, as the stored bill posted them.
void ExpenseBill::unpostStoredBatchCost() {
    // The reversal needs only batch and net amount, so a small table is built from stored_ with
    // these two. The screen lines cannot serve, as they may have changed already. PostBatchCost in
    // dataFlush books the new ones.
    MMemTable old;
    old.addField(FieldOf(F("BAT_NO"), FieldType::String));
    old.addField(FieldOf(F("AMTN_NET"), FieldType::Decimal));
    old.open();
    for (const auto& [itm, l] : stored_.lines) {
        old.append();
        old.setValue(F("BAT_NO"), text(l.batNo));
        old.setValue(F("AMTN_NET"), l.net.toVariant());
        old.post();
    }
    UnpostBatchCost(ctx, old, kind.bilId, stored_.epNo, stored_.usr);
}

void ExpenseBill::afterPost() {
    if (kind.opening) {
        afterOpeningPost();
        return;
    }
    // The reply totals (the expense bill leaves out the lines of share method "5").
    reply_ = ReplyTotals{};
    for (int r = 0; r < lines_.recordCount(); ++r) {
        const auto v = [&](const char* f) { return lines_.rowValue(r, lines_.fieldIndex(F(f))); };
        if (kind.expense && v("SHARE_MTH").toString().trimmed() == u"5") continue;
        reply_.gross = reply_.gross + Decimal::fromVariant(v("AMTN_NET")) + Decimal::fromVariant(v("TAX"));
        reply_.net = reply_.net + Decimal::fromVariant(v("AMTN_NET"));
        reply_.amt = reply_.amt + Decimal::fromVariant(v("AMT"));
        // Rate and currency are not summed: the reply carries those of the last line counted.
        reply_.rate = Decimal::fromVariant(v("EXC_RTO"));
        reply_.currency = v("CUR_ID").toString().trimmed();
    }
    // Comes first, so that the payments of dropped lines are off their items before
    // removeUnusedItems looks at what was received on them.
    removeDroppedLines();
    QStringList items;
    if (approvalFlow.isEmpty()) writeOpenItems();
    else {
        // Under an approval flow the bill has no items: the lines keep no number of one.
        Guard g(loading_);
        for (lines_.first(); !lines_.eof(); lines_.next()) {
            lines_.edit();
            lines_.setValue(F("ARP_NO"), QVariant());
            lines_.post();
        }
    }
    // After writeOpenItems, because each automatic bill settles the item number its line has just
    // been given. It also takes back payments that lines no longer make, so the items they were on
    // can go in the next step.
    postLinePayments();
    // Gathered only now, as writeOpenItems may have given lines other numbers than they came with.
    for (int r = 0; r < lines_.recordCount(); ++r) {
        const QString a = lines_.rowValue(r, lines_.fieldIndex(F("ARP_NO"))).toString().trimmed();
        if (!a.isEmpty()) items << a;
    }
    removeUnusedItems(items);
    removeUnusedInvoices();
    // Written last: the rows need the item numbers and automatic bill numbers which the steps
    // above have set.
    writeLines();
}

// Invoices of the stored lines that no saved line carries.
void ExpenseBill::removeUnusedInvoices() {
    QStringList invoices;
    for (int r = 0; r < lines_.recordCount(); ++r) invoices << lines_.rowValue(r, lines_.fieldIndex(F("INV_NO"))).toString().trimmed();
    // A number moved from one line to another still occurs among the saved lines, so its invoice
    // stays.
    for (const auto& [itm, l] : stored_.lines)
        if (!l.invNo.isEmpty() && !invoices.contains(l.invNo))
            Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM INV_NO WHERE INV_NO = ?"), {l.invNo}));
}

// The opening bill: the stored bill's items that no line keeps go (a paid item keeps its line's
// number), the lines get their items; the receivable bill moves its monthly totals from the
// stored lines to the saved ones. Under an approval flow nothing is posted and what the stored
// bill posted is taken back.
void ExpenseBill::afterOpeningPost() {
    QStringList keep;
    {
        Guard g(loading_);
        for (lines_.first(); !lines_.eof(); lines_.next()) {
            const QString a = lines_.asString(F("ARP_NO")).trimmed();
            if (a.isEmpty()) continue;
            if (approvalFlow.isEmpty()) {
                keep << a;
                continue;
            }
            lines_.edit();
            lines_.setValue(F("ARP_NO"), QVariant());
            lines_.post();
        }
        lines_.first();
    }
    // Before the new items are written, in contrast to ordinary bills: numbers that lockTakes took
    // off the lines are removed and returned first. With keep empty under an approval flow, the
    // stored items all go.
    removeUnusedItems(keep);
    if (approvalFlow.isEmpty()) writeOpenItems();
    removeUnusedInvoices();
    if (!kind.expense) {
        // Out with the stored lines' values, in with the saved ones. Both are needed even if only
        // the date changed, because the totals are booked by date. Each of the two decides by its
        // own test whether the bill was, or now is, posted.
        takeStoredFromReceivableTotals();
        addLinesToReceivableTotals();
    }
    writeLines();
}

void ExpenseBill::takeStoredFromReceivableTotals() {
    // A bill that was new or had no stamp has put nothing into the totals, so taking it out would
    // leave them too low.
    if (!stored_.exists || !stored_.posted()) return;
    // Party, date and maker come from the stored bill, so the amount leaves the same totals it
    // once went into.
    for (const auto& [itm, l] : stored_.lines)
        SubArpBalanceField(ctx, kind.bilId, kind.arpId, l.cusNo, F("AMTN_ARP"), stored_.epDd, l.net + l.tax, stored_.usr,
                           QString(), true);
}

void ExpenseBill::addLinesToReceivableTotals() {
    if (!approvalFlow.isEmpty()) return;
    const QDate date = billDate();
    // One change of a party's row for all its lines.
    QStringList parties;
    std::map<QString, Decimal> billed;
    for (int r = 0; r < lines_.recordCount(); ++r) {
        const auto v = [&](const char* f) { return lines_.rowValue(r, lines_.fieldIndex(F(f))); };
        const QString cus = v("CUS_NO").toString().trimmed();
        if (!billed.count(cus)) parties << cus;
        // Two lines of one party with 105 and 210 become one booking of 315.
        billed[cus] = billed[cus] + Decimal::fromVariant(v("AMTN_NET")) + Decimal::fromVariant(v("TAX"));
    }
    for (const QString& cus : parties)
        AddArpBalanceField(ctx, kind.bilId, kind.arpId, cus, F("AMTN_ARP"), date, billed[cus], usr(), QString(), true);
}

// Lines of the stored bill that the saved one no longer has: their billed amount leaves the
// balances where it went, and their automatic bill goes.
void ExpenseBill::removeDroppedLines() {
    std::set<int> kept;
    // Lines are matched by number, so a line whose content changed is still the same line and is
    // left to postLinePayments.
    for (int r = 0; r < lines_.recordCount(); ++r) kept.insert(lines_.rowValue(r, lines_.fieldIndex(F("ITM"))).toInt());
    for (const auto& [itm, l] : stored_.lines) {
        if (kept.count(itm)) continue;
        // The payment of a dropped line cannot be withdrawn once its note has moved on, so the
        // whole save stops.
        if (l.noteMoved) refuse(19004, {}, F("QENEXR"), LoadFormResourceStr(ctx, F("QENEXR"), 19004).arg(itm));
        // Stored party, date and total go in as the old state and a total of 0 as the new one: the
        // billed amount leaves the balances and nothing takes its place.
        DeleteAutoReceipt(ctx, kind.bilId, l.rpNo, l.cusNo, stored_.epDd, l.net + l.tax, l.cusNo, stored_.epDd, Decimal(0),
                          true, stored_.usr, {}, {}, stored_.posted());
    }
}

void ExpenseBill::writeOpenItems() {
    MSQLTable& h = head();
    const QString epNo = h.asString(F("EP_NO")).trimmed();
    const QDate date = billDate();
    const int fp = ctx.record.ForeignAmtPoint;
    const Dialect d = ctx.dialect();
    std::map<QString, QString> invoiceItem;
    QStringList written;
    Guard g(loading_);
    const auto rowOf = [&](int r, const char* f) { return lines_.rowValue(r, lines_.fieldIndex(F(f))); };
    for (int row = 0; row < lines_.recordCount(); ++row) {
        lines_.setRecNo(row);
        const QString inv = lines_.asString(F("INV_NO")).trimmed();
        lines_.edit();
        // Lines with one invoice share one item. The first of them has written it with the sums of
        // all, and the later ones only take over its number.
        if (!inv.isEmpty() && invoiceItem.count(inv)) {
            lines_.setValue(F("ARP_NO"), invoiceItem[inv]);
            lines_.post();
            continue;
        }
        Decimal gross, net, tax;
        for (int r = 0; r < lines_.recordCount(); ++r) {
            // Without an invoice the item covers this row alone; otherwise it covers each row with
            // the same number. Invoice A on two lines with 105 and 210 makes one item of 315,
            // while a third line without invoice gets its own.
            if (inv.isEmpty() ? r != row : rowOf(r, "INV_NO").toString().trimmed() != inv) continue;
            Decimal g2 = Decimal::fromVariant(rowOf(r, "AMT"));
            const Decimal rate = Decimal::fromVariant(rowOf(r, "EXC_RTO"));
            // The rule of grossInCurrency, applied to rows other than the current one.
            if (rowOf(r, "TAX_ID").toString().trimmed() == u"3" && !rate.isZero())
                g2 = g2 + (Decimal::fromVariant(rowOf(r, "TAX")) / rate).round(fp);
            gross = gross + g2;
            net = net + Decimal::fromVariant(rowOf(r, "AMTN_NET"));
            tax = tax + Decimal::fromVariant(rowOf(r, "TAX"));
        }
        QString arpNo = lines_.asString(F("ARP_NO")).trimmed();
        // Only an item of this bill is written again; any other number gets a new item.
        const bool own = !arpNo.isEmpty() && !written.contains(arpNo) &&
                         !Database::firstRow(ctx.orvData(),
                                             Sql(QStringLiteral("SELECT 1 FROM MF_ARP WHERE ARP_ID = ? AND OPN_ID = ? AND "
                                                                "ARP_NO = ? AND BIL_ID = ? AND BIL_NO IN (?, ?)") +
                                                     forUpdate(ctx),
                                                 {kind.arpId, kind.opnId, arpNo, kind.bilId, epNo, stored_.epNo}))
                              .isEmpty();
        const QString cur = lines_.asString(F("CUR_ID")).trimmed();
        const QString idx = lines_.asString(F("IDX_NO")).trimmed();
        const auto named = itemNames_.find(idx);
        // checkLines has collected the names; the read is only for an item it did not note.
        const QString itemName =
            named != itemNames_.end()
                ? named->second
                : Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT NAME FROM INDX1 WHERE IDX1 = ?"), {idx})).toString().trimmed();
        QString sal = lines_.asString(F("SAL_NO")).trimmed();
        // The line's salesman goes first, and the head's USR_NO fills in where the line has none.
        if (sal.isEmpty()) sal = h.asString(F("USR_NO")).trimmed();
        const Decimal amtn = net + tax;
        const int places = ctx.record.AmtPoint;
        // The item's columns, in the order of the statements below.
        const QVariantList values{kind.bilId, epNo, lines_.asInteger(F("ITM")), day(date), lines_.value(F("PAY_DD")),
                                  kind.opening ? QVariant() : text(inv),
                                  (itemName + QStringLiteral(";") + lines_.asString(F("REM")).trimmed()).left(120),
                                  lines_.asString(F("CUS_NO")).trimmed(), h.asString(F("DEP")).trimmed(), text(sal), text(cur),
                                  cur.isEmpty() ? QVariant() : gross.toVariant(), net.toVariant(), tax.toVariant(),
                                  amtn.toVariant(), lines_.asDecimal(F("EXC_RTO")).toVariant(),
                                  text(lines_.asString(F("BAT_NO")).trimmed()),
                                  kind.opening ? QVariant() : text(lines_.asString(F("PAY_REM")).trimmed())};
        static const QString columns = QStringLiteral("BIL_ID, BIL_NO, BIL_ITM, BIL_DD, PAY_DD, INV_NO, REM, CUS_NO, DEP, "
                                                      "SAL_NO, CUR_ID, AMT, AMTN_NET, TAX, AMTN, EXC_RTO, BAT_NO, PAY_REM");
        if (!own) {
            // A new item is written whole, nothing received on it yet.
            const QString closed = amtn.round(places).isZero() ? QStringLiteral("T") : QStringLiteral("F");
            // A number in use is skipped without a failed statement (no savepoint needed).
            arpNo = posting::insertUnderFreeNumber(
                ctx, TakeNextBillNo(ctx, kind.itemSeries, 0, date), kind.itemSeries, date, [&](const QString& no) {
                    // With ON CONFLICT DO NOTHING a number in use changes no row, so the lambda
                    // returns false and the next number is tried. The first five placeholders are
                    // the key, the received amount of 0 and the closing mark; values fill the
                    // rest.
                    return posting::exec(ctx, Sql(QStringLiteral("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, AMTN_RCV, CLOSE_ID, ") +
                                                      columns +
                                                      QStringLiteral(") VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                                                     "?, ?, ?, ?, ?) ON CONFLICT (ARP_ID, OPN_ID, ARP_NO) DO NOTHING"),
                                                  QVariantList{kind.arpId, kind.opnId, no, closed} + values)) > 0;
                });
        } else {
            // The received amount stays in the database and is compared there with the new total.
            // With 315 received and a total changed from 400 to 315 the item closes; raised to 400
            // again, it reopens. The placeholder in this expression is why amtn stands between
            // values and the key below.
            const QString closed = QStringLiteral("CASE WHEN %1 = %2 THEN 'T' ELSE 'F' END")
                                       .arg(d.round(QStringLiteral("COALESCE(AMTN_RCV, 0)"), places), d.round(QStringLiteral("?"), places));
            Database::exec(ctx.orvData(),
                           Sql(QStringLiteral("UPDATE MF_ARP SET BIL_ID = ?, BIL_NO = ?, BIL_ITM = ?, BIL_DD = ?, PAY_DD = ?, "
                                              "INV_NO = ?, REM = ?, CUS_NO = ?, DEP = ?, SAL_NO = ?, CUR_ID = ?, AMT = ?, "
                                              "AMTN_NET = ?, TAX = ?, AMTN = ?, EXC_RTO = ?, BAT_NO = ?, PAY_REM = ?, CLOSE_ID = ") +
                                   closed + QStringLiteral(" WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ?"),
                               values + QVariantList{amtn.toVariant(), kind.arpId, kind.opnId, arpNo}));
        }
        lines_.setValue(F("ARP_NO"), arpNo);
        lines_.post();
        // Noted for the test of own on the following lines, and by invoice for the lines that
        // share this item.
        written << arpNo;
        if (!inv.isEmpty()) invoiceItem[inv] = arpNo;
    }
    lines_.first();
}

// The automatic payment (receipt) of each line: made or changed for what it pays now, or taken
// away; either way the line's billed amount moves in the balances from where the stored line had
// it to where it is now.
void ExpenseBill::postLinePayments() {
    MSQLTable& h = head();
    const QString epNo = h.asString(F("EP_NO")).trimmed();
    const QDate date = billDate();
    QStringList parties;  // in the order of their first line
    std::map<QString, Decimal> billed;
    Guard g(loading_);
    for (lines_.first(); !lines_.eof(); lines_.next()) {
        const int itm = lines_.asInteger(F("ITM"));
        const auto st = stored_.lines.find(itm);
        const bool was = st != stored_.lines.end();
        // A payment whose note has moved on is not touched, neither the automatic bill nor the
        // balances. The second test does the same by what was read under the lock, in case the
        // note moved after the bill was shown.
        if (lines_.asString(F("NOTUPD")).trimmed() == u"T") continue;
        if (was && st->second.noteMoved) continue;
        const Decimal newTotal = lines_.asDecimal(F("AMTN_NET")) + lines_.asDecimal(F("TAX"));
        const Decimal oldTotal = was ? st->second.net + st->second.tax : Decimal(0);
        // The automatic bill's number comes from the stored line and not from the screen, so only
        // a bill this line really owned is changed or deleted.
        QString rpNo = was ? st->second.rpNo : QString();
        const QString cus = lines_.asString(F("CUS_NO")).trimmed();
        lines_.edit();
        if (!lines_.asDecimal(F("AMT_RP")).isZero()) {
            AutoReceiptLine a;
            a.BilId = kind.bilId;
            a.ArpNo = lines_.asString(F("ARP_NO")).trimmed();
            a.Date = date;
            a.CusNo = cus;
            a.CurId = lines_.asString(F("CUR_ID")).trimmed();
            // A zero rate goes over as 1, the same rate by which AMT_RP was judged.
            a.ExcRto = rateOf(lines_);
            a.Cash = lines_.asDecimal(F("CASH_AMT"));
            a.CashAcc = lines_.asString(F("CASH_NO")).trimmed();
            a.Bank = lines_.asDecimal(F("BACC_AMT"));
            a.BankAcc = lines_.asString(F("BACC_NO")).trimmed();
            a.Note = lines_.asDecimal(F("MF_AMT"));
            a.ChkNo = lines_.asString(F("CHK_NO")).trimmed();
            a.Dep = h.asString(F("DEP")).trimmed();
            a.NoteBank = lines_.asString(F("BANK")).trimmed();
            a.EndDD = lines_.asDateTime(F("END_DD")).date();
            a.UsrNo = h.asString(F("USR_NO")).trimmed();
            a.BilNo = epNo;
            a.OldTotal = oldTotal;
            a.NewTotal = newTotal;
            a.Gross = grossInCurrency(lines_, ctx.record.ForeignAmtPoint);
            a.Usr = usr();
            // A stored line without an automatic bill had only its billed amount in the balances.
            // The old party, date and stamp tell where it stands, so it can be moved along with
            // the first payment.
            if (was && rpNo.isEmpty()) {
                a.OldCusNo = st->second.cusNo;
                a.OldDate = stored_.epDd;
                a.OldPosted = stored_.posted();
            }
            if (!CreateAutoReceipt(ctx, a, rpNo))
                throw DbError(QStringLiteral("The automatic bill %1 of line %2 was changed or deleted by another user.")
                                  .arg(rpNo)
                                  .arg(itm));
            // rpNo has been passed to CreateAutoReceipt and is written to the line afterwards, so
            // a line that had none carries the number of the bill made for it.
            lines_.setValue(F("RP_NO"), rpNo);
        } else {
            // Without an automatic bill only the billed amount moves: the party's row takes the new
            // totals of all such lines at once, after the loop.
            const bool billedOnly = rpNo.isEmpty() && !cus.isEmpty();
            // Passes the former party, date and total beside the new ones. For a line that was not
            // stored, the present party and date stand in with an old total of 0, and the last
            // argument is left without a value, as there is no stored stamp to speak of.
            DeleteAutoReceipt(ctx, kind.bilId, rpNo, was ? st->second.cusNo : cus, was ? stored_.epDd : date, oldTotal, cus, date,
                              newTotal, billedOnly, usr(), {}, {}, was ? std::optional<bool>(stored_.posted()) : std::nullopt);
            if (billedOnly) {
                if (!billed.count(cus)) parties << cus;
                // The new total is added up here, because the call above was told by billedOnly
                // not to book it itself.
                billed[cus] = billed[cus] + newTotal;
            }
            lines_.setValue(F("RP_NO"), QVariant());
        }
        lines_.post();
    }
    lines_.first();
    // One booking for each party, in the order of their first line. A bill of 40 lines for one
    // customer changes the row once here.
    for (const QString& cus : parties)
        AddArpBalanceField(ctx, kind.bilId, kind.arpId, cus, F("AMTN_ARP"), date, billed[cus], usr(), QString());
}

// Items of the stored bill the saved one does not use: removed and their numbers freed; one that
// something else has paid is refused.
void ExpenseBill::removeUnusedItems(const QStringList& keep) {
    QStringList gone;
    // Each number once, though several stored lines may share it; a second removal would find
    // nothing.
    for (const auto& [itm, l] : stored_.lines)
        if (!l.arpNo.isEmpty() && !keep.contains(l.arpNo) && !gone.contains(l.arpNo)) gone << l.arpNo;
    for (const QString& arpNo : gone) removeItem(arpNo);
}

void ExpenseBill::removeItem(const QString& arpNo) {
    // The bill is part of the condition, so an item that only bears this number but belongs to
    // another bill is left alone. An item already gone is no error.
    const QVariantList item = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT AMTN_RCV FROM MF_ARP WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ? AND "
                                          "BIL_ID = ? AND BIL_NO = ?") +
                               forUpdate(ctx),
                           {kind.arpId, kind.opnId, arpNo, kind.bilId, stored_.epNo}));
    if (item.isEmpty()) return;
    // The bill's own payments have been taken back before this runs, so whatever is still received
    // came from elsewhere. The amount is rounded first, so a remainder below the smallest unit
    // does not block the removal.
    if (!Decimal::fromStored(item.at(0)).round(ctx.record.AmtPoint).isZero()) {
        if (kind.opening) refuse(10211, {}, F("QENEXR"));
        refuse(kind.expense ? 10812 : 10813, {}, F("INVBA"));
    }
    Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM MF_ARP WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ?"),
                                      {kind.arpId, kind.opnId, arpNo}));
    // The number goes back to its series only after the row is deleted; returned earlier, it could
    // be given out while still in use.
    RecycleBillNo(ctx, arpNo);
}

void ExpenseBill::writeLines() {
    MSQLTable& h = head();
    const QString epNo = h.asString(F("EP_NO")).trimmed();
    // A new bill's number has no lines yet.
    if (stored_.exists)
        Database::exec(ctx.orvData(),
                       Sql(QStringLiteral("DELETE FROM TF_EXP WHERE EP_ID = ? AND EP_NO = ?"), {kind.bilId, stored_.epNo}));
    QStringList names, marks;
    QVector<int> cols;
    for (int c = 0; c < lines_.fieldDefs().size(); ++c) {
        const FieldDef& f = lines_.fieldDefs()[c];
        // Names, placeholders and column positions are gathered in one pass, so the three lists
        // agree in length and order.
        if (!f.persistent) continue;
        names << f.name;
        marks << QStringLiteral("?");
        cols << c;
    }
    const QString insert = QStringLiteral("INSERT INTO TF_EXP (%1) VALUES ").arg(names.join(u','));
    const QString row = u'(' + marks.join(u',') + u')';
    const Engine engine = ctx.dialect().engine();
    // The lines a few hundred to a statement (one round trip for a bill's lines).
    constexpr int kRowsPerStatement = 200;
    // A bill of 450 lines takes three statements with 200, 200 and 50 rows. The last group is cut
    // by std::min.
    for (int from = 0; from < lines_.recordCount(); from += kRowsPerStatement) {
        Sql sql(insert);
        for (int r = from; r < std::min(lines_.recordCount(), from + kRowsPerStatement); ++r) {
            // The rows follow one another as "(?,?),(?,?)", and the values are bound in that same
            // order, row by row.
            sql.text += (r > from ? QStringLiteral(",") : QString()) + row;
            for (int c : cols) {
                QVariant v = lines_.rowValue(r, c);
                const QString name = lines_.fieldDefs()[c].name;
                // The key columns are taken from the bill and not from the line: a new line has no
                // EP_NO, and after a change of number the rows would still carry the old one.
                if (name == u"EP_ID") v = kind.bilId;
                else if (name == u"EP_NO") v = epNo;
                sql.bind(Database::bindable(v, engine, name));
            }
        }
        Database::exec(ctx.orvData(), sql);
    }
}

void ExpenseBill::dataFlush() {
    MSQLTable& h = head();
    const QString epNo = h.asString(F("EP_NO")).trimmed();
    const QDate date = billDate();
    // New invoices of the dialog are stored with the bill, whatever the language.
    if (invoiceWork) invoiceWork->store();
    if (kind.opening) {
        // Approved at once without a flow (the stamp says what was posted); no voucher.
        if (!approvalFlow.isEmpty()) {
            // The stamp is cleared before the bill is registered, since it is what tells the next
            // save or delete whether the balances contain this bill.
            if (!h.isEditing()) h.edit();
            h.setValue(F("CHK_MAN"), QVariant());
            h.setValue(F("CLS_DATE"), QVariant());
        } else {
            DeleteApprovalRecord(ctx, kind.approvalKind, epNo, 0);
        }
        RegisterForApproval(ctx, kind.approvalKind, epNo, 0, QDateTime(date, QTime(0, 0)), h);
        // The registration works on the head, which may be in edit by now; it is posted here so
        // that the stamp reaches the database within the save.
        if (h.isEditing()) h.post();
        // Books the saved lines after gridTableCheck has taken out the stored ones, so batch costs
        // are not counted twice.
        if (kind.expense) PostBatchCost(ctx, lines_, kind.bilId, epNo, usr());
        return;
    }
    const QString source = h.asString(F("BIL_ID")).trimmed();
    const QStringList sourceKinds = kind.expense ? QStringList{F("SA"), F("PC"), F("LN")} : QStringList{F("SA"), F("PC"), F("BN")};
    if (!approvalFlow.isEmpty()) {
        // Saved under an approval flow the bill waits for its approval again: nothing of it is
        // posted, and its stamp says so.
        if (!h.isEditing()) h.edit();
        h.setValue(F("CHK_MAN"), QVariant());
        h.setValue(F("CLS_DATE"), QVariant());
    }
    // Without a flow the bill is approved at once, also when an earlier save left it waiting (a
    // new bill has no approval record).
    if (approvalFlow.isEmpty() && stored_.exists) DeleteApprovalRecord(ctx, kind.bilId, epNo, 0);
    // Three cases. A bill of its own is registered for approval, unless its insert already carried
    // the stamp. One from a source document whose kind has no flow is stamped directly. One whose
    // source kind has a flow gets no stamp here and waits.
    if (!sourceKinds.contains(source)) {
        if (!approvedOnPost_) RegisterForApproval(ctx, kind.bilId, epNo, 0, QDateTime(date, QTime(0, 0)), h);
    } else if (GetApprovalFlow(ctx, source, usr()).isEmpty()) {
        if (!h.isEditing()) h.edit();
        h.setValue(F("CLS_DATE"), day(date));
        // A stamp already present keeps its name, so saving again does not change who approved the
        // bill; the date is set anew.
        if (h.asString(F("CHK_MAN")).trimmed().isEmpty()) h.setValue(F("CHK_MAN"), ctx.record.UserName);
    }
    if (h.isEditing()) h.post();
    if (kind.expense) PostBatchCost(ctx, lines_, kind.bilId, epNo, usr());
    // An expense bill made from a source document makes no voucher here, except for the sources FX
    // and TB. Income bills are not held back by a source.
    const bool ownVoucher = !kind.expense || h.asString(F("PC_NO")).trimmed().isEmpty() || source == u"FX" || source == u"TB";
    if (ownVoucher && !fromVoucher && IsAutoVoucher(ctx, kind.bilId, usr())) {
        const QString old = h.asString(F("VOH_NO")).trimmed();
        QString made;
        GenerateBillVoucher(ctx, h.asString(F("VOH_ID")).trimmed(), old, kind.bilId, epNo, date, 0, made);
        // The number is read back from the stored head and not taken from made, and the head on
        // the screen follows only when it differs. Left as it was, the head would still hold the
        // old number.
        const QString storedNo =
            Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT VOH_NO FROM MF_EXP WHERE EP_ID = ? AND EP_NO = ?"),
                                                {kind.bilId, epNo}))
                .toString()
                .trimmed();
        if (storedNo != old) {
            if (!h.isEditing()) h.edit();
            h.setValue(F("VOH_NO"), text(storedNo));
            h.post();
        }
    }
    // Put together here but sent only in saved(), after the whole save has succeeded.
    voucherReply_ = kind.bilId + QStringLiteral("&") + epNo + QStringLiteral(";") + reply_.gross.toString();
}

void ExpenseBill::saved() {
    const QString epNo = head().asString(F("EP_NO")).trimmed();
    if (fromVoucher && voucherHandle) WindowRegistry::send(voucherHandle, WM_BILLRESULT, voucherReply_);
    if (openerHandle) {
        QString reply;
        if (kind.expense) {
            // An expense reply reads "number;gross;net;amount;" and goes on with "currency;rate"
            // only if there is a currency, so it may end in a semicolon. An income reply has just
            // the first three parts. Receivers split by position, so the order must stay.
            reply = epNo + u';' + reply_.gross.toString() + u';' + reply_.net.toString() + u';' + reply_.amt.toString() + u';';
            if (!reply_.currency.isEmpty()) reply += reply_.currency + u';' + reply_.rate.toString();
        } else {
            reply = epNo + u';' + reply_.gross.toString() + u';' + reply_.net.toString();
        }
        WindowRegistry::send(openerHandle, kind.replyMessage, reply);
    }
    // A fresh load is skipped only when keepSaved could rebuild the shown state by itself; false
    // means that it changed nothing on the lines.
    if (!keepSaved(epNo)) showBill(epNo);
    if (openerHandle && onCloseRequest) onCloseRequest();
}

// A new bill approved on its insert, whose lines made new items and pay nothing at once: the head
// and the lines hold what the save wrote and are kept as a fresh load would show them, not read
// back. False for any other save (shown by a fresh load).
bool ExpenseBill::keepSaved(const QString& epNo) {
    if (!approvedOnPost_ || kind.opening || stored_.exists) return false;
    const auto cell = [&](int r, const char* f) { return lines_.rowValue(r, lines_.fieldIndex(F(f))); };
    // A line that pays at once, or has an automatic bill, has details that only a load can bring
    // back, so such a bill is read afresh.
    for (int r = 0; r < lines_.recordCount(); ++r)
        if (!cell(r, "RP_NO").toString().trimmed().isEmpty() || !Decimal::fromVariant(cell(r, "AMT_RP")).isZero()) return false;
    if (!data.keepSavedBill(kind.bilId, epNo)) return false;
    MSQLTable& h = head();
    {
        // The lines as a load lists them: their stored columns only, in the order of their numbers.
        Guard g(loading_);
        // The rows are copied out before the table is emptied. Memory fields become null and the
        // two key columns get the bill's values, just as loadLines would leave them.
        std::vector<std::pair<int, QVariantList>> rows;
        for (int r = 0; r < lines_.recordCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < lines_.fieldDefs().size(); ++c) {
                const FieldDef& f = lines_.fieldDefs()[c];
                row << (!f.persistent ? QVariant() : f.name == u"EP_ID" ? QVariant(kind.bilId)
                                                   : f.name == u"EP_NO" ? QVariant(epNo)
                                                                        : lines_.rowValue(r, c));
            }
            rows.emplace_back(cell(r, "ITM").toInt(), row);
        }
        // Brings the lines into the order of the ORDER BY ITM in loadLines, so the bill looks the
        // same now as after reopening it.
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        lines_.emptyTable();
        for (const auto& [itm, row] : rows) {
            lines_.append();
            for (int c = 0; c < row.size(); ++c)
                if (lines_.fieldDefs()[c].persistent) lines_.setValue(c, row.at(c));
            lines_.post();
        }
        lines_.first();
    }
    // What readStored reads, as the save wrote it.
    Stored s;
    s.exists = true;
    s.epNo = epNo;
    const auto t = [&h](const char* f) { return h.asString(F(f)).trimmed(); };
    s.epDd = h.asDateTime(F("EP_DD")).date();
    s.usr = t("USR");
    s.chkMan = t("CHK_MAN");
    s.pcNo = t("PC_NO");
    s.bilId = t("BIL_ID");
    s.vohNo = t("VOH_NO");
    s.opnId = t("OPN_ID");
    // No rpNo, chkNo or noteMoved is set, because bills with an automatic payment were turned away
    // above.
    for (int r = 0; r < lines_.recordCount(); ++r) {
        StoredLine sl;
        sl.itm = cell(r, "ITM").toInt();
        sl.cusNo = cell(r, "CUS_NO").toString().trimmed();
        sl.arpNo = cell(r, "ARP_NO").toString().trimmed();
        sl.invNo = cell(r, "INV_NO").toString().trimmed();
        sl.batNo = cell(r, "BAT_NO").toString().trimmed();
        sl.net = Decimal::fromVariant(cell(r, "AMTN_NET"));
        sl.tax = Decimal::fromVariant(cell(r, "TAX"));
        s.lines[sl.itm] = sl;
    }
    stored_ = s;
    // Needs the rows and stored_ in place. It fills the OLD fields and skips the look-up of the
    // items, on which nothing can have been received yet.
    loadLineState(/*justWritten=*/true);
    // (the approval flow is the one the save found, for the same maker)
    Guard g(noApprovalRecord_);
    // Runs while noApprovalRecord_ is raised, so locked() does not ask for an approval record
    // which this bill does not have. The flag falls back on return, and any later showing uses the
    // usual test.
    afterShown();
    return true;
}

// ---------------------------------------------------------------- delete

void ExpenseBill::deleteGuard() {
    MSQLTable& h = head();
    const QString epNo = stored_.epNo;
    if (kind.opening) {
        // Nothing paid or received on any item of the bill.
        for (const auto& [itm, l] : stored_.lines) {
            Decimal amtn, rcv;
            if (!l.arpNo.isEmpty() && !IsArpItemUnpaid(ctx, kind.arpId, kind.opnId, l.arpNo, amtn, rcv))
                refuse(10211, {}, F("QENEXR"));
        }
        return;
    }
    // An expense bill whose source stands in MF_TB may be deleted only while no SH_DJ row of it
    // has been closed or pre-approved, and only by someone who may act for its maker.
    if (kind.expense && !stored_.pcNo.isEmpty() &&
        exists(ctx, Sql(QStringLiteral("SELECT 1 FROM MF_TB WHERE TB_NO = ?"), {stored_.pcNo}))) {
        if (exists(ctx, Sql(QStringLiteral("SELECT 1 FROM SH_DJ WHERE BIL_ID = 'EP' AND BIL_NO = ? AND "
                                           "(COALESCE(USR_CLOSE, '') <> '' OR COALESCE(PRE_CHK_MAN, '') <> '')"),
                            {epNo})))
            refuse(19012, {});
        if (!CanActForUser(ctx, stored_.usr, kind.bilId)) refuse(19013, {});
    }
    if (stored_.opnId == u"1") refuse(19001, {});
    const QString vohNo = stored_.vohNo;
    // The user is asked when the bill has a voucher that IsVoucherChecked does not confirm. Any
    // answer but yes aborts, while the database is still as it was.
    if (!vohNo.isEmpty() && !IsVoucherChecked(ctx, vohNo, stored_.usr) &&
        MessageDlg(LoadFormResourceStr(ctx, F("COMMON"), 19044), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
        Abort();
    CheckMergedVoucher(ctx, F("2"), vohNo, kind.bilId, epNo, 0);
    for (const auto& [itm, l] : stored_.lines)
        if (l.noteMoved) refuse(19004, {}, F("QENEXR"), LoadFormResourceStr(ctx, F("QENEXR"), 19004).arg(itm));
    (void)h;
}

void ExpenseBill::tableDelete() {
    const QString epNo = stored_.epNo;
    // What the delete gives back to is locked in the one order first (after the questions).
    TakeSet takes(ctx);
    addStoredTakes(takes);
    takes.lock();
    RecycleBillNo(ctx, epNo);
    // The automatic bills go first: what they paid on the items goes with them (an opening bill
    // has none).
    if (!kind.opening)
        for (const auto& [itm, l] : stored_.lines)
            DeleteAutoReceipt(ctx, kind.bilId, l.rpNo, l.cusNo, stored_.epDd, l.net + l.tax, l.cusNo, stored_.epDd,
                              Decimal(0), true, stored_.usr, {}, {}, stored_.posted());
    // An empty list keeps nothing, so each item of the stored lines is removed and its number
    // returned.
    removeUnusedItems({});
    QStringList invoices;
    for (const auto& [itm, l] : stored_.lines)
        if (!l.invNo.isEmpty() && !invoices.contains(l.invNo)) invoices << l.invNo;
    for (const QString& inv : invoices)
        Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM INV_NO WHERE INV_NO = ?"), {inv}));
    // When a voucher window opened the bill, the voucher is left to that window and is not deleted
    // from here.
    if (!kind.opening && !fromVoucher) {
        CheckMergedVoucher(ctx, F("0"), stored_.vohNo, kind.bilId, epNo, 0);
        if (!stored_.vohNo.isEmpty()) DeleteBillVoucher(ctx, stored_.vohNo);
    }
    // Expense bills give back their batch costs, opening receivable bills their monthly totals. An
    // ordinary income bill needs neither, as its amounts went out with the payments above.
    if (kind.expense) unpostStoredBatchCost();
    else if (kind.opening) takeStoredFromReceivableTotals();
    DeleteApprovalRecord(ctx, kind.approvalKind, epNo, 0);
    // Only the rows of TF_EXP are deleted by this method, as the last step; what was posted is
    // worked out from stored_, so the order does not disturb it.
    Database::exec(ctx.orvData(), Sql(QStringLiteral("DELETE FROM TF_EXP WHERE EP_ID = ? AND EP_NO = ?"), {kind.bilId, epNo}));
}

void ExpenseBill::deleted() {
    if (fromVoucher && voucherHandle) WindowRegistry::send(voucherHandle, WM_BILLRESULT, F("NULL;0"));
    if (openerHandle) {
        // An empty number tells the opener that its bill is gone. The window is asked to close, so
        // no neighbouring bill is sought for it.
        WindowRegistry::send(openerHandle, kind.replyMessage, F(";0"));
        if (onCloseRequest) onCloseRequest();
        return;
    }
    // Emptied before moving on, so that nothing of the deleted bill is taken for stored if no
    // neighbour can be shown. The next bill is tried first, then the one before, and a new bill is
    // begun when neither exists.
    stored_ = Stored{};
    if (!move(MHBKey::Next) && !move(MHBKey::Prior)) newBill();
}

}  // namespace qen
