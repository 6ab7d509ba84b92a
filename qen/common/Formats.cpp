/*
 * Turns typed texts into numbers and dates and back, and prepares ranges, display formats, line
 * breaks and report texts for windows and printed layouts. The date routines read a text through
 * R_TWtoChina and write one through R_ChinaToTWData. Ranges and report items are changed in place
 * through the references passed in. Close date, decimals, calendar, language and font setting are
 * read from the CompanyContext on each call, so a changed setting counts from the next call on.
 */
#include "common/Formats.h"

#include "Calendar.h"
#include "ChineseConv.h"
#include "common/CompanySettings.h"
#include "Language.h"
#include "Prompt.h"

namespace qen {

// Commas are dropped wherever they stand, so "1,234.5" gives 1234.5 and "1,2" gives 12. A caller
// that must tell a typing error from a real 0 has to check the text itself.
Decimal StrToFloatNoSep(const QString& s) {
    const QString plain = StripThousandsSeparators(s);
    if (plain.isEmpty()) return Decimal();
    try {
        return Decimal::parse(plain).value_or(Decimal());
    } catch (const std::exception&) {
        return Decimal();  // too many digits for a Decimal
    }
}

QString StripThousandsSeparators(const QString& s) {
    QString r = s;
    r.remove(u',');
    return r;
}

Decimal RoundDigits(const Decimal& value, int digits) { return value.round(digits, Decimal::Round::HalfAwayFromZero); }

QString DateToDbText(const QString& text) {
    if (text.isEmpty() || DateIsEmpty(text)) return text;
    // The text is read as a Western date whatever calendar the company uses, so a caller holding a
    // display text in the other calendar must convert it first.
    const QDate d = R_TWtoChina(text, /*roc=*/false);
    if (!d.isValid()) throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    // Month and day are padded to two digits: 5 March 2024 gives "2024-03-05".
    return QStringLiteral("%1-%2-%3")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

bool WarnDateBeforeClose(CompanyContext& ctx, const QDate& closeDate, const QDate& date) {
    // The close date itself counts as closed: with a close date of 31 March, 31 March warns and 1
    // April passes.
    if (!closeDate.isValid() || !date.isValid() || date > closeDate) return false;
    MessageDlg(LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10122) + QStringLiteral("\r\n") +
                   LoadFormResourceStr(ctx, QStringLiteral("COMMON"), 10123) + R_ChinaToTWData(ctx, closeDate),
               MsgDlgType::Information, mbOK);
    return true;
}

bool WarnDateBeforeClose(CompanyContext& ctx, const QDate& date) {
    return WarnDateBeforeClose(ctx, ctx.record.CloseDate, date);
}

void InitDateRangeTexts(CompanyContext& ctx, QString& from, QString& to, const QDate& today) {
    const bool roc = ctx.rocCalendar();
    const bool fromEmpty = DateIsEmpty(from), toEmpty = DateIsEmpty(to);
    // A range with both ends filled is left as typed, even when it runs backwards.
    if (!fromEmpty && !toEmpty) return;
    const QDate first(today.year(), today.month(), 1);
    if (fromEmpty) from = R_ChinaToTWData(first, roc);
    // The last day is reached by adding the month's length less one to the first: 1 February 2024
    // plus 28 days is 29 February.
    if (toEmpty) to = R_ChinaToTWData(first.addDays(first.daysInMonth() - 1), roc);
    const QDate f = R_TWtoChina(from, roc), t = R_TWtoChina(to, roc);
    // A filled-in end can land on the wrong side of the typed one. With "from" on 10 May and today
    // in April, "to" becomes 30 April and is then set to 10 May.
    if (f.isValid() && t.isValid() && t < f) to = from;
}

// A value with only its year or only its month counts as empty and is overwritten whole: from
// {2024, 0} with to {2023, 5} becomes {2023, 1}.
void InitYearMonthRangeValues(YearMonth& from, YearMonth& to, int currentYear) {
    if (!from.isEmpty() && !to.isEmpty()) return;
    if (from.isEmpty() && to.isEmpty()) {
        from = {currentYear, 1};
        to = {currentYear, 12};
    } else if (from.isEmpty()) {
        from = {to.year, 1};
    } else {
        to = {from.year, 12};
    }
}

QString NumberDisplayFormat(int places) {
    return places > 0 ? QStringLiteral(",0.") + RepeatChar(QStringLiteral("0"), places) : QStringLiteral(",0");
}

QString CurrencyEditFormat(CompanyContext& ctx, const QString& kind) {
    const QString k = kind.toUpper();
    const TCompanyRecord& r = ctx.record;
    if (k == u"AMT_WB") return NumberDisplayFormat(r.ForeignAmtPoint);
    if (k == u"AMT") return NumberDisplayFormat(r.AmtPoint);
    if (k == u"TAX") return NumberDisplayFormat(r.TaxPoint);
    if (k == u"UP") return NumberDisplayFormat(r.UpPoint);
    if (k == u"QTY") return NumberDisplayFormat(r.QtyPoint);
    return QStringLiteral(",0.00");
}

// The guard also covers negative counts, so callers can pass a computed count unchecked.
QString RepeatChar(const QString& s, int count) {
    if (s.isEmpty() || count < 1) return {};
    return s.repeated(count);
}

QString ReplaceLineBreaks(const QString& s, const QString& sep) {
    static const QString crlf = QStringLiteral("\r\n");
    // A separator holding CR LF itself is not searched again.
    const bool skipInserted = sep.contains(crlf);
    QString r = s;
    qsizetype from = 0;
    // Searching goes on in the changed text, so the start of the next search matters. For a
    // separator of CR LF, stepping back would find the inserted pair again without end, hence the
    // jump past it. For others, one step back catches a newly joined pair: CR CR LF LF with an
    // empty separator ends up empty.
    for (qsizetype p = r.indexOf(crlf, from); p >= 0; p = r.indexOf(crlf, from)) {
        r.remove(p, 2);
        if (p == r.size()) break;  // the pair ended the text
        r.insert(p, sep);
        // Removing a pair may join a CR before it with a LF of the separator or after it.
        from = skipInserted ? p + sep.size() : qMax<qsizetype>(0, p - 1);
    }
    return r;
}

const char* const kSettingTraditionalReportFont = "PRINT.TraditionalChineseFont";

QString TraditionalReportFont(CompanyContext& ctx) {
    const QString name = CompanySettingText(ctx, QString::fromLatin1(kSettingTraditionalReportFont)).trimmed();
    return name.isEmpty() ? kTraditionalReportFont : name;
}

// Uses the built-in font. To print with the company's configured one, pass the result of
// TraditionalReportFont to the overload below.
void ConvertReportFonts(const CompanyContext& ctx, QVector<ReportTextItem>& items) {
    ConvertReportFonts(ctx, items, kTraditionalReportFont);
}

void ConvertReportFonts(const CompanyContext& ctx, QVector<ReportTextItem>& items, const QString& fontName) {
    if (ctx.language() != 1) return;
    for (ReportTextItem& item : items) {
        switch (item.kind) {
        case ReportTextItem::Kind::Label:
            item.caption = GBtoBIG5(item.caption);
            break;
        case ReportTextItem::Kind::Memo:
            for (QString& line : item.lines) line = GBtoBIG5(line);
            break;
        case ReportTextItem::Kind::Expression:
        case ReportTextItem::Kind::DataText:
            // The text of these two kinds is not converted here; they get the font and character
            // set below.
            break;
        case ReportTextItem::Kind::Other:
            // Leaves the switch and skips the font lines too, so other controls stay untouched.
            continue;
        }
        item.charSet = 1;
        item.fontName = fontName;
    }
}

QPoint PlaceControlBelowPosition(const QPoint& controlOrigin, const QSize& controlSize, const QSize& formSize) {
    const QPoint onScreen((controlOrigin.x() + controlSize.width() - formSize.width()) / 2,
                          (controlOrigin.y() + controlSize.height() - formSize.height()) / 2);
    const QPoint p = onScreen - controlOrigin;
    return {p.x() - 4, p.y() + 10};
}

}  // namespace qen
