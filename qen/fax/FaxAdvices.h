#pragma once
// The fax remittance advices (FAX_DATA, bill id "CZ") as the entry window edits them: the whole
// table, one advice saved at a time by the table edit bar. A save or delete is one transaction:
// the stored advice is locked and read again, what its posting added to SARP.AMTN_FAX (as its
// approval stamp says) is taken back, the new one posted, the row written. An advice taken over
// by a receipt (CLS_ID "T") can be neither changed nor deleted.

#include <QDate>
#include <QString>
#include <functional>

#include "CompanyContext.h"
#include "Decimal.h"
#include "MDBKey.h"
#include "SqlDataSets.h"

namespace qen {

// An advice as stored, read under a row lock inside the save's or delete's transaction.
struct StoredFaxAdvice {
    bool found = false;
    QString faxId, cusNo, idxNo, usr, chkMan, clsId;
    QDate faxDd;
    Decimal amtn;
};

class FaxAdvices {
public:
    explicit FaxAdvices(CompanyContext& ctx);

    CompanyContext& ctx;
    MSQLTable table;  // FAX_DATA
    MDBKey key;

    // Opens the table on the advice of the hand-over (which it erases), else on the first row.
    void open();
    // The date was left: numbers a new advice provisionally (nothing reserved). False when the
    // date is on or before the close date (the message has been shown).
    bool leaveDate(const QDate& onEntry = {});
    // The customer was left with a value other than `onEntry`: false for a customer that cannot
    // be used (unknown, a supplier, expired); a customer in another currency brings its rate.
    bool leaveCustomer(const QString& onEntry);
    // The currency dialog on the current advice: its choice writes the currency and the rate,
    // which recomputes the local amount. False when cancelled.
    bool chooseCurrency();
    // A number typed over the current advice's (`onEntry` when the edit was entered) that names
    // another stored advice: the current changes are dropped and that advice shown. False when
    // the number stays in the row as typed.
    bool moveToNumber(const QString& typed, const QString& onEntry);
    // Leaving the grid or the bar with a change pending: the clerk is asked whether to keep it;
    // No drops it, Yes leaves it pending for the save.
    void askToKeepChanges();
    static QString keepChangesQuestion();
    // Closing the window: a change pending is saved (a new advice nothing was typed into is
    // dropped). False when the save was refused or failed; the window stays open then.
    bool postPendingOnClose();
    // The conditions of the customer and bank-account lookups for the current advice.
    Sql customerLookupCondition() const;
    Sql bankLookupCondition() const;
    // An item class (IDX_NO) or bank account (BACC_NO) left in the current advice: false, after
    // its message, when no such class or no bank account in the advice's currency exists.
    bool checkCode(const QString& field);
    // The hint of a grid cell that has a lookup behind F9 (item class, currency), in the company's
    // language; empty for the other cells.
    QString lookupHint(const QString& field) const;
    // The currency and rate as shown ("USD : 30"), empty in local currency.
    QString currencyText() const;
    // Runs after the current advice changed (moved, saved, cancelled).
    std::function<void()> onRecordMoved;
    bool save();
    bool remove() { return key.remove(); }
    // Whether the current advice may not be changed by this user (the bar's rights mask says so).
    bool readOnly() const { return readOnly_; }
    // Message number of the last refused check (0: none).
    int lastTag() const { return lastTag_; }
    QString peekedNo() const { return peeked_; }
    QString text(int number) const;
    // The kinds of receipt already stored, in the order the query gives them.
    QStringList storedKinds() const;

    static StoredFaxAdvice lockStored(CompanyContext& ctx, const QString& faxId);

private:
    void newRecord(DataSet& d);
    void recordCheck();
    void amountChanged(const QString& field);
    void beforeDelete();
    void postBalances();
    void recordMoved();
    [[noreturn]] void refuse(int tag);

    bool guard_ = false;
    bool renumber_ = false;
    QString peeked_;
    QString storedKey_;       // FAX_ID of the row being edited, as stored
    StoredFaxAdvice stored_;  // its stored version, read under the lock at the save
    bool readOnly_ = false;
    int lastTag_ = 0;
};

}  // namespace qen
