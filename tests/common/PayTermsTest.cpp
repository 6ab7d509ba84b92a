/*
 * Checks how ComputePayDates turns a bill date into a pay date, a cheque date and a term text, and
 * tests the settings parser and month helpers on their own. Table cases go through compute, which
 * fills a record, runs the calculation and returns it; kind 6 first passes its settings text
 * through ParsePayTermsText. PayDate works both ways: it holds the bill date going in and the pay
 * date coming out, so each run needs a freshly filled record.
 */
#include <gtest/gtest.h>

#include "Calendar.h"
#include "Language.h"
#include "common/PayTerms.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// Expected texts come from the same string resources, so the tests pin which strings are used, not
// their wording.
QString orvea(int n) { return LoadFormResourceStr("ORVEA", n); }

// bill goes in as PayDate; pay and cheque are the expected results. closeDay is the closing day
// for kind 1 but the number of days after delivery for kind 2. note identifies the failing row,
// since EXPECT lets the loop run on.
struct TermCase {
    const char* note;
    const char* kind;
    int closeDay, termDays, chequeDays;
    QDate bill, pay, cheque;
};

}  // namespace

class PayTermsTest : public test::CompanyTest {
protected:
    PayTermRec compute(const TermCase& c) {
        PayTermRec r;
        r.TermKind = c.kind;
        r.CloseDay = c.closeDay;
        r.TermDays = c.termDays;
        r.ChequeDays = c.chequeDays;
        r.PayDate = c.bill;
        ComputePayDates(ctx(), r);
        return r;
    }
};

// With a closing day and a term of 60 days or more, a bill before that day is paid termDays / 30 -
// 1 months on, one after it a month later still: closing 25 and term 60 turn 10 March into 25
// April and 26 March into 25 May. Closing day 30 stands for the month's end, so May gives the
// 31st, and a day the month lacks is cut to its last, 29 to 28 February 2023.
TEST_F(PayTermsTest, PayAndChequeDatesByTermKind) {
    // Without a closing day (0 or below), terms 30, 60, 90 and 120 end on the last day of the
    // bill's month or of the first, second or third month after it, and 45 gives the 15th of the
    // next month. Cheque days count from the pay date: 30, 60, 90 and 120 are whole months, so 31
    // January plus 30 gives 29 February, while 10 is plain days, 25 March to 4 April. Kinds 3 and
    // 5 ignore every setting.
    const TermCase cases[] = {
        // kind 1 with a closing day
        {"closing 25, term 0, before", "1", 25, 0, 0, QDate(2024, 3, 10), QDate(2024, 3, 25), QDate(2024, 3, 25)},
        {"closing 25, term 0, after", "1", 25, 0, 0, QDate(2024, 3, 26), QDate(2024, 4, 25), QDate(2024, 4, 25)},
        {"closing 25, term 60, before", "1", 25, 60, 0, QDate(2024, 3, 10), QDate(2024, 4, 25), QDate(2024, 4, 25)},
        {"closing 25, term 60, after", "1", 25, 60, 0, QDate(2024, 3, 26), QDate(2024, 5, 25), QDate(2024, 5, 25)},
        {"closing 25, term 60, on it", "1", 25, 60, 0, QDate(2024, 3, 25), QDate(2024, 3, 25), QDate(2024, 3, 25)},
        {"closing 25, term 90, year carry", "1", 25, 90, 0, QDate(2023, 11, 20), QDate(2024, 1, 25), QDate(2024, 1, 25)},
        {"closing 25, term 120, after", "1", 25, 120, 0, QDate(2023, 10, 26), QDate(2024, 2, 25), QDate(2024, 2, 25)},
        {"closing 30 in a leap February", "1", 30, 0, 0, QDate(2024, 2, 10), QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"closing 30 in February", "1", 30, 0, 0, QDate(2023, 2, 10), QDate(2023, 2, 28), QDate(2023, 2, 28)},
        {"closing 30 in April", "1", 30, 0, 0, QDate(2024, 4, 10), QDate(2024, 4, 30), QDate(2024, 4, 30)},
        {"closing 30 in May", "1", 30, 0, 0, QDate(2024, 5, 10), QDate(2024, 5, 31), QDate(2024, 5, 31)},
        {"closing 31 in April", "1", 31, 0, 0, QDate(2024, 4, 10), QDate(2024, 4, 30), QDate(2024, 4, 30)},
        {"closing 25, term 0, December", "1", 25, 0, 0, QDate(2023, 12, 26), QDate(2024, 1, 25), QDate(2024, 1, 25)},
        {"closing 29 into a short month", "1", 29, 0, 0, QDate(2023, 1, 30), QDate(2023, 2, 28), QDate(2023, 2, 28)},
        {"closing 25, term 30 steps into April", "1", 25, 30, 0, QDate(2024, 3, 26), QDate(2024, 4, 25), QDate(2024, 4, 25)},
        {"closing 5, term 10 steps on", "1", 5, 10, 0, QDate(2024, 3, 28), QDate(2024, 4, 5), QDate(2024, 4, 5)},
        {"closing 1, term 7 stays", "1", 1, 7, 0, QDate(2024, 3, 20), QDate(2024, 3, 22), QDate(2024, 3, 22)},
        {"closing 1, term 30, 31-day month", "1", 1, 30, 0, QDate(2024, 3, 5), QDate(2024, 4, 1), QDate(2024, 4, 1)},
        {"negative term counts as 0", "1", 25, -30, -5, QDate(2024, 3, 26), QDate(2024, 4, 25), QDate(2024, 4, 25)},
        // kind 1 without a closing day
        {"no closing, term 30", "1", 0, 30, 0, QDate(2024, 2, 10), QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"no closing, term 45, December", "1", 0, 45, 0, QDate(2023, 12, 5), QDate(2024, 1, 15), QDate(2024, 1, 15)},
        {"no closing, term 60", "1", -1, 60, 0, QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {"no closing, term 90", "1", 0, 90, 0, QDate(2023, 11, 3), QDate(2024, 1, 31), QDate(2024, 1, 31)},
        {"no closing, term 120", "1", 0, 120, 0, QDate(2024, 3, 3), QDate(2024, 6, 30), QDate(2024, 6, 30)},
        {"no closing, other term", "1", 0, 15, 0, QDate(2024, 3, 3), QDate(2024, 3, 3), QDate(2024, 3, 3)},
        // cheque terms
        {"cheque 30 is a month", "1", 0, 30, 30, QDate(2024, 1, 5), QDate(2024, 1, 31), QDate(2024, 2, 29)},
        {"cheque 60", "1", 25, 0, 60, QDate(2024, 3, 10), QDate(2024, 3, 25), QDate(2024, 5, 25)},
        {"cheque 90 over the year end", "1", 25, 0, 90, QDate(2024, 11, 1), QDate(2024, 11, 25), QDate(2025, 2, 25)},
        {"cheque 10 days", "1", 25, 0, 10, QDate(2024, 3, 10), QDate(2024, 3, 25), QDate(2024, 4, 4)},
        // kind 2, on delivery
        {"delivery 30", "2", 30, 0, 31, QDate(2023, 1, 31), QDate(2023, 2, 28), QDate(2023, 3, 28)},
        {"delivery 7 days", "2", 7, 0, 0, QDate(2024, 3, 28), QDate(2024, 4, 4), QDate(2024, 4, 4)},
        {"delivery negative", "2", -10, 0, 0, QDate(2024, 3, 28), QDate(2024, 3, 28), QDate(2024, 3, 28)},
        // kind 4, immediate note
        {"note 120 from May 31", "4", 0, 0, 120, QDate(2024, 5, 31), QDate(2024, 5, 31), QDate(2024, 9, 30)},
        // kinds 3 and 5
        {"cash", "3", 25, 60, 30, QDate(2024, 3, 10), QDate(2024, 3, 10), QDate(2024, 3, 10)},
        {"other", "5", 25, 60, 30, QDate(2024, 3, 10), QDate(2024, 3, 10), QDate(2024, 3, 10)},
        {"only the first character counts", "1x", 25, 0, 0, QDate(2024, 3, 10), QDate(2024, 3, 25), QDate(2024, 3, 25)},
    };
    for (const TermCase& c : cases) {
        const PayTermRec r = compute(c);
        EXPECT_EQ(r.PayDate, c.pay) << c.note;
        EXPECT_EQ(r.ChequeDate, c.cheque) << c.note;
    }
}

// Kind 1 names both dates, kind 4 the cheque date alone, and kind 3 a fixed string with no date.
TEST_F(PayTermsTest, TermTextNamesTheDatesInTheCompanyCalendar) {
    const TermCase closing{"", "1", 25, 0, 60, QDate(2024, 3, 10), {}, {}};
    EXPECT_EQ(compute(closing).TermText, orvea(10610) + "2024/03/25; " + orvea(10611) + "2024/05/25");
    // Mode 1 writes the year less 1911, so 2024 becomes 113; month and day stay as they are.
    ctx().record.CalendarMode = 1;
    EXPECT_EQ(compute(closing).TermText, orvea(10610) + "113/03/25; " + orvea(10611) + "113/05/25");
    ctx().record.CalendarMode = 0;
    EXPECT_EQ(compute({"", "4", 0, 0, 120, QDate(2024, 5, 31), {}, {}}).TermText, orvea(10611) + "2024/09/30");
    EXPECT_EQ(compute({"", "3", 0, 0, 0, QDate(2024, 5, 31), {}, {}}).TermText, orvea(10213));
}

// An unknown kind or a missing bill date leaves the record as it was, text included. Kind 5
// differs: it does get its dates, as the table above shows, but its text is left alone.
TEST_F(PayTermsTest, UnknownKindOrBillDateChangesNothing) {
    for (const char* kind : {"7", "", "X"}) {
        PayTermRec r;
        r.TermKind = kind;
        r.CloseDay = 25;
        r.PayDate = QDate(2024, 3, 10);
        r.TermText = "kept";
        ComputePayDates(ctx(), r);
        EXPECT_EQ(r.PayDate, QDate(2024, 3, 10)) << kind;
        EXPECT_FALSE(r.ChequeDate.isValid()) << kind;
        EXPECT_EQ(r.TermText, "kept") << kind;
    }
    PayTermRec r;
    r.TermKind = "1";
    r.CloseDay = 25;
    r.TermText = "kept";
    ComputePayDates(ctx(), r);
    EXPECT_FALSE(r.PayDate.isValid());
    EXPECT_EQ(r.TermText, "kept");

    PayTermRec other;
    other.TermKind = "5";
    other.PayDate = QDate(2024, 3, 10);
    other.TermText = "kept";
    ComputePayDates(ctx(), other);
    EXPECT_EQ(other.TermText, "kept");
}

// Kind 6 uses the first month and day pair for bills up to and including the split day, the second
// for later ones: with 5;0;25;1;25;30, 5 June gives 25 June and 6 June gives 25 July. Cheque days
// are plain days here, so 25 July plus 30 is 24 August. Months carry over the year: December 2023
// plus 13 is January 2025. Day 0 keeps the bill date, and -3 cheque days count as 0.
TEST_F(PayTermsTest, SpecifiedClosingDaySplitsTheMonth) {
    const struct {
        const char* settings;
        QDate bill, pay, cheque;
    } cases[] = {
        {"5;0;25;1;25;30", QDate(2024, 6, 3), QDate(2024, 6, 25), QDate(2024, 7, 25)},
        {"5;0;25;1;25;30", QDate(2024, 6, 5), QDate(2024, 6, 25), QDate(2024, 7, 25)},
        {"5;0;25;1;25;30", QDate(2024, 6, 6), QDate(2024, 7, 25), QDate(2024, 8, 24)},
        {"5;0;25;12;25;0", QDate(2023, 12, 6), QDate(2024, 12, 25), QDate(2024, 12, 25)},
        {"5;0;25;13;25;0", QDate(2023, 12, 6), QDate(2025, 1, 25), QDate(2025, 1, 25)},
        {"10;1;31;2;30;0", QDate(2024, 5, 2), QDate(2024, 6, 30), QDate(2024, 6, 30)},
        {"10;1;31;2;30;0", QDate(2024, 12, 20), QDate(2025, 2, 28), QDate(2025, 2, 28)},
        {"10;0;0;0;0;7", QDate(2024, 5, 2), QDate(2024, 5, 2), QDate(2024, 5, 9)},  // day 0: no date
        {"10;0;15;0;15;-3", QDate(2024, 5, 2), QDate(2024, 5, 15), QDate(2024, 5, 15)},
    };
    for (const auto& c : cases) {
        PayTermRec r;
        r.TermKind = "6";
        r.PayDate = c.bill;
        // Parse before computing, as the text supplies the settings that kind 6 works from.
        ParsePayTermsText(c.settings, r);
        ComputePayDates(ctx(), r);
        EXPECT_EQ(r.PayDate, c.pay) << c.settings << " " << c.bill.toString().toStdString();
        EXPECT_EQ(r.ChequeDate, c.cheque) << c.settings << " " << c.bill.toString().toStdString();
        EXPECT_EQ(r.TermText, orvea(10610) + R_ChinaToTWData(c.pay, false) + "; " + orvea(10611) +
                                  R_ChinaToTWData(c.cheque, false));
    }
}

// Parts are read by position and trimmed. An empty, missing or unreadable part takes its default,
// so x;;7 becomes 5;0;7;1;25;30, and a seventh part is ignored. A wholly empty text sets no
// defaults at all.
TEST(PayTerms, ParsePayTermsTextFillsTheSixSettingsWithDefaults) {
    const struct {
        const char* text;
        int values[6];
    } cases[] = {
        {"10;1;15;2;20;45", {10, 1, 15, 2, 20, 45}},
        {"x;;7", {5, 0, 7, 1, 25, 30}},
        {" 3 ; 2 ", {3, 2, 25, 1, 25, 30}},
        {"1;2;3;4;5;6;7", {1, 2, 3, 4, 5, 6}},
        {";", {5, 0, 25, 1, 25, 30}},
        {"", {-1, -1, -1, -1, -1, -1}},  // nothing set
    };
    for (const auto& c : cases) {
        PayTermRec r;
        // No parsed case expects -1, so a field the parser did not write stands out.
        r.SplitDay = r.MonthsBefore = r.DayBefore = r.MonthsAfter = r.DayAfter = r.ChequeDays = -1;
        ParsePayTermsText(c.text, r);
        const int got[6] = {r.SplitDay, r.MonthsBefore, r.DayBefore, r.MonthsAfter, r.DayAfter, r.ChequeDays};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.values[i]) << c.text << " part " << i;
    }
}

// DaysInMonth leaves the caller's value alone for months 0 and 13, which is why 99 survives.
// EncodeDateCapped cuts a day to the month's end but also raises day 30 to it, so 30 January gives
// the 31st; month 13 or day 0 gives an invalid date.
TEST(PayTerms, DaysInMonthAndCappedDates) {
    const struct {
        int year, month, days;
    } months[] = {
        {2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2024, 4, 30}, {2024, 9, 30},
        {2024, 1, 31}, {2024, 12, 31}, {2024, 13, 99}, {2024, 0, 99},
    };
    for (const auto& m : months) {
        int days = 99;
        DaysInMonth(m.year, m.month, days);
        EXPECT_EQ(days, m.days) << m.year << "-" << m.month;
    }
    const struct {
        int year, month, day;
        QDate date;
    } dates[] = {
        {2024, 2, 30, QDate(2024, 2, 29)}, {2024, 1, 30, QDate(2024, 1, 31)}, {2024, 4, 31, QDate(2024, 4, 30)},
        {2024, 4, 15, QDate(2024, 4, 15)}, {2023, 2, 29, QDate(2023, 2, 28)}, {2024, 13, 1, QDate()},
        {2024, 1, 0, QDate()},
    };
    for (const auto& d : dates)
        EXPECT_EQ(EncodeDateCapped(d.year, d.month, d.day), d.date) << d.year << "-" << d.month << "-" << d.day;
}
