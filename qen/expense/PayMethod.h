#pragma once
// The payment-method dialog's logic: how one line of an other income or expense bill is settled
// (one of six methods with its days, or cash, transfer and a note at once). The window binds its
// controls to a PayMethodDialog; tests drive the object alone.
//
// Order of use: open(record); then the window's handlers (selectMethod, the leave... checks,
// recompute after a day count changed); confirm() on F8 and, when it passes, writeBack(record).

#include <QDate>
#include <QString>

#include "CompanyContext.h"
#include "DataSet.h"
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

// The date written after the first colon (":" or the full-width one) of a terms text, the text
// that follows it (an appended sum) left out; null when there is none.
QDate DateAfterColon(const CompanyContext& ctx, const QString& termsText);

class PayMethodDialog {
public:
    explicit PayMethodDialog(CompanyContext& ctx);

    // Defaults the dates, asks the user's rights (UAA receipt side, UBA payment side), fills the
    // working values from the record and selects its method (the amounts of a method 3 or 4
    // record are that method's memory, so they stay).
    void open(PayParams& rec);
    // Whether only method "4" can be chosen, and whether amounts can be entered.
    bool onlyImmediateNote() const;
    bool amountsEnabled() const { return rec_.MayGenerate; }
    const PayParams& record() const { return rec_; }
    bool receivable() const { return rec_.Receivable; }

    // The one row of cash, transfer and note the amount edits show: AMT_CASH, CASH_ACC,
    // AMT_BANK, BANK_ACC, AMT_CHK, CHK_NO, END_DD, BANK_NO, CUR_ID.
    MMemTable MemTbl;
    Decimal cash() const { return amountOf("AMT_CASH"); }
    Decimal bank() const { return amountOf("AMT_BANK"); }
    Decimal note() const { return amountOf("AMT_CHK"); }
    QString entry(const char* field) const;  // a text field of the row, trimmed
    QDate noteDue() const;
    void setEntry(const char* field, const QVariant& value);

    // The working values of the methods' inputs.
    QString method;
    int startDay = 1, intDays = 0, periodChkDays = 30;  // method 1
    int payDays = 25, chkDays = 30;                      // method 2
    int noteDays = 31;                                   // method 4
    int six[6] = {15, 0, 25, 1, 25, 30};                 // method 6, in the order of DaySettings
    QString remark;                                      // method 5 (and 6) text
    QDate payDate, chkDate;                              // the settlement and note due date edits
    QString message;                                     // the message line

    // Which controls take input with the method selected: the cash and transfer amounts and
    // accounts (methods 3 and 4), the note (method 4); and whether the date edits stand in the
    // place of the message line (methods 1, 2 and 6).
    bool cashEnabled() const;
    bool noteEnabled() const;
    bool datesShown() const { return method == u"1" || method == u"2" || method == u"6"; }

    void selectMethod(const QString& m);
    // A day count of the selected method changed: its terms again (method 1 snaps its interval
    // first; method 4 moves the due date with the term).
    void recompute();
    // Method 1: unless the start day is the month's end, an interval other than 30, 60, 90 or
    // 120 above 31 days snaps down to one of them.
    void snapInterval();

    // The checks on leaving an edit; false after the message (the focus goes back to it).
    // Each also keeps what was entered as the memory of method 3 or 4.
    bool leaveAccount(bool bank);
    bool leaveNoteBank();
    // A changed note number: false after the message when another bill holds it or the note of
    // the opened number has moved on (the number goes back).
    bool leaveNoteNo(const QString& onEntry);
    // Method 4: a due date changed by hand lengthens (or shortens) the note term by the days
    // it moved, and the message line names it.
    void leaveDueDate(const QDate& onEntry);
    // Keeps the amounts, accounts and note as the memory of the method selected (3 or 4).
    void remember();

    // Checks the entries; false after the refusal message (refusedField names the edit to focus).
    bool confirm();
    QString refusedField() const { return refusedField_; }
    // Writes the result into the caller's record (after a confirm).
    void writeBack(PayParams& rec);
    // Whether anything differs from the record the dialog was opened with.
    bool changed() const;
    // The note kind of the side's note entry: "R0" received, "P0" issued.
    QString noteProgram() const { return rec_.Receivable ? QStringLiteral("R0") : QStringLiteral("P0"); }

    // The display name of the code in the row's CASH_ACC, BANK_ACC or BANK_NO (the code itself
    // when it has none).
    QString nameOf(const char* field);
    // The method's caption on this side, and the label before the days of method 2 and before
    // the note's bank.
    QString methodCaption(int m) const;
    QString deliveryDaysLabel() const;
    QString noteBankLabel() const;

private:
    // What was entered under method 3 or 4.
    struct Memory {
        Decimal cash, bank, note;
        QString cashAcc, bankAcc, noteNo, noteBank;
        QDate noteDue;
    };
    Decimal amountOf(const char* field) const;
    void computeTerms();
    void clearAmounts();
    void restore(const Memory& m, bool withNote);
    QString daySettingsText() const;
    void putSix(PayTermRec& t) const;
    [[noreturn]] void refuse(int number, const QString& field, const QString& tail = {});
    CompanyContext& ctx_;
    PayParams rec_;
    QString openedMethod_;
    Memory memory3_, memory4_;
    bool opening_ = false;
    QString refusedField_;
};

}  // namespace qen
