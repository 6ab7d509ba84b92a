#pragma once
// The bank reconciliation of one bank account (window QenDH): the query lists the account's
// deposits, withdrawals and transfers of a period as a worksheet; the clerk ticks what the bank
// statement shows, adds the items only the bank has booked and enters the balance; the statement
// built from the worksheet is the report frame's result:
//   opening  X + P       (X: ticked in minus out, P: the entered balance)
//   book items not ticked, Y = their out minus in
//   bank items, Z = their in minus out
//   closing  X + P - Y + Z
// in local amounts and in the account's currency alike; the balance entered while the local
// amounts are shown is the local one, the one entered while the currency amounts are shown the
// currency one.
//
// Worksheets are saved by name in the shared database (table DH_WORKSHEET, one per company
// column), in one transaction, rows numbered in worksheet order; loading gives them back in that
// order with their ticks, blanks and bank items.

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "CompanyContext.h"
#include "Decimal.h"
#include "FrameReport.h"

namespace qen {

struct ReconciliationConditions {
    QString from, to;  // the period as displayed
    QString account;
    // The entered balance of each view: local amounts, the account's currency.
    Decimal balance, balanceInCurrency;
    bool mergeDocuments = false;  // the earlier edition's CHKBB_NO: one row per bank document
};

// One saved worksheet as the listing shows it.
struct SavedWorksheet {
    QString name, account;
    QDate from, to;
};

class BankReconciliation : public FrameReport {
    Q_OBJECT
public:
    explicit BankReconciliation(CompanyContext& ctx, QObject* parent = nullptr);
    ReconciliationConditions conditions;

    // FormShow: the worksheet and statement fields.
    void show();
    MMemTable& worksheet() { return worksheet_; }
    MMemTable& statement() { return frame_.mainTable(); }

    // The account is a bank account of BACC; message 10215 otherwise (an empty code fails too).
    bool checkAccount();

    // ---- the worksheet
    // Ticks a book row or takes its tick away; false for a bank item (never ticked) or no row.
    bool toggleTick(int row);
    // A bank item of the account at the end of the worksheet; it becomes the current row.
    void addBankItem();
    // Deletes the current row when it is a bank item; false otherwise.
    bool deleteBankItem();
    // The cells a clerk may edit: date, type, amounts and remark of a bank item.
    bool cellEditable(int row, const QString& field) const;

    // ---- the statement
    void buildStatement();
    // Amount view 0 local, 1 the account's currency: the shown amount columns of both grids.
    int amountView = 0;
    void setAmountView(int view);
    QStringList worksheetColumns() const;
    // The entered balance of the current view.
    Decimal enteredBalance() const { return amountView == 1 ? conditions.balanceInCurrency : conditions.balance; }
    void setEnteredBalance(const Decimal& d);
    // The source bill a double click on `field` of the statement's current row opens.
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field);

    // ---- saved worksheets
    // The saved worksheets, of one account or (empty) of all, in name order.
    QVector<SavedWorksheet> savedWorksheets(const QString& account) const;
    // The name a save proposes: the account and the first date.
    QString proposedSaveName() const;
    // Saves the worksheet under the name: message 10059 for an empty worksheet or name; when the
    // name is taken (on any account) asks first. All rows or none; false when nothing was saved.
    bool saveWorksheet(const QString& name);
    // Loads a saved worksheet with its period, balances and account: message 10060 for an empty
    // name. A name without rows empties the worksheet and keeps the rest.
    bool loadWorksheet(const QString& name);
    // Deletes a saved worksheet after asking; false when the clerk said no or it failed.
    bool removeSavedWorksheet(const QString& name);

protected:
    void makeTable() override;

private:
    std::optional<std::pair<QDate, QDate>> readPeriod();
    QString accountIdCode(const QString& account) const;

    MMemTable worksheet_;
};

}  // namespace qen
