/*
 * Converts between QDate and display text in Western or ROC years. The overloads with a context or
 * with no calendar argument only work out the flag and hand over to the versions taking `roc`.
 * Text passes through splitDate, which checks shape and digits; whether the day exists is left to
 * QDate. Failures come back as an empty text or a null date, not as exceptions.
 */
#include "Calendar.h"

#include "CompanyContext.h"

#include <QRegularExpression>

namespace qen {

namespace {

constexpr int kRocOffset = 1911;

// Takes ASCII digits only, so full-width digits are refused, and so is an empty part as in
// "2004//15".
bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar ch : s)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Splits "y/m/d" (separators "/", "-", "." and blanks inside the parts allowed) or a run of
// 7 or 8 digits ("yyyMMdd", "yyyyMMdd"). The year keeps its digit count.
bool splitDate(const QString& text, QString& year, QString& month, QString& day)
{
    static const QRegularExpression separators(QStringLiteral("[/\\-.]"));
    const QString t = text.trimmed();
    if (t.contains(separators)) {
        const QStringList parts = t.split(separators);
        if (parts.size() != 3)
            return false;
        year = parts[0].trimmed();
        month = parts[1].trimmed();
        day = parts[2].trimmed();
        return allDigits(year) && year.size() <= 4 && allDigits(month) && month.size() <= 2
            && allDigits(day) && day.size() <= 2;
    }
    if (!allDigits(t) || (t.size() != 7 && t.size() != 8))
        return false;
    // The year is whatever precedes the last four digits: "0930315" gives 093, 03, 15 and
    // "20040315" gives 2004, 03, 15.
    year = t.left(t.size() - 4);
    month = t.mid(t.size() - 4, 2);
    day = t.right(2);
    return true;
}

}  // namespace

int RocYear(int westernYear)
{
    return westernYear - kRocOffset;
}

int WesternYear(int rocYear)
{
    return rocYear + kRocOffset;
}

bool UsesRocCalendar(const CompanyContext& ctx)
{
    return ctx.rocCalendar();
}

bool UsesRocCalendar()
{
    const CompanyContext* ctx = CompanyContext::current();
    return ctx && ctx->rocCalendar();
}

QString R_ChinaToTWData(const QDate& date, bool roc)
{
    if (!date.isValid())
        return {};
    const int roc_year = RocYear(date.year());
    // 2004 becomes 093. 1911 would be year 0 and 2911 year 1000, so both fall through to the
    // four-digit Western form, which R_TWtoChina reads back as Western.
    if (roc && roc_year >= 1 && roc_year <= 999)
        return QStringLiteral("%1/%2/%3")
            .arg(roc_year, 3, 10, QLatin1Char('0'))
            .arg(twoDigits(date.month()), twoDigits(date.day()));
    // QDate also holds years that four digits cannot show; they give no text.
    if (date.year() < 1 || date.year() > 9999)
        return {};
    return QStringLiteral("%1/%2/%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(twoDigits(date.month()), twoDigits(date.day()));
}

QString R_ChinaToTWData(const CompanyContext& ctx, const QDate& date)
{
    return R_ChinaToTWData(date, ctx.rocCalendar());
}

QString R_ChinaToTWData(const QDate& date)
{
    return R_ChinaToTWData(date, UsesRocCalendar());
}

QString R_ChinaToTW(const QString& dateText, bool roc)
{
    // A time part after the date ("2004-03-15 10:00:00", "2004-03-15T10:00") is ignored.
    static const QRegularExpression timeStart(QStringLiteral("[ T]"));
    QString text = dateText.trimmed();
    const qsizetype cut = text.indexOf(timeStart);
    if (cut > 0)
        text.truncate(cut);
    QString year, month, day;
    // The digit count survives splitDate, so ROC text such as "093/03/15" is refused here instead
    // of being read as the year 93.
    if (!splitDate(text, year, month, day) || year.size() != 4)
        return {};
    return R_ChinaToTWData(QDate(year.toInt(), month.toInt(), day.toInt()), roc);
}

QString R_ChinaToTW(const CompanyContext& ctx, const QString& dateText)
{
    return R_ChinaToTW(dateText, ctx.rocCalendar());
}

QString R_ChinaToTW(const QString& dateText)
{
    return R_ChinaToTW(dateText, UsesRocCalendar());
}

QDate R_TWtoChina(const QString& displayText, bool roc)
{
    QString year, month, day;
    if (!splitDate(displayText, year, month, day))
        return {};
    int y = year.toInt();
    // The number of digits decides, not the value: "0093" is the Western year 93. "93/03/15" is
    // 2004 in ROC mode (93 + 1911) but 2093 in Western mode, while "093/03/15" is 2004 in both.
    if (year.size() < 4) {
        if (roc || year.size() == 3) {
            if (y < 1)
                return {};
            y = WesternYear(y);
        } else {
            y += 2000;
        }
    }
    const QDate date(y, month.toInt(), day.toInt());
    return date.isValid() ? date : QDate();
}

QDate R_TWtoChina(const CompanyContext& ctx, const QString& displayText)
{
    return R_TWtoChina(displayText, ctx.rocCalendar());
}

QDate R_TWtoChina(const QString& displayText)
{
    return R_TWtoChina(displayText, UsesRocCalendar());
}

bool DateIsEmpty(const QString& text)
{
    // Text made of separators, blanks or letters counts as empty. QChar::isDigit also accepts
    // non-ASCII digits, so full-width digits count as filled in although splitDate refuses them.
    for (QChar ch : text)
        if (ch.isDigit())
            return false;
    return true;
}

}  // namespace qen
