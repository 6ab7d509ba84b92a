/*
 * Collects the keys of notes, receipt lines and open items, then reads their rows in sorted chunks
 * into hashes, where the callers look them up. A save first queues its keys, then calls lock(),
 * which on PostgreSQL also locks the rows, and then asks for rows by key; an answer with `found`
 * false means that the row is gone or was not queued. The three readers share one pattern: empty
 * the pending list, sort it, insert a not-found placeholder per key, and overwrite it with what
 * the database returns. The free functions at the end judge the rows read: whether a note has
 * moved on, and whether a take exceeds what is open.
 */
#include "posting/Takes.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <algorithm>

#include "DataSet.h"
#include "posting/PostingRows.h"

namespace qen {

using namespace posting;

namespace {

// Number of keys that go into one statement, which bounds the length of the OR list and the bound
// values (three per key at most, so 300). The keys are sorted before they are cut, so the chunks
// continue one order: 250 keys go out as 100, 100 and 50.
constexpr int kChunk = 100;

// Null and blank-padded columns must come out like the trimmed keys of the add methods, or a row
// read could not be matched to its placeholder.
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }
// The separator keeps neighbouring parts apart, so "1" with "23" differs from "12" with "3". An
// empty opening flag gives "1||X", the entry that stands for the item whatever its flag.
QString itemKey(const QString& arpId, const QString& opnId, const QString& arpNo) {
    return arpId + u'|' + opnId + u'|' + arpNo;
}
QString lineKey(const QString& rpId, const QString& rpNo, int itm) {
    return rpId + u'|' + rpNo + u'|' + QString::number(itm);
}
QString noteKey(const QString& chkId, const QString& chkNo) { return chkId + u'|' + chkNo; }
// Drivers hand dates over as a date, a date with time or text (SQLite has no date type), so all
// three forms are reduced to the day. Null gives an invalid QDate.
QDate dateOf(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    return parseDateTimeText(v.toString()).date();
}

// The lock of a select: rows in key order on PostgreSQL; SQLite's write transaction holds the
// whole database already (and there a sort would only cost its buffers).
// Without `locking` (a read for the window) nothing is added.
QString lockTail(CompanyContext& ctx, const QString& order, bool locking) {
    // The empty result also steers the callers: lockNotes() then joins the history into its one
    // statement, and lockItems() puts a plain sort in its place.
    if (!locking || ctx.dialect().engine() != Engine::PostgreSQL) return {};
    return QStringLiteral(" ORDER BY ") + order + QStringLiteral(" FOR UPDATE");
}

// `less` and `same` must compare the same fields, because std::unique drops equal neighbours only:
// A, B, A is sorted to A, A, B and then cut to A, B. The sort also fixes the order in which the
// chunks ask for their locks.
template <typename K, typename Less, typename Same>
QVector<K> sortedUnique(QVector<K> keys, Less less, Same same) {
    std::sort(keys.begin(), keys.end(), less);
    keys.erase(std::unique(keys.begin(), keys.end(), same), keys.end());
    return keys;
}

}  // namespace

// Queues the trimmed key without touching the database; a key queued twice is read once, as the
// sort in lockItems() drops duplicates.
void TakeSet::addItem(const QString& arpId, const QString& opnId, const QString& arpNo) {
    pendingItems_.push_back({arpId.trimmed(), opnId.trimmed(), arpNo.trimmed()});
}

void TakeSet::addReceiptLine(const QString& rpId, const QString& rpNo, int itm) {
    pendingLines_.push_back({rpId.trimmed(), rpNo.trimmed(), itm});
}

void TakeSet::addNote(const QString& chkId, const QString& chkNo) {
    pendingNotes_.push_back({chkId.trimmed(), chkNo.trimmed()});
}

// Saves that lock in this one order cannot wait for each other in a circle. Each step empties its
// own pending list, so a second call handles just the keys added since; it would, however, lock
// notes after the items of the first call, so the order holds only when everything is added
// beforehand.
void TakeSet::lock() {
    lockNotes();
    lockReceiptLines();
    lockItems();
}

// Runs the same three steps with the flag off. The guard turns it on again even when a query
// throws, so that a later lock() on this set does lock.
void TakeSet::read() {
    locking_ = false;
    const auto restore = qScopeGuard([this] { locking_ = true; });
    lock();
}

// Reads the notes and the last history row of each. Placeholders go in first, so a note the
// database does not return stays in the hash with `found` false.
void TakeSet::lockNotes() {
    const QVector<NoteKey> keys = sortedUnique(
        std::exchange(pendingNotes_, {}),
        [](const NoteKey& a, const NoteKey& b) { return std::tie(a.chkId, a.chkNo) < std::tie(b.chkId, b.chkNo); },
        [](const NoteKey& a, const NoteKey& b) { return a.chkId == b.chkId && a.chkNo == b.chkNo; });
    // Inserting replaces an earlier entry, so a key that is added and locked again starts from
    // blank values and not from the previous read.
    for (const NoteKey& k : keys) notes_.insert(noteKey(k.chkId, k.chkNo), TakenNote{false, k.chkId, k.chkNo});
    // Where nothing is locked row by row (SQLite's write transaction holds the whole database, or a
    // read for the window) each note comes with its last history row in one statement; else the
    // history is read after the lock, so that it is what the lock's holder left.
    const QString tail = lockTail(ctx_, QStringLiteral("C.CHK_ID, C.CHK_NO"), locking_);
    // PostgreSQL rejects FOR UPDATE on the optional side of an outer join, so the locking form
    // selects from MF_CHK alone and fetches the history in a second statement.
    const bool withHistory = tail.isEmpty();
    // Appends the OR list for keys `from` up to but not including `to`, without outer brackets; a
    // caller that adds a further AND condition has to bracket it.
    const auto keyed = [&](Sql& sql, const char* alias, int from, int to) {
        for (int i = from; i < to; ++i) {
            if (i > from) sql.add(QStringLiteral(" OR "));
            sql.add(QStringLiteral("(%1.CHK_ID = ? AND %1.CHK_NO = ?)").arg(QLatin1String(alias)), {keys[i].chkId, keys[i].chkNo});
        }
    };
    // `at` is the column of ITM, followed by status, PZ_NO and CHK_MAN; columns 0 and 1 must be
    // the note's key in both selects. A null ITM means the note has no history: lastItm stays 0,
    // and heldBy() then answers false.
    const auto readLast = [&](const QSqlQuery& q, int at) {
        auto it = notes_.find(noteKey(text(q.value(0)), text(q.value(1))));
        if (it == notes_.end() || q.isNull(at)) return;
        it->lastItm = q.value(at).toInt();
        it->lastSts = text(q.value(at + 1));
        it->lastPzNo = text(q.value(at + 2));
        it->lastChkMan = text(q.value(at + 3));
    };
    for (int from = 0; from < keys.size(); from += kChunk) {
        const int to = std::min<int>(int(keys.size()), from + kChunk);
        Sql sql(QStringLiteral("SELECT C.CHK_ID, C.CHK_NO, C.CHK_STS, C.INT_STS, C.PC_FLAG, C.CASH_ID, C.CUS_NO, C.BACC_NO, "
                               "C.CUR_ID, C.RPC_NO, C.AMTN, C.AMT, C.CT_SUP, C.DEP, C.SAL_NO, C.CHK_MAN, C.RCV_DD, C.EXC_RTO"));
        if (withHistory)
            sql.add(QStringLiteral(", H.ITM, H.CHK_STS, H.PZ_NO, H.CHK_MAN FROM MF_CHK C LEFT JOIN TF_CHK H ON H.CHK_ID = "
                                   "C.CHK_ID AND H.CHK_NO = C.CHK_NO AND H.ITM = (SELECT MAX(L.ITM) FROM TF_CHK L WHERE "
                                   "L.CHK_ID = C.CHK_ID AND L.CHK_NO = C.CHK_NO) WHERE "));
        else
            sql.add(QStringLiteral(" FROM MF_CHK C WHERE "));
        keyed(sql, "C", from, to);
        sql.add(tail);
        QSqlQuery q = Database::exec(ctx_.orvData(), sql);
        while (q.next()) {
            auto it = notes_.find(noteKey(text(q.value(0)), text(q.value(1))));
            if (it == notes_.end()) continue;
            TakenNote& n = *it;
            n.found = true;
            n.sts = text(q.value(2));
            n.intSts = text(q.value(3));
            n.pcFlag = text(q.value(4));
            n.cashId = text(q.value(5));
            n.cusNo = text(q.value(6));
            n.baccNo = text(q.value(7));
            n.curId = text(q.value(8));
            n.rpcNo = text(q.value(9));
            n.amtn = Decimal::fromStored(q.value(10));
            n.amt = Decimal::fromStored(q.value(11));
            n.ctSup = text(q.value(12));
            n.dep = text(q.value(13));
            n.salNo = text(q.value(14));
            n.chkMan = text(q.value(15));
            n.rcvDd = dateOf(q.value(16));
            n.excRto = Decimal::fromStored(q.value(17));
            // The note's own columns are 0 to 17, so the joined history starts at 18. A column
            // added to the select before it moves this number.
            if (withHistory) readLast(q, 18);
        }
        q.finish();
        if (withHistory) continue;
        // The last history row of each note (its rows are behind the note's lock).
        Sql last(QStringLiteral("SELECT H.CHK_ID, H.CHK_NO, H.ITM, H.CHK_STS, H.PZ_NO, H.CHK_MAN FROM TF_CHK H WHERE ("));
        // The list stands between the bracket opened above and the one closed below. AND binds
        // tighter than OR, so without them the condition on the last row would apply to the final
        // key alone, and the other notes would return their whole history.
        keyed(last, "H", from, to);
        last.add(QStringLiteral(") AND H.ITM = (SELECT MAX(L.ITM) FROM TF_CHK L WHERE L.CHK_ID = H.CHK_ID AND "
                                "L.CHK_NO = H.CHK_NO)"));
        QSqlQuery h = Database::exec(ctx_.orvData(), last);
        while (h.next()) readLast(h, 2);
    }
}

// Reads the receipt lines and adds up what each received, in both currencies, from its eight parts
// and its other-account rows.
void TakeSet::lockReceiptLines() {
    const QVector<LineKey> keys = sortedUnique(
        std::exchange(pendingLines_, {}),
        [](const LineKey& a, const LineKey& b) { return std::tie(a.rpId, a.rpNo, a.itm) < std::tie(b.rpId, b.rpNo, b.itm); },
        [](const LineKey& a, const LineKey& b) { return a.rpId == b.rpId && a.rpNo == b.rpNo && a.itm == b.itm; });
    for (const LineKey& k : keys) {
        TakenReceiptLine l;
        l.rpId = k.rpId;
        l.rpNo = k.rpNo;
        l.itm = k.itm;
        lines_.insert(lineKey(k.rpId, k.rpNo, k.itm), l);
    }
    // The parts received, then the other-account rows' sums (no lock of their own: the line's
    // lock covers them, as every bill writes them with the line).
    QStringList parts;
    // The outer loop runs over the currencies, so the eight AMTN columns (AMTN_BC to AMTN_CHK5)
    // come before the eight AMT columns. The index arithmetic below relies on this order.
    for (const char* p : {"AMTN", "AMT"})
        for (const char* f : kReceiptLineParts) parts << QLatin1String(p) + QLatin1String(f);
    const Dialect d = ctx_.dialect();
    const QString receivedColumns =
        parts.join(QStringLiteral(", ")) +
        QStringLiteral(", (SELECT %1 FROM TF_QEN3 O WHERE O.RP_ID = TF_QEN.RP_ID AND O.RP_NO = TF_QEN.RP_NO AND O.ITM = "
                       "TF_QEN.ITM), (SELECT %2 FROM TF_QEN3 O WHERE O.RP_ID = TF_QEN.RP_ID AND O.RP_NO = TF_QEN.RP_NO AND "
                       "O.ITM = TF_QEN.ITM)")
            .arg(d.sum(QStringLiteral("O.AMTN")), d.sum(QStringLiteral("O.AMT")));
    // The select lists 13 fixed columns (0 to 12) first. The parts then take 13 to 20 for AMTN and
    // 21 to 28 for AMT, and the two TF_QEN3 sums take 29 and 30. A new fixed column or another
    // suffix in kReceiptLineParts shifts these, and the 8 and 16 below with them.
    constexpr int kPartsAt = 13;
    for (int from = 0; from < keys.size(); from += kChunk) {
        const int to = std::min<int>(int(keys.size()), from + kChunk);
        Sql sql(QStringLiteral("SELECT RP_ID, RP_NO, ITM, CUS_NO, CUR_ID, CHK_MAN, CLS_ID, CLS_NO, IRP_ID, ISMULTCUS, USR, "
                               "AMTN_CLS, AMT_CLS, ") +
                receivedColumns + QStringLiteral(" FROM TF_QEN WHERE "));
        for (int i = from; i < to; ++i) {
            if (i > from) sql.add(QStringLiteral(" OR "));
            sql.add(QStringLiteral("(RP_ID = ? AND RP_NO = ? AND ITM = ?)"), {keys[i].rpId, keys[i].rpNo, keys[i].itm});
        }
        sql.add(lockTail(ctx_, QStringLiteral("RP_ID, RP_NO, ITM"), locking_));
        QSqlQuery q = Database::exec(ctx_.orvData(), sql);
        while (q.next()) {
            auto it = lines_.find(lineKey(text(q.value(0)), text(q.value(1)), q.value(2).toInt()));
            if (it == lines_.end()) continue;
            TakenReceiptLine& l = *it;
            l.found = true;
            l.cusNo = text(q.value(3));
            l.curId = text(q.value(4));
            l.chkMan = text(q.value(5));
            l.clsId = text(q.value(6));
            l.clsNo = text(q.value(7));
            l.irpId = text(q.value(8));
            l.isMultCus = text(q.value(9));
            l.usr = text(q.value(10));
            l.amtnCls = Decimal::fromStored(q.value(11));
            l.amtCls = Decimal::fromStored(q.value(12));
            // An amount that was never filled, or a sum over no rows, can come back null and
            // counts as zero.
            const auto amount = [&](int at) { return q.isNull(at) ? Decimal() : Decimal::fromStored(q.value(at)); };
            // The amounts add onto the zeros of the fresh placeholder. With 100 in AMTN_BC, 50 in
            // AMTN_CHK1 and 30 in TF_QEN3, receivedAmtn ends as 100 + 50 + 30 = 180.
            for (int p = 0; p < 16; ++p) (p < 8 ? l.receivedAmtn : l.receivedAmt) += amount(kPartsAt + p);
            l.receivedAmtn += amount(kPartsAt + 16);
            l.receivedAmt += amount(kPartsAt + 17);
        }
    }
}

// Reads the open items. A key without an opening flag may match several rows, and its entry keeps
// the first of them.
void TakeSet::lockItems() {
    const QVector<ItemKey> keys = sortedUnique(
        std::exchange(pendingItems_, {}),
        [](const ItemKey& a, const ItemKey& b) {
            // The flag is compared last, as in the ORDER BY below. A key with an empty flag thus
            // sorts directly before the keys of the same item that name one, and its rows are read
            // no later than theirs.
            return std::tie(a.arpId, a.arpNo, a.opnId) < std::tie(b.arpId, b.arpNo, b.opnId);
        },
        [](const ItemKey& a, const ItemKey& b) { return a.arpId == b.arpId && a.arpNo == b.arpNo && a.opnId == b.opnId; });
    for (const ItemKey& k : keys) {
        TakenItem i;
        i.arpId = k.arpId;
        i.opnId = k.opnId;
        i.arpNo = k.arpNo;
        items_.insert(itemKey(k.arpId, k.opnId, k.arpNo), i);
    }
    for (int from = 0; from < keys.size(); from += kChunk) {
        const int to = std::min<int>(int(keys.size()), from + kChunk);
        Sql sql(QStringLiteral("SELECT ARP_ID, OPN_ID, ARP_NO, CUS_NO, CUR_ID, DEP, BIL_ID, BIL_NO, CLOSE_ID, ISMULTCUS, BIL_DD, "
                               "AMTN, AMTN_RCV, AMT, AMT_RCV FROM MF_ARP WHERE "));
        for (int i = from; i < to; ++i) {
            if (i > from) sql.add(QStringLiteral(" OR "));
            // Without a flag the condition leaves out OPN_ID, so rows of the item with any flag
            // are returned, and locked when locking.
            if (keys[i].opnId.isEmpty())
                sql.add(QStringLiteral("(ARP_ID = ? AND ARP_NO = ?)"), {keys[i].arpId, keys[i].arpNo});
            else
                sql.add(QStringLiteral("(ARP_ID = ? AND OPN_ID = ? AND ARP_NO = ?)"), {keys[i].arpId, keys[i].opnId, keys[i].arpNo});
        }
        // One order on both engines, so that an item asked for without its opening flag is the same.
        const QString tail = lockTail(ctx_, QStringLiteral("ARP_ID, ARP_NO, OPN_ID"), locking_);
        sql.add(!tail.isEmpty() ? tail : QStringLiteral(" ORDER BY ARP_ID, ARP_NO, OPN_ID"));
        QSqlQuery q = Database::exec(ctx_.orvData(), sql);
        while (q.next()) {
            TakenItem r;
            r.found = true;
            r.arpId = text(q.value(0));
            r.opnId = text(q.value(1));
            r.arpNo = text(q.value(2));
            r.cusNo = text(q.value(3));
            r.curId = text(q.value(4));
            r.dep = text(q.value(5));
            r.bilId = text(q.value(6));
            r.bilNo = text(q.value(7));
            r.closeId = text(q.value(8));
            r.isMultCus = text(q.value(9));
            r.bilDd = q.value(10).toDateTime();
            r.amtn = Decimal::fromStored(q.value(11));
            r.amtnRcv = Decimal::fromStored(q.value(12));
            r.amt = Decimal::fromStored(q.value(13));
            r.amtRcv = Decimal::fromStored(q.value(14));
            // One row can serve two requests: the entry that names its flag, and the entry without
            // one, which takes the first row in OPN_ID order and ignores later ones. If flags "F"
            // and "T" both exist for number X, "1||X" holds the "F" row, and its opnId tells the
            // caller which one it got.
            auto exact = items_.find(itemKey(r.arpId, r.opnId, r.arpNo));
            if (exact != items_.end()) *exact = r;
            auto any = items_.find(itemKey(r.arpId, QString(), r.arpNo));
            if (any != items_.end() && !any->found) *any = r;
        }
    }
}

// An unknown key gives a shared blank entry with `found` false, so callers test `found` before
// using amounts. The reference points into the hash and holds only until the next lock() or
// read(), whose inserts may move the entries.
const TakenItem& TakeSet::item(const QString& arpId, const QString& opnId, const QString& arpNo) const {
    static const TakenItem none;
    const auto it = items_.constFind(itemKey(arpId.trimmed(), opnId.trimmed(), arpNo.trimmed()));
    return it == items_.constEnd() ? none : *it;
}

const TakenReceiptLine& TakeSet::receiptLine(const QString& rpId, const QString& rpNo, int itm) const {
    static const TakenReceiptLine none;
    const auto it = lines_.constFind(lineKey(rpId.trimmed(), rpNo.trimmed(), itm));
    return it == lines_.constEnd() ? none : *it;
}

// Looks on the given side only; trying the other side of a note is left to NoteMovedOn().
const TakenNote& TakeSet::note(const QString& chkId, const QString& chkNo) const {
    static const TakenNote none;
    const auto it = notes_.constFind(noteKey(chkId.trimmed(), chkNo.trimmed()));
    return it == notes_.constEnd() ? none : *it;
}

// The row count catches a note that left and came back. A cash note ("T") at "7" with 2 rows has
// not moved, with 3 rows it has. Another note whose first and present status are both "1" has not
// moved with 1 row, but has with 3. movedOn() passes the last ITM as the count, which fits because
// the rows are numbered without a gap.
bool NoteLeftRegistration(const QString& cashId, const QString& intSts, const QString& sts, int historyRows) {
    if (cashId.trimmed() == u"T") return sts.trimmed() != u"7" || historyRows > 2;
    return sts.trimmed() != intSts.trimmed() || historyRows > 1;
}

// The bill's own side decides when its note is found. Otherwise the bill may have taken over a
// note of the other side, which must still stand at "6" (side "0") or "8" (side "1"). When neither
// side is found, or the number is empty, the answer is false, so the set must have been given both
// sides before it was read.
bool NoteMovedOn(const TakeSet& set, const QString& chkId, const QString& chkNo) {
    const QString no = chkNo.trimmed();
    if (no.isEmpty()) return false;
    const TakenNote& own = set.note(chkId, no);
    if (own.found) return own.movedOn();
    const QString other = chkId.trimmed() == u"0" ? QStringLiteral("1") : QStringLiteral("0");
    const TakenNote& taken = set.note(other, no);
    return taken.found && !taken.standsAt(other == u"0" ? QStringLiteral("6") : QStringLiteral("8"));
}

// Queues both sides because it is not known beforehand which one holds the note. The row locks
// last until the transaction ends, so this form belongs inside the caller's transaction; an empty
// number returns without a query.
bool NoteMovedOn(CompanyContext& ctx, const QString& chkId, const QString& chkNo) {
    if (chkNo.trimmed().isEmpty()) return false;
    TakeSet set(ctx);
    set.addNote(QStringLiteral("0"), chkNo);
    set.addNote(QStringLiteral("1"), chkNo);
    set.lock();
    return NoteMovedOn(set, chkId, chkNo);
}

// Example: an item of 1000 with 700 received, 200 of it by this bill's stored state, has 300 open
// and 300 + 200 = 500 for the bill. An `ownStored` that was never posted would be counted as open
// twice, so it has to be zero then.
Decimal OpenForTake(const TakenItem& item, const Decimal& ownStored) { return item.open() + ownStored; }

// Works for items of either sign; a take of zero is never beyond, even when the item is already
// overdrawn.
bool TakeBeyondOpen(const Decimal& take, const Decimal& open, const std::optional<Decimal>& shownOpen, int places) {
    if (take.isZero()) return false;
    // Multiplying both sides by the sign compares sizes: a take of -80 against -50 open becomes 80
    // against 50 and is beyond, while -30 becomes 30 and is not.
    const Decimal s(take.sign());
    if (CompareFloat(s * take, s * open, places) <= 0) return false;
    // Reached only when the take is too large. With 50 shown, 50 open and a take of 80 it passes,
    // as the clerk saw the same 50; if 40 is open now, 50 > 40 refuses it. Without a shown amount
    // it is always refused.
    return !shownOpen || CompareFloat(s * *shownOpen, s * open, places) > 0;
}

}  // namespace qen
