#pragma once
// The payment-method dialog's logic: how one line of an other income or expense bill is settled
// (one of six methods with its days, or cash, transfer and a note at once). The window binds its
// controls to a PayMethodDialog; tests drive the object alone.

#include <QDate>
#include <QString>

#include "CompanyContext.h"
#include "Decimal.h"

namespace qen {

struct PayTermRec;

// The dialog's parameters, owned by the caller. Amounts are the line's in its currency. (The
// notes register's record of the same name is another type: this one lives in qen::pay.)
namespace pay {
struct TParaRec {
    QString PayMethod = QStringLiteral("1");  // "1" .. "6"; anything else counts as "1"
    QString BillId, BillNo;                   // "EP" or "ER" leaves only method "4"
    int PayDays = 0, IntDays = 0, ChkDays = 0;
    QDate PayDate, ChkDate;
    QString TermsText, DaySettings;
    Decimal CashAmt, BankAmt, NoteAmt;
    QString CashAcc, BankAcc, NoteNo;
    QDate BillDate;
    Decimal AmountDue;  // bound of cash + transfer + note
    QString NoteBank;
    QDate NoteDueDate;
    QString CurId, CusNo;
    bool ReadOnly = false;
    bool Receivable = false;  // receipt side (customer's note); else payment side
    bool MayGenerate = true;  // amounts may be entered
};
}  // namespace pay
using PayParams = pay::TParaRec;

class PayMethodDialog {
public:
    explicit PayMethodDialog(CompanyContext& ctx);

    // Defaults the dates, asks the user's rights (UAA receipt side, UBA payment side) and fills
    // the working values from the record.
    void open(PayParams& rec);
    // Whether only method "4" can be chosen, and whether amounts can be entered.
    bool onlyImmediateNote() const;
    bool amountsEnabled() const { return rec_.MayGenerate; }
    const PayParams& record() const { return rec_; }

    // The working values the controls edit.
    QString method;
    int payDays = 25, intDays = 0, chkDays = 30, noteDays = 31, startDay = 1;
    int six[6] = {15, 0, 25, 1, 25, 30};
    QString remark;
    Decimal cash, bank, note;
    QString cashAcc, bankAcc, noteNo, noteBank;
    QDate noteDue;
    QDate payDate, chkDate;
    QString message;  // the message line

    void selectMethod(const QString& m);
    // The days of the selected method changed: its dates again (the amounts stay).
    void recompute() { computeTerms(); }
    // Method 1: unless the start day is the month's end, an interval other than 30, 60, 90 or
    // 120 above 31 days snaps down to one of them.
    void snapInterval();
    // Checks the entries; false after the refusal message (field names the edit to focus).
    bool confirm();
    QString refusedField() const { return refusedField_; }
    // A changed note number: false after the message when another bill holds it or the note of
    // the opened number has moved on (the number goes back).
    bool leaveNoteNo(const QString& onEntry);
    bool leaveAccount(bool bank);
    bool leaveNoteBank();
    // Writes the result into the caller's record (after a confirm).
    void writeBack(PayParams& rec);

private:
    void computeTerms();
    void clearAmounts();
    void putSix(PayTermRec& t) const;
    [[noreturn]] void refuse(int number, const QString& field, const QString& tail = {});
    CompanyContext& ctx_;
    PayParams rec_;
    QString refusedField_;
};

}  // namespace qen
