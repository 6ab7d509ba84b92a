/*
 * Works out when a bill is paid and when its cheque falls due, then words both dates for display.
 * ComputePayDates reads the bill date from PayDate and, for kinds 1, 2 and 6, writes the result
 * back there, so a second call on the same record would count from the pay date. Kind 6 needs its
 * split, month and day settings beforehand, which ParsePayTermsText can fill from text. Months are
 * moved as (year, month) pairs and the day is capped last, so that a day the target month lacks
 * never breaks the arithmetic.
 */
#include "common/PayTerms.h"

#include <QStringList>
#include <algorithm>
#include <utility>

#include "Calendar.h"
#include "Language.h"

namespace qen {

namespace {

int lastDayOf(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

// (year, month) moved on by `months`, December carried into January.
std::pair<int, int> shiftMonth(int year, int month, int months) {
    // Months are counted from year 0, so the carry works both ways: December 2023 plus 1 is 24288,
    // which gives year 2024 and month 1. A negative total needs the 11 taken off because C++
    // division rounds towards zero.
    const long long total = (long long)year * 12 + (month - 1) + months;
    const long long y = total >= 0 ? total / 12 : (total - 11) / 12;
    return {int(y), int(total - y * 12) + 1};
}

// Caps from above alone, so callers pass 31 for the month end. Unlike EncodeDateCapped, a day of
// 30 stays 30 in a month of 31 days.
QDate dayOfMonthCapped(std::pair<int, int> ym, int day) {
    return QDate(ym.first, ym.second, std::min(day, lastDayOf(ym.first, ym.second)));
}

// 30 or 31 days: one month on; 60, 90, 120: two, three, four months on (day capped);
// any other term: that many days.
QDate termStep(const QDate& from, int days) {
    // A term of 0 reaches the default and gives the date itself.
    switch (days) {
    case 30:
    case 31:
        return from.addMonths(1);
    case 60:
        return from.addMonths(2);
    case 90:
        return from.addMonths(3);
    case 120:
        return from.addMonths(4);
    default:
        return from.addDays(days);
    }
}

// Kind 1: pay date from the closing day `a` and the term `b` after closing.
QDate closingPeriodPayDate(const QDate& bill, int a, int b) {
    const int y = bill.year(), m = bill.month(), d = bill.day();
    const std::pair<int, int> thisMonth{y, m};
    // Without a closing day the term picks a fixed day: a bill of 10 January is paid on 31 January
    // for 30, 15 February for 45 and the end of February for 60.
    if (a <= 0) {
        switch (b) {
        case 30:
            return dayOfMonthCapped(thisMonth, 31);
        case 45:
            return dayOfMonthCapped(shiftMonth(y, m, 1), 15);
        case 60:
            return dayOfMonthCapped(shiftMonth(y, m, 1), 31);
        case 90:
            return dayOfMonthCapped(shiftMonth(y, m, 2), 31);
        case 120:
            return dayOfMonthCapped(shiftMonth(y, m, 3), 31);
        default:
            return bill;
        }
    }
    const int length = bill.daysInMonth();
    // A closing day of 30 means the month end, so in a month of 31 days it becomes 31; a 29 in a
    // 28-day February becomes 28.
    if (a > length || a == 30) a = length;
    const bool closesOnLastDay = a == length;
    const QDate close(y, m, a);

    // Whole-month terms land on the closing day of a later month. With closing day 25 and term 60,
    // a bill of 10 March is paid on 25 April and one of 28 March on 25 May.
    if (b == 60 || b == 90 || b == 120) {
        const int n = b / 30;
        const int months = d < a ? n - 1 : (d > a ? n : 0);
        const auto [py, pm] = shiftMonth(y, m, months);
        return EncodeDateCapped(py, pm, a);
    }
    if (close >= bill) return close;
    // From here on the bill is dated after the closing day. Term 0 must be settled before the loop
    // below, which would never advance with a step of 0 days.
    if (b == 0) {
        const auto next = shiftMonth(y, m, 1);
        const int nextLength = lastDayOf(next.first, next.second);
        return QDate(next.first, next.second, (a >= nextLength || closesOnLastDay) ? nextLength : a);
    }
    // Step on from the closing date by the term until the bill date is reached or the month is left.
    QDate c = close;
    // With closing day 5 and term 10, a bill of 18 March steps 5, 15, 25 and is paid on 25 March.
    // A bill of 28 March steps on to 4 April, leaves the month and is paid on 5 April.
    while (c < bill) {
        const QDate step = c.addDays(b);
        if (step.year() != y || step.month() != m) return dayOfMonthCapped({step.year(), step.month()}, a);
        // From the 1st of a 31-day month, 30 days on is still the same month, so the move to the
        // next month is made here.
        if (length == 31 && b == 30) return dayOfMonthCapped(shiftMonth(y, m, 1), a);
        c = step;
    }
    return c;
}

QString dateText(const CompanyContext& ctx, const QDate& d) { return R_ChinaToTWData(ctx, d); }

QString orvea(const CompanyContext& ctx, int number) { return LoadFormResourceStr(ctx, QStringLiteral("ORVEA"), number); }

QString payAndChequeText(const CompanyContext& ctx, const PayTermRec& rec) {
    return orvea(ctx, 10610) + dateText(ctx, rec.PayDate) + QStringLiteral("; ") + orvea(ctx, 10611) + dateText(ctx, rec.ChequeDate);
}

}  // namespace

void ComputePayDates(CompanyContext& ctx, PayTermRec& rec) {
    if (rec.TermKind.isEmpty() || !rec.PayDate.isValid()) return;
    // Kept apart because PayDate is overwritten below. The cheque date then counts from the new
    // PayDate, and the text comes last as it reads both.
    const QDate bill = rec.PayDate;
    const int chequeDays = std::max(0, rec.ChequeDays);
    switch (rec.TermKind.at(0).unicode()) {
    case u'1':
        rec.PayDate = closingPeriodPayDate(bill, rec.CloseDay, std::max(0, rec.TermDays));
        rec.ChequeDate = termStep(rec.PayDate, chequeDays);
        rec.TermText = payAndChequeText(ctx, rec);
        break;
    case u'2':
        rec.PayDate = termStep(bill, std::max(0, rec.CloseDay));
        rec.ChequeDate = termStep(rec.PayDate, chequeDays);
        rec.TermText = payAndChequeText(ctx, rec);
        break;
    // Kinds 3, 4 and 5 leave PayDate at the bill date; kind 5 also leaves TermText as the caller
    // had it.
    case u'3':
        rec.ChequeDate = bill;
        rec.TermText = orvea(ctx, 10213);
        break;
    case u'4':
        rec.ChequeDate = termStep(bill, chequeDays);
        rec.TermText = orvea(ctx, 10611) + dateText(ctx, rec.ChequeDate);
        break;
    case u'5':
        rec.ChequeDate = bill;
        break;
    case u'6': {
        // With the settings 5, 0, 25, 1, 25, a bill of 3 March is paid on 25 March and one of 10
        // March on 25 April.
        const bool early = bill.day() <= rec.SplitDay;
        const auto [y, m] = shiftMonth(bill.year(), bill.month(), early ? rec.MonthsBefore : rec.MonthsAfter);
        int day = early ? rec.DayBefore : rec.DayAfter;
        const QDate first(y, m, 1);
        if (first.isValid() && (day >= 30 || day > first.daysInMonth())) day = first.daysInMonth();
        const QDate due(y, m, day);
        // A day below 1 makes no valid date, and the bill date is used instead.
        rec.PayDate = due.isValid() ? due : bill;
        // The cheque term counts plain days here, not months as in termStep: 25 March plus 30
        // gives 24 April.
        rec.ChequeDate = rec.PayDate.addDays(chequeDays);
        rec.TermText = payAndChequeText(ctx, rec);
        break;
    }
    default:
        break;
    }
}

void ParsePayTermsText(const QString& text, PayTermRec& rec) {
    if (text.isEmpty()) return;
    const QStringList parts = text.split(u';');
    // The order of targets and defaults must match the order of the parts in the text. A list that
    // is too short yields empty parts, so "10;1" sets 10 and 1 and then takes 25, 1, 25, 30.
    int* const targets[] = {&rec.SplitDay, &rec.MonthsBefore, &rec.DayBefore, &rec.MonthsAfter, &rec.DayAfter,
                            &rec.ChequeDays};
    const int defaults[] = {5, 0, 25, 1, 25, 30};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const int v = parts.value(i).trimmed().toInt(&ok);
        *targets[i] = ok ? v : defaults[i];
    }
}

void DaysInMonth(int year, int month, int& days) {
    if (month < 1 || month > 12) return;
    days = lastDayOf(year, month);
}

QDate EncodeDateCapped(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1) return {};
    const int length = lastDayOf(year, month);
    return QDate(year, month, (day >= 30 || day > length) ? length : day);
}

}  // namespace qen
