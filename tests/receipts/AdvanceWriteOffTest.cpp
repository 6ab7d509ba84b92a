// Advances used by receipts and payments, on the engine of the run.
#include <gtest/gtest.h>

#include "AdvanceOffsetFixture.h"
#include "Language.h"
#include "receipts/AdvanceWriteOff.h"

using namespace qen;
using namespace qen::test;

namespace {

// Reads results back from the tables, so a test sees what a save stored in TF_QEN and not just
// what the grid or the head holds. The fixture writes its advances with ITM 1, which is why the
// queries below fix that value.
class AdvanceWriteOffs : public AdvanceOffsetTest {
protected:
    Decimal used(const char* side, const char* irpNo) {
        return amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1", {side, irpNo}));
    }
    // "T" once the whole advance is used, "F" again after a give-back that leaves something free.
    QString usedUp(const char* side, const char* irpNo) {
        return text(Sql("SELECT CLS_ID FROM TF_QEN WHERE RP_ID = ? AND RP_NO = ? AND ITM = 1", {side, irpNo}));
    }
    // Cuts the resource text at its first %1, so a shown message can be compared by its start
    // without knowing the values filled in. A text without %1 comes back whole.
    QString messageStart(int n) {
        return LoadFormResourceStr(ctx(), QStringLiteral("QENAA"), n).section(QStringLiteral("%1"), 0, 0);
    }
};

}  // namespace

// A4 to A8 each miss the list for one reason: another party, the other side, already used up, not
// approved, or a bill head marked ISMULTCUS. A1 to A3 are the ones that must remain.
TEST_F(AdvanceWriteOffs, TickListOffersFreeApprovedAdvancesAndSpreadsTheAmountInOrder) {
    addAdvance("1", "A1", "K1", "60", "40");  // funds 100 with its other-account line
    addAdvance("1", "A2", "K1", "50");
    addAdvance("1", "A3", "K2", "80");        // the subordinate's
    addAdvance("1", "A4", "K3", "70");        // another party
    addAdvance("2", "A5", "K1", "90");        // an advance payment
    addAdvance("1", "A6", "K1", "30");
    company().exec(Sql("UPDATE TF_QEN SET CLS_ID = 'T' WHERE RP_NO = 'A6'"));
    addAdvance("1", "A7", "K1", "30");
    company().exec(Sql("UPDATE TF_QEN SET CHK_MAN = NULL WHERE RP_NO = 'A7'"));
    addAdvance("1", "A8", "K1", "30");
    company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, ISMULTCUS) VALUES ('1', 'A8', 'T')"));

    newHead("1", "RT001");
    AdvanceWriteOff logic(ctx());
    // 120 is the amount to cover. It lies between A1's 100 and the 150 of A1 and A2 together, so
    // the second row is filled in part and the third gets nothing.
    logic.setup("1", "", head, true, true, D("120"), false);
    logic.showGrid();
    MMemTable list;
    logic.fillCandidates(list);
    EXPECT_EQ(column(list, "BIL_NO"), (QStringList{"A1", "A2", "A3"}));

    tickAll(list);
    logic.takeCandidates(list);
    // What is free counts cash and other-account line together: A1 has 60 + 40 = 100.
    EXPECT_EQ(amounts(logic.grid(), "AMTN_MAX"), (QList<Decimal>{D("100"), D("50"), D("80")}));
    // Rows are filled in list order until the amount runs out: A1 takes 100, A2 the remaining 20
    // of its 50, A3 gets 0.
    EXPECT_EQ(amounts(logic.grid(), "AMTN_CLS"), (QList<Decimal>{D("100"), D("20"), D("0")}));
    EXPECT_EQ(logic.total(), D("120"));
    // The flag true sorts downwards: 100, 80, 50 gives A1, A3, A2. The call with false below puts
    // the rows back in ascending number order.
    logic.sortGrid("AMTN_MAX", true);
    EXPECT_EQ(column(logic.grid(), "IRP_NO"), (QStringList{"A1", "A3", "A2"}));
    logic.sortGrid("IRP_NO", false);

    ASSERT_TRUE(logic.confirm());
    EXPECT_EQ(column(logic.chosen(), "IRP_NO"), (QStringList{"A1", "A2"})) << "a row of 0 is not kept";
    EXPECT_EQ(head.asDecimal("AMTN_IRP"), D("120"));
    EXPECT_TRUE(head.value("AMT_IRP").isNull()) << "no currency, no bill-currency total";
}

// Each row has 200 free and the bill has 100 to cover, so one typed amount can break the row's
// limit, the bill's limit or the sign rule. 100.00004 passes because it equals 100 at four
// decimals, while 100.0001 is already over. 200.01 breaks both limits but must give just the row's
// message, 10790.
TEST_F(AdvanceWriteOffs, OkChecksRowsAndTheTotalAtFourDecimals) {
    addAdvance("1", "A1", "K1", "200");
    struct Case {
        const char* amount;
        int message;  // 0: accepted
    } cases[] = {
        {"100.00004", 0}, {"100.0001", 10794}, {"200.01", 10790}, {"-5", 10792},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // The head is shared by all cases. Each case appends its own row and cancels it at the
        // end, so totals written by an accepted confirm don't reach the next case.
        newHead("1", "RT001");
        AdvanceWriteOff logic(ctx());
        logic.setup("1", "", head, true, false, D("100"), false);
        MMemTable list;
        logic.fillCandidates(list);
        tickAll(list);
        logic.takeCandidates(list);
        type(logic.grid(), 0, "AMTN_CLS", c.amount);
        EXPECT_EQ(logic.total(), D(c.amount));
        // Drops messages from the steps before, so that the size check below counts those of
        // confirm alone.
        prompt.shown.clear();
        EXPECT_EQ(logic.confirm(), c.message == 0);
        if (c.message == 0) {
            EXPECT_TRUE(prompt.shown.isEmpty());
            EXPECT_EQ(head.asDecimal("AMTN_IRP"), D(c.amount));
        } else {
            ASSERT_EQ(prompt.shown.size(), 1);
            EXPECT_TRUE(prompt.shown[0].startsWith(messageStart(c.message))) << prompt.shown[0].toStdString();
        }
        head.cancel();
    }
}

// A refund is negative on screen and in the head, but its row in TF_QEN1 is positive, stands under
// the side of the advance ("2" for a receipt) and carries RT_ID "T". The test follows 30 of an 80
// advance through a save, two further saves and a delete.
TEST_F(AdvanceWriteOffs, RefundStoresPositiveRowsUnderTheOppositeSideAndResavingChangesNothing) {
    addAdvance("2", "P1", "K1", "80");  // an advance payment to K1, taken back by a receipt
    newHead("1", "RT001");
    AdvanceWriteOff logic(ctx());
    logic.setup("1", "", head, true, false, D("100"), false);
    ASSERT_TRUE(logic.refundEditable());
    // Has to come before the candidates are filled: it turns the side from "1" to "2", and P1 is
    // an advance of side "2".
    logic.setRefund(true);
    EXPECT_EQ(logic.side(), "2");
    MMemTable list;
    logic.fillCandidates(list);
    ASSERT_EQ(column(list, "BIL_NO"), QStringList{"P1"});
    tickAll(list);
    logic.takeCandidates(list);
    // The 100 passed to setup does not shape this amount: all 80 of P1 is taken, with a minus
    // sign.
    EXPECT_EQ(amounts(logic.grid(), "AMTN_CLS"), QList<Decimal>{D("-80")}) << "a refund takes the whole balance";
    type(logic.grid(), 0, "AMTN_CLS", "30");
    EXPECT_EQ(amounts(logic.grid(), "AMTN_CLS"), QList<Decimal>{D("-30")}) << "typed amounts turn negative";
    ASSERT_TRUE(logic.confirm());
    EXPECT_EQ(head.asDecimal("AMTN_IRP"), D("-30"));
    EXPECT_EQ(head.asString("RT_ID"), "T");

    inSave([&] { SaveAdvanceLines(ctx(), logic, head, false); });
    // Run after each of the three saves. A save that added its amount without first taking back
    // the old one would show 60 used here instead of 30.
    auto check = [&] {
        EXPECT_EQ(count("TF_QEN1"), 1);
        EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN1 WHERE RP_ID = '2' AND RP_NO = 'RT001' AND IRP_NO = 'P1' "
                             "AND RT_ID = 'T'")),
                  D("30"));
        EXPECT_EQ(used("2", "P1"), D("30"));
        EXPECT_EQ(usedUp("2", "P1"), "F");
        EXPECT_EQ(head.asDecimal("AMTN_IRP"), D("-30"));
    };
    check();
    // The row was stored under "2", so a check for side "1" finds nothing and passes, as it does
    // for a bill without advances.
    EXPECT_TRUE(CheckAdvanceLines(ctx(), false, "1", "RT001", 1, "K1")) << "its own side holds none of its rows";

    // Saved again without a change, once keeping the choice and once reloading it from the rows.
    saved();
    // The fourth argument false keeps the rows already chosen; true, as used further down, reads
    // them again from the stored ones.
    logic.setup("1", "RT001", head, false, false, D("100"), false);
    inSave([&] { SaveAdvanceLines(ctx(), logic, head, false); });
    check();
    logic.setup("1", "RT001", head, true, false, D("100"), false);
    logic.showGrid();
    // Nobody calls setRefund after this setup; the refund state must come back with the loaded
    // bill.
    EXPECT_TRUE(logic.refund());
    // 80 received, less 30 used, plus the 30 this bill itself holds, makes 80 free again.
    EXPECT_EQ(amounts(logic.grid(), "AMTN_MAX"), QList<Decimal>{D("-80")}) << "its own use counts as free";
    EXPECT_EQ(amounts(logic.grid(), "AMTN_CLS"), QList<Decimal>{D("-30")});
    ASSERT_TRUE(logic.confirm());
    inSave([&] { SaveAdvanceLines(ctx(), logic, head, false); });
    check();

    // The delete is given the side the row is stored under, "2", and not the receipt's own "1".
    inSave([&] { DeleteAdvanceLines(ctx(), "2", "RT001", 1); });
    EXPECT_EQ(count("TF_QEN1"), 0);
    EXPECT_EQ(used("2", "P1"), D("0"));
}

// What is free may change between choosing and saving, so the save has to check the rows again
// itself. A later delete must take back just this bill's part.
TEST_F(AdvanceWriteOffs, SaveCutsToWhatIsFreeAndDeleteGivesTheUsedPartBack) {
    addAdvance("1", "A1", "K1", "100");
    addAdvance("1", "A2", "K3", "100");
    // Another bill used 30 of A1 meanwhile.
    company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS, AMT_CLS) "
                       "VALUES ('1', 'RT900', 1, 'A1', 1, 30, 0)"));
    company().exec(Sql("UPDATE TF_QEN SET AMTN_CLS = 30 WHERE RP_NO = 'A1'"));

    newHead("1", "RT001");
    AdvanceWriteOff logic(ctx());
    logic.setup("1", "", head, true, false, D("200"), false);
    // Rows go straight into the chosen list, past the candidates and confirm. A1 asks for 100 with
    // 70 free, A2 belongs to K3, and A9 does not exist.
    for (const char* no : {"A1", "A2", "A9"}) {
        logic.chosen().append();
        logic.chosen().setValue("IRP_NO", no);
        logic.chosen().setValue("ITM", 1);
        logic.chosen().setValue("AMTN_CLS", D("100").toVariant());
        logic.chosen().post();
    }
    inSave([&] { SaveAdvanceLines(ctx(), logic, head, false); });
    EXPECT_EQ(count("TF_QEN1", Sql("RP_NO = 'RT001'")), 1) << "another party's and a missing advance drop out";
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN1 WHERE RP_NO = 'RT001' AND IRP_NO = 'A1'")), D("70"));
    // The other bill's 30 plus the 70 stored now reach the full 100, which also sets CLS_ID to
    // "T".
    EXPECT_EQ(used("1", "A1"), D("100"));
    EXPECT_EQ(usedUp("1", "A1"), "T");
    // The head's total follows what was stored, not the 300 that was chosen.
    EXPECT_EQ(head.asDecimal("AMTN_IRP"), D("70"));

    // The stored row uses an advance of K1, so the bill does not fit a change to K3.
    EXPECT_FALSE(CheckAdvanceLines(ctx(), false, "1", "RT001", 1, "K3"));
    saved();
    inSave([&] {
        // After the renumbering the rows stand under RT002, so the delete must name the new
        // number. It gives back 70 of the 100 used, leaving the other bill's 30, and the advance
        // is open again.
        RenumberAdvanceLines(ctx(), "1", "RT001", "RT002");
        DeleteAdvanceLines(ctx(), "1", "RT002", 1);
    });
    EXPECT_EQ(count("TF_QEN1"), 1) << "only the other bill's row";
    EXPECT_EQ(used("1", "A1"), D("30"));
    EXPECT_EQ(usedUp("1", "A1"), "F");

    // An advance deleted meanwhile: the bill's rows still go.
    company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS) VALUES ('1', 'RT003', 1, 'GONE', 1, 5)"));
    inSave([&] { DeleteAdvanceLines(ctx(), "1", "RT003", 1); });
    EXPECT_EQ(count("TF_QEN1", Sql("RP_NO = 'RT003'")), 0);
}

// The local amount of a last use is the remainder, not a conversion: 700 - 282 = 418, where 60 x 7
// would give 420 and the bill's own rate 432. Used that way the advance ends at exactly 700.
TEST_F(AdvanceWriteOffs, InCurrencyTheLastUseTakesWhatIsLeftInLocalCurrency) {
    // 100 USD received at 7; 40 USD of it used earlier for 282 local.
    addAdvance("1", "A1", "K1", "700", "0", "USD", "100", "7");
    company().exec(Sql("UPDATE TF_QEN SET AMTN_CLS = 282, AMT_CLS = 40 WHERE RP_NO = 'A1'"));
    newHead("1", "RT001", "USD", "7.2");
    AdvanceWriteOff logic(ctx());
    // With the last argument true the 60 is in the bill's currency, and the amounts are spread
    // over AMT_CLS.
    logic.setup("1", "", head, true, false, D("60"), true);
    MMemTable list;
    logic.fillCandidates(list);
    tickAll(list);
    logic.takeCandidates(list);
    EXPECT_EQ(amounts(logic.grid(), "AMT_CLS"), QList<Decimal>{D("60")});
    ASSERT_TRUE(logic.confirm());
    EXPECT_EQ(head.asDecimal("AMT_IRP"), D("60"));
    EXPECT_EQ(head.asDecimal("AMTN_IRP"), D("418")) << "not 60 x 7";
    inSave([&] { SaveAdvanceLines(ctx(), logic, head, false); });
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN1 WHERE RP_NO = 'RT001'")), D("418"));
    EXPECT_EQ(used("1", "A1"), D("700"));
    EXPECT_EQ(usedUp("1", "A1"), "T");
}

// The check passes when the bill has no rows ("" and B0) or when the advance belongs to K1. K2's
// advance passes just with subordinates included, K3's fails even then, and a row whose advance is
// gone fails.
TEST_F(AdvanceWriteOffs, RecordCheckOfTheFirstStoredRow) {
    addAdvance("1", "A1", "K1", "100");
    addAdvance("1", "A2", "K2", "100");
    addAdvance("1", "A3", "K3", "100");
    auto use = [&](const char* rpNo, const char* irpNo) {
        company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS) VALUES ('1', ?, 1, ?, 1, 10)",
                           {rpNo, irpNo}));
    };
    use("B1", "A1");
    use("B2", "A2");
    use("B3", "A3");
    use("B4", "GONE");
    struct Case {
        const char* rpNo;
        bool includeSub;
        bool ok;
    } cases[] = {
        {"", false, true},   {"B0", false, true},  {"B1", false, true}, {"B2", true, true},
        {"B2", false, false}, {"B3", true, false}, {"B4", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckAdvanceLines(ctx(), c.includeSub, "1", c.rpNo, 1, "K1"), c.ok) << c.rpNo << " " << c.includeSub;
}
