// The receivable and payable balances on real databases: what counts as received by the cut-off
// date, the opening set against the items of the period, zero balances, lines of the other side,
// customer groups, currencies, the closing balances against an independent query and the
// settings text.
#include <gtest/gtest.h>

#include "BalanceFixture.h"
#include "Calendar.h"
#include "Prompt.h"

using namespace qen;
using namespace qen::test;

namespace {

// Lines of three kinds reduce the item: a receipt, an offset booked by a payment (side "2") and a
// batch write-off. The same data is then run with three cut-off dates, so only the date decides
// which lines count.
TEST_F(BalanceTest, CutOffDateExcludesALaterReceipt) {
    item({.no = "A1", .bilDd = QDate(2026, 3, 5), .amtn = "100"});
    receipt("1", "R1", "A1", QDate(2026, 3, 20), "30");
    receipt("1", "R2", "A1", QDate(2026, 4, 2), "50");  // after the cut-off date
    offset("2", "P1", "A1", QDate(2026, 3, 25), "5");
    batch("1", "W1", "A1", QDate(2026, 3, 26), "5");

    run(march());
    // Item A1 is looked up by its bill number BA1, and rowOf gives -1 when there is no such row.
    // The ASSERT stops the test before -1 could be used as a row index.
    int r = rowOf("BA1");
    ASSERT_GE(r, 0);
    // Up to 31 March the lines are 30 + 5 + 5 = 40, which leaves 100 - 40 = 60. R2 of 2 April is
    // not among them.
    EXPECT_EQ(dec(at(r, "AMTN_RCV")), "40.00");
    EXPECT_EQ(dec(at(r, "AMTN_NO")), "60.00");

    // A cut-off date after the receipt counts it; one before To counts less.
    BalanceConditions later = march();
    later.cutOffText = R_ChinaToTWData(ctx(), QDate(2026, 4, 30));
    run(later);
    // With the cut-off at 30 April R2 joins in: 30 + 50 + 5 + 5 = 90 received, 10 left.
    EXPECT_EQ(dec(at(rowOf("BA1"), "AMTN_NO")), "10.00");
    BalanceConditions earlier = march();
    earlier.cutOffText = R_ChinaToTWData(ctx(), QDate(2026, 3, 21));
    run(earlier);
    // A cut-off of 21 March lies before the offset of the 25th and the write-off of the 26th, so
    // only R1's 30 remains. The limit holds for the other two kinds of line as well as for
    // receipts.
    EXPECT_EQ(dec(at(rowOf("BA1"), "AMTN_RCV")), "30.00");
}

TEST_F(BalanceTest, PeriodItemCountsReceiptsFromThePeriodStartAndTheOpeningSetCountsThemAll) {
    // The bill date falls before the period and the due date inside it, so the date basis alone
    // decides whether the item is a row of the period or part of the opening balance.
    item({.no = "A1", .bilDd = QDate(2026, 2, 10), .payDd = QDate(2026, 3, 10), .amtn = "100"});
    receipt("1", "R1", "A1", QDate(2026, 2, 20), "30");
    receipt("1", "R2", "A1", QDate(2026, 3, 3), "20");
    BalanceConditions byDueDate = march();
    // Basis 1 places the item by its due date of 10 March, which makes it an item of the period.
    // Only R2's 20 then counts, as R1 is dated before 1 March.
    byDueDate.dateBasis = 1;
    run(byDueDate);
    EXPECT_EQ(dec(at(rowOf("BA1"), "AMTN_RCV")), "20.00") << "the receipt before the period's start is not counted";

    run(march());  // dated before From: part of the opening balance with every receipt
    EXPECT_EQ(rowOf("BA1"), -1);
    ASSERT_EQ(openingRows().size(), 1);
    // As an opening item it is reduced by both receipts: 100 - 30 - 20 = 50.
    EXPECT_EQ(dec(at(openingRows()[0], "AMTN_NO")), "50.00");
    EXPECT_TRUE(at(openingRows()[0], "AMTN").isNull()) << "an opening row shows only its balance";
}

// O1 is flagged as an opening item, and the flag outweighs its date inside March. A1 and A2 sit on
// either side of the period's end: 31 March still belongs to it, 1 April does not.
TEST_F(BalanceTest, OpeningItemsOfThePeriodAndItemsAfterItStayOutOfTheRows) {
    item({.opn = "1", .no = "O1", .bilDd = QDate(2026, 3, 10), .amtn = "70"});
    item({.no = "A1", .bilDd = QDate(2026, 4, 1), .amtn = "90"});
    item({.no = "A2", .bilDd = QDate(2026, 3, 31), .amtn = "10"});
    run(march());
    ASSERT_EQ(openingRows().size(), 1);
    EXPECT_EQ(dec(at(openingRows()[0], "AMTN_NO")), "70.00");
    EXPECT_EQ(rowOf("BO1"), -1);
    EXPECT_EQ(rowOf("BA1"), -1);
    EXPECT_GE(rowOf("BA2"), 0);
}

// Three balances are set up: A1 at 100 - 100 = 0 in the period, A0 at 40 - 40 = 0 in the opening
// set of C2, and A3 at 50 - 60 = -10. Only a balance of exactly zero may be hidden, so a filter
// for amounts above zero would wrongly lose A3.
TEST_F(BalanceTest, ZeroBalancesAreListedOnlyWhenAsked) {
    item({.no = "A1", .bilDd = QDate(2026, 3, 5), .amtn = "100"});
    receipt("1", "R1", "A1", QDate(2026, 3, 6), "100");
    item({.no = "A0", .cus = "C2", .bilDd = QDate(2026, 1, 5), .amtn = "40"});
    receipt("1", "R0", "A0", QDate(2026, 2, 6), "40");
    item({.no = "A3", .bilDd = QDate(2026, 3, 7), .amtn = "50"});
    receipt("1", "R3", "A3", QDate(2026, 3, 8), "60");  // overpaid: listed

    BalanceConditions c = march();
    c.zeroBalances = false;
    run(c);
    EXPECT_EQ(rowOf("BA1"), -1);
    EXPECT_TRUE(openingRows().isEmpty()) << "the customer whose opening balance is zero";
    ASSERT_GE(rowOf("BA3"), 0);
    EXPECT_EQ(dec(at(rowOf("BA3"), "AMTN_NO")), "-10.00");
    c.zeroBalances = true;
    run(c);
    EXPECT_GE(rowOf("BA1"), 0);
    // With the switch on, C2 comes back as an opening row although nothing is left to pay on A0.
    ASSERT_EQ(openingRows().size(), 1);
    EXPECT_EQ(at(openingRows()[0], "CUS_UP").toString(), "C2");
}

// A payable item and a receivable item may carry the same number: the lines of one side never
// reduce the other's.
TEST_F(BalanceTest, LinesOfTheOtherSideDoNotCountOnAnItemOfTheSameNumber) {
    item({.no = "X1", .bilDd = QDate(2026, 3, 5), .amtn = "100"});
    item({.side = "2", .no = "X1", .cus = "V1", .bilDd = QDate(2026, 3, 5), .amtn = "80"});
    receipt("2", "P1", "X1", QDate(2026, 3, 6), "80");   // pays the payable item
    batch("2", "W1", "X1", QDate(2026, 3, 6), "1");      // a payable batch write-off
    offset("1", "R9", "X1", QDate(2026, 3, 7), "3");     // a receipt's offset against the payable item
    run(march());
    // All three settlement lines carry the number X1 but belong to the payable item, so nothing is
    // received on the receivable one.
    EXPECT_EQ(dec(at(rowOf("BX1"), "AMTN_RCV")), "0.00");
    run(march(), BalanceSide::Payable);
    // The payable item takes the payment, the batch write-off and the offset: 80 + 1 + 3 = 84.
    // That is more than its 80, and the sum is not capped. The offset is booked under side "1",
    // the opposite of the item it settles.
    EXPECT_EQ(dec(at(rowOf("BX1"), "AMTN_RCV")), "84.00");
}

TEST_F(BalanceTest, MemberCustomerCountsWithItsGroupAndHasItsOwnOpeningRow) {
    item({.no = "A1", .cus = "C3", .bilDd = QDate(2026, 3, 5), .amtn = "100"});
    item({.no = "A0", .cus = "C3", .bilDd = QDate(2026, 1, 5), .amtn = "10"});
    item({.no = "A2", .cus = "G1", .bilDd = QDate(2026, 1, 5), .amtn = "20"});
    BalanceConditions c = march();
    // The range names only G1. C3's item must still appear, because C3 belongs to that group.
    c.partyFrom = c.partyTo = "G1";
    run(c);
    const int r = rowOf("BA1");
    ASSERT_GE(r, 0);
    EXPECT_EQ(at(r, "CUS_UP").toString(), "G1");
    EXPECT_EQ(at(r, "CUS_DW").toString(), "C3");
    EXPECT_EQ(at(r, "CUS_DW_SNM").toString(), "C3s");
    // The opening items of C3 (10) and G1 (20) are not merged into one group row. The group's own
    // row comes first.
    ASSERT_EQ(openingRows().size(), 2);
    EXPECT_EQ(at(openingRows()[0], "CUS_SNM").toString(), "G1s");

    // Without subordinates the range G1 to G1 is taken literally, and C3's bill drops out.
    c.includeSubordinates = false;
    run(c);
    EXPECT_EQ(rowOf("BA1"), -1);
}

TEST_F(BalanceTest, CurrencyLimitsTheCustomerViewAndMarksMixedOpeningRows) {
    // Local and foreign amounts agree through the rate: 10 USD at 7 is 70, 2 EUR at 8 is 16. A1
    // and A2 are dated before the period and A3 inside it.
    item({.no = "A1", .bilDd = QDate(2026, 1, 5), .amtn = "70", .cur = "USD", .amt = "10", .rate = "7"});
    item({.no = "A2", .bilDd = QDate(2026, 1, 6), .amtn = "16", .cur = "EUR", .amt = "2", .rate = "8"});
    item({.no = "A3", .bilDd = QDate(2026, 3, 6), .amtn = "14", .cur = "USD", .amt = "2", .rate = "7"});
    run(march());
    ASSERT_EQ(openingRows().size(), 1);
    // The one opening row covers a USD and a EUR item, so it shows the mixed mark in place of a
    // currency code.
    EXPECT_EQ(at(openingRows()[0], "CUR_ID").toString(), BalanceReport::mixedCurrencyMark());
    BalanceConditions usd = march();
    usd.currency = "USD";
    run(usd);
    ASSERT_EQ(openingRows().size(), 1);
    EXPECT_EQ(at(openingRows()[0], "CUR_ID").toString(), "USD");
    // With the EUR item filtered out a single currency remains, so the row can name it and show
    // the foreign amount of A1.
    EXPECT_EQ(dec(at(openingRows()[0], "Amt_No")), "10.00");
    EXPECT_EQ(dec(at(rowOf("BA3"), "EXC_RTO")), "7.00");
    // The area view is not limited, its opening balances are one row per currency.
    BalanceConditions area = march(5);
    area.currency = "USD";
    run(area);
    // USD is asked for, yet the EUR balance is listed too: two currencies, two rows.
    EXPECT_EQ(openingRows().size(), 2);
}

TEST_F(BalanceTest, PayableSupplierSalesmanViewsTakeEveryItemWhateverItsDate) {
    item({.side = "2", .no = "P1", .cus = "V1", .bilDd = QDate(2019, 5, 1), .amtn = "100", .sal = "S1"});
    // The payment is dated the day after the test runs, so a hidden limit at today's date would
    // show up as 0.00 received.
    receipt("2", "Y1", "P1", QDate::currentDate().addDays(1), "25");
    BalanceConditions c = march(3);
    // Both ends of the period are cleared. The item of 2019 must still come out as a row of its
    // own.
    c.from = c.to = QDate();
    run(c, BalanceSide::Payable);
    const int r = rowOf("BP1");
    ASSERT_GE(r, 0);
    EXPECT_EQ(dec(at(r, "AMTN_RCV")), "25.00");
}

// The closing balance of each customer is what the items of the side owe at the end less every
// line up to the cut-off date, computed apart from the report.
TEST_F(BalanceTest, ClosingBalancesEqualAnIndependentQuery) {
    // Customer and month both follow i % 3, so C1 has January items, C2 February and C3 March; the
    // closing sum therefore mixes opening rows and rows of the period. Each odd i gets a receipt
    // three days after its item, which stays within the same month.
    for (int i = 0; i < 24; ++i) {
        const QString no = QStringLiteral("A%1").arg(i);
        item({.no = no, .cus = i % 3 == 0 ? "C1" : i % 3 == 1 ? "C2" : "C3", .bilDd = QDate(2026, 1 + i % 3, 1 + i),
              .amtn = QStringLiteral("%1.25").arg(100 + i), .sal = i % 2 ? "S1" : "S2"});
        if (i % 2) receipt("1", "R" + no, no, QDate(2026, 1 + i % 3, 4 + i), QStringLiteral("%1.10").arg(10 + i));
        if (i % 5 == 0) batch("1", "W" + no, no, QDate(2026, 3, 2), "3.33");
        if (i % 7 == 0) offset("2", "P" + no, no, QDate(2026, 4, 9), "1");  // after the cut-off
    }
    // The six views group the same items differently, so each must add up to the same total.
    for (int type = 0; type < 6; ++type) {
        BalanceConditions c = march(type);
        c.includeSubordinates = false;
        run(c);
        Decimal balances;
        // Opening rows carry their balance in AMTN_NO as well, so adding up every row gives the
        // closing balance.
        for (int r = 0; r < result().recordCount(); ++r) balances += Decimal::fromVariant(at(r, "AMTN_NO"));
        // The bound is below 1 April, so the whole of 31 March counts. Offsets need no term here,
        // as those entered above are dated 9 April. The data gives 2682.00 - 265.20 - 16.65 =
        // 2400.15.
        const Decimal expected = Decimal::fromVariant(company().scalar(Sql(
            "SELECT (SELECT SUM(AMTN) FROM MF_ARP WHERE ARP_ID = '1' AND BIL_DD < ?) - "
            "(SELECT COALESCE(SUM(AMTN_CLS), 0) FROM TC_QEN WHERE RP_ID = '1' AND RP_DD < ?) - "
            "(SELECT COALESCE(SUM(AMTN_CLS), 0) FROM TF_CLS WHERE ARP_ID = '1' AND CLS_DD < ?)",
            {day(QDate(2026, 4, 1)), day(QDate(2026, 4, 1)), day(QDate(2026, 4, 1))})));
        EXPECT_EQ(balances.round(2).toString(2), expected.round(2).toString(2)) << "type " << type;
        // The count must stay at two for 24 items; a query per row or per customer would raise it.
        EXPECT_EQ(report_->statementsOfLastRun(), 2) << "the rows and the names, type " << type;
    }
}

TEST_F(BalanceTest, SettingsTextRoundTripsAndDefaults) {
    BalanceConditions c;
    // Each value differs from the default that the second read below gives, so a field that was
    // skipped or read from the wrong place would show.
    ReadBalanceSettings("D1,0,0,1,0,0,USD", c);
    EXPECT_EQ(c.departments, "D1");
    EXPECT_EQ(c.departmentMode, 0);
    EXPECT_FALSE(c.zeroBalances);
    EXPECT_EQ(c.dateBasis, 1);
    EXPECT_FALSE(c.pagePerGroup);
    EXPECT_FALSE(c.includeSubordinates);
    EXPECT_EQ(c.currency, "USD");
    EXPECT_EQ(BalanceSettingsText(c), "D1,0,0,1,0,0,USD");
    // Text without a comma resets the conditions to the defaults. The same c is used again, so
    // values left from the first read would be noticed.
    ReadBalanceSettings("no comma", c);
    EXPECT_EQ(c.departments, "0000");
    EXPECT_EQ(c.departmentMode, 1);
    EXPECT_TRUE(c.zeroBalances && c.pagePerGroup && c.includeSubordinates);
    EXPECT_TRUE(c.currency.isEmpty());
    c.departments = "D1;D2";
    EXPECT_EQ(BalanceSettingsText(c), "D1,1,1,0,1,1,") << "mode 1 keeps the first department";
}

TEST_F(BalanceTest, UnreadableCutOffDateIsRefused) {
    // The prompter is not passed to the report; it has to exist before the run to catch the
    // message.
    ScriptedPrompter prompts;
    BalanceReport report(ctx(), BalanceSide::Receivable);
    report.show();
    report.conditions = march();
    report.conditions.cutOffText = "2026/13/45";
    // Month 13 cannot be read as a date. The run must end without a result, and the message must
    // quote the text as it was typed.
    EXPECT_NE(report.frame().runReport(), TFunctionButtons::RunResult::Done);
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_TRUE(prompts.shown.last().contains("2026/13/45"));
}

}  // namespace
