// The advance statistics on real databases: an advance of the period and its use by a later
// receipt, an opening balance made of earlier advances, uses and a return by the other side, a
// member's row under its head, the currencies apart, and the hand-over text of a result row, and an
// advance's other-account lines before and in the period; the lines of no customer or salesman in
// one row.
#include <gtest/gtest.h>

#include "Calendar.h"
#include "ReceiptReportsFixture.h"
#include "receiptreports/AdvanceStatistics.h"

using namespace qen;
using namespace qen::test;

namespace {

class AdvanceStatisticsTest : public ReceiptReportsTest {
protected:
    MMemTable& run(ReceiptSide side, const std::function<void(AdvanceStatisticsConditions&)>& set = {}) {
        report_ = std::make_unique<AdvanceStatisticsReport>(ctx(), side);
        report_->conditions.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
        report_->conditions.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
        report_->conditions.perCurrency = false;
        if (set) set(report_->conditions);
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return report_->frame().mainTable();
    }
    std::unique_ptr<AdvanceStatisticsReport> report_;
};

}  // namespace

TEST_F(AdvanceStatisticsTest, AdvancesUsesAndReturnsGiveTheOpeningThePeriodAndWhatIsLeft) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company')"));
    company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('C001', 'C003')"));
    customer("C001", "North");
    customer("C002", "South");
    customer("C003", "East");
    // C001: 50 advanced in February, 20 of it used then, a payment returning 5 of it; 100
    // advanced in March, 30 of it used in March.
    line("1", "Y01", 1, kFebruary, "C001", {{"AMTN_BC", money("50")}, {"IRP_ID", "T"}});
    line("1", "Y02", 1, kFebruary.addDays(5), "C001", {{"AMTN_IRP", money("20")}, {"IRP_ID", "F"}});
    line("2", "Z01", 1, kFebruary.addDays(6), "C001", {{"AMTN_IRP", money("5")}, {"IRP_ID", "F"}, {"RT_ID", "T"}});
    line("1", "Y03", 1, kMarch3, "C001", {{"AMTN_BC", money("60")}, {"AMTN_BB", money("40")}, {"IRP_ID", "T"}});
    line("1", "Y04", 1, kMarch20, "C001", {{"AMTN_IRP", money("30")}, {"AMTN_BC", money("9")}, {"IRP_ID", "F"}});
    // C002: an advance of February used up in February (no row); C003 a member's advance.
    line("1", "Y05", 1, kFebruary, "C002", {{"AMTN_BC", money("8")}, {"IRP_ID", "T"}});
    line("1", "Y06", 1, kFebruary, "C002", {{"AMTN_IRP", money("8")}, {"IRP_ID", "F"}});
    line("1", "Y07", 1, kMarch9, "C003", {{"AMTN_BC", money("12")}, {"AMT_BC", money("2")}, {"CUR_ID", "USD"}, {"IRP_ID", "T"}});
    // Its other-account lines count in its whole.
    for (int i : {1, 2})
        company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, AMTN, AMT) VALUES ('1', 'Y07', 1, ?, ?, ?)", {i, i, money("0.5")}));

    MMemTable& t = run(ReceiptSide::Receipt);
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(column(t, "CUS_NO"), (QStringList{"C001", "C001"}));
    EXPECT_EQ(column(t, "CUS_DW"), (QStringList{"", "C003"})) << "the member keeps a row of its own under its head";
    EXPECT_EQ(column(t, "Amtn_No_Int"), (QStringList{"35", "0"}));
    EXPECT_EQ(column(t, "AMTN"), (QStringList{"100", "15"}));
    EXPECT_EQ(column(t, "Amtn_RCL"), (QStringList{"30", "0"}));
    EXPECT_EQ(column(t, "Amtn_No"), (QStringList{"105", "15"}));
    EXPECT_EQ(report_->frame().graphTable().recordCount(), 4) << "four chart rows a row; the member's share its head's group";
    t.setRecNo(0);
    EXPECT_EQ(report_->handOverText(0).value_or(""), report_->conditions.from + "," + report_->conditions.to + ",0,C001,C001,0000,1,1,0,RunQenao,");

    // Without the opening balances and the members, by currency.
    MMemTable& u = run(ReceiptSide::Receipt, [](AdvanceStatisticsConditions& c) {
        c.includeOpening = false;
        c.includeSubordinates = false;
        c.perCurrency = true;
    });
    EXPECT_EQ(column(u, "CUS_NO"), (QStringList{"C001", "C003"}));
    EXPECT_EQ(column(u, "CUR_ID"), (QStringList{"", "USD"}));
    EXPECT_EQ(column(u, "Amtn_No"), (QStringList{"70", "15"}));
    EXPECT_EQ(column(u, "AMT"), (QStringList{"0", "3"}));
    EXPECT_EQ(report_->handOverText(1).value_or(""), report_->conditions.from + "," + report_->conditions.to + ",0,C003,C003,0000,1,0,1,USD,RunQenao,");

    // The payment's return counts for the receivable side only; by salesman the receipts' own.
    EXPECT_EQ(run(ReceiptSide::Payment).recordCount(), 0);
    line("1", "Y08", 1, kMarch3, "C002", {{"AMTN_BC", money("7")}, {"IRP_ID", "T"}, {"USR_NO", "SM9"}}, "0000", "SM9");
    MMemTable& s = run(ReceiptSide::Receipt, [](AdvanceStatisticsConditions& c) { c.type = 1; c.list = "SM9"; });
    EXPECT_EQ(column(s, "CUS_NO"), QStringList{"C002"});
    EXPECT_EQ(column(s, "SAL_NO"), QStringList{"SM9"});
    EXPECT_EQ(report_->handOverText(0).value_or(""), report_->conditions.from + "," + report_->conditions.to + ",1,SM9,C002,0000,1,1,0,RunQenao,");
}

TEST_F(AdvanceStatisticsTest, BatchWriteOffsOfMultiPartyAdvancesAndBillCurrencyFiguresCountBeforeAndInThePeriod) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company')"));
    customer("C002", "South");
    customer("C005", "West");
    // C002: a multi-party advance of 40 in February, 15 of it written off by a batch then; one of
    // 30 in March, 10 of it written off in March.
    line("1", "Y20", 1, kFebruary, "C002", {{"AMTN_BC", money("40")}, {"IRP_ID", "T"}, {"ISMULTCUS", "T"}, {"CLS_NO", "K20"}, {"AMTN_CLS", money("15")}});
    line("1", "Y21", 1, kMarch3, "C002", {{"AMTN_BC", money("30")}, {"IRP_ID", "T"}, {"ISMULTCUS", "T"}, {"CLS_NO", "K21"}, {"AMTN_CLS", money("10")}});
    for (const auto& [no, date] : {std::pair{"K20", kFebruary.addDays(2)}, std::pair{"K21", kMarch20}})
        company().exec(Sql("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, DEP, USR_NO) VALUES ('1', ?, ?, 'C002', '0000', 'SM1')", {no, day(date)}));
    // C005: a dollar advance of February (12, USD 2), 6 of it (USD 1) used in March.
    line("1", "Y22", 1, kFebruary, "C005", {{"AMTN_BC", money("12")}, {"AMT_BC", money("2")}, {"CUR_ID", "USD"}, {"IRP_ID", "T"}});
    line("1", "Y23", 1, kMarch9, "C005", {{"AMTN_IRP", money("6")}, {"AMT_IRP", money("1")}, {"CUR_ID", "USD"}, {"IRP_ID", "F"}});

    MMemTable& t = run(ReceiptSide::Receipt, [](AdvanceStatisticsConditions& c) { c.perCurrency = true; });
    EXPECT_EQ(column(t, "CUS_NO"), (QStringList{"C002", "C005"}));
    EXPECT_EQ(column(t, "CUR_ID"), (QStringList{"", "USD"}));
    EXPECT_EQ(column(t, "Amtn_No_Int"), (QStringList{"25", "12"}));
    EXPECT_EQ(column(t, "AMTN"), (QStringList{"30", "0"}));
    EXPECT_EQ(column(t, "Amtn_RCL"), (QStringList{"10", "6"}));
    EXPECT_EQ(column(t, "Amtn_No"), (QStringList{"45", "6"}));
    EXPECT_EQ(column(t, "Amt_No_Int"), (QStringList{"0", "2"}));
    EXPECT_EQ(column(t, "Amt_RCL"), (QStringList{"0", "1"}));
    EXPECT_EQ(column(t, "Amt_No"), (QStringList{"0", "1"}));
}

TEST_F(AdvanceStatisticsTest, AnAdvancesOtherAccountLinesCountWhereTheAdvanceCounts) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company')"));
    customer("C001", "North");
    // 10 advanced in February and 20 in March, each with other-account lines of 1 and 2 (bill
    // currency 0.5 each).
    line("1", "Y01", 1, QDate(2026, 2, 10), "C001", {{"AMTN_BC", money("10")}, {"AMT_BC", money("4")}, {"CUR_ID", "USD"}, {"IRP_ID", "T"}});
    line("1", "Y02", 1, QDate(2026, 3, 10), "C001", {{"AMTN_BC", money("20")}, {"AMT_BC", money("8")}, {"CUR_ID", "USD"}, {"IRP_ID", "T"}});
    for (const char* bill : {"Y01", "Y02"})
        for (int i : {1, 2})
            company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, AMTN, AMT) VALUES ('1', ?, 1, ?, ?, ?)", {bill, i, i, money("0.5")}));
    struct Case {
        bool opening;
        QStringList before, inPeriod, billBefore, billInPeriod;
    };
    for (const Case& k : {Case{true, {"13"}, {"23"}, {"5"}, {"9"}}, Case{false, {"0"}, {"23"}, {"0"}, {"9"}}}) {
        MMemTable& t = run(ReceiptSide::Receipt, [&](AdvanceStatisticsConditions& c) {
            c.includeOpening = k.opening;
            c.perCurrency = true;
        });
        EXPECT_EQ(column(t, "Amtn_No_Int"), k.before) << "opening " << k.opening;
        EXPECT_EQ(column(t, "AMTN"), k.inPeriod) << "opening " << k.opening;
        EXPECT_EQ(column(t, "Amt_No_Int"), k.billBefore) << "opening " << k.opening;
        EXPECT_EQ(column(t, "AMT"), k.billInPeriod) << "opening " << k.opening;
    }
}

TEST_F(AdvanceStatisticsTest, LinesWithoutACustomerOrSalesmanCountInOneRowWhetherTheCodeIsNullOrEmpty) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company')"));
    line("1", "Y11", 1, kMarch3, "", {{"AMTN_BC", money("4")}, {"IRP_ID", "T"}});
    line("1", "Y12", 1, kMarch9, "", {{"AMTN_BC", money("6")}, {"IRP_ID", "T"}, {"USR_NO", QString("")}});
    company().exec(Sql("UPDATE TF_QEN SET CUS_NO = '' WHERE RP_ID = '1' AND RP_NO = 'Y12'"));
    for (int type : {0, 1}) {
        MMemTable& t = run(ReceiptSide::Receipt, [type](AdvanceStatisticsConditions& c) {
            c.type = type;
            c.includeSubordinates = false;
        });
        ASSERT_EQ(t.recordCount(), 1) << "by " << (type == 0 ? "customer" : "salesman");
        EXPECT_EQ(column(t, "CUS_NO"), QStringList{""});
        EXPECT_EQ(column(t, "AMTN"), QStringList{"10"});
        if (type == 1) EXPECT_EQ(column(t, "SAL_NO"), QStringList{""});
    }
}
