#pragma once
// The income and expense items (INDX1: code, name, account) as the item editor edits them: the
// whole table, one record saved at a time by the table edit bar, opened on the item the lookup
// handed over.

#include <QDate>
#include <QString>

#include "CompanyContext.h"
#include "MDBKey.h"
#include "SqlDataSets.h"

namespace qen {

class ExpenseItems {
public:
    explicit ExpenseItems(CompanyContext& ctx);

    CompanyContext& ctx;
    MSQLTable table;  // INDX1
    MDBKey key;
    bool refuseNew = false;  // the lookup does not allow adding
    QDate billDate;          // validity date of the accounts

    // Opens the table on the item of the hand-over (which it erases), else on the first row.
    void open();
    // The key column was left with `code` while a row was edited: another item's code moves to
    // that item, a new code starts a new item; a code never changes on a stored item.
    void leaveKey(const QString& code, const QString& keyOnEntry);
    bool save() { return key.save(); }
    int lastTag() const { return lastTag_; }

private:
    void recordCheck();
    int lastTag_ = 0;
    QVariant storedKey_;  // the code of the row being edited, as stored
};

}  // namespace qen
