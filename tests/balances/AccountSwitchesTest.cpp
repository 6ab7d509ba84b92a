// Every switch of the overviews' and the statement's condition dialogs and every report type,
// on a fixed book, against stored rows: the same rows on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include "OverviewFixture.h"
#include "StoredRows.h"
#include "balances/Overview.h"
#include "balances/Statement.h"

using namespace qen;
using namespace qen::test;

namespace {

// Books a small set of receivable and payable documents around March 2026 and runs the overview
// and statement reports over it, one changed set of conditions at a time. Two tables pair a case
// name with a report type and a function that alters the March conditions. The case name is also
// the key of the stored rows, so a renamed case needs its stored result renamed too. Those rows
// rest on this book: changing an amount or date in SetUp can move many of them at once. The last
// test instead compares a shortened statement run with a full run of the same conditions.
class AccountSwitchesTest : public OverviewTest {
protected:
    // A receipt is booked twice where both reports need it: settle reduces the item, and line with
    // the same number holds the payment itself. The amounts of such a pair must agree, as in R2,
    // where 25 settled equals 5 + 20 on the line.
    void SetUp() override {
        OverviewTest::SetUp();
        // Items before, within and after March 2026 of two staff members, departments and
        // currencies, one of the group member C3, one opening item settled in full.
        item({.opn = "1", .no = "O1", .cus = "C1", .bilDd = QDate(2025, 12, 1), .amtn = "500", .sal = "S1", .dep = "D1"});
        // O2 enters March with 90 open and R5 takes the 90 on 1 March, the first day of the range,
        // so it tests the lower boundary as well as an item that ends at zero.
        item({.opn = "1", .no = "O2", .cus = "C2", .bilDd = QDate(2025, 11, 1), .amtn = "90", .sal = "S2"});
        // A1 is billed in February but due on 10 March, so the bill date and the due date put it
        // on different sides of the start of the period. That gives the dateBasis case something
        // to change.
        item({.no = "A1", .cus = "C1", .bilDd = QDate(2026, 2, 10), .payDd = QDate(2026, 3, 10), .amtn = "200", .sal = "S1", .dep = "D2"});
        // The one item in USD: 42.5 at 7.0588 is 299.999, which rounds to the 300 booked as amtn.
        // Keep the three values in step when changing one.
        item({.no = "A2", .cus = "C1", .bilDd = QDate(2026, 3, 3), .payDd = QDate(2026, 4, 3), .amtn = "300", .sal = "S2", .dep = "D1",
              .cur = "USD", .amt = "42.5", .rate = "7.0588"});
        item({.no = "A3", .cus = "C2", .bilDd = QDate(2026, 3, 15), .payDd = QDate(2026, 3, 25), .amtn = "150", .sal = "S1"});
        item({.no = "A4", .cus = "C2", .bilDd = QDate(2026, 3, 20), .payDd = QDate(2026, 4, 20), .amtn = "80", .dep = "D2"});
        // C3 is the group member, so this item and its receipt R6 give the includeSubordinates
        // cases something to move. After R6, 60 - 20 = 40 stays open.
        item({.no = "A5", .cus = "C3", .bilDd = QDate(2026, 3, 21), .payDd = QDate(2026, 3, 21), .amtn = "60", .sal = "S2", .dep = "D1"});
        // Dated after the period. Its 999 would stand out in the totals if the end date stopped
        // cutting it off.
        item({.no = "A6", .cus = "C1", .bilDd = QDate(2026, 4, 2), .amtn = "999", .sal = "S1"});
        // The update selects by number alone, without a side, so no second item in this book may
        // be called A3. R3 below pays the same item's full 150.
        company().exec(Sql("UPDATE MF_ARP SET CLOSE_ID = 'T' WHERE ARP_NO = 'A3'"));
        settle(Settlement::Receipt, "1", "R1", "A1", "2", QDate(2026, 2, 20), "50");
        // The empty last argument goes with the empty chk on line R2 below. It sets this receipt
        // apart from the others for the approval cases.
        settle(Settlement::Receipt, "1", "R2", "A1", "2", QDate(2026, 3, 5), "25", "C1", "");
        settle(Settlement::Receipt, "1", "R3", "A3", "2", QDate(2026, 3, 16), "150", "C2");
        // A batch settlement has no receipt line of its own here. It leaves 80 - 30 = 50 of A4
        // open.
        settle(Settlement::Batch, "1", "W1", "A4", "2", QDate(2026, 3, 22), "30", "C2");
        // Falls before the period, so O1 stands at 500 - 100 = 400 when March opens.
        settle(Settlement::Offset, "1", "P1", "O1", "1", QDate(2026, 1, 2), "100");
        settle(Settlement::Receipt, "1", "R5", "O2", "1", QDate(2026, 3, 1), "90", "C2");
        settle(Settlement::Receipt, "1", "R6", "A5", "2", QDate(2026, 3, 28), "20", "C3");
        // Receipt lines as the statement reads them, advances, their uses and a refund.
        line({.no = "R1", .dd = QDate(2026, 2, 20), .bb = "50"});
        line({.no = "R2", .dd = QDate(2026, 3, 5), .chk = "", .bc = "5", .chk1 = "20", .chk1No = "N-21"});
        // One receipt split over three means of payment, 100 + 30 + 20 = 150, which must match
        // what R3 settled on A3.
        line({.no = "R3", .cus = "C2", .usr = "S2", .dd = QDate(2026, 3, 16), .bb = "100", .chk1 = "30", .chk2 = "20", .chk1No = "N-31",
              .chk2No = "N-32"});
        line({.no = "R5", .cus = "C2", .dd = QDate(2026, 3, 1), .dep = "D2", .bb = "90"});
        // The foreign amount follows from the rate: 20 / 7 = 2.857, stored as 2.86.
        line({.no = "R6", .cus = "C3", .dd = QDate(2026, 3, 28), .cur = "USD", .rate = "7", .bb = "20", .amtBb = "2.86"});
        // An advance from before the period: 400 at the start of March, then 150 used by U1 and 40
        // refunded by F1, which leaves 210.
        line({.no = "AD1", .cus = "C1", .dd = QDate(2026, 2, 2), .bb = "400", .irpId = "T"});
        line({.no = "AD2", .cus = "C2", .usr = "S2", .dd = QDate(2026, 3, 2), .bc = "70", .irpId = "T"});
        line({.no = "U1", .cus = "C1", .dd = QDate(2026, 3, 12), .irp = "150"});
        // Ties the use to its advance by number and line. The 150 repeats the irp of line U1, and
        // the two must stay equal.
        use("1", "U1", 1, "AD1", 1, "150");
        // U2 uses up the whole 70 of AD2 but has an empty chk, so approved and unapproved runs can
        // see that advance differently.
        line({.no = "U2", .cus = "C2", .usr = "S2", .dd = QDate(2026, 3, 13), .chk = "", .irp = "70"});
        use("1", "U2", 1, "AD2", 1, "70");
        line({.rp = "2", .no = "F1", .cus = "C1", .dd = QDate(2026, 3, 18), .irp = "40", .rtId = "T"});
        use("2", "F1", 1, "AD1", 1, "40");
        // A multi-party advance cleared in a batch.
        line({.no = "AM1", .cus = "C3", .dd = QDate(2026, 3, 3), .bb = "45", .irpId = "T", .multi = "T", .clsNo = "MC1", .amtnCls = "45"});
        // CLS_NO must equal the clsNo of AM1. The clearing is dated 26 March and the advance 3
        // March, so both the 45 received and the 45 cleared fall inside the period.
        company().exec(Sql("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO, USR_NO, CHK_MAN) VALUES ('1', 'MC1', ?, 'C3', 'S2', 'BOSS')",
                           {day(QDate(2026, 3, 26))}));
        // Fax remittances, closed and open.
        company().exec(Sql("INSERT INTO FAX_DATA (FAX_ID, FAX_DD, CUS_NO, AMTN, CHK_MAN, CLS_ID) VALUES ('FX1', ?, 'C1', 55, 'BOSS', 'T'), "
                           "('FX2', ?, 'C2', 66, NULL, NULL), ('FX3', ?, 'C1', 77, 'BOSS', NULL)",
                           {day(QDate(2026, 3, 8)), day(QDate(2026, 3, 9)), day(QDate(2026, 2, 9))}));
        // The payable side.
        item({.side = "2", .opn = "1", .no = "Q1", .cus = "V1", .bilDd = QDate(2025, 11, 1), .amtn = "700", .sal = "S2"});
        // Y1 pays 20 of it, leaving 120 - 20 = 100, while Z1 offsets the whole 90 of B2. The
        // payable side thus has a part-paid and a fully settled item for its settled switch.
        item({.side = "2", .no = "B1", .cus = "V1", .bilDd = QDate(2026, 3, 4), .amtn = "120", .sal = "S1", .dep = "D1"});
        item({.side = "2", .no = "B2", .cus = "V2", .bilDd = QDate(2026, 3, 8), .amtn = "90"});
        settle(Settlement::Receipt, "2", "Y1", "B1", "2", QDate(2026, 3, 9), "20", "V1");
        settle(Settlement::Offset, "2", "Z1", "B2", "2", QDate(2026, 3, 10), "90", "V2");
        line({.rp = "2", .no = "PA1", .cus = "V1", .dd = QDate(2026, 3, 6), .bb = "300", .irpId = "T"});
    }
    static OverviewConditions overviewMarch(int type) {
        OverviewConditions c;
        c.type = type;
        c.from = QDate(2026, 3, 1);
        c.to = QDate(2026, 3, 31);
        return c;
    }
    // Paging is switched off here, so a case that wants a page per group has to switch it on in
    // its own tune function.
    static StatementConditions statementMarch(int type) {
        StatementConditions c;
        c.type = type;
        c.pagePerGroup = false;
        c.from = QDate(2026, 3, 1);
        c.to = QDate(2026, 3, 31);
        return c;
    }
};

struct OverviewCase {
    const char* name;
    BalanceSide side;
    int type;
    // A plain function pointer, so the lambdas in the table must not capture anything. It is
    // called without a null check; cases with nothing to change pass none.
    void (*tune)(OverviewConditions&);
    bool graph = false;
};
void none(OverviewConditions&) {}

// Names must be unique, since two equal names would be compared with the same stored rows. Type 3,
// the area view, appears with the receivable side only, because the supplier overview has no
// areas.
const OverviewCase kOverviewCases[] = {
    {"aq_customer", BalanceSide::Receivable, 0, none, true},
    {"aq_customer_no_opening", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.opening = false; }, true},
    {"aq_customer_due_date", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.dateBasis = 1; }},
    {"aq_customer_per_currency", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.perCurrency = true; }},
    {"aq_customer_usd", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.currency = "USD"; }},
    {"aq_customer_no_members", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.includeSubordinates = false; }},
    {"aq_customer_range", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.partyFrom = "C2"; c.partyTo = "G1"; }},
    {"aq_department_d2", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.departments = "D2"; c.departmentMode = 0; }},
    {"aq_department_tree_d1", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.departments = "D1"; }},
    {"aq_approved", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.approval = 1; }},
    {"aq_unapproved", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.approval = 2; }},
    {"aq_settled_left_out", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.settled = false; }},
    {"aq_graph_items", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.graphValue = 1; }, true},
    {"aq_graph_both", BalanceSide::Receivable, 0, [](OverviewConditions& c) { c.graphValue = 2; }, true},
    {"aq_staff_customer", BalanceSide::Receivable, 1, none, true},
    {"aq_staff_list", BalanceSide::Receivable, 1, [](OverviewConditions& c) { c.list = "S2"; }},
    {"aq_customer_staff", BalanceSide::Receivable, 2, none, true},
    {"aq_area_customer", BalanceSide::Receivable, 3, none, true},
    {"aq_area_south", BalanceSide::Receivable, 3, [](OverviewConditions& c) { c.list = "S"; }},
    {"bq_supplier", BalanceSide::Payable, 0, none, true},
    {"bq_staff_supplier", BalanceSide::Payable, 1, none},
    {"bq_supplier_staff", BalanceSide::Payable, 2, none},
    {"bq_settled_left_out", BalanceSide::Payable, 0, [](OverviewConditions& c) { c.settled = false; }},
};

// A new report per case keeps one case's conditions out of the next. A failed run ends the loop
// through ASSERT, while differing rows are reported and the remaining cases still run.
TEST_F(AccountSwitchesTest, EveryOverviewSwitchGivesTheStoredRows) {
    for (const OverviewCase& k : kOverviewCases) {
        SCOPED_TRACE(k.name);
        OverviewReport report(ctx(), k.side);
        report.show();
        // Assigned after show() and as a whole, so whatever the report held before is replaced and
        // tune starts from the plain March conditions.
        report.conditions = overviewMarch(k.type);
        k.tune(report.conditions);
        ASSERT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done) << report.frame().lastError().toStdString();
        QStringList fields{"CUS_NO", "CUS_SNM", "SAL_NO", "SAL_NAME", "CUR_ID", "AMTN_FIRST_IRP", "AMTN_FIRST_ARP", "AMTN_IRP", "AMTN_ARP",
                           "AMTN_RCL_IRP", "AMTN_RCL_ARP", "AMTN_LAST_IRP", "AMTN_LAST_ARP"};
        // The payable table lacks the area columns, so they are asked for on the receivable side
        // alone.
        if (k.side == BalanceSide::Receivable) fields << "AREA_NO" << "AREA_NAME";
        EXPECT_TRUE(MatchesStoredRows("balances", k.name, report.frame().mainTable(), fields));
        // The graph has its own stored rows under the case name plus _graph, for example
        // aq_customer_graph.
        if (k.graph) EXPECT_TRUE(MatchesStoredRows("balances", QString(k.name) + "_graph", report.frame().graphTable()));
    }
}

struct StatementCase {
    const char* name;
    int type;
    void (*tune)(StatementConditions&);
};
void plain(StatementConditions&) {}

// The approval cases also include faxes because FX1 has a CHK_MAN and FX2 has none. The two
// faxStatus cases rest on CLS_ID instead, which is set on FX1 and null on FX2 and FX3.
const StatementCase kStatementCases[] = {
    {"as_customer", 0, plain},
    {"as_customer_pages", 0, [](StatementConditions& c) { c.pagePerGroup = true; }},
    {"as_customer_subtotals", 0, [](StatementConditions& c) { c.subtotals = true; }},
    {"as_customer_no_opening", 0, [](StatementConditions& c) { c.opening = false; }},
    {"as_customer_no_members", 0, [](StatementConditions& c) { c.includeSubordinates = false; }},
    {"as_customer_range", 0, [](StatementConditions& c) { c.partyFrom = "C2"; c.partyTo = "G1"; }},
    {"as_department_d2", 0, [](StatementConditions& c) { c.departments = "D2"; c.departmentMode = 0; }},
    {"as_department_tree_d1", 0, [](StatementConditions& c) { c.departments = "D1"; }},
    {"as_approved", 0, [](StatementConditions& c) { c.approval = 1; c.includeFax = true; }},
    {"as_unapproved", 0, [](StatementConditions& c) { c.approval = 2; c.includeFax = true; }},
    {"as_fax_all", 0, [](StatementConditions& c) { c.includeFax = true; }},
    {"as_fax_closed", 0, [](StatementConditions& c) { c.includeFax = true; c.faxStatus = 1; }},
    {"as_fax_open", 0, [](StatementConditions& c) { c.includeFax = true; c.faxStatus = 2; }},
    {"as_date", 1, [](StatementConditions& c) { c.subtotals = true; }},
    {"as_date_pages", 1, [](StatementConditions& c) { c.pagePerGroup = true; }},
    {"as_salesman", 2, plain},
    {"as_salesman_list", 2, [](StatementConditions& c) { c.list = "S2"; c.includeFax = true; }},
    {"as_salesman_pages", 2, [](StatementConditions& c) { c.pagePerGroup = true; }},
};

TEST_F(AccountSwitchesTest, EveryStatementSwitchGivesTheStoredRows) {
    for (const StatementCase& k : kStatementCases) {
        SCOPED_TRACE(k.name);
        StatementReport report(ctx());
        report.show();
        report.conditions = statementMarch(k.type);
        k.tune(report.conditions);
        ASSERT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done) << report.frame().lastError().toStdString();
        const QStringList fields{"CUS_UP", "CUS_SNM", "BIL_DD", "CUS_DW", "CUS_DW_SNM", "BIL_NO", "Bil_NAME", "CUR_ID", "Exc_Rto",
                                 "AMTN", "AMT", "Amtn_Rcv", "Amt_Rcv", "Amtn_No", "Amt_No", "INV_NO", "DEP", "SAL_NO", "SAL_NAME",
                                 "AMTN_FAX", "IRP_ID", "AMTN_IRP_C", "Bil_ID", "GROUP"};
        EXPECT_TRUE(MatchesStoredRows("balances", k.name, report.frame().mainTable(), fields));
        // Read from the tuned conditions, so a new case with paging on needs stored rows under its
        // name plus _heads without any flag in the table.
        if (report.conditions.pagePerGroup)
            EXPECT_TRUE(MatchesStoredRows("balances", QString(k.name) + "_heads", report.frame().groupHeadTable()));
    }
}

// A run that shows its first rows reads only the groups up to the bill after them: what it shows
// is the start of the whole result, and the whole result (with its group heads) is read after it.
TEST_F(AccountSwitchesTest, StatementFirstRowsAreTheStartOfTheWholeResult) {
    // Flattens a table to one text per row with all its fields, so two results compare by content
    // and order, and a difference prints readably.
    const auto rows = [](MMemTable& t) {
        QStringList out;
        for (int r = 0; r < t.recordCount(); ++r) {
            QStringList v;
            for (int f = 0; f < int(t.fieldDefs().size()); ++f) v << t.rowValue(r, f).toString();
            out << v.join('|');
        }
        return out;
    };
    for (const StatementCase& k : kStatementCases) {
        StatementConditions c = statementMarch(k.type);
        k.tune(c);
        StatementReport all(ctx());
        // Zero gives the reference run without a row limit. The limit belongs to the frame and has
        // to be set before runReport.
        all.frame().FirstRows = 0;
        all.show();
        all.conditions = c;
        ASSERT_EQ(all.frame().runReport(), TFunctionButtons::RunResult::Done) << all.frame().lastError().toStdString();
        const QStringList whole = rows(all.frame().mainTable()), wholeHeads = rows(all.frame().groupHeadTable());
        // With 18 cases this makes 72 runs: one full and three limited per case. The small limits
        // make the cut fall near the first bills and groups.
        for (int first : {1, 2, 3}) {
            SCOPED_TRACE(std::string(k.name) + " first " + std::to_string(first));
            StatementReport report(ctx());
            report.frame().FirstRows = first;
            report.show();
            report.conditions = c;
            ASSERT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done) << report.frame().lastError().toStdString();
            const QStringList shown = rows(report.frame().mainTable());
            // The number shown may exceed the limit, as reading goes on to a bill boundary, so the
            // comparison takes its length from shown and not from first.
            EXPECT_EQ(shown, whole.mid(0, shown.size()));
            // When the report says nothing is left, the rows shown must already be the complete
            // result, not just a matching start.
            if (!report.frame().hasMoreRows()) EXPECT_EQ(shown, whole);
            // Replaces the partial result in the same tables, so they are read again below. The
            // group heads are compared only from here on, because a partial run need not have them
            // complete.
            ASSERT_TRUE(report.frame().completeResult());
            EXPECT_EQ(rows(report.frame().mainTable()), whole);
            EXPECT_EQ(rows(report.frame().groupHeadTable()), wholeHeads);
        }
    }
}

}  // namespace
