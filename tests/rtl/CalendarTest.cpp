/*
 * Checks the conversion between QDate, display text and typed text in the Western and the ROC
 * calendar, where an ROC year is the Western year less 1911. The calendar comes from a flag, from
 * a given CompanyContext, or from the current context when neither is passed. That current context
 * is state shared by the whole process, so the test that sets it must also clear it.
 */
#include "Calendar.h"
#include "CompanyContext.h"

#include <gtest/gtest.h>

using namespace qen;

namespace {

TEST(CalendarTest, DisplayTextAndBack)
{
    // Each row is checked in both directions, so the text must lead back to the same date. ROC
    // years take three digits: 2910 is 999, while 2911 would be 1000 and is shown as Western.
    struct Case {
        QDate date;
        bool roc;
        const char* text;
    } cases[] = {
        {QDate(2004, 3, 15), true, "093/03/15"},
        {QDate(2004, 3, 15), false, "2004/03/15"},
        {QDate(2024, 2, 29), true, "113/02/29"},
        {QDate(1912, 1, 1), true, "001/01/01"},
        {QDate(1911, 12, 31), true, "1911/12/31"},  // before ROC year 1: Western
        {QDate(2910, 12, 31), true, "999/12/31"},
        {QDate(2911, 1, 1), true, "2911/01/01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(R_ChinaToTWData(c.date, c.roc), c.text);
        EXPECT_EQ(R_TWtoChina(c.text, c.roc), c.date) << c.text;
    }
    EXPECT_EQ(R_ChinaToTWData(QDate(), true), "");
}

TEST(CalendarTest, FollowsCompanyCalendarMode)
{
    const QDate date(2004, 3, 15);
    CompanyContext ctx;
    EXPECT_EQ(R_ChinaToTWData(ctx, date), "2004/03/15");
    // In Western mode the short year 93 lands in 2093; with CalendarMode 1 the same text means 93
    // + 1911 = 2004.
    EXPECT_EQ(R_TWtoChina(ctx, "93/3/15"), QDate(2093, 3, 15));

    ctx.record.CalendarMode = 1;
    EXPECT_EQ(R_ChinaToTWData(ctx, date), "093/03/15");
    EXPECT_EQ(R_ChinaToTW(ctx, "2004-03-15"), "093/03/15");
    EXPECT_EQ(R_TWtoChina(ctx, "93/3/15"), date);
    // A four-digit year is read as Western in ROC mode too.
    EXPECT_EQ(R_TWtoChina(ctx, "2004/03/15"), date);
}

// Code with no company at hand follows the current context, and Western dates without one.
TEST(CalendarTest, WithoutAContextTheCurrentOneCounts)
{
    const QDate date(2004, 3, 15);
    // A context left current by an earlier test would change the results below, so stop here.
    ASSERT_EQ(CompanyContext::current(), nullptr);
    EXPECT_EQ(R_ChinaToTWData(date), "2004/03/15");
    EXPECT_EQ(R_TWtoChina("93/3/15"), QDate(2093, 3, 15));
    CompanyContext ctx;
    ctx.record.CalendarMode = 1;
    CompanyContext::setCurrent(&ctx);
    EXPECT_EQ(R_ChinaToTWData(date), "093/03/15");
    EXPECT_EQ(R_ChinaToTW("2004-03-15"), "093/03/15");
    EXPECT_EQ(R_TWtoChina("93/3/15"), date);
    // Later tests in this process rely on finding no current context.
    CompanyContext::setCurrent(nullptr);
}

TEST(CalendarTest, Entry)
{
    // The number of digits decides as well as the flag. Without separators, seven digits hold a
    // three-digit ROC year and eight a Western one, while six are refused. A three-digit year
    // counts as ROC even with roc false. 112/02/29 fails because 112 + 1911 = 2023 is no leap
    // year.
    struct Case {
        const char* text;
        bool roc;
        QDate expected;
    } cases[] = {
        {"93/3/15", true, QDate(2004, 3, 15)},
        {" 93/ 3/15 ", true, QDate(2004, 3, 15)},
        {"93-03-15", true, QDate(2004, 3, 15)},
        {"93.3.15", true, QDate(2004, 3, 15)},
        {"0930315", true, QDate(2004, 3, 15)},
        {"20040315", true, QDate(2004, 3, 15)},
        {"2004/03/15", true, QDate(2004, 3, 15)},
        {"1/1/1", true, QDate(1912, 1, 1)},
        {"04/03/15", false, QDate(2004, 3, 15)},
        {"093/03/15", false, QDate(2004, 3, 15)},
        {"0930315", false, QDate(2004, 3, 15)},
        {"2004-3-15", false, QDate(2004, 3, 15)},
        {"0/1/1", true, QDate()},
        {"112/02/29", true, QDate()},
        {"2023/02/29", false, QDate()},
        {"93/13/01", true, QDate()},
        {"93/3", true, QDate()},
        {"93/3/15/1", true, QDate()},
        {"930315", true, QDate()},
        {"12345/1/1", false, QDate()},
        {"ab/cd/ef", true, QDate()},
        {"  /  /  ", true, QDate()},
        {"", false, QDate()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R_TWtoChina(c.text, c.roc), c.expected) << '"' << c.text << "\" roc " << c.roc;
}

TEST(CalendarTest, WesternTextToDisplay)
{
    EXPECT_EQ(R_ChinaToTW("2004/03/15", true), "093/03/15");
    EXPECT_EQ(R_ChinaToTW("20040315", true), "093/03/15");
    EXPECT_EQ(R_ChinaToTW("2004-03-15 10:20:30", true), "093/03/15");
    EXPECT_EQ(R_ChinaToTW("2004-03-15", false), "2004/03/15");
    // The input must be Western here, so a short year gives empty text, as an impossible date
    // does.
    EXPECT_EQ(R_ChinaToTW("93/03/15", true), "");
    EXPECT_EQ(R_ChinaToTW("2004/02/30", true), "");
    EXPECT_EQ(R_ChinaToTW("", true), "");
}

TEST(CalendarTest, DateIsEmpty)
{
    // Blanks and separators alone are an unfilled entry; a single digit makes it non-empty, even
    // if the date is incomplete.
    for (const char* text : {"", "  /  /  ", "    -  -  ", "   "})
        EXPECT_TRUE(DateIsEmpty(text)) << '"' << text << '"';
    for (const char* text : {"093/03/15", " 1/  /  ", "20040315"})
        EXPECT_FALSE(DateIsEmpty(text)) << '"' << text << '"';
}

}  // namespace
