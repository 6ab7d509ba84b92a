// A bill's note that another desk moved on and back to its first status (collected, then
// withdrawn) is still a note that moved on, for every bill by the one test: a receipt shown before
// is then read-only, so that its delete or a change of its party is refused and the note stays
// registered to the receipt that names it, as the register holds it.
#include "MixedFixture.h"
#include "notes/NoteChanges.h"

namespace qen::test {
namespace {

class MixedNotes : public MixedTest {};

TEST_F(MixedNotes, AReceiptWhoseNoteMovedOnAndCameBackKeepsIt) {
    RegisterReceiptReaders();
    RegisterNoteReaders();
    struct Case {
        const char* name;
        bool remove;
        int refusal;
    };
    for (const Case& c : {Case{"change of party", false, 19003}, Case{"delete", true, 19001}}) {
        SCOPED_TRACE(c.name);
        ReceiptSteps receipts(ctx(), prompts_, "1", {"K2"});
        ReceiptBill& bill = receipts.bill();
        MSQLTable& h = receipts.head();
        bill.newBill();
        h.setValue("RP_DD", at(QDate(2026, 3, 10)));
        bill.leaveDate();
        h.setValue("CUS_NO", "K2");
        ASSERT_TRUE(bill.leaveCustomer());
        h.setValue("VOH_ID", "01");
        h.setValue("CACC_NO", "C1");
        h.setValue("AMTN_BC", D("20").toVariant());
        h.setValue("CHK1_NO", "N1");
        h.setValue("AMTN_CHK1", D("49.60").toVariant());
        bill.notes[0].bank = "BK1";
        bill.notes[0].due = QDate(2026, 5, 10);
        bill.amountsChanged();
        bill.distribute();
        ASSERT_TRUE(bill.save()) << prompts_.shown.join(" / ").toStdString();
        const QString no = receipts.number();
        ASSERT_TRUE(bill.showBill(no));

        // Another desk collects the note and withdraws it again.
        {
            auto other = OpenDesk(company().setting(), ctx().record, "_other");
            for (const NoteOperation op : {NoteOperation::Collect, NoteOperation::Withdraw}) {
                NoteChangeResult r;
                ASSERT_TRUE(ChangeNoteStatus(*other, StoredNoteChange(*other, op, "0", "N1"), r)) << r.refusal;
            }
        }
        ASSERT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_NO = 'N1'")), "0");

        prompts_.shown.clear();
        if (c.remove) {
            EXPECT_FALSE(bill.remove());
        } else {
            h.edit();
            h.setValue("CUS_NO", "K1");
            ASSERT_TRUE(bill.leaveCustomer());
            bill.distribute();
            EXPECT_FALSE(bill.save());
            bill.cancelEdit();
        }
        EXPECT_EQ(bill.lastTag(), c.refusal) << prompts_.shown.join(" / ").toStdString();
        EXPECT_EQ(text(Sql("SELECT RPC_NO FROM MF_CHK WHERE CHK_NO = 'N1'")), no);
        EXPECT_EQ(text(Sql("SELECT CUS_NO FROM TF_QEN WHERE RP_NO = ? AND ITM = 1", {no})), "K2");
        EXPECT_EQ(CheckRoundTripRebuilds(company().orv(), MixedRoundTripTables()).toStdString(), "");

        // The next case starts afresh: the note's steps undone, the receipt deleted.
        for (int i = 0; i < 2; ++i) {
            NoteUndoResult u;
            ASSERT_TRUE(UndoNoteChange(ctx(), "0", "N1", text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_NO = 'N1'")), u));
        }
        ASSERT_TRUE(bill.showBill(no));
        ASSERT_TRUE(bill.remove()) << prompts_.shown.join(" / ").toStdString();
        EXPECT_EQ(count("MF_CHK"), 0);
    }
    ForgetMixedReaders();
}

}  // namespace
}  // namespace qen::test
