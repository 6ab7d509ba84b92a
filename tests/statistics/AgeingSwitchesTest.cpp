// The switches of the ageing's condition dialog, case by case over one book: both types, the
// aged side, the number and lengths of the intervals, subordinates, the currency, the cut-off
// date, the departments and the panel's range and salesmen. The rows of each case are the
// stored ones on both engines.
#include <gtest/gtest.h>

#include "SwitchBook.h"
#include "statistics/Ageing.h"

using namespace qen;
using namespace qen::test;

namespace {

struct AgeingCase {
    const char* name;
    AgeingReport::Side side;
    int type;
    std::function<void(AgeingConditions&)> set = {};
};

class AgeingSwitchesTest : public SwitchBookTest {};

}  // namespace

TEST_F(AgeingSwitchesTest, EverySwitchGivesItsStoredRows) {
    seedBook();
    const auto R = AgeingReport::Side::Receivable, P = AgeingReport::Side::Payable;
    const AgeingCase cases[] = {
        {"ai_t0", R, 0},
        {"ai_t0_overdue", R, 0, [](auto& c) { c.overdue = 1; }},
        {"ai_t0_two_intervals", R, 0, [](auto& c) { c.count = 2, c.days = "15;60"; }},
        {"ai_t0_no_subordinates", R, 0, [](auto& c) { c.includeSubordinates = false; }},
        {"ai_t0_currency_usd", R, 0, [](auto& c) { c.currency = "USD"; }},
        {"ai_t0_cut_off", R, 0, [](auto& c) { c.cutOff = "2026/11/15"; }},
        {"ai_t0_listed_department", R, 0, [](auto& c) { c.departments = "D2", c.departmentMode = 0; }},
        {"ai_t0_department_tree", R, 0, [](auto& c) { c.departments = "D1"; }},
        {"ai_t0_range", R, 0, [](auto& c) { c.customerFrom = c.customerTo = "C1"; }},
        {"ai_t1", R, 1},
        {"ai_t1_salesman_overdue", R, 1, [](auto& c) { c.salesmen = "E2", c.overdue = 1; }},
        {"bi_t0", P, 0},
        {"bi_t0_overdue_cut_off", P, 0, [](auto& c) { c.overdue = 1, c.cutOff = "2026/11/15"; }},
        {"bi_t1", P, 1},
    };
    for (const AgeingCase& k : cases) {
        SCOPED_TRACE(k.name);
        AgeingReport report(ctx(), k.side);
        report.conditions.type = k.type;
        report.conditions.baseDate = QDate(2026, 11, 30);
        if (k.set) k.set(report.conditions);
        report.show();
        ASSERT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done) << report.frame().lastError().toStdString();
        EXPECT_TRUE(matchesBook(QString::fromLatin1(k.name), report.frame().mainTable()));
    }
}
