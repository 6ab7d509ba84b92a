// Batch cost of other-expense lines, on the engine of the run.
#include <gtest/gtest.h>

#include "DataSet.h"
#include "posting/BatchCost.h"
#include "PostingFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// Each test starts from the bills and lines set up here. The lines live in memory, and the posting
// reads them from there rather than from a bill body table.
class BatchCost : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        // E1 was saved without approval flow (approved at once), E3 under one (not yet approved).
        company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, OPN_ID, CHK_MAN) VALUES ('EP', 'E1', '2', 'ADMIN')"));
        company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, OPN_ID) VALUES ('EP', 'E3', '2')"));
        // E2 carries PC_NO and BIL_ID, which makes it the linked bill that has to post nothing.
        company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, OPN_ID, PC_NO, BIL_ID) VALUES ('EP', 'E2', '2', 'PC01', 'PC')"));
        // A marked row of the same batch, which the batch cost never touches.
        company().exec(Sql("INSERT INTO Bat_Rec1 (BAT_NO, PRD_NO, WH, PRD_MARK, CST) VALUES ('LOT1', '', '', 'M1', 500)"));
        lines.addField({"BAT_NO", FieldType::String, 20});
        lines.addField({"AMTN_NET", FieldType::Decimal});
        lines.open();
        // The middle line has no batch, so its 80 must not reach Bat_Rec1. LOT1 exists so far only
        // as the marked row, so posting has to add an unmarked LOT1 row and a LOT2 row, which
        // gives three rows.
        for (const auto& [bat, amt] : {std::pair{"LOT1", "120.5"}, std::pair{"", "80"}, std::pair{"LOT2", "30"}}) {
            lines.append();
            lines.setValue("BAT_NO", bat);
            lines.setValue("AMTN_NET", D(amt).toVariant());
            lines.post();
        }
    }
    // Product and warehouse are fixed as blank and the mark is a parameter, so the two LOT1 rows
    // can be read apart.
    Decimal cost(const char* bat, const char* mark = "") {
        return amount(Sql("SELECT CST FROM Bat_Rec1 WHERE BAT_NO = ? AND PRD_NO = '' AND WH = '' AND PRD_MARK = ?",
                          {bat, mark}));
    }
    MMemTable lines;
};

}  // namespace

TEST_F(BatchCost, PostedTakenBackAndPostedTwice) {
    inBill([&] { PostBatchCost(ctx(), lines, "EP", "E1", ""); });
    EXPECT_EQ(cost("LOT1"), D("120.5"));
    EXPECT_EQ(cost("LOT2"), D("30"));
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM Bat_Rec1 WHERE BAT_NO = 'LOT2'")), "F");
    EXPECT_EQ(count("Bat_Rec1"), 3) << "a line without batch adds nothing";
    // The set-up left the table after appending its third line; the posting is expected to end
    // with record number 0.
    EXPECT_EQ(lines.recNo(), 0);

    inBill([&] { UnpostBatchCost(ctx(), lines, "EP", "E1", ""); });
    EXPECT_EQ(cost("LOT1"), D("0"));
    EXPECT_EQ(cost("LOT1", "M1"), D("500")) << "the same four-field key as the posting";

    // Equal quantities in and out should turn CLS_ID from F to T at the next posting. LOT2 stands
    // at 0 after the taking back, so two postings of 30 make 60.
    company().exec(Sql("UPDATE Bat_Rec1 SET QTY_IN = 5, QTY_OUT = 5 WHERE BAT_NO = 'LOT2'"));
    inBill([&] {
        PostBatchCost(ctx(), lines, "EP", "E1", "");
        PostBatchCost(ctx(), lines, "EP", "E1", "");
    });
    EXPECT_EQ(cost("LOT2"), D("60")) << "twice without taking back doubles";
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM Bat_Rec1 WHERE BAT_NO = 'LOT2'")), "T");
}

TEST_F(BatchCost, NothingForALinkedBillAMissingBillOrUnderAFlow) {
    // E2 is linked, E9 has no row in MF_EXP, and E1, which posts in the other tests, is stopped by
    // the flow of CLERK. The one row left is the marked one of the set-up.
    addApprovalFlow("CLERK", "EP");
    inBill([&] {
        PostBatchCost(ctx(), lines, "EP", "E2", "");
        PostBatchCost(ctx(), lines, "EP", "E9", "");
        PostBatchCost(ctx(), lines, "EP", "E1", "CLERK");
    });
    EXPECT_EQ(count("Bat_Rec1"), 1);
}

TEST_F(BatchCost, TakenBackAsTheStoredBillsStampSaysNotAsTodaysFlow) {
    inBill([&] { PostBatchCost(ctx(), lines, "EP", "E1", ""); });
    // E1 has CHK_MAN filled, so it counts as posted even though the flow now exists, and 120.5 and
    // 30 have to come off.
    addApprovalFlow("ADMIN", "EP");
    inBill([&] { UnpostBatchCost(ctx(), lines, "EP", "E1", ""); });
    EXPECT_EQ(cost("LOT1"), D("0")) << "posted when approved, taken back under a flow set up since";
    EXPECT_EQ(cost("LOT2"), D("0"));

    // E3 has no CHK_MAN. Had the missing flow decided instead of that stamp, the costs would fall
    // to -120.5 and -30.
    company().exec(Sql("DELETE FROM SH_USR"));
    inBill([&] { UnpostBatchCost(ctx(), lines, "EP", "E3", ""); });
    EXPECT_EQ(cost("LOT1"), D("0")) << "an unapproved bill posted nothing, so nothing comes off";
    EXPECT_EQ(cost("LOT2"), D("0"));
}
