// Every switch of the balances' condition dialog and every report type, on a fixed book, against
// stored rows: the same rows on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include "BalanceFixture.h"
#include "Calendar.h"
#include "StoredRows.h"

using namespace qen;
using namespace qen::test;

namespace {

class BalanceSwitchesTest : public BalanceTest {
protected:
    // The base goes first, because the items name its customers, salesmen and departments.
    void SetUp() override {
        BalanceTest::SetUp();
        // Opening items, items before the period, of the period and after it, of two salesmen,
        // departments and currencies, one of a group member; receipts before, within and after.
        item({.opn = "1", .no = "O1", .cus = "C1", .bilDd = QDate(2025, 12, 1), .amtn = "500", .sal = "S1", .dep = "D1"});
        // Billed in February but due on 10 March, so the two date bases place it on different
        // sides of the period's start. R1 takes 50 before March and R2 25 within it: 150 is open
        // when March begins, 125 when it ends.
        item({.no = "A1", .cus = "C1", .bilDd = QDate(2026, 2, 10), .payDd = QDate(2026, 3, 10), .amtn = "200", .sal = "S1", .dep = "D2"});
        // The currency amount fits the book amount: 42.5 at 7.0588 is 299.999, about 300.
        item({.no = "A2", .cus = "C1", .bilDd = QDate(2026, 3, 3), .payDd = QDate(2026, 4, 3), .amtn = "300", .sal = "S2", .dep = "D1",
              .cur = "USD", .amt = "42.5", .rate = "7.0588"});
        // R3 settles all 150 a day after the bill, which gives the zero balance switch an item
        // that comes to nothing within March.
        item({.no = "A3", .cus = "C2", .bilDd = QDate(2026, 3, 15), .payDd = QDate(2026, 3, 25), .amtn = "150", .sal = "S1"});
        // No salesman, so grouping by salesman has to cope with a NULL; W1 leaves 50 of the 80
        // open.
        item({.no = "A4", .cus = "C2", .bilDd = QDate(2026, 3, 20), .payDd = QDate(2026, 4, 20), .amtn = "80", .dep = "D2"});
        // C3 belongs to the group G1, which the switch for subordinates depends on.
        item({.no = "A5", .cus = "C3", .bilDd = QDate(2026, 3, 21), .payDd = QDate(2026, 3, 21), .amtn = "60", .sal = "S2", .dep = "D1"});
        // Billed and due after March, so neither date basis puts it in the period; the odd amount
        // stands out if it shows up.
        item({.no = "A6", .cus = "C1", .bilDd = QDate(2026, 4, 2), .payDd = QDate(2026, 4, 2), .amtn = "999", .sal = "S1"});
        // 5 at a rate of 8 is 40. It is billed before March, due within it, and settled in full by
        // R5 on the first day of the period, the edge of the range.
        item({.no = "A7", .cus = "C2", .bilDd = QDate(2026, 1, 9), .payDd = QDate(2026, 3, 9), .amtn = "40", .sal = "S2", .dep = "D1",
              .cur = "EUR", .amt = "5", .rate = "8"});
        receipt("1", "R1", "A1", QDate(2026, 2, 20), "50");
        receipt("1", "R2", "A1", QDate(2026, 3, 5), "25");
        receipt("1", "R3", "A3", QDate(2026, 3, 16), "150");
        // Falls after March but before the cut-off of 30 April that one of the cases sets.
        receipt("1", "R4", "A2", QDate(2026, 4, 5), "100", "14");
        batch("1", "W1", "A4", QDate(2026, 3, 22), "30");
        offset("2", "P1", "O1", QDate(2026, 1, 2), "100");
        receipt("1", "R5", "A7", QDate(2026, 3, 1), "40", "5");
        // The payable side.
        item({.side = "2", .opn = "1", .no = "Q1", .cus = "V1", .bilDd = QDate(2025, 11, 1), .amtn = "700", .sal = "S2"});
        item({.side = "2", .no = "B1", .cus = "V1", .bilDd = QDate(2026, 3, 4), .amtn = "120", .sal = "S1", .dep = "D1"});
        item({.side = "2", .no = "B2", .cus = "V2", .bilDd = QDate(2026, 3, 8), .amtn = "90"});
        // Lies beyond March, for the two payable cases that clear both dates; Y2 leaves 30 of it.
        item({.side = "2", .no = "B3", .cus = "V2", .bilDd = QDate(2026, 6, 8), .amtn = "33", .sal = "S1", .dep = "D2"});
        receipt("2", "Y1", "B1", QDate(2026, 3, 9), "20");
        receipt("2", "Y2", "B3", QDate(2026, 6, 9), "3");
    }
};

// One report run: `tune` changes what differs from the March conditions of the type. The name is
// also the key of the stored rows, so renaming a case means renaming those too.
struct SwitchCase {
    const char* name;
    BalanceSide side;
    int type;
    // A plain function pointer, so the lambdas in the table can't capture anything, such as the
    // test's context.
    void (*tune)(BalanceConditions&);
};

// Stands for no change, so the loops can call `tune` without testing for null.
void none(BalanceConditions&) {}

// Both tests walk this table: a new case needs stored rows for the first, and brings three
// shortened runs in the second.
const SwitchCase kCases[] = {
    {"ar_customer", BalanceSide::Receivable, 0, none},
    {"ar_customer_no_zero", BalanceSide::Receivable, 0, [](BalanceConditions& c) { c.zeroBalances = false; }},
    {"ar_customer_due_date", BalanceSide::Receivable, 0, [](BalanceConditions& c) { c.dateBasis = 1; }},
    {"ar_customer_usd", BalanceSide::Receivable, 0, [](BalanceConditions& c) { c.currency = "USD"; }},
    {"ar_customer_no_members", BalanceSide::Receivable, 0, [](BalanceConditions& c) { c.includeSubordinates = false; }},
    {"ar_customer_range", BalanceSide::Receivable, 0, [](BalanceConditions& c) { c.partyFrom = "C2"; c.partyTo = "G1"; }},
    {"ar_customer_pages", BalanceSide::Receivable, 0, [](BalanceConditions& c) { c.pagePerGroup = true; }},
    {"ar_customer_cut_off", BalanceSide::Receivable, 0, [](BalanceConditions& c) { c.cutOffText = "2026-04-30"; }},
    {"ar_department_d2", BalanceSide::Receivable, 0, [](BalanceConditions& c) { c.departments = "D2"; c.departmentMode = 0; }},
    {"ar_department_tree_d1", BalanceSide::Receivable, 0, [](BalanceConditions& c) { c.departments = "D1"; c.departmentMode = 1; }},
    {"ar_salesman", BalanceSide::Receivable, 1, none},
    {"ar_salesman_list", BalanceSide::Receivable, 1, [](BalanceConditions& c) { c.list = "S2"; }},
    {"ar_date", BalanceSide::Receivable, 2, none},
    {"ar_date_pages", BalanceSide::Receivable, 2, [](BalanceConditions& c) { c.pagePerGroup = true; }},
    {"ar_customer_salesman", BalanceSide::Receivable, 3, none},
    {"ar_customer_salesman_range", BalanceSide::Receivable, 3, [](BalanceConditions& c) { c.salesmanTo = "S1"; }},
    {"ar_salesman_customer", BalanceSide::Receivable, 4, none},
    {"ar_area_customer", BalanceSide::Receivable, 5, none},
    {"ar_area_south", BalanceSide::Receivable, 5, [](BalanceConditions& c) { c.list = "S"; }},
    {"ap_supplier", BalanceSide::Payable, 0, none},
    {"ap_salesman", BalanceSide::Payable, 1, none},
    {"ap_date", BalanceSide::Payable, 2, none},
    {"ap_supplier_salesman", BalanceSide::Payable, 3, [](BalanceConditions& c) { c.from = c.to = QDate(); }},
    {"ap_salesman_supplier", BalanceSide::Payable, 4, [](BalanceConditions& c) { c.from = c.to = QDate(); }},
    {"ap_department_tree_d1", BalanceSide::Payable, 0, [](BalanceConditions& c) { c.departments = "D1"; c.departmentMode = 1; }},
};

TEST_F(BalanceSwitchesTest, EverySwitchGivesTheStoredRows) {
    for (const SwitchCase& k : kCases) {
        SCOPED_TRACE(k.name);
        BalanceConditions c = march(k.type);
        k.tune(c);
        // The table can't convert the date, as that needs ctx(), so its text is a marker that is
        // swapped here. Another date put in the table would reach the report unconverted.
        if (c.cutOffText == "2026-04-30") c.cutOffText = R_ChinaToTWData(ctx(), QDate(2026, 4, 30));
        run(c, k.side);
        QStringList fields{"CUS_UP", "CUS_SNM", "BIL_DD", "PAY_DD", "BIL_NO", "AMTN", "AMTN_RCV", "AMTN_NO", "SAL_NO", "SAL_NAME",
                           "CUS_DW", "CUS_DW_SNM", "DEP", "CUR_ID", "Amt", "Amt_Rcv", "Amt_No", "GROUP"};
        // Area fields are compared on the receivable side only.
        if (k.side == BalanceSide::Receivable) fields << "AREA_NO" << "AREA_NAME";
        EXPECT_TRUE(MatchesStoredRows("balances", k.name, result(), fields));
        // Group heads are compared just for the cases that ask for a page per group, under the
        // case's name with "_heads" added.
        if (c.pagePerGroup)
            EXPECT_TRUE(MatchesStoredRows("balances", QString(k.name) + "_heads", report_->frame().groupHeadTable()));
    }
}

// A run that shows its first rows reads only the groups up to the item after them: what it shows
// is the start of the whole result, in two statements, and the whole result is read after it.
TEST_F(BalanceSwitchesTest, FirstRowsAreTheStartOfTheWholeResult) {
    // Turns each row into one text of all its fields in order, so comparing two lists checks
    // values and row order together. A null and an empty text look alike here.
    const auto rows = [](MMemTable& t) {
        QStringList out;
        for (int r = 0; r < t.recordCount(); ++r) {
            QStringList v;
            for (int f = 0; f < int(t.fieldDefs().size()); ++f) v << t.rowValue(r, f).toString();
            out << v.join('|');
        }
        return out;
    };
    for (const SwitchCase& k : kCases) {
        BalanceConditions c = march(k.type);
        k.tune(c);
        if (c.cutOffText == "2026-04-30") c.cutOffText = R_ChinaToTWData(ctx(), QDate(2026, 4, 30));
        // Copied out as text from a run without a row limit, the measure for the three shortened
        // runs below.
        const QStringList whole = rows(run(c, k.side).frame().mainTable());
        for (int first : {1, 2, 3}) {
            SCOPED_TRACE(std::string(k.name) + " first " + std::to_string(first));
            // A report of its own, as run() would set FirstRows back to 0.
            BalanceReport report(ctx(), k.side);
            report.frame().FirstRows = first;
            report.show();
            report.conditions = c;
            // Ends the whole test on failure, so the cases after it are not tried.
            ASSERT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done) << report.frame().lastError().toStdString();
            const QStringList shown = rows(report.frame().mainTable());
            // The number of rows shown isn't tied to `first`; however many there are, they must
            // equal as many from the start of the whole.
            EXPECT_EQ(shown, whole.mid(0, shown.size()));
            if (!report.frame().hasMoreRows()) EXPECT_EQ(shown, whole);
            // With a whole of 3 rows, a `first` of 1 or 2 has to announce more, while 3 is left to
            // the check above.
            if (whole.size() > first) EXPECT_TRUE(report.frame().hasMoreRows());
            // The same count for each case and each `first`, so reading more rows must not cost
            // more statements.
            EXPECT_EQ(report.statementsOfLastRun(), 3);
            // Kept before completeResult(), which may change the answer.
            const bool more = report.frame().hasMoreRows();
            ASSERT_TRUE(report.frame().completeResult());
            EXPECT_EQ(rows(report.frame().mainTable()), whole);
            // Checked only if rows were left to read; otherwise the count is left open.
            if (more) EXPECT_EQ(report.statementsOfLastRun(), 2);
        }
    }
}

}  // namespace
