#pragma once
// The other-account lines of a single receipt or payment (TF_QEN3, party line 1): the grid the
// user edits, the working copy the bill reads its totals from, and the write at save.
//
// One object per bill window. Order of calls:
//   show(bill)           when the dialog opens: loads the working copy unless it is edited
//   lines() edited, checkAccount() on leaving the account column, setAccounts() from the lookup
//   accept()             OK: checks the lines and copies them to the working copy (edited on)
//   saveLines(bill)      inside the bill's save, after numbering, before the head is posted
//   startNewBill() / billLoaded()  when the bill window moves to another bill

#include <QDate>
#include <QString>
#include <QStringList>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"
#include "receipts/ReceiptTypes.h"

namespace qen {

// The bill head values the lines depend on.
struct OtherAccountsBill {
    QString side = QStringLiteral("1");  // RP_ID
    QString number;                      // RP_NO
    QDate date;                          // RP_DD: accounts stopped on or before it are refused
    QString currency;                    // CUR_ID; empty: local currency
    Decimal rate = Decimal(1);           // EXC_RTO
    QString party;                       // CUS_NO, for the caption
    bool foreign() const { return !currency.isEmpty(); }
};

// The side a dialog serves by its owner's code: "QenAA" the receipt, any other the payment.
QString OtherAccountsSideOfOwner(const QString& ownerCode);
// The account of an over-receipt choice ("1" Accn_YS, "2" Accn_ZS, "3" Accn_QT; empty otherwise).
QString OverReceiptAccount(const ReceiptOptions& options, const QString& choice);
// Deletes the bill's other-account lines of party line 1; nothing for an empty number.
void DeleteOtherAccountLines(CompanyContext& ctx, const QString& side, const QString& number);

class OtherAccounts {
public:
    explicit OtherAccounts(CompanyContext& ctx);
    CompanyContext& ctx() const { return ctx_; }

    // The grid: ACC_NO, ACC_NAME (filled from ACCN), AMT, AMTN, RP_ID, YS_ID, RP_NO, ITM, ITM2, CUR_ID.
    MMemTable& lines() { return lines_; }
    // The working copy: RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMTN, AMT, YS_ID.
    MMemTable& workingCopy() { return copy_; }
    // The working copy holds this bill's lines and is to be saved.
    bool edited = false;
    const OtherAccountsBill& bill() const { return bill_; }

    // Opening the dialog: takes the bill values, loads the working copy from TF_QEN3 unless it is
    // edited, and fills the grid from it.
    void show(const OtherAccountsBill& bill);
    // Sum of the grid in the bill's currency (AMT with a currency, else AMTN); posts a pending edit.
    Decimal total();
    // An account typed into the grid: it must exist and not be stopped at the bill date. False
    // after the messages (the stop date, then ACCAB 19005).
    bool checkAccount(const QString& account);
    // Accounts chosen in the lookup: the first into the current line, each further one a new line.
    void setAccounts(const QStringList& accounts);
    // F4: deletes the current line; nothing on an empty grid.
    void deleteCurrentLine();
    // OK: drops blank lines, refuses a line without amount (16025) or without a valid account,
    // then copies the grid to the working copy and sets `edited`. False when refused.
    bool accept();

    // The bill window starts a new bill (the working copy is emptied) or loads another one.
    void startNewBill();
    void billLoaded() { edited = false; }
    // Loads the working copy from the bill's stored lines (what show() does when not edited).
    void loadWorkingCopy(const OtherAccountsBill& bill);

    // The line the bill generates from its over-receipt choice: minus `excess` on `account`, with
    // YS_ID "T". `excess` is in the bill currency when `inBillCurrency`, else local; it is what the
    // bill's totals show with the lines as they are, so a line generated before is replaced by one
    // that carries both. Loads the stored lines first when the copy is not edited; sets `edited`.
    void appendOverReceiptLine(const OtherAccountsBill& bill, const QString& account, const Decimal& excess,
                               bool inBillCurrency);
    // The bill's currency was emptied: AMT of every line is cleared.
    void clearForeignAmounts();
    // Sums of AMTN and AMT: of the working copy while edited, else of the stored lines of line 1;
    // only the generated lines with `generatedOnly`.
    void totals(const OtherAccountsBill& bill, Decimal& amtn, Decimal& amt, bool generatedOnly = false);

    // Writes the working copy as the bill's lines of party line 1, ITM2 1..n in its order; with a
    // currency AMTN is AMT at the bill's current rate. Runs inside the caller's transaction.
    void saveLines(const OtherAccountsBill& bill);

private:
    Decimal local(const Decimal& amt, const Decimal& rate) const;
    CompanyContext& ctx_;
    OtherAccountsBill bill_;
    MMemTable lines_, copy_;
};

}  // namespace qen
