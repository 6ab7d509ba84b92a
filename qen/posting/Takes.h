#pragma once
// What a save takes from rows that other bills take from too: open items (MF_ARP), the lines of
// receipts and payments that write-offs and receipts take (TF_QEN: the lines of multi-party slips,
// advances) and notes (MF_CHK). The grid's copy is only a suggestion: inside the save's
// transaction every row the save takes from, or that its take-back gives back to, is locked and
// read again, in one order for every bill kind (notes, then receipt lines, then items, each by
// key), and the bill checks what it takes against what it read. What is no longer there is refused
// with the bill's own message before anything is written.
//
// Usage: add every row (the stored bill's as well as the new one's), lock() once, then read the
// rows and check them with the rules below; then take back and post.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

// The column suffixes of what a receipt line receives in: cash, bank, other, five notes
// (AMTN_ in local currency, AMT_ in the line's).
inline constexpr const char* kReceiptLineParts[] = {"_BC", "_BB", "_LC", "_CHK1", "_CHK2", "_CHK3", "_CHK4", "_CHK5"};

// An open item as read under the lock.
struct TakenItem {
    bool found = false;
    QString arpId, opnId, arpNo;
    QString cusNo, curId, dep, bilId, bilNo, closeId, isMultCus;
    QDateTime bilDd;
    Decimal amtn, amtnRcv, amt, amtRcv;
    // What is left to receive, in local currency and in the item's currency.
    Decimal open() const { return amtn - amtnRcv; }
    Decimal openForeign() const { return amt - amtRcv; }
};

// A receipt or payment line (TF_QEN) as read under the lock: a multi-party slip's line that a
// batch write-off takes (CLS_ID "T" with its number in CLS_NO), or an advance.
struct TakenReceiptLine {
    bool found = false;
    QString rpId, rpNo;
    int itm = 0;
    QString cusNo, curId, chkMan, clsId, clsNo, irpId, isMultCus, usr;
    Decimal amtnCls, amtCls;
    // What the line received: its parts (cash, bank, other, five notes) and its other-account
    // rows (TF_QEN3), in local currency and in the line's currency.
    Decimal receivedAmtn, receivedAmt;
    // Free for a write-off, or taken by the write-off `ownClsNo` itself.
    bool freeFor(const QString& ownClsNo) const {
        return clsId != QLatin1String("T") || (!ownClsNo.isEmpty() && clsNo == ownClsNo);
    }
    // Another bill took from it: a write-off (CLS_ID "T", its CLS_NO) or a receipt using the
    // advance in part (AMTN_CLS, AMT_CLS).
    bool taken() const {
        return found && (clsId == QLatin1String("T") || !clsNo.isEmpty() || !amtnCls.isZero() || !amtCls.isZero());
    }
};

// The one test of whether a note has left where the bill that registered it put it: its status
// is no longer its first one, or it took a step since (maybe coming back to that status). A cash
// note is registered with two rows and stands at "7".
bool NoteLeftRegistration(const QString& cashId, const QString& intSts, const QString& sts, int historyRows);

// A note as read under the lock, with the last row of its history: the bill that moved it last
// (PZ_NO) and the status it set.
struct TakenNote {
    bool found = false;
    QString chkId, chkNo;
    QString sts, intSts, pcFlag, cashId, cusNo, baccNo, curId, rpcNo;
    QString ctSup, dep, salNo, chkMan;  // chkMan: the note's own approval stamp
    QDate rcvDd;
    Decimal amtn, amt, excRto;
    int lastItm = 0;
    QString lastSts, lastPzNo, lastChkMan;  // lastChkMan: the row's approval stamp
    // Whether the note still stands where the bill `pzNo` put it: its last history row is that
    // bill's, with the status the bill set.
    bool heldBy(const QString& pzNo, const QString& status) const {
        return found && lastItm > 0 && lastPzNo == pzNo && lastSts == status && sts == status;
    }
    // The note left its registration (history rows are numbered from 1 without a gap).
    bool movedOn() const { return found && NoteLeftRegistration(cashId, intSts, sts, lastItm); }
    // The note stands at the step `status` a bill of the other side took it over with ("6" a
    // customer's note passed on, "8" the company's own note come back).
    bool standsAt(const QString& status) const { return found && sts == status && lastSts == status; }
};

class TakeSet {
public:
    explicit TakeSet(CompanyContext& ctx) : ctx_(ctx) {}

    // An item of a side; opnId empty: the item of that side and number whatever its opening flag.
    void addItem(const QString& arpId, const QString& opnId, const QString& arpNo);
    void addReceiptLine(const QString& rpId, const QString& rpNo, int itm);
    void addNote(const QString& chkId, const QString& chkNo);

    // Locks every row added (those added since the last call), in the one order, and reads them.
    // A row that is gone reads as not found.
    void lock();
    // Reads the rows added as lock() does, without locking them: what a window shows of a
    // stored bill before a save takes it.
    void read();

    const TakenItem& item(const QString& arpId, const QString& opnId, const QString& arpNo) const;
    const TakenReceiptLine& receiptLine(const QString& rpId, const QString& rpNo, int itm) const;
    const TakenNote& note(const QString& chkId, const QString& chkNo) const;

private:
    void lockNotes();
    void lockReceiptLines();
    void lockItems();
    bool locking_ = true;

    CompanyContext& ctx_;
    struct ItemKey {
        QString arpId, opnId, arpNo;
    };
    struct LineKey {
        QString rpId, rpNo;
        int itm;
    };
    struct NoteKey {
        QString chkId, chkNo;
    };
    QVector<ItemKey> pendingItems_;
    QVector<LineKey> pendingLines_;
    QVector<NoteKey> pendingNotes_;
    QHash<QString, TakenItem> items_;  // by side|opening|number, and side||number for each item
    QHash<QString, TakenReceiptLine> lines_;
    QHash<QString, TakenNote> notes_;
};

// Whether the note numbered `chkNo` that a bill of note side `chkId` brought has moved on: its own
// note left its registration, or the other side's note the bill took over left that step. Every
// bill asks this one test, of a set that holds both sides of the note read or locked, or (the
// ctx form) with the note locked on both sides for the rest of the transaction.
bool NoteMovedOn(const TakeSet& set, const QString& chkId, const QString& chkNo);
bool NoteMovedOn(CompanyContext& ctx, const QString& chkId, const QString& chkNo);

// One item a bill takes from: what it writes off now (in the item's sign), what its stored
// state took from the item and its take-back gives back (zero when that take was not posted),
// and what the clerk was shown as open (unset: nothing was shown, the take must be open).
struct ItemTake {
    QString arpId, opnId, arpNo;
    Decimal amtn;
    Decimal ownStored;
    std::optional<Decimal> shownOpen;
};

// What is open on the item for the bill: its amount less what it received, plus what the bill's
// own posted take gives back.
Decimal OpenForTake(const TakenItem& item, const Decimal& ownStored);

// Whether taking `take` (in the item's sign) is beyond what is open. A take beyond what is open
// that the clerk was shown (an over-write-off the clerk confirmed) is not refused as long as no
// less is open now than was shown; compared at `places` decimals.
bool TakeBeyondOpen(const Decimal& take, const Decimal& open, const std::optional<Decimal>& shownOpen, int places);

}  // namespace qen
