/*
 * Works out the check code of an invoice number and holds the logic behind the dialog that edits
 * the formula for it. A calculation reads the formula text from its single BIL_SPC row, splits it
 * at the semicolons, puts characters of the number in place of the letters and hands the result to
 * a small parser; the method then decides how the value becomes a code. Without a stored formula a
 * digit sum takes over. The editor writes the row that the calculation reads, so saving and
 * splitting must keep one layout.
 */
#include "common/InvoiceCheckCode.h"

#include <stdexcept>

#include "Database.h"
#include "Language.h"
#include "Prompt.h"

namespace qen {

namespace {

const QString kSet = QStringLiteral("INV_NO");

// The insert in the editor's confirm() spells out the same three values, so a change here must be
// made there too or the saved row is no longer found.
Sql formulaKey() {
    return Sql(QStringLiteral("BIL_ID = ? AND SPC_ID = ? AND SPC_NO = ?"),
               {QStringLiteral("TX"), QStringLiteral("CK"), QStringLiteral("0001")});
}

// The formula with each letter A..H replaced by the invoice number's character at its place (a
// letter without one stays and fails the parse).
QString replaceLetters(const QString& formula, const QString& invNo) {
    QString out;
    out.reserve(formula.size());
    for (const QChar c : formula) {
        const QChar up = c.toUpper();
        // A maps to index 2 and H to index 9: with AB12345678 the formula "A*B" becomes "1*2", and
        // "AB" becomes the single number 12.
        const qsizetype at = 2 + (up.unicode() - u'A');
        out += up >= u'A' && up <= u'H' && at < invNo.size() ? invNo[at] : c;
    }
    return out;
}

// Recursive descent over + - * /, parentheses and decimal numbers. With `evaluate` false only the
// syntax is checked.
class FormulaParser {
public:
    FormulaParser(const QString& text, bool evaluate) : s_(text), evaluate_(evaluate) {}

    std::optional<Decimal> run() {
        try {
            Decimal v = expression();
            skipSpaces();
            if (pos_ != s_.size()) return std::nullopt;
            return v;
        } catch (const std::exception&) {  // syntax, division by zero, overflow
            return std::nullopt;
        }
    }

private:
    [[noreturn]] static void fail() { throw std::invalid_argument("formula"); }

    void skipSpaces() {
        while (pos_ < s_.size() && s_[pos_] == u' ') ++pos_;
    }
    bool take(QChar c) {
        skipSpaces();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // Each level calls the next tighter one, expression to term to factor, so * and / bind before
    // + and -. The loop folds from the left: 8-3-2 gives 5 and then 3.
    Decimal expression() {
        Decimal v = term();
        for (;;) {
            if (take(u'+')) {
                const Decimal r = term();
                if (!checking()) v = v + r;
            } else if (take(u'-')) {
                const Decimal r = term();
                if (!checking()) v = v - r;
            } else {
                return v;
            }
        }
    }
    Decimal term() {
        Decimal v = factor();
        for (;;) {
            if (take(u'*')) {
                const Decimal r = factor();
                if (!checking()) v = v * r;
            } else if (take(u'/')) {
                const Decimal r = factor();
                if (!checking()) {
                    // Tested only when evaluating, because in a syntax check the operands are
                    // placeholder zeros and any division would fail.
                    if (r.isZero()) fail();
                    v = v / r;
                }
            } else {
                return v;
            }
        }
    }
    Decimal factor() {
        if (take(u'+')) return factor();
        if (take(u'-')) return -factor();
        if (take(u'(')) {
            const Decimal v = expression();
            if (!take(u')')) fail();
            return v;
        }
        skipSpaces();
        if (pos_ >= s_.size()) fail();
        const qsizetype start = pos_;
        // One digit on either side of the point is enough, so a lone "." fails. isDigit() also
        // accepts digits of other scripts, hence the limit to codes below 128.
        bool digits = false;
        while (pos_ < s_.size() && s_[pos_].isDigit() && s_[pos_].unicode() < 128) ++pos_, digits = true;
        if (pos_ < s_.size() && s_[pos_] == u'.') {
            ++pos_;
            while (pos_ < s_.size() && s_[pos_].isDigit() && s_[pos_].unicode() < 128) ++pos_, digits = true;
        }
        if (!digits) fail();
        if (checking()) return Decimal();
        const auto v = Decimal::parse(s_.mid(start, pos_ - start));
        if (!v) fail();
        return *v;
    }
    bool checking() const { return !evaluate_; }

    const QString s_;
    bool evaluate_;
    qsizetype pos_ = 0;
};

void setCheckCode(DataSet& invoice, const QString& code) { invoice.setValue(QStringLiteral("CHK_CODE"), code); }

QString invoiceNoOf(DataSet& invoice) { return invoice.asString(QStringLiteral("INV_NO")).trimmed(); }

// A catalogue text with one argument; a text without a place for it gets the value appended.
QString withArgument(const QString& text, const QString& value) {
    return text.contains(QStringLiteral("%1")) ? text.arg(value) : text + u' ' + value;
}

}  // namespace

// "2;A+B;C" gives method 2, formula 1 "A+B" and formula 2 "C". A further semicolon stays inside
// formula 2, where the parser rejects it.
CheckCodeFormula CheckCodeFormula::parse(const QString& name) {
    CheckCodeFormula f;
    const qsizetype semi = name.indexOf(u';');
    if (semi < 0) {
        f.method = QStringLiteral("0");
        f.formula1 = name;
        return f;
    }
    f.method = name.left(semi);
    const QString rest = name.mid(semi + 1);
    const qsizetype second = rest.indexOf(u';');
    if (second < 0) {
        f.formula1 = rest;
    } else {
        f.formula1 = rest.left(second);
        f.formula2 = rest.mid(second + 1);
    }
    return f;
}

std::optional<QString> ReadCheckCodeFormula(CompanyContext& ctx) {
    QSqlQuery q = Database::exec(ctx.orvData(), Sql("SELECT NAME FROM BIL_SPC WHERE ") + formulaKey());
    if (!q.next()) return std::nullopt;
    const QString name = q.value(0).toString().trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

std::optional<Decimal> CalcCheckFormula(const QString& formula, const QString& invNo) {
    return FormulaParser(replaceLetters(formula, invNo.trimmed()), true).run();
}

bool CheckFormulaIsWellFormed(const QString& formula) {
    // Ten digits give each letter A to H a character. The formula is not evaluated, since with
    // equal digits a valid text such as 1/(A-B) would divide by zero.
    return FormulaParser(replaceLetters(formula, QStringLiteral("1111111111")), false).run().has_value();
}

std::optional<QString> CheckCodeByFormula(const QString& formulaName, const QString& invNo) {
    const QString no = invNo.trimmed();
    if (no.size() < 2) return QString();
    const CheckCodeFormula f = CheckCodeFormula::parse(formulaName.trimmed());
    const auto x = CalcCheckFormula(f.formula1, no);
    if (!x) return std::nullopt;
    Decimal y;
    // Formula 2 is evaluated whenever it is present, whatever the method, so a broken one makes
    // methods 0 and 1 fail as well.
    if (!f.formula2.isEmpty()) {
        const auto v = CalcCheckFormula(f.formula2, no);
        if (!v) return std::nullopt;
        y = *v;
    }
    // Rounding comes before the method is applied: 12.999 becomes 13.00 and method 0 then yields
    // 13, not 12. The two-decimal text stays as the code for any other method, and for method 2
    // when formula 2 is absent or zero.
    const Decimal shown = x->round(2);
    QString code = shown.toString(2);
    if (f.method.startsWith(u'0')) {
        code = shown.truncate(0).toString(0);
    } else if (f.method.startsWith(u'1')) {
        // 12.05 leaves 0.05, hence 5, padded to "05"; the sign is dropped, so -12.34 gives "34".
        const Decimal cents = (shown.abs() - shown.abs().truncate(0)) * Decimal(100);
        code = QStringLiteral("%1").arg(cents.toLongLong(), 2, 10, QLatin1Char('0'));
    } else if (f.method.startsWith(u'2') && !y.isZero()) {
        const Decimal a = x->round(0), b = y.round(0);
        const Decimal limit(1000000000000000000LL);
        // A divisor of 0.4 passes the zero test above but is rounded to 0 by now. The limit of
        // 10^18 keeps both values inside the 64-bit range. 17 and 5 give 2; the remainder takes
        // the sign of the first value.
        if (b.isZero() || a.abs() >= limit || b.abs() >= limit) return std::nullopt;
        code = QString::number(a.toLongLong() % b.toLongLong());
    }
    if (code.size() > 10) return std::nullopt;
    return code;
}

QString DefaultCheckCode(const QString& invNo) {
    const QString no = invNo.trimmed();
    if (no.size() < 2) return {};
    // Characters other than digits are skipped. AB12345678 gives 36, then 6, then 9, which is
    // replaced by 8; a sum ending in 7 gives 10, then 0, replaced by 5. The code is therefore
    // never 0 or 9.
    int sum = 0;
    for (qsizetype i = 2; i < qMin<qsizetype>(no.size(), 10); ++i)
        if (no[i] >= u'0' && no[i] <= u'9') sum += no[i].unicode() - u'0';
    sum %= 10;
    if (sum == 0) return QStringLiteral("5");
    // Needs its own exit, because 9 * 3 / 2 is 13 and would end in 3.
    if (sum == 9) return QStringLiteral("8");
    int c = sum * 3 / 2 % 10;  // last digit of the whole part of s * 1.5
    if (c == 0) c = 5;
    if (c == 9) c = 8;
    return QString::number(c);
}

bool ComputeCheckCodeByFormula(CompanyContext& ctx, DataSet& invoice, bool tell) {
    const QString no = invoiceNoOf(invoice);
    if (no.isEmpty()) {
        setCheckCode(invoice, QString());
        return true;
    }
    const auto formula = ReadCheckCodeFormula(ctx);
    if (!formula) {
        ComputeDefaultCheckCode(invoice);
        return true;
    }
    const auto code = CheckCodeByFormula(*formula, no);
    // A failed calculation stores an empty code, so the code of an earlier number does not stay in
    // the row.
    setCheckCode(invoice, code.value_or(QString()));
    if (!code && tell) TellCheckCodeError(ctx, no);
    return code.has_value();
}

void TellCheckCodeError(const CompanyContext& ctx, const QString& invNo) {
    MessageDlg(withArgument(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), kCheckCodeErrorText), invNo.trimmed()),
               MsgDlgType::Warning, mbOK);
}

void ComputeDefaultCheckCode(DataSet& invoice) { setCheckCode(invoice, DefaultCheckCode(invoiceNoOf(invoice))); }

// ---- the formula editor

void CheckCodeFormulaEditor::load() {
    saved_ = false;
    target_ = 1;
    QSqlQuery q = Database::exec(ctx_.orvData(), Sql("SELECT NAME FROM BIL_SPC WHERE ") + formulaKey());
    if (!q.next()) return;
    const QString name = q.value(0).toString().trimmed();
    const qsizetype semi = name.indexOf(u';');
    if (semi < 0) return;
    bool ok = false;
    const int m = name.left(semi).trimmed().toInt(&ok);
    // The method is set before formula 2 is read, because formula2Visible() depends on it.
    setMethod(ok ? m : 0);
    const CheckCodeFormula f = CheckCodeFormula::parse(name);
    formula1 = f.formula1;
    formula2 = formula2Visible() ? f.formula2 : QString();
}

void CheckCodeFormulaEditor::setMethod(int index) { method_ = index >= 0 && index <= 2 ? index : 0; }

void CheckCodeFormulaEditor::appendChar(QChar c) {
    // With formula 2 hidden the characters go to formula 1, even if field 2 was entered last.
    if (target_ == 2 && formula2Visible()) formula2 += c;
    else formula1 += c;
}

std::optional<Decimal> CheckCodeFormulaEditor::testFormula(int which, const QString& invoiceNo) {
    const QString formula = (which == 2 ? formula2 : formula1).trimmed();
    if (formula.isEmpty()) return std::nullopt;
    QString sample = invoiceNo.trimmed();
    if (sample.isEmpty()) sample = QStringLiteral("AA11111111");
    const auto v = CalcCheckFormula(formula, sample);
    if (v) MessageDlg(withArgument(LoadFormResourceStr(ctx_, QStringLiteral("ORVECA"), 19025), v->toString()),
                      MsgDlgType::Information, mbOK);
    else MessageDlg(LoadFormResourceStr(ctx_, kSet, 19002), MsgDlgType::Information, mbOK);
    return v;
}

bool CheckCodeFormulaEditor::refuse(int text) {
    MessageDlg(LoadFormResourceStr(ctx_, kSet, text), MsgDlgType::Information, mbOK);
    return false;
}

bool CheckCodeFormulaEditor::confirm() {
    const auto onlyFormulaChars = [](const QString& f) {
        for (const QChar c : f)
            if (!kCheckFormulaChars.contains(c)) return false;
        return true;
    };
    // The checks run on the trimmed texts. The allowed set has no space and no small letters, so
    // some formulas that testFormula() evaluates are refused here.
    const QString f1 = formula1.trimmed();
    if (f1.isEmpty()) return refuse(19005);
    if (!onlyFormulaChars(f1)) return refuse(19001);
    if (formula2Visible()) {
        const QString f2 = formula2.trimmed();
        if (f2.isEmpty()) return refuse(19006);
        if (!onlyFormulaChars(f2)) return refuse(19003);
    } else {
        // Leftover text must go, since the calculation evaluates a non-empty formula 2 for any
        // method.
        formula2.clear();
    }
    // Together at most 97 characters pass; the method digit and two semicolons bring the stored
    // text to 100 at the most.
    if (formula1.size() + formula2.size() >= 98) return refuse(19004);
    if (!CheckFormulaIsWellFormed(f1) || (formula2Visible() && !CheckFormulaIsWellFormed(formula2.trimmed())))
        return refuse(19002);

    const QString name = QString::number(method_) + u';' + formula1 + u';' + formula2;
    Database::exec(ctx_.orvData(),
                   Sql(QStringLiteral("INSERT INTO BIL_SPC (BIL_ID, SPC_ID, SPC_NO, NAME) VALUES (?, ?, ?, ?) "
                                      "ON CONFLICT (BIL_ID, SPC_ID, SPC_NO) DO UPDATE SET NAME = excluded.NAME"),
                       {QStringLiteral("TX"), QStringLiteral("CK"), QStringLiteral("0001"), name}));
    saved_ = true;
    return true;
}

bool CheckCodeFormulaEditor::clearFormula() {
    QSqlDatabase db = ctx_.orvData();
    // Without a stored row there is nothing to confirm, and the fields keep what was typed.
    if (!Database::scalar(db, Sql("SELECT COUNT(*) FROM BIL_SPC WHERE ") + formulaKey()).toInt()) return false;
    if (MessageDlg(LoadFormResourceStr(ctx_, kSet, 19011), MsgDlgType::Confirmation, mbYes | mbNo) != mrYes) return false;
    Database::exec(db, Sql("DELETE FROM BIL_SPC WHERE ") + formulaKey());
    formula1.clear();
    formula2.clear();
    return true;
}

}  // namespace qen
