/*
 * Lets one line of a receipt or payment use up other documents, either advance lines (TF_QEN) or
 * open items (MF_ARP), and keeps the used amounts of those documents in step. PickedKind selects
 * tables, key fields and rules; the free functions at the top hide that choice from the rest. In
 * the dialog, setup() loads the stored rows into chosen_, showGrid() or takeCandidates() fills
 * grid_, and confirm() checks grid_ and writes it back to chosen_ and the head. At save,
 * SavePickedLines() locks the documents, trims chosen_ to what is still free, gives back the old
 * rows and books the new ones. A refund's amounts are negative in grid_ and chosen_ but positive
 * in the tables.
 */
#include "receipts/PickedLines.h"

#include <QScopeGuard>
#include <algorithm>

#include "Calendar.h"
#include "Database.h"
#include "Language.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "common/BillChecks.h"
#include "posting/OpenItems.h"
#include "posting/Takes.h"
#include "receipts/CandidateList.h"
#include "receipts/ReceiptTypes.h"

namespace qen {

namespace {

// Suffixes of the funds columns of TF_QEN. Each stands for a pair, AMTN_ plus the suffix in local
// currency and AMT_ plus the suffix in the bill's; readAdvance() adds them up.
const char* const kFundsFields[] = {"BC", "BB", "LC", "DISCNT", "LOS", "TRN_CHK", "CHK1", "CHK2", "CHK3", "CHK4", "CHK5"};

QString text(CompanyContext& ctx, int n) { return LoadFormResourceStr(ctx, QStringLiteral("QENAA"), n); }

// The query comes back already open and belongs to the caller.
std::unique_ptr<MQuery> query(CompanyContext& ctx, const Sql& sql) {
    auto q = std::make_unique<MQuery>(ctx.orvDataName());
    q->setSql(sql);
    q->open();
    return q;
}

void run(CompanyContext& ctx, const Sql& sql) { Database::exec(ctx.orvData(), sql); }


bool isAdvance(PickedKind k) { return k == PickedKind::Advance; }
// The table of the bill's rows, the field naming the document and the one naming its line.
QString linesTable(PickedKind k) { return isAdvance(k) ? QStringLiteral("TF_QEN1") : QStringLiteral("TF_QEN2"); }
// For an advance this is the number of the advance bill, for an offset the number of the open
// item.
QString keyOf(PickedKind k) { return isAdvance(k) ? QStringLiteral("IRP_NO") : QStringLiteral("ARP_NO"); }
// The second part of the document key as the bill's rows store it. Only the advance has two names
// for it: IRPITM in TF_QEN1, ITM in the grid and in chosen_, so code that moves rows between them
// must use the matching function.
QString storedSubOf(PickedKind k) { return isAdvance(k) ? QStringLiteral("IRPITM") : QStringLiteral("OPN_ID"); }
QString subOf(PickedKind k) { return isAdvance(k) ? QStringLiteral("ITM") : QStringLiteral("OPN_ID"); }
// The side of the documents of rows stored under rpId.
QString docSideOfRows(PickedKind k, const QString& rpId) { return isAdvance(k) ? rpId : OppositeSide(rpId); }

// The document a line is picked from: an advance bill's line (TF_QEN) with its funds total and
// used part, or an open item (MF_ARP) with its amount and received amount, in both currencies.
struct Doc {
    // False in the default Doc, which the readers return when there is no such document; its texts
    // are empty then, so test this before relying on the rest.
    bool found = false;
    QString cusNo, irpId, rem, bilId, bilNo, opnId, salNo, dep, curId, multi;
    QDateTime dd;
    Decimal rate, totalN, totalF, usedN, usedF;
    // cm stands for the bill-currency mode throughout: true picks the F amounts, false the N
    // amounts in local currency.
    Decimal total(bool cm) const { return cm ? totalF : totalN; }
    Decimal used(bool cm) const { return cm ? usedF : usedN; }
};

// A document as its query gives it: the columns the query has, the date under DD and the amounts
// under TOTAL_N, TOTAL_F, USED_N and USED_F.
Doc docOf(DataSet& q) {
    Doc d;
    d.found = true;
    // Maps columns to members. A column the query lacks leaves its member at the default, which
    // lets one function serve both the advance and the item query.
    static const std::pair<const char*, QString Doc::*> texts[] = {
        {"CUS_NO", &Doc::cusNo}, {"IRP_ID", &Doc::irpId}, {"REM", &Doc::rem},    {"BIL_ID", &Doc::bilId},
        {"BIL_NO", &Doc::bilNo}, {"OPN_ID", &Doc::opnId}, {"SAL_NO", &Doc::salNo}, {"DEP", &Doc::dep},
        {"CUR_ID", &Doc::curId}, {"ISMULTCUS", &Doc::multi}};
    for (const auto& [column, member] : texts)
        if (q.fieldIndex(QLatin1String(column)) >= 0) d.*member = q.asString(QLatin1String(column));
    // Trimmed so that a currency made of blanks counts as none in the isEmpty() test of settle().
    d.curId = d.curId.trimmed();
    static const std::pair<const char*, Decimal Doc::*> amounts[] = {
        {"EXC_RTO", &Doc::rate}, {"TOTAL_N", &Doc::totalN}, {"TOTAL_F", &Doc::totalF}, {"USED_N", &Doc::usedN},
        {"USED_F", &Doc::usedF}};
    for (const auto& [column, member] : amounts)
        if (q.fieldIndex(QLatin1String(column)) >= 0) d.*member = q.asDecimal(QLatin1String(column));
    // Read without asking whether the column exists, so each query passed in has to name its date
    // DD.
    d.dd = q.asDateTime(QStringLiteral("DD"));
    return d;
}

Doc readAdvance(CompanyContext& ctx, const QString& side, const QString& rpNo, int itm) {
    // The used amounts are stored on the line itself; the total is not, and is summed below.
    QStringList cols{QStringLiteral("CUS_NO, IRP_ID, REM, RP_DD AS DD, EXC_RTO, AMTN_CLS AS USED_N, AMT_CLS AS USED_F")};
    for (const char* f : kFundsFields)
        cols << QStringLiteral("AMTN_") + QLatin1String(f) << QStringLiteral("AMT_") + QLatin1String(f);
    auto q = query(ctx, Sql(QStringLiteral("SELECT %1 FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?")
                                .arg(cols.join(u',')),
                            {side, rpNo, itm}));
    if (q->isEmpty()) return {};
    Doc a = docOf(*q);
    // With AMTN_BC 100, AMTN_LC 50 and sub-lines worth 25, totalN becomes 175. The sub-lines are
    // kept apart from the funds columns, so leaving them out would make the advance look smaller
    // than it is.
    for (const char* f : kFundsFields) {
        a.totalN += q->asDecimal(QStringLiteral("AMTN_") + QLatin1String(f));
        a.totalF += q->asDecimal(QStringLiteral("AMT_") + QLatin1String(f));
    }
    Decimal subN, subF;
    SumReceiptSubLines(ctx, side, rpNo, itm, subN, subF);
    a.totalN += subN;
    a.totalF += subF;
    return a;
}

// By side and number; with an OPN_ID the item of that kind, else the first one.
Doc readItem(CompanyContext& ctx, const QString& arpId, const QString& arpNo, const QString& opnId) {
    // A row without a number is answered as not found without a query. SavePickedLines() relies on
    // it to drop such rows.
    if (arpNo.trimmed().isEmpty()) return {};
    Sql s(QStringLiteral("SELECT OPN_ID, CUS_NO, SAL_NO, DEP, BIL_ID, BIL_NO, CUR_ID, ISMULTCUS, BIL_DD AS DD, EXC_RTO, "
                         "AMTN AS TOTAL_N, AMT AS TOTAL_F, AMTN_RCV AS USED_N, AMT_RCV AS USED_F FROM MF_ARP "
                         "WHERE ARP_ID = ? AND ARP_NO = ?"),
          {arpId, arpNo});
    if (!opnId.isEmpty()) s.add(QStringLiteral(" AND OPN_ID = ?"), {opnId});
    // The order makes "the first one" the same item on each call when no OPN_ID is given.
    s.add(QStringLiteral(" ORDER BY OPN_ID"));
    auto q = query(ctx, s);
    if (q->isEmpty()) return {};
    return docOf(*q);
}

// sub is read as a line number for an advance and as an OPN_ID for an item; keyField() and the sub
// field of the same kind supply the matching pair.
Doc readDoc(CompanyContext& ctx, PickedKind k, const QString& docSide, const QString& key, const QVariant& sub) {
    return isAdvance(k) ? readAdvance(ctx, docSide, key, sub.toInt()) : readItem(ctx, docSide, key, sub.toString());
}

// This bill's stored row for one document (as stored: positive also on a refund).
struct Use {
    Decimal n, f;
};
Use storedUse(CompanyContext& ctx, PickedKind k, const QString& side, const QString& rpNo, int itm, const QString& key) {
    Use u;
    // A bill without a number has no stored rows, so its own use is zero.
    if (rpNo.isEmpty()) return u;
    const QVariantList r = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT AMTN_CLS, AMT_CLS FROM %1 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ? "
                                          "AND %2 = ?")
                               .arg(linesTable(k), keyOf(k)),
                           {side, rpNo, itm, key}));
    if (r.isEmpty()) return u;
    u.n = Decimal::fromStored(r.value(0));
    u.f = Decimal::fromStored(r.value(1));
    return u;
}

// What an offset on the item may be: its received amount (without this bill's own offset) plus
// the offset stays between 0 and the item's amount.
struct Range {
    Decimal low, high, receivedByOthers;
};
// For an item of 100 with 60 received, 20 of it by this bill, the others hold 40 and the offset
// may run from -40 to 60. For an item of -100 with -30 received by others it may run from -70 to
// 30. The max and min against zero are what make both signs work.
Range offsetRange(const Doc& it, const Use& own, bool cm) {
    Range r;
    r.receivedByOthers = it.used(cm) - (cm ? own.f : own.n);
    const Decimal amount = it.total(cm);
    r.high = std::max(Decimal(), amount) - r.receivedByOthers;
    r.low = std::min(Decimal(), amount) - r.receivedByOthers;
    return r;
}

// Moves a document's used (advance) or received (item) part by the given amounts and sets its
// used-up or closed flag in the mode's currency.
void settle(CompanyContext& ctx, PickedKind k, const QString& docSide, const QString& key, const QVariant& sub,
            const Decimal& n, const Decimal& f, bool cm) {
    // The item's own routine books the amount and gets two flags. The first says that n runs
    // against the sign of the item, as -20 on an item of 100 does, with a zero n left out. The
    // second asks for bill-currency mode, but only if the item has a currency.
    if (!isAdvance(k)) {
        const Doc d = readDoc(ctx, k, docSide, key, sub);
        if (!d.found) return;
        MoveItemReceived(ctx, docSide, sub.toString(), key, n, f, n.sign() != d.totalN.sign() && !n.isZero(),
                         cm && !d.curId.isEmpty());
        return;
    }
    const Dialect dialect = ctx.dialect();
    // COALESCE makes a null used amount count as zero; adding to null would give null and lose the
    // booking. The addition happens in the database, on the value stored at that moment.
    const auto plus = [&](const char* column) { return dialect.plus(QStringLiteral("COALESCE(%1, 0)").arg(QLatin1String(column)), QStringLiteral("?")); };
    run(ctx, Sql(QStringLiteral("UPDATE TF_QEN SET AMTN_CLS = %1, AMT_CLS = %2 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?")
                     .arg(plus("AMTN_CLS"), plus("AMT_CLS")),
                 {n.toVariant(), f.toVariant(), docSide, key, sub.toInt()}));
    // Read again after the update, because the flag depends on the new used amount.
    const Doc d = readDoc(ctx, k, docSide, key, sub);
    if (!d.found) return;
    const bool closed = cm ? ArpItemClosed(d.totalF, d.usedF, ctx.record.ForeignAmtPoint)
                           : ArpItemClosed(d.totalN, d.usedN, ctx.record.AmtPoint);
    // Written in both directions: a negative amount from DeletePickedLines() can make a used-up
    // advance available again.
    run(ctx, Sql(QStringLiteral("UPDATE TF_QEN SET CLS_ID = ? WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                 {closed ? QStringLiteral("T") : QStringLiteral("F"), docSide, key, sub.toInt()}));
}

// label is the number of a text resource, resolved in defineTables() in the company's context.
struct Col {
    const char* name;
    FieldType type;
    int width, label;
};
// Both currency pairs are defined here in either mode; shownColumns() picks the pair to display.
const Col kAdvanceCols[] = {
    {"IRP_NO", FieldType::String, 12, 10200},   {"ITM", FieldType::Integer, 2, 10201},
    {"CUS_NO", FieldType::String, 12, 10202},   {"RP_DD", FieldType::String, 12, 10203},
    {"AMTN_MAX", FieldType::Decimal, 14, 10204}, {"AMTN_CLS", FieldType::Decimal, 14, 10205},
    {"AMT_MAX", FieldType::Decimal, 14, 10206}, {"AMT_CLS", FieldType::Decimal, 14, 10207},
    {"EXC_RTO", FieldType::Decimal, 6, 10208},  {"REM", FieldType::String, 20, 10209},
};
// OPN_ID is part of the row although shownColumns() leaves it out, since ARP_NO alone does not
// name one item.
const Col kOffsetCols[] = {
    {"BIL_NO", FieldType::String, 12, 15001},   {"CUS_NO", FieldType::String, 12, 15002},
    {"BIL_DD", FieldType::String, 12, 15003},   {"AMTN_MAX", FieldType::Decimal, 14, 15004},
    {"AMTN_CLS", FieldType::Decimal, 14, 15005}, {"AMT_MAX", FieldType::Decimal, 14, 15006},
    {"AMT_CLS", FieldType::Decimal, 14, 15007}, {"ARP_NO", FieldType::String, 10, 15008},
    {"BIL_ID", FieldType::String, 4, 15009},    {"EXC_RTO", FieldType::Decimal, 6, 15010},
    {"OPN_ID", FieldType::String, 1, 15011},
};

}  // namespace

Decimal ReceiptFundsTotal(CompanyContext& ctx, const QString& rpId, const QString& rpNo, int itm, bool billCurrency) {
    // A line that does not exist gives zero, as readAdvance() then returns a default Doc.
    return readAdvance(ctx, rpId, rpNo, itm).total(billCurrency);
}

// ---- the dialog's logic

PickedLines::PickedLines(CompanyContext& ctx, PickedKind kind) : ctx_(ctx), kind_(kind) {
    // The field type follows from the name: names ending in _CLS are decimals, ITM is an integer,
    // anything else a string of 20.
    for (const QString& name : {keyOf(kind), QStringLiteral("AMTN_CLS"), QStringLiteral("AMT_CLS"), subOf(kind)}) {
        FieldDef f;
        f.name = name;
        f.type = name.endsWith(u"_CLS") ? FieldType::Decimal : name == u"ITM" ? FieldType::Integer : FieldType::String;
        f.size = f.type == FieldType::String ? 20 : 0;
        chosen_.addField(f);
    }
    chosen_.open();
    defineTables();
    // Only the two amounts are of interest; amountEdited() itself ignores changes made by the code
    // while writing_ is set.
    grid_.onFieldChange = [this](DataSet& ds, const QString& field) {
        if (field == u"AMTN_CLS" || field == u"AMT_CLS") amountEdited(ds, field);
    };
    grid_.afterDelete = [this](DataSet&) {
        modified_ = true;
        recomputeTotal();
    };
}

// Closes the grid and drops its fields before defining them again, so a second call does not add
// the columns twice.
void PickedLines::defineTables() {
    grid_.close();
    grid_.clearFields();
    const auto add = [&](const Col& c) {
        FieldDef f;
        f.name = QLatin1String(c.name);
        f.type = c.type;
        f.size = c.type == FieldType::String ? (f.name == u"REM" ? 200 : f.name == u"BIL_NO" ? 40 : 20) : 0;
        f.displayWidth = c.width;
        f.displayLabel = text(ctx_, c.label);
        // Just the two amounts can be typed; the other columns describe the document and are
        // filled by appendGridRow().
        f.readOnly = f.name != u"AMTN_CLS" && f.name != u"AMT_CLS";
        grid_.addField(f);
    };
    if (isAdvance(kind_))
        for (const Col& c : kAdvanceCols) add(c);
    else
        for (const Col& c : kOffsetCols) add(c);
    grid_.open();
}

QString PickedLines::keyField() const { return keyOf(kind_); }
// The amount the user works with depends on the mode. Code that means this amount should ask here
// instead of naming a column.
QString PickedLines::amountField() const { return currencyMode_ ? QStringLiteral("AMT_CLS") : QStringLiteral("AMTN_CLS"); }
QString PickedLines::balanceField() const { return currencyMode_ ? QStringLiteral("AMT_MAX") : QStringLiteral("AMTN_MAX"); }
QString PickedLines::displayMask() const { return AmountMask(ctx_, currencyMode_); }
// Empty until setup() has supplied a head.
QString PickedLines::partyNo() const { return head_ ? head_->asString(QStringLiteral("CUS_NO")) : QString(); }

void PickedLines::setup(const QString& side, const QString& rpNo, DataSet& head, bool loadLines, bool includeSub,
                        const Decimal& amount, bool currencyMode) {
    // Only the address is kept, so the head must live as long as this object goes on using it.
    head_ = &head;
    rpNo_ = rpNo.trimmed();
    includeSub_ = includeSub;
    amount_ = amount;
    currencyMode_ = currencyMode;
    billSide_ = side;
    // Refunds exist for advances only. An offset ignores RT_ID.
    refund_ = isAdvance(kind_) && head.asString(QStringLiteral("RT_ID")) == u"T";
    // side_ is the side the rows are stored under, docSide_ the side of the documents. For an
    // advance they are equal, and both flip against the bill on a refund; for an offset side_ is
    // the bill's and docSide_ the opposite.
    side_ = refund_ ? OppositeSide(side) : side;
    docSide_ = docSideOfRows(kind_, side_);
    // Without loading, chosen_ stays as it is; partyChanged() empties it itself.
    if (!loadLines) return;
    chosen_.emptyTable();
    // An offset has no RT_ID column, so an empty one is selected under that name and the loop
    // below can treat both kinds alike.
    auto q = query(ctx_, Sql(QStringLiteral("SELECT %1, %2, AMTN_CLS, AMT_CLS, %3 AS RT_ID FROM %4 "
                                            "WHERE RP_ID = ? AND RP_NO = ? AND ITM = ? ORDER BY %1")
                                 .arg(keyOf(kind_), storedSubOf(kind_),
                                      isAdvance(kind_) ? QStringLiteral("RT_ID") : QStringLiteral("''"), linesTable(kind_)),
                             {side_, rpNo_, head.asInteger(QStringLiteral("ITM"))}));
    for (q->first(); !q->eof(); q->next()) {
        // Turns stored amounts into dialog amounts: a refund row stored as 80 is loaded as -80.
        // SavePickedLines() reverses the sign.
        const Decimal s(q->asString(QStringLiteral("RT_ID")) == u"T" ? -1 : 1);
        chosen_.append();
        chosen_.setValue(keyOf(kind_), q->value(keyOf(kind_)));
        chosen_.setValue(subOf(kind_), q->value(storedSubOf(kind_)));
        for (const char* f : {"AMTN_CLS", "AMT_CLS"})
            chosen_.setValue(QLatin1String(f), (s * q->asDecimal(QLatin1String(f))).toVariant());
        chosen_.post();
    }
}

void PickedLines::clear() {
    // Keeps the change handler from treating the clearing as an edit by the user.
    writing_ = true;
    grid_.emptyTable();
    chosen_.emptyTable();
    writing_ = false;
    total_ = Decimal();
}

// The documents picked so far belonged to the former party, so both tables are emptied; the amount
// to cover is zero until the next setup().
void PickedLines::partyChanged(const QString& side, const QString& rpNo, DataSet& head, bool currencyMode) {
    setup(side, rpNo, head, false, false, Decimal(), currencyMode);
    clear();
}

QStringList PickedLines::shownColumns() const {
    if (isAdvance(kind_)) return {"IRP_NO", "ITM", "CUS_NO", "RP_DD", balanceField(), amountField()};
    return {"BIL_NO", "CUS_NO", "BIL_DD", balanceField(), amountField(), "ARP_NO", "BIL_ID"};
}

QString PickedLines::columnLabel(const QString& field) const {
    // The party column is titled by the side of the documents, not that of the bill, so its label
    // changes when setRefund() flips the side.
    if (field == u"CUS_NO") return text(ctx_, docSide_ == u"1" ? 10340 : 10341);
    const int i = grid_.fieldIndex(field);
    return i < 0 ? QString() : grid_.fieldDefs().at(i).displayLabel;
}

bool PickedLines::refundEditable() const {
    // The direction can change only while the head is a new record, because stored rows lie under
    // the side they were saved with.
    return isAdvance(kind_) && head_ && head_->state() == DataSetState::Insert;
}

void PickedLines::setRefund(bool on) {
    if (on == refund_ || !refundEditable()) return;
    refund_ = on;
    // For an advance the two sides are the same, and refundEditable() has already ruled out an
    // offset.
    side_ = docSide_ = on ? OppositeSide(billSide_) : billSide_;
    writing_ = true;
    // The rows shown came from the other side and cannot stay. chosen_ keeps its content until
    // confirm() replaces it.
    grid_.emptyTable();
    writing_ = false;
    total_ = Decimal();
}

// What the bill may still use, counting its own stored use as free: a total of 100 with 70 used,
// 30 of it by this bill, gives 60. On a refund the result is -60, to match the negative amounts of
// the dialog.
Decimal PickedLines::balance(const QString& key, const QVariant& sub) {
    const Doc d = readDoc(ctx_, kind_, docSide_, key, sub);
    Decimal b;
    if (d.found) b = d.total(currencyMode_) - d.used(currencyMode_);
    // Applied even if the document was not found; the balance is then just the bill's own stored
    // use.
    if (!rpNo_.isEmpty() && head_) {
        const Use u = storedUse(ctx_, kind_, side_, rpNo_, head_->asInteger(QStringLiteral("ITM")), key);
        b += currencyMode_ ? u.f : u.n;
    }
    return refund_ ? -b : b;
}

// Leaves the new row open on purpose: the caller adds the amounts and posts it.
void PickedLines::appendGridRow(const QString& key, const QVariant& sub) {
    grid_.append();
    grid_.setValue(keyOf(kind_), key);
    grid_.setValue(subOf(kind_), sub);
    const Doc d = readDoc(ctx_, kind_, docSide_, key, sub);
    if (d.found) {
        const auto put = [&](const char* field, const QVariant& v) {
            // Skips a column the current kind does not define, so the list below can serve both.
            if (grid_.fieldIndex(QLatin1String(field)) >= 0) grid_.setValue(QLatin1String(field), v);
        };
        put(isAdvance(kind_) ? "RP_DD" : "BIL_DD", R_ChinaToTWData(ctx_, d.dd.date()));
        put("CUS_NO", d.cusNo);
        put("EXC_RTO", d.rate.toVariant());
        put("REM", d.rem);
        put("BIL_ID", d.bilId);
        put("BIL_NO", d.bilNo);
        // Takes the OPN_ID of the item actually found, which matters if the row came with an empty
        // one.
        put("OPN_ID", d.opnId);
    }
    grid_.setValue(balanceField(), balance(key, sub).toVariant());
}

void PickedLines::showGrid() {
    refillGrid([&] {
        for (int r = 0; r < chosen_.recordCount(); ++r) {
            appendGridRow(chosen_.rowValue(r, chosen_.fieldIndex(keyOf(kind_))).toString(),
                          chosen_.rowValue(r, chosen_.fieldIndex(subOf(kind_))));
            // Amounts are copied as chosen, in both currencies, without being converted again.
            for (const char* f : {"AMTN_CLS", "AMT_CLS"})
                grid_.setValue(QLatin1String(f), chosen_.rowValue(r, chosen_.fieldIndex(QLatin1String(f))));
            grid_.post();
        }
    });
    // The total shown on opening is the head's figure, not a sum of the rows. Later edits replace
    // it through recomputeTotal().
    const char* field = isAdvance(kind_) ? (currencyMode_ ? "AMT_IRP" : "AMTN_IRP") : (currencyMode_ ? "AMT_ARP" : "AMTN_ARP");
    total_ = head_ ? head_->asDecimal(QLatin1String(field)) : Decimal();
    modified_ = false;
}

void PickedLines::recomputeTotal() {
    const int no = grid_.fieldIndex(keyOf(kind_)), am = grid_.fieldIndex(amountField());
    Decimal t;
    for (int r = 0; r < grid_.recordCount(); ++r) {
        // The row being edited is read from the edit buffer, as the table may still hold its
        // former amount.
        const bool current = grid_.isEditing() && r == grid_.recNo();
        const QString key = current ? grid_.value(no).toString() : grid_.rowValue(r, no).toString();
        // An amount on a row without a document does not count; confirm() sets it to zero.
        if (key.trimmed().isEmpty()) continue;
        t += Decimal::fromVariant(current ? grid_.value(am) : grid_.rowValue(r, am));
    }
    total_ = t;
}

void PickedLines::refillGrid(const std::function<void()>& fill) {
    writing_ = true;
    // The guard resets the flag even if fill() throws; otherwise later edits by the user would be
    // ignored.
    auto done = qScopeGuard([this] { writing_ = false; });
    grid_.disableControls();
    grid_.emptyTable();
    fill();
    grid_.first();
    grid_.enableControls();
}

void PickedLines::amountEdited(DataSet& ds, const QString& field) {
    // The handler sets fields of the same row and would call itself again; the flag stops that and
    // also covers the bulk fills.
    if (writing_) return;
    modified_ = true;
    writing_ = true;
    {
        auto done = qScopeGuard([this] { writing_ = false; });
        const Decimal v = ds.asDecimal(field);
        // On a refund a typed 50 becomes -50, so the user need not enter the sign. A negative
        // entry is kept.
        if (refund_ && v.sign() > 0) ds.setValue(field, (-v).toVariant());
        // A local amount typed on a bill with a currency also sets the row's bill-currency amount.
        const Decimal rate = ds.asDecimal(QStringLiteral("EXC_RTO"));
        // Uses the rate on the row, which is the document's, not the bill's: 720.00 at 7.2 sets
        // AMT_CLS to 100.00. With a zero rate AMT_CLS keeps its former value.
        if (!currencyMode_ && field == u"AMTN_CLS" && head_ && HeadHasCurrency(*head_) && !rate.isZero())
            ds.setValue(QStringLiteral("AMT_CLS"),
                        (ds.asDecimal(QStringLiteral("AMTN_CLS")) / rate).round(ctx_.record.ForeignAmtPoint).toVariant());
    }
    // Outside the inner block, so the total sees the corrected sign.
    recomputeTotal();
}

// Only builds the statement. Both branches give the columns the same names, so one candidate list
// can show either kind; for an advance the bill number appears as both BIL_NO and ARP_NO.
Sql PickedLines::candidateQuery() const {
    Sql s;
    if (isAdvance(kind_)) {
        // Offers lines marked as advances that are not used up, carry a CHK_MAN and do not belong
        // to a bill with ISMULTCUS set.
        s = Sql(QStringLiteral(
            "SELECT '' AS YN, A.RP_NO AS BIL_NO, A.ITM, A.CUS_NO, G.NAME AS CUS_NAME, A.RP_DD AS BIL_DD, A.RP_NO AS ARP_NO, "
            "A.REM, 'RT' AS BIL_ID, A.EXC_RTO FROM TF_QEN A LEFT OUTER JOIN CUST G ON G.CUS_NO = A.CUS_NO "
            "WHERE (A.RP_ID = ?) AND (A.IRP_ID = 'T') AND ((A.CLS_ID IS NULL) OR (A.CLS_ID <> 'T')) "
            "AND NOT EXISTS (SELECT 1 FROM MF_QEN M WHERE M.RP_ID = A.RP_ID AND M.RP_NO = A.RP_NO "
            "AND COALESCE(M.ISMULTCUS, '') <> '') AND (A.CHK_MAN IS NOT NULL) AND (A.CHK_MAN <> '')"),
                {docSide_});
        // An advance in another currency could not be compared with the bill amount in this mode.
        if (currencyMode_ && head_) s.add(QStringLiteral(" AND (A.CUR_ID = ?)"), {head_->asString(QStringLiteral("CUR_ID"))});
        s.add(QStringLiteral(" AND "));
    } else {
        s = Sql(QStringLiteral(
            "SELECT '' AS YN, A.BIL_NO, A.BIL_ITM AS ITM, A.CUS_NO, G.NAME AS CUS_NAME, A.BIL_DD, A.ARP_NO, A.REM, A.BIL_ID, "
            "A.EXC_RTO, A.OPN_ID FROM MF_ARP A LEFT OUTER JOIN CUST G ON G.CUS_NO = A.CUS_NO "
            "WHERE (A.ARP_ID = ?) AND ((A.CLOSE_ID IS NULL) OR (A.CLOSE_ID <> 'T')) "
            "AND ((A.ISMULTCUS IS NULL) OR (A.ISMULTCUS <> 'T')) AND "),
                {docSide_});
    }
    // The text so far ends in AND in both branches, so a condition has to follow here.
    s.add(PartyCondition(QStringLiteral("A"), partyNo(), includeSub_));
    // Oldest first, with undated documents at the front. The order has an effect beyond display,
    // as takeCandidates() hands out the amount row by row from the top.
    s.add(isAdvance(kind_) ? QStringLiteral(" ORDER BY A.RP_DD NULLS FIRST, A.RP_NO, A.ITM")
                           : QStringLiteral(" ORDER BY A.BIL_DD NULLS FIRST, A.ARP_NO, A.OPN_ID"));
    return s;
}

// The columns must be defined for this kind before the rows are read in.
void PickedLines::fillCandidates(MMemTable& list) {
    DefineCandidateTable(ctx_, list, docSide_, isAdvance(kind_) ? QStringLiteral("ARP_NO") : QStringLiteral("ITM"));
    FillCandidates(ctx_, list, candidateQuery());
}

// Replaces the grid with the ticked rows; what was in it is not merged.
void PickedLines::takeCandidates(const DataSet& list) {
    const auto col = [&](const char* n) { return list.fieldIndex(QLatin1String(n)); };
    refillGrid([&] {
        total_ = Decimal();
        Decimal remaining = amount_;
        for (int r = 0; r < list.recordCount(); ++r) {
            if (!CandidateTicked(list, r)) continue;
            const QString key = list.rowValue(r, col(isAdvance(kind_) ? "BIL_NO" : "ARP_NO")).toString();
            appendGridRow(key, list.rowValue(r, col(isAdvance(kind_) ? "ITM" : "OPN_ID")));
            // The row takes what is left to cover, at most its free part.
            const Decimal balance = Decimal::fromVariant(grid_.value(balanceField()));
            // To cover 100 with ticked documents that have 60 and 70 free, the first gets 60, the
            // second 40, and a third would get 0. A document with a balance of -20 is taken whole
            // and raises what is left from 100 to 120.
            const Decimal amount = remaining > balance ? balance : remaining;
            remaining = remaining > balance ? remaining - balance : Decimal();
            grid_.setValue(amountField(), amount.toVariant());
            const Decimal rate = Decimal::fromVariant(list.rowValue(r, col("EXC_RTO")));
            // The same conversion as in amountEdited(), repeated here because that handler is
            // switched off during a refill.
            if (!currencyMode_ && head_ && HeadHasCurrency(*head_) && !rate.isZero())
                grid_.setValue(QStringLiteral("AMT_CLS"), (amount / rate).round(ctx_.record.ForeignAmtPoint).toVariant());
            total_ += amount;
            grid_.post();
        }
    });
    modified_ = true;
}

void PickedLines::sortGrid(const QString& field, bool descending) {
    // A row in edit is posted first, since the copy below reads the table rows.
    if (grid_.isEditing()) grid_.post();
    const int f = grid_.fieldIndex(field);
    if (f < 0) return;
    const int n = grid_.fieldDefs().size();
    QVector<QVariantList> rows;
    for (int r = 0; r < grid_.recordCount(); ++r) {
        QVariantList row;
        for (int i = 0; i < n; ++i) row << grid_.rowValue(r, i);
        rows << row;
    }
    const FieldType type = grid_.fieldDefs().at(f).type;
    // The sort is stable, so rows equal in this column keep the order of an earlier sort.
    std::stable_sort(rows.begin(), rows.end(), [&](const QVariantList& a, const QVariantList& b) {
        int c;
        // Numbers are compared by value: as text, 10 would come before 9.
        if (type == FieldType::Decimal || type == FieldType::Integer) {
            const auto o = Decimal::fromVariant(a[f]) <=> Decimal::fromVariant(b[f]);
            c = o < 0 ? -1 : o > 0 ? 1 : 0;
        } else {
            c = a[f].toString().compare(b[f].toString());
        }
        // Strict in both directions. Deriving descending order by negating the ascending test
        // would report equal rows as smaller than each other, which std::stable_sort does not
        // allow.
        return descending ? c > 0 : c < 0;
    });
    refillGrid([&] {
        for (const QVariantList& row : rows) {
            grid_.append();
            // All fields are put back by index, including those read-only for the user; the
            // amounts are not converted again because refillGrid() has set writing_.
            for (int i = 0; i < n; ++i) grid_.setValue(i, row[i]);
            grid_.post();
        }
    });
}

// A row's amount beyond what its document allows: the message is shown and true returned.
bool PickedLines::rowRefused(int row, const Decimal& amount) {
    // Remembers the row and moves the grid to it, so the message refers to the row the user sees.
    const auto refuse = [&](const QString& message) {
        failedRow_ = row;
        grid_.setRecNo(row);
        MessageDlg(message, MsgDlgType::Information, mbOK);
        return true;
    };
    if (isAdvance(kind_)) {
        const Decimal balance = Decimal::fromVariant(grid_.rowValue(row, grid_.fieldIndex(balanceField())));
        // Sizes are compared so that one test serves both directions: on a refund, amount and
        // balance are both negative.
        if (amount.abs() > balance.abs()) return refuse(text(ctx_, 10790).arg(FormatNumber(balance, displayMask())));
        // While a positive amount is to be covered, an advance cannot be used in the negative
        // direction.
        if (!refund_ && amount_.sign() > 0 && amount.isNegative()) return refuse(text(ctx_, 10792));
        return false;
    }
    const QString arpNo = grid_.rowValue(row, grid_.fieldIndex(QStringLiteral("ARP_NO"))).toString();
    // The item is read afresh instead of trusting the balance column, because the test needs the
    // total and the received amount separately.
    const Doc it = readItem(ctx_, docSide_, arpNo, grid_.rowValue(row, grid_.fieldIndex(QStringLiteral("OPN_ID"))).toString());
    const int itm = head_ ? head_->asInteger(QStringLiteral("ITM")) : 1;
    // With an item of 100 and 40 received by others the range is -40 to 60: an offset of 70 gets
    // the first message with 60, one of -50 the second with 40.
    const Range range = offsetRange(it, storedUse(ctx_, kind_, side_, rpNo_, itm, arpNo), currencyMode_);
    if (amount > range.high) return refuse(text(ctx_, 10790).arg(FormatNumber(range.high, displayMask())));
    if (amount < range.low)
        return refuse(text(ctx_, 10798).arg(FormatNumber(range.receivedByOthers, displayMask())));
    return false;
}

// The amount of a chosen row in the other currency.
Decimal PickedLines::secondAmount(int row, const Decimal& amount) {
    const Decimal rate = Decimal::fromVariant(grid_.rowValue(row, grid_.fieldIndex(QStringLiteral("EXC_RTO"))));
    // In local mode the grid already holds the bill-currency amount, set by amountEdited() or
    // takeCandidates(), and it is returned unchanged.
    if (!currencyMode_) return Decimal::fromVariant(grid_.rowValue(row, grid_.fieldIndex(QStringLiteral("AMT_CLS"))));
    // Worked out on the size of the amount; the sign is put back at the end.
    Decimal local = (rate * amount.abs()).round(ctx_.record.AmtPoint);
    if (isAdvance(kind_)) {
        // The last use of the advance in its currency takes what is left of it in local currency.
        const QString irpNo = grid_.rowValue(row, grid_.fieldIndex(QStringLiteral("IRP_NO"))).toString();
        const int itm = grid_.rowValue(row, grid_.fieldIndex(QStringLiteral("ITM"))).toInt();
        const Doc a = readAdvance(ctx_, docSide_, irpNo, itm);
        if (a.found) {
            const Use own = storedUse(ctx_, kind_, side_, rpNo_, head_ ? head_->asInteger(QStringLiteral("ITM")) : 1, irpNo);
            const int fp = ctx_.record.ForeignAmtPoint;
            // Avoids a leftover from rounding. An advance of 30.00 worth 100.00 locally, used in
            // thirds at 3.333, gives 33.33 twice; the third use completes 30.00 and takes 100.00 -
            // 66.66 = 33.34. The bill's own stored use is left out on both sides, since saving
            // gives it back first.
            if ((a.usedF - own.f + amount.abs()).round(fp) == a.totalF.round(fp)) local = a.totalN - (a.usedN - own.n);
        }
    }
    return amount.isNegative() ? -local : local;
}

// Checks all rows, then the total, and only then rewrites chosen_ and the head. After false both
// are unchanged, and failedRow() tells which row was refused, or is -1 if none was.
bool PickedLines::confirm() {
    failedRow_ = -1;
    if (!head_) return false;
    if (grid_.isEditing()) grid_.post();
    const int no = grid_.fieldIndex(keyOf(kind_)), am = grid_.fieldIndex(amountField()),
              sub = grid_.fieldIndex(subOf(kind_));
    for (int r = 0; r < grid_.recordCount(); ++r) {
        if (grid_.rowValue(r, no).toString().trimmed().isEmpty()) {
            // A row without a document is not an error: its amount is set to zero, with the
            // handler off so that this does not count as an edit.
            writing_ = true;
            grid_.setRecNo(r);
            grid_.setValue(am, Decimal().toVariant());
            grid_.post();
            writing_ = false;
            continue;
        }
        if (rowRefused(r, Decimal::fromVariant(grid_.rowValue(r, am)))) return false;
    }
    // The check above may have cleared amounts, so the sum is taken again before it is compared
    // with the amount to cover.
    recomputeTotal();
    // Advances compare the sizes at four decimals, offsets the signed amounts.
    if (isAdvance(kind_) ? total_.abs().round(4) > amount_.abs().round(4) : total_ > amount_) {
        MessageDlg(text(ctx_, 10794), MsgDlgType::Information, mbOK);
        return false;
    }
    // Emptied only now that nothing can be refused any more.
    chosen_.emptyTable();
    Decimal total, other;
    for (int r = 0; r < grid_.recordCount(); ++r) {
        const Decimal amount = Decimal::fromVariant(grid_.rowValue(r, am));
        // An advance keeps only the rows of the bill's sign; an offset every row.
        if (isAdvance(kind_) && !(refund_ ? amount.isNegative() : amount.sign() > 0)) continue;
        // Computed per row, as each document has its own rate and its own remainder.
        const Decimal second = secondAmount(r, amount);
        chosen_.append();
        chosen_.setValue(keyOf(kind_), grid_.rowValue(r, no));
        chosen_.setValue(subOf(kind_), grid_.rowValue(r, sub));
        // chosen_ stores both currencies under fixed names, so the typed amount goes to the field
        // of the mode and the derived one to the other.
        chosen_.setValue(QStringLiteral("AMTN_CLS"), (currencyMode_ ? second : amount).toVariant());
        chosen_.setValue(QStringLiteral("AMT_CLS"), (currencyMode_ ? amount : second).toVariant());
        chosen_.post();
        total += amount;
        other += second;
    }
    if (isAdvance(kind_)) {
        // The totals come from the rows kept, so an advance row dropped for its sign does not
        // reach the head.
        WriteHeadPairTotals(ctx_, *head_, QStringLiteral("AMTN_IRP"), QStringLiteral("AMT_IRP"), total, other, currencyMode_);
        head_->setValue(QStringLiteral("RT_ID"), refund_ ? QVariant(QStringLiteral("T")) : QVariant());
    } else {
        WriteHeadPairTotals(ctx_, *head_, QStringLiteral("AMTN_ARP"), QStringLiteral("AMT_ARP"), total, other, currencyMode_);
    }
    // Brings the shown total in line with the rows kept.
    total_ = total;
    return true;
}

// ---- the bill's routines

bool CheckPickedLines(CompanyContext& ctx, PickedKind kind, bool includeSub, const QString& side, const QString& rpNo,
                      int itm, const QString& cusNo) {
    // A bill without a number has no stored rows that could conflict with the party.
    if (rpNo.trimmed().isEmpty()) return true;
    // The row with the lowest document number stands for the set: its party is the one compared.
    const QVariantList first = Database::firstRow(
        ctx.orvData(), Sql(QStringLiteral("SELECT %1, %2 FROM %3 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ? ORDER BY %1")
                               .arg(keyOf(kind), storedSubOf(kind), linesTable(kind)),
                           {side, rpNo, itm}));
    if (first.isEmpty()) return true;
    const Doc d = readDoc(ctx, kind, docSideOfRows(kind, side), first.value(0).toString(), first.value(1));
    // A stored row whose document is gone fails the check, unlike a bill without rows, which
    // passes.
    if (!d.found) return false;
    return IsPartyOrSubordinate(ctx, cusNo, d.cusNo, includeSub);
}

// The order of the steps matters: lock, check against the current state, give back the old rows,
// insert and book the new ones, then write the head. It has to run inside the transaction that
// saves the bill, with the head already numbered, because the new rows take RP_NO from it.
void SavePickedLines(CompanyContext& ctx, PickedLines& logic, DataSet& head, bool includeSub) {
    const PickedKind kind = logic.kind();
    const bool advance = isAdvance(kind);
    // `loaded` is the number the old rows lie under. It can differ from the head's present number,
    // which the new rows get.
    const QString side = logic.side(), docSide = logic.docSide(), loaded = logic.loadedNumber();
    const QString party = head.asString(QStringLiteral("CUS_NO"));
    const bool cm = logic.currencyMode(), refund = logic.refund();
    const int itm = head.asInteger(QStringLiteral("ITM"));
    // Changes between the sign of chosen_ and the positive amounts of the tables. Multiplying
    // twice gives the original back.
    const Decimal s(refund ? -1 : 1);
    MMemTable& chosen = logic.chosen();
    const QString key = keyOf(kind), sub = subOf(kind);
    const QString modeField = cm ? QStringLiteral("AMT_CLS") : QStringLiteral("AMTN_CLS");
    const QString otherField = cm ? QStringLiteral("AMTN_CLS") : QStringLiteral("AMT_CLS");

    // The documents stay locked until the bill's transaction ends, so that two bills saved at once
    // cannot both take what is left of them (in the one order of every bill's takes).
    TakeSet takes(ctx);
    // All documents are gathered before lock() and nothing is read from them earlier, so the
    // checks below see amounts that can no longer change under them.
    for (int r = 0; r < chosen.recordCount(); ++r) {
        const QVariant line = chosen.rowValue(r, chosen.fieldIndex(sub));
        const QString no = chosen.rowValue(r, chosen.fieldIndex(key)).toString();
        // Items are added by number with an empty OPN_ID, since a chosen row may not name one.
        if (advance) takes.addReceiptLine(docSide, no, line.toInt());
        else takes.addItem(docSide, QString(), no);
    }
    takes.lock();
    // What vanished, stopped being an advance, belongs to another party or to a multi-party bill
    // drops out; what is beyond what the document allows is cut to it.
    for (int r = 0; r < chosen.recordCount();) {
        chosen.setRecNo(r);
        const QString no = chosen.asString(key);
        const QVariant line = chosen.value(sub);
        // The dialog may have been confirmed long before the save, so each document is judged by
        // its present state.
        const Doc d = readDoc(ctx, kind, docSide, no, line);
        bool keep = d.found && (advance ? d.irpId == u"T" : d.multi != u"T") &&
                    IsPartyOrSubordinate(ctx, party, d.cusNo, includeSub);
        if (keep) {
            // The old rows are still booked at this point, so the bill's own use is part of the
            // used amount and has to be counted as free.
            const Use own = storedUse(ctx, kind, side, loaded, itm, no);
            const Decimal amount = s * chosen.asDecimal(modeField);  // as it is stored
            Decimal allowed = amount;
            if (advance) {
                // With a total of 100, 90 used and 20 of that by this bill, 30 is free; a chosen
                // 50 is cut to 30.
                const Decimal free = std::max(Decimal(), d.total(cm) - d.used(cm) + (cm ? own.f : own.n));
                // As stored, an advance amount must be positive; zero or less drops the row.
                allowed = amount.sign() <= 0 ? Decimal() : std::min(amount, free);
                keep = !allowed.isZero();
            } else {
                // Fills in the OPN_ID of the item found, so that the row stored later names one
                // definite item.
                chosen.setValue(sub, d.opnId);
                // An offset that was zero from the start is kept, whereas one that is cut down to
                // zero is dropped.
                if (!amount.isZero()) {
                    const Range range = offsetRange(d, own, cm);
                    allowed = std::clamp(amount, range.low, range.high);
                    keep = !allowed.isZero();
                }
            }
            if (keep && allowed != amount) {
                const Decimal otherNow = chosen.asDecimal(otherField);
                chosen.setValue(modeField, (s * allowed).toVariant());
                // Scales the other currency in proportion: if 50 is cut to 30, a 360.00 beside it
                // becomes 216.00. The amount cannot be zero here, because a zero amount is either
                // dropped or left uncut.
                chosen.setValue(otherField,
                                (otherNow * allowed / amount).round(cm ? ctx.record.AmtPoint : ctx.record.ForeignAmtPoint)
                                    .toVariant());
            }
            // Setting the OPN_ID or a cut amount opens the row for editing; it is posted before
            // the loop moves on.
            if (chosen.isEditing()) chosen.post();
        }
        if (keep) {
            ++r;
        } else {
            chosen.remove();
        }
    }

    // After the check, which counts the old rows as still booked, and before the inserts, which
    // would otherwise book the bill's use on top of its former one.
    DeletePickedLines(ctx, kind, side, loaded, itm, cm);

    const QString rpNo = head.asString(QStringLiteral("RP_NO"));
    const Decimal headRate = HeadRate(head);
    Decimal total, other;
    for (int r = 0; r < chosen.recordCount(); ++r) {
        chosen.setRecNo(r);
        const QString no = chosen.asString(key);
        const QVariant line = chosen.value(sub);
        // Read again: the old use has now been given back, and an earlier row of this loop may
        // have used the same document.
        const Doc d = readDoc(ctx, kind, docSide, no, line);
        Decimal n = s * chosen.asDecimal(QStringLiteral("AMTN_CLS"));
        const Decimal f = s * chosen.asDecimal(QStringLiteral("AMT_CLS"));
        if (advance) {
            // What is left of the advance in local currency, never below zero.
            const Decimal diff = std::max(Decimal(), d.totalN - d.usedN);
            const int fp = ctx.record.ForeignAmtPoint;
            // Same rule as in secondAmount(), repeated because the used amounts may have moved
            // since the dialog. In the example given there, 33.33 becomes 33.34.
            if (cm && (d.usedF + f).round(fp) == d.totalF.round(fp)) n = diff;  // the last use takes the rest
            // A rounded conversion could otherwise use up more local currency than the advance has
            // left.
            if (n > diff) n = diff;
        }
        // A row without a local amount gets one at the rate of the bill head: 100.00 at 7.2 gives
        // 720.00.
        if (cm && n.isZero()) n = (headRate * f).round(ctx.record.AmtPoint);
        if (advance)
            run(ctx, Sql(QStringLiteral("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS, AMT_CLS, RT_ID) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                         {side, rpNo, itm, no, line.toInt(), n.toVariant(), f.toVariant(),
                          refund ? QVariant(QStringLiteral("T")) : QVariant()}));
        else
            run(ctx, Sql(QStringLiteral("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, CUS_NO, SAL_NO, DEP, RP_DD, "
                                        "AMTN_CLS, AMT_CLS) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {side, rpNo, itm, no, d.opnId, d.cusNo, d.salNo, d.dep, head.value(QStringLiteral("RP_DD")),
                          n.toVariant(), f.toVariant()}));
        // Books exactly what was inserted, so that DeletePickedLines() can later take back the
        // same figures. An item is addressed by the OPN_ID found, not by the one chosen.
        if (d.found || advance) settle(ctx, kind, docSide, no, advance ? line : QVariant(d.opnId), n, f, cm);
        // The head carries the dialog's sign, so the stored amounts are turned back for a refund.
        total += s * (cm ? f : n);
        other += s * (cm ? n : f);
    }
    // Written again after confirm(), since rows may have been dropped or cut and local amounts
    // adjusted in the meantime.
    if (advance) {
        WriteHeadPairTotals(ctx, head, QStringLiteral("AMTN_IRP"), QStringLiteral("AMT_IRP"), total, other, cm);
        head.setValue(QStringLiteral("RT_ID"), refund ? QVariant(QStringLiteral("T")) : QVariant());
    } else {
        WriteHeadPairTotals(ctx, head, QStringLiteral("AMTN_ARP"), QStringLiteral("AMT_ARP"), total, other, cm);
    }
}

void RenumberPickedLines(CompanyContext& ctx, PickedKind kind, const QString& rpId, const QString& oldNo,
                         const QString& newNo) {
    // Only the bill number in the rows changes. The used amounts of the documents do not depend on
    // it, so nothing is booked.
    if (oldNo == newNo || oldNo.trimmed().isEmpty()) return;
    run(ctx, Sql(QStringLiteral("UPDATE %1 SET RP_NO = ? WHERE RP_ID = ? AND RP_NO = ?").arg(linesTable(kind)),
                 {newNo, rpId, oldNo}));
}

void DeletePickedLines(CompanyContext& ctx, PickedKind kind, const QString& rpId, const QString& rpNo, int itm,
                       bool currencyMode) {
    // A new bill has nothing stored, which lets SavePickedLines() call this without a test.
    if (rpNo.trimmed().isEmpty()) return;
    const QString docSide = docSideOfRows(kind, rpId), key = keyOf(kind), sub = storedSubOf(kind);
    auto q = query(ctx, Sql(QStringLiteral("SELECT %1, %2, AMTN_CLS, AMT_CLS FROM %3 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?")
                                .arg(key, sub, linesTable(kind)),
                            {rpId, rpNo, itm}));
    // Each row is given back before any is deleted, as the rows are the only record of how much
    // this bill used.
    for (q->first(); !q->eof(); q->next()) {
        const QString no = q->asString(key);
        QVariant line = q->value(sub);
        if (!isAdvance(kind)) {
            // A missing item only skips the give-back.
            const Doc it = readItem(ctx, docSide, no, line.toString());
            if (!it.found) continue;
            // A row stored without an OPN_ID was resolved to the first item of that number; the
            // give-back goes to that one.
            line = it.opnId;
        }
        // Booking the negated amounts undoes the use: a row of 30 moves the used part by -30, and
        // settle() sets the closed flag anew.
        settle(ctx, kind, docSide, no, line, -q->asDecimal(QStringLiteral("AMTN_CLS")), -q->asDecimal(QStringLiteral("AMT_CLS")),
               currencyMode);
    }
    // Removes the rows skipped above as well, so no row of this bill line stays behind for a
    // missing item.
    run(ctx, Sql(QStringLiteral("DELETE FROM %1 WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?").arg(linesTable(kind)),
                 {rpId, rpNo, itm}));
}

}  // namespace qen
