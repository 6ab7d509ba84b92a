// The receivable and payable statistics on real databases: opening, period and cleared amounts,
// settled items, approval, the views with their roll-up, departments and currencies, unique
// graph labels, the settings text, the ledger strings of the drill-out, a fixed number of
// statements, and totals against an independent query.
#include <gtest/gtest.h>

#include "HostInterface.h"
#include "Language.h"
#include "Prompt.h"
#include "StatisticsFixture.h"
#include "ledgers/Ledger.h"
#include "statistics/Statistics.h"

using namespace qen;
using namespace qen::test;

namespace {

// One date before the period of plain(), one inside it and one after it. A line moves between
// opening, period and out of range just by changing which of them it uses.
const QDate kOct(2026, 10, 10), kNov(2026, 11, 10), kDec(2026, 12, 10);

class StatisticsTest : public StatisticsCompanyTest {
protected:
    // Default conditions for November 2026, both end days included. Tests change what they need on
    // the copy they get back.
    static StatisticsConditions plain(int view = 0) {
        StatisticsConditions c;
        c.view = view;
        c.periodFrom = QStringLiteral("2026/11/01");
        c.periodTo = QStringLiteral("2026/11/30");
        return c;
    }
    // Replaces the previous report, so references taken earlier from table() or graphTable() must
    // not be used after another call. The run is checked with EXPECT because a method that returns
    // a value cannot use ASSERT; a test goes on after a failed run.
    StatisticsReport& run(const StatisticsConditions& c, StatisticsSide side = StatisticsSide::Receivable) {
        report_ = std::make_unique<StatisticsReport>(ctx(), side);
        report_->conditions = c;
        report_->show();
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return *report_;
    }
    // Belongs to the latest report and needs one to exist, so it is called after run() or after
    // report_ is set.
    MMemTable& table() { return report_->frame().mainTable(); }
    // O, P, R and the closing balance of a row.
    QString figures(int row) {
        // rowOf gives -1 when it finds no single row. The text then differs from the expected
        // figures and the cell reads are skipped.
        if (row < 0) return "no row";
        return QStringList{val(table(), row, "AMTN_NO_INT"), val(table(), row, "AMTN"), val(table(), row, "AMTN_RCV"),
                           val(table(), row, "AMTN_NO")}
            .join(' ');
    }
    QString figuresOf(const QStringList& keys) { return figures(rowOf(table(), keys)); }
    // An opening of 50 (80 less 30 cleared before), 100 billed and 30 received in the period.
    void seedC1(const QString& side = "1") {
        // The clearing document has the side of the items it clears: receipts for receivables,
        // payments for payables.
        const QString rp = side == "1" ? "1" : "2";
        add(OpenItem{"A1", "C1", kOct, "80", side});
        add(OpenItem{"A2", "C1", kNov, "100", side});
        add(ClearingLine{2, rp, "R1", "A1", "C1", kOct, "30"});
        add(ClearingLine{2, rp, "R2", "A2", "C1", kNov, "30"});
    }
    // Kept as a member so that the frame and its tables outlive run() and can be inspected by the
    // test.
    std::unique_ptr<StatisticsReport> report_;
};

}  // namespace

// The settings text is a row of comma-separated fields with a comma after the last one. The test
// fixes the written form, then reads it back, then reads damaged texts and compares what they are
// written as again.
TEST(StatisticsSettings, DefaultsRoundTripAndTolerantReading) {
    StatisticsConditions c;
    EXPECT_EQ(StatisticsSettingsText(c), "0,0000,1,1,0,1,,0,0,1,1,0,");
    // Two departments under mode 1 show that the text keeps D1 alone, and the blanks around USD
    // show that the currency is trimmed.
    c.departments = "D1;D2";
    c.departmentMode = 1;
    c.currency = " USD ";
    c.approval = 2;
    c.departmentSplit = 2;
    c.listZero = false;
    EXPECT_EQ(StatisticsSettingsText(c), "0,D1,1,1,0,1,USD,0,2,0,1,2,") << "mode 1 keeps the first department";
    StatisticsConditions back;
    // The text starts with view 0 while 3 is passed in, so the 3 that comes out can have come from
    // the argument alone.
    ReadStatisticsSettings(StatisticsSettingsText(c), 3, back);
    EXPECT_EQ(back.view, 3) << "the view comes from the frame";
    EXPECT_EQ(StatisticsSettingsText(back), "3,D1,1,1,0,1,USD,0,2,0,1,2,");

    // In the third text, x and y fall back to 1, 9 to 0, z to 0 and the final 7 to 0, while D1,
    // EUR and the valid 0 are kept. The approval 5 is out of range and leaves the 7 set before
    // reading. In the fourth, the leading 1 is dropped for the view passed in.
    const struct {
        const char *text, *expected;
    } cases[] = {
        {"", "0,0000,1,1,0,1,,0,7,1,1,0,"},                    // defaults; the approval filter keeps its value
        {"no commas", "0,0000,1,1,0,1,,0,7,1,1,0,"},
        {"0,D1,x,y,9,1,EUR,z,5,0,,7,", "0,D1,1,1,0,1,EUR,0,7,0,1,0,"},  // numbers that are none or out of range
        {"1,D2,0,0", "0,D2,0,0,0,1,,0,7,1,1,0,"},               // missing fields take their defaults
        {"0,,0,1,1,0,,1,1,1,0,1,", "0,0000,0,1,1,0,,1,1,1,0,1,"},
    };
    for (const auto& k : cases) {
        StatisticsConditions d;
        // 7 is no value that reading accepts, so finding it in the result proves that the field
        // was left alone and not reset to 0.
        d.approval = 7;
        ReadStatisticsSettings(QString::fromLatin1(k.text), 0, d);
        EXPECT_EQ(StatisticsSettingsText(d), k.expected) << k.text;
    }
}

// Checks one string literally, then sends strings for the views of both sides through the ledger's
// own parser. That ties the writer to the reader: a field moved on one side alone shows up as a
// wrong value here.
TEST(StatisticsDrillStrings, TheDocumentedStringAndEveryViewParseInTheLedger) {
    StatisticsConditions c;
    c.periodFrom = "01/01/05";
    c.periodTo = "01/31/05";
    EXPECT_EQ(StatisticsDrillString(StatisticsSide::Payable, c, {"S01"}), "01/01/05,01/31/05,0,0,S01,S01,0000,1,1,0,1,,0,RUNQenBF,");

    // Each entry names the keys that must arrive for a view, and empty ones that must not. By
    // salesman the list holds E1 and the customer goes to party; by category the range holds M1
    // twice; a pure department split hands over D1 and no customer. Payable view 3 arrives like
    // view 0, with the customer as range and no area.
    struct Case {
        StatisticsSide side;
        int view, split;
        bool perCurrency;
        int type, kind;
        const char *from, *to, *list, *salesman, *party, *departments, *currency;
    } cases[] = {
        {StatisticsSide::Receivable, 0, 0, false, 0, 0, "C1", "C1", "", "", "", "0000", ""},
        {StatisticsSide::Receivable, 1, 0, false, 1, 1, "", "", "E1", "", "C1", "0000", ""},
        {StatisticsSide::Receivable, 2, 0, true, 0, 2, "C1", "C1", "", "E1", "", "0000", "USD"},
        {StatisticsSide::Receivable, 3, 0, false, 5, 3, "M1", "M1", "", "", "", "0000", ""},
        {StatisticsSide::Receivable, 4, 2, false, 6, 4, "C1", "C1", "A1", "", "", "D1", ""},
        {StatisticsSide::Receivable, 0, 1, false, 2, 0, "", "", "", "", "", "D1", ""},
        {StatisticsSide::Payable, 0, 0, true, 0, 0, "C1", "C1", "", "", "", "0000", "USD"},
        {StatisticsSide::Payable, 1, 0, false, 1, 1, "", "", "E1", "", "C1", "0000", ""},
        {StatisticsSide::Payable, 2, 0, false, 0, 2, "C1", "C1", "", "E1", "", "0000", ""},
        {StatisticsSide::Payable, 3, 0, false, 0, 0, "C1", "C1", "", "", "", "0000", ""},
        {StatisticsSide::Payable, 1, 1, false, 2, 0, "", "", "", "", "", "D1", ""},
    };
    for (const Case& k : cases) {
        StatisticsConditions s;
        s.view = k.view;
        s.departmentSplit = k.split;
        s.perCurrency = k.perCurrency;
        s.periodFrom = "26/11/01";
        s.periodTo = "26/11/30";
        // The keys come in the order customer, salesman, category, area, department, currency.
        // Giving all six shows that the view and the split choose which of them are written.
        const auto text = StatisticsDrillString(k.side, s, {"C1", "E1", "M1", "A1", "D1", "USD"});
        ASSERT_TRUE(text.has_value());
        SCOPED_TRACE(text->toStdString());
        const bool ar = k.side == StatisticsSide::Receivable;
        const LedgerDrillIn d = ParseLedgerDrillIn(ar ? LedgerSide::Receivable : LedgerSide::Payable, *text);
        EXPECT_EQ(d.fromDate, "26/11/01");
        EXPECT_EQ(d.type, k.type);
        EXPECT_EQ(d.kind, k.kind);
        EXPECT_EQ(d.rangeFrom, k.from);
        EXPECT_EQ(d.rangeTo, k.to);
        EXPECT_EQ(d.list, k.list);
        EXPECT_EQ(d.salesman, k.salesman);
        EXPECT_EQ(d.party, k.party);
        EXPECT_EQ(d.departments, k.departments);
        // With D1 as the row's department the mode is 0, so its subordinates stay out. Without a
        // split the department field is 0000 under mode 1, which takes every department.
        EXPECT_EQ(d.departmentMode, k.split ? 0 : 1) << "a row of one department names it exactly";
        EXPECT_EQ(d.currency, k.currency);
        EXPECT_EQ(d.byCurrency, k.perCurrency);
        EXPECT_EQ(d.marker, ar ? "RUNQenAF" : "RUNQenBF");
    }
    // A currency filter without the split still names the row's currency.
    StatisticsConditions f = c;
    f.currency = "USD";
    const LedgerDrillIn r = ParseLedgerDrillIn(LedgerSide::Receivable, *StatisticsDrillString(StatisticsSide::Receivable, f, {"C1"}));
    EXPECT_TRUE(r.byCurrency);
    EXPECT_EQ(r.currency, "USD");
    // A key holding the separator cannot be handed over: every later field would shift.
    EXPECT_FALSE(StatisticsDrillString(StatisticsSide::Receivable, c, {"C,1"}).has_value());
    // The separator is refused in the conditions as well as in the row's keys: without a split the
    // departments of the conditions go into the string.
    f.departments = "D,1";
    EXPECT_FALSE(StatisticsDrillString(StatisticsSide::Payable, f, {"S01"}).has_value());
}

// Opening is 80 - 30 = 50, the period bills 100 and receives 30, so the balance is 50 + 100 - 30 =
// 120. The December rows and the payable must leave these figures as they are.
TEST_F(StatisticsTest, OpeningPeriodAndReceivedGiveTheClosingBalance) {
    customer("C1", "Pacific");
    seedC1();
    add(OpenItem{"A9", "C1", kDec, "999"});                        // after the period
    add(ClearingLine{2, "1", "R9", "A2", "C1", kDec, "5"});         // cleared after the period
    add(OpenItem{"P1", "C1", kNov, "777", "2"});                  // a payable is never on the receivable side
    run(plain());
    ASSERT_EQ(table().recordCount(), 1);
    EXPECT_EQ(figures(0), "50 100 30 120");
    EXPECT_EQ(val(table(), 0, "CUS_SNM"), "Pacific");
    // The graph: four figures of the row.
    const MMemTable& g = report_->frame().graphTable();
    // A result row gives four graph rows, one per figure, with the figure's title, the row's label
    // and the amount in columns 0 to 2. The last is the closing balance.
    ASSERT_EQ(g.recordCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.rowValue(i, 0).toString(), report_->text(10055 + i));
        EXPECT_EQ(g.rowValue(i, 1).toString(), "Pacific(C1)");
    }
    EXPECT_EQ(Decimal::fromVariant(g.rowValue(3, 2)).toString(), "120");
    // The closing balance against the items and lines up to the period's end.
    const QVariant end = day(QDate(2026, 12, 1));
    const Decimal independent = sumOf("MF_ARP", "AMTN", Sql("ARP_ID = '1' AND BIL_DD < ?", {end})) -
                                sumOf("TC_QEN", "AMTN_CLS", Sql("RP_ID = '1' AND RP_DD < ?", {end}));
    EXPECT_EQ(val(table(), 0, "AMTN_NO"), independent.toString());

    // Without the opening part the old item's clearing still counts as received.
    StatisticsConditions c = plain();
    c.includeOpening = false;
    run(c);
    EXPECT_EQ(figures(0), "0 100 30 70");
    // The column leaves the view but the field stays in the table, which is why figures() can
    // still read it as 0.
    EXPECT_FALSE(report_->viewColumns().contains("AMTN_NO_INT"));
}

// Received is 30 + 7 + 3 = 40: the seeded payment, the receipt's offset and the batch line. The
// 500 belongs to a payment's offset, which clears receivables, so it must not reach the payable
// with the same number. The balance is 50 + 100 - 40 = 110.
TEST_F(StatisticsTest, ThePayableSideReadsPaymentsOffsetsAndBatchLines) {
    customer("V1", "Harbour");
    seedC1("2");
    // seedC1 books under C1, so its items and lines are moved to V1 here. The lines added below
    // name V1 themselves.
    company().exec(Sql("UPDATE MF_ARP SET CUS_NO = 'V1'"));
    company().exec(Sql("UPDATE TC_QEN SET CUS_NO = 'V1'"));
    add(ClearingLine{1, "1", "R3", "A2", "V1", kNov, "7"});   // a receipt offsets the payable
    add(ClearingLine{3, "2", "C1", "A2", "V1", kNov, "3"});   // a payable batch write-off
    add(ClearingLine{1, "2", "R4", "A2", "V1", kNov, "500"}); // a payment's offset is of receivables
    run(plain(), StatisticsSide::Payable);
    ASSERT_EQ(table().recordCount(), 1);
    EXPECT_EQ(figures(0), "50 100 40 110");
}

// A1 is settled by 30 + 50 and A2 by 100, so unlisted they go together with their lines and A3
// remains: 60 - 10 = 50. Listed, the opening is 80 - 30 = 50, billed 100 + 60 and received 50 +
// 100 + 10. The balance is 50 both times, because a settled item adds nothing to it.
TEST_F(StatisticsTest, SettledItemsLeaveWithTheirLinesUnlessListed) {
    add(OpenItem{"A1", "C1", kOct, "80"});
    add(ClearingLine{2, "1", "R1", "A1", "C1", kOct, "30"});
    add(ClearingLine{1, "2", "R2", "A1", "C1", kNov, "50"});  // settled by the end of the period
    add(OpenItem{"A2", "C1", kNov, "100"});
    add(ClearingLine{3, "1", "B1", "A2", "C1", kNov, "100"});  // settled in the period
    add(OpenItem{"A3", "C1", kNov, "60"});
    add(ClearingLine{2, "1", "R3", "A3", "C1", kNov, "10"});
    // The same number on the payable side, fully paid, settles nothing of the receivable.
    add(OpenItem{"A3", "C1", kNov, "50", "2"});
    // If settling were matched by number without the side, this 50 and the receipt of 10 would
    // settle the receivable A3 of 60 and its row would vanish.
    add(ClearingLine{2, "2", "P1", "A3", "C1", kNov, "50"});
    StatisticsConditions c = plain();
    c.listSettled = false;
    run(c);
    EXPECT_EQ(figuresOf({"CUS_NO", "C1"}), "0 60 10 50");
    c.listSettled = true;
    run(c);
    EXPECT_EQ(figuresOf({"CUS_NO", "C1"}), "50 160 160 50");
}

// Under 1 the two unapproved receipts are left out and the seeded figures remain. Under 2 just
// those two count: R6 makes the opening -10, R5 is the 20 received, and the balance is -10 - 20 =
// -30.
TEST_F(StatisticsTest, ApprovalFiltersTheClearingsOnly) {
    seedC1();
    add(ClearingLine{2, "1", "R5", "A2", "C1", kNov, "20", ""});   // unapproved receipt
    add(ClearingLine{2, "1", "R6", "A1", "C1", kOct, "10", ""});   // unapproved, before the period
    StatisticsConditions c = plain();
    c.approval = 1;
    run(c);
    EXPECT_EQ(figures(0), "50 100 30 120");
    c.approval = 2;
    run(c);
    EXPECT_EQ(figures(0), "-10 0 20 -30") << "no items; only the unapproved clearings";
}

// C2 is a member of C1 with another area, salesman and department, so a grouping that uses the
// wrong customer shows in the figures. C1 has 100, and C2 has 40 in USD and 31 in EUR with 10
// cleared from the USD item. Rolled up that is 171 - 10 = 161, and for C2 alone 71 - 10 = 61.
TEST_F(StatisticsTest, ViewsRollUpMembersAndSplitByDepartmentAndCurrency) {
    customer("C1", "Pacific", "N");
    customer("C2", "Branch", "S");
    company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('C1', 'C2')"));
    company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('E1', 'Amy'), ('E2', 'Ben')"));
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'North'), ('D2', 'South')"));
    company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North area'), ('S', 'South area')"));
    add(OpenItem{"A1", "C1", kNov, "100", "1", "2", "", "", "E1", "D1"});
    add(OpenItem{"A2", "C2", kNov, "40", "1", "2", "USD", "2", "E2", "D2"});
    add(OpenItem{"A3", "C2", kNov, "31", "1", "2", "EUR", "1", "E2", "D2"});
    add(ClearingLine{2, "1", "R1", "A2", "C2", kNov, "10", "BOSS", "2", "0.5"});

    run(plain(0));
    ASSERT_EQ(table().recordCount(), 1) << "the member's amounts are its head's";
    EXPECT_EQ(figures(0), "0 171 10 161");
    StatisticsConditions c = plain(0);
    c.includeSubordinates = false;
    run(c);
    EXPECT_EQ(figuresOf({"CUS_NO", "C2"}), "0 71 10 61");

    run(plain(1));
    EXPECT_EQ(figuresOf({"SAL_NO", "E2", "CUS_NO", "C2"}), "0 71 10 61") << "no roll-up by salesman";
    EXPECT_EQ(val(table(), rowOf(table(), {"SAL_NO", "E2"}), "SAL_NAME"), "Ben");
    c = plain(1);
    c.salesmen = "E1";
    run(c);
    ASSERT_EQ(table().recordCount(), 1);
    EXPECT_EQ(val(table(), 0, "CUS_NO"), "C1");

    run(plain(4));
    // The amounts move up to the head C1 while the area still comes from C2, so the key is S with
    // C1. Filtering by area N therefore leaves C1's own 100.
    EXPECT_EQ(figuresOf({"AREA_NO", "S", "CUS_NO", "C1"}), "0 71 10 61") << "a member keeps its own area";
    EXPECT_EQ(val(table(), rowOf(table(), {"AREA_NO", "N"}), "AREA_NAME"), "North area");
    c = plain(4);
    c.areas = "N";
    run(c);
    ASSERT_EQ(table().recordCount(), 1);
    EXPECT_EQ(figures(0), "0 100 0 100");

    c = plain(0);
    c.departmentSplit = 1;
    run(c);
    // Split 1 groups by department in place of the customer; split 2, below, keeps the customer
    // and adds the department. D2 holds C2's items in both.
    EXPECT_EQ(figuresOf({"DEP", "D2"}), "0 71 10 61");
    EXPECT_EQ(val(table(), rowOf(table(), {"DEP", "D1"}), "CUS_NO"), "") << "rows of a department carry no customer";
    EXPECT_EQ(report_->viewColumns().first(), "DEP_NAME");
    c.departmentSplit = 2;
    run(c);
    EXPECT_EQ(figuresOf({"CUS_NO", "C1", "DEP", "D2"}), "0 71 10 61");

    c = plain(1);
    c.perCurrency = true;
    run(c);
    const int usd = rowOf(table(), {"CUR_ID", "USD"});
    EXPECT_EQ(figures(usd), "0 40 10 30");
    // The foreign amounts run beside the home ones: 2 billed less 0.5 cleared leaves 1.5.
    EXPECT_EQ(val(table(), usd, "AMT"), "2");
    EXPECT_EQ(val(table(), usd, "AMT_NO"), "1.5");
    EXPECT_TRUE(report_->viewColumns().contains("CUR_ID"));
    // One salesman and customer in two currencies: two rows, each with its graph rows.
    QStringList labels;
    const MMemTable& g = report_->frame().graphTable();
    // Picks one of the four figures, so that a result row contributes a single label and the count
    // can be compared with the rows.
    for (int r = 0; r < g.recordCount(); ++r)
        if (g.rowValue(r, 0).toString() == report_->text(10056)) labels << g.rowValue(r, 1).toString();
    EXPECT_EQ(labels.size(), table().recordCount());
    // removeDuplicates returns how many entries it took out, so 0 means that the labels were
    // distinct. Two currencies of one customer would otherwise fall together in the graph.
    EXPECT_EQ(labels.removeDuplicates(), 0) << labels.join('|').toStdString();

    c = plain(0);
    c.currency = "EUR";
    run(c);
    ASSERT_EQ(table().recordCount(), 1);
    EXPECT_EQ(figures(0), "0 31 0 31");
    // The filter alone is enough to fill the currency of the row; perCurrency is off here.
    EXPECT_EQ(val(table(), 0, "CUR_ID"), "EUR");
}

TEST_F(StatisticsTest, TheCategoryViewTakesTheFirstLineInTheRange) {
    company().exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('M1', 'Lamps'), ('M2', 'Cables')"));
    company().exec(Sql("INSERT INTO PRDT (PRD_NO, NAME, IDX1) VALUES ('P1', 'Lamp', 'M1'), ('P2', 'Cable', 'M2')"));
    company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO) VALUES ('SA', 'S1', 1, 'P2'), ('SA', 'S1', 2, 'P1'), "
                       "('SA', 'S2', 1, 'P1')"));
    OpenItem a{"A1", "C1", kNov, "100"};
    a.bilNo = "S1";
    add(a);
    OpenItem b{"A2", "C1", kNov, "40"};
    b.bilNo = "S2";
    add(b);
    add(OpenItem{"A3", "C1", kNov, "7", "1", "2", "", "", "", "", "ER"});  // a kind of no family
    add(ClearingLine{2, "1", "R1", "A1", "C1", kNov, "25"});
    run(plain(3));
    EXPECT_EQ(figuresOf({"IDX_NO", "M2"}), "0 100 25 75");
    EXPECT_EQ(figuresOf({"IDX_NO", "M1"}), "0 40 0 40");
    EXPECT_EQ(val(table(), rowOf(table(), {"IDX_NO", "M1"}), "IDX_NAME"), "Lamps");
    StatisticsConditions c = plain(3);
    c.categoryFrom = c.categoryTo = "M1";
    run(c);
    ASSERT_EQ(table().recordCount(), 1);
    EXPECT_EQ(figuresOf({"IDX_NO", "M1"}), "0 140 25 115") << "S1's first line in the range is a lamp";
}

// The second half guards against one query per row: the statement count with one row must equal
// the count with 41.
TEST_F(StatisticsTest, ZeroRowsAndTheStatementsOfARunDoNotGrowWithTheRows) {
    add(OpenItem{"A1", "C1", kNov, "100"});
    add(ClearingLine{2, "1", "R1", "A1", "C1", kNov, "100"});
    StatisticsConditions c = plain();
    run(c);
    EXPECT_EQ(table().recordCount(), 1) << "zero balances are listed by default";
    c.listZero = false;
    run(c);
    EXPECT_EQ(table().recordCount(), 0);

    // Starting over from plain() also brings zero balances back. A1's row is at zero and is needed
    // for the total of 41.
    c = plain(2);
    run(c);
    const int few = report_->statementsOfLastRun();
    for (int i = 0; i < 40; ++i) {
        // Customers start at C10 to stay clear of C1, and each item gets its own salesman, so a
        // name lookup per customer or per salesman would raise the statement count.
        add(OpenItem{QStringLiteral("X%1").arg(i), QStringLiteral("C%1").arg(i + 10), kNov, "5", "1", "2", "", "",
                     QStringLiteral("E%1").arg(i)});
        add(ClearingLine{2, "1", QStringLiteral("Q%1").arg(i), QStringLiteral("X%1").arg(i), QStringLiteral("C%1").arg(i + 10), kOct, "1"});
    }
    run(c);
    EXPECT_EQ(table().recordCount(), 41);
    EXPECT_EQ(report_->statementsOfLastRun(), few);
}

// Builds the report by hand because run() expects it to finish. The prompter stands before the run
// to catch the message, which must quote the date as it was typed.
TEST_F(StatisticsTest, AnUnreadableDateIsRefused) {
    ScriptedPrompter prompts;
    report_ = std::make_unique<StatisticsReport>(ctx(), StatisticsSide::Receivable);
    report_->conditions = plain();
    report_->conditions.periodTo = "2026/13/45";
    report_->show();
    EXPECT_NE(report_->frame().runReport(), TFunctionButtons::RunResult::Done);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains("2026/13/45")) << prompts.shown[0].toStdString();
}

// Program and parameter are recorded in place of a real start. An empty result opens nothing and
// shows nothing; a row with a comma in its code opens nothing and shows one message. The exact
// lists at the end prove both, since a further prompt or start would lengthen them.
TEST_F(StatisticsTest, TheDrillOutOpensTheLedgerOnlyOnARowItCanName) {
    QStringList opened;
    host().RunDLL2 = [&](const QString& program, const QString& param) { opened << program + u'|' + param; };
    ScriptedPrompter prompts;
    add(OpenItem{"A1", "C,9", kNov, "10"});
    add(OpenItem{"A2", "C1", kNov, "20"});
    run(plain(), StatisticsSide::Payable);
    EXPECT_EQ(table().recordCount(), 0) << "no payables";
    EXPECT_FALSE(report_->drillOut(0)) << "no row, nothing to open";
    run(plain());
    ASSERT_EQ(table().recordCount(), 2);
    EXPECT_TRUE(report_->drillOut(rowOf(table(), {"CUS_NO", "C1"})));
    EXPECT_FALSE(report_->drillOut(rowOf(table(), {"CUS_NO", "C,9"}))) << "a code holding the separator";
    EXPECT_EQ(prompts.shown, QStringList{report_->text(19002)});
    EXPECT_EQ(opened, QStringList{"QenAF|2026/11/01,2026/11/30,0,0,C1,C1,0000,1,1,0,1,0,0,RUNQenAF,"});
    // The callback refers to the local list, so it is taken off the host before the list is gone.
    host().RunDLL2 = nullptr;
}

// Runs the same report three times. The first fills the tables, so that the cancelled run has a
// row to clear away; the last has to fail and mark the result as incomplete.
TEST_F(StatisticsTest, ACancelLeavesNoRowsAndAnErrorIsShown) {
    seedC1();
    run(plain());
    ASSERT_EQ(table().recordCount(), 1);
    CancelledProgress cancel;
    report_->frame().setProgress(&cancel);
    EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Cancelled);
    EXPECT_EQ(table().recordCount(), 0);
    EXPECT_EQ(report_->frame().graphTable().recordCount(), 0);
    // Has to come off before the next run, which would otherwise be cancelled before it could
    // reach the missing table.
    report_->frame().setProgress(nullptr);

    ScriptedPrompter prompts;
    company().exec(Sql("DROP TABLE TF_CLS"));
    EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Failed);
    EXPECT_TRUE(report_->frame().incomplete());
    EXPECT_EQ(prompts.shown.size(), 1) << "the error is shown";
}

// The lines of one receipt differ in itm2 alone. Joining queries in a way that drops equal rows
// would count 10 where 20 is due: the opening is 100 - 20 = 80, the period receives 20 and 60
// remains.
TEST_F(StatisticsTest, TwoAlikeLinesOfOneReceiptBothCount) {
    add(OpenItem{"A1", "C1", kOct, "100"});
    ClearingLine line{2, "1", "R1", "A1", "C1", kOct, "10"};
    add(line);
    line.itm2 = 2;
    add(line);
    // The period's lines go under a new number because add() keeps the header already written for
    // R1, with its October date.
    line.date = kNov;
    line.rpNo = "R2";
    add(line);
    line.itm2 = 1;
    add(line);
    run(plain());
    EXPECT_EQ(figures(0), "80 0 20 60") << "before the period and within it alike";
}

// Follows a blank department from the statistics row into the ledger. A2 has NULL and A3 empty
// text, 20 + 40 = 60 in one row, and the ledger must find both items again from the drill string
// without A1 of D1.
TEST_F(StatisticsTest, ABlankDepartmentRowDrillsIntoItsNullAndBlankItems) {
    customer("C1", "Pacific");
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'North')"));
    add(OpenItem{"A1", "C1", kNov, "10", "1", "2", "", "", "", "D1"});
    add(OpenItem{"A2", "C1", kNov, "20"});  // DEP NULL
    add(OpenItem{"A3", "C1", kNov, "40"});
    // add() stores an empty department as NULL, so the empty text has to be written by an update.
    company().exec(Sql("UPDATE MF_ARP SET DEP = '' WHERE ARP_NO = 'A3'"));
    for (const int split : {1, 2}) {
        SCOPED_TRACE(split);
        StatisticsConditions c = plain();
        c.departmentSplit = split;
        run(c);
        const int blank = rowOf(table(), {"DEP", ""});
        EXPECT_EQ(figures(blank), "0 60 0 60") << "NULL and '' are one department";
        const auto text = report_->drillString(blank);
        ASSERT_TRUE(text.has_value());
        LedgerReport ledger(ctx(), LedgerSide::Receivable);
        ledger.show();
        ledger.applyDrillIn(*text);
        ASSERT_TRUE(ledger.drill.active) << text->toStdString();
        ledger.conditions.pagePerGroup = false;
        ASSERT_EQ(ledger.frame().runReport(), TFunctionButtons::RunResult::Done) << ledger.frame().lastError().toStdString();
        const MMemTable& t = ledger.frame().mainTable();
        QStringList bills;
        for (int r = 0; r < t.recordCount(); ++r)
            if (const QString b = val(t, r, "BIL_NO"); b.startsWith("BA")) bills << b;
        bills.sort();
        EXPECT_EQ(bills, (QStringList{"BA2", "BA3"})) << text->toStdString();
    }
}

// The amounts are chosen so that a sum tells which items are in it. By bill date the opening is 80
// + 7 + 300 - 5 = 382: A4 counts there although it is dated inside the period, because it is an
// opening item.
TEST_F(StatisticsTest, TheDateBasisTheOpeningKindAndTheDepartmentListPickTheItems) {
    customer("C1", "Pacific");
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'North'), ('D11', 'North-east'), ('D2', 'South')"));
    company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('D1', 'D11')"));
    // Each item falls due 30 days after its bill date.
    add(OpenItem{"A1", "C1", kOct, "80", "1", "2", "", "", "", "D1"});    // due Nov 9: in the period by due date
    add(OpenItem{"A2", "C1", kNov, "100", "1", "2", "", "", "", "D2"});   // due Dec 10: after it by due date
    add(OpenItem{"A3", "C1", QDate(2026, 9, 1), "7", "1", "2", "", "", "", "D11"});  // due Oct 1: before it either way
    add(OpenItem{"A4", "C1", QDate(2026, 11, 20), "300", "1", "1"});  // an opening item dated inside the period
    add(OpenItem{"A5", "C1", kNov, "4000"});
    company().exec(Sql("UPDATE MF_ARP SET DEP = '' WHERE ARP_NO = 'A5'"));
    add(ClearingLine{2, "1", "R1", "A2", "C1", kNov, "30"});
    add(ClearingLine{2, "1", "R2", "A4", "C1", kNov, "50", "BOSS", "1"});
    add(ClearingLine{2, "1", "R3", "A1", "C1", kOct, "5"});

    // By due date A1 moves into the period and A2 and A5 drop out, but receipts keep their own
    // date: 30 + 50 = 80 is still received. Listed under mode 0, D1;D2 leaves out the subordinate
    // D11, so the opening is 80 - 5 = 75. Mode 1 with D1 adds D11 and the blank department: 80 + 7
    // + 300 - 5 = 382. D11 alone gives 7 + 300 = 307. IsNull takes NULL and empty text alike,
    // which brings in A4 and A5.
    const struct {
        const char* what;
        int dateBasis;
        bool includeOpening;
        const char* departments;
        int mode;
        const char* figures;
    } cases[] = {
        {"bill date", 0, true, "0000", 1, "382 4100 80 4402"},
        {"due date", 1, true, "0000", 1, "302 80 80 302"},
        {"no opening part", 0, false, "0000", 1, "0 4100 80 4020"},
        {"listed departments", 0, true, "D1;D2", 0, "75 100 30 145"},
        {"listed, due date", 1, true, "D1;D2", 0, "-5 80 30 45"},
        {"the blank department listed", 0, true, "IsNull", 0, "300 4000 50 4250"},
        {"one with its subs and the blank", 0, true, "D1", 1, "382 4000 50 4332"},
        {"a sub alone", 0, true, "D11", 1, "307 4000 50 4257"},
    };
    for (const auto& k : cases) {
        StatisticsConditions c = plain();
        c.dateBasis = k.dateBasis;
        c.includeOpening = k.includeOpening;
        c.departments = k.departments;
        c.departmentMode = k.mode;
        run(c);
        EXPECT_EQ(figuresOf({"CUS_NO", "C1"}), QString(k.figures)) << k.what;
    }
}

// A clearing line may leave its item's opening flag empty (empty text or NULL: lines written by
// another program of the suite): it clears the item of its side and number, with that item's
// department and currency, and its lines settle it. Both sides hold items of the same numbers.
TEST_F(StatisticsTest, ALineWithAnEmptyOpeningFlagClearsTheItemOfItsSideAndNumber) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'North')"));
    // Both sides get the same numbers, with payable amounts doubled, so an item matched across the
    // sides would show as a wrong figure.
    for (const auto& [side, other, unit] : {std::tuple{"1", "2", 1}, std::tuple{"2", "1", 2}}) {
        // The unit is copied by an initializer, since C++17 does not let a lambda capture a
        // structured binding by its name.
        const auto amount = [unit = unit](int v) { return QString::number(v * unit); };
        add(OpenItem{"O1", "C1", QDate(2026, 6, 1), amount(40), side, "1", "USD", "4", "", "D1"});
        add(OpenItem{"A1", "C1", kNov, amount(100), side, "2", "USD", "10", "", "D1"});
        // Clears the opening item in full before the period, so a line that found no item would
        // leave something other than 0 in the opening.
        add(ClearingLine{2, side, "R1", "O1", "C1", kOct, amount(40), "BOSS", ""});
        add(ClearingLine{2, side, "R2", "A1", "C1", kNov, amount(30), "BOSS", ""});
        // The offset carries the other side's document, while 30 + 20 + 50 settles A1 through the
        // three kinds of line together.
        add(ClearingLine{1, other, "R3", "A1", "C1", kNov, amount(20), "BOSS", ""});
        add(ClearingLine{3, side, "B1", "A1", "C1", kNov, amount(50), "BOSS", ""});
    }
    // The other tables keep empty text, so both forms of an empty flag are covered in one book.
    company().exec(Sql("UPDATE TF_QEN2 SET OPN_ID = NULL"));
    const struct {
        const char* what;
        StatisticsSide side;
        QString currency;
        bool listSettled;
        int split;
        const char* figures;  // the one row, "no row" when there is none
    } cases[] = {
        {"the currency of the item", StatisticsSide::Receivable, "USD", true, 0, "0 100 100 0"},
        {"the department of the item", StatisticsSide::Receivable, "", true, 1, "0 100 100 0"},
        {"the items settled by those lines", StatisticsSide::Receivable, "", false, 0, "no row"},
        {"the currency of the item", StatisticsSide::Payable, "USD", true, 0, "0 200 200 0"},
        {"the department of the item", StatisticsSide::Payable, "", true, 1, "0 200 200 0"},
        {"the items settled by those lines", StatisticsSide::Payable, "", false, 0, "no row"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.what << ", side " << int(k.side));
        StatisticsConditions c = plain();
        c.currency = k.currency;
        c.listSettled = k.listSettled;
        c.departmentSplit = k.split;
        run(c, k.side);
        // Asks for a single row, as a department row has no customer to search by; none or several
        // give "no row".
        EXPECT_EQ(figures(table().recordCount() == 1 ? 0 : -1), k.figures) << table().recordCount() << " rows";
        if (table().recordCount() == 1 && k.split == 1) EXPECT_EQ(val(table(), 0, "DEP"), "D1");
    }
    // Of an opening and a regular item of one number, such a line clears the opening one, once.
    add(OpenItem{"N9", "C9", QDate(2026, 6, 1), "50", "1", "1"});
    add(OpenItem{"N9", "C9", kNov, "70", "1", "2"});
    // Matching both items of N9 would count the 50 twice or clear the wrong one. The first run
    // shows it received once, the second that the opening item is gone and the regular 70 is
    // untouched.
    add(ClearingLine{2, "1", "R9", "N9", "C9", kNov, "50", "BOSS", ""});
    StatisticsConditions c = plain();
    run(c);
    EXPECT_EQ(figuresOf({"CUS_NO", "C9"}), "50 70 50 70");
    c.listSettled = false;
    run(c);
    EXPECT_EQ(figuresOf({"CUS_NO", "C9"}), "0 70 0 70") << "the opening item settled";
}

// An item whose opening flag is empty belongs to neither set: dated before the period or
// undated it adds nothing to the opening. Department mode 0 with "0000" takes that one
// department; mode 1 with "0000" takes every department.
TEST_F(StatisticsTest, AnItemWithoutOpeningFlagCountsNowhereAndMode0Takes0000Alone) {
    customer("C1", "Pacific");
    for (const char* side : {"1", "2"}) {
        const QString s = side;
        add(OpenItem{"A1" + s, "C1", kOct, "80", s, "2", "", "", "", "D1"});
        add(OpenItem{"A2" + s, "C1", kNov, "100", s, "2", "", "", "", "0000"});
        add(OpenItem{"A3" + s, "C1", kNov, "40", s, "2", "", "", "", "D2"});
        // The empty flag reaches the table as empty text, since add() passes it on unchanged.
        add(OpenItem{"X1" + s, "C1", kOct, "70", s, ""});      // no opening flag, before the period
        add(OpenItem{"X2" + s, "C1", QDate(), "9", s, ""});    // no opening flag, undated
        add(ClearingLine{2, s, "R1" + s, "A2" + s, "C1", kNov, "30"});
    }
    const struct {
        StatisticsSide side;
        int mode;
        const char* figures;
    } cases[] = {
        {StatisticsSide::Receivable, 1, "80 140 30 190"},
        {StatisticsSide::Receivable, 0, "0 100 30 70"},
        {StatisticsSide::Payable, 1, "80 140 30 190"},
        {StatisticsSide::Payable, 0, "0 100 30 70"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "side " << int(k.side) << ", mode " << k.mode);
        StatisticsConditions c = plain();
        c.departments = "0000";
        c.departmentMode = k.mode;
        run(c, k.side);
        EXPECT_EQ(figuresOf({"CUS_NO", "C1"}), QString(k.figures));
    }
}
