// Two desks transferring between the same two companies at once, the other desk in a second
// process: both preview the same numbers, each takes its own at the execute, and both transfers
// stand in both companies.
#include "DeskProcess.h"
#include "GroupFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

class GroupDesksTest : public GroupTest {};

QString numbers(const GroupTransfer& t) { return t.written().no[GroupTransfer::Out] + u' ' + t.written().no[GroupTransfer::In]; }

// The child's desk in company 01 for the user the parent names, made the current company.
std::unique_ptr<CompanyContext> OpenChildDesk(const DeskChildSetup& setup) {
    TCompanyRecord record;
    record.UserName = setup.plan;
    record.CompNo = QStringLiteral("01");
    auto ctx = OpenDesk(setup.company, record, QStringLiteral("_child"));
    CompanyContext::setCurrent(ctx.get());
    return ctx;
}

}  // namespace

TEST_F(GroupDesksTest, TwoProcessesEachTakeTheirOwnNumbers) {
    fill(gt(), "100");
    gt().previewNumbers();
    const auto previewed = gt().previewed;
    const QString result = RunDeskChild(company(), "GroupDeskChild.TransfersWhenTold", ctx().record.UserName, [&] {
        EXPECT_TRUE(run(gt())) << prompts_.shown.join(" / ").toStdString();
    });
    ASSERT_TRUE(result.startsWith("written ")) << result.toStdString();
    const QStringList theirs = result.mid(8).split(u' ');
    ASSERT_EQ(theirs.size(), 2);
    EXPECT_EQ(gt().written().no, previewed);
    EXPECT_NE(theirs[0], gt().written().no[kOut]);
    EXPECT_NE(theirs[1], gt().written().no[kIn]);
    EXPECT_EQ(rows(company().orv(), Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'B1'")), QStringList{"-140.00"});
    EXPECT_EQ(rows(bctx().orvData(), Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'G1'")), QStringList{"140.00"});
    EXPECT_EQ(rows(bctx().orvData(), Sql("SELECT COUNT(*) FROM BAC_GRP")), QStringList{"2"});
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(GroupDeskChild, TransfersWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of TwoProcessesEachTakeTheirOwnNumbers";
    ScriptedPrompter messages;
    QString out;
    {
        auto ctx = OpenChildDesk(*setup);
        {
            GroupTransfer t(*ctx);
            GroupTest::fill(t, "40");
            t.previewNumbers();
            const bool checked = t.checkUsers("ADMIN", "pa", "BUSR", "pb") == 0;
            DeskChildReady(*ctx);
            out = checked && t.execute() ? QStringLiteral("written ") + numbers(t)
                                         : QStringLiteral("refused ") + messages.shown.join(QStringLiteral(" / "));
        }
        CompanyContext::setCurrent(nullptr);
    }
    PrintDeskResult(out);
}

// A desk whose process ends between the two companies' commits leaves the second company's half
// alone; the next transfer between the two finds it and undoes it.
TEST_F(GroupDesksTest, AHalfLeftByADeskThatEndedIsFoundAndUndone) {
    const QString result = RunDeskChild(company(), "GroupDeskChild.EndsBetweenTheCommits", ctx().record.UserName, [] {});
    EXPECT_EQ(result, "ending");
    EXPECT_TRUE(book(company().orv()).isEmpty());
    ASSERT_FALSE(book(bctx().orvData()).isEmpty());
    fill(gt(), "1");
    ASSERT_TRUE(gt().findUnpaired());
    ASSERT_EQ(gt().checkUsers("ADMIN", "pa", "BUSR", "pb"), 0);
    ASSERT_TRUE(gt().undo()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_TRUE(book(bctx().orvData()).isEmpty());
    EXPECT_TRUE(book(company().orv()).isEmpty());
}

// The other process of the test above: it ends when the second company has committed.
TEST(GroupDeskChild, EndsBetweenTheCommits) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of AHalfLeftByADeskThatEndedIsFoundAndUndone";
    ScriptedPrompter messages;
    auto ctx = OpenChildDesk(*setup);
    GroupTransfer t(*ctx);
    GroupTest::fill(t, "40");
    const bool checked = t.checkUsers("ADMIN", "pa", "BUSR", "pb") == 0;
    DeskChildReady(*ctx);
    t.beforeFirstCommit = [] {
        PrintDeskResult(QStringLiteral("ending"));
        std::_Exit(0);
    };
    const bool written = checked && t.execute();
    CompanyContext::setCurrent(nullptr);
    PrintDeskResult(written ? QStringLiteral("written") : QStringLiteral("refused ") + messages.shown.join(QStringLiteral(" / ")));
}
