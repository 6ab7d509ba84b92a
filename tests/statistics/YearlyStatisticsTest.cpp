// The yearly receivable statistics on real databases: the months chosen and what is brought
// forward, the visible columns and captions of part of a year, approval, the currency and code
// lists of every type, the company's calendar, the settings text, and totals against an
// independent query.
#include <gtest/gtest.h>

#include "Prompt.h"
#include "StatisticsFixture.h"
#include "statistics/YearlyStatistics.h"

using namespace qen;
using namespace qen::test;

namespace {

// Runs the yearly report without a window and checks its figures cell by cell. Each test seeds
// items and collections, builds its conditions with months, and passes them to run, which makes a
// new report and keeps it in report_ for table and cell to read. The figures follow one rule: the
// balance brought forward plus the billed months less the collected months gives the end balance.
// Opening items and their collections belong to the balance brought forward whatever their dates.
class YearlyStatisticsTest : public StatisticsCompanyTest {
protected:
    static YearlyConditions months(int from, int to, int type = 0) {
        YearlyConditions c;
        c.type = type;
        c.year = "2026";
        c.monthFrom = QString::number(from);
        c.monthTo = QString::number(to);
        return c;
    }
    // The earlier report is destroyed here, so references to its table or conditions do not
    // outlive the next run. The conditions are copied in, so corrections such as exchanged months
    // appear in report_->conditions while the caller's own stay as given.
    YearlyStatisticsReport& run(const YearlyConditions& c) {
        report_ = std::make_unique<YearlyStatisticsReport>(ctx());
        report_->conditions = c;
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    MMemTable& table() { return report_->frame().mainTable(); }
    // A negative row gives a readable text instead of reading outside the table, so a search that
    // found nothing shows up in the failed comparison.
    QString cell(int row, const QString& f) { return row < 0 ? QStringLiteral("no row") : val(table(), row, f); }
    // A year of one customer: items and collections around months 3 to 5 of 2026.
    void seedYear() {
        customer("C1", "Pacific");
        add(OpenItem{"O1", "C1", QDate(2026, 4, 10), "1000", "1", "1"});  // an opening item, whatever its date
        add(OpenItem{"A0", "C1", QDate(2025, 12, 10), "200"});
        add(OpenItem{"A1", "C1", QDate(2026, 1, 15), "100"});
        add(OpenItem{"A2", "C1", QDate(2026, 2, 15), "50"});
        add(OpenItem{"A3", "C1", QDate(2026, 3, 5), "300"});
        add(OpenItem{"A5", "C1", QDate(2026, 5, 20), "70"});
        add(OpenItem{"A6", "C1", QDate(2026, 6, 1), "999"});
        // The first day of the next year tests the upper bound: this item must stay out even when
        // all twelve months are chosen.
        add(OpenItem{"A7", "C1", QDate(2027, 1, 1), "888"});
        add(ClearingLine{2, "1", "R1", "A1", "C1", QDate(2026, 2, 10), "40"});
        add(ClearingLine{3, "1", "B1", "A3", "C1", QDate(2026, 4, 10), "60"});
        add(ClearingLine{1, "2", "P1", "A6", "C1", QDate(2026, 7, 1), "500"});
        // Dated in August but belonging to the opening item, so it lowers the balance brought
        // forward of March to May by 25.
        add(ClearingLine{2, "1", "R2", "O1", "C1", QDate(2026, 8, 1), "25", "BOSS", "1"});
    }
    std::unique_ptr<YearlyStatisticsReport> report_;
};

}  // namespace

TEST(YearlySettings, TheTextAndItsDefaults) {
    YearlyConditions c;
    c.type = 1;
    c.currency = " USD ";
    c.approval = 2;
    EXPECT_EQ(YearlySettingsText(c), "1,USD,2");
    const struct {
        // The cases cover a full text, an empty one, missing parts, an approval that is no number
        // and one out of range; the last two fall back to 0.
        const char* text;
        int type;
        const char* expected;
    } cases[] = {{"1,USD,2", 1, "1,USD,2"}, {"", 2, "2,,0"}, {"3", 3, "3,,0"}, {"0,EUR,x", 0, "0,EUR,0"}, {"0,,7", 0, "0,,0"}, {"2,", 2, "2,,0"}};
    for (const auto& k : cases) {
        YearlyConditions d;
        // Filled with other values first, so that a part missing from the text is seen to be reset
        // and not left over.
        d.currency = "old";
        d.approval = 1;
        ReadYearlySettings(QString::fromLatin1(k.text), k.type, d);
        EXPECT_EQ(YearlySettingsText(d), k.expected) << k.text;
    }
    EXPECT_EQ(NormalizedMonth("", false), "1");
    // The flag chooses the default for an empty or impossible month: 1 without it, 12 with it. So
    // 13 becomes 1 here and is not cut down to 12.
    EXPECT_EQ(NormalizedMonth("0", true), "12");
    EXPECT_EQ(NormalizedMonth("13", false), "1");
    EXPECT_EQ(NormalizedMonth("7", true), "7");
}

TEST_F(YearlyStatisticsTest, MonthsThreeToFiveBringJanuaryFebruaryAndEarlierForward) {
    seedYear();
    run(months(3, 5));
    ASSERT_EQ(table().recordCount(), 1);
    EXPECT_EQ(cell(0, "CUS_SNM"), "Pacific");
    EXPECT_EQ(cell(0, "AMTN_B"), "1285") << "opening 1000, 2025 200, January 100 and February 50, less 40 and 25";
    EXPECT_EQ(cell(0, "AMTN_S3"), "300");
    EXPECT_EQ(cell(0, "AMTN_G4"), "60");
    EXPECT_EQ(cell(0, "AMTN_S5"), "70");
    EXPECT_EQ(cell(0, "AMTN_S6"), "") << "June is not chosen";
    EXPECT_EQ(cell(0, "AMTN_S13"), "370");
    EXPECT_EQ(cell(0, "AMTN_G13"), "60");
    // 1285 brought forward plus 370 billed less 60 collected gives 1595.
    EXPECT_EQ(cell(0, "AMTN_E"), "1595");
    // Only the chosen months and the totals show; the captions are those of part of a year.
    EXPECT_EQ(report_->frame().columnOrder(),
              (QStringList{"CUS_SNM", "AMTN_B", "AMTN_S3", "AMTN_G3", "AMTN_S4", "AMTN_G4", "AMTN_S5", "AMTN_G5", "AMTN_S13",
                           "AMTN_G13", "AMTN_E"}));
    const int e = table().fieldIndex("AMTN_E");
    EXPECT_EQ(table().fieldDefs()[e].displayLabel, report_->text(10064));
    const auto& groups = report_->frame().PrintExtras.columnGroups;
    ASSERT_EQ(groups.size(), 27);
    EXPECT_EQ(groups[20].title, report_->text(10015));
    // The group names the currency amounts too, although they are not among the visible columns of
    // this run.
    EXPECT_EQ(groups[10].fields, (QStringList{"AMTN_S3", "AMTN_G3", "AMT_S3", "AMT_G3"}));
    // The end balance of the whole year against the items and lines of 2026 and before.
    run(months(1, 12));
    const QVariant end = day(QDate(2027, 1, 1));
    // Items come to 2719, without the 888 of 2027, and the collections to 625, which leaves 2094.
    // The collections need no date bound because the seeded ones all fall in 2026.
    const Decimal independent = sumOf("MF_ARP", "AMTN", Sql("ARP_ID = '1' AND (BIL_DD < ? OR OPN_ID = '1')", {end})) -
                                sumOf("TC_QEN", "AMTN_CLS", Sql("RP_ID = '1'")) - sumOf("TF_QEN2", "AMTN_CLS", Sql("RP_ID = '2'")) -
                                sumOf("TF_CLS", "AMTN_CLS", Sql("ARP_ID = '1'"));
    EXPECT_EQ(cell(0, "AMTN_E"), independent.toString());
    EXPECT_EQ(table().fieldDefs()[table().fieldIndex("AMTN_E")].displayLabel, report_->text(10062));
}

TEST_F(YearlyStatisticsTest, ReversedMonthsAreExchangedAndApprovalFiltersCollections) {
    seedYear();
    // An empty approver makes this the one unapproved collection, which tells the approval
    // settings apart.
    add(ClearingLine{2, "1", "R5", "A3", "C1", QDate(2026, 3, 20), "15", ""});
    YearlyConditions c = months(9, 4);
    run(c);
    EXPECT_EQ(report_->conditions.monthFrom, "4");
    EXPECT_EQ(report_->conditions.monthTo, "9");
    c = months(3, 5);
    c.approval = 2;
    run(c);
    ASSERT_EQ(table().recordCount(), 1);
    // With approval 2 the unapproved 15 is the sole movement and no items are counted, so the end
    // balance is minus 15.
    EXPECT_EQ(cell(0, "AMTN_B"), "0") << "no bills at all";
    EXPECT_EQ(cell(0, "AMTN_G3"), "15");
    EXPECT_EQ(cell(0, "AMTN_E"), "-15");
    c.approval = 1;
    run(c);
    // With approval 1 the 15 drops out and the end balance is again that of the plain seeded year.
    EXPECT_EQ(cell(0, "AMTN_G3"), "0");
    EXPECT_EQ(cell(0, "AMTN_E"), "1595");
}

TEST_F(YearlyStatisticsTest, TheCurrencyAndTheCodeListsBindEveryType) {
    company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('E1', 'Amy'), ('E2', 'Ben')"));
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'North')"));
    add(OpenItem{"A1", "C1", QDate(2026, 3, 1), "100", "1", "2", "USD", "3", "E1", "D1"});
    add(OpenItem{"A2", "C2", QDate(2026, 3, 1), "40", "1", "2", "", "", "E2"});
    add(ClearingLine{2, "1", "R1", "A1", "C1", QDate(2026, 3, 9), "10", "BOSS", "2", "0.3"});
    add(ClearingLine{2, "1", "R2", "A9", "C1", QDate(2026, 3, 9), "5"});  // its item is missing
    YearlyConditions c = months(1, 12, 1);
    c.currency = "USD";
    run(c);
    ASSERT_EQ(table().recordCount(), 1) << "the currency applies to the salesman type too";
    EXPECT_EQ(cell(0, "SAL_NO"), "E1");
    EXPECT_EQ(cell(0, "SNAME"), "Amy");
    EXPECT_EQ(cell(0, "AMTN_E"), "90");
    // The currency amounts follow the same rule: 3 billed less 0.3 collected. The item without a
    // currency and the collection without an item are left out.
    EXPECT_EQ(cell(0, "AMT_E"), "2.7");
    EXPECT_EQ(cell(0, "CUR_ID"), "USD");

    c = months(1, 12, 1);
    // IsNull in the list stands for the empty code, so rows without a salesman are chosen beside
    // those of E2, while E1 is left out.
    c.codes = "E2;IsNull";
    run(c);
    EXPECT_EQ(cell(rowOf(table(), {"SAL_NO", "E2"}), "AMTN_S3"), "40");
    EXPECT_EQ(cell(rowOf(table(), {"SAL_NO", ""}), "AMTN_G3"), "5") << "a collection without item has no salesman";
    EXPECT_EQ(table().recordCount(), 2);

    c = months(1, 12, 2);
    c.codes = "D1";
    run(c);
    ASSERT_EQ(table().recordCount(), 1);
    EXPECT_EQ(cell(0, "DNAME"), "North");
    // A1 of department D1 gives 100 less its collection of 10; A2 has no department and is not
    // counted.
    EXPECT_EQ(cell(0, "AMTN_E"), "90");

    c = months(1, 12, 0);
    c.customerFrom = "C2";
    c.customerTo = "C1";  // exchanged
    run(c);
    EXPECT_EQ(table().recordCount(), 2);
    EXPECT_EQ(report_->conditions.customerFrom, "C1");
}

TEST_F(YearlyStatisticsTest, TheYearIsReadInTheCompanysCalendar) {
    add(OpenItem{"A1", "C1", QDate(2004, 3, 5), "300"});
    add(OpenItem{"A2", "C1", QDate(2003, 3, 5), "20"});
    // In this mode year 1 is 1912, so 93 is read as 2004 and the item of March 2003 is brought
    // forward.
    ctx().record.CalendarMode = 1;
    YearlyConditions c = months(3, 3);
    c.year = "93";
    run(c);
    ASSERT_EQ(table().recordCount(), 1);
    EXPECT_EQ(cell(0, "AMTN_S3"), "300");
    EXPECT_EQ(cell(0, "AMTN_B"), "20");
    // An empty year becomes the current one, written in the same calendar.
    c.year = "";
    run(c);
    EXPECT_EQ(report_->conditions.year, QString::number(QDate::currentDate().year() - 1911));
    ctx().record.CalendarMode = 0;
}

// A collection whose opening flag is empty (empty text or NULL) is one of the item of its side
// and number: of an opening item it is brought forward whatever its date, and it counts with
// the item's salesman.
TEST_F(YearlyStatisticsTest, ACollectionWithAnEmptyOpeningFlagIsOneOfTheItemOfItsNumber) {
    company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('E1', 'Amy')"));
    add(OpenItem{"O1", "C1", QDate(2025, 6, 1), "1000", "1", "1", "", "", "E1"});
    add(OpenItem{"A1", "C1", QDate(2026, 3, 1), "300", "1", "2", "", "", "E1"});
    add(OpenItem{"A1", "C1", QDate(2026, 3, 1), "777", "2", "2", "", "", "E9"});  // the same number, payable
    add(ClearingLine{2, "1", "R1", "O1", "C1", QDate(2026, 4, 10), "100", "BOSS", ""});
    add(ClearingLine{3, "1", "B1", "A1", "C1", QDate(2026, 4, 12), "30", "BOSS", ""});
    add(ClearingLine{1, "2", "P1", "A1", "C1", QDate(2026, 5, 3), "20", "BOSS", ""});
    // One table gets NULL while the other collections keep the empty text, so both spellings of a
    // missing flag are run.
    company().exec(Sql("UPDATE TF_QEN2 SET OPN_ID = NULL"));
    for (const int type : {0, 1}) {
        SCOPED_TRACE(type);
        run(months(3, 5, type));
        // Matching by number without the side would bring in E9 from the payable item, and failing
        // to match would add a row without a salesman.
        ASSERT_EQ(table().recordCount(), 1) << "every collection under the item's salesman";
        EXPECT_EQ(cell(0, "AMTN_B"), "900") << "the opening item less its collection";
        EXPECT_EQ(cell(0, "AMTN_G4"), "30");
        EXPECT_EQ(cell(0, "AMTN_G5"), "20");
        // 900 brought forward plus 300 billed less 30 and 20 collected gives 1150, the same for
        // both types.
        EXPECT_EQ(cell(0, "AMTN_E"), "1150");
    }
}
