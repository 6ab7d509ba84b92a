#pragma once
// The single receipt (side "1") or payment (side "2") as a plain object that the window drives:
// its head on the data module, its write-off grid, the state the window keeps between events, the
// field exits, and the save and delete sequences in the events of the bill tool bar (one
// transaction each). Tests save and delete bills through it without a screen.

#include <QHash>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "MHBKey.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptTypes.h"

namespace qen {

class WriteOffGrid;
class AdvanceWriteOff;
class OffsetWriteOff;
class OtherAccounts;
struct OtherAccountsBill;

class ReceiptBill : public QObject, public ReceiptBillLink {
    Q_OBJECT
public:
    ReceiptBill(CompanyContext& ctx, TQenAAData& data, const QString& side, QObject* parent = nullptr);
    ~ReceiptBill() override;

    CompanyContext& ctx;
    TQenAAData& data;
    const QString side;     // "1" receipt, "2" payment
    const QString bilId;    // "RT", "PT"
    const QString noteSide; // CHK_ID of the bill's notes: "0", "1"
    MHBKey key;             // the bill tool bar
    ReceiptOptions options;

    MSQLTable& head() { return data.head(side); }
    WriteOffGrid& grid() { return *grid_; }
    DataSet& gridTable();
    MMemTable& storedLines() { return *storedLines_; }

    // The bill the window shows as it was last shown or saved.
    struct Loaded {
        bool exists = false;
        QString rpNo, rtId, cusNo, faxId, idxNo, chkMan, usr;
        QString sourceNo, sourceKind;  // the bill that made this one (MF_QEN.BIL_NO, BIL_ID)
        QDate rpDd;
        Decimal writtenOff, amtnFax, notesTotal;
        std::array<QString, 5> noteNo;
    };
    const Loaded& loaded() const { return loaded_; }

    // Window state. billCurrencyMode follows the grid's decision (one flag for bill and grid).
    bool billCurrencyMode = false;
    bool fromVoucher = false;
    int openerHandle = 0;
    QString shownBillNo;
    bool dateEdited = false, partyEdited = false, batchEdited = false, gridEdited = false;
    bool advancesEdited = false, offsetsEdited = false, otherLinesEdited = false, rateEdited_ = false;
    bool templateDefaultAllowed = true, boxClicked = false;
    std::array<NoteSlot, 5> notes;  // details of the five notes (number as loaded)

    // The dialogs' logic, created on first use.
    AdvanceWriteOff& advances();
    OffsetWriteOff& offsets();
    OtherAccounts& otherAccounts();
    // The head values the other-account lines depend on.
    OtherAccountsBill otherAccountsBill();
    bool hasAdvances() const { return bool(advances_); }
    bool hasOffsets() const { return bool(offsets_); }
    bool hasOtherAccounts() const { return bool(otherAccounts_); }

    // Moving between bills. False when there is no such bill or the move was refused.
    bool newBill();
    bool showBill(const QString& rpNo);
    bool move(int button);  // MHBKey::First, Prior, Next, Last
    bool save() { return key.save(); }
    bool remove() { return key.remove(); }
    bool cancelEdit();
    // A copy of the shown bill as a new one (date today, number and approval cleared); false when
    // refused (a payment under IsML_NO is made only from a simulated payment).
    bool copyBill();
    // Payment: the new bill takes over the simulated payment `chosen` (a row of the pick): its head
    // values and its write-off lines.
    void takeOverSimulation(const DataSet& chosen);
    // Payment: what came from a simulated payment (or every payment under IsML_NO) stays fixed.
    bool simulationLocked();

    // Totals the window shows.
    Decimal notesTotal(bool billCurrency = false);
    Decimal otherAccountsTotal(bool overReceiptOnly = false, bool billCurrency = false);
    Decimal receivedTotal();
    Decimal availableAdvances();
    // Recomputes the footer totals and the received total and tells the window.
    void refreshTotals();
    // What the advances (or the offsets) may still cover: the open total of the listed items less
    // cash, bank, notes, other accounts and the offsets (the advances); bill currency in
    // billCurrencyMode.
    Decimal amountLeftFor(bool advances);
    // The five notes as the notes dialog gives them back (amounts as the head edits show them:
    // bill currency when `billCurrency`).
    void takeNotes(const std::array<QString, 5>& numbers, const std::array<Decimal, 5>& amounts,
                   const std::array<NoteSlot, 5>& details, bool billCurrency);
    // Puts the head in edit when it is shown only (the dialogs write into it).
    void editHead();
    // Runs `write` (the head amounts one step of the clerk's writes: a dialog's take-over, the
    // notes) with the totals and the ClearNow distribution deferred to its end: one distribution,
    // and one currency question, for the whole step.
    void writeAmounts(const std::function<void()>& write);

    // Field exits; false: refused (the field keeps the entry and gets the focus back).
    bool leaveDate();
    bool leaveNumber(const QString& numberOnEntry);
    void enterDepartment();
    bool leaveDepartment(const QString& onEntry);
    bool leaveCustomer();
    bool leaveSalesman();
    bool leaveAccount(bool bank);
    void enterTemplate();
    bool leaveTemplate();
    bool leaveBatch();
    bool leaveFax();
    void setIncludeSubordinates(bool on);
    void setAdvanceReceipt(bool on);
    // F5, and the over-receipt choice (0 none, 1..3).
    void distribute();
    void chooseOverReceipt(int choice);
    // The loaded bill may not be changed (rights letters 3 and 5 taken away).
    bool readOnly() const { return readOnly_; }
    bool headLocked();  // the head's edits are read-only (message 1524)

    // Message number and field of the last refused save (0 when none).
    int lastTag() const { return lastTag_; }
    QString lastTagField() const { return lastTagField_; }

    // The window's hooks.
    std::function<void()> onTotalsChanged;
    std::function<void()> onBillShown;
    std::function<void(const QString& field)> onFocusField;
    std::function<void(const QString& field)> onHeadEdited;

    // ReceiptBillLink
    void headFieldEdited(const QString& field) override;
    void amountsChanged() override;
    void rateShown() override;
    void rateEdited() override;
    bool filterByDepartment() const override { return options.FilterByDep; }
    bool addedByButton() const override { return !options.IsML_NO || addButtonPressed; }
    bool addButtonPressed = false;  // payment: the add button started the new bill
    void clearOtherLines() override;
    QString loadedRefundFlag() const override { return loaded_.rtId; }

private:
    void afterShown(bool noApprovalRecord = false);
    bool startOrEmpty();
    void reloadGrid();  // the party's items again, after a change of what selects them
    void loadNoteDetails();
    void loadStoredLines(const QString& rpNo, bool lock = false);
    void storedLinesFromGrid(const QString& rpNo);
    void rememberLoaded();
    void rememberStored(const std::function<QVariant(const char*)>& value);
    void lockStoredBill(bool saving);
    void setRestricted(bool restricted);
    [[noreturn]] void refuse(int tag, const QString& field, const QString& set = {});
    [[noreturn]] void refuseText(int tag, const QString& field, const QString& text);
    // Inside the save: what the bill takes is locked and read again.
    QHash<QString, QString> lockTakes(bool withAdvances);  // the items' parties as read
    void refuseUsedAdvanceDelete();
    void restoreInsertAfterRollback();
    bool isWriteOffEmpty();
    bool noteAccountsFit();
    bool accountFits(const QString& account, const QString& type, const QString& currency);
    Decimal nonCashNotesTotal();

    // The events of the tool bar.
    void recordCheck();
    void gridTableCheck();
    void writeDependents();
    void overReceiptAdvance();
    void postBillNotes();
    void postBillBankEntries();
    void deleteBillBankEntries();
    void afterPost();
    void writeSummary();
    void writeLines();
    void dataFlush();
    void deleteGuard();
    void tableDelete();
    void saved();
    void deleted();

    std::unique_ptr<WriteOffGrid> grid_;
    std::unique_ptr<MMemTable> storedLines_;
    std::unique_ptr<AdvanceWriteOff> advances_;
    std::unique_ptr<OffsetWriteOff> offsets_;
    std::unique_ptr<OtherAccounts> otherAccounts_;
    Loaded loaded_;
    bool readOnly_ = false;
    bool inserting_ = false;
    int lastTag_ = 0;
    QString lastTagField_;
    QString savedResult_;
    int amountWrites_ = 0;        // depth of writeAmounts
    bool amountsPending_ = false;  // amounts changed inside writeAmounts
    DataSet::EditSnapshot saveStart_;  // the head as the save found it
    bool approvedOnPost_ = false;      // this save stamped the new head approved before its insert
    Decimal savedFunds_;               // the funds of the head the save writes
};

}  // namespace qen
