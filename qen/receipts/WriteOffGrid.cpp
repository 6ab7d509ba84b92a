/*
 * Lists a party's open items (MF_ARP) beside a bill head, lets write-off amounts be typed or
 * distributed onto them, and moves the result onto the items. LoadWriteOffGrid(),
 * LoadFilterResult() and ShowBillLines() each empty the memory table and refill it, after which
 * the totals are recalculated or requested. Field-change handlers keep the open rest in step with
 * a typed amount. They are steered by shared flags that scoped objects set and restore, so that
 * bulk changes do not run the logic meant for typing. The static posting methods at the end work
 * on data sets passed to them, not on the grid.
 */
#include "receipts/WriteOffGrid.h"

#include <QSet>
#include <algorithm>

#include "Database.h"
#include "Language.h"
#include "SqlDataSets.h"
#include "common/Approval.h"
#include "common/ConditionBuilders.h"
#include "common/Lookups.h"
#include "posting/OpenItems.h"
#include "posting/PostingRows.h"

namespace qen {

namespace {

const QString kT = QStringLiteral("T");

QVariant dec(const Decimal& d) { return d.toVariant(); }

std::unique_ptr<MQuery> select(CompanyContext& ctx, const Sql& sql) {
    auto q = std::make_unique<MQuery>(ctx.orvDataName());
    q->setSql(sql);
    q->open();
    return q;
}

// A rate of 0 counts as 1.
Decimal rateOrOne(const Decimal& r) { return r.isZero() ? Decimal(1) : r; }

// Restores a flag when the scope ends, also on an abort.
class FlagScope {
public:
    // Saves the value it finds instead of assuming false, so scopes on one flag can nest:
    // LoadOpenItems() sets gridLoading again inside LoadWriteOffGrid(), and the flag stays set
    // when the inner scope ends.
    FlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
    ~FlagScope() { flag_ = saved_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

// Holds back the grid's display updates and returns to the current row afterwards.
class RowKeeper {
public:
    explicit RowKeeper(DataSet& ds) : ds_(ds), row_(ds.recNo()) { ds_.disableControls(); }
    ~RowKeeper() {
        // The row index is clamped in case the table shrank: row 7 of a table that now holds 5
        // rows becomes row 4, and "no row" becomes row 0. A row still in edit state is left where
        // it is.
        if (ds_.isOpen() && !ds_.isEditing() && !ds_.isEmpty())
            ds_.setRecNo(row_ < 0 ? 0 : (row_ >= ds_.recordCount() ? ds_.recordCount() - 1 : row_));
        // Comes after the move, so the controls do not follow the return to the old row.
        ds_.enableControls();
    }
    RowKeeper(const RowKeeper&) = delete;
    RowKeeper& operator=(const RowKeeper&) = delete;

private:
    DataSet& ds_;
    int row_;
};

// ORDER BY of the SortFld choices; rows without a value first, as the old engine sorted them.
QString sortOrder(const QString& sortFld) {
    static const QStringList orders = {QStringLiteral("BIL_DD,CUS_NO"), QStringLiteral("ARP_NO,CUS_NO"),
                                       QStringLiteral("INV_NO,CUS_NO"), QStringLiteral("BIL_NO,CUS_NO"),
                                       QStringLiteral("PAY_DD,CUS_NO"), QStringLiteral("CUS_NO")};
    // SortFld holds an index as text; an empty, non-numeric or out-of-range value falls back to
    // index 0. "5" gives "CASE WHEN CUS_NO IS NULL THEN 0 ELSE 1 END, CUS_NO, ARP_NO". The order
    // has weight beyond display, because DistributeReceipt() serves the rows from top to bottom.
    bool ok = false;
    const int i = sortFld.trimmed().toInt(&ok);
    const QString fields = ok && i >= 0 && i < orders.size() ? orders.at(i) : orders.at(0);
    QStringList parts;
    for (const QString& f : fields.split(u','))
        parts << QStringLiteral("CASE WHEN %1 IS NULL THEN 0 ELSE 1 END, %1").arg(f);
    // A last key that fixes the order of rows equal in the chosen fields.
    parts << QStringLiteral("ARP_NO");
    return parts.join(QStringLiteral(", "));
}

// A LIKE pattern that matches the text itself, with "!" as the escape character.
QString likeLiteral(const QString& s) {
    QString r;
    for (QChar c : s) {
        // The escape character has to be escaped as well: "A_1!" becomes "A!_1!!". A statement
        // using the result must declare ESCAPE '!'.
        if (c == u'!' || c == u'%' || c == u'_') r += u'!';
        r += c;
    }
    return r;
}

QString text(const DataSet& ds, const char* field) { return ds.asString(QString::fromLatin1(field)); }
Decimal amount(const DataSet& ds, const char* field) { return ds.asDecimal(QString::fromLatin1(field)); }

// The moves of the lines' items, in one round trip where no item comes twice.
void moveAll(CompanyContext& ctx, const QList<Sql>& moves, const QStringList& items) {
    // A repeated item makes the set smaller than the list, say 2 distinct numbers out of 3. The
    // moves then run one by one in list order, so the second move of an item works on the result
    // of the first.
    if (QSet<QString>(items.begin(), items.end()).size() == items.size()) {
        posting::execAll(ctx, moves);
        return;
    }
    for (const Sql& m : moves) Database::exec(ctx.orvData(), m);
}

// Posts a pending edit, visits the rows by index and returns to the starting row. A callback that
// changes a row has to post it itself. It must not remove rows, as the next one would slide into
// the current index and be skipped; PackWriteOffGrid() runs its own loop from the end for that.
template <typename Fn>
void forEachRow(DataSet& ds, Fn fn) {
    if (!ds.isOpen()) return;
    if (ds.isEditing()) ds.post();
    const int keep = ds.recNo();
    for (int i = 0; i < ds.recordCount(); ++i) {
        ds.setRecNo(i);
        fn(ds);
    }
    if (keep >= 0 && keep < ds.recordCount() && !ds.isEditing()) ds.setRecNo(keep);
}

}  // namespace

WriteOffGrid::WriteOffGrid(CompanyContext& ctx, QString side, DataSet& head, const ReceiptOptions& options)
    : ctx_(ctx), side_(std::move(side)), head_(head), options_(options) {
    defineColumns();
    grid_.open();
    // The handlers capture this, so the object must stay at its address as long as the grid can
    // fire them.
    grid_.setFieldChange(QStringLiteral("AMTN_CLS"), [this](DataSet&) { lineAmtnClsChanged(); });
    grid_.setFieldChange(QStringLiteral("AMT_CLS"), [this](DataSet&) { lineAmtClsChanged(); });
    // Only notes that the number was changed; GridCellExit() checks it once the clerk leaves the
    // cell.
    grid_.setFieldChange(QStringLiteral("ARP_NO"), [this](DataSet&) {
        if (!state.gridLoading) state.gridEdited = true;
    });
}

void WriteOffGrid::defineColumns() {
    auto add = [&](const char* name, FieldType type, int size, int label, int width, bool readOnly, bool visible,
                   bool persistent) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        // Label 0 stands for a column without a caption.
        if (label) f.displayLabel = LoadFormResourceStr(ctx_, QStringLiteral("QenAAData"), label);
        f.displayWidth = width;
        f.readOnly = readOnly;
        f.visible = visible;
        // False from AMTN downwards: those values are read from other tables by fillFromItem() and
        // LoadUnapprovedWriteOffs() and are not part of the write-off line.
        f.persistent = persistent;
        if (type == FieldType::Decimal) f.displayFormat = QStringLiteral(",0.00");
        grid_.addField(f);
    };
    const auto S = FieldType::String, I = FieldType::Integer, N = FieldType::Decimal, T = FieldType::DateTime;
    // The write-off line itself.
    add("RP_ID", S, 1, 0, 0, false, false, true);
    add("RP_NO", S, 20, 0, 0, false, false, true);
    add("ITM", I, 0, 0, 0, false, false, true);
    add("ITM2", I, 0, 0, 0, false, false, true);
    add("ARP_NO", S, 10, 10013, 10, false, true, true);
    add("ARP_OPN_ID", S, 1, 0, 0, false, false, true);
    add("CUS_NO", S, 20, 10025, 10, true, false, true);
    add("BIL_DD", T, 0, 10015, 8, true, true, true);
    add("CUR_ID", S, 20, 0, 0, false, false, true);
    add("AMTN_CLS", N, 0, 10020, 8, false, true, true);
    add("AMT_CLS", N, 0, 10026, 8, false, false, true);
    add("RP_DD", T, 0, 0, 0, false, false, true);
    add("SAL_NO", S, 20, 0, 0, false, false, true);
    add("DEP", S, 20, 0, 0, false, false, true);
    // What the grid shows of the item.
    add("AMTN", N, 0, 10014, 8, true, true, false);
    add("AMTN_OTHERCLS", N, 0, 10016, 8, true, true, false);
    add("AMTN_UNCLS", N, 0, 10017, 8, true, true, false);
    add("REM", S, 200, 10018, 10, true, true, false);
    add("BIL_NO", S, 40, 10019, 10, true, false, false);
    add("INV_NO", S, 20, 10010, 12, true, false, false);
    add("PAY_DD", T, 0, 10011, 8, true, false, false);
    add("BAT_NO", S, 40, 10012, 10, true, false, false);
    add("BIL_ID", S, 2, 0, 0, false, false, false);
    add("AMT", N, 0, 10021, 8, true, false, false);
    add("AMT_OTHERCLS", N, 0, 10022, 8, true, false, false);
    add("AMT_UNCLS", N, 0, 10023, 8, true, false, false);
    add("EXC_RTO", N, 0, 0, 0, false, false, false);
    add("AMTN_UNSH", N, 0, 10024, 8, true, false, false);
}

// Tells the columns that show data of the item from those the clerk fills in, such as ARP_NO,
// AMTN_CLS and AMT_CLS. Case and outer blanks do not matter.
bool WriteOffGrid::IsGridItemColumn(const QString& field) {
    static const QSet<QString> item = {
        QStringLiteral("CUS_NO"),       QStringLiteral("BIL_DD"),  QStringLiteral("AMTN"),
        QStringLiteral("AMTN_OTHERCLS"), QStringLiteral("AMTN_UNCLS"), QStringLiteral("REM"),
        QStringLiteral("BIL_NO"),       QStringLiteral("INV_NO"),  QStringLiteral("PAY_DD"),
        QStringLiteral("BAT_NO"),       QStringLiteral("AMT"),     QStringLiteral("AMT_OTHERCLS"),
        QStringLiteral("AMT_UNCLS"),    QStringLiteral("AMTN_UNSH")};
    return item.contains(field.trimmed().toUpper());
}

QStringList WriteOffGrid::shownColumns() const {
    // The answer depends on the current mode, so a caller has to ask again after
    // decideBillCurrencyMode() has changed it.
    if (state.billCurrencyMode)
        return {QStringLiteral("ARP_NO"), QStringLiteral("BIL_DD"), QStringLiteral("AMT"), QStringLiteral("AMT_OTHERCLS"),
                QStringLiteral("AMT_CLS"), QStringLiteral("AMT_UNCLS"), QStringLiteral("REM")};
    return {QStringLiteral("ARP_NO"), QStringLiteral("BIL_DD"), QStringLiteral("AMTN"), QStringLiteral("AMTN_OTHERCLS"),
            QStringLiteral("AMTN_CLS"), QStringLiteral("AMTN_UNCLS"), QStringLiteral("REM")};
}

// Such a head writes nothing off: LoadWriteOffGrid() leaves the grid empty for it, and
// LoadFilterResult() and DistributeReceipt() return at once.
bool WriteOffGrid::disabled() const { return text(head_, "IRP_ID").trimmed() == kT; }

void WriteOffGrid::decideBillCurrencyMode() {
    // The callback also runs when the mode comes out the same as before.
    state.billCurrencyMode = BillCurrencyModeOf(ctx_, head_);
    if (onBillCurrencyModeDecided) onBillCurrencyModeDecided(state.billCurrencyMode);
}

// An amount typed with more decimals than kept is rounded; the rounded value runs the handler.
bool WriteOffGrid::roundEntered(const QString& field, int places) {
    // Returns true when the value was replaced. Writing the rounded value has by then run the
    // field's handler in full, so the calling handler must stop. With 2 places, 12.3456 is
    // replaced by 12.35; the nested call finds nothing left to round, which ends the recursion. A
    // NULL stays NULL.
    if (grid_.fieldByName(field).isNull()) return false;
    const Decimal v = grid_.asDecimal(field), r = v.round(places);
    if (r == v) return false;
    grid_.setValue(field, dec(r));
    return true;
}

int WriteOffGrid::amtPlaces() const { return ctx_.record.AmtPoint; }
int WriteOffGrid::curPlaces() const { return ctx_.record.ForeignAmtPoint; }
bool WriteOffGrid::includeSubs() const { return text(head_, "INCLUDESON").trimmed() == kT; }
Decimal WriteOffGrid::headRate() const { return rateOrOne(amount(head_, "EXC_RTO")); }

void WriteOffGrid::requestTotals() {
    if (onTotalsRequested) onTotalsRequested();
}

void WriteOffGrid::setClsQuiet(const QString& field, const Decimal& v) {
    // With convertCurrencies set, lineAmtClsChanged() does not derive AMTN_CLS, so AMT_CLS can be
    // written without overwriting a local amount that is already in place.
    FlagScope convert(state.convertCurrencies, true);
    grid_.setValue(field, dec(v));
}

// ---- line handlers

void WriteOffGrid::lineAmtnClsChanged() {
    if (state.gridLoading) return;
    if (roundEntered(QStringLiteral("AMTN_CLS"), amtPlaces())) return;
    state.gridEdited = true;
    FlagScope unlock(itemsLocked_, false);
    grid_.setValue(QStringLiteral("AMTN_UNCLS"),
                   dec(amount(grid_, "AMTN") - amount(grid_, "AMTN_OTHERCLS") - amount(grid_, "AMTN_CLS")));
    if (!state.totalsSuppressed) requestTotals();
}

void WriteOffGrid::lineAmtClsChanged() {
    if (state.gridLoading) return;
    if (roundEntered(QStringLiteral("AMT_CLS"), curPlaces())) return;
    state.gridEdited = true;
    {
        FlagScope unlock(itemsLocked_, false);
        // What this line may at most write off: the item's amount less what was written off
        // elsewhere.
        const Decimal rest = amount(grid_, "AMT") - amount(grid_, "AMT_OTHERCLS");
        const Decimal cls = amount(grid_, "AMT_CLS");
        grid_.setValue(QStringLiteral("AMT_UNCLS"), dec(rest - cls));
        // Writing AMTN_CLS here runs lineAmtnClsChanged(), which brings AMTN_UNCLS up to date as
        // well.
        if (!state.convertCurrencies) {
            // Writing off the whole rest takes the local rest instead of a converted amount, so
            // rounding leaves nothing open. With AMT 100.00, rate 3.3333, AMTN 333.34 and no other
            // write-offs, conversion would give 333.33 and leave 0.01 on a settled item.
            if (CompareFloat(rest, cls, curPlaces()) != 0)
                grid_.setValue(QStringLiteral("AMTN_CLS"),
                               dec((cls * rateOrOne(amount(grid_, "EXC_RTO"))).round(amtPlaces())));
            else  // the whole rest of the item
                grid_.setValue(QStringLiteral("AMTN_CLS"),
                               dec(amount(grid_, "AMTN") - amount(grid_, "AMTN_OTHERCLS")));
        }
    }
    if (!state.totalsSuppressed) requestTotals();
}

// ---- parties and items

QStringList WriteOffGrid::partyAndSubordinates(const QString& customer, bool subs) const {
    // The customer comes first and is present even without any CUST_CHK row, so an IN list built
    // from the result has at least one entry. The query follows CUST_CHK one step down and does
    // not recurse.
    QStringList parties{customer};
    if (!subs) return parties;
    QSqlQuery q = Database::exec(
        ctx_.orvData(), Sql(QStringLiteral("SELECT CUST_DW FROM CUST_CHK WHERE CUST_UP = ? ORDER BY CUST_DW"), {customer}));
    while (q.next()) {
        const QString c = q.value(0).toString();
        if (!parties.contains(c)) parties << c;
    }
    return parties;
}

bool WriteOffGrid::isSubordinate(const QString& party, const QString& other) const {
    // SELECT 1 cannot itself yield NULL, so a null result means that no such row exists.
    return !Database::scalar(ctx_.orvData(),
                             Sql(QStringLiteral("SELECT 1 FROM CUST_CHK WHERE CUST_UP = ? AND CUST_DW = ?"), {party, other}))
                .isNull();
}

bool WriteOffGrid::IsOpenItemOfParty(const QString& arpNo, const QString& party, bool takeItemParty, bool requireOpen,
                                     bool subs, const QString& lineParty) {
    const QVariantList row = Database::firstRow(
        ctx_.orvData(),
        Sql(QStringLiteral("SELECT CUS_NO, CLOSE_ID FROM MF_ARP WHERE ARP_ID = ? AND ARP_NO = ?"), {side_, arpNo}));
    // An unknown item number fails here as well, since no row comes back.
    if (row.isEmpty() || !ItemPartyFits(row.at(0).toString(), party, takeItemParty, subs, lineParty)) return false;
    return !(requireOpen && row.at(1).toString().trimmed() == kT);
}

bool WriteOffGrid::ItemPartyFits(const QString& itemParty, const QString& party, bool takeItemParty, bool subs,
                                 const QString& lineParty) {
    // With subs, the party is matched against one of two candidates: the item's own party or,
    // without takeItemParty, the one on the grid line. If B is listed under A in CUST_CHK, an item
    // of B fits party A with subs and does not fit without them.
    const QString compared = takeItemParty ? itemParty : lineParty;
    if (!subs) return itemParty == party;
    return party == compared || isSubordinate(party, compared);
}

Sql WriteOffGrid::ItemLookupCondition(const QString& customer) const {
    // The IS NULL branch is needed because NOT (NULL = 'T') is not true in SQL; items that never
    // had CLOSE_ID set would otherwise drop out.
    Sql sql(QStringLiteral("(ARP_ID = ?) AND (NOT (CLOSE_ID = 'T') OR CLOSE_ID IS NULL)"), {side_});
    const QStringList parties = partyAndSubordinates(customer, includeSubs());
    // One placeholder per party, "?,?,?" for three; the values are bound in the same order, after
    // the side.
    sql.add(QStringLiteral(" AND (CUS_NO IN (%1))").arg(QStringList(parties.size(), QStringLiteral("?")).join(u',')));
    for (const QString& p : parties) sql.bind(p);
    return sql;
}

std::pair<QString, QString> WriteOffGrid::SourceBillOfRow() const {
    const QString kind = text(grid_, "BIL_ID").trimmed(), no = text(grid_, "BIL_NO");
    // Opening items carry another kind than the bill they come from: on side "2" an opening row of
    // kind EP yields E2, on the other side ER yields E1. Other rows return their own BIL_ID and
    // BIL_NO.
    const bool opening = text(grid_, "ARP_OPN_ID").trimmed() == u"1";
    if (opening && kind == (side_ == u"2" ? u"EP" : u"ER")) return {side_ == u"2" ? QStringLiteral("E2") : QStringLiteral("E1"), no};
    return {kind, no};
}

// Fills the current grid row, which must be in edit or insert state. AMT_CLS and AMTN_CLS must be
// set beforehand, as the open rests are calculated from them; they are read here and not changed.
void WriteOffGrid::fillFromItem(const DataSet& item, bool approved) {
    FlagScope unlock(itemsLocked_, false);
    auto copy = [&](const char* to, const char* from) {
        grid_.setValue(QString::fromLatin1(to), item.value(QString::fromLatin1(from)));
    };
    const Decimal amt = amount(item, "AMT"), amtn = amount(item, "AMTN");
    const Decimal amtRcv = amount(item, "AMT_RCV"), amtnRcv = amount(item, "AMTN_RCV");
    const Decimal amtCls = amount(grid_, "AMT_CLS"), amtnCls = amount(grid_, "AMTN_CLS");
    // On an approved bill the item's received amount already contains this line, which has to come
    // out to leave the share of the others. With AMTN 1000, AMTN_RCV 400 and AMTN_CLS 150,
    // approved gives 250 elsewhere and 600 open; not approved gives 400 elsewhere and 450 open.
    const Decimal amtOther = approved ? amtRcv - amtCls : amtRcv;
    const Decimal amtnOther = approved ? amtnRcv - amtnCls : amtnRcv;
    copy("CUS_NO", "CUS_NO");
    copy("CUR_ID", "CUR_ID");
    // Stored as at least a usable factor: an item without a rate gets 1, so later multiplications
    // do not wipe out the amount.
    grid_.setValue(QStringLiteral("EXC_RTO"), dec(rateOrOne(amount(item, "EXC_RTO"))));
    grid_.setValue(QStringLiteral("AMT"), dec(amt));
    grid_.setValue(QStringLiteral("AMT_OTHERCLS"), dec(amtOther));
    grid_.setValue(QStringLiteral("AMT_UNCLS"), dec(amt - amtOther - amtCls));
    grid_.setValue(QStringLiteral("AMTN"), dec(amtn));
    grid_.setValue(QStringLiteral("AMTN_OTHERCLS"), dec(amtnOther));
    grid_.setValue(QStringLiteral("AMTN_UNCLS"), dec(amtn - amtnOther - amtnCls));
    copy("REM", "REM");
    copy("BIL_ID", "BIL_ID");
    copy("BIL_NO", "BIL_NO");
    copy("INV_NO", "INV_NO");
    copy("PAY_DD", "PAY_DD");
    copy("BAT_NO", "BAT_NO");
    // Changes its name on the way: SourceBillOfRow() and the posting methods read this flag as
    // ARP_OPN_ID.
    copy("ARP_OPN_ID", "OPN_ID");
    copy("SAL_NO", "SAL_NO");
    copy("DEP", "DEP");
    copy("BIL_DD", "BIL_DD");
}

// Returns false and leaves the row as it was when the item does not exist. Otherwise the row stays
// in edit state and the caller has to post it.
bool WriteOffGrid::FillGridRowFromOpenItem(const QString& arpNo, bool approved) {
    auto q = select(ctx_, Sql(QStringLiteral("SELECT * FROM MF_ARP WHERE ARP_ID = ? AND ARP_NO = ?"), {side_, arpNo}));
    if (q->isEmpty()) return false;
    if (!grid_.isEditing()) grid_.edit();
    fillFromItem(*q, approved);
    return true;
}

// Both callers hold gridLoading, so the field handlers stay silent while the row is built.
void WriteOffGrid::appendItemRow(const DataSet& item) {
    FlagScope unlock(itemsLocked_, false);
    grid_.append();
    grid_.setValue(QStringLiteral("RP_ID"), side_);
    // ITM is the same on each grid row; ITM2 is the running number that tells the rows apart.
    grid_.setValue(QStringLiteral("ITM"), 1);
    grid_.setValue(QStringLiteral("ITM2"), nextItm2_++);
    grid_.setValue(QStringLiteral("ARP_NO"), item.value(QStringLiteral("ARP_NO")));
    // The zeros go in before fillFromItem(), which subtracts them. It is called as not approved,
    // because a fresh row has no share in the item's received amount.
    grid_.setValue(QStringLiteral("AMTN_CLS"), dec(Decimal(0)));
    grid_.setValue(QStringLiteral("AMT_CLS"), dec(Decimal(0)));
    fillFromItem(item, false);
    grid_.post();
}

void WriteOffGrid::RejectDuplicateGridItem() {
    const int idx = grid_.fieldIndex(QStringLiteral("ARP_NO"));
    const QString arpNo = grid_.value(idx).toString().trimmed();
    const int cur = grid_.recNo();
    // Reads the other rows by index, so the cursor stays on the row being edited. Numbers are
    // compared trimmed.
    for (int i = 0; i < grid_.recordCount(); ++i) {
        if (i != cur && grid_.rowValue(i, idx).toString().trimmed() == arpNo) {
            // Takes the typed number back before Abort() leaves the method; otherwise the
            // duplicate would remain in the row.
            grid_.cancel();
            Abort();
        }
    }
}

bool WriteOffGrid::AcceptOpenItem(const QString& bilId, const QString& bilNo, const QDate& payDate) {
    const QDate billDate = head_.fieldByName(QStringLiteral("RP_DD")).asDate();
    // Without LessPay an item is refused when its PAY_DD lies after the bill date; the same day is
    // accepted. If either date is missing, the test is passed.
    if (!options_.LessPay && payDate.isValid() && billDate.isValid() && payDate > billDate) return false;
    // With QenSource "1" the item is traced from its bill in MF_PSS to the order in MF_POS.
    if (options_.QenSource.trimmed() == u"1" && !bilId.trimmed().isEmpty()) {
        const QVariantList bill = Database::firstRow(
            ctx_.orvData(), Sql(QStringLiteral("SELECT OS_ID, OS_NO FROM MF_PSS WHERE PS_ID = ? AND PS_NO = ?"), {bilId, bilNo}));
        if (!bill.isEmpty() && !bill.at(0).toString().trimmed().isEmpty()) {
            const QVariantList order = Database::firstRow(
                ctx_.orvData(),
                Sql(QStringLiteral("SELECT CLS_ID FROM MF_POS WHERE OS_ID = ? AND OS_NO = ?"), {bill.at(0), bill.at(1)}));
            // Once an order is found, its CLS_ID alone decides. An item with no bill, a bill
            // naming no order, or an order that does not exist falls through and is accepted.
            if (!order.isEmpty()) return order.at(0).toString().trimmed() == kT;
        }
    }
    return true;
}

// ---- loading

bool WriteOffGrid::BillCurrencyModeOf(CompanyContext& ctx, const DataSet& head) {
    // Both conditions must hold: a currency in the head and ID2_TAX "T" on the customer. The empty
    // currency is tested first and saves the query.
    if (text(head, "CUR_ID").trimmed().isEmpty()) return false;
    return Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT ID2_TAX FROM CUST WHERE CUS_NO = ?"),
                                               {text(head, "CUS_NO")}))
               .toString()
               .trimmed() == kT;
}

// Stored lines go in first with their write-off amounts; LoadOpenItems() then adds the items not
// listed yet with amounts of 0. In the other order a stored amount would be lost behind an empty
// row of the same item.
void WriteOffGrid::LoadWriteOffGrid(const QString& customer, DataSet* storedLines) {
    {
        // The inner block ends before the totals are recalculated, so the former row, the controls
        // and the gridLoading flag are restored by then.
        RowKeeper keep(grid_);
        FlagScope loading(state.gridLoading, true);
        if (grid_.isEditing()) grid_.cancel();
        grid_.emptyTable();
        nextItm2_ = 1;
        holdsStored_ = false;
        decideBillCurrencyMode();
        if (disabled()) storedLines = nullptr;
        // A filled CHK_MAN means that the items' received amounts already include the bill's
        // lines; fillFromItem() depends on this.
        const bool approved = !text(head_, "CHK_MAN").trimmed().isEmpty();
        if (storedLines && storedLines->isOpen()) {
            const bool subs = includeSubs();
            forEachRow(*storedLines, [&](DataSet& line) {
                const QString arpNo = text(line, "ARP_NO");
                // Leaves out stored lines whose item does not fit the customer given, for example
                // after the customer in the head was changed. Closed items are still taken, since
                // the bill's own write-off may have closed them.
                if (!IsOpenItemOfParty(arpNo, customer, true, false, subs)) return;
                FlagScope unlock(itemsLocked_, false);
                grid_.append();
                grid_.setValue(QStringLiteral("RP_ID"), side_);
                grid_.setValue(QStringLiteral("ITM"), 1);
                grid_.setValue(QStringLiteral("ITM2"), nextItm2_++);
                grid_.setValue(QStringLiteral("ARP_NO"), arpNo);
                grid_.setValue(QStringLiteral("CUR_ID"), line.value(QStringLiteral("CUR_ID")));
                // Must be in the row before FillGridRowFromOpenItem(), which calculates the open
                // rest from both amounts.
                grid_.setValue(QStringLiteral("AMT_CLS"), dec(amount(line, "AMT_CLS")));
                grid_.setValue(QStringLiteral("AMTN_CLS"), dec(amount(line, "AMTN_CLS")));
                FillGridRowFromOpenItem(arpNo, approved);
                grid_.post();
            });
        }
        if (!disabled()) {
            LoadOpenItems(customer);
            // Runs last because it fills AMTN_UNSH on the rows that are in the grid at that
            // moment.
            LoadUnapprovedWriteOffs(text(head_, "USR"));
        }
    }
    RecalcWriteOffTotals();
    // Looked up just for a head being inserted. The sum is in the currency chosen by the mode
    // decided above, so this cannot move ahead of the loading.
    maxIrp_ = head_.state() == DataSetState::Insert ? AvailableAdvances() : Decimal(0);
    state.filterApplied = false;
    if (!grid_.isEmpty()) grid_.first();
}

void WriteOffGrid::LoadOpenItems(const QString& customer) {
    FlagScope loading(state.gridLoading, true);
    // May replace the head's currency by the customer's. If both are the same, the head is not
    // touched and keeps its current rate.
    if (state.currencyDefaultAllowed) {
        const QString cur =
            Database::scalar(ctx_.orvData(), Sql(QStringLiteral("SELECT CUR FROM CUST WHERE CUS_NO = ?"), {customer}))
                .toString()
                .trimmed();
        if (cur != text(head_, "CUR_ID").trimmed()) {
            // Reset first, so that an empty currency or one missing from CUR_ID leaves the head
            // without a currency and with rate 1, not with the previous customer's values.
            head_.setValue(QStringLiteral("CUR_ID"), QVariant());
            head_.setValue(QStringLiteral("EXC_RTO"), dec(Decimal(1)));
            const bool known = !cur.isEmpty() && !Database::scalar(ctx_.orvData(),
                                                                   Sql(QStringLiteral("SELECT 1 FROM CUR_ID WHERE CUR_ID = ?"), {cur}))
                                                         .isNull();
            if (known) {
                head_.setValue(QStringLiteral("CUR_ID"), cur);
                const auto rate = GetExchangeRate(ctx_, cur, billId(), head_.fieldByName(QStringLiteral("RP_DD")).asDate());
                // A currency without a rate for the bill date counts as 1.
                head_.setValue(QStringLiteral("EXC_RTO"), dec(rate.value_or(Decimal(1))));
            }
            // The mode depends on the head's currency and must be decided again before the query
            // below, which filters by currency when the mode is on.
            decideBillCurrencyMode();
            if (onHeadCurrencyChanged) onHeadCurrencyChanged();
        }
    }

    Sql sql = Sql(QStringLiteral("SELECT * FROM MF_ARP WHERE ")) + ItemLookupCondition(customer);
    const QString batch = text(head_, "BAT_NO").trimmed();
    if (!batch.isEmpty())
        sql.add(QStringLiteral(" AND ((BAT_NO = ?) OR (BAT_NO LIKE ? ESCAPE '!'))"), {batch, likeLiteral(batch) + "_%"});
    if (state.billCurrencyMode) sql.add(QStringLiteral(" AND (CUR_ID = ?)"), {text(head_, "CUR_ID").trimmed()});
    sql.add(QStringLiteral(" AND ((ISMULTCUS <> 'T') OR ISMULTCUS IS NULL)"));
    const QString dep = text(head_, "DEP").trimmed();
    if (options_.FilterByDep && !dep.isEmpty()) {
        // IncludeDep also lets in items without a department; the exact match in the other branch
        // leaves them out.
        if (options_.IncludeDep)
            sql += Sql(QStringLiteral(" AND (")) + AddDeptCondition(ctx_, QStringLiteral("DEP"), dep) +
                   Sql(QStringLiteral(" OR DEP IS NULL OR DEP = '')"));
        else
            sql.add(QStringLiteral(" AND (DEP = ?)"), {dep});
    }
    sql.add(QStringLiteral(" ORDER BY ") + sortOrder(options_.SortFld));

    const int arpIdx = grid_.fieldIndex(QStringLiteral("ARP_NO"));
    QSet<QString> listed;
    // Items already in the grid are remembered, so a stored line does not get a second row for the
    // same item.
    for (int i = 0; i < grid_.recordCount(); ++i) listed.insert(grid_.rowValue(i, arpIdx).toString());
    MQuery q(ctx_.orvDataName());
    q.setSql(sql);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString arpNo = text(q, "ARP_NO");
        if (listed.contains(arpNo)) continue;
        // Comes after the duplicate test because it can run up to two queries per item.
        if (!AcceptOpenItem(text(q, "BIL_ID"), text(q, "BIL_NO"), q.fieldByName(QStringLiteral("PAY_DD")).asDate()))
            continue;
        appendItemRow(q);
        listed.insert(arpNo);
    }
}

// Replaces the grid's rows by the accepted items of the filter. Each row starts again with
// write-off amounts of 0, so amounts entered before are gone. The currency mode is taken as it
// stands.
void WriteOffGrid::LoadFilterResult(DataSet& items) {
    if (disabled()) return;
    {
        RowKeeper keep(grid_);
        FlagScope loading(state.gridLoading, true);
        if (grid_.isEditing()) grid_.cancel();
        grid_.emptyTable();
        nextItm2_ = 1;
        // Keeps the next totals from treating the new rows as stored lines and refreshing them.
        holdsStored_ = false;
        QSet<QString> listed;
        forEachRow(items, [&](DataSet& item) {
            const QString arpNo = text(item, "ARP_NO");
            if (listed.contains(arpNo)) return;
            if (!AcceptOpenItem(text(item, "BIL_ID"), text(item, "BIL_NO"),
                                item.fieldByName(QStringLiteral("PAY_DD")).asDate()))
                return;
            appendItemRow(item);
            listed.insert(arpNo);
        });
    }
    state.filterApplied = true;
    if (!grid_.isEmpty()) grid_.first();
    requestTotals();
}

void WriteOffGrid::ShowBillLines(DataSet& storedLines) {
    {
        RowKeeper keep(grid_);
        FlagScope loading(state.gridLoading, true);
        if (grid_.isEditing()) grid_.cancel();
        grid_.emptyTable();
        nextItm2_ = 1;
        forEachRow(storedLines, [&](DataSet& line) {
            grid_.append();
            grid_.copyFieldsFrom(line);
            const int itm2 = grid_.fieldByName(QStringLiteral("ITM2")).isNull() ? 0 : grid_.asInteger(QStringLiteral("ITM2"));
            // Continues above the highest number present: stored ITM2 values 1 and 4 make the next
            // one 5. A missing number counts as 0.
            nextItm2_ = std::max(nextItm2_, itm2 + 1);
            grid_.post();
        });
        holdsStored_ = true;
        // The stored lines do not yet have their items' amounts. RecalcWriteOffTotals() fetches
        // them on its next run; if totals are suppressed at that time, the flag stays set and the
        // fetch waits.
        refreshStored_ = true;
        decideBillCurrencyMode();
    }
    if (!grid_.isEmpty()) grid_.first();
    RecalcWriteOffTotals();
}

void WriteOffGrid::LoadUnapprovedWriteOffs(const QString& maker) {
    if (!options_.IsLoadAmtn_UnSH) return;
    // inOpenItems() counts a bill without an approval flow as posted at once, so in that case
    // there is nothing waiting to be shown.
    if (GetApprovalFlow(ctx_, billId(), maker).isEmpty()) return;
    const Sql sum(QStringLiteral("SELECT ") + ctx_.dialect().sum(QStringLiteral("A.AMTN_CLS")) +
                  QStringLiteral(" FROM TC_QEN A, TF_QEN B WHERE (A.RP_ID = ?) AND (A.RP_ID = B.RP_ID) AND "
                                 "(A.RP_NO = B.RP_NO) AND (A.ITM = B.ITM) AND (A.ARP_NO = ?) AND "
                                 "((B.CHK_MAN = '') OR (B.CHK_MAN IS NULL))"));
    RowKeeper keep(grid_);
    FlagScope unlock(itemsLocked_, false);
    forEachRow(grid_, [&](DataSet& row) {
        Sql s = sum;
        // The statement text is shared by the rows; each copy gets its own values in the order of
        // the two marks, side and then item number.
        s.values = {side_, text(row, "ARP_NO")};
        row.setValue(QStringLiteral("AMTN_UNSH"), dec(Decimal::fromStored(Database::scalar(ctx_.orvData(), s))));
        row.post();
    });
}

// ---- hand entry

bool WriteOffGrid::GridCellExit(const QString& field, bool choiceShown) {
    // The field handlers set this flag, so leaving an unchanged cell does nothing. It is cleared
    // before the checks below, which may abort; leaving the cell again without a further change
    // then does not repeat them.
    if (!state.gridEdited) return false;
    state.gridEdited = false;
    const QString f = field.trimmed().toUpper();
    if (f == u"ARP_NO") {
        if (!grid_.isEditing()) return false;
        const QString arpNo = text(grid_, "ARP_NO");
        // Hand entry demands an item that is still open, unlike the loading of stored lines.
        if (!IsOpenItemOfParty(arpNo, text(head_, "CUS_NO"), true, true, includeSubs(), text(grid_, "CUS_NO")))
            Abort();
        // Stands before the fill, so a rejected row does not first take over the amounts of the
        // item.
        RejectDuplicateGridItem();
        FillGridRowFromOpenItem(arpNo, !text(head_, "CHK_MAN").trimmed().isEmpty());
        // A row started by hand has no RP_ID yet and gets its keys here; a row whose item number
        // was merely replaced keeps its ITM2.
        if (grid_.fieldByName(QStringLiteral("RP_ID")).isNull()) {
            grid_.setValue(QStringLiteral("RP_ID"), side_);
            grid_.setValue(QStringLiteral("ITM"), 1);
            grid_.setValue(QStringLiteral("ITM2"), nextItm2_++);
        }
        requestTotals();
        return false;
    }
    if ((f == u"AMTN_CLS" || f == u"AMT_CLS") && choiceShown) {
        RecalcWriteOffTotals();
        return true;
    }
    return false;
}

// ---- totals

WriteOffTotals WriteOffGrid::RecalcWriteOffTotals() {
    // While suppressed, callers get the totals of the last full run.
    if (state.totalsSuppressed) return totals_;
    if (grid_.isEditing()) grid_.post();
    const bool bcm = state.billCurrencyMode;
    {
        RowKeeper keep(grid_);
        // The shown lines take their items' amounts once: later refreshes would count the
        // clerk's new write-off as the stored one.
        if (holdsStored_ && refreshStored_) {
            // Cleared before the work, so the rows are refreshed at most once per ShowBillLines().
            refreshStored_ = false;
            const bool approved = !text(head_, "CHK_MAN").trimmed().isEmpty();
            forEachRow(grid_, [&](DataSet& row) {
                if (FillGridRowFromOpenItem(text(row, "ARP_NO"), approved)) row.post();
            });
            LoadUnapprovedWriteOffs(text(head_, "USR"));
        }
    }
    WriteOffTotals t;
    auto col = [&](const char* name) { return grid_.fieldIndex(QString::fromLatin1(name)); };
    const int iAmt = col(bcm ? "AMT" : "AMTN"), iCls = col(bcm ? "AMT_CLS" : "AMTN_CLS");
    const int iUncls = col(bcm ? "AMT_UNCLS" : "AMTN_UNCLS"), iOther = col(bcm ? "AMT_OTHERCLS" : "AMTN_OTHERCLS");
    const int iLocalCls = col("AMTN_CLS");
    auto at = [&](int row, int index) { return Decimal::fromVariant(grid_.rowValue(row, index)); };
    // One item of 1000 with 200 written off elsewhere and 300 here adds 1000 to items, 300 to
    // writtenOff, 800 to openBefore and 500 to stillOpen. localWrittenOff sums AMTN_CLS whatever
    // the mode and is therefore rounded to the local places.
    for (int i = 0; i < grid_.recordCount(); ++i) {
        t.items += at(i, iAmt);
        t.writtenOff += at(i, iCls);
        t.stillOpen += at(i, iUncls);
        t.openBefore += at(i, iAmt) - at(i, iOther);
        t.localWrittenOff += at(i, iLocalCls);
    }
    const int places = bcm ? curPlaces() : amtPlaces();
    t.items = t.items.round(places);
    t.writtenOff = t.writtenOff.round(places);
    t.stillOpen = t.stillOpen.round(places);
    t.openBefore = t.openBefore.round(places);
    t.localWrittenOff = t.localWrittenOff.round(amtPlaces());
    // The choice is open when one was already made, or when something is written off and more was
    // received than that: 1000 received against 900 written off. With nothing written off it stays
    // closed, however much was received.
    t.choiceEnabled = !text(head_, "CS_ID").trimmed().isEmpty() ||
                      (!t.writtenOff.isZero() && CompareFloat(ReceivedTotal(bcm), t.writtenOff, places) > 0);
    totals_ = t;
    return t;
}

Decimal WriteOffGrid::NotesTotal(bool billCurrency) const {
    Decimal sum;
    for (int i = 1; i <= 5; ++i)
        sum += head_.asDecimal((billCurrency ? QStringLiteral("AMT_CHK%1") : QStringLiteral("AMTN_CHK%1")).arg(i));
    return sum;
}

Decimal WriteOffGrid::OtherAccountsTotal(bool onlyOverReceipt, bool billCurrency) const {
    // Edited lines in memory take precedence over the stored ones, which are out of date until the
    // save.
    if (state.otherLinesEdited && otherLines && otherLines->isOpen()) {
        const int iAmount = otherLines->fieldIndex(billCurrency ? QStringLiteral("AMT") : QStringLiteral("AMTN"));
        const int iYs = otherLines->fieldIndex(QStringLiteral("YS_ID"));
        Decimal sum;
        for (int i = 0; i < otherLines->recordCount(); ++i) {
            // Without a YS_ID column no line can qualify as over-receipt, so the sum stays 0.
            if (onlyOverReceipt && (iYs < 0 || otherLines->rowValue(i, iYs).toString().trimmed() != kT)) continue;
            sum += Decimal::fromVariant(otherLines->rowValue(i, iAmount));
        }
        return sum;
    }
    const QString rpNo = text(head_, "RP_NO").trimmed();
    // A bill without a number cannot have stored lines yet.
    if (rpNo.isEmpty() || state.noStoredOtherLines) return Decimal(0);
    const Dialect d = ctx_.dialect();
    Sql sql(QStringLiteral("SELECT ") + d.sum(QStringLiteral("AMTN")) + QStringLiteral(", ") + d.sum(QStringLiteral("AMT")) +
                QStringLiteral(" FROM TF_QEN3 WHERE (RP_ID = ?) AND (RP_NO = ?) AND (ITM = 1)"),
            {side_, rpNo});
    if (onlyOverReceipt) sql.add(QStringLiteral(" AND (YS_ID = 'T')"));
    const QVariantList row = Database::firstRow(ctx_.orvData(), sql);
    const Decimal amtn = row.isEmpty() ? Decimal(0) : Decimal::fromStored(row.at(0));
    const Decimal amt = row.isEmpty() ? Decimal(0) : Decimal::fromStored(row.at(1));
    if (billCurrency) return amt;
    // The stored local amounts belong to the previous rate. After a rate change they are derived
    // again from the currency total: 100 at a new rate of 7.2 gives 720. The sum is rounded once,
    // not line by line.
    if (state.rateEdited && head_.isEditing()) return (amt * headRate()).round(amtPlaces());
    return amtn;
}

// Adds the same six parts in either currency. Other-account lines count with their sign, so the
// negative line of MakeOverReceiptLine(), once it is among them, lowers the total to what is
// written off.
Decimal WriteOffGrid::ReceivedTotal(bool billCurrency) const {
    if (billCurrency)
        return amount(head_, "AMT_BC") + NotesTotal(true) + amount(head_, "AMT_BB") + OtherAccountsTotal(false, true) +
               amount(head_, "AMT_ARP") + amount(head_, "AMT_IRP");
    return amount(head_, "AMTN_BC") + NotesTotal(false) + amount(head_, "AMTN_BB") + OtherAccountsTotal(false, false) +
           amount(head_, "AMTN_ARP") + amount(head_, "AMTN_IRP");
}

// Sums what is left of the advances: own funds plus other-account lines less the part already
// used. An advance with funds of 500, lines of -50 and 200 used contributes 250.
Decimal WriteOffGrid::AvailableAdvances() const {
    const QString customer = text(head_, "CUS_NO").trimmed();
    if (customer.isEmpty()) return Decimal(0);
    const bool bc = state.billCurrencyMode;
    const QString p = bc ? QStringLiteral("AMT_") : QStringLiteral("AMTN_");
    const Dialect d = ctx_.dialect();
    QString funds;
    for (const char* f : {"BC", "BB", "LC", "DISCNT", "LOS", "TRN_CHK", "CHK1", "CHK2", "CHK3", "CHK4", "CHK5"}) {
        // A single NULL would make the whole SQL sum NULL, hence the COALESCE around each fund.
        const QString fund = QStringLiteral("COALESCE(H.%1%2, 0)").arg(p, QString::fromLatin1(f));
        funds = funds.isEmpty() ? fund : d.plus(funds, fund);
    }
    const QString lines = QStringLiteral("(SELECT %1 FROM TF_QEN3 L WHERE L.RP_ID = H.RP_ID AND L.RP_NO = H.RP_NO AND "
                                         "L.ITM = H.ITM)")
                              .arg(d.sum(bc ? QStringLiteral("L.AMT") : QStringLiteral("L.AMTN")));
    Sql sql(QStringLiteral("SELECT %1 AS FUNDS, %2 AS LINES, COALESCE(H.%3CLS, 0) AS USED FROM TF_QEN H WHERE "
                           "(H.RP_ID = ?) AND (H.IRP_ID = 'T') AND (NOT (H.CLS_ID = 'T') OR H.CLS_ID IS NULL) AND "
                           "NOT EXISTS (SELECT 1 FROM MF_QEN M WHERE M.RP_ID = H.RP_ID AND M.RP_NO = H.RP_NO AND "
                           "M.ISMULTCUS = 'T')")
                .arg(funds, lines, p),
            {side_});
    // The same set of parties as in ItemLookupCondition(), so advances of subordinates count
    // exactly when their items are offered too.
    const QStringList parties = partyAndSubordinates(customer, includeSubs());
    sql.add(QStringLiteral(" AND (H.CUS_NO IN (%1))").arg(QStringList(parties.size(), QStringLiteral("?")).join(u',')));
    for (const QString& c : parties) sql.bind(c);
    Decimal sum;
    QSqlQuery q = Database::exec(ctx_.orvData(), sql);
    while (q.next())
        sum += Decimal::fromStored(q.value(0)) + Decimal::fromStored(q.value(1)) - Decimal::fromStored(q.value(2));
    return sum;
}

// ---- distribution

bool WriteOffGrid::NeedsCurrencyQuestion() {
    if (!options_.DiffCur) return false;
    // A missing currency counts as a difference too: one row without a currency under a head that
    // has one is enough.
    const QString headCur = text(head_, "CUR_ID").trimmed();
    const int idx = grid_.fieldIndex(QStringLiteral("CUR_ID"));
    for (int i = 0; i < grid_.recordCount(); ++i)
        if (grid_.rowValue(i, idx).toString().trimmed() != headCur) return true;
    return false;
}

// Spreads the received total over the rows from top to bottom until it is used up, replacing
// earlier write-off amounts. With 1000 received and open rests of 600, 300 and 400 the rows get
// 600, 300 and 100.
void WriteOffGrid::DistributeReceipt(bool convertCurrencies) {
    if (disabled()) return;
    if (grid_.isEditing()) grid_.post();
    {
        RowKeeper keep(grid_);
        // Each row would otherwise request new totals on each write; one request follows after the
        // block.
        FlagScope suppressed(state.totalsSuppressed, true);
        FlagScope convert(state.convertCurrencies, convertCurrencies);
        const bool bcm = state.billCurrencyMode, back = options_.IsBackAmtn;
        const int p = amtPlaces(), fp = curPlaces();
        const Decimal R = headRate();
        const QString headCur = text(head_, "CUR_ID").trimmed();

        // An amount of the row in the head's currency.
        auto inHeadCurrency = [&](const DataSet& row, const Decimal& amt, const Decimal& amtn) {
            // With a head rate of 8, a row of 100 at rate 4 becomes 50. A row without a currency
            // or rate starts from its local amount: 400 / 8 is 50 as well. R cannot be 0, as
            // headRate() turns that into 1.
            const QString cur = text(row, "CUR_ID").trimmed();
            const Decimal rate = amount(row, "EXC_RTO");
            if (cur == headCur) return amt;
            if (!cur.isEmpty() && !rate.isZero()) return (amt * rate / R).round(fp);
            return (amtn / R).round(fp);
        };

        Decimal nLocal, nBill;
        // With IsBackAmtn, negative items enlarge the budget before the first row is served. With
        // nothing written off elsewhere, 1000 received and an item of -200 make a budget of 1200:
        // the other rows can take 1200, and with the -200 the sum is again the 1000 received.
        if (back)
            forEachRow(grid_, [&](DataSet& row) {
                const Decimal amtn = amount(row, "AMTN");
                if (!amtn.isNegative()) return;
                nLocal += amtn;
                nBill += inHeadCurrency(row, amount(row, "AMT"), amtn);
            });
        // A second budget in the head's currency, used when the amounts are kept locally but the
        // head has a currency. In other cases it stays 0, so positive rows get no share from it.
        Decimal billBudget;
        if (!bcm && !headCur.isEmpty()) {
            billBudget = ReceivedTotal(true);
            if (nBill.isNegative()) billBudget -= nBill;
        }
        Decimal budget = ReceivedTotal(bcm);
        const Decimal n = bcm ? nBill : nLocal;
        if (n.isNegative()) budget -= n;

        // The part of the budget a row takes; a budget equal to the open amount leaves 0. A budget
        // below 0 (the bill's other lines take more than it received) gives no row anything: the
        // row would be written off by a negative amount.
        auto take = [](Decimal& v, Decimal& fromBudget, int places) {
            const int c = CompareFloat(fromBudget, v, places);
            if (c > 0) {
                // A negative row is taken whole and does not change the budget, since its amount
                // was added before the loop.
                if (v.sign() > 0) fromBudget -= v;
            } else if (c == 0) {
                fromBudget = Decimal(0);
            } else {
                v = fromBudget.isNegative() ? Decimal(0) : fromBudget;
                fromBudget = Decimal(0);
            }
        };

        forEachRow(grid_, [&](DataSet& row) {
            const QString cur = text(row, "CUR_ID").trimmed();
            const Decimal rowRate = amount(row, "EXC_RTO");
            const Decimal amt = amount(row, "AMT"), amtOther = amount(row, "AMT_OTHERCLS");
            const Decimal amtn = amount(row, "AMTN"), amtnOther = amount(row, "AMTN_OTHERCLS");
            // The row's open rest in the currency of the mode; g is the same rest in the head's
            // currency for the second budget.
            Decimal e = bcm ? amt - amtOther : amtn - amtnOther;
            Decimal g = inHeadCurrency(row, amt - amtOther, amtn - amtnOther);
            // Without IsBackAmtn a negative rest is not written off at all.
            if (!back) {
                if (e.isNegative()) e = Decimal(0);
                if (g.isNegative()) g = Decimal(0);
            }
            take(e, budget, bcm ? fp : p);
            take(g, billBudget, fp);

            if (!bcm) {
                // The local amount goes in first and AMT_CLS is cleared quietly; through the
                // normal handler the 0 would be converted and wipe out the amount just written.
                setClsQuiet(QStringLiteral("AMTN_CLS"), e);
                setClsQuiet(QStringLiteral("AMT_CLS"), Decimal(0));
            } else {
                row.setValue(QStringLiteral("AMTN_CLS"), dec((rateOrOne(rowRate) * e).round(p)));
                // Unless convertCurrencies is set, this runs the handler, which derives AMTN_CLS
                // again and gives a fully settled row its exact local rest.
                row.setValue(QStringLiteral("AMT_CLS"), dec(e));
            }
            if (state.convertCurrencies && cur != headCur) {
                // Rows in another currency than the head get their own amount: a local 700 at rate
                // 7 is 100.
                row.setValue(QStringLiteral("AMT_CLS"), dec(rowRate.isZero() ? e : (e / rowRate).round(fp)));
                // If the local amount settles the item, the currency amount takes the whole rest
                // too, so no rounding difference stays open. An item without a currency amount
                // gets 0.
                if (CompareFloat(amount(row, "AMTN_CLS") + amtnOther, amtn, p) == 0)
                    row.setValue(QStringLiteral("AMT_CLS"), dec(amt - amtOther));
                else if (amt.isZero())
                    row.setValue(QStringLiteral("AMT_CLS"), dec(Decimal(0)));
            }
            // A row in the head's currency whose AMT_CLS is still 0 takes its share of the second
            // budget.
            if (!headCur.isEmpty() && cur == headCur && amount(row, "AMT_CLS").isZero() && !g.isZero())
                setClsQuiet(QStringLiteral("AMT_CLS"), g);
            row.post();
        });
    }
    requestTotals();
}

// ---- save

void WriteOffGrid::PackWriteOffGrid(bool keepZeroItems) {
    if (grid_.isEditing()) grid_.post();
    RowKeeper keep(grid_);
    const int p = amtPlaces();
    const bool events = grid_.rowEvents;
    grid_.rowEvents = false;
    // Runs from the end because removing a row moves the later ones up.
    for (int i = grid_.recordCount() - 1; i >= 0; --i) {
        grid_.setRecNo(i);
        // Judged after rounding: with 2 places, an amount of 0.004 counts as no write-off.
        const bool writesOff = !amount(grid_, "AMTN_CLS").round(p).isZero();
        // On request, items whose own amount is 0 stay even though they write nothing off.
        const bool zeroItem = keepZeroItems && amount(grid_, "AMTN").round(p).isZero();
        if (!writesOff && !zeroItem) grid_.remove();
    }
    grid_.rowEvents = events;
}

std::optional<OverReceiptLine> WriteOffGrid::MakeOverReceiptLine(const CompanyContext& ctx, const QString& side,
                                                                 const QString& rpNo, const QString& choice,
                                                                 const Decimal& received, const Decimal& writtenOff,
                                                                 const QString& curId, const Decimal& rate,
                                                                 bool billCurrencyMode, const ReceiptOptions& options) {
    const int p = ctx.record.AmtPoint, fp = ctx.record.ForeignAmtPoint;
    const bool inBill = billCurrencyMode && !curId.trimmed().isEmpty();
    // Rounded before the sign is tested, so a difference below the smallest unit makes no line.
    const Decimal d = (received - writtenOff).round(inBill ? fp : p);
    if (d.sign() <= 0) return std::nullopt;
    OverReceiptLine line;
    const QString c = choice.trimmed();
    if (c == u"1")
        line.accNo = options.Accn_YS;
    else if (c == u"2")
        line.accNo = options.Accn_ZS;
    else if (c == u"3")
        line.accNo = options.Accn_QT;
    else
        return std::nullopt;
    // The line carries the surplus as a negative amount. In currency mode, 1000 received against
    // 900 at rate 7 gives amt -100 and amtn -700; with local amounts, a surplus of 700 gives amtn
    // -700 and amt -100. Without a currency just amtn is set.
    line.rpId = side;
    line.rpNo = rpNo;
    const Decimal r = rateOrOne(rate);
    if (curId.trimmed().isEmpty()) {
        line.amtn = -d;
    } else if (billCurrencyMode) {
        line.amt = -d;
        line.amtn = (-d * r).round(p);
    } else {
        line.amtn = -d;
        line.amt = (-d / r).round(fp);
    }
    return line;
}

std::optional<OverReceiptLine> WriteOffGrid::OverReceiptChoiceLine(const QString& choice) {
    const bool bcm = state.billCurrencyMode;
    // The written-off part comes from the last RecalcWriteOffTotals(), while the received part is
    // read afresh from the head. The totals must therefore be up to date before this is called.
    return MakeOverReceiptLine(ctx_, side_, text(head_, "RP_NO"), choice, ReceivedTotal(bcm), totals_.writtenOff,
                               text(head_, "CUR_ID"), amount(head_, "EXC_RTO"), bcm, options_);
}

namespace {
bool inOpenItems(CompanyContext& ctx, const QString& side, const QString& maker, std::optional<bool> posted) {
    // A state passed by the caller wins; without one, a bill counts as posted when its maker has
    // no approval flow.
    return posted.has_value() ? *posted : GetApprovalFlow(ctx, BillIdOfSide(side), maker).isEmpty();
}
}  // namespace

void WriteOffGrid::PostWriteOffToOpenItems(CompanyContext& ctx, const QString& side, const QString& salesman,
                                           const QString& maker, bool editing, DataSet* oldLines, DataSet& lines,
                                           const QDate& billDate, std::optional<bool> oldPosted,
                                           std::optional<bool> posted) {
    // Date and salesman are written to the lines even when the bill does not move the items yet.
    forEachRow(lines, [&](DataSet& line) {
        line.setValue(QStringLiteral("RP_DD"), billDate);
        line.setValue(QStringLiteral("SAL_NO"), salesman);
        line.post();
    });
    // The old lines come off before the new ones go on: an item changed from 300 to 500 ends up
    // moved by 200. This has to precede the test below, because the old lines may have reached the
    // items while the new ones still wait for approval.
    if (editing && oldLines) ReverseWriteOffFromOpenItems(ctx, side, *oldLines, maker, oldPosted);
    if (!inOpenItems(ctx, side, maker, posted)) return;
    QList<Sql> moves;
    QStringList items;
    forEachRow(lines, [&](DataSet& line) {
        // Trimmed, so that moveAll() recognises the same item also when one number has trailing
        // blanks.
        items << text(line, "ARP_NO").trimmed();
        moves << ItemReceivedMove(ctx, side, text(line, "ARP_OPN_ID").trimmed(), text(line, "ARP_NO"),
                                  amount(line, "AMTN_CLS"), amount(line, "AMT_CLS"), false);
    });
    moveAll(ctx, moves, items);
}

void WriteOffGrid::ReverseWriteOffFromOpenItems(CompanyContext& ctx, const QString& side, DataSet& lines,
                                                const QString& maker, std::optional<bool> posted) {
    // Lines that did not reach the items have nothing to take back; reversing them anyway would
    // lower the received amounts by sums that were not added.
    if (!inOpenItems(ctx, side, maker, posted)) return;
    QList<Sql> moves;
    QStringList items;
    forEachRow(lines, [&](DataSet& line) {
        items << text(line, "ARP_NO").trimmed();
        // The mirror image of the move in PostWriteOffToOpenItems(), with both amounts negated. A
        // change to the item, flag or amounts used there has to be made here too, or a reversal no
        // longer restores the item.
        moves << ItemReceivedMove(ctx, side, text(line, "ARP_OPN_ID").trimmed(), text(line, "ARP_NO"),
                                  -amount(line, "AMTN_CLS"), -amount(line, "AMT_CLS"), true);
    });
    moveAll(ctx, moves, items);
}

}  // namespace qen
