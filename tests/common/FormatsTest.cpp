/*
 * Pins down the helpers that turn numbers, dates, ranges, line breaks and report fonts into the
 * form the program shows or stores. Most tests walk a table of inputs and expected results, with
 * the input as failure text. Helpers that depend on company settings read them from the context's
 * record at call time, so the tests change that record between calls. Range and font helpers edit
 * their arguments in place, which is why fresh copies are made for each case.
 */
#include <gtest/gtest.h>

#include "ChineseConv.h"
#include "common/Formats.h"
#include "Language.h"
#include "Prompt.h"
#include "TestCompany.h"

using namespace qen;

namespace {

// The parse result is dereferenced unchecked, so only valid decimal text may be passed. Going
// through text keeps 1.005 exact, which a double could not, and the half-way cases depend on that.
Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

}  // namespace

TEST(Formats, StrToFloatNoSepReadsNumbersWithSeparatorsAndNothingElse) {
    const struct {
        const char* text;
        const char* value;
    } cases[] = {
        {"1,234,567.89", "1234567.89"}, {"-1,000", "-1000"}, {"12", "12"},  {" 3.5 ", "3.5"},
        {"abc", "0"},                   {"", "0"},           {",", "0"},    {"1.2.3", "0"},
        {"1,2,3", "123"},               {"9999999999999999999999999999999999999999999", "0"},
    };
    // Commas are dropped wherever they stand, so "1,2,3" reads as 123. Whatever then fails to
    // parse, including the overlong run of nines, gives 0 and no exception.
    for (const auto& c : cases) EXPECT_EQ(StrToFloatNoSep(QString::fromLatin1(c.text)), dec(c.value)) << c.text;
    EXPECT_EQ(StripThousandsSeparators("1,234,5"), "12345");
    EXPECT_EQ(StripThousandsSeparators(""), "");
}

TEST(Formats, RoundDigitsRoundsHalfAwayFromZero) {
    const struct {
        const char* value;
        int digits;
        const char* expected;
    } cases[] = {
        {"2.5", 0, "3"},        {"-2.5", 0, "-3"},       {"1234.5", -2, "1200"}, {"1250", -2, "1300"},
        {"-1250", -2, "-1300"}, {"1.005", 2, "1.01"},    {"-1.005", 2, "-1.01"}, {"1.004999", 2, "1"},
        {"0", 2, "0"},          {"12.3456", 3, "12.346"}, {"7", 4, "7"},         {"0.49", 0, "0"},
    };
    // Negative digits round to the left of the point: 1250 at -2 is 12.5 hundreds and becomes
    // 1300. Rounding is done in one step, so 1.004999 at 2 gives 1 and does not pass through
    // 1.005.
    for (const auto& c : cases) {
        const Decimal r = RoundDigits(dec(c.value), c.digits);
        EXPECT_EQ(r, dec(c.expected)) << c.value << " to " << c.digits << " gives " << r.toString().toStdString();
    }
}

TEST(Formats, DateToDbTextWritesYearMonthDayWithTwoDigitMonthAndDay) {
    EXPECT_EQ(DateToDbText("2004/3/5"), "2004-03-05");
    EXPECT_EQ(DateToDbText("2004-12-31"), "2004-12-31");
    EXPECT_EQ(DateToDbText("20040229"), "2004-02-29");
    EXPECT_EQ(DateToDbText(""), "");
    // A date mask with nothing filled in comes back unchanged, like empty text. Only text with
    // content that is no real date throws.
    EXPECT_EQ(DateToDbText("  -  -  "), "  -  -  ");
    EXPECT_THROW(DateToDbText("2004/02/30"), EConvertError);
    EXPECT_THROW(DateToDbText("yesterday 1"), EConvertError);
}

TEST(Formats, YearMonthRangeIsCompletedWithoutComparingTheEnds) {
    const struct {
        YearMonth from, to;
        YearMonth wantFrom, wantTo;
    } cases[] = {
        {{}, {}, {2024, 1}, {2024, 12}},
        {{}, {2019, 7}, {2019, 1}, {2019, 7}},
        {{2021, 5}, {}, {2021, 5}, {2021, 12}},
        {{2022, 9}, {2020, 3}, {2022, 9}, {2020, 3}},  // reversed stays reversed
    };
    // A missing end takes its year from the end that is set, and 2024 counts only when both are
    // missing. With only 2019/7 as the upper end, the lower becomes 2019/1; with only 2021/5 as
    // the lower, the upper becomes 2021/12.
    for (const auto& c : cases) {
        YearMonth f = c.from, t = c.to;
        InitYearMonthRangeValues(f, t, 2024);
        EXPECT_EQ(f.year, c.wantFrom.year);
        EXPECT_EQ(f.month, c.wantFrom.month);
        EXPECT_EQ(t.year, c.wantTo.year);
        EXPECT_EQ(t.month, c.wantTo.month);
    }
}

TEST(Formats, RepeatCharAndNumberDisplayFormat) {
    EXPECT_EQ(RepeatChar("0", 3), "000");
    EXPECT_EQ(RepeatChar("ab", 2), "abab");
    EXPECT_EQ(RepeatChar("0", 0), "");
    EXPECT_EQ(RepeatChar("0", -2), "");
    EXPECT_EQ(RepeatChar("", 5), "");
    EXPECT_EQ(NumberDisplayFormat(4), ",0.0000");
    EXPECT_EQ(NumberDisplayFormat(0), ",0");
}

TEST(Formats, ReplaceLineBreaksJoinsLinesAndDropsAFinalBreak) {
    const struct {
        const char* text;
        const char* sep;
        const char* expected;
    } cases[] = {
        {"first\r\nsecond\r\n", " | ", "first | second"},
        {"a\r\nb\r\nc", ",", "a,b,c"},
        {"no break", ",", "no break"},
        {"\r\n", ",", ""},
        {"a\r\n\r\nb", "-", "a--b"},
        {"a\r\n\r\n", "-", "a-"},
        {"a\nb\rc", "-", "a\nb\rc"},  // only CR LF pairs count
        {"a\r\r\n\nb", "", "ab"},     // a pair formed by the removal goes as well
        {"x\r\ny", "\r\n", "x\r\ny"},  // a separator with CR LF is not searched again
    };
    // Only one final break is dropped: "a", CR LF, CR LF with "-" first loses its last pair, and
    // the remaining pair becomes the separator, giving "a-".
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceLineBreaks(QString::fromLatin1(c.text), QString::fromLatin1(c.sep)), QString::fromLatin1(c.expected))
            << c.text;
}

TEST(Formats, ConvertReportFontsOnlyForTraditionalChinese) {
    const QString gb = QStringLiteral("应收账款");
    // Builds a new set of items on each call because the conversion overwrites them. The item of
    // kind Other carries the same caption and font as the label, so a conversion that ignored the
    // kind would show.
    auto layout = [&] {
        QVector<ReportTextItem> items(5);
        items[0].kind = ReportTextItem::Kind::Label;
        items[0].caption = gb;
        items[1].kind = ReportTextItem::Kind::Memo;
        items[1].lines = {gb, gb};
        items[2].kind = ReportTextItem::Kind::Expression;
        items[3].kind = ReportTextItem::Kind::DataText;
        items[4].kind = ReportTextItem::Kind::Other;
        items[4].caption = gb;
        for (auto& i : items) i.fontName = QStringLiteral("SimSun");
        return items;
    };
    CompanyContext ctx;
    {
        ctx.record.LanguageNo = 1;
        QVector<ReportTextItem> items = layout();
        ConvertReportFonts(ctx, items);
        EXPECT_EQ(items[0].caption, GBtoBIG5(gb));
        EXPECT_EQ(items[1].lines, QStringList({GBtoBIG5(gb), GBtoBIG5(gb)}));
        // Stops before index 4, the Other item, which must keep its text and font.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(items[i].fontName, kTraditionalReportFont) << i;
            EXPECT_EQ(items[i].charSet, 1) << i;
        }
        EXPECT_EQ(items[4].caption, gb);
        EXPECT_EQ(items[4].fontName, "SimSun");
    }
    // Language 1 alone triggers the conversion; the neighbouring values on both sides must leave
    // captions and fonts as they were.
    for (int language : {0, 2}) {
        ctx.record.LanguageNo = language;
        QVector<ReportTextItem> items = layout();
        ConvertReportFonts(ctx, items);
        EXPECT_EQ(items[0].caption, gb);
        EXPECT_EQ(items[0].fontName, "SimSun");
    }
}

class FormatsCompanyTest : public test::CompanyTest {};

TEST_F(FormatsCompanyTest, WarnDateBeforeCloseWarnsOnAndBeforeTheCloseDate) {
    const QDate close(2024, 3, 31);
    ctx().record.CloseDate = close;
    ScriptedPrompter prompts;
    EXPECT_TRUE(WarnDateBeforeClose(ctx(), close, close));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.types[0], MsgDlgType::Information);
    EXPECT_EQ(prompts.shown[0], LoadFormResourceStr("COMMON", 10122) + "\r\n" + LoadFormResourceStr("COMMON", 10123) +
                                    "2024/03/31");
    EXPECT_TRUE(WarnDateBeforeClose(ctx(), QDate(2023, 12, 1)));
    EXPECT_EQ(prompts.shown.size(), 2);

    // With two dates, both must be valid and neither may lie after the close date for the warning
    // to appear. A range reaching one day past it passes silently, hence the count stays at 2.
    EXPECT_FALSE(WarnDateBeforeClose(ctx(), close, close.addDays(1)));
    EXPECT_FALSE(WarnDateBeforeClose(ctx(), QDate(), close));
    EXPECT_FALSE(WarnDateBeforeClose(ctx(), close, QDate()));
    EXPECT_EQ(prompts.shown.size(), 2);

    ctx().record.CalendarMode = 1;
    EXPECT_TRUE(WarnDateBeforeClose(ctx(), close));
    // Calendar mode 1 counts years from 1911, so 2024 is written as 113.
    EXPECT_TRUE(prompts.shown.last().endsWith("113/03/31"));
}

TEST_F(FormatsCompanyTest, InitDateRangeFillsEmptyEndsWithTheCurrentMonth) {
    // The day is passed in, which keeps the results independent of the clock. February of a leap
    // year also shows that the month's real last day, the 29th, is used.
    const QDate today(2024, 2, 10);
    const struct {
        QString from, to;
        QString wantFrom, wantTo;
    } cases[] = {
        {"", "", "2024/02/01", "2024/02/29"},
        {"2024/01/15", "", "2024/01/15", "2024/02/29"},
        {"", "2024/02/05", "2024/02/01", "2024/02/05"},
        // a from date after the month's end: to takes from's text
        {"2024/03/20", "", "2024/03/20", "2024/03/20"},
        // an empty from after a set to: from is the 1st, to before it takes it
        {"", "2024/01/20", "2024/02/01", "2024/02/01"},
        // both set: nothing changes, a reversed range stays reversed
        {"2024/05/01", "2024/04/01", "2024/05/01", "2024/04/01"},
        {"    /  /  ", "", "2024/02/01", "2024/02/29"},
    };
    for (const auto& c : cases) {
        QString from = c.from, to = c.to;
        InitDateRangeTexts(ctx(), from, to, today);
        EXPECT_EQ(from, c.wantFrom) << c.from.toStdString() << " .. " << c.to.toStdString();
        EXPECT_EQ(to, c.wantTo) << c.from.toStdString() << " .. " << c.to.toStdString();
    }
    ctx().record.CalendarMode = 1;
    QString from, to;
    InitDateRangeTexts(ctx(), from, to, today);
    EXPECT_EQ(from, "113/02/01");
    EXPECT_EQ(to, "113/02/29");
}

TEST_F(FormatsCompanyTest, CurrencyEditFormatFollowsTheCompanyDecimalsOfTheKind) {
    TCompanyRecord& r = ctx().record;
    // Each setting gets a different number of decimals, so a kind that read the wrong one would
    // give a visibly different format.
    r.AmtPoint = 2;
    r.ForeignAmtPoint = 3;
    r.TaxPoint = 1;
    r.UpPoint = 4;
    r.QtyPoint = 0;
    const struct {
        const char* kind;
        const char* format;
    } cases[] = {
        {"amt", ",0.00"}, {"AMT", ",0.00"},    {"AMT_WB", ",0.000"}, {"Tax", ",0.0"},
        {"UP", ",0.0000"}, {"QTY", ",0"},      {"PRICE", ",0.00"},   {"", ",0.00"},
    };
    // Case does not matter in the kind. An unknown or empty kind falls back to AmtPoint, so
    // "PRICE" gives two decimals here.
    for (const auto& c : cases) EXPECT_EQ(CurrencyEditFormat(ctx(), c.kind), c.format) << c.kind;
    r.AmtPoint = 0;
    EXPECT_EQ(CurrencyEditFormat(ctx(), "amt"), ",0");
}
