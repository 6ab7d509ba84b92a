// Two desks saving opening receivable bills at once, on two connections (threads) or in two
// processes: the second desk waits for the first and takes out of the receivable totals and the
// items what the first left; two new bills get their own numbers and items.
#include "ExpenseDesks.h"
#include "OpeningBillFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// What a desk does before it saves: "edit:<no>[:<amount>]" sets the stored bill's line to the
// amount (80), "delete:<no>" shows the bill, "new" types a new bill of one line of 25.
void PrepareOpeningDesk(ExpenseBill& b, const QString& plan) {
    if (plan.startsWith(u"edit:") || plan.startsWith(u"delete:")) {
        if (!b.showBill(plan.section(u':', 1, 1))) throw DbError("no bill");
        if (plan.startsWith(u"delete:")) return;
        b.editHead();
        b.lines().edit();
        const QString amt = plan.section(u':', 2);
        b.lines().setValue("AMT", Decimal::fromString(amt.isEmpty() ? QStringLiteral("80") : amt).toVariant());
        b.lines().post();
        return;
    }
    b.newBill();
    b.head().setValue("EP_DD", QDateTime(kBillDate, QTime(0, 0)));
    b.leaveDate();
    b.appendLine();
    b.lines().setValue("IDX_NO", "R1");
    b.lines().setValue("CUS_NO", "K1");
    b.lines().setValue("AMT", D("25").toVariant());
    b.lines().post();
}

ExpenseDesk::MakeData openingData() {
    return [](CompanyContext& c) -> std::unique_ptr<TQENEXPDATA> { return std::make_unique<TQENADDATA>(c); };
}

}  // namespace

class OpeningDesksTest : public OpeningBillTest {
protected:
    std::array<bool, 2> saveAtOnce(const QString& first, const QString& second, bool secondRemoves = false) {
        const TCompanyRecord record = ctx().record;
        LoadFormResourceStr(ctx(), "QENEXR", 10000);
        DeskPrompter messages;
        setPrompter(&messages);
        std::array<std::string, 2> errors;
        const auto results = SaveOnTwoDesks(
            company(), record, openingData(), "ER", [first](ExpenseBill& b) { PrepareOpeningDesk(b, first); },
            [second](ExpenseBill& b) { PrepareOpeningDesk(b, second); }, secondRemoves, errors);
        setPrompter(&prompts_);
        for (int d = 0; d < 2; ++d) EXPECT_EQ(errors[d], "") << "desk " << d;
        return results;
    }
    // A stored opening receivable bill of one line of 100.
    QString storedBill() {
        start(ad());
        line(ad(), "R1", "K1", "1", "100");
        EXPECT_EQ(saveOrWhy(ad()), "");
        return number(ad());
    }
    // The receivable totals and the items equal what the stored lines say.
    void postingsFollowTheLines() {
        const Decimal lines = amount(Sql("SELECT SUM(AMTN_NET + TAX) FROM TF_EXP"));
        EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_ARP) FROM SARP WHERE ARP_ID = '1'")), lines);
        EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM MF_ARP WHERE OPN_ID = '1'")), lines);
        EXPECT_EQ(count("MF_ARP"), count("TF_EXP"));
    }
};

TEST_F(OpeningDesksTest, TwoEditsOrAnEditAndADeleteOfOneBillTakeOutWhatTheOtherLeft) {
    const QString no = storedBill();
    const auto both = saveAtOnce("edit:" + no + ":150", "edit:" + no);
    EXPECT_TRUE(both[0]);
    EXPECT_TRUE(both[1]);
    EXPECT_EQ(amount(Sql("SELECT AMTN_NET FROM TF_EXP WHERE EP_NO = ?", {no})), D("80"));
    postingsFollowTheLines();
    const auto removed = saveAtOnce("edit:" + no + ":150", "delete:" + no, true);
    EXPECT_TRUE(removed[0]);
    EXPECT_TRUE(removed[1]);
    for (const char* t : {"MF_EXP", "TF_EXP", "MF_ARP"}) EXPECT_EQ(count(t), 0) << t;
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_ARP) FROM SARP")), D("0"));
}

TEST_F(OpeningDesksTest, TwoNewBillsAtOnceGetTheirOwnNumbersAndItems) {
    const auto results = saveAtOnce("new", "new");
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(count("MF_EXP"), 2);
    EXPECT_EQ(count("MF_ARP"), 2);
    postingsFollowTheLines();
}

TEST_F(OpeningDesksTest, TwoProcessesEditingOneBillTakeOutWhatTheOtherLeft) {
    const QString no = storedBill();
    PrepareOpeningDesk(ad(), "edit:" + no);
    ad().lines().edit();
    ad().lines().setValue("AMT", D("150").toVariant());
    ad().lines().post();
    const QString result = RunDeskChild(company(), "OpeningDeskChild.SavesWhenTold", "edit:" + no,
                                        [&] { EXPECT_EQ(saveOrWhy(ad()), ""); });
    EXPECT_EQ(result, "saved");
    EXPECT_EQ(amount(Sql("SELECT AMTN_NET FROM TF_EXP WHERE EP_NO = ?", {no})), D("80"));
    postingsFollowTheLines();
}

TEST_F(OpeningDesksTest, TwoProcessesSavingNewBillsGetTheirOwnNumbersAndItems) {
    PrepareOpeningDesk(ad(), "new");
    const QString result = RunDeskChild(company(), "OpeningDeskChild.SavesWhenTold", "new",
                                        [&] { EXPECT_EQ(saveOrWhy(ad()), ""); });
    EXPECT_EQ(result, "saved");
    EXPECT_EQ(count("MF_EXP"), 2);
    EXPECT_EQ(count("MF_ARP"), 2);
    postingsFollowTheLines();
}

// The child process of the tests above; skipped when the test program runs by itself.
TEST(OpeningDeskChild, SavesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of OpeningDesksTest";
    TCompanyRecord record;
    record.UserName = QStringLiteral("ADMIN");
    record.CompNo = QStringLiteral("01");
    const QString out = SaveAsChildDesk(*setup, record, openingData(), "ER", PrepareOpeningDesk);
    PrintDeskResult(out);
}
