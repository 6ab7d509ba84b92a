// Expense claims taken into a withdrawal: which claims and lines are offered, the lines they
// become, the paid amounts and closing of the claims as the document is saved, changed and deleted.
#include "BankFixture.h"
#include "bank/ClaimImport.h"
#include "bank/ClaimPayments.h"

using namespace qen;
using namespace qen::test;

namespace {

class ClaimImportTest : public BankTest {
protected:
    // Takes every unpaid line of the claims into the document.
    bool take(const QStringList& claims) {
        ClaimImport pick(dca());
        if (!pick.fill(claims)) return false;
        if (!pick.confirm()) return false;
        pick.apply();
        return true;
    }
    QStringList docLines() {
        QStringList out;
        DataSet& l = dca().lines();
        for (int r = 0; r < l.recordCount(); ++r) {
            const auto v = [&](const char* f) { return l.rowValue(r, l.fieldIndex(f)).toString().trimmed(); };
            out << QStringList{v("ADD_ID"), v("BX_NO"), v("BX_ITM"), v("ACC_NO"), v("RCV_MAN"), v("DEP"), v("IMPORTED"),
                               Decimal::fromVariant(l.rowValue(r, l.fieldIndex("AMTN"))).toString()}
                       .join(' ');
        }
        return out;
    }
};

}  // namespace

// Approved at 180 of a claimed 200: 180 is imported, paid on save and the claim closes; the
// delete gives the payment back and opens it again.
TEST_F(ClaimImportTest, AnApprovedAmountBelowTheClaimedOneIsPaidAndClosesTheClaim) {
    addClaim("BX1", {{"200", "180"}});
    start(dca(), "C1");
    EXPECT_EQ(offeredClaims(), QStringList{"BX1"});
    ASSERT_TRUE(take({"BX1"}));
    EXPECT_EQ(docLines(), QStringList{"- BX1 1 6602 E1 D1 T 180"});
    EXPECT_EQ(dca().head().asString("BX_NO"), "BX1");
    EXPECT_TRUE(dca().cellReadOnly(0, "AMTN")) << "an imported line keeps its amounts";
    EXPECT_FALSE(dca().cellReadOnly(0, "REM"));
    ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(paid("BX1", 1), D("180"));
    EXPECT_EQ(closed("BX1"), "T");
    EXPECT_EQ(totals("C1"), QStringList{"D1 2026-3 F -180"});
    // Saved unchanged: paid once, still closed.
    ASSERT_TRUE(dca().showDocument(no(dca())));
    dca().editHead();
    dca().head().setValue("REM", "again");
    ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(paid("BX1", 1), D("180"));
    EXPECT_EQ(closed("BX1"), "T");
    ASSERT_TRUE(dca().remove());
    EXPECT_EQ(paid("BX1", 1), D("0"));
    EXPECT_EQ(closed("BX1"), "F");
}

TEST_F(ClaimImportTest, OnlyUnpaidLinesAreListedAndAPartPaymentLeavesTheClaimOpen) {
    addClaim("BX1", {{"300", "300"}, {"200", "200"}, {"50", "50"}});
    company().exec(Sql("UPDATE TF_BX SET BX_AMT = 300 WHERE BX_NO = 'BX1' AND BX_ITM = 1"));
    start(dca(), "C1");
    ClaimImport pick(dca());
    ASSERT_TRUE(pick.fill({"BX1"}));
    ASSERT_EQ(pick.list().recordCount(), 2);
    EXPECT_EQ(pick.list().asInteger("BX_ITM"), 2);
    pick.tickAll(false);
    EXPECT_FALSE(pick.confirm());
    EXPECT_EQ(prompts_.shown.last(), LoadFormResourceStr(ctx(), "INVAD", 16035));
    pick.toggle(0);
    ASSERT_TRUE(pick.confirm());
    pick.apply();
    ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(paid("BX1", 2), D("200"));
    EXPECT_EQ(paid("BX1", 3), D("0"));
    EXPECT_EQ(closed("BX1"), "F") << "line 3 is not paid yet";
}

// Two claims in one pick give three lines and "BX3-2"; neither claim is offered to another
// document afterwards, the document's own still is; a claim in another currency stops the pick.
TEST_F(ClaimImportTest, SeveralClaimsAreTakenOnceAndInOneCurrency) {
    addClaim("BX2", {{"40", "30"}, {"60", "60"}});
    addClaim("BX3", {{"25", "25"}});
    addClaim("BX4", {{"10", "10"}}, "USD", "7");
    start(dca(), "C1");
    EXPECT_EQ(offeredClaims(), (QStringList{"BX2", "BX3"})) << "the dollar claim is not offered to a local account";
    EXPECT_FALSE(take({"BX2", "BX4"}));
    EXPECT_EQ(prompts_.shown.last(), LoadFormResourceStr(ctx(), "QENDCA", 19010));
    EXPECT_TRUE(dca().lines().isEmpty()) << "the import stopped";
    line(dca(), "+", "5");
    ASSERT_TRUE(take({"BX2", "BX3"}));
    EXPECT_EQ(docLines().size(), 3) << "the earlier line is replaced";
    EXPECT_EQ(dca().head().asString("BX_NO"), "BX3-2");
    ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(closed("BX2"), "T");
    EXPECT_EQ(closed("BX3"), "T");
    // BX2 reopened by hand stays taken by the document.
    company().exec(Sql("UPDATE MF_BX SET CLS_ID = 'F'"));
    const QString own = no(dca());
    start(dca(), "C1");
    EXPECT_TRUE(offeredClaims().isEmpty()) << "neither claim of the multi-claim document";
    dca().cancelEdit();
    ASSERT_TRUE(dca().showDocument(own));
    EXPECT_EQ(offeredClaims(), (QStringList{"BX2", "BX3"})) << "the document's own claims";
    // A second document with BX2 (its first line approved below the claim is still listed) is
    // refused at save.
    start(dca(), "C1");
    {
        ClaimImport pick(dca());
        ASSERT_TRUE(pick.fill({"BX2"}));
        pick.apply();
    }
    EXPECT_FALSE(save(dca()));
    EXPECT_EQ(dca().lastTag(), 19011);
    EXPECT_EQ(paid("BX2", 1), D("30"));
}

// Changing the head account turns imported lines into ordinary ones with no amount.
TEST_F(ClaimImportTest, AnotherAccountDropsTheImport) {
    addClaim("BX1", {{"200", "180"}});
    start(dca(), "C1");
    ASSERT_TRUE(take({"BX1"}));
    dca().head().setValue("BACC_NO", "B1");
    ASSERT_TRUE(dca().leaveAccount("C1"));
    EXPECT_TRUE(dca().head().asString("BX_NO").isEmpty());
    EXPECT_EQ(docLines(), QStringList{"- BX1 1 6602 E1 D1  0"});
    EXPECT_FALSE(save(dca()));
    EXPECT_EQ(dca().lastTag(), 12004);
}

TEST_F(ClaimImportTest, AClaimIsFullyPaidWhenEveryLineReachesItsApprovedAmount) {
    addClaim("BX1", {{"200", "180"}, {"-20", "-20"}});
    struct Case {
        const char* paid1;
        const char* paid2;
        bool full;
    };
    for (const Case& c : {Case{"180", "-20", true}, Case{"179.99", "-20", false}, Case{"180", "-10", false},
                          Case{"200", "-25", true}}) {
        company().exec(Sql("UPDATE TF_BX SET BX_AMT = ? WHERE BX_ITM = 1", {D(c.paid1).toVariant()}));
        company().exec(Sql("UPDATE TF_BX SET BX_AMT = ? WHERE BX_ITM = 2", {D(c.paid2).toVariant()}));
        EXPECT_EQ(IsClaimFullyPaid(ctx(), "BX1"), c.full) << c.paid1 << " " << c.paid2;
    }
    EXPECT_TRUE(IsClaimFullyPaid(ctx(), "NONE")) << "a claim without lines";
}

// A paying line removed from a saved document gives back what it paid to its own claim line
// only, and the claim is open again.
TEST_F(ClaimImportTest, ARemovedPayingLineReopensItsClaim) {
    addClaim("BX5", {{"100", "100"}, {"50", "50"}});
    start(dca(), "C1");
    ASSERT_TRUE(take({"BX5"}));
    ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    const QString own = no(dca());
    EXPECT_EQ(closed("BX5"), "T");
    ASSERT_TRUE(dca().showDocument(own));
    DataSet& l = dca().lines();
    dca().editHead();
    ASSERT_TRUE(l.locate("BX_ITM", {2}));
    l.remove();
    ASSERT_TRUE(save(dca())) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(paid("BX5", 1), D("100"));
    EXPECT_EQ(paid("BX5", 2), D("0"));
    EXPECT_EQ(closed("BX5"), "F");
}
