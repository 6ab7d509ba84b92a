// What the advance statistics hand over and keep: the hand-over texts of both sides and their
// settings texts.
#include <gtest/gtest.h>

#include "receiptreports/AdvanceHandOver.h"

using namespace qen;

TEST(AdvanceHandOver, TheTextsOfBothSidesEndWithTheirMarkers) {
    AdvanceStatisticsConditions c;
    c.from = "2026/03/01";
    c.to = "2026/03/31";
    c.departments = "0000";
    c.departmentMode = 1;
    c.includeSubordinates = true;
    c.perCurrency = true;
    EXPECT_EQ(AdvanceHandOverText(ReceiptSide::Receipt, c, {"C001", "S01", "USD"}),
              "2026/03/01,2026/03/31,0,C001,C001,0000,1,1,1,USD,RunQenao,");
    EXPECT_EQ(AdvanceHandOverText(ReceiptSide::Receipt, c, {"C001", "S01", ""}), "2026/03/01,2026/03/31,0,C001,C001,0000,1,1,1,,RunQenao,")
        << "a row without currency gives an empty field";
    // With type 1 the receipt text carries S01 where type 0 repeated C001. With perCurrency off
    // the currency field disappears altogether instead of staying empty, although the row still
    // passes USD. The blanks before V001 and before the first 0 of the payment text are part of
    // the expected format.
    c.type = 1;
    c.perCurrency = false;
    c.includeSubordinates = false;
    c.includeOpening = true;
    EXPECT_EQ(AdvanceHandOverText(ReceiptSide::Receipt, c, {"C001", "S01", "USD"}), "2026/03/01,2026/03/31,1,S01,C001,0000,1,0,0,RunQenao,");
    EXPECT_EQ(AdvanceHandOverText(ReceiptSide::Payment, c, {"V001", "S01", ""}), "2026/03/01,2026/03/31,1,1,S01, V001,0000,1,1, 0,0,RUNQenBO,");
    EXPECT_EQ(AdvanceHandOverMessage(ReceiptSide::Receipt), "KTRQENAO");
    EXPECT_EQ(AdvanceHandOverMessage(ReceiptSide::Payment), "KTRQENBO");
}

TEST(AdvanceStatisticsSettings, BothSidesReadWhatTheyWrite) {
    AdvanceStatisticsConditions c;
    c.type = 1;
    c.departments = "D01;D02";
    c.departmentMode = 1;
    c.includeSubordinates = false;
    c.currency = "USD";
    c.approval = 2;
    c.includeOpening = false;
    c.perCurrency = true;
    // The sides order the same fields differently: the receipt text has the opening flag after the
    // approval, the payment text has it before the currency. Department mode 1 keeps the first
    // department alone, so D01;D02 is written as D01.
    EXPECT_EQ(AdvanceStatisticsSettingsText(ReceiptSide::Receipt, c), "1,D01,1,0,USD ,2,0,1");
    EXPECT_EQ(AdvanceStatisticsSettingsText(ReceiptSide::Payment, c), "1,D01,1,0,0,USD,2,1");
    for (ReceiptSide side : {ReceiptSide::Receipt, ReceiptSide::Payment}) {
        AdvanceStatisticsConditions back;
        // The text starts with 1, yet the type read back is the 0 passed as third argument. A
        // fresh target per side keeps values of the first side from hiding a field the second did
        // not read.
        ReadAdvanceStatisticsSettings(side, AdvanceStatisticsSettingsText(side, c), 0, back);
        EXPECT_EQ(back.type, 0);
        EXPECT_EQ(back.departments, "D01");
        EXPECT_FALSE(back.includeSubordinates);
        EXPECT_EQ(back.currency, "USD") << "the blank after the currency is no part of it";
        EXPECT_EQ(back.approval, 2);
        EXPECT_FALSE(back.includeOpening);
        EXPECT_TRUE(back.perCurrency);
    }
}
