// Two desks changing one fax remittance advice in two processes: the other desk is this test
// program run again, holding the copy it read before this desk saved.
#include "DeskProcess.h"
#include "FaxFixture.h"

using namespace qen;
using namespace qen::test;

// The second save takes back what the first one posted, not what its own copy says: the
// balance ends at the last amount saved, in the month it was moved to.
TEST_F(FaxTest, TwoProcessesChangingOneAdviceLeaveTheLastAmountInTheBalance) {
    const QString no = enter("K1", "500");
    const QString result = RunDeskChild(
        company(), "FaxDeskChild.ChangesTheAdviceWhenTold", ctx().record.UserName + u'|' + ctx().record.CompNo + u'|' + no,
        [&] {
            ASSERT_TRUE(fax().table.locate("FAX_ID", {no}));
            fax().table.setValue("AMTN", D("700").toVariant());
            EXPECT_TRUE(saveOrWhy().isEmpty());
        });
    EXPECT_EQ(result, "saved");
    EXPECT_EQ(advised(), QStringList{"K1 2026/5  800"});
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM FAX_DATA WHERE FAX_ID = ?", {no})), D("800"));
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(FaxDeskChild, ChangesTheAdviceWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of TwoProcessesChangingOneAdviceLeaveTheLastAmountInTheBalance";
    const QStringList plan = setup->plan.split(u'|');
    ASSERT_EQ(plan.size(), 3);
    ScriptedPrompter messages;
    TCompanyRecord record;
    record.UserName = plan[0];
    record.CompNo = plan[1];
    RunChildDesk(*setup, record, [&](CompanyContext& c) {
        FaxAdvices advices(c);
        advices.open();
        if (!advices.table.locate("FAX_ID", {plan[2]})) return QStringLiteral("no advice");
        advices.table.setValue("AMTN", D("800").toVariant());
        advices.table.setValue("FAX_DD", QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
        if (!DeskChildReady(c)) return QStringLiteral("no go");
        return advices.save() ? QStringLiteral("saved") : QStringLiteral("refused %1").arg(advices.lastTag());
    });
}
