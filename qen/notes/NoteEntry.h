#pragma once
// One note received (side "0") or issued ("1") as a plain object that the entry window drives:
// its head and history rows on the data module, the lists of its form, kind and initial status,
// the field exits, the lock of a note that may no longer be changed, and the save and delete
// sequences in the events of the bill tool bar (one transaction each). Tests save and delete
// notes through it without a screen.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "CompanyContext.h"
#include "Decimal.h"
#include "MHBKey.h"
#include "notes/Qenoutdm.h"

namespace qen {

class NoteEntry : public QObject {
    Q_OBJECT
public:
    NoteEntry(CompanyContext& ctx, TQENOUTDATA& data, const QString& chkId, QObject* parent = nullptr);
    ~NoteEntry() override;

    CompanyContext& ctx;
    TQENOUTDATA& data;
    const QString chkId;    // "0" receivable, "1" payable
    const QString textSet;  // "QENCA", "QENCB"
    MHBKey key;

    MSQLTable& head() { return data.head(chkId); }
    MMemTable& history() { return data.history(chkId); }
    bool receivable() const { return chkId == u"0"; }

    // Window state.
    bool fromVoucher = false;
    bool rcvDateChanged = false;
    int openerHandle = 0;

    // The note as it was last shown or saved: what a change or a delete takes back.
    struct Loaded {
        bool exists = false;
        QString chkNo, cusNo, chkSts, intSts, cashId, chkMan, usr, rpcNo;
        QDate rcvDd, trsDd;
        Decimal amtn;
        int historyRows = 0;
    };
    const Loaded& loaded() const { return loaded_; }

    // The lists of the head: form (regular or opening), initial status (a position in the
    // form's list) and kind (0 to 6).
    bool opening() const { return opening_; }
    int statusIndex() const { return statusIndex_; }
    int kindIndex() const;
    QStringList statusTexts();
    QString statusOfIndex() const;  // the code of the chosen initial status
    QString statusLabel();          // the name the status label shows
    bool statusListEnabled() const { return !locked_ && data.history(chkId).recordCount() < 2; }

    // What may be edited of the note shown.
    bool locked() const { return locked_; }
    bool closedLock() const { return closedLock_; }
    bool remarkEditable() const { return !locked_ || afterClose_; }
    bool bankEditable() const { return !locked_ || (afterClose_ && data.history(chkId).recordCount() == 1 && receivable()); }
    bool kindEditable() const { return !locked_ || kindFree_; }
    bool cashDateButton() const { return cashDateButton_; }

    // Moving between notes. False when there is no such note.
    bool newNote();
    bool showNote(const QString& chkNo);
    bool move(int button);  // MHBKey::First, Prior, Next, Last
    bool cancelEdit();
    bool copyNote();
    bool save() { return key.save(); }
    bool remove() { return key.remove(); }

    // Field exits; false: refused (the field gets the focus back, a refused code its old value).
    bool leaveNumber(const QString& onEntry);
    bool leaveReceiptDate();
    void leaveDueDate();
    bool leaveCustomer(const QString& onEntry);
    bool leaveBank(const QString& onEntry);
    void enterDepartment();
    bool leaveDepartment(const QString& onEntry);
    bool leaveAccount(const QString& onEntry);
    bool leaveSalesman();
    bool chooseCurrency();
    void setOpening(bool opening);
    bool chooseStatus(int index);  // false: refused (the list goes back to the first item)
    void setCash(bool cash);
    void chooseKind(int index);
    void editHead();

    // The history grid: the template of a row may be chosen on rows the entry answers for; the
    // bill id a row's template belongs to; a typed template is checked on leaving the cell.
    bool templateEditable(int row);
    QString templateBillId(int row);
    bool leaveTemplate(int row, const QString& onEntry);

    // The expected cash date of the note shown, written on its own; false when there is no
    // stored note or the date is no date.
    bool setCashDate(const QDate& date);
    // The note shown was printed.
    void markPrinted();

    // Message number and field of the last refusal (0 when none).
    int lastTag() const { return lastTag_; }
    QString lastTagField() const { return lastTagField_; }

    // The window's hooks.
    std::function<void()> onNoteShown;
    std::function<void()> onCurrencyChanged;
    std::function<void(const QString& field)> onFocusField;

private:
    void afterShown(bool noApprovalRecord = false);
    bool keepSaved(const QString& chkNo);
    void rememberLoaded();
    void rememberFrom(const std::function<QVariant(const char*)>& v);
    void applyStatus();
    void setRow1(const QString& field, const QVariant& value);
    [[noreturn]] void refuse(int tag, const QString& field);
    bool refuseField(int tag, const QString& field, const QString& onEntry);
    bool accountCurrencyDiffers();
    QString entryBillId();
    QString cashBillId() const { return receivable() ? QStringLiteral("R2") : QStringLiteral("P2"); }

    // The events of the tool bar.
    void lockStoredNote(bool saving);
    void recordCheck();
    void gridTableCheck();
    void postCashBankEntry();
    void dataFlush();
    void writeHistory();
    void moveNotesBalance(bool add);
    void deleteGuard();
    void tableDelete();
    void saved();
    void deleted();

    Loaded loaded_;
    QVariantList lockedValues_;  // what a locked note keeps, as shown
    bool opening_ = false;
    int statusIndex_ = 0;
    bool locked_ = false, closedLock_ = false, approvalLock_ = false, afterClose_ = true, kindFree_ = false, cashDateButton_ = false;
    bool inserting_ = false;
    bool approvedOnPost_ = false;  // this save stamped the new head approved before its insert
    bool vouchersMade_ = false;    // the save wrote voucher numbers into the history
    bool numberTaken_ = false;     // the new number was found in use by the head's insert: told after the rollback
    int lastTag_ = 0;
    QString lastTagField_;
    QString savedResult_;
    QString storedBbNo_;  // the bank document of the stored note's first row
    DataSet::EditSnapshot saveStart_;
    QVariantList historyStart_;
};

}  // namespace qen
