#pragma once
// Picking a currency and its rate to local currency: the rules of the currency dialog without
// widgets, and the two ways bills and reports use it. Texts of set "INVCURID".

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Decimal.h"

namespace qen {

// The dialog's working record.
struct InvCurrencyRec {
    QString code;        // CUR_ID; empty: local currency
    QString name;        // NAME of the currency
    Decimal rate{1};     // local currency per unit of the currency
    QDate rateDate;      // date of the rate proposal
    QString rateKind;    // bill id that chooses the rate column (ExchangeRateField)
};

// What the dialog shows and how it reacts; the window passes the texts of its edits in and
// shows code, name and rateText() afterwards.
class CurrencyChoice {
public:
    CurrencyChoice(CompanyContext& ctx, const InvCurrencyRec& rec);
    CompanyContext& ctx() const { return ctx_; }

    InvCurrencyRec rec;  // the result, when saved
    bool saved = false;

    QString code, name;          // shown
    std::optional<Decimal> rate; // shown; none: the currency has no rate (empty edit)

    int ratePlaces() const;      // the company's decimals of foreign amounts
    QString rateText() const;    // rate rounded to ratePlaces(); empty when none

    // The code edit got the focus with this text.
    void enterCode(const QString& text);
    enum class CodeResult { Unchanged, Cleared, Found, NoRate, NotFound };
    // The code edit lost the focus. Cleared: empty code, no name, no rate. Found: name and the
    // proposed rate. NoRate: name, no rate, after the no-rate message. NotFound: message 10024,
    // the window keeps the focus on the code and selects it.
    CodeResult leaveCode(const QString& text);

    // Whether a typed text may go into the rate edit (digits, "." and control keys such as
    // backspace); false after message 10025.
    bool rateKeyAllowed(const QString& typed) const;
    // The rate edit lost the focus. A text showing the current rate keeps its exact value; an
    // empty text clears it; zero, below zero or no number is refused with message 10026.
    bool leaveRate(const QString& text);

    enum class ConfirmResult { Saved, BadCode, BadRate };
    // F8: an unknown code is refused (10024); a code not yet looked up is looked up first; a
    // currency needs a rate above zero (10026, or the no-rate message). Saved fills rec.
    ConfirmResult confirm();
    void cancel() { saved = false; }

private:
    std::optional<QString> nameOf(const QString& code) const;  // none: no such currency
    CompanyContext& ctx_;
    QString entered_;    // code text when the edit was entered
    QString shownCode_;  // code whose name and rate are shown
};

// Shows the dialog on a choice and returns when it closes. The window layer installs it;
// nullptr removes it. Without one the dialog counts as cancelled.
using CurrencyDialogRunner = std::function<void(CurrencyChoice& choice)>;
void SetCurrencyDialogRunner(CurrencyDialogRunner runner);

// The bill's currency: the record starts from the dataset's CUR_ID and EXC_RTO (empty code and
// 1 without a currency); when saved the dataset takes the code and rate and the result is true.
bool SelectBillCurrency(CompanyContext& ctx, DataSet& dataSet, const QString& rateKind, const QDate& date);
// "CODE:rate" (rate with the foreign-amount decimals) of a saved choice with a code, else empty.
void AskCurrencyText(CompanyContext& ctx, QString& text);

}  // namespace qen
