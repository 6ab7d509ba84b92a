/*
 * Chooses the number series of a voucher, places a date in the fiscal year, finds a product's
 * ledger account and works out month ends. FiscalStart is parsed in one place, FiscalStartMonth:
 * FiscalStartProblem turns its failure into a message and FiscalYearAndPeriod into an exception,
 * so a caller can ask for the message first.
 */
#include "posting/VoucherNumbers.h"

#include "Language.h"
#include "common/BillNumbering.h"
#include "common/Formats.h"

namespace qen {

QString VoucherNumberSeries(const CompanyContext& ctx, const QString& kind) {
    if (ctx.record.VoucherNoByKind == 0) return QStringLiteral("VH");
    static const char* const kSeries[] = {"VK", "VS", "VZ", "VF", "VG", "YS", "YF"};
    // Only the first character counts, and an empty kind becomes "3", which gives VZ.
    const QChar k = kind.isEmpty() ? u'3' : kind.at(0);
    if (k < u'1' || k > u'7') return {};
    return QString::fromLatin1(kSeries[k.unicode() - u'1']);
}

QString TakeNextVoucherNo(CompanyContext& ctx, const QString& kind, int flag, const QDate& date) {
    const QString series = VoucherNumberSeries(ctx, kind);
    // Stops before any number is reserved for an unknown kind.
    if (series.isEmpty()) return {};
    return TakeNextBillNo(ctx, series, flag, date);
}

std::optional<int> FiscalStartMonth(const QString& fiscalStart) {
    const QString t = fiscalStart.trimmed();
    if (t.isEmpty()) return 1;
    bool ok = false;
    int f = t.toInt(&ok);
    if (!ok) return std::nullopt;
    // 401 becomes 4 and 1231 becomes 12; 100 itself is not divided and ends as 1 through the range
    // check below.
    if (f > 100) f /= 100;
    if (f <= 0 || f > 12) f = 1;
    return f;
}

QString FiscalStartProblem(const CompanyContext& ctx) {
    if (FiscalStartMonth(ctx.record.FiscalStart)) return {};
    return LoadFormResourceStr(ctx, QStringLiteral("QENVOH"), 4).arg(ctx.record.FiscalStart);
}

FiscalPeriod FiscalYearAndPeriod(const CompanyContext& ctx, const QDate& date) {
    const std::optional<int> start = FiscalStartMonth(ctx.record.FiscalStart);
    if (!start) throw EConvertError(FiscalStartProblem(ctx));
    const int f = *start, y = date.year(), m = date.month();
    const QString& name = ctx.record.FiscalYearName;
    const bool endYear = !name.isEmpty() && name.at(0) == u'2';
    FiscalPeriod p;
    p.year = (!endYear && m < f) ? y - 1 : (endYear && m > f) ? y + 1 : y;
    // The 13 keeps the value above zero before it is folded into 1 to 12: with start month 4,
    // April gives 13 and then 1, March 12, January 10.
    p.period = m - f + 13;
    if (p.period > 12) p.period -= 12;
    return p;
}

QString ProductAccount(CompanyContext& ctx, const QString& prdNo) {
    if (prdNo.isEmpty()) return {};
    const QString knd =
        Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT KND FROM PRDT WHERE PRD_NO = ?"), {prdNo}))
            .toString()
            .trimmed();
    if (knd.size() != 1 || knd.at(0) < u'1' || knd.at(0) > u'7') return {};
    // The column name is made here from one checked digit.
    const QString column = QStringLiteral("ACC_NO_PRD") + knd;
    // ALIM is read without a key, so its first row serves all products.
    return Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT %1 FROM ALIM").arg(column) +
                                               ctx.dialect().limit(1)))
        .toString();
}

int LeapYearIndex(const QDate& date) { return QDate::isLeapYear(date.year()) ? 2 : 1; }

int MonthLengthOfYearKind(int yearIndex, int month) {
    static const int kDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                     {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
    if (month < 1 || month > 12) return 0;
    // Any index other than 2 counts as a common year.
    return kDays[yearIndex == 2 ? 1 : 0][month - 1];
}

QDate LastDayOfMonth(const QDate& date) {
    // 10 February 2024 has index 2 and length 29, so the result is 29 February 2024.
    return QDate(date.year(), date.month(), MonthLengthOfYearKind(LeapYearIndex(date), date.month()));
}

}  // namespace qen
