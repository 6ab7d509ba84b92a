#pragma once
// A batch write-off (receivables "CR", RP_ID "1"; payables "CP", RP_ID "2") as the window hands it
// over: the head, the lines that write items off (opposite-side items negative) and the chosen
// multi-party receipt lines. A save or a delete runs in one transaction: the stored bill is taken
// back, the receipt lines and items are locked and read again, the new bill is posted (items,
// monthly balances, receipt marks, approval, voucher). Refusals leave nothing written.

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

class MMemTable;
class TakeSet;
namespace earlier {
struct AllocationRow;
}

struct WriteOffHead {
    QString clsNo;  // empty: a new bill, numbered at save
    QString typedNo;  // of a new bill: the number the user typed (empty: the series' next)
    QDate clsDd;
    QString cusNo, dep, usrNo, curId, vohId, batNo, rem;
    Decimal excRto{1};
    bool includeSub = false;
};

struct WriteOffLine {
    QString arpId, opnId, arpNo;
    Decimal amtnCls, amtCls;  // signed as shown
    // What the clerk was shown open on the item (signed as shown); unset: the take must be open.
    std::optional<Decimal> shownOpen;
};

struct WriteOffReceipt {
    QString rpNo;
    int itm = 0;
};

class WriteOffBill {
public:
    WriteOffBill(CompanyContext& ctx, const QString& side);
    CompanyContext& ctx;
    const QString side;    // "1" receivables, "2" payables
    const QString bilId;   // "CR", "CP"

    // The own side of items and the factor that turns a line back into its item's sign.
    int sideFactor(const QString& arpId) const { return arpId == side ? 1 : -1; }

    // Saves the bill (new when head.clsNo is empty, else an edit of the stored one); the number
    // is written back. False after a refusal: lastTag() and lastSet() name the message, and
    // lastText() holds it when it names what it refers to; after an error or a declined question
    // (already shown to the clerk) lastTag() is 0. Nothing is written then.
    bool save(WriteOffHead& head, const QVector<WriteOffLine>& lines, const QVector<WriteOffReceipt>& receipts,
              bool foreignDisplay = false);
    bool remove(const QString& clsNo);
    // The earlier edition's parts of receipt lines (the window's receipt list) that the next
    // save takes in place of whole chosen lines; null: whole lines.
    const QVector<earlier::AllocationRow>* allocations = nullptr;

    int lastTag() const { return lastTag_; }
    QString lastSet() const { return lastSet_; }
    QString lastText() const { return lastText_; }

    // The received amount of a multi-party line: cash, bank, letter of credit, notes and other accounts.
    Decimal receivedAmount(const QString& rpNo, int itm, bool foreign);

    // Message tags of the window's set for this side.
    int tagNothingChosen() const { return side == u"1" ? 19007 : 19009; }
    int tagTotalsDiffer() const { return side == u"1" ? 19008 : 19010; }
    int tagParty() const { return side == u"1" ? 19003 : 19011; }
    // A chosen receipt line that another write-off took meanwhile.
    int tagReceiptTaken() const { return side == u"1" ? 19021 : 19022; }

    // Closed by the close date of the module's bills, or by a finished approval.
    bool isLocked(const QString& clsNo);
    // A printed bill is marked printed.
    void markPrinted(const QString& clsNo);

private:
    // The stored bill as locked at the start of its save or delete.
    struct Stored {
        QString usr, vohNo;
        bool posted = false;  // its approval stamp: whether its save posted items and balances
        QHash<QString, Decimal> taken;  // by item (side|number), in the item's sign, when posted
    };
    bool refuse(int tag, const QString& set = QStringLiteral("QENAC"));
    // A refusal inside the save's transaction: names the message and aborts (rolled back).
    [[noreturn]] void refuseInside(int tag, const QString& set = QStringLiteral("QENAC"), const QString& text = {});
    void saveInTransaction(WriteOffHead& head, const QVector<WriteOffLine>& kept, const QVector<WriteOffReceipt>& receipts,
                           bool foreignDisplay, const Decimal& written, int totalPlaces);
    // Locks the stored head and adds its items and receipt lines to `takes`; nothing when it is gone.
    std::optional<Stored> lockStored(const QString& clsNo, TakeSet& takes);
    // Takes the stored bill out of the items, balances and receipt lines, by what it posted.
    void takeBack(const QString& clsNo, const Stored& stored);
    void postItems(const QString& sign, const QString& clsNo, bool posted);
    // The closing of `lines` (as TF_CLS rows) into the balances and, when posted, the items.
    void postLines(const QString& sign, MMemTable& lines, const QString& usr, bool foreignHead, bool posted);
    // What a multi-party line received, local and foreign: its parts and other-account rows.
    struct Received {
        Decimal amtn, amt;
    };
    Received receivedAmounts(const QString& rpNo, int itm);
    int lastTag_ = 0;
    QString lastSet_, lastText_;
};

// Gives the lines that have no BIL_DD the bill date of their open item, once per company
// (remembered in QEN_SETTING). True when this call did the repair.
bool RepairWriteOffLineDates(CompanyContext& ctx);
extern const char* const kWriteOffLineDatesSetting;

}  // namespace qen
