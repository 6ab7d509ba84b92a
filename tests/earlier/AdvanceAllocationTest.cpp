// The earlier edition's batch write-offs taking parts of receipt lines: the list offers what is
// left of a line, an entry above it is cut back, the save checks it again under the lock, two
// bills may share one line, and taking a bill back gives its parts back.
#include <gtest/gtest.h>

#include "../writeoff/WriteOffFixture.h"
#include "EarlierEdition.h"
#include "balances/ArpRebuild.h"
#include "earlier/AdvanceAllocations.h"

namespace qen::test {
namespace {

// Checks how write-off bills take parts of receipt line R9/1, an advance of 1000 that several
// bills may share. A test picks rows from OpenReceiptLines, sets the part and the flag, and hands
// them to WriteOffBill::save. The save stores the parts in TF_CLS1 and keeps the total, the closed
// flag and the bill number on the line in TF_QEN. Deleting or editing a bill, and the rebuild,
// must bring the line back in step with the stored parts. Rows are a snapshot of the moment they
// were read, so the order of reading and changing matters in each test.
class AdvanceAllocationTest : public WriteOffTest {
protected:
    void SetUp() override {
        WriteOffTest::SetUp();
        // An advance of 1000 on slip R9 with its head; item C of 500 beside A (600).
        company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, DEP, USR_NO) VALUES ('1', 'R1', ?, 'D1', 'SM1'), "
                           "('1', 'R9', ?, 'D2', 'SM2')",
                           {QDate(2026, 5, 2), QDate(2026, 5, 3)}));
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, AMTN_BC, ISMULTCUS, CHK_MAN, IRP_ID, CLS_ID) "
                           "VALUES ('1', 'R9', 1, ?, 'K1', ?, 'T', 'BOSS', 'T', 'F')",
                           {QDate(2026, 5, 3), D("1000").toVariant()}));
        addItem("1", "C", "K1", "500");
    }
    // Reads the list afresh, so the row holds what bills have taken up to this call. The loop
    // copies each row and changes only the copy. If R9 is not offered, the test is marked as
    // failed and an empty row returned, since ASSERT cannot be used in a function that returns a
    // value.
    earlier::AllocationRow advanceRow(const char* amtn) {
        for (earlier::AllocationRow r : earlier::OpenReceiptLines(ctx(), "1", "K1", {}, {}, true, "0"))
            if (r.rpNo == u"R9") {
                r.amtnCls = D(amtn);
                r.flag = true;
                return r;
            }
        ADD_FAILURE() << "no advance line offered";
        return {};
    }
    bool saveWith(WriteOffBill& bill, WriteOffHead& h, const char* arpNo, const char* amtn,
                  const QVector<earlier::AllocationRow>& rows) {
        // The bill only borrows the rows through a pointer. It is cleared after the save because
        // callers pass temporary lists, which are gone once the call is over, while the bill is
        // used again.
        bill.allocations = &rows;
        const bool ok = bill.save(h, {item("1", arpNo, amtn)}, {});
        bill.allocations = nullptr;
        return ok;
    }
    // Puts closed flag, bill number and amount taken into one text, such as "F X1 500.00". Without
    // a bill number two blanks follow each other, as in "F  500.00".
    QString line() {
        return text(Sql("SELECT CLS_ID FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = 'R9' AND ITM = 1")) + " " +
               text(Sql("SELECT COALESCE(CLS_NO, '') FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = 'R9' AND ITM = 1")) + " " +
               amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = 'R9' AND ITM = 1")).toString(2);
    }
    // As a member it is built before SetUp runs, so the fixture data is already made under the
    // earlier edition, and it lasts until the test ends.
    ScopedEdition earlier_{Edition::Earlier};
};

TEST_F(AdvanceAllocationTest, TheListOffersWhatIsLeftAndAnEntryAboveItIsCutBack) {
    company().exec(Sql("UPDATE TF_QEN SET AMTN_CLS = ?, CLS_NO = 'X1' WHERE RP_NO = 'R9'", {D("300").toVariant()}));
    const QVector<earlier::AllocationRow> rows = earlier::OpenReceiptLines(ctx(), "1", "K1", {}, {}, false, "2");
    ASSERT_EQ(rows.size(), 3);
    const earlier::AllocationRow& r = rows.first();  // advances first
    EXPECT_EQ(r.rpNo, "R9");
    EXPECT_TRUE(r.advance);
    EXPECT_EQ(r.amtn, D("1000"));
    EXPECT_EQ(r.amtnExCls, D("300"));
    // The part proposed is all that is left: 1000 - 300 = 700.
    EXPECT_EQ(r.amtnCls, D("700"));
    EXPECT_EQ(r.dep, "D2");
    EXPECT_EQ(r.salNo, "SM2");

    struct Case {
        const char* entered;
        std::optional<const char*> cutTo;
        const char* kept;
    };
    // Only 800 is above the 700 left and is cut. 700.004 is no more than 700 at two decimals, so
    // it passes and is kept as entered, without rounding.
    for (const Case& c : {Case{"800", "700", "700"}, Case{"700", std::nullopt, "700"}, Case{"250", std::nullopt, "250"},
                          Case{"700.004", std::nullopt, "700.004"}}) {
        // CutToLimit changes the row it is given, so each case works on its own copy.
        earlier::AllocationRow row = r;
        row.amtnCls = D(c.entered);
        const auto cut = earlier::CutToLimit(row, false, 2);
        EXPECT_EQ(cut.has_value(), c.cutTo.has_value()) << c.entered;
        if (cut && c.cutTo) EXPECT_EQ(*cut, D(*c.cutTo)) << c.entered;
        EXPECT_EQ(row.amtnCls, D(c.kept)) << c.entered;
    }
}

TEST_F(AdvanceAllocationTest, TheSaveChecksWhatIsLeftAgainAndWritesNothingWhenItIsLess) {
    // The row must be read before the update below. It still says that nothing is taken, which is
    // the stale state the save has to detect.
    earlier::AllocationRow row = advanceRow("600");
    // Another bill takes 500 of the line after the list was shown: 600 no longer fits.
    company().exec(Sql("UPDATE TF_QEN SET AMTN_CLS = ?, CLS_NO = 'X1' WHERE RP_NO = 'R9'", {D("500").toVariant()}));
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    EXPECT_FALSE(saveWith(bill, h, "A", "600", {row}));
    EXPECT_EQ(bill.lastTag(), 10029);
    // The message names what is really left, 1000 - 500 = 500.00.
    EXPECT_TRUE(bill.lastText().contains("500.00")) << bill.lastText().toStdString();
    EXPECT_EQ(count("MF_CLS"), 0);
    EXPECT_EQ(count("TF_CLS1"), 0);
    // Only the other bill's 500 is on the line, and neither a head nor an allocation row was kept.
    EXPECT_EQ(line(), "F X1 500.00");
    EXPECT_TRUE(received("1", "A").isZero());
}

TEST_F(AdvanceAllocationTest, TwoBillsCloseTheLineAndDeletingTheSecondReopensIt) {
    WriteOffBill bill(ctx(), "1");
    WriteOffHead first = head();
    ASSERT_TRUE(saveWith(bill, first, "A", "500", {advanceRow("500")}));
    EXPECT_EQ(line(), "F " + first.clsNo + " 500.00");
    WriteOffHead second = head();
    ASSERT_TRUE(saveWith(bill, second, "C", "500", {advanceRow("500")}));
    // 500 + 500 reaches the full 1000, so the line closes and carries the number of the bill that
    // took the last part.
    EXPECT_EQ(line(), "T " + second.clsNo + " 1000.00");
    EXPECT_EQ(count("TF_CLS1", Sql("RP_ID = '1' AND RT_NO = 'R9'")), 2);
    // The list of the second bill as stored: its part and what the first took.
    const QVector<earlier::AllocationRow> stored = earlier::StoredAllocations(ctx(), "1", second.clsNo);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().amtnCls, D("500"));
    // What others took leaves out the bill's own part: 1000 in total less its own 500.
    EXPECT_EQ(stored.first().amtnExCls, D("500"));

    ASSERT_TRUE(bill.remove(second.clsNo));
    // The line opens again and loses its bill number, although the first bill's 500 still counts.
    EXPECT_EQ(line(), "F  500.00");
    EXPECT_EQ(count("TF_CLS1", Sql("CLS_NO = ?", {second.clsNo})), 0);
    EXPECT_EQ(count("TF_CLS1", Sql("CLS_NO = ?", {first.clsNo})), 1);
    EXPECT_TRUE(received("1", "C").isZero());
}

TEST_F(AdvanceAllocationTest, AnEditGivesTheOldPartsBackBeforeTakingTheNewOnes) {
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    ASSERT_TRUE(saveWith(bill, h, "A", "600", {advanceRow("600")}));
    EXPECT_EQ(line(), "F " + h.clsNo + " 600.00");
    // The same bill now takes 400 of the advance (its own 600 is free again for it).
    earlier::AllocationRow row = advanceRow("400");
    // The list does not know which bill will be saved, so the bill's own 600 still counts as taken
    // here.
    EXPECT_EQ(row.amtnExCls, D("600"));
    ASSERT_TRUE(saveWith(bill, h, "A", "400", {row}));
    // The old 600 is given back before the new 400 is taken: 600 - 600 + 400 = 400. Adding without
    // giving back would end at 1000 and close the line.
    EXPECT_EQ(line(), "F " + h.clsNo + " 400.00");
    EXPECT_EQ(count("TF_CLS1", Sql("CLS_NO = ?", {h.clsNo})), 1);
    // Unflagged: the bill keeps no part of the line (its items are then taken by cash line R1/1).
    QVector<earlier::AllocationRow> rows = earlier::OpenReceiptLines(ctx(), "1", "K1", {}, {}, false, "0");
    // The whole list is passed on, but only the first line of R1 is flagged. R9 is among the rows
    // without a flag, so no part of it may be stored.
    for (earlier::AllocationRow& r : rows) {
        r.flag = r.rpNo == u"R1" && r.rtItm == 1;
        if (r.flag) r.amtnCls = D("250");
    }
    ASSERT_TRUE(saveWith(bill, h, "A", "250", rows));
    // No bill holds a part any more, so amount and bill number are both cleared.
    EXPECT_EQ(line(), "F  0.00");
    EXPECT_EQ(receiptState(1), "T " + h.clsNo + " 250.00");
    EXPECT_EQ(count("TF_CLS1", Sql("CLS_NO = ?", {h.clsNo})), 1);
}

TEST_F(AdvanceAllocationTest, AReceiptLineThatIsGoneGetsNoRow) {
    // The row is read while the line still exists, as the list would not offer it after the
    // delete.
    const earlier::AllocationRow row = advanceRow("500");
    company().exec(Sql("DELETE FROM TF_QEN WHERE RP_NO = 'R9'"));
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    // A vanished line does not stop the bill: the save succeeds and just stores no allocation for
    // it.
    ASSERT_TRUE(saveWith(bill, h, "A", "500", {row}));
    EXPECT_EQ(count("TF_CLS1"), 0);
}

TEST_F(AdvanceAllocationTest, TheRebuildOfAdvancesCountsTheirParts) {
    WriteOffBill bill(ctx(), "1");
    WriteOffHead first = head(), second = head();
    ASSERT_TRUE(saveWith(bill, first, "A", "500", {advanceRow("500")}));
    ASSERT_TRUE(saveWith(bill, second, "C", "500", {advanceRow("500")}));
    // The totals on the line are spoilt on purpose while the rows in TF_CLS1 stay, so the rebuild
    // can get the 1000 only by adding up 500 + 500.
    company().exec(Sql("UPDATE TF_QEN SET AMTN_CLS = 0, CLS_ID = 'F' WHERE RP_NO = 'R9'"));
    ArpRebuild rebuild(ctx());
    rebuild.advances = true;
    rebuild.quiet = true;
    ASSERT_TRUE(rebuild.run()) << rebuild.lastError().toStdString();
    EXPECT_EQ(line(), "T " + second.clsNo + " 1000.00");
    ASSERT_TRUE(bill.remove(first.clsNo));
    // Now the flag is wrong the other way: closed, with only the second bill's 500 left. The
    // rebuild must open the line as well as correct the amount.
    company().exec(Sql("UPDATE TF_QEN SET AMTN_CLS = 0, CLS_ID = 'T' WHERE RP_NO = 'R9'"));
    ASSERT_TRUE(rebuild.run()) << rebuild.lastError().toStdString();
    // The bill number in the middle is left out of the comparison, so only flag and amount are
    // checked.
    EXPECT_EQ(line().section(' ', 0, 0) + " " + line().section(' ', 2), "F 500.00");
}

TEST_F(AdvanceAllocationTest, ThePayablesWindowTakesBackOnlyItsOwnSide) {
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    ASSERT_TRUE(saveWith(bill, h, "A", "500", {advanceRow("500")}));
    // A payables allocation row under the same number.
    company().exec(Sql("INSERT INTO TF_CLS1 (RP_ID, CLS_NO, ITM, RT_NO, RT_ITM, AMTN_CLS, AMT_CLS) VALUES ('2', ?, 1, 'P1', 1, ?, 0)",
                       {h.clsNo, D("10").toVariant()}));
    // The bill was opened for side 1, so the delete must match RP_ID as well as the number. By
    // number alone it would take the payables row too.
    ASSERT_TRUE(bill.remove(h.clsNo));
    EXPECT_EQ(count("TF_CLS1", Sql("RP_ID = '1'")), 0);
    EXPECT_EQ(count("TF_CLS1", Sql("RP_ID = '2'")), 1);
}

}  // namespace
}  // namespace qen::test
