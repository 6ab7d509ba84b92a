#pragma once
// The five notes of a single receipt (notes received) or payment (notes issued) while the bill is
// edited: checks against the notes already registered, rows locked once their note moved on, and
// the exchange with the bill window. Writes no table; the bill's save registers the notes.
//
//   FiveNotes notes(ctx);
//   notes.fill(bill, numbers, amounts, kept);   // the dialog opens
//   leaveNumber / leaveBank / leaveCashAccount / setCash / clearRow as the user works
//   if (notes.accept(&failure)) notes.takeBack(numbers, amounts, kept);

#include <QDate>
#include <QString>
#include <array>

#include "CompanyContext.h"
#include "Decimal.h"
#include "receipts/ReceiptTypes.h"

namespace qen {

struct FiveNotesBill {
    QString side = QStringLiteral("1");  // RP_ID: "1" receipt, "2" payment
    QString number;                      // RP_NO
    QString customer;                    // CUS_NO: a receipt fills in the customer's bank
    QString currency;                    // CUR_ID; empty: local currency
    bool newBill = false;                // the head is being inserted: nothing is saved yet
    bool inBillCurrency = false;         // the amounts are in CUR_ID (else local)
};

// One row of the dialog.
struct NoteRow {
    QString number;
    Decimal amount;          // the amount the bill window shows (bill currency or local)
    QString bank;            // receipt: the drawer's bank (BANK); payment: the account drawn on (BACC)
    QDate due;               // null: empty
    bool dueInvalid = false; // a text that is no date was typed
    bool cash = false;       // cashed at once
    QString cashAccount;     // only while `cash`
    int kind = 0;            // CHK_KND as its list position 0..6
    bool locked = false;     // its note moved on since the bill was saved
};

class FiveNotes {
public:
    static constexpr int kRows = 5;
    using Numbers = std::array<QString, kRows>;
    using Amounts = std::array<Decimal, kRows>;
    using Slots = std::array<NoteSlot, kRows>;

    explicit FiveNotes(CompanyContext& ctx);
    CompanyContext& ctx() const { return ctx_; }
    // The decimals a row's amount is kept to: the foreign amounts' in the bill's currency, else
    // the company's.
    int amountPlaces() const;

    std::array<NoteRow, kRows> rows;
    // Set by clearRow, cleared when the dialog opens and when a number field is left filled: lets
    // a user who removed every note of a new bill confirm the empty dialog.
    bool rowCleared = false;

    const FiveNotesBill& bill() const { return bill_; }
    bool receipt() const { return bill_.side != u"2"; }
    QString noteSide() const { return NoteSideOfBill(bill_.side); }  // CHK_ID "0" / "1"
    // CHKn_NO of the saved bill (empty for a new one).
    const QString& savedNumber(int row) const { return saved_.at(row); }

    // Opening: the rows from the bill's head numbers, amounts and slots (slot.bank is the bank or
    // account field, slot.account the cash account); then the saved numbers and the locks.
    void fill(const FiveNotesBill& bill, const Numbers& numbers, const Amounts& amounts, const Slots& kept);
    // Taking back after accept(): numbers, amounts and the rest of each row into the slots
    // (slot.number, the number the bill was loaded with, is left alone).
    void takeBack(Numbers& numbers, Amounts& amounts, Slots& kept) const;

    // The cash box: on enables the cash account, off empties it.
    void setCash(int row, bool on);
    // A number field is left; `entered` is its text when it got the focus. False, after 12002 or
    // 12001, when the number was put back (the field keeps the focus).
    bool leaveNumber(int row, const QString& entered);
    // The bank or account field, or the cash account, is left; `before` is its text on entering.
    // False, after 10032 or 10033, when the old text was put back.
    bool leaveBank(int row, const QString& before);
    bool leaveCashAccount(int row, const QString& before);
    // Clears a row that is not locked (false when locked).
    bool clearRow(int row);

    enum class Field { None, Number, Amount, Bank, Due, CashAccount };
    struct Failure {
        int row = -1;
        Field field = Field::None;
    };
    // OK: checks every row (a row without number is emptied); false, after the message, with the
    // row and field to focus.
    bool accept(Failure* failure = nullptr);

    // The note entry program that shows a row's note ("R0" or "P0"), for a double click.
    QString noteProgramOf(int row) const;

    // The account checks: a bank account (BACC_TYPE "1") in the bill's currency; a bank in BANK.
    bool accountFits(const QString& account) const;
    bool bankExists(const QString& bank) const;

private:
    struct Note {
        bool found = false;
        QString intSts, chkSts, rpcNo, bilId;
    };
    Note note(const QString& chkId, const QString& number) const;
    void lockRows();
    void emptyRow(NoteRow& r, bool keepKind) const;
    CompanyContext& ctx_;
    FiveNotesBill bill_;
    std::array<QString, kRows> saved_;
};

}  // namespace qen
