// The other-account lines of a receipt: the grid's checks, the working copy, the generated
// over-receipt line and the write at save, on the engine of the run.
#include <gtest/gtest.h>

#include "Language.h"
#include "Prompt.h"
#include "receipts/OtherAccounts.h"
#include "../posting/PostingFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// Each test gets a fresh OtherAccounts on the fixture's company and works on bill RT0001. The
// object remembers accepted lines between calls, so a test that wants to start over has to call
// startNewBill or billLoaded first.
class OtherAccountsTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        lines = std::make_unique<OtherAccounts>(ctx());
        // 9999 is the one account with a stop date, 31 January 2026, which lies before the bill's
        // 10 March; the account check at the end of the OK test needs that.
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, ENG_NAME, CLS, STOP_DD) VALUES "
                           "('6603', '手续费', 'Bank fees', '0', NULL), ('6711', '营业外支出', 'Other expenses', '0', NULL), "
                           "('2241', '其他应付款', 'Other payables', '0', NULL), ('9999', '停用科目', 'Stopped', '0', ?)",
                           {QDateTime(day(2026, 1, 31), QTime())}));
        bill.number = "RT0001";
        bill.date = day(2026, 3, 10);
        bill.party = "K1";
    }
    // Puts a row straight into TF_QEN3, past the dialog. An amt or ys left out is stored as NULL,
    // which saved() prints as "-" for AMT and as nothing for YS_ID.
    void stored(int itm, int itm2, const char* acc, const char* amtn, const char* amt = nullptr, const char* ys = nullptr) {
        company().exec(Sql("INSERT INTO TF_QEN3 (RP_ID, RP_NO, ITM, ITM2, ACC_NO, AMTN, AMT, YS_ID) VALUES ('1', 'RT0001', ?, ?, ?, ?, ?, ?)",
                           {itm, itm2, acc, D(amtn).toVariant(), amt ? D(amt).toVariant() : QVariant(),
                            ys ? QVariant(ys) : QVariant()}));
    }
    // Adds a row the way typing in the grid does. An empty acc leaves ACC_NO unset, which gives
    // the cases without an account; AMT defaults to 0, not NULL.
    void line(const char* acc, const char* amtn, const char* amt = "0") {
        MMemTable& l = lines->lines();
        l.append();
        if (*acc) l.setValue("ACC_NO", acc);
        l.setValue("AMTN", D(amtn).toVariant());
        l.setValue("AMT", D(amt).toVariant());
        l.post();
    }
    // The saved lines of party line 1 as "ITM2:ACC_NO:AMTN:AMT:YS_ID".
    QStringList saved(int itm = 1) {
        // Reads the table with a query of its own, so the tests compare what was stored and not
        // what the object still holds in memory.
        MQuery q(ctx().orvDataName());
        q.setSql(Sql("SELECT ITM2, ACC_NO, AMTN, AMT, YS_ID FROM TF_QEN3 WHERE RP_ID = '1' AND RP_NO = 'RT0001' AND ITM = ? "
                     "ORDER BY ITM2", {itm}));
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1:%2:%3:%4:%5")
                       .arg(q.asString("ITM2"), q.asString("ACC_NO"), q.asDecimal("AMTN").toString(),
                            q.fieldByName("AMT").isNull() ? QString("-") : q.asDecimal("AMT").toString(), q.asString("YS_ID"));
        return out;
    }
    void save() { inBill([&] { lines->saveLines(bill); }); }

    OtherAccountsBill bill;
    std::unique_ptr<OtherAccounts> lines;
};

TEST_F(OtherAccountsTest, SavedLinesAreNumberedOneToNAndOtherPartyLinesStay) {
    stored(1, 5, "6603", "12.5");
    stored(1, 9, "6711", "3");
    stored(2, 1, "2241", "40");
    lines->show(bill);
    ASSERT_EQ(lines->lines().recordCount(), 2);
    EXPECT_EQ(lines->lines().asString("ACC_NAME"), "手续费");
    EXPECT_EQ(lines->total(), D("15.5"));
    line("2241", "7");
    ASSERT_TRUE(lines->accept());
    EXPECT_TRUE(lines->edited);
    save();
    EXPECT_EQ(saved(), (QStringList{"1:6603:12.5:-:", "2:6711:3:-:", "3:2241:7:-:"})) << "no AMT in local currency";
    EXPECT_EQ(saved(2), QStringList{"1:2241:40:-:"});

    // Goes on from the same rows without another show, as they outlive accept and save. Without
    // 6603 the other two move up to 1 and 2.
    lines->lines().first();
    lines->deleteCurrentLine();
    ASSERT_TRUE(lines->accept());
    save();
    EXPECT_EQ(saved(), (QStringList{"1:6711:3:-:", "2:2241:7:-:"}));
    bill.number.clear();
    inBill([&] { DeleteOtherAccountLines(ctx(), "1", ""); });
    EXPECT_EQ(count("TF_QEN3"), 3) << "an empty number deletes nothing";
}

TEST_F(OtherAccountsTest, OkDropsBlankLinesAndRefusesLinesWithoutAmountOrAccount) {
    ScriptedPrompter prompts;
    const QString noAmount = LoadFormStr(ctx(), "QENAA", 16025);
    const QString badAccount = LoadFormResourceStr(ctx(), "ACCAB", 19005);
    const struct {
        const char *account, *amtn;
        bool accepted;
        QString message;
    } cases[] = {
        {"", "0", true, {}},             // blank: dropped silently
        {"6603", "10", true, {}},
        {"6603", "0", false, noAmount},  // an account without an amount
        {"", "10", false, badAccount},   // an amount without an account
        {"1234", "10", false, badAccount},
        {"6603", "-4", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account) + "/" + c.amtn);
        // Without this, show would bring back the lines accepted in the case before, and the
        // counts below would be off.
        lines->startNewBill();
        lines->show(bill);
        // A valid line stands before the tested one, so a refusal has to hold back the good line
        // as well: the working copy stays at 0, not 1.
        line("6711", "1");
        line(c.account, c.amtn);
        prompts.shown.clear();
        EXPECT_EQ(lines->accept(), c.accepted);
        // value(0) gives an empty text when no message came, which equals the empty message of the
        // accepted cases.
        EXPECT_EQ(prompts.shown.value(0), c.message);
        EXPECT_EQ(lines->workingCopy().recordCount(), c.accepted ? (*c.account ? 2 : 1) : 0)
            << "nothing is copied when OK is refused";
        // A refused OK leaves both rows in the grid to be corrected. The blank row is the one that
        // goes, leaving 1.
        EXPECT_EQ(lines->lines().recordCount(), *c.account || !c.accepted ? 2 : 1);
    }
    prompts.shown.clear();
    EXPECT_FALSE(lines->checkAccount("9999"));
    EXPECT_EQ(prompts.shown.size(), 2) << "the stop date, then the account message";
    EXPECT_EQ(prompts.shown.value(1), badAccount);
}

TEST_F(OtherAccountsTest, ForeignLinesTakeTheRateOfOkAndThenOfTheSave) {
    bill.currency = "USD";
    bill.rate = D("7.1");
    lines->show(bill);
    line("6603", "0", "10.01");
    // The typed local amount of 0 is replaced: 10.01 at 7.1 is 71.071, kept as 71.07.
    ASSERT_TRUE(lines->accept());
    EXPECT_EQ(lines->workingCopy().asDecimal("AMTN"), D("71.07"));
    // The rate changes after OK and accept is not called again, so the new local amount has to
    // come from the save itself.
    bill.rate = D("7.123");
    save();
    EXPECT_EQ(saved(), QStringList{"1:6603:71.3:10.01:"}) << "71.30123 at the company's two decimals";

    lines->show(bill);
    EXPECT_EQ(lines->lines().asDecimal("AMT"), D("10.01")) << "reopened after OK: the edited lines";
    lines->clearForeignAmounts();
    EXPECT_TRUE(lines->workingCopy().fieldByName("AMT").isNull());
}

TEST_F(OtherAccountsTest, TheOverReceiptLineKeepsTheStoredLinesAndReplacesAnEarlierOne) {
    stored(1, 1, "6603", "5");
    ReceiptOptions options;
    options.Accn_YS = "6711";
    options.Accn_ZS = "2241";
    EXPECT_EQ(OverReceiptAccount(options, "2"), "2241");
    EXPECT_EQ(OverReceiptAccount(options, ""), "");

    // No show came before, so the call has to bring in the stored line itself: 5 - 30 = -25.
    lines->appendOverReceiptLine(bill, OverReceiptAccount(options, "1"), D("30"), false);
    EXPECT_TRUE(lines->edited);
    Decimal amtn, amt;
    lines->totals(bill, amtn, amt);
    EXPECT_EQ(amtn, D("-25"));
    // Choosing another treatment: the totals now balance, the line moves to the other account.
    lines->appendOverReceiptLine(bill, OverReceiptAccount(options, "2"), D("0"), false);
    // The 0 passed this time does not wipe the earlier 30. With the last argument true the stored
    // 5 is left out, so -30 remains instead of -25.
    lines->totals(bill, amtn, amt, true);
    EXPECT_EQ(amtn, D("-30"));
    save();
    EXPECT_EQ(saved(), (QStringList{"1:6603:5:-:", "2:2241:-30:-:T"}));

    // Drops what is held in memory; the totals must now find the generated line in the table,
    // where YS_ID 'T' marks it.
    lines->billLoaded();
    lines->totals(bill, amtn, amt, true);
    EXPECT_EQ(amtn, D("-30")) << "from the stored lines";
    lines->show(bill);
    EXPECT_EQ(lines->total(), D("-25")) << "the dialog shows the generated line like any other";
    EXPECT_EQ(OtherAccountsSideOfOwner("QenAA"), "1");
    EXPECT_EQ(OtherAccountsSideOfOwner("QenBA"), "2");
}

}  // namespace

TEST_F(OtherAccountsTest, TypedAmountsAreRoundedToTheDecimalsKept) {
    ctx().record.AmtPoint = 2;
    ctx().record.ForeignAmtPoint = 3;
    bill.currency = "USD";
    bill.rate = D("7");
    lines->show(bill);
    line("6603", "71.0749", "10.01249");
    MMemTable& l = lines->lines();
    l.first();
    EXPECT_EQ(l.asDecimal("AMTN"), D("71.07")) << "the company's decimals";
    EXPECT_EQ(l.asDecimal("AMT"), D("10.012")) << "the foreign amounts' decimals";
    ASSERT_TRUE(lines->accept());
    save();
    // The typed 71.07 gives way to 10.012 at 7 = 70.084, so 70.08. The unrounded 10.01249 would
    // have made 70.08743 and thus 70.09.
    EXPECT_EQ(saved(), QStringList{"1:6603:70.08:10.012:"}) << "the local amount at the rate of the rounded one";
}
