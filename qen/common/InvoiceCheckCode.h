#pragma once
// Check code of a tax invoice (INV_NO.CHK_CODE), from the digits of its number: by the company's
// formula in BIL_SPC (row TX / CK / 0001, NAME "method;formula1;formula2") or by the built-in
// digit-sum rule. Formulas are evaluated on exact decimals; A to H stand for the 3rd to the 10th
// character of the invoice number, which must be a digit.

#include <QString>
#include <optional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"

namespace qen {

// Characters a formula may be saved with.
inline const QString kCheckFormulaChars = QStringLiteral("+-*/()0123456789.ABCDEFGH");
// Catalogue number (set COMMON) of the message that a check code could not be computed.
constexpr int kCheckCodeErrorText = 19140;

// A stored formula text split into its parts: the text before the first ";" is the method ("0"
// without one), then formula 1 up to the next ";" and formula 2 after it.
struct CheckCodeFormula {
    QString method;  // "0" whole part of f1, "1" its two decimals, "2" remainder of f1 by f2
    QString formula1, formula2;
    static CheckCodeFormula parse(const QString& name);
};

// NAME of the formula row, trimmed; nothing without a row or with an empty NAME.
std::optional<QString> ReadCheckCodeFormula(CompanyContext& ctx);

// Value of `formula` (+ - * /, parentheses, decimal numbers) after each letter A..H (either case)
// is replaced by the third to tenth character of `invNo`, so "AB" is the number of two digits.
// Nothing for a malformed formula, a letter without a digit behind it, a division by zero or an
// overflow.
std::optional<Decimal> CalcCheckFormula(const QString& formula, const QString& invNo);
// True when `formula` parses with every letter replaced by a digit, whatever their values.
bool CheckFormulaIsWellFormed(const QString& formula);

// Check code of `invNo` (trimmed) by a stored formula text; empty for a number shorter than two
// characters; nothing when it cannot be computed or has more than 10 characters.
std::optional<QString> CheckCodeByFormula(const QString& formulaName, const QString& invNo);
// Check code of `invNo` (trimmed) by the digit-sum rule; empty for fewer than two characters.
QString DefaultCheckCode(const QString& invNo);

// Sets CHK_CODE of the current invoice row (field INV_NO) by the stored formula, or by the
// built-in rule when none is stored. A code that cannot be computed is cleared and the user told
// (unless `tell` is false, e.g. while a write lock is held); false then.
bool ComputeCheckCodeByFormula(CompanyContext& ctx, DataSet& invoice, bool tell = true);
// The message of a check code that cannot be computed.
void TellCheckCodeError(const CompanyContext& ctx, const QString& invNo);
// Sets CHK_CODE of the current invoice row by the built-in rule.
void ComputeDefaultCheckCode(DataSet& invoice);

// The formula editor's logic (messages of set INV_NO); the window binds its controls to it.
class CheckCodeFormulaEditor {
public:
    explicit CheckCodeFormulaEditor(CompanyContext& ctx) : ctx_(ctx) {}

    // On opening: clears the saved flag and fills method and formulas from the stored row.
    void load();

    int method() const { return method_; }  // list position 0, 1 or 2
    void setMethod(int index);              // out-of-range positions select 0
    bool formula2Visible() const { return method_ == 2; }
    QString formula1, formula2;             // as typed

    // Entering formula field 1 or 2 makes it the target of the character buttons.
    void enterFormula(int which) { target_ = which == 2 ? 2 : 1; }
    void appendChar(QChar c);

    // The field's button or F9: evaluates formula `which` on the invoice number shown by the
    // invoice window ("AA11111111" when empty) and shows the result (ORVECA 19025) or 19002.
    std::optional<Decimal> testFormula(int which, const QString& invoiceNo);
    // F8: checks the formulas and saves them; true when saved (the window then closes).
    bool confirm();
    // Asks, then deletes the stored formula and empties both fields; true when deleted.
    bool clearFormula();

    bool saved() const { return saved_; }

private:
    bool refuse(int text);
    CompanyContext& ctx_;
    int method_ = 0;
    int target_ = 1;
    bool saved_ = false;
};

}  // namespace qen
