// Offsets of receipts and payments against opposite-side open items, on the engine of the run.
#include <gtest/gtest.h>

#include "AdvanceOffsetFixture.h"
#include "Language.h"
#include "receipts/Offsets.h"

using namespace qen;
using namespace qen::test;

namespace {

// Follows an offset from the open item to the database and back: items are written to MF_ARP,
// OffsetWriteOff offers them as candidates, ticked ones go to its grid with a proposed amount, and
// confirm() checks them and puts the total on the head. SaveOffsetLines then writes TF_QEN2 and
// raises the received amount of the items, and DeleteOffsetLines takes that back. Saving and
// deleting run inside inSave(). The tests read the tables afterwards, so they see what was stored
// and not only what the grid shows.
class Offsets : public AdvanceOffsetTest {
protected:
    Decimal received(const char* arpId, const char* arpNo) {
        return amount(Sql("SELECT AMTN_RCV FROM MF_ARP WHERE ARP_ID = ? AND ARP_NO = ?", {arpId, arpNo}));
    }
    QString closed(const char* arpId, const char* arpNo) {
        return text(Sql("SELECT CLOSE_ID FROM MF_ARP WHERE ARP_ID = ? AND ARP_NO = ?", {arpId, arpNo}));
    }
    // The payables of K1 that a receipt offsets: an opening item of 100, one of 50 with 20 paid.
    void addPayables() {
        // P1 has 100 open and P2 has 30, so together they can cover 130.
        addItem("2", "P1", "K1", "100", "0", "1");
        addItem("2", "P2", "K1", "50", "20");
    }
    // Adds a row straight to the chosen lines, past the candidate list and the grid, so that a
    // test can hand the save rows the user could not have ticked.
    void choose(OffsetWriteOff& logic, const char* arpNo, const char* amtn) {
        logic.chosen().append();
        logic.chosen().setValue("ARP_NO", arpNo);
        logic.chosen().setValue("AMTN_CLS", D(amtn).toVariant());
        logic.chosen().post();
    }
};

}  // namespace

TEST_F(Offsets, TickListOffersOpenOppositeSideItemsOfThePartyOnly) {
    addPayables();
    addItem("2", "P3", "K1", "40", "40");                // closed
    addItem("2", "P4", "K1", "40", "0", "2", "T");       // of a multi-party bill
    addItem("2", "P5", "K3", "40");                      // another party
    addItem("2", "P6", "K2", "40");                      // the subordinate, not asked for
    addItem("1", "R1", "K1", "40");                      // K1's own receivable
    newHead("1", "RT001");
    OffsetWriteOff logic(ctx());
    // The empty number is that of a bill without saved lines, and 120 is the amount to cover. The
    // fifth argument says whether subordinates count; false keeps out P6 of K2.
    logic.setup("1", "", head, true, false, D("120"), false);
    logic.showGrid();
    MMemTable list;
    logic.fillCandidates(list);
    EXPECT_EQ(column(list, "ARP_NO"), (QStringList{"P1", "P2"}));
    tickAll(list);
    logic.takeCandidates(list);
    EXPECT_EQ(amounts(logic.grid(), "AMTN_MAX"), (QList<Decimal>{D("100"), D("30")}));
    // The 120 is handed out in list order: P1 takes its full 100, and P2 gets the remaining 20
    // although 30 is open.
    EXPECT_EQ(amounts(logic.grid(), "AMTN_CLS"), (QList<Decimal>{D("100"), D("20")}));
    EXPECT_TRUE(logic.modified());
    ASSERT_TRUE(logic.confirm());
    EXPECT_EQ(head.asDecimal("AMTN_ARP"), D("120"));
}

TEST_F(Offsets, OkKeepsEachItemBetweenNothingAndFullyReceived) {
    addPayables();
    // P2 may take from -20, which undoes all that was paid on it, up to 30, which pays off the
    // rest. Both ends are accepted, and a cent beyond either is refused with a message of its own.
    struct Case {
        const char* p2;  // the amount typed on P2 (20 of its 50 paid)
        int message;     // 0: accepted
    } cases[] = {
        {"30", 0}, {"-20", 0}, {"30.01", 10790}, {"-20.01", 10798}, {"0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p2);
        newHead("1", "RT001");
        OffsetWriteOff logic(ctx());
        logic.setup("1", "", head, true, false, D("100"), false);
        MMemTable list;
        logic.fillCandidates(list);
        tickAll(list);
        logic.takeCandidates(list);
        // Keeps the total at 40.01 at most, well under the 100 to cover, so that only the limits
        // of P2 can make confirm() fail.
        type(logic.grid(), 0, "AMTN_CLS", "10");
        type(logic.grid(), 1, "AMTN_CLS", c.p2);
        prompt.shown.clear();
        EXPECT_EQ(logic.confirm(), c.message == 0);
        if (c.message) {
            // Has to stop the test on failure, because shown[0] is read next.
            ASSERT_EQ(prompt.shown.size(), 1);
            // The message shown has its placeholder filled in, so only the text before %1 can be
            // compared.
            EXPECT_TRUE(prompt.shown[0].startsWith(
                LoadFormResourceStr(ctx(), "QENAA", c.message).section(QStringLiteral("%1"), 0, 0)));
            EXPECT_EQ(logic.failedRow(), 1);
        }
        // Drops the unsaved head, as the next round starts a new one under the same number.
        head.cancel();
    }
    // A total above the amount to cover.
    newHead("1", "RT001");
    OffsetWriteOff logic(ctx());
    logic.setup("1", "", head, true, false, D("100"), false);
    MMemTable list;
    logic.fillCandidates(list);
    tickAll(list);
    logic.takeCandidates(list);
    // P1 already takes the whole 100, so this makes 101. The 1 is within the limits of P2, which
    // leaves the total as the only reason to refuse.
    type(logic.grid(), 1, "AMTN_CLS", "1");
    prompt.shown.clear();
    EXPECT_FALSE(logic.confirm());
    // The total belongs to no single row.
    EXPECT_EQ(logic.failedRow(), -1);
}

TEST_F(Offsets, ResavingLeavesTheItemsAsAfterTheFirstSaveAndDeleteRestoresThem) {
    addPayables();
    newHead("1", "RT001");
    OffsetWriteOff logic(ctx());
    logic.setup("1", "", head, true, false, D("120"), false);
    MMemTable list;
    logic.fillCandidates(list);
    tickAll(list);
    logic.takeCandidates(list);
    ASSERT_TRUE(logic.confirm());
    inSave([&] { SaveOffsetLines(ctx(), logic, head, false); });
    // Run after every save, since a bill saved again must first take back its earlier offsets.
    // Without that, P2 would go from 20 + 20 = 40 to 60, above its own 50.
    auto check = [&] {
        EXPECT_EQ(received("2", "P1"), D("100"));
        EXPECT_EQ(closed("2", "P1"), "T");
        EXPECT_EQ(received("2", "P2"), D("40"));
        EXPECT_EQ(closed("2", "P2"), "F");
        EXPECT_EQ(count("TF_QEN2", Sql("RP_ID = '1' AND RP_NO = 'RT001'")), 2);
        EXPECT_EQ(text(Sql("SELECT OPN_ID FROM TF_QEN2 WHERE ARP_NO = 'P1'")), "1") << "an opening item";
        EXPECT_EQ(text(Sql("SELECT SAL_NO FROM TF_QEN2 WHERE ARP_NO = 'P2'")), "SM1");
        EXPECT_EQ(head.asDecimal("AMTN_ARP"), D("120"));
    };
    check();

    saved();
    // Saved again without showing the grid or confirming: the stored lines must come through
    // untouched.
    logic.setup("1", "RT001", head, false, false, D("120"), false);
    inSave([&] { SaveOffsetLines(ctx(), logic, head, false); });
    check();
    logic.setup("1", "RT001", head, true, false, D("120"), false);
    logic.showGrid();
    // P2 now has 40 of its 50 received, which leaves 10; the 20 of this bill are added back and
    // give 30 again.
    EXPECT_EQ(amounts(logic.grid(), "AMTN_MAX"), (QList<Decimal>{D("100"), D("30")})) << "its own offsets count as open";
    // Loading the saved lines does not count as a change by the user.
    EXPECT_FALSE(logic.modified());
    ASSERT_TRUE(logic.confirm());
    inSave([&] { SaveOffsetLines(ctx(), logic, head, false); });
    check();

    inSave([&] {
        SetOffsetLinesDate(ctx(), "1", "RT001", 1, QDate(2026, 4, 9));
        RenumberOffsetLines(ctx(), "1", "RT001", "RT002");
    });
    EXPECT_EQ(count("TF_QEN2", Sql("RP_NO = 'RT002'")), 2);
    EXPECT_EQ(QDateTime::fromString(text(Sql("SELECT RP_DD FROM TF_QEN2 WHERE ARP_NO = 'P2'")).left(10), "yyyy-MM-dd").date(),
              QDate(2026, 4, 9));
    // The lines are found under the new number. P2 goes back from 40 to the 20 paid before the
    // bill, and P1 is open again.
    inSave([&] { DeleteOffsetLines(ctx(), "1", "RT002", 1); });
    EXPECT_EQ(count("TF_QEN2"), 0);
    EXPECT_EQ(received("2", "P1"), D("0"));
    EXPECT_EQ(closed("2", "P1"), "F");
    EXPECT_EQ(received("2", "P2"), D("20"));
}

TEST_F(Offsets, SaveDropsForeignAndMultiPartyItemsAndCutsWithinTheItem) {
    addPayables();
    addItem("2", "P4", "K1", "40", "0", "2", "T");
    addItem("2", "P5", "K3", "40");
    addItem("2", "P6", "K2", "40");
    newHead("1", "RT001");
    OffsetWriteOff logic(ctx());
    // Subordinates count this time, so P6 of K2 may stay.
    logic.setup("1", "", head, true, true, D("500"), false);
    choose(logic, "P1", "150");  // above the item
    choose(logic, "P2", "-25");  // more than was paid on it
    choose(logic, "P4", "10");
    choose(logic, "P5", "10");
    choose(logic, "P6", "10");
    choose(logic, "", "0");
    // confirm() is not called, so the dropping and cutting seen below is done by the save itself.
    inSave([&] { SaveOffsetLines(ctx(), logic, head, true); });
    EXPECT_EQ(column(logic.chosen(), "ARP_NO"), (QStringList{"P1", "P2", "P6"}));
    EXPECT_EQ(received("2", "P1"), D("100"));
    EXPECT_EQ(received("2", "P2"), D("0")) << "never below zero";
    EXPECT_EQ(received("2", "P4"), D("0"));
    EXPECT_EQ(received("2", "P6"), D("10"));
    // 100 for P1, cut from 150, less 20 for P2, cut from -25, plus 10 for P6.
    EXPECT_EQ(head.asDecimal("AMTN_ARP"), D("90"));
}

TEST_F(Offsets, RecordCheckOfTheFirstStoredRow) {
    addItem("2", "P1", "K1", "10");
    addItem("2", "P2", "K2", "10");
    addItem("2", "P3", "K3", "10");
    addItem("1", "R1", "K1", "10");
    auto offset = [&](const char* side, const char* rpNo, const char* arpNo) {
        // Writes the line alone and leaves the item as it is; the line does not say on which side
        // its item stands.
        company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, AMTN_CLS) VALUES (?, ?, 1, ?, 5)",
                           {side, rpNo, arpNo}));
    };
    offset("1", "B1", "P1");
    offset("1", "B2", "P2");
    offset("1", "B3", "P3");
    offset("1", "B4", "GONE");
    offset("2", "B5", "R1");
    offset("1", "B6", "R1");  // the item is of the bill's own side
    // A bill without lines passes, be its number empty or unknown. Otherwise the item must exist
    // on the opposite side and belong to K1, or to K2 when subordinates count: B2 changes with
    // that flag, while B3 of K3 is refused even with it.
    struct Case {
        const char* side;
        const char* rpNo;
        bool includeSub;
        bool ok;
    } cases[] = {
        {"1", "", false, true},    {"1", "B0", false, true},  {"1", "B1", false, true}, {"1", "B2", true, true},
        {"1", "B2", false, false}, {"1", "B3", true, false},  {"1", "B4", false, false}, {"2", "B5", false, true},
        {"1", "B6", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckOffsetLines(ctx(), c.includeSub, c.side, c.rpNo, 1, "K1"), c.ok) << c.rpNo << " " << c.includeSub;
}

TEST_F(Offsets, InCurrencyTheItemClosesOnItsBillCurrencyAmount) {
    // 100 dollars at a rate of 7 make 700. The bill below has the rate 7.2, so an amount worked
    // out at the wrong rate would show as 720.
    company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, CUR_ID, EXC_RTO, AMT, AMTN, "
                       "AMT_RCV, AMTN_RCV, CLOSE_ID) VALUES ('2', '2', 'U1', 'K1', 'PC', 'U1B', ?, 'USD', 7, 100, 700, 0, 0, 'F')",
                       {QDateTime(QDate(2026, 3, 5), QTime(0, 0))}));
    newHead("1", "RT001", "USD", "7.2");
    OffsetWriteOff logic(ctx());
    logic.setup("1", "", head, true, false, D("100"), true);
    MMemTable list;
    logic.fillCandidates(list);
    tickAll(list);
    logic.takeCandidates(list);
    EXPECT_EQ(amounts(logic.grid(), "AMT_MAX"), QList<Decimal>{D("100")});
    ASSERT_TRUE(logic.confirm());
    EXPECT_EQ(head.asDecimal("AMT_ARP"), D("100"));
    EXPECT_EQ(head.asDecimal("AMTN_ARP"), D("700")) << "at the item's rate";
    inSave([&] { SaveOffsetLines(ctx(), logic, head, false); });
    EXPECT_EQ(amount(Sql("SELECT AMT_RCV FROM MF_ARP WHERE ARP_NO = 'U1'")), D("100"));
    EXPECT_EQ(received("2", "U1"), D("700"));
    // Closed because the 100 dollars are fully received.
    EXPECT_EQ(closed("2", "U1"), "T");
    inSave([&] { DeleteOffsetLines(ctx(), "1", "RT001", 1, true); });
    EXPECT_EQ(closed("2", "U1"), "F");
}
