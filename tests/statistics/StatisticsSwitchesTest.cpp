// The switches of the receivable and payable statistics' condition dialog, case by case over one
// book: each view, subordinates on and off, per-currency rows and the currency filter, the
// approval filter, the opening part, the date basis, zero balances, settled items, the
// department splits and modes, and the ranges and lists of the panel. The rows of each case are
// the stored ones on both engines.
#include <gtest/gtest.h>

#include "SwitchBook.h"
#include "statistics/Statistics.h"

using namespace qen;
using namespace qen::test;

namespace {

// One run of the report. The name labels the failure trace and is also the key to the stored rows,
// so renaming a case parts it from its expected result.
struct StatisticsCase {
    const char* name;
    StatisticsSide side;
    int view;
    // Left empty, the case runs with the default conditions of its view.
    std::function<void(StatisticsConditions&)> set = {};
};

class StatisticsSwitchesTest : public SwitchBookTest {
protected:
    // Seeds the book once and then builds a new report for each case, so a switch set by one case
    // cannot leak into the next. The cases read the same book, so their order does not matter to
    // the expected rows.
    void runCases(std::initializer_list<StatisticsCase> cases) {
        seedBook();
        for (const StatisticsCase& k : cases) {
            SCOPED_TRACE(k.name);
            StatisticsReport report(ctx(), k.side);
            report.conditions.view = k.view;
            report.conditions.periodFrom = QStringLiteral("2026/11/01");
            report.conditions.periodTo = QStringLiteral("2026/11/30");
            // Runs after the view and the period are set, so a case could override them too, and
            // before show, as the other conditions do.
            if (k.set) k.set(report.conditions);
            report.show();
            // A run that does not finish ends this method and skips the remaining cases. Differing
            // rows, checked on the next line, are reported and the loop goes on.
            ASSERT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done) << report.frame().lastError().toStdString();
            EXPECT_TRUE(matchesBook(QString::fromLatin1(k.name), report.frame().mainTable()));
        }
    }
};

}  // namespace

// Mostly one condition is changed per case, so a difference points at a single switch. The listed
// departments set mode 0 while the tree case leaves the mode at its default, which covers both
// ways of reading the department field. View 3 is narrowed by a category range, and view 4 by
// areas, alone and together with a customer range.
TEST_F(StatisticsSwitchesTest, EveryReceivableSwitchGivesItsStoredRows) {
    const auto R = StatisticsSide::Receivable;
    runCases({
        {"ah_v0", R, 0},
        {"ah_v0_no_subordinates", R, 0, [](auto& c) { c.includeSubordinates = false; }},
        {"ah_v0_per_currency", R, 0, [](auto& c) { c.perCurrency = true; }},
        {"ah_v0_currency_usd", R, 0, [](auto& c) { c.currency = "USD"; }},
        {"ah_v0_approved", R, 0, [](auto& c) { c.approval = 1; }},
        {"ah_v0_unapproved", R, 0, [](auto& c) { c.approval = 2; }},
        {"ah_v0_no_opening", R, 0, [](auto& c) { c.includeOpening = false; }},
        {"ah_v0_due_date", R, 0, [](auto& c) { c.dateBasis = 1; }},
        {"ah_v0_no_zero_balances", R, 0, [](auto& c) { c.listZero = false; }},
        {"ah_v0_no_settled", R, 0, [](auto& c) { c.listSettled = false; }},
        {"ah_v0_by_department", R, 0, [](auto& c) { c.departmentSplit = 1; }},
        {"ah_v0_and_department", R, 0, [](auto& c) { c.departmentSplit = 2; }},
        {"ah_v0_listed_departments", R, 0, [](auto& c) { c.departments = "D1;D2", c.departmentMode = 0; }},
        {"ah_v0_department_tree", R, 0, [](auto& c) { c.departments = "D1"; }},
        {"ah_v0_range", R, 0, [](auto& c) { c.rangeFrom = "C3", c.rangeTo = "C5"; }},
        {"ah_v1", R, 1},
        {"ah_v1_salesman", R, 1, [](auto& c) { c.salesmen = "E2"; }},
        {"ah_v1_per_currency", R, 1, [](auto& c) { c.perCurrency = true; }},
        {"ah_v2", R, 2},
        {"ah_v2_no_subordinates", R, 2, [](auto& c) { c.includeSubordinates = false; }},
        {"ah_v3", R, 3},
        {"ah_v3_range", R, 3, [](auto& c) { c.categoryFrom = c.categoryTo = "M1"; }},
        {"ah_v3_per_currency", R, 3, [](auto& c) { c.perCurrency = true; }},
        {"ah_v4", R, 4},
        {"ah_v4_area", R, 4, [](auto& c) { c.areas = "S"; }},
        {"ah_v4_area_and_range", R, 4, [](auto& c) { c.areas = "N", c.rangeFrom = "C1", c.rangeTo = "C2"; }},
        {"ah_v4_by_department", R, 4, [](auto& c) { c.departmentSplit = 1; }},
    });
}

// View 3 is the one narrowed by areas on this side, where the receivable side uses view 4. Some
// cases set two or three conditions at once, such as no opening part by due date, so a failure
// there has to be narrowed down by hand.
TEST_F(StatisticsSwitchesTest, EveryPayableSwitchGivesItsStoredRows) {
    const auto P = StatisticsSide::Payable;
    runCases({
        {"bh_v0", P, 0},
        {"bh_v0_no_subordinates", P, 0, [](auto& c) { c.includeSubordinates = false; }},
        {"bh_v0_per_currency", P, 0, [](auto& c) { c.perCurrency = true; }},
        {"bh_v0_currency_usd", P, 0, [](auto& c) { c.currency = "USD"; }},
        {"bh_v0_unapproved", P, 0, [](auto& c) { c.approval = 2; }},
        {"bh_v0_no_opening_due_date", P, 0, [](auto& c) { c.includeOpening = false, c.dateBasis = 1; }},
        {"bh_v0_no_settled_no_zero", P, 0, [](auto& c) { c.listSettled = false, c.listZero = false; }},
        {"bh_v0_and_department", P, 0, [](auto& c) { c.departmentSplit = 2, c.departments = "D2", c.departmentMode = 0; }},
        {"bh_v1", P, 1},
        {"bh_v2_per_currency", P, 2, [](auto& c) { c.perCurrency = true; }},
        {"bh_v3", P, 3},
        {"bh_v3_area", P, 3, [](auto& c) { c.areas = "S"; }},
    });
}
