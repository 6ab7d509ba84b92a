// The batch issue of notes payable: F5 numbering, one note per number registered at the save,
// numbers the register holds refused, edits and deletes giving back what the batch registered.
#include "ChequeFixture.h"
#include "QtPrinters.h"

using namespace qen;
using namespace qen::test;

// Tests the batch sheet without a window: lines are typed into it, numbered and saved, and the
// note register is then read by SQL. A save turns the lines sharing a number into one note, and
// later edits and deletes may only touch notes that have not moved on. The tests therefore change
// a note's status or a bill's approval by SQL between two steps and show the batch again, so that
// it reads the new state.
class IssueBatchTest : public ChequeTest {
protected:
    Decimal noteAmount(const char* no) { return amount(Sql("SELECT AMTN FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = ?", {no})); }
};

TEST_F(IssueBatchTest, F5NumbersTheTickedLinesBelowAndEachNumberBecomesOneNote) {
    IssueBatch& b = batch();
    typeHead(b);
    // A (S1) at 100, then ticked B (S2), C (S1), D (S3), one due date.
    typeLines(b, {{"S1", "10", "100"}, {"S2", "20", "", kDue, true}, {"S1", "30", "", kDue, true}, {"S3", "40", "", kDue, true}});
    b.lines().first();
    ASSERT_TRUE(b.numberFromCurrent());
    // From 100 on: B is another supplier and takes 101, C has the supplier and due date of A and
    // goes back to 100, and D takes 102.
    EXPECT_EQ(lineNumbers(b), (QStringList{"100", "101", "100", "102"}));
    ASSERT_TRUE(b.save()) << messages().toStdString();
    const QString no = b.shownNumber();
    EXPECT_EQ(column("MF_CHK", "CHK_NO", Sql("CHK_ID = '1' AND BIL_ID = 'KM' AND RPC_NO = ?", {no})),
              (QStringList{"100", "101", "102"}));
    // Note 100 carries lines A and C, 10 + 30.
    EXPECT_EQ(noteAmount("100"), D("40"));
    EXPECT_EQ(text(Sql("SELECT CUS_NO FROM MF_CHK WHERE CHK_NO = '100'")), "S1");
    EXPECT_EQ(text(Sql("SELECT BACC_NO FROM MF_CHK WHERE CHK_NO = '101'")), "B1");
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_NO = '102'")), "D");
    EXPECT_FALSE(text(Sql("SELECT CHK_MAN FROM MF_KP WHERE KP_NO = ?", {no})).isEmpty()) << "approved at once without a flow";
    EXPECT_FALSE(text(Sql("SELECT VOH_NO FROM MF_KP WHERE KP_NO = ?", {no})).isEmpty());
    // The batch gets one voucher for all three notes.
    EXPECT_EQ(count("VHED"), 1);
    // Shown as stored: the lines in their order, their notes' status.
    ASSERT_TRUE(b.showSheet(no));
    EXPECT_EQ(lineNumbers(b), (QStringList{"100", "101", "100", "102"}));
    EXPECT_EQ(b.lines().textOf(0, "CHK_STS"), NoteStatusName(ctx(), "1", "D"));
    EXPECT_EQ(b.lines().textOf(0, "CUS_SNM"), "Sup1");
}

TEST_F(IssueBatchTest, ANumberTheRegisterHoldsOrTwoNotesWouldShareIsRefused) {
    // One number is held by a payable of another bill and one by a note received. Both block the
    // batch, so a number has to be free on both sides of the register.
    company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, RPC_NO, BIL_ID, CUS_NO, AMTN, CHK_STS, INT_STS) VALUES "
                       "('1', 'PAY1', 'PT0001', 'PT', 'S1', 5, 'D', 'D'), ('0', 'REC1', 'RT0001', 'RT', 'K1', 5, '0', '0')"));
    // A function that makes a batch is passed rather than a batch, so that a case need not start
    // from what a refused one left behind.
    expectRefused([this] { return std::make_unique<IssueBatch>(ctx()); }, {
        {"a note payable of another bill", true, {{"S1", "10", "PAY1"}}, 19015},
        {"a note received", true, {{"S1", "10", "REC1"}}, 19015},
        {"one number on two suppliers", true, {{"S1", "10", "N1"}, {"S2", "10", "N1"}}, 19007},
        {"one number twice without the option", false, {{"S1", "10", "N1"}, {"S1", "10", "N1"}}, 19007},
        {"one supplier and due with two numbers", true, {{"S1", "10", "N1"}, {"S1", "10", "N2"}}, 19008},
        {"no line left", true, {{"S1", "0", "N1"}, {"S2", "5", ""}}, 19006},
    }, "MF_KP", 0);
}

TEST_F(IssueBatchTest, AnEditReplacesTheUntouchedNotesAndADeleteTakesThemBack) {
    ASSERT_TRUE(saveSheet(batch(), {{"S1", "10", "N1"}, {"S2", "20", "N2"}})) << messages().toStdString();
    const QString no = batch().shownNumber();
    // N1 is cashed meanwhile: its line is locked and its note stays as it is.
    company().exec(Sql("UPDATE MF_CHK SET CHK_STS = '7' WHERE CHK_ID = '1' AND CHK_NO = 'N1'"));
    ASSERT_TRUE(batch().showSheet(no));
    // The lock follows the status found when the sheet is shown, which is why showSheet comes
    // after the update.
    EXPECT_TRUE(batch().lineLocked(0));
    EXPECT_FALSE(batch().lineLocked(1));
    IssueLines& l = batch().lines();
    l.setRecNo(1);
    l.edit();
    l.setValue("AMTN", D("25").toVariant());
    // Changing the number as well as the amount means that N2 has to leave the register and N3 has
    // to enter it.
    l.setValue("CHK_NO", "N3");
    l.post();
    prompts_.answers = {mrYes};  // rebuild the voucher
    ASSERT_TRUE(batch().save()) << messages().toStdString();
    EXPECT_EQ(column("MF_CHK", "CHK_NO", Sql("CHK_ID = '1'")), (QStringList{"N1", "N3"}));
    EXPECT_EQ(noteAmount("N3"), D("25"));
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_NO = 'N1'")), "7");
    // The history of the replaced note goes with it.
    EXPECT_EQ(count("TF_CHK", Sql("CHK_NO = 'N2'")), 0);
    // Deleting gives the number back and removes the voucher and the untouched note.
    prompts_.answers = {mrYes, mrYes};
    ASSERT_TRUE(batch().showSheet(no));
    ASSERT_TRUE(batch().remove()) << messages().toStdString();
    EXPECT_EQ(count("MF_KP"), 0);
    EXPECT_EQ(count("TF_KP"), 0);
    // The cashed N1 outlives the batch that issued it; only the untouched N3 is removed.
    EXPECT_EQ(column("MF_CHK", "CHK_NO", Sql("CHK_ID = '1'")), QStringList{"N1"});
    EXPECT_EQ(count("VHED"), 0);
    // The number of the deleted batch is now kept in BILD.
    EXPECT_EQ(count("BILD", Sql("SQNO = ?", {no})), 1);
}

TEST_F(IssueBatchTest, AnApprovedBatchOpensReadOnly) {
    // The flow must exist before the save, otherwise the batch would be approved at once and get
    // its voucher.
    addApprovalFlow(ctx().record.UserName, "KM");
    ASSERT_TRUE(saveSheet(batch(), {{"S1", "10", "N1"}})) << messages().toStdString();
    const QString no = batch().shownNumber();
    EXPECT_TRUE(isNull(Sql("SELECT CHK_MAN FROM MF_KP WHERE KP_NO = ?", {no})));
    EXPECT_EQ(count("VHED"), 0) << "no voucher under a flow";
    EXPECT_FALSE(batch().readOnly());
    // Closing the approval in SH_DJ is what makes the batch read-only; the same batch was still
    // open to edits just before.
    company().exec(Sql("UPDATE SH_DJ SET USR_CLOSE = 'BOSS' WHERE BIL_ID = 'KM'"));
    // Drops the batch in use, so the next call to batch() starts with a new one that has to read
    // the approval again.
    batch_.reset();
    ASSERT_TRUE(batch().showSheet(no));
    EXPECT_TRUE(batch().readOnly());
    EXPECT_FALSE(batch().remove());
    EXPECT_EQ(count("MF_KP"), 1);
}
