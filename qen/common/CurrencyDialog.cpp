/*
 * Keeps the working state of a currency code and its rate, checks the code against the CUR_ID
 * table and hands back a record. SelectBillCurrency and AskCurrencyText build a CurrencyChoice and
 * pass it to the installed runner, whose window reports edits through leaveCode and leaveRate and
 * finishes with confirm. Until confirm succeeds, the edits live in code, name and rate; the
 * callers use rec only when saved is set.
 */
#include "common/CurrencyDialog.h"

#include <QSqlQuery>

#include "Database.h"
#include "common/Formats.h"
#include "Language.h"
#include "common/Lookups.h"
#include "Prompt.h"

namespace qen {

namespace {

void tell(const CompanyContext& ctx, int number) {
    MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("INVCURID"), number), MsgDlgType::Information, mbOK);
}

CurrencyDialogRunner& runner() {
    static CurrencyDialogRunner r;
    return r;
}

}  // namespace

CurrencyChoice::CurrencyChoice(CompanyContext& ctx, const InvCurrencyRec& r) : rec(r), ctx_(ctx) {
    code = rec.code;
    if (!code.isEmpty()) {
        // An unknown code raises no message here; confirm() refuses it later.
        name = nameOf(code.trimmed()).value_or(QString());
        // A stored 0 stands for 1; a rate below zero is none.
        if (rec.rate.isZero())
            rate = Decimal(1);
        else if (!rec.rate.isNegative())
            rate = rec.rate;
    }
    // With both set, leaving an untouched code edit counts as Unchanged and the stored rate is not
    // replaced by a proposal.
    shownCode_ = code.trimmed();
    entered_ = code;
}

int CurrencyChoice::ratePlaces() const { return ctx_.record.ForeignAmtPoint; }

// With two decimals a rate of 31.256 shows as 31.26; leaveRate compares with this text and so
// keeps 31.256.
QString CurrencyChoice::rateText() const { return rate ? rate->toString(ratePlaces()) : QString(); }

std::optional<QString> CurrencyChoice::nameOf(const QString& c) const {
    QSqlQuery q = Database::exec(ctx_.orvData(),
                                 Sql(QStringLiteral("SELECT NAME FROM CUR_ID WHERE CUR_ID = ? ORDER BY IJ_DD"), {c}));
    // None means no row at all; a row with a blank NAME gives an empty text instead.
    if (!q.next()) return std::nullopt;
    return q.value(0).toString();
}

void CurrencyChoice::enterCode(const QString& text) { entered_ = text; }

CurrencyChoice::CodeResult CurrencyChoice::leaveCode(const QString& text) {
    // Both tests are needed: after NotFound, entered_ holds the refused text but shownCode_ still
    // the former code, so leaving again with the same text repeats the lookup.
    if (text == entered_ && text.trimmed() == shownCode_) return CodeResult::Unchanged;
    entered_ = text;
    code = text;
    const QString c = text.trimmed();
    if (c.isEmpty()) {
        name.clear();
        rate.reset();
        shownCode_.clear();
        return CodeResult::Cleared;
    }
    const std::optional<QString> n = nameOf(c);
    if (!n) {
        tell(ctx_, 10024);
        return CodeResult::NotFound;
    }
    name = *n;
    // Set before the rate is sought, so a currency without a rate is not looked up again and its
    // rate can be typed in.
    shownCode_ = c;
    rate = GetExchangeRate(ctx_, c, rec.rateKind, rec.rateDate);
    if (!rate) {
        ShowNoExchangeRate(ctx_, c, rec.rateDate);
        return CodeResult::NoRate;
    }
    return CodeResult::Found;
}

bool CurrencyChoice::rateKeyAllowed(const QString& typed) const {
    // Only characters are judged here; whether they form a number is left to leaveRate.
    for (QChar ch : typed)
        if (!(ch >= u'0' && ch <= u'9') && ch != u'.' && ch.category() != QChar::Other_Control) {
            tell(ctx_, 10025);
            return false;
        }
    return true;
}

bool CurrencyChoice::leaveRate(const QString& text) {
    const QString t = StripThousandsSeparators(text).trimmed();
    if (t.isEmpty()) {
        rate.reset();
        return true;
    }
    // The shown, rounded rate stands for the exact one behind it.
    if (rate && t == rateText()) return true;
    const std::optional<Decimal> typed = Decimal::parse(t);
    // A refused text leaves the former rate in place.
    if (!typed || typed->sign() <= 0) {
        tell(ctx_, 10026);
        return false;
    }
    rate = *typed;
    return true;
}

CurrencyChoice::ConfirmResult CurrencyChoice::confirm() {
    const QString c = code.trimmed();
    if (!c.isEmpty()) {
        if (!nameOf(c)) {
            tell(ctx_, 10024);
            return ConfirmResult::BadCode;
        }
        bool toldNoRate = false;
        if (name.trimmed().isEmpty() || c != shownCode_) {
            // Makes leaveCode see a changed text; otherwise it could return Unchanged without any
            // lookup.
            entered_.clear();
            toldNoRate = leaveCode(code) == CodeResult::NoRate;
        }
        if (!rate || rate->sign() <= 0) {
            // leaveCode has already shown the no-rate message in that case, so a second one is
            // held back.
            if (!toldNoRate) tell(ctx_, 10026);
            return ConfirmResult::BadRate;
        }
        rec.code = c;
        rec.name = name.trimmed();
        rec.rate = *rate;
    } else {
        rec.code.clear();
        rec.name.clear();
        rec.rate = Decimal(1);
    }
    saved = true;
    return ConfirmResult::Saved;
}

void SetCurrencyDialogRunner(CurrencyDialogRunner r) { runner() = std::move(r); }

bool SelectBillCurrency(CompanyContext& ctx, DataSet& dataSet, const QString& rateKind, const QDate& date) {
    InvCurrencyRec rec;
    rec.code = dataSet.asString(QStringLiteral("CUR_ID"));
    if (!rec.code.isEmpty()) rec.rate = dataSet.asDecimal(QStringLiteral("EXC_RTO"));
    rec.rateDate = date;
    rec.rateKind = rateKind;
    CurrencyChoice choice(ctx, rec);
    if (runner()) runner()(choice);
    if (!choice.saved) return false;
    // The row is put into edit mode if needed but not posted here; that stays with the caller.
    if (!dataSet.isEditing()) dataSet.edit();
    dataSet.setValue(QStringLiteral("CUR_ID"), choice.rec.code);
    dataSet.setValue(QStringLiteral("EXC_RTO"), choice.rec.rate.toVariant());
    return true;
}

void AskCurrencyText(CompanyContext& ctx, QString& text) {
    text.clear();
    // The record has no rate date and no rate kind, so a rate proposal is sought without either.
    CurrencyChoice choice(ctx, InvCurrencyRec{});
    if (runner()) runner()(choice);
    if (choice.saved && !choice.rec.code.isEmpty())
        text = choice.rec.code + u':' + choice.rec.rate.toString(ctx.record.ForeignAmtPoint);
}

}  // namespace qen
