#pragma once
// The other expense ("EP") and other income ("ER") bill as one plain object that a window
// drives: its head on the data module, its lines in a memory table with the field reactions of
// the lines, the hand-over from other windows, and the save and delete sequences in the events of
// the bill tool bar (one transaction each). The two kinds differ only by their ExpenseKind.
//
// At save, inside the transaction, the stored head and lines are locked and read again; what the
// stored bill posted (open items, automatic receipts or payments and their balances, batch costs)
// is taken back from what it says, and the saved bill posts again.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "MHBKey.h"
#include "common/TaxInvoices.h"
#include "expense/PayMethod.h"
#include "expense/QenExpData.h"

namespace qen {

class TakeSet;

// What sets the two bills apart.
struct ExpenseKind {
    QString bilId;        // "EP", "ER"
    QString arpId;        // open items: "2" payable, "1" receivable
    QString itemSeries;   // "AP", "AR"
    QString textSet;      // "QENEXP", "QENEXR"
    QString program;      // rights: "UFB", "UFA"
    int replyMessage;     // WM_EXPENSEBILLDONE, WM_INCOMEBILLDONE
    bool expense;
    QString paymentKind;  // automatic bills: "PT", "RT"
    QString noteChkId;    // their notes: "1", "0"
    int partyExpiry;      // CheckMasterExpired index of the party: 5 supplier, 3 customer
    // The opening bills ("EP"/"ER" with OPN_ID "1"): items of OPN_ID "1", their own approval
    // kind and rates, no automatic bills, voucher or replies.
    bool opening = false;
    QString opnId;         // "2" regular, "1" opening
    QString approvalKind;  // "EP", "ER"; opening "E2", "E1"
    QString printLayout;   // "QENEXP", "QENEXR"; opening "QENBD", "QENAD"
    bool partyFits(const QString& objId) const;
    // The condition on MF_EXP of the bills of this kind (regular or opening).
    QString condition() const;
    static const ExpenseKind& of(const QString& bilId, bool opening = false);
};

class ExpenseBill : public QObject {
    Q_OBJECT
public:
    ExpenseBill(CompanyContext& ctx, TQENEXPDATA& data, const QString& bilId, QObject* parent = nullptr);
    ~ExpenseBill() override;

    CompanyContext& ctx;
    TQENEXPDATA& data;
    const ExpenseKind& kind;
    MHBKey key;

    MSQLTable& head() { return data.head(kind.bilId); }
    MMemTable& lines() { return lines_; }

    // Options of the property window.
    bool addAfterAdd = true;
    bool chkInvNo = false;  // the invoice dialog proposes the invoice of a like line

    // Window state.
    int openerHandle = 0;   // the window that handed the bill over (its reply)
    int voucherHandle = 0;  // the voucher program's window
    bool fromVoucher = false;
    bool handedOver = false, handedOverTB = false, sourceApproved = false;
    // A bill handed over from a "TB" bill: its template is enabled once the bill is shown.
    bool tbPending = false;
    QString approvalFlow;
    // The invoice work set of the window's invoice dialog (new invoices wait there).
    TaxInvoiceWorkSet* invoiceWork = nullptr;

    // Moving between bills; false when there is no such bill.
    bool newBill();
    bool showBill(const QString& epNo);
    bool move(int button);
    bool cancelEdit();
    bool save() { return key.save(); }
    bool remove() { return key.remove(); }
    bool copyBill();
    void editHead();

    // WM_OPENWITHPARAM. `sender` is the window that posted it (0: the host).
    void handOver(const QString& text, int sender);

    // Head field exits; false: refused (the old value is back).
    bool leaveDate();
    bool leaveNumber(const QString& onEntry);
    void enterDepartment();
    bool leaveDepartment(const QString& onEntry);
    bool leaveStaff(const QString& onEntry);
    void enterTemplate();
    void leaveTemplate();

    // Lines.
    void appendLine();
    void deleteLine();
    bool cellReadOnly(int row, const QString& field);
    void rememberLine();
    bool gridLoading() const { return loading_; }
    // A line is being added: a view that moves the current record meanwhile would post it empty.
    bool appending() const { return appending_; }

    // The invoice dialog of the current line: the record to open it with, or none (refused).
    std::optional<INV_NO_Rec> invoiceRecord();
    // What the dialog gave back: the line takes the number.
    void takeInvoice(const INV_NO_Rec& rec);
    // The payment dialog of the current line (cash, transfer and note at once) and its result.
    PayParams paymentParams();
    void takePayment(const PayParams& rec);
    // The settlement-terms dialog of the current line.
    PayParams termsParams();
    void takeTerms(const PayParams& rec);

    // The totals the reply of a save carries.
    struct ReplyTotals {
        Decimal gross, net, amt, rate;
        QString currency;
    };
    const ReplyTotals& replyTotals() const { return reply_; }
    // The bill's line totals now (gross, net, tax).
    Decimal total(const char* field);

    bool readOnly() const { return readOnly_; }
    bool loaded() const { return stored_.exists; }
    QString storedNo() const { return stored_.epNo; }
    int lastTag() const { return lastTag_; }
    QString lastTagField() const { return lastTagField_; }

    // The window's hooks.
    std::function<void()> onBillShown;
    std::function<void(const QString& field)> onFocusField;
    std::function<void()> onCloseRequest;  // a handed-over window closes itself
    std::function<void()> onLinesChanged;

private:
    struct StoredLine {
        int itm = 0;
        QString cusNo, arpNo, invNo, rpNo, batNo;
        QString chkNo;  // the note of its automatic bill
        Decimal net, tax;
        bool noteMoved = false;
    };
    struct Stored {
        bool exists = false;
        QString epNo, usr, chkMan, pcNo, bilId, vohNo, opnId;
        QDate epDd;
        std::map<int, StoredLine> lines;
        bool posted() const { return !chkMan.isEmpty(); }
    };
    struct Remembered {
        QVariant values[12];
    };

    void defineLines();
    void loadLines(const QString& epNo);
    void loadLineState(bool justWritten = false);
    void readStored(const QString& epNo, bool lock);
    bool keepSaved(const QString& epNo);
    void afterShown();
    void applyRights();
    bool locked();
    QDate billDate();
    QString usr();
    QString flowOf(const QString& maker);
    QVariant remembered(const QString& field) const;

    // Line reactions (the guard is held by the caller).
    void lineChanged(const QString& field);
    void lineValidate(const QString& field, const QVariant& value);
    [[noreturn]] void refuseLine(const QString& field, int message = 0, const QString& set = {});
    void recalc(int which);
    void recomputeForeignAmount();
    void roundEntered(const QString& field);
    void partyDefaults(const QString& cus);
    int invoiceConflict();
    void newLineDefaults(DataSet& d);
    void beforeLineDelete(DataSet& d);

    // The events of the tool bar.
    void recordCheck();
    void gridTableCheck();
    void checkLines();
    void lockTakes();
    void addStoredTakes(TakeSet& set);
    void checkCredit();
    void afterPost();
    void afterOpeningPost();
    void dataFlush();
    void deleteGuard();
    void tableDelete();
    void saved();
    void deleted();
    [[noreturn]] void stopAt(const QString& field);
    void unpostStoredBatchCost();
    [[noreturn]] void refuse(int tag, const QString& field, const QString& set = {}, const QString& text = {});

    // Postings.
    void removeDroppedLines();
    void writeOpenItems();
    void postLinePayments();
    void removeUnusedItems(const QStringList& keep);
    void removeItem(const QString& arpNo);
    void removeUnusedInvoices();
    void writeLines();
    // The opening receivable bill's monthly totals: the stored lines out at their own date and
    // customer (when the stored stamp says they went in), the saved lines in.
    void takeStoredFromReceivableTotals();
    void addLinesToReceivableTotals();
    QString textOf(int number) const;

    MMemTable lines_;
    Stored stored_;
    bool approvedOnPost_ = false;                // this save stamped the new head approved before its insert
    bool noApprovalRecord_ = false;              // the bill shown was just saved approved on its insert
    std::map<QString, QString> itemNames_;       // of the lines' items, read by the save's checks
    Remembered remembered_;
    ReplyTotals reply_;
    QStringList lockedItems_;
    std::map<QString, int> noteLines_;  // note number: ITM of its line
    PayParams terms_;
    bool guard_ = false, loading_ = false, readOnly_ = false, dateChanged_ = false;
    bool restricted_ = false, appending_ = false;
    QString lockMask_, handMask_;
    QString peeked_;
    int lastTag_ = 0;
    QString lastTagField_;
    QString voucherReply_;
    DataSet::EditSnapshot saveStart_;
};

}  // namespace qen
