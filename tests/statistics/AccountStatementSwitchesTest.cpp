// The switches of the customer and supplier account movements, case by case over one book:
// each type, a page per party, subtotals, subordinates, the currency, the approval filter, the
// departments and the panel's range and code lists. The rows of each case (subtotals and the
// total included) are the stored ones on both engines.
#include <gtest/gtest.h>

#include "SwitchBook.h"
#include "statistics/AccountStatement.h"

using namespace qen;
using namespace qen::test;

namespace {

// One case of the table below. The name serves twice: it labels a failure through SCOPED_TRACE and
// it is the key under which matchesBook finds the stored rows, so renaming a case cuts it off from
// them.
struct MovementsCase {
    const char* name;
    AccountStatementReport::Side side;
    int type;
    // Runs after the type and the period are set, so a case lists just the switches it changes.
    // Left empty, the report keeps the conditions it starts with, and the loop must test for that
    // because calling an empty std::function throws.
    std::function<void(AccountStatementConditions&)> set = {};
};

class AccountStatementSwitchesTest : public SwitchBookTest {};

// The columns compared on both sides; the receivable cases add the two area columns to a copy of
// this list.
const QStringList kFields{"SAL_NO", "SALM",    "CUS_UP", "CUS_SNM", "CUS_DW",  "CUS_DW_SNM", "BIL_DD", "TYPE",    "BIL_ID",
                          "BIL_NO", "AMTN",    "AMTN_RCV", "AMTN_SUM", "TAX", "PRD_NO",     "QTY",    "UP",      "CUR_ID",
                          "EXC_RTO", "AMT",    "AMT_RCV", "AMT_SUM", "GROUP"};

}  // namespace

TEST_F(AccountStatementSwitchesTest, EverySwitchGivesItsStoredRows) {
    seedBook();
    const auto R = AccountStatementReport::Side::Receivable, P = AccountStatementReport::Side::Payable;
    // Three cases leave pagePerGroup alone: aj_t0, aj_t2 and aj_t2_salesman. The others turn it
    // off beside the switch they are about.
    const MovementsCase cases[] = {
        {"aj_t0", R, 0},
        {"aj_t0_no_pages", R, 0, [](auto& c) { c.pagePerGroup = false; }},
        {"aj_t0_no_pages_no_subtotals", R, 0, [](auto& c) { c.pagePerGroup = false, c.subtotals = false; }},
        {"aj_t0_no_subordinates", R, 0, [](auto& c) { c.pagePerGroup = false, c.includeSubordinates = false; }},
        {"aj_t0_currency_usd", R, 0, [](auto& c) { c.pagePerGroup = false, c.currency = "USD"; }},
        {"aj_t0_approved", R, 0, [](auto& c) { c.pagePerGroup = false, c.approval = 1; }},
        {"aj_t0_unapproved", R, 0, [](auto& c) { c.pagePerGroup = false, c.approval = 2; }},
        {"aj_t0_listed_department", R, 0, [](auto& c) { c.pagePerGroup = false, c.departments = "D2", c.departmentMode = 0; }},
        {"aj_t0_range", R, 0, [](auto& c) { c.pagePerGroup = false, c.customerFrom = "C3", c.customerTo = "C5"; }},
        {"aj_t1", R, 1, [](auto& c) { c.pagePerGroup = false; }},
        {"aj_t2", R, 2},
        {"aj_t2_salesman", R, 2, [](auto& c) { c.codes = "E1"; }},
        {"aj_t3", R, 3, [](auto& c) { c.pagePerGroup = false; }},
        {"aj_t3_area_and_range", R, 3, [](auto& c) { c.pagePerGroup = false, c.codes = "N", c.customerFrom = "C1", c.customerTo = "C2"; }},
        {"bj_t0", P, 0, [](auto& c) { c.pagePerGroup = false; }},
        {"bj_t0_unapproved_no_subordinates", P, 0, [](auto& c) { c.pagePerGroup = false, c.approval = 2, c.includeSubordinates = false; }},
        {"bj_t1", P, 1, [](auto& c) { c.pagePerGroup = false; }},
        {"bj_t2", P, 2, [](auto& c) { c.pagePerGroup = false; }},
    };
    // A new report for each case keeps a switch set by one case from reaching the next.
    for (const MovementsCase& k : cases) {
        SCOPED_TRACE(k.name);
        AccountStatementReport report(ctx(), k.side);
        report.show();
        report.conditions.type = k.type;
        report.conditions.periodFrom = QStringLiteral("2026/11/01");
        report.conditions.periodTo = QStringLiteral("2026/11/30");
        if (k.set) k.set(report.conditions);
        // Zero asks for the whole result in one run; a first part alone would not match the stored
        // rows.
        report.frame().FirstRows = 0;
        ASSERT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done) << report.frame().lastError().toStdString();
        QStringList fields = kFields;
        if (k.side == R) fields << "AREA_NO" << "AREA_NAME";
        EXPECT_TRUE(matchesBook(QString::fromLatin1(k.name), report.frame().mainTable(), fields));
        // Holds for aj_t0 alone: aj_t2 has no switches either, but its type is 2.
        if (k.set == nullptr && k.type == 0) EXPECT_TRUE(matchesBook("aj_t0_page_heads", report.frame().groupHeadTable()));
    }
}
