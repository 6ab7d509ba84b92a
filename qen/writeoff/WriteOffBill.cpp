/*
 * Saves and deletes batch write-offs, which close open items of one party against receipt lines
 * already booked. save() checks the input without writing, then runs saveInTransaction() as one
 * operation. That reads the stored bill with lockStored(), gathers the old and new items and
 * receipt lines in one TakeSet, locks them and checks them again. Only then does takeBack() undo
 * the old bill, after which the new head, lines, postings, receipt marks and voucher are written.
 * remove() shares the lockStored() and takeBack() steps. Both directions post through postLines(),
 * with "+" to book and "-" to undo.
 */
#include "writeoff/WriteOffBill.h"

#include "DataSet.h"
#include "Database.h"
#include "Language.h"
#include "Operation.h"
#include "Prompt.h"
#include "SqlDataSets.h"
#include "common/Approval.h"
#include "common/BillChecks.h"
#include "common/BillNumbering.h"
#include "common/SharedTables.h"
#include "posting/ArpBalances.h"
#include "posting/OpenItems.h"
#include "posting/PostingRows.h"
#include "posting/Takes.h"
#include "posting/VoucherEngine.h"
#include "earlier/AdvanceAllocations.h"

namespace qen {

using namespace posting;

namespace {

QDateTime atMidnight(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// An empty text goes to the database as NULL, so optional head and line columns do not hold empty
// strings.
QVariant orNull(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

}  // namespace

// Only side "2" gives "CP"; any other side gives "CR". bilId is the bill kind handed to numbering,
// approval and voucher calls, while side is the RP_ID in the table keys.
WriteOffBill::WriteOffBill(CompanyContext& c, const QString& s)
    : ctx(c), side(s), bilId(s == u"2" ? QStringLiteral("CP") : QStringLiteral("CR")) {}

// Returns false in every case, so that a check in save() can record its message and leave in one
// statement.
bool WriteOffBill::refuse(int tag, const QString& set) {
    lastTag_ = tag;
    lastSet_ = set;
    return false;
}

Decimal WriteOffBill::receivedAmount(const QString& rpNo, int itm, bool foreign) {
    const Received r = receivedAmounts(rpNo, itm);
    return foreign ? r.amt : r.amtn;
}

// The line's parts and its other-account rows in one read, summed here exactly.
WriteOffBill::Received WriteOffBill::receivedAmounts(const QString& rpNo, int itm) {
    // Builds the column list with the AMTN names first and the AMT names after them, each prefixed
    // with the alias "Q.". The summing loop below depends on this order.
    QStringList parts;
    for (const char* p : {"AMTN", "AMT"})
        for (const char* f : kReceiptLineParts)
            parts << QStringLiteral("Q.") + QLatin1String(p) + QLatin1String(f);
    // The left join keeps a line that has no other-account rows. With several such rows the TF_QEN
    // columns repeat on each, so the parts may be added from the first row only, while the O
    // columns are added from every row.
    auto q = select(ctx, Sql(QStringLiteral("SELECT %1, O.AMTN AS O_AMTN, O.AMT AS O_AMT FROM TF_QEN Q LEFT JOIN TF_QEN3 O ON "
                                            "O.RP_ID = Q.RP_ID AND O.RP_NO = Q.RP_NO AND O.ITM = Q.ITM WHERE Q.RP_ID = ? AND "
                                            "Q.RP_NO = ? AND Q.ITM = ?")
                                 .arg(parts.join(u',')),
                             {side, rpNo, itm}));
    Received r;
    if (q->isEmpty()) return r;
    q->first();
    // The first eight names are the local amounts and the rest the foreign ones, so the 8 must
    // stay equal to the number of entries in kReceiptLineParts. mid(2) strips the "Q." to get the
    // result's field name.
    for (int i = 0; i < parts.size(); ++i) (i < 8 ? r.amtn : r.amt) += q->asDecimal(parts[i].mid(2));
    for (; !q->eof(); q->next()) {
        r.amtn += q->asDecimal(QStringLiteral("O_AMTN"));
        r.amt += q->asDecimal(QStringLiteral("O_AMT"));
    }
    return r;
}

namespace {
// The row layout that postLines() and PostArpClosing() are given. Lines read back from TF_CLS and
// lines just saved both go through it, so a field needed for posting has to be added here and
// filled in both places.
void defineClosingLines(MMemTable& lines) {
    for (const char* f : {"ARP_ID", "ARP_OPN_ID", "ARP_NO", "CUS_NO"}) lines.addField({QLatin1String(f)});
    lines.addField({QStringLiteral("BIL_DD"), FieldType::DateTime});
    lines.addField({QStringLiteral("AMTN_CLS"), FieldType::Decimal});
    lines.addField({QStringLiteral("AMT_CLS"), FieldType::Decimal});
    lines.open();
}
}  // namespace

// Posts a bill from its rows in TF_CLS. The join needs the MF_CLS head as well, for its user and
// currency, so both must still be stored as they were saved when this runs.
void WriteOffBill::postItems(const QString& sign, const QString& clsNo, bool posted) {
    MMemTable lines;
    defineClosingLines(lines);
    auto q = select(ctx, Sql(QStringLiteral("SELECT L.ARP_ID, L.ARP_OPN_ID, L.ARP_NO, L.CUS_NO, L.BIL_DD, L.AMTN_CLS, "
                                            "L.AMT_CLS, H.CUR_ID, H.USR FROM TF_CLS L JOIN MF_CLS H ON H.RP_ID = L.RP_ID "
                                            "AND H.CLS_NO = L.CLS_NO WHERE L.RP_ID = ? AND L.CLS_NO = ? ORDER BY L.ITM"),
                             {side, clsNo}));
    if (q->isEmpty()) return;
    const QString usr = q->asString(QStringLiteral("USR")).trimmed();
    const bool foreignHead = !q->asString(QStringLiteral("CUR_ID")).trimmed().isEmpty();
    for (q->first(); !q->eof(); q->next()) {
        lines.append();
        for (const char* f : {"ARP_ID", "ARP_OPN_ID", "ARP_NO", "CUS_NO", "BIL_DD", "AMTN_CLS", "AMT_CLS"})
            lines.setValue(QLatin1String(f), q->value(QLatin1String(f)));
        lines.post();
    }
    postLines(sign, lines, usr, foreignHead, posted);
}

// PostArpClosing() runs for each bill and is told whether it is posted; the items in MF_ARP move
// only for a posted one. Taking back with a different flag than the save used would leave the
// items out of step with the stored lines.
void WriteOffBill::postLines(const QString& sign, MMemTable& lines, const QString& usr, bool foreignHead, bool posted) {
    PostArpClosing(ctx, sign, bilId, side, lines, usr, QString(), posted);
    if (!posted) return;
    const int places = ctx.record.AmtPoint;
    const bool back = sign == u"-";
    // The items were locked with the bill's other takes before anything was written.
    for (lines.first(); !lines.eof(); lines.next()) {
        const QString arpId = lines.asString(QStringLiteral("ARP_ID")).trimmed();
        const QString opnId = lines.asString(QStringLiteral("ARP_OPN_ID")).trimmed();
        const QString arpNo = lines.asString(QStringLiteral("ARP_NO")).trimmed();
        // Turns a line's signed amount into the item's own sign and reverses it for a take-back.
        // On side "1", a line of -300 on an item with ARP_ID "2" gives -300 * -1 = 300 when
        // booked, and -300 * (-1 * -1) = -300 when taken back.
        const Decimal d(sideFactor(arpId) * (back ? -1 : 1));
        const Decimal amtn = lines.asDecimal(QStringLiteral("AMTN_CLS")) * d;
        // A bill without a head currency moves no foreign amount, whatever AMT_CLS holds on its
        // lines.
        const Decimal amt = foreignHead ? lines.asDecimal(QStringLiteral("AMT_CLS")) * d : Decimal();
        if (!back) {
            // Marked written off by a batch with the same move (a missing item is skipped).
            exec(ctx, ItemReceivedMove(ctx, arpId, opnId, arpNo, amtn, amt, back, false, QStringLiteral("ISMULTCUS = 'T'")));
            continue;
        }
        if (!MoveItemReceived(ctx, arpId, opnId, arpNo, amtn, amt, back)) continue;  // a missing item is skipped
        // The mark is cleared only once the received amount, rounded to the company's places, is
        // back at zero. An item that still has another part received keeps it. This must follow
        // the move, as it tests the amount the move left.
        exec(ctx, Sql(QStringLiteral("UPDATE MF_ARP SET ISMULTCUS = 'F' WHERE ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ? "
                                     "AND %1 = 0").arg(ctx.dialect().round(QStringLiteral("COALESCE(AMTN_RCV, 0)"), places)),
                      {arpId, opnId, arpNo}));
    }
}

// Locks the head row and collects what the stored bill holds, but does not lock the items and
// receipt lines. The caller adds its own takes first and then calls takes.lock(). nullopt means
// there is no such bill.
std::optional<WriteOffBill::Stored> WriteOffBill::lockStored(const QString& clsNo, TakeSet& takes) {
    auto h = select(ctx, Sql(QStringLiteral("SELECT USR, VOH_NO, CHK_MAN FROM MF_CLS WHERE RP_ID = ? AND CLS_NO = ?") +
                                 forUpdate(ctx),
                             {side, clsNo}));
    if (h->isEmpty()) return std::nullopt;
    Stored st;
    st.usr = h->asString(QStringLiteral("USR")).trimmed();
    st.vohNo = h->asString(QStringLiteral("VOH_NO")).trimmed();
    // What the save posted, by the stored approval stamp (never today's approval flow).
    st.posted = !h->asString(QStringLiteral("CHK_MAN")).trimmed().isEmpty();
    auto l = select(ctx, Sql(QStringLiteral("SELECT ARP_ID, ARP_OPN_ID, ARP_NO, AMTN_CLS FROM TF_CLS WHERE RP_ID = ? AND "
                                            "CLS_NO = ? ORDER BY ITM"),
                             {side, clsNo}));
    for (l->first(); !l->eof(); l->next()) {
        const QString arpId = l->asString(QStringLiteral("ARP_ID")).trimmed();
        const QString opnId = l->asString(QStringLiteral("ARP_OPN_ID")).trimmed();
        const QString arpNo = l->asString(QStringLiteral("ARP_NO")).trimmed();
        takes.addItem(arpId, opnId, arpNo);
        // Keeps, in the item's sign, what the bill has already taken, so that an edit can be
        // checked against it; several lines with the same key add up. A bill that was never posted
        // leaves this empty, because its lines moved no item.
        if (st.posted) st.taken[arpId + u'|' + arpNo] += l->asDecimal(QStringLiteral("AMTN_CLS")) * Decimal(sideFactor(arpId));
    }
    auto r = select(ctx, Sql(QStringLiteral("SELECT RP_NO, ITM FROM TF_QEN WHERE ISMULTCUS = 'T' AND RP_ID = ? AND CLS_NO = ?"),
                             {side, clsNo}));
    for (r->first(); !r->eof(); r->next())
        takes.addReceiptLine(side, r->asString(QStringLiteral("RP_NO")).trimmed(), r->asInteger(QStringLiteral("ITM")));
    earlier::AddAllocatedLines(ctx, side, clsNo, takes);  // the parts of lines it took (earlier edition)
    return st;
}

// The order matters: postItems() reads the TF_CLS rows and the MF_CLS head, so the rows are
// deleted last, and callers must change or delete the head only afterwards.
void WriteOffBill::takeBack(const QString& clsNo, const Stored& stored) {
    postItems(QStringLiteral("-"), clsNo, stored.posted);
    // The parts of lines it took (earlier edition) go back first; the whole lines it took after.
    earlier::TakeBackAllocations(ctx, side, clsNo);
    // Frees the whole receipt lines by this bill's number. An edit marks its chosen lines again
    // later, so lines the clerk dropped stay free.
    exec(ctx, Sql(QStringLiteral("UPDATE TF_QEN SET AMTN_CLS = 0, AMT_CLS = 0, CLS_ID = 'F', CLS_NO = '' "
                                 "WHERE ISMULTCUS = 'T' AND RP_ID = ? AND CLS_NO = ?"),
                  {side, clsNo}));
    exec(ctx, Sql(QStringLiteral("DELETE FROM TF_CLS WHERE RP_ID = ? AND CLS_NO = ?"), {side, clsNo}));
}

// Sets the message before Abort() leaves the operation. The message fields are cleared only at the
// start of an attempt, so the caller can still read them after the rollback.
void WriteOffBill::refuseInside(int tag, const QString& set, const QString& text) {
    refuse(tag, set);
    lastText_ = text;
    Abort();
}

// Runs the checks that need no lock first, so that most wrong input is turned down before a
// transaction starts. What other users may change meanwhile, such as items and receipt lines, is
// checked in saveInTransaction().
bool WriteOffBill::save(WriteOffHead& head, const QVector<WriteOffLine>& lines, const QVector<WriteOffReceipt>& receipts,
                        bool foreignDisplay) {
    lastTag_ = 0;
    lastSet_.clear();
    lastText_.clear();
    const int places = ctx.record.AmtPoint, fplaces = ctx.record.ForeignAmtPoint;
    QVector<WriteOffLine> kept;
    Decimal written;
    // Works on a copy of each line, rounded to the company's places. A line whose local amount
    // rounds to zero is dropped, even if it has a foreign amount: with 2 places, 0.004 becomes
    // 0.00 and is not saved.
    for (WriteOffLine l : lines) {
        l.amtnCls = l.amtnCls.round(places);
        l.amtCls = l.amtCls.round(fplaces);
        if (l.amtnCls.isZero()) continue;
        // The total is kept in the currency shown to the clerk, and the received total is later
        // built in the same one, so the two can be compared.
        written += foreignDisplay ? l.amtCls : l.amtnCls;
        kept << l;
    }
    if (kept.isEmpty()) return refuse(19001, QStringLiteral("QENAA"));
    if (ctx.record.VoucherTemplateRequired == u"T" && head.vohId.trimmed().isEmpty())
        return refuse(19000, QStringLiteral("COMMON"));
    const QDate close = ctx.record.CloseDate;
    // The close date itself is closed: with a close date of 31 March, a bill of 31 March is
    // refused and one of 1 April passes.
    if (!head.clsDd.isValid() || (close.isValid() && head.clsDd <= close)) return refuse(19002);
    // True when the count is zero. The lookups below use it to find unknown codes; the typed
    // number uses it negated, to find one that exists.
    const auto missing = [&](const char* sql, const QVariantList& values) {
        return Database::scalar(ctx.orvData(), Sql(QLatin1String(sql), values)).toInt() == 0;
    };
    head.cusNo = head.cusNo.trimmed();
    const QString otherKind = side == u"1" ? QStringLiteral("2") : QStringLiteral("1");
    // The party through the shared key-record cache (the balances' posting reads it there too).
    if (head.cusNo.isEmpty()) return refuse(tagParty());
    MSQLTable& customers = sharedTables(ctx).table(QStringLiteral("CUST"));
    // The party must exist and have an OBJ_ID that is neither null nor the opposite side's kind.
    // Any other value passes, so a party need not be of this side alone.
    if (!customers.findKey({head.cusNo}) || customers.fieldByName(QStringLiteral("OBJ_ID")).isNull() ||
        customers.asString(QStringLiteral("OBJ_ID")).trimmed() == otherKind)
        return refuse(tagParty());
    const QString cur = head.curId.trimmed(), dep = head.dep.trimmed(), voh = head.vohId.trimmed();
    if (!cur.isEmpty() && missing("SELECT COUNT(*) FROM CUR_ID WHERE CUR_ID = ?", {cur})) return refuse(19004);
    // "0000" passes without a lookup, since it is also the value the save fills in for an empty
    // department.
    if (!dep.isEmpty() && dep != u"0000" && missing("SELECT COUNT(*) FROM DEPT WHERE DEP = ?", {dep})) return refuse(19005);
    if (!voh.isEmpty() && missing("SELECT COUNT(*) FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?", {bilId, voh}))
        return refuse(19006);
    const int totalPlaces = foreignDisplay ? fplaces : places;
    // Written off with nothing received: the totals differ. Offsets that come to zero need no
    // receipt.
    if (receipts.isEmpty() && !allocations && !written.round(totalPlaces).isZero()) return refuse(tagTotalsDiffer());
    const bool stored = !head.clsNo.trimmed().isEmpty();
    const QString typed = stored ? QString() : head.typedNo.trimmed();
    // A typed number that a bill of the side already has.
    if (!typed.isEmpty() && !missing("SELECT COUNT(*) FROM MF_CLS WHERE RP_ID = ? AND CLS_NO = ?", {side, typed}))
        return refuse(10208, QStringLiteral("INVAD"));

    // One operation: a question is asked with no transaction open, a conflict between desks runs
    // the whole save again, and an error rolls everything back and is shown.
    const WriteOffHead start = head;
    UserOperation op(ctx.orvData());
    op.context = &ctx;
    // The save changes head in place: it may clear vohId, fill dep and set clsNo. Without this
    // reset, a repeated attempt for a new bill could find clsNo filled and treat the bill as a
    // stored one.
    op.afterRollback = [&] { head = start; };
    return op.run([&] {
        lastTag_ = 0;
        lastSet_.clear();
        lastText_.clear();
        saveInTransaction(head, kept, receipts, foreignDisplay, written, totalPlaces);
    });
}

void WriteOffBill::saveInTransaction(WriteOffHead& head, const QVector<WriteOffLine>& kept,
                                     const QVector<WriteOffReceipt>& receipts, bool foreignDisplay, const Decimal& written,
                                     int totalPlaces) {
    const bool stored = !head.clsNo.trimmed().isEmpty();
    const QString typed = stored ? QString() : head.typedNo.trimmed();
    TakeSet takes(ctx);
    std::optional<Stored> was;
    // A new bill belongs to the current user. An edit keeps the user who created it, and that user
    // decides the approval and automatic voucher checks below.
    QString usr = ctx.record.UserName;
    if (stored) {
        was = lockStored(head.clsNo.trimmed(), takes);
        if (!was) refuseInside(tagNothingChosen());
        usr = was->usr;
        CheckMergedVoucher(ctx, QStringLiteral("1"), was->vohNo, bilId, head.clsNo.trimmed(), 0);
    }
    for (const WriteOffReceipt& r : receipts) takes.addReceiptLine(side, r.rpNo, r.itm);
    if (allocations) earlier::AddChosenLines(*allocations, side, takes);
    for (const WriteOffLine& l : kept) takes.addItem(l.arpId, l.opnId, l.arpNo);
    // Everything the old and the new version of the bill touch is added before this single lock.
    // The item() and receiptLine() reads below rely on it, so a take added later would not be
    // covered.
    takes.lock();

    // The chosen receipt lines, read again under the lock: approved lines of the party in the
    // bill's currency, free or this bill's own (released by its take-back below).
    const QString own = stored ? head.clsNo.trimmed() : QString();
    Decimal received = allocations ? earlier::ChosenTotal(*allocations, foreignDisplay) : Decimal();
    // Runs parallel to receipts; the loop that marks the receipt lines reads it by the same index.
    QVector<Received> amounts;  // of each receipt line, read once
    bool advance = allocations && earlier::ChoosesAdvance(*allocations);
    for (const WriteOffReceipt& r : receipts) {
        const TakenReceiptLine& l = takes.receiptLine(side, r.rpNo, r.itm);
        if (!l.found || l.isMultCus != u"T" || l.cusNo != head.cusNo || l.chkMan.isEmpty() || l.curId != head.curId.trimmed())
            refuseInside(tagNothingChosen());
        if (!l.freeFor(own))
            refuseInside(tagReceiptTaken(), QStringLiteral("QENAC"),
                         LoadFormResourceStr(ctx, QStringLiteral("QENAC"), tagReceiptTaken()).arg(r.rpNo).arg(r.itm).arg(l.clsNo));
        if (l.irpId == u"T") advance = true;
        amounts << Received{l.receivedAmtn, l.receivedAmt};
        received += foreignDisplay ? amounts.last().amt : amounts.last().amtn;
    }
    // Both totals are rounded to the places of the shown currency before they are compared, so
    // digits beyond those places cannot make a balanced bill fail.
    if (written.round(totalPlaces) != received.round(totalPlaces)) refuseInside(tagTotalsDiffer());

    // Every item must still be there, belong to the party and have what the bill takes open:
    // another bill may have settled it since the list was shown. A take beyond what is open
    // passes only where the clerk saw it so (and was asked) and no less is open now.
    const int places = ctx.record.AmtPoint;
    // Runs parallel to kept and points into takes, so takes has to outlive the writing of the
    // lines below.
    QVector<const TakenItem*> items;
    for (const WriteOffLine& l : kept) {
        const TakenItem& item = takes.item(l.arpId, l.opnId, l.arpNo);
        if (!item.found) refuseInside(tagNothingChosen());
        // With the sub-party option on, an item may also belong to a party listed directly under
        // the head's party in CUST_CHK. Parties further down are not followed.
        const bool sub = head.includeSub &&
                         Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT COUNT(*) FROM CUST_CHK WHERE CUST_UP = ? "
                                                                            "AND CUST_DW = ?"),
                                                             {head.cusNo, item.cusNo}))
                                 .toInt() > 0;
        if (item.cusNo != head.cusNo && !sub) refuseInside(tagNothingChosen());
        const Decimal f(sideFactor(l.arpId));
        // The stored bill has not been taken back yet, so its own take is still in the item. It is
        // passed along so that an edit is not refused for an amount this same bill holds. For a
        // new bill it is zero.
        const Decimal ownTake = was ? was->taken.value(l.arpId + u'|' + l.arpNo) : Decimal();
        const Decimal open = OpenForTake(item, ownTake);
        // Take, open and shown amounts are compared in the item's sign. On side "1", a line of
        // -300 with -500 shown, on an item of side "2", becomes a take of 300 against 500 shown.
        const std::optional<Decimal> shown = l.shownOpen ? std::optional<Decimal>(*l.shownOpen * f) : std::nullopt;
        if (TakeBeyondOpen(l.amtnCls * f, open, shown, places))
            refuseInside(10651, QStringLiteral("QENAA"),
                         LoadFormResourceStr(ctx, QStringLiteral("QENAA"), 10651)
                             .arg(l.arpNo, open.round(places).toString(), (l.amtnCls * f).round(places).toString()));
        items << &item;
    }

    QString oldVohNo;
    if (was) {
        oldVohNo = was->vohNo;
        // Comes after all the checks on lines and receipts, and before the head update, because
        // the take-back reads the old currency and user from the stored head.
        takeBack(head.clsNo.trimmed(), *was);
    }
    QString no = head.clsNo.trimmed();
    // An edit keeps its number; a new bill uses the typed one, or draws the next of the series for
    // the bill's date.
    if (!stored) no = typed.isEmpty() ? TakeNextBillNo(ctx, bilId, 0, head.clsDd) : typed;
    // The voucher template is kept only when a chosen receipt line or allocation is an advance;
    // otherwise it is cleared, even if the clerk picked one.
    if (!advance) head.vohId.clear();
    if (head.dep.trimmed().isEmpty()) head.dep = QStringLiteral("0000");
    // Bound by position in both statements below: the UPDATE appends side and number, the INSERT
    // puts side, number and user in front. A new head column must be added here and to both column
    // lists in the same place.
    const QVariantList values{atMidnight(head.clsDd), head.cusNo,  head.dep,         orNull(head.usrNo.trimmed()),
                              orNull(head.curId.trimmed()), head.excRto.toVariant(), orNull(head.rem),
                              orNull(head.vohId), orNull(head.batNo.trimmed()), head.includeSub ? "T" : "F"};
    // A new bill that no approval flow holds goes in approved: its head is written once.
    const bool approvedNow = !stored && approvedAtOnce(ctx, bilId, usr);
    if (stored) {
        QVariantList v = values;
        v << side << no;
        exec(ctx, Sql(QStringLiteral("UPDATE MF_CLS SET CLS_DD = ?, CUS_NO = ?, DEP = ?, USR_NO = ?, CUR_ID = ?, EXC_RTO = ?, "
                                     "REM = ?, VOH_ID = ?, BAT_NO = ?, INCLUDESON = ?, PRT_SW = 'N' WHERE RP_ID = ? AND CLS_NO = ?"),
                      v));
    } else {
        QVariantList v{side, no, usr};
        v << values;
        v << (approvedNow ? QVariant(ctx.record.UserName) : QVariant()) << (approvedNow ? QVariant(atMidnight(head.clsDd)) : QVariant());
        exec(ctx, Sql(QStringLiteral("INSERT INTO MF_CLS (RP_ID, CLS_NO, USR, CLS_DD, CUS_NO, DEP, USR_NO, CUR_ID, EXC_RTO, REM, "
                                     "VOH_ID, BAT_NO, INCLUDESON, PRT_SW, CHK_MAN, CLS_DATE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                     "?, ?, 'N', ?, ?)"),
                      v));
    }
    // The lines a few hundred to a statement (one round trip for a bill's lines).
    constexpr int kRowsPerStatement = 200;
    MMemTable posting;
    defineClosingLines(posting);
    for (int from = 0; from < kept.size(); from += kRowsPerStatement) {
        Sql sql(QStringLiteral("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CUS_NO, BIL_DD, CUR_ID, DEP, "
                               "CLS_DD, SAL_NO, AMTN_CLS, AMT_CLS) VALUES "));
        for (int i = from; i < std::min<int>(int(kept.size()), from + kRowsPerStatement); ++i) {
            const WriteOffLine& l = kept[i];
            const TakenItem& item = *items[i];
            const QVariant bilDd = item.bilDd.isValid() ? QVariant(item.bilDd) : QVariant();
            // Party, bill date, currency and department come from the locked item, not from the
            // window. ITM is i + 1 over the whole bill, so the second statement starts at 201 and
            // keys do not repeat.
            sql.add(QStringLiteral("%1(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(i > from ? QStringLiteral(", ") : QString()),
                    {side, no, i + 1, l.arpId, item.opnId, l.arpNo, item.cusNo, bilDd, orNull(item.curId), orNull(item.dep),
                     atMidnight(head.clsDd), orNull(head.usrNo.trimmed()), l.amtnCls.toVariant(), l.amtCls.toVariant()});
            // What the lines post, as a read of the stored lines gives it.
            posting.append();
            posting.setValue(QStringLiteral("ARP_ID"), l.arpId);
            posting.setValue(QStringLiteral("ARP_OPN_ID"), item.opnId);
            posting.setValue(QStringLiteral("ARP_NO"), l.arpNo);
            posting.setValue(QStringLiteral("CUS_NO"), item.cusNo);
            posting.setValue(QStringLiteral("BIL_DD"), bilDd);
            posting.setValue(QStringLiteral("AMTN_CLS"), l.amtnCls.toVariant());
            posting.setValue(QStringLiteral("AMT_CLS"), l.amtCls.toVariant());
            posting.post();
        }
        exec(ctx, sql);
    }

    bool posted = approvedNow;
    if (!approvedNow) {
        // A bill not approved at insert, which includes every edit, is registered here with its
        // head record. Registering may stamp CHK_MAN, so the stamp is read back afterwards to
        // decide whether the items move.
        MSQLTable h(ctx.orvDataName(), QStringLiteral("MF_CLS"), QStringLiteral("RP_ID;CLS_NO"));
        h.keyRecordOnly = true;
        h.open();
        if (h.findKey({side, no})) RegisterForApproval(ctx, bilId, no, 0, atMidnight(head.clsDd), h);
        // Posted when the save approved the bill (no approval flow); its take-back goes by this stamp.
        posted = !Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT CHK_MAN FROM MF_CLS WHERE RP_ID = ? AND "
                                                                    "CLS_NO = ?"),
                                                      {side, no}))
                      .toString()
                      .trimmed()
                      .isEmpty();
    }
    postLines(QStringLiteral("+"), posting, usr, !head.curId.trimmed().isEmpty(), posted);
    // A returned refusal aborts the operation here too, although head, lines and postings are
    // already written; the rollback removes them.
    if (allocations)
        if (const auto r = earlier::PostAllocations(ctx, side, no, head.cusNo, *allocations, foreignDisplay))
            refuseInside(r->tag, r->textSet, r->text);
    // Has to follow the take-back, which clears all lines carrying this bill's number. The foreign
    // amount is stored only when the bill was entered in foreign currency, otherwise zero.
    for (int i = 0; i < receipts.size(); ++i) {
        const WriteOffReceipt& r = receipts[i];
        exec(ctx, Sql(QStringLiteral("UPDATE TF_QEN SET AMTN_CLS = ?, AMT_CLS = ?, CLS_NO = ?, CLS_ID = 'T' "
                                     "WHERE RP_ID = ? AND RP_NO = ? AND ITM = ?"),
                      {amounts[i].amtn.toVariant(), foreignDisplay ? amounts[i].amt.toVariant() : QVariant(Decimal().toVariant()),
                       no, side, r.rpNo, r.itm}));
    }
    // The old voucher number is handed on so that an edit can deal with the voucher it had.
    // Without automatic vouchers, an old voucher is deleted and VOH_NO set to NULL, so the head
    // does not point to a deleted voucher.
    if (IsAutoVoucher(ctx, bilId, usr)) {
        QString newMakNo;
        GenerateBillVoucher(ctx, head.vohId, oldVohNo, bilId, no, head.clsDd, 0, newMakNo);
    } else if (!oldVohNo.isEmpty()) {
        CheckMergedVoucher(ctx, QStringLiteral("0"), oldVohNo, bilId, no, 0);
        DeleteBillVoucher(ctx, oldVohNo);
        exec(ctx, Sql(QStringLiteral("UPDATE MF_CLS SET VOH_NO = NULL WHERE RP_ID = ? AND CLS_NO = ?"), {side, no}));
    }
    head.clsNo = no;
}

// A bill that does not exist counts as not locked. The close date is inclusive, as in save().
bool WriteOffBill::isLocked(const QString& clsNo) {
    auto h = select(ctx, Sql(QStringLiteral("SELECT CLS_DD, USR, CHK_MAN FROM MF_CLS WHERE RP_ID = ? AND CLS_NO = ?"),
                             {side, clsNo.trimmed()}));
    if (h->isEmpty()) return false;
    const QDate close = ctx.record.CloseDate;
    if (close.isValid() && h->asDateTime(QStringLiteral("CLS_DD")).date() <= close) return true;
    return IsApprovalFinished(ctx, h->asString(QStringLiteral("USR")).trimmed(), h->asString(QStringLiteral("CHK_MAN")).trimmed(),
                              bilId, 0, clsNo.trimmed()) == 1;
}

void WriteOffBill::markPrinted(const QString& clsNo) {
    exec(ctx, Sql(QStringLiteral("UPDATE MF_CLS SET PRT_SW = 'Y' WHERE RP_ID = ? AND CLS_NO = ?"), {side, clsNo.trimmed()}));
}

const char* const kWriteOffLineDatesSetting = "QenACBil_DD";

bool RepairWriteOffLineDates(CompanyContext& ctx) {
    QSqlDatabase db = ctx.orvData();
    const QString setting = QString::fromLatin1(kWriteOffLineDatesSetting);
    // A plain read that spares later calls the transaction. The claim inside the transaction
    // decides when two desks get past this point together.
    if (Database::scalar(db, Sql(QStringLiteral("SELECT COUNT(*) FROM QEN_SETTING WHERE NAME = ?"), {setting})).toInt())
        return false;
    Transaction tx(db);
    if (!ClaimOncePerCompany(ctx, setting)) return false;
    // Touches only lines without a date, so saved dates stay. A line whose item no longer exists
    // gets NULL from the subquery and remains without one.
    Database::exec(db, Sql(QStringLiteral("UPDATE TF_CLS SET BIL_DD = (SELECT A.BIL_DD FROM MF_ARP A WHERE A.ARP_ID = TF_CLS.ARP_ID "
                                          "AND A.OPN_ID = TF_CLS.ARP_OPN_ID AND A.ARP_NO = TF_CLS.ARP_NO) WHERE BIL_DD IS NULL")));
    tx.commit();
    return true;
}

bool WriteOffBill::remove(const QString& clsNo) {
    lastTag_ = 0;
    lastSet_.clear();
    lastText_.clear();
    const QString no = clsNo.trimmed();
    UserOperation op(ctx.orvData());
    op.context = &ctx;
    bool gone = false;
    const bool done = op.run([&] {
        // Reset for each attempt, since the operation may run this block again after a conflict.
        gone = false;
        TakeSet takes(ctx);
        const std::optional<Stored> was = lockStored(no, takes);
        // Leaves normally with gone still false, so remove() returns false with lastTag() 0 for a
        // bill that does not exist.
        if (!was) return;
        // A voucher checked by another user or merged into an accumulated voucher goes only when
        // the clerk says so; a merged one is released first.
        if (!was->vohNo.isEmpty() && !IsVoucherChecked(ctx, was->vohNo, ctx.record.UserName) &&
            MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 19044), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes)
            Abort();
        CheckMergedVoucher(ctx, QStringLiteral("2"), was->vohNo, bilId, no, 0);
        takes.lock();
        takeBack(no, *was);
        // The bill's voucher goes with it.
        if (!was->vohNo.isEmpty()) {
            CheckMergedVoucher(ctx, QStringLiteral("0"), was->vohNo, bilId, no, 0);
            DeleteBillVoucher(ctx, was->vohNo);
        }
        // The head goes after takeBack(), which still joins it to post the lines back.
        exec(ctx, Sql(QStringLiteral("DELETE FROM MF_CLS WHERE RP_ID = ? AND CLS_NO = ?"), {side, no}));
        RecycleBillNo(ctx, no);
        DeleteApprovalRecord(ctx, bilId, no, 0);
        gone = true;
    });
    return done && gone;
}

}  // namespace qen
