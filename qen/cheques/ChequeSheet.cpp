/*
 * Fills the lines of a cheque sheet from open payables, checks them for a save and turns the
 * stored lines into payments. queryPayables replaces the lines on screen; checkLines compares them
 * with the stored ones, the registered notes and other sheets. A generation reads its lines from
 * the database: in one transaction it locks notes and items, undoes earlier payments, groups the
 * lines and makes a payment for each group. PT_NO ties a line to its payment, and RP_FLAG on the
 * head tells that the sheet was generated. A new generation and a delete undo payments the same
 * way, from the rows kept in TC_QEN.
 */
#include "cheques/ChequeSheet.h"

#include <QSet>

#include "Database.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "common/Approval.h"
#include "common/BillNumbering.h"
#include "common/Formats.h"
#include "posting/VoucherEngine.h"
#include "posting/ArpBalances.h"
#include "posting/AutoReceipts.h"
#include "posting/OpenItems.h"
#include "posting/PostingRows.h"

namespace qen {

using namespace posting;

namespace {
const QString F(const char* s) { return QLatin1String(s); }
QDateTime atMidnight(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
}  // namespace

// The columns and message numbers this sheet gives the common IssueSheet. keepStoredPayments finds
// ITM and PT_NO by their place in the column list and reads the rows of loaded_ by it, so both
// names must stay in the list.
const IssueSheetKind kChequeSheetKind{
    F("KL"), F("MF_CHK1"), F("TF_CHK1"), F("OPN_NO"), F("CHK_DD"), F("OPN_MAN"), F("QENCJ"), F("UCK"),
    {F("OPN_NO"), F("ITM"), F("CUS_NO"), F("AMTN"), F("END_DD"), F("CHK_NO"), F("CHK_SW"), F("PRT_SW"), F("PT_NO"), F("ARP_NO"),
     F("ARP_OPN_ID"), F("CHK_DD")},
    19001, 19002, 19003, 19004, 19005, 19006, 19007,
    19021, 19022, 19023, 19025, 19024, 19028, 19029, 19034, 19041};

ChequeSheet::ChequeSheet(CompanyContext& ctx, QObject* parent) : IssueSheet(ctx, kChequeSheetKind, parent) {}

void ChequeSheet::defineExtraFields(IssueLines& l) {
    // Adds a column that is shown but not stored with the line. A label of 0 leaves it without a
    // caption, as for BIL_ID, and amounts are shown with the AmtPoint decimals.
    const auto memory = [&](const char* name, FieldType type, int label, const QString& set) {
        FieldDef d;
        d.name = F(name);
        d.type = type;
        d.persistent = false;
        if (label) d.displayLabel = LoadFormResourceStr(ctx, set, label);
        if (type == FieldType::Decimal) d.displayFormat = NumberDisplayFormat(ctx.record.AmtPoint);
        l.addField(d);
    };
    const QString data = F("QENAADATA");
    memory("BIL_DD", FieldType::DateTime, 10013, data);
    memory("AMTNOFARP", FieldType::Decimal, 11002, data);
    memory("AMTN_RCV", FieldType::Decimal, 10016, data);
    memory("REM", FieldType::String, 12010, F("QENCJ"));
    memory("BIL_NO", FieldType::String, 10019, data);
    memory("INV_NO", FieldType::String, 10010, data);
    memory("PAY_DD", FieldType::DateTime, 10011, data);
    memory("BAT_NO", FieldType::String, 10012, data);
    memory("BIL_ID", FieldType::String, 0, data);
}

// A new sheet starts as not generated. generateInTransaction sets T once a payment was made, and
// flush builds the voucher only at T.
void ChequeSheet::newHeadDefaults(DataSet& head) { head.setValue(F("RP_FLAG"), F("F")); }

void ChequeSheet::copiedLine(int row) {
    // A copy belongs to no payment or item: with PT_NO kept, two lines would claim one payment,
    // and with ARP_NO kept, the copy would pay the same item a second time.
    for (const char* f : {"PT_NO", "ARP_NO", "ARP_OPN_ID"}) lines().setRowValue(row, F(f), QVariant());
}

// The item's columns beside a loaded line.
void ChequeSheet::completeLine(int row) {
    IssueLines& l = lines();
    const QString arp = l.textOf(row, F("ARP_NO"));
    // A typed line names no item, so its extra columns stay empty.
    if (arp.isEmpty()) return;
    const QString opn = l.textOf(row, F("ARP_OPN_ID"));
    // An empty opening flag counts as 2, the same default that the generation and the undo use to
    // find the item.
    auto q = select(ctx, Sql(QStringLiteral("SELECT BIL_DD, AMTN, AMTN_RCV, REM, BIL_ID, BIL_NO, INV_NO, PAY_DD, BAT_NO, OPN_ID "
                                            "FROM MF_ARP WHERE ARP_ID = '2' AND OPN_ID = ? AND ARP_NO = ?"),
                             {opn.isEmpty() ? F("2") : opn, arp}));
    if (q->isEmpty()) return;
    for (const char* f : {"BIL_DD", "AMTN_RCV", "REM", "BIL_ID", "BIL_NO", "INV_NO", "PAY_DD", "BAT_NO"}) l.setRowValue(row, F(f), q->value(F(f)));
    // The item's full amount goes to AMTNOFARP, because AMTN of the line is what the cheque pays.
    l.setRowValue(row, F("AMTNOFARP"), q->value(F("AMTN")));
}

// ---------------------------------------------------------------- the payables query

bool ChequeSheet::canQueryPayables() {
    if (!head().asString(F("BACC_NO")).trimmed().isEmpty()) return true;
    MessageDlg(text(19002), MsgDlgType::Information, mbOK);
    if (onFocusField) onFocusField(F("BACC_NO"));
    return false;
}

// Finds the cheque date of the bill an item came from. The kind picks the table, and withKind says
// whether the query needs the kind beside the number: PB goes to MF_PSS with both, TB to MF_TB
// with the number alone. An unlisted kind, a missing bill or an empty date gives an invalid QDate,
// on which queryPayables keeps the head's due date.
QDate ChequeSheet::sourceChequeDate(const QString& bilId, const QString& bilNo) {
    struct Source {
        QStringList kinds;
        const char* sql;
        bool withKind;
    };
    static const Source sources[] = {
        {{F("PC"), F("PB"), F("PD"), F("SA"), F("SB"), F("SD")}, "SELECT CHK_DD FROM MF_PSS WHERE PS_ID = ? AND PS_NO = ?", true},
        {{F("LN"), F("LB"), F("BN"), F("BB")}, "SELECT CHK_DD FROM MF_BLN WHERE BL_ID = ? AND BL_NO = ?", true},
        {{F("TB")}, "SELECT CHK_DD FROM MF_TB WHERE TB_NO = ?", false},
        {{F("TC")}, "SELECT CHK_DD FROM MF_TC WHERE TC_NO = ?", false},
        {{F("ER"), F("EP")}, "SELECT CHK_DD FROM TF_EXP WHERE EP_ID = ? AND EP_NO = ?", true},
    };
    for (const Source& s : sources) {
        if (!s.kinds.contains(bilId)) continue;
        const QVariantList r = Database::firstRow(
            ctx.orvData(), s.withKind ? Sql(F(s.sql), {bilId, bilNo}) : Sql(F(s.sql), {bilNo}));
        return r.isEmpty() ? QDate() : r.at(0).toDateTime().date();
    }
    return {};
}

bool ChequeSheet::queryPayables(const PayablesQuery& c) {
    if (!canQueryPayables()) return false;
    Sql sql(QStringLiteral("SELECT CUS_NO, ARP_NO, OPN_ID, AMTN, AMTN_RCV, BIL_DD, REM, BIL_ID, BIL_NO, INV_NO, PAY_DD, BAT_NO, "
                           "CLOSE_ID FROM MF_ARP WHERE ARP_ID = '2'"));
    // Without an account currency, only items with no currency are offered; NULL and an empty
    // CUR_ID both count as none.
    if (accountCurrency_ && !accountCurrency_->isEmpty()) sql.add(QStringLiteral(" AND CUR_ID = ?"), {*accountCurrency_});
    else sql.add(QStringLiteral(" AND (CUR_ID IS NULL OR CUR_ID = '')"));
    // An absent bound adds no condition, so a range can be open at either end or at both.
    const auto range = [&](const char* field, const QVariant& from, const QVariant& to) {
        if (from.isValid() && !from.isNull()) sql.add(QStringLiteral(" AND %1 >= ?").arg(F(field)), {from});
        if (to.isValid() && !to.isNull()) sql.add(QStringLiteral(" AND %1 <= ?").arg(F(field)), {to});
    };
    const auto dayOf = [](const QDate& d) { return d.isValid() ? QVariant(atMidnight(d)) : QVariant(); };
    // The upper bound is the last second of the day, so an item dated 31 March at 15:00 is still
    // inside a range that ends on 31 March.
    const auto lastMoment = [](const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(23, 59, 59))) : QVariant(); };
    range("BIL_DD", dayOf(c.fromBillDate), lastMoment(c.toBillDate));
    range("PAY_DD", dayOf(c.fromPayDate), lastMoment(c.toPayDate));
    range("CUS_NO", c.fromSupplier.trimmed().isEmpty() ? QVariant() : QVariant(c.fromSupplier.trimmed()),
          c.toSupplier.trimmed().isEmpty() ? QVariant() : QVariant(c.toSupplier.trimmed()));
    // COALESCE keeps the items without a BIL_ID when a kind is switched off: in SQL, NULL <> 'PB'
    // is not true and would drop them.
    for (const auto& [on, id] : {std::pair{c.kindPB, "PB"}, {c.kindPD, "PD"}, {c.kindTC, "TC"}})
        if (!on) sql.add(QStringLiteral(" AND COALESCE(BIL_ID, '') <> ?"), {F(id)});
    sql.add(QStringLiteral(" ORDER BY CUS_NO NULLS FIRST, ARP_NO"));
    auto q = select(ctx, sql);
    // Nothing on the sheet has been changed up to here, so a query without rows leaves the head,
    // the lines and a line being edited as they were.
    if (q->isEmpty()) {
        MessageDlg(text(15008), MsgDlgType::Information, mbOK);
        return false;
    }
    IssueLines& l = lines();
    // A line still being edited is given up first, as the whole set of rows is replaced below.
    if (l.isEditing()) l.cancel();
    editHead();
    const QVariant due = head().value(F("END_DD"));
    QVector<QVariantList> rows;
    // A row as wide as the field list with nothing in it. Each item starts from a copy and fills
    // it by field index; columns not set, such as CHK_NO and PT_NO, stay empty.
    const QVariantList empty = [&] {
        QVariantList r;
        for (int i = 0; i < l.fieldDefs().size(); ++i) r << QVariant();
        return r;
    }();
    for (q->first(); !q->eof(); q->next()) {
        // What is still open becomes the line's amount: an item of 1000.00 with 400.00 paid offers
        // 600.00. Rounding comes before the zero test, so with two decimals a rest of 0.004 is
        // left out, while a negative rest is still offered.
        const Decimal open = (q->asDecimal(F("AMTN")) - q->asDecimal(F("AMTN_RCV"))).round(ctx.record.AmtPoint);
        if (q->asString(F("CLOSE_ID")).trimmed() == u"T" || open.isZero()) continue;
        QVariantList r = empty;
        const auto set = [&](const char* f, const QVariant& v) { r[l.fieldIndex(F(f))] = v; };
        set("CUS_NO", q->value(F("CUS_NO")));
        set("ARP_NO", q->value(F("ARP_NO")));
        set("ARP_OPN_ID", q->value(F("OPN_ID")));
        set("AMTN", open.toVariant());
        set("AMTNOFARP", q->value(F("AMTN")));
        for (const char* f : {"AMTN_RCV", "BIL_DD", "REM", "BIL_ID", "BIL_NO", "INV_NO", "PAY_DD", "BAT_NO"}) set(f, q->value(F(f)));
        // The head's due date stands unless dueFromSourceBill is set and the source bill has a
        // valid date.
        QVariant lineDue = due;
        if (dueFromSourceBill) {
            const QDate d = sourceChequeDate(q->asString(F("BIL_ID")).trimmed(), q->asString(F("BIL_NO")).trimmed());
            if (d.isValid()) lineDue = atMidnight(d);
        }
        set("END_DD", lineDue);
        rows << r;
    }
    l.setAllRows(rows);
    refreshLines();
    l.first();
    return true;
}

// ---------------------------------------------------------------- save checks

void ChequeSheet::checkLines() {
    // Goes first, because the note check below relies on the PT_NO of the lines, which means
    // something only while they agree with what is stored.
    keepStoredPayments();
    IssueLines& l = lines();
    for (int r = 0; r < l.recordCount(); ++r) {
        l.setRecNo(r);
        const QString no = l.textOf(r, F("CHK_NO")), pt = l.textOf(r, F("PT_NO"));
        // A note payable of the number that the line's own payment did not register (the notes
        // are locked since the save began).
        const QVariantList note = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT RPC_NO FROM MF_CHK WHERE (CHK_ID = '1') AND (CHK_NO = ?)"), {no}));
        // A line may keep its own cheque: with PT_NO P7, a note whose RPC_NO is P7 passes and one
        // of P8 is refused. A line without a payment is refused for any note payable that has its
        // number.
        if (!note.isEmpty() && (pt.isEmpty() || note.at(0).toString().trimmed() != pt)) refuse(19034, F("CHK_NO"));
    }
    // An item may wait for payment on one sheet only. Lines of other sheets count while they have
    // no PT_NO; the sheet's own stored lines are left out by number, or saving it again would be
    // refused because of itself.
    for (int r = 0; r < l.recordCount(); ++r) {
        const QString arp = l.textOf(r, F("ARP_NO"));
        if (arp.isEmpty()) continue;
        const QVariantList other = Database::firstRow(
            ctx.orvData(), Sql(QStringLiteral("SELECT OPN_NO FROM TF_CHK1 WHERE OPN_NO <> ? AND ARP_NO = ? AND "
                                              "(PT_NO IS NULL OR PT_NO = '')"),
                               {posting::key(number()), arp}));
        if (other.isEmpty()) continue;
        l.setRecNo(r);
        refuse(20000, F("CUS_NO"), text(19035).arg(arp, other.at(0).toString().trimmed()));
    }
}

// The lines' payments are what is stored: a sheet generated (again) or undone on another desk since
// it was shown is refused, as a save of the old copy would part the lines from their payments; so
// is a save that leaves a payment with none of its lines (the payment would belong to nothing).
void ChequeSheet::keepStoredPayments() {
    // A sheet not stored yet has no payments to part from.
    if (!isStored()) return;
    const int iItm = kind.storedLineFields.indexOf(F("ITM")), iPt = kind.storedLineFields.indexOf(F("PT_NO"));
    QMap<int, QString> shown, stored;
    for (const QVariantList& r : loaded_) shown.insert(r.at(iItm).toInt(), r.at(iPt).toString().trimmed());
    for (int r = 0; r < stored_->recordCount(); ++r)
        stored.insert(stored_->rowValueOf(r, F("ITM")).toInt(), stored_->textOf(r, F("PT_NO")));
    // Read again from the database, since the head on screen still has the flag it was loaded
    // with.
    const QString flag = Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT RP_FLAG FROM MF_CHK1 WHERE OPN_NO = ?"),
                                                             {shownNumber()}))
                             .toString()
                             .trimmed();
    if (shown != stored || flag != head().asString(F("RP_FLAG")).trimmed()) refuse(19039, F("CUS_NO"));
    QSet<QString> carried;
    for (int r = 0; r < lines().recordCount(); ++r) carried << lines().textOf(r, F("PT_NO"));
    for (const QString& pt : stored)
        if (!pt.isEmpty() && !carried.contains(pt)) refuse(19040, F("AMTN"), text(19040).arg(pt));
}

void ChequeSheet::addTakes(TakeSet& set, bool saving) {
    // A delete undoes the payments; a save takes nothing but its lines' notes.
    if (!saving && isStored()) addSheetTakes(set, shownNumber(), false);
}

// The notes of the lines' cheques and of the payments' (on both sides: a cheque may pass a
// received note on), the items the payments settled and, for a generation, the lines' items.
void ChequeSheet::addSheetTakes(TakeSet& set, const QString& sheetNo, bool withLineItems) {
    const auto addNote = [&](const QString& no) {
        if (no.isEmpty()) return;
        set.addNote(F("1"), no);
        set.addNote(F("0"), no);
    };
    const auto opening = [](const QString& opn) { return opn.isEmpty() ? F("2") : opn; };
    auto lines = select(ctx, Sql(QStringLiteral("SELECT CHK_NO, ARP_NO, ARP_OPN_ID FROM TF_CHK1 WHERE OPN_NO = ?"), {sheetNo}));
    for (lines->first(); !lines->eof(); lines->next()) {
        addNote(lines->asString(F("CHK_NO")).trimmed());
        const QString arp = lines->asString(F("ARP_NO")).trimmed();
        // The lines' own items matter only when the lines are about to be paid; a delete changes
        // just those that the payments settled.
        if (withLineItems && !arp.isEmpty()) set.addItem(F("2"), opening(lines->asString(F("ARP_OPN_ID")).trimmed()), arp);
    }
    // The LEFT JOIN keeps a payment that has no write-off row, so its note is still added. ITM = 1
    // is the value the generation writes in TC_QEN.
    auto paid = select(ctx, Sql(QStringLiteral("SELECT Q.CHK1_NO, C.ARP_NO, C.ARP_OPN_ID FROM TF_QEN Q LEFT JOIN TC_QEN C ON "
                                               "C.RP_ID = Q.RP_ID AND C.RP_NO = Q.RP_NO AND C.ITM = Q.ITM WHERE Q.RP_ID = '2' AND "
                                               "Q.ITM = 1 AND Q.RP_NO IN (SELECT PT_NO FROM TF_CHK1 WHERE OPN_NO = ?)"),
                                {sheetNo}));
    for (paid->first(); !paid->eof(); paid->next()) {
        addNote(paid->asString(F("CHK1_NO")).trimmed());
        const QString arp = paid->asString(F("ARP_NO")).trimmed();
        if (!arp.isEmpty()) set.addItem(F("2"), opening(paid->asString(F("ARP_OPN_ID")).trimmed()), arp);
    }
}

void ChequeSheet::flush() {
    // A sheet not generated yet gets no voucher from a save.
    if (head().asString(F("RP_FLAG")).trimmed() == u"T") buildVoucher();
}

// No GivenBack is passed, as nothing is taken again from the items after a delete.
void ChequeSheet::deleteSheet() { undoIssuePayments(number()); }

// ---------------------------------------------------------------- generation

bool ChequeSheet::generate() {
    // Generating changes the sheet: the update right, as the tool bar asks it of a save.
    if (!key.hasRight(2)) {
        MessageDlg(LoadFormResourceStr(ctx, F("QEN"), 12), MsgDlgType::Warning, mbOK);
        return false;
    }
    // The generation reads the stored rows, so changes still on the screen would be missing from
    // the payments.
    if (!isStored() || head().isEditing() || lines().isEditing()) {
        MessageDlg(text(19037), MsgDlgType::Information, mbOK);
        return false;
    }
    if (MessageDlg(text(19027), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    if (lines().recordCount() == 0) {
        MessageDlg(text(19024), MsgDlgType::Information, mbOK);
        return false;
    }
    UserOperation op(ctx.orvData());
    op.context = &ctx;
    // Tells other failures from an Abort, whose reason the user has already seen: the check of the
    // open amount shows 19036 itself, so 19030 must not follow it.
    bool failed = false;
    GenerationResult result;
    const bool ok = op.run([&] {
        try {
            result = generateInTransaction();
        } catch (const EAbort&) {
            throw;
        } catch (...) {
            failed = true;
            // Thrown on so that run learns of the failure; swallowed here, the work would look
            // finished to it.
            throw;
        }
    });
    // The number is kept before the sheet is shown again. That happens after a failure as well, so
    // the screen agrees with what is stored either way.
    const QString no = shownNumber();
    showSheet(no);
    if (!ok) {
        if (failed) MessageDlg(text(19030), MsgDlgType::Information, mbOK);
        return false;
    }
    MessageDlg(text(19026), MsgDlgType::Information, mbOK);
    return true;
}

// Does the work of generate inside its transaction and returns the numbers of the payments made.
// The order matters: the notes and items are locked before the old payments are undone, and the
// undo comes before the lines are checked, so that the open amounts include what it gave back. The
// lines are all checked and grouped before the first payment is made.
ChequeSheet::GenerationResult ChequeSheet::generateInTransaction() {
    const QString no = shownNumber();
    // Date, bank account, department and users come from the stored head and not from the screen.
    auto h = select(ctx, Sql(QStringLiteral("SELECT CHK_DD, BACC_NO, OPN_MAN, DEP, USR, VOH_ID, VOH_NO FROM MF_CHK1 WHERE OPN_NO = ?") +
                                 forUpdate(ctx),
                             {no}));
    if (h->isEmpty()) throw DbError(QStringLiteral("The record of MF_CHK1 was changed or deleted by another user."));
    const QDate date = h->asDateTime(F("CHK_DD")).date();
    const QString usr = h->asString(F("USR")).trimmed(), man = h->asString(F("OPN_MAN")).trimmed();
    const QString dep = h->asString(F("DEP")).trimmed(), bacc = h->asString(F("BACC_NO")).trimmed();
    // With an approval flow for the sheet's user, the items are not settled during this run.
    const bool flow = !GetApprovalFlow(ctx, F("KL"), usr).isEmpty();
    // Everything the run gives back to and takes from, in the one order of every bill: the
    // cheques' notes, then the items; read once here, before the old payments go.
    TakeSet set(ctx);
    addSheetTakes(set, no, true);
    set.lock();
    GivenBack givenBack;
    // The line numbers whose payment stays. They are passed over below, or their cheque would be
    // paid a second time.
    const QSet<int> kept = undoIssuePayments(no, &givenBack);

    // The stored lines, locked: the cheques of the lines that keep no payment, and what each
    // pays on its item, within what is open on the item (with what the undo gave back).
    struct Line {
        int itm;
        QString cus, chkNo, arpNo, opnId;
        Decimal amtn;
        QDate due, billDate;
        bool itemFound = false;
    };
    struct Group {
        QString cus, chkNo;
        QDate due;
        Decimal amtn;
        QList<Line> lines;
    };
    QList<Group> groups;
    QHash<QString, Decimal> taken;  // by item, what this run's earlier lines take
    const int places = ctx.record.AmtPoint;
    auto q = select(ctx, Sql(QStringLiteral("SELECT ITM, CUS_NO, AMTN, END_DD, CHK_NO, ARP_NO, ARP_OPN_ID FROM TF_CHK1 WHERE "
                                            "OPN_NO = ? ORDER BY ITM") +
                                 forUpdate(ctx),
                             {no}));
    for (q->first(); !q->eof(); q->next()) {
        Line line{q->asInteger(F("ITM")), q->asString(F("CUS_NO")).trimmed(), q->asString(F("CHK_NO")).trimmed(),
                  q->asString(F("ARP_NO")).trimmed(), q->asString(F("ARP_OPN_ID")).trimmed(), q->asDecimal(F("AMTN")),
                  q->asDateTime(F("END_DD")).date(), {}};
        // A line without a cheque number or with a zero amount has nothing to pay and is left out
        // without a message.
        if (kept.contains(line.itm) || line.chkNo.isEmpty() || line.amtn.isZero()) continue;
        if (line.opnId.isEmpty()) line.opnId = F("2");
        if (!line.arpNo.isEmpty()) {
            const TakenItem& item = set.item(F("2"), line.opnId, line.arpNo);
            if (item.found) {
                line.itemFound = true;
                line.billDate = item.bilDd.date();
                const QString itemKey = line.opnId + u'|' + line.arpNo;
                // Earlier lines of this run count against the same item: with 600 open, a line of
                // 400 leaves 200, and a next line of 300 is refused with 19036. A negative line is
                // not checked; it lowers what is taken and so leaves more for the lines after it.
                const Decimal left = OpenForTake(item, givenBack.value(itemKey)) - taken.value(itemKey);
                taken[itemKey] += line.amtn;
                if (line.amtn.sign() > 0 && TakeBeyondOpen(line.amtn, left, std::nullopt, places)) {
                    setLastTag(19036, F("AMTN"));
                    MessageDlg(text(19036).arg(line.itm).arg(line.arpNo, FormatNumber(left, NumberDisplayFormat(places))),
                               MsgDlgType::Error, mbOK);
                    // Leaves by an exception, so the payments undone above come back with the
                    // transaction.
                    Abort();
                }
                // Settled at once without a flow; the payment's stamp says so for its take-back.
                if (!flow) MoveItemReceived(ctx, F("2"), line.opnId, line.arpNo, line.amtn, Decimal(0), false);
            }
        }
        // Lines of 400 and 300 with the same supplier, cheque number and due date make one group
        // of 700; another due date starts a new group. The pointer leads into the list, which an
        // append may move, so it is looked up again for each line.
        Group* g = nullptr;
        for (Group& e : groups)
            if (e.cus == line.cus && e.chkNo == line.chkNo && e.due == line.due) g = &e;
        if (!g) {
            groups.append(Group{line.cus, line.chkNo, line.due, {}, {}});
            g = &groups.last();
        }
        g->amtn += line.amtn;
        g->lines << line;
    }

    GenerationResult result;
    const Engine engine = ctx.dialect().engine();
    for (const Group& g : groups) {
        AutoReceiptLine a;
        a.BilId = F("KL");
        a.Date = date;
        a.CusNo = g.cus;
        a.ExcRto = Decimal(1);
        a.Note = g.amtn;
        a.ChkNo = g.chkNo;
        a.Dep = dep;
        a.NoteBank = bacc;
        a.EndDD = g.due;
        a.UsrNo = man;
        a.BilNo = no;
        a.Usr = usr;
        QString pt;
        if (!CreateAutoReceipt(ctx, a, pt) || pt.isEmpty()) continue;
        result.payments << pt;
        // ITM2 counts from 1 within each payment, and deleteIssuePayment reads the rows back in
        // that order.
        int itm2 = 0;
        for (const Line& line : g.lines) {
            exec(ctx, Sql(QStringLiteral("UPDATE TF_CHK1 SET PT_NO = ? WHERE OPN_NO = ? AND ITM = ?"), {pt, no, line.itm}));
            // The item and amount of each line are stored with the payment because the undo works
            // from these rows and not from the sheet's lines, which may have changed by then. A
            // line without an item gets NULL in both item columns, and the sheet's date stands in
            // where no bill date was found.
            exec(ctx, Sql(QStringLiteral("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, RP_DD, BIL_DD, CUS_NO, "
                                         "SAL_NO, DEP, AMTN_CLS) VALUES ('2', ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {pt, ++itm2, textOrNull(line.arpNo), line.arpNo.isEmpty() ? QVariant() : QVariant(line.opnId),
                           day(date), day(line.billDate.isValid() ? line.billDate : date), line.cus, man, dep,
                           Database::bindable(line.amtn.toVariant(), engine, F("AMTN_CLS"))}));
        }
        // Called while the transaction is still open, so an exception from it takes back the whole
        // run.
        if (afterPayment) afterPayment(pt);
    }
    if (result.payments.isEmpty()) return result;
    // From here on a save of the sheet builds its voucher in flush, and a desk that still shows
    // the old flag is refused by keepStoredPayments.
    exec(ctx, Sql(QStringLiteral("UPDATE MF_CHK1 SET RP_FLAG = 'T' WHERE OPN_NO = ?"), {no}));
    // The kind the options give the notes made of the sheet's cheques.
    if (!noteKind.isEmpty() && noteKind != u"0")
        for (const Group& g : groups)
            exec(ctx, Sql(QStringLiteral("UPDATE MF_CHK SET CHK_KND = ? WHERE CHK_ID = '1' AND CHK_NO = ?"), {noteKind, g.chkNo}));
    // The sheet's voucher, once, from the lines as they now stand.
    if (IsAutoVoucher(ctx, F("KL"), usr)) {
        QString made;
        GenerateBillVoucher(ctx, h->asString(F("VOH_ID")).trimmed(), h->asString(F("VOH_NO")).trimmed(), F("KL"), no, date, 0, made);
    }
    return result;
}

// The lines whose cheque moved on keep their payment; every other payment of the sheet goes.
QSet<int> ChequeSheet::undoIssuePayments(const QString& sheetNo, GivenBack* givenBack) {
    QSet<int> kept;
    QStringList payments, keptPayments;
    QList<std::pair<int, QString>> rows;
    auto q = select(ctx, Sql(QStringLiteral("SELECT ITM, CHK_NO, PT_NO FROM TF_CHK1 WHERE OPN_NO = ? ORDER BY ITM"), {sheetNo}));
    for (q->first(); !q->eof(); q->next()) {
        const QString pt = q->asString(F("PT_NO")).trimmed();
        if (pt.isEmpty()) continue;
        if (noteMovedOn(q->asString(F("CHK_NO")).trimmed())) {
            kept << q->asInteger(F("ITM"));
            keptPayments << pt;
        } else {
            rows << std::pair{q->asInteger(F("ITM")), pt};
        }
    }
    for (const auto& [itm, pt] : rows) {
        // A payment that also carries a moved-on cheque's line stays with it.
        if (keptPayments.contains(pt)) {
            kept << itm;
            continue;
        }
        // A payment shared by several lines is listed once, so its amounts are reversed once.
        if (!payments.contains(pt)) payments << pt;
    }
    for (const QString& pt : payments) {
        deleteIssuePayment(pt, givenBack);
        // Clears the link on all the sheet's lines of this payment, so that they count as unpaid
        // again.
        exec(ctx, Sql(QStringLiteral("UPDATE TF_CHK1 SET PT_NO = NULL WHERE OPN_NO = ? AND PT_NO = ?"), {sheetNo, pt}));
    }
    return kept;
}

// What the payment settled, posted and registered comes off as its stored rows say.
void ChequeSheet::deleteIssuePayment(const QString& pt, GivenBack* givenBack) {
    if (pt.isEmpty()) return;
    RecycleBillNo(ctx, pt);
    auto line = select(ctx, Sql(QStringLiteral("SELECT CUS_NO, RP_DD, CHK_MAN, USR, IDX_NO FROM TF_QEN WHERE RP_ID = '2' AND RP_NO = ? "
                                               "AND ITM = 1") +
                                    forUpdate(ctx),
                                {pt}));
    // Without its row in TF_QEN there is neither supplier nor date to reverse by, so nothing more
    // is done.
    if (line->isEmpty()) return;
    // An empty CHK_MAN means not posted. ReverseArpBalance is told so, and the items are then left
    // alone, as the generation settles none under an approval flow.
    const bool posted = !line->asString(F("CHK_MAN")).trimmed().isEmpty();
    const QString cus = line->asString(F("CUS_NO")).trimmed(), usr = line->asString(F("USR")).trimmed();
    const QDate date = line->asDateTime(F("RP_DD")).date();
    auto lines = select(ctx, Sql(QStringLiteral("SELECT ARP_NO, ARP_OPN_ID, AMTN_CLS FROM TC_QEN WHERE RP_ID = '2' AND RP_NO = ? "
                                                "AND ITM = 1 ORDER BY ITM2"),
                                 {pt}));
    for (lines->first(); !lines->eof(); lines->next()) {
        const Decimal cls = lines->asDecimal(F("AMTN_CLS"));
        // Stands before the continue below, because the balance is reversed for lines without an
        // item too.
        ReverseArpBalance(ctx, F("KL"), F("2"), cus, date, cls, Decimal(0), usr, line->asString(F("IDX_NO")).trimmed(), posted);
        const QString arp = lines->asString(F("ARP_NO")).trimmed();
        QString opn = lines->asString(F("ARP_OPN_ID")).trimmed();
        if (opn.isEmpty()) opn = F("2");
        if (!posted || arp.isEmpty()) continue;
        // An amount counts as given back only when the settlement was really taken back. The key
        // joins opening flag and item number, such as 2|A15, and must be built just as the
        // generation builds its own.
        if (TakeBackArpSettlement(ctx, F("2"), opn, arp, cls, Decimal(0)) && givenBack) (*givenBack)[opn + u'|' + arp] += cls;
    }
    // Deleted only after the loop, which takes its items and amounts from these rows.
    exec(ctx, Sql(QStringLiteral("DELETE FROM TC_QEN WHERE RP_ID = '2' AND RP_NO = ? AND ITM = 1"), {pt}));
    // The payment's head may be absent. When it is there, PostReceiptNotesAndBank runs while
    // MF_QEN still holds it, and the record is deleted afterwards.
    if (!Database::firstRow(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM MF_QEN WHERE RP_ID = '2' AND RP_NO = ?"), {pt})).isEmpty()) {
        ReceiptNotesRow notes;
        notes.RP_ID = F("2");
        notes.RP_NO = pt;
        notes.RP_DD = date;
        notes.CUS_NO = cus;
        notes.USR = usr;
        PostReceiptNotesAndBank(ctx, F("KL"), 0, {}, {}, {}, {}, notes);
        exec(ctx, Sql(QStringLiteral("DELETE FROM MF_QEN WHERE RP_ID = '2' AND RP_NO = ?"), {pt}));
    }
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_QEN3 WHERE RP_ID = '2' AND RP_NO = ? AND ITM = 1"), {pt}));
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_QEN WHERE RP_ID = '2' AND RP_NO = ? AND ITM = 1"), {pt}));
}

}  // namespace qen
