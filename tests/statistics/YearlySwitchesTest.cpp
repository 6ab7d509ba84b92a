// The switches of the yearly receivable statistics, case by case over one book: each type, the
// months, the currency, the approval filter and the panel's range and code lists. The rows of
// each case are the stored ones on both engines.
#include <gtest/gtest.h>

#include "SwitchBook.h"
#include "statistics/YearlyStatistics.h"

using namespace qen;
using namespace qen::test;

namespace {

struct YearlyCase {
    const char* name;
    int type;
    const char *from, *to;
    std::function<void(YearlyConditions&)> set = {};
};

class YearlySwitchesTest : public SwitchBookTest {};

}  // namespace

TEST_F(YearlySwitchesTest, EverySwitchGivesItsStoredRows) {
    seedBook();
    const YearlyCase cases[] = {
        {"bk_t0", 0, "1", "12"},
        {"bk_t0_march_to_may", 0, "3", "5"},
        {"bk_t0_november", 0, "11", "11"},
        {"bk_t0_currency_usd", 0, "1", "12", [](auto& c) { c.currency = "USD"; }},
        {"bk_t0_approved", 0, "10", "12", [](auto& c) { c.approval = 1; }},
        {"bk_t0_unapproved", 0, "10", "12", [](auto& c) { c.approval = 2; }},
        {"bk_t0_range", 0, "1", "12", [](auto& c) { c.customerFrom = "C3", c.customerTo = "C5"; }},
        {"bk_t1", 1, "1", "12"},
        {"bk_t1_salesman", 1, "1", "12", [](auto& c) { c.codes = "E2;IsNull"; }},
        {"bk_t2", 2, "1", "12"},
        {"bk_t2_department", 2, "1", "12", [](auto& c) { c.codes = "D1"; }},
        {"bk_t3", 3, "1", "12"},
        {"bk_t3_area", 3, "1", "12", [](auto& c) { c.codes = "S"; }},
    };
    for (const YearlyCase& k : cases) {
        SCOPED_TRACE(k.name);
        YearlyStatisticsReport report(ctx());
        report.conditions.type = k.type;
        report.conditions.year = QStringLiteral("2026");
        report.conditions.monthFrom = QString::fromLatin1(k.from);
        report.conditions.monthTo = QString::fromLatin1(k.to);
        if (k.set) k.set(report.conditions);
        report.show();
        ASSERT_EQ(report.frame().runReport(), TFunctionButtons::RunResult::Done) << report.frame().lastError().toStdString();
        EXPECT_TRUE(matchesBook(QString::fromLatin1(k.name), report.frame().mainTable()));
    }
}
