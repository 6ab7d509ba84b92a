// The receipt and payment statistics on real databases: what each kind of line counts in (earlier
// receipts and advances, the period's advances, cash to offsets of the period), the settings
// text, the totals against the stored lines, the graph rows, and each type and switch of the
// condition dialog against stored rows on both engines.
#include <gtest/gtest.h>

#include "Calendar.h"
#include "ReceiptReportsFixture.h"
#include "StoredRows.h"
#include "receiptreports/ReceiptStatistics.h"

using namespace qen;
using namespace qen::test;

namespace {

// Books one fixed set of receipts and payments, runs the statistics over March 2026 and checks the
// result against hand-worked figures, an independent query and stored rows. Each database test
// calls book() first and then run(), which builds a new report, lets the test change its
// conditions and hands back the result table. That table belongs to the report kept in report_, so
// it must be read before the next run() replaces the report. The settings text is tested apart, on
// a plain conditions object without the fixture.
class ReceiptStatisticsTest : public ReceiptReportsTest {
protected:
    // The period is set before `set` is called, so a test can change it like any other condition.
    // Whatever `set` leaves alone keeps the value a new report starts with.
    MMemTable& run(ReceiptSide side, const std::function<void(ReceiptStatisticsConditions&)>& set = {}) {
        report_ = std::make_unique<ReceiptStatisticsReport>(ctx(), side);
        report_->conditions.from = R_ChinaToTWData(ctx(), QDate(2026, 3, 1));
        report_->conditions.to = R_ChinaToTWData(ctx(), QDate(2026, 3, 31));
        // Calling an empty std::function throws, so a run without changes has to skip the call.
        if (set) set(report_->conditions);
        report_->show();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method must
        // return a table. After a failed run the test goes on, with the report's error text in the
        // output.
        EXPECT_EQ(report_->frame().runReport(), TFunctionButtons::RunResult::Done) << report_->frame().lastError().toStdString();
        return report_->frame().mainTable();
    }
    // Lines of both sides: in the period, before it, undated, advances, in two currencies, of a
    // group member, of other salesmen, departments, items and areas.
    void book() {
        company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North'), ('S', 'South')"));
        company().exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('I1', 'Goods'), ('I2', 'Services')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('SM1', 'Amy'), ('SM2', 'Ben')"));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company'), ('D1', 'Sales'), ('D2', 'Other')"));
        // Only D1 is put under 0000. A run over the tree of 0000 therefore takes the lines of 0000
        // and D1 and leaves out those of D2.
        company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('0000', 'D1')"));
        // C003 belongs to C001's group: with subordinates included its 12.5 goes under C001,
        // without them it gets a row of its own.
        company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('C001', 'C003')"));
        for (const auto& [no, snm, area] : {std::tuple{"C001", "North", "N"}, {"C002", "South", "S"}, {"C003", "East", "N"}}) {
            customer(no, snm);
            // customer() stores no area, so it is filled in here; the types by area need it.
            company().exec(Sql("UPDATE CUST SET CUS_ARE = ? WHERE CUS_NO = ?", {area, no}));
        }
        // Both sides get the same bill numbers and amounts, so a query that forgot RP_ID would
        // show doubled figures.
        for (const char* side : {"1", "2"}) {
            // With the 3 stored in TF_QEN3 below, this line counts 100 + 20 + (5 + 5) + 2 + 3 =
            // 135. Its 50 in AMTN_IRP and 9 in AMTN_LC are there to be left out.
            line(side, "X01", 1, kMarch3, "C001",
                 {{"AMTN_BC", money("100")}, {"AMTN_BB", money("20")}, {"AMTN_CHK1", money("5")}, {"AMTN_CHK2", money("5")},
                  {"AMTN_ARP", money("2")}, {"AMTN_IRP", money("50")}, {"AMTN_LC", money("9")}, {"IRP_ID", "F"}, {"IDX_NO", "I1"},
                  {"CHK_MAN", "U1"}},
                 "0000", "SM1");
            // With IRP_ID 'T' the line is an advance, and its AMTN_IRP counts too: 40 + 7 = 47 in
            // AMTN_NCLS.
            line(side, "X01", 2, kMarch3, "C001", {{"AMTN_BC", money("40")}, {"AMTN_IRP", money("7")}, {"IRP_ID", "T"}, {"IDX_NO", "I2"}}, "0000", "SM1");
            // The one line with a currency: 12.5 in AMTN_BC against 1.79 in AMT_BC, which is what
            // the runs by currency tell apart.
            line(side, "X02", 1, kMarch9, "C003",
                 {{"AMTN_BC", money("12.5")}, {"AMT_BC", money("1.79")}, {"CUR_ID", "USD"}, {"IRP_ID", "F"}, {"IDX_NO", "I1"}}, "D1", "SM2");
            // C002's only countable line inside the period, and it is of D2. Over the tree of 0000
            // this customer is left with its earlier money alone.
            line(side, "X03", 1, kMarch20, "C002", {{"AMTN_BB", money("30")}, {"IRP_ID", "F"}, {"CHK_MAN", "U1"}}, "D2", "SM2");
            line(side, "X04", 1, kFebruary, "C001", {{"AMTN_BC", money("10")}, {"IRP_ID", "F"}}, "0000", "SM1");
            // An advance from before the period goes into the earlier receipts, 4 + 1 = 5, and not
            // into the period's advances.
            line(side, "X04", 2, kFebruary, "C002", {{"AMTN_BC", money("4")}, {"AMTN_IRP", money("1")}, {"IRP_ID", "T"}}, "0000", "SM1");
            line(side, "X05", 1, QDate(2026, 3, 25), "C002", {{"AMTN_BC", money("8")}}, "0000", "SM1");  // no IRP_ID: counted nowhere
            company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, AMTN, AMT) VALUES (?, 'X01', 1, 1, 3, 3)", {side}));
        }
        // Only the line loses its date; the head keeps February. There is no RP_ID in the
        // condition, so the receipt and the payment are both changed.
        company().exec(Sql("UPDATE TF_QEN SET RP_DD = NULL WHERE RP_NO = 'X04' AND ITM = 1"));  // undated: earlier
    }
    std::unique_ptr<ReceiptStatisticsReport> report_;
};

}  // namespace

// Three runs over the same lines: everything but the groups, then the period's own receipts alone,
// then the defaults split by currency. Rows are compared as whole columns, so their order by
// customer is tested as well.
TEST_F(ReceiptStatisticsTest, EachKindOfLineCountsInItsColumns) {
    book();
    MMemTable& t = run(ReceiptSide::Receipt, [](ReceiptStatisticsConditions& c) { c.includeSubordinates = false; });
    ASSERT_EQ(t.recordCount(), 3);
    EXPECT_EQ(column(t, "CUS_NO"), (QStringList{"C001", "C002", "C003"}));
    // C001: cash 100, bank 20, notes 10, other 3 and offset 2 of the period (not its advance used
    // nor its L/C); its advance of the period 40 + 7; 10 before the period.
    EXPECT_EQ(column(t, "AMTN_INT"), (QStringList{"10", "5", "0"}));
    EXPECT_EQ(column(t, "AMTN_BC"), (QStringList{"100", "0", "12.5"}));
    EXPECT_EQ(column(t, "AMTN_BB"), (QStringList{"20", "0", "0"})) << "C002's bank receipt is of a department outside the tree";
    EXPECT_EQ(column(t, "AMTN_CHK"), (QStringList{"10", "0", "0"}));
    EXPECT_EQ(column(t, "AMTN_OTHER"), (QStringList{"3", "0", "0"}));
    EXPECT_EQ(column(t, "AMTN_ARP"), (QStringList{"2", "0", "0"}));
    EXPECT_EQ(column(t, "AMTN_NCLS"), (QStringList{"47", "0", "0"}));
    // The row total is the sum of the columns above: 10 + 100 + 20 + 10 + 3 + 2 + 47 = 192 for
    // C001.
    EXPECT_EQ(column(t, "AMTN"), (QStringList{"192", "5", "12.5"}));
    EXPECT_EQ(column(t, "CUS_SNM"), (QStringList{"North", "South", "East"}));
    EXPECT_EQ(report_->frame().graphTable().recordCount(), 3 * 8) << "eight graph rows a result row";

    // Without the earlier receipts and the period's advances.
    MMemTable& u = run(ReceiptSide::Receipt, [](ReceiptStatisticsConditions& c) {
        c.includeSubordinates = false;
        c.includeEarlier = false;
        c.includeAdvances = false;
    });
    // C002 drops out because its 5 is earlier money and its bank receipt of 30 is outside the
    // tree.
    EXPECT_EQ(column(u, "CUS_NO"), (QStringList{"C001", "C003"})) << "a customer whose figures are all zero gives no row";
    // C001 falls from 192 to 135, less the 10 from before the period and the 47 of advances.
    EXPECT_EQ(column(u, "AMTN"), (QStringList{"135", "12.5"}));
    // A switched-off figure must also leave the list of columns, not merely show zeros.
    EXPECT_FALSE(report_->typeColumns().contains("AMTN_INT"));
    EXPECT_FALSE(report_->typeColumns().contains("AMTN_NCLS"));

    // A member's receipts under its group's head; by currency the dollars apart.
    MMemTable& v = run(ReceiptSide::Receipt, [](ReceiptStatisticsConditions& c) { c.perCurrency = true; });
    // C003 is now counted under C001, but its dollars may not be added to lines without a
    // currency, so C001 has two rows.
    EXPECT_EQ(column(v, "CUS_NO"), (QStringList{"C001", "C001", "C002"}));
    EXPECT_EQ(column(v, "CUR_ID"), (QStringList{"", "USD", ""}));
    EXPECT_EQ(column(v, "AMT_BC"), (QStringList{"0", "1.79", "0"}));
}

// The totals of the result against the stored lines counted by an independent query.
TEST_F(ReceiptStatisticsTest, TheTotalsAreThoseOfTheStoredLines) {
    book();
    // Puts D2 into the tree as well, because the query below has no department condition. Without
    // this the report would be 30 short on each side.
    company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('0000', 'D2')"));
    for (ReceiptSide side : {ReceiptSide::Receipt, ReceiptSide::Payment}) {
        MMemTable& t = run(side);
        Decimal total;
        for (const QString& v : column(t, "AMTN")) total += Decimal::fromString(v);
        const Dialect d = ctx().dialect();
        // The COALESCE calls are needed because line() leaves unnamed columns null, and one null
        // operand would make the whole sum of a line null.
        const QString lines = d.plus(d.plus(d.plus("COALESCE(B.AMTN_BC, 0)", "COALESCE(B.AMTN_BB, 0)"), d.plus("COALESCE(B.AMTN_CHK1, 0)", "COALESCE(B.AMTN_CHK2, 0)")),
                                     "COALESCE(B.AMTN_ARP, 0)");
        // Leaving out lines without IRP_ID drops the 8 of X05. The rest gives 228.5 from the
        // lines, 8 from AMTN_IRP of the advances and 3 from TF_QEN3, so 239.5 for each side.
        const QString sql = QStringLiteral("SELECT %1, %2, (SELECT %3 FROM TF_QEN3 X WHERE X.RP_ID = ?) FROM TF_QEN B WHERE B.RP_ID = ? AND B.IRP_ID IS NOT NULL")
                                .arg(d.sum(lines), d.sum("CASE WHEN B.IRP_ID = 'T' THEN COALESCE(B.AMTN_IRP, 0) ELSE 0 END"), d.sum("X.AMTN"));
        const QString rp = side == ReceiptSide::Receipt ? "1" : "2";
        // The first value fills the placeholder in the subquery on TF_QEN3, the second the one on
        // TF_QEN.
        QSqlQuery q = Database::exec(company().orv(), Sql(sql, {rp, rp}));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(total, Decimal::fromVariant(q.value(0)) + Decimal::fromVariant(q.value(1)) + Decimal::fromVariant(q.value(2)))
            << (side == ReceiptSide::Receipt ? "receipts" : "payments");
    }
}

TEST(ReceiptStatisticsSettings, TheNineFieldsRoundTripAndAShortTextTakesTheDefaults) {
    ReceiptStatisticsConditions c;
    c.approval = 1;
    // The text starts with type 2 while the caller passes 4, which shows that the first field is
    // not used on reading. Writing puts the current type, 4, back in that place.
    ReadReceiptStatisticsSettings("2,D01;D02,0,1,0,1,USD,1,2", 4, c);
    EXPECT_EQ(c.type, 4) << "the type comes from the frame";
    EXPECT_EQ(c.departments, "D01;D02");
    EXPECT_EQ(c.departmentMode, 0);
    EXPECT_TRUE(c.includeEarlier);
    EXPECT_FALSE(c.includeAdvances);
    EXPECT_TRUE(c.includeSubordinates);
    EXPECT_EQ(c.currency, "USD");
    EXPECT_TRUE(c.perCurrency);
    EXPECT_EQ(c.approval, 2);
    EXPECT_EQ(ReceiptStatisticsSettingsText(c), "4,D01;D02,0,1,0,1,USD,1,2");
    // Department mode 1 here, with an empty currency between its commas.
    ReadReceiptStatisticsSettings("0,D01,1,1,1, 1,,0,0", 0, c);
    EXPECT_FALSE(c.includeSubordinates) << "a blank before the 1";
    // Two departments are set again by hand, since the text just read left only D01; in mode 1
    // just the first is written.
    c.departments = "D01;D02";
    EXPECT_EQ(ReceiptStatisticsSettingsText(c), "0,D01,1,1,1,0,,0,0") << "one department in the tree mode";
    // A text with fewer fields resets the conditions to their defaults, all but the approval,
    // which stays at the 0 read before.
    ReadReceiptStatisticsSettings("5", 5, c);
    EXPECT_EQ(c.departments, "0000");
    EXPECT_EQ(c.departmentMode, 1);
    EXPECT_TRUE(c.includeEarlier && c.includeAdvances && c.includeSubordinates);
    EXPECT_TRUE(c.currency.isEmpty());
    EXPECT_FALSE(c.perCurrency);
    EXPECT_EQ(c.approval, 0) << "the approval keeps its value";
}

TEST_F(ReceiptStatisticsTest, EachSwitchGivesTheStoredRows) {
    book();
    struct Case {
        const char* name;
        ReceiptSide side;
        std::function<void(ReceiptStatisticsConditions&)> set;
    };
    // Captures t by value, because the returned function is called long after this call has ended.
    const auto type = [](int t) { return [t](ReceiptStatisticsConditions& c) { c.type = t; }; };
    using S = ReceiptSide;
    // The name is both the trace shown on a failure and the key of the stored rows, so renaming a
    // case means renaming its stored rows too.
    const Case cases[] = {
        {"receipt-statistics-by-customer", S::Receipt, type(0)},
        {"receipt-statistics-by-customer-alone", S::Receipt, [](ReceiptStatisticsConditions& c) { c.includeSubordinates = false; }},
        {"receipt-statistics-by-currency", S::Receipt, [](ReceiptStatisticsConditions& c) { c.perCurrency = true; }},
        {"receipt-statistics-one-currency", S::Receipt, [](ReceiptStatisticsConditions& c) { c.currency = "USD"; }},
        {"receipt-statistics-customer-range", S::Receipt, [](ReceiptStatisticsConditions& c) { c.rangeTo = "C001"; }},
        {"receipt-statistics-by-salesman", S::Receipt, [](ReceiptStatisticsConditions& c) { c.type = 1; c.list = "SM1"; }},
        {"receipt-statistics-by-customer-salesman", S::Receipt, type(2)},
        {"receipt-statistics-by-category", S::Receipt, [](ReceiptStatisticsConditions& c) { c.type = 3; c.rangeTo = "I1"; }},
        {"receipt-statistics-by-area", S::Receipt, type(4)},
        {"receipt-statistics-by-area-customer", S::Receipt, [](ReceiptStatisticsConditions& c) { c.type = 5; c.list = "N"; }},
        {"receipt-statistics-approved", S::Receipt, [](ReceiptStatisticsConditions& c) { c.approval = 1; }},
        {"receipt-statistics-unapproved", S::Receipt, [](ReceiptStatisticsConditions& c) { c.approval = 2; }},
        {"receipt-statistics-listed-departments", S::Receipt, [](ReceiptStatisticsConditions& c) { c.departments = "D2"; c.departmentMode = 0; }},
        {"receipt-statistics-period-only", S::Receipt, [](ReceiptStatisticsConditions& c) { c.includeEarlier = false; c.includeAdvances = false; }},
        {"payment-statistics-by-supplier", S::Payment, type(0)},
        {"payment-statistics-by-salesman", S::Payment, type(1)},
        {"payment-statistics-by-supplier-salesman", S::Payment, type(2)},
    };
    const QStringList fields{"CUS_NO", "SAL_NO", "AMTN_INT", "AMTN_BC", "AMTN_BB", "AMTN_CHK", "AMTN_OTHER", "AMTN_ARP", "AMTN_NCLS", "AMTN",
                             "CUR_ID", "AMT_BC", "AMT"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MMemTable& t = run(k.side, k.set);
        QStringList f = fields;
        // The category and area columns are compared for receipts only; the payment cases have no
        // type by category or area.
        if (k.side == S::Receipt) f << "IDX_NO" << "AREA_NO";
        EXPECT_TRUE(test::MatchesStoredRows("receiptreports", k.name, t, f));
    }
}
