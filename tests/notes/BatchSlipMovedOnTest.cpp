// A batch slip gives back only the notes it still holds: once a note of it has moved on (a single
// change of the hub, another slip) the slip is read-only and its edit and delete write nothing;
// a note's new history row follows the highest one.
#include <functional>

#include "BatchSlipFixture.h"
#include "RoundTrip.h"

using namespace qen;
using namespace qen::test;

namespace {
using Op = NoteOperation;
}  // namespace

// Tests what a slip may still do once one of its notes has left it. Each test saves a slip,
// changes a note through the hub or another slip, then tries edit and delete against tables
// compared before and after. The helpers keep the slip's own head valid, so that a refusal can
// only come from the moved note.
class BatchSlipMovedOnTest : public BatchSlipChangeTest {
protected:
    // Adds the slip header and line tables to the posting tables, so a comparison covers the slip
    // itself as well as what it posted.
    RoundTripSnapshot snapshot() {
        std::vector<RoundTripTable> t = PostingRoundTripTables().tables;
        t.push_back({"MF_TCHK", false, {}, {}});
        t.push_back({"TF_TCHK", false, {}, {}});
        return TakeRoundTripSnapshot(company().orv(), t);
    }
    BatchSlipHead slipHead(const QString& kind, const QStringList& notes) {
        BatchSlipHead h = head();
        // Only the discount slip carries amounts in its head, and they must add up to the face
        // total of the notes passed in. Notes of 100 and 40 give a face of 140, so 139 proceeds
        // and 1 interest; with the 40 note alone it is 39 and 1.
        if (kind == "R8") {
            Decimal face;
            for (const QString& n : notes) face += amount(Sql("SELECT AMTN FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = ?", {n}));
            h.amtnCas = face - D("1");
            h.amtnDifCas = D("1");
        }
        return h;
    }
    QString slipOf(const QString& kind, const QStringList& notes, const QString& stored = {}) {
        return saveSlip(kind, slipHead(kind, notes), notes, stored);
    }
};

// Every case starts from a slip with two notes of which only the first moves on, so one moved note
// must be enough to lock the whole slip.
TEST_F(BatchSlipMovedOnTest, ASlipWhoseNoteMovedOnIsReadOnlyAndWritesNothing) {
    const struct {
        const char* name;
        const char* kind;
        const char* side;
        std::function<void(const QString& moved)> moveOn;
    } cases[] = {
        {"collection slip, note withdrawn", "R1", "0",
         [this](const QString& n) { ASSERT_TRUE(changeNote(Op::Withdraw, n)); }},
        {"collection slip, note withdrawn and discounted", "R1", "0",
         [this](const QString& n) {
             ASSERT_TRUE(changeNote(Op::Withdraw, n));
             ASSERT_TRUE(changeNote(Op::Discount, n));
         }},
        {"collection slip, note withdrawn and on another collection slip", "R1", "0",
         [this](const QString& n) {
             ASSERT_TRUE(changeNote(Op::Withdraw, n));
             ASSERT_FALSE(slipOf("R1", {n}).isEmpty());
         }},
        {"collection slip, note on a cash-in slip", "R1", "0",
         [this](const QString& n) { ASSERT_FALSE(slipOf("R2", {n}).isEmpty()); }},
        {"collection slip, note cashed singly", "R1", "0",
         [this](const QString& n) { ASSERT_TRUE(changeNote(Op::CashIn, n)); }},
        {"cash-in slip, note bounced", "R2", "0",
         [this](const QString& n) { ASSERT_TRUE(changeNote(Op::Bounce, n)); }},
        {"discount slip, note bounced", "R8", "0",
         [this](const QString& n) { ASSERT_TRUE(changeNote(Op::Bounce, n)); }},
        {"payable cashing slip, note bounced", "P2", "1",
         [this](const QString& n) { ASSERT_TRUE(changeNote(Op::Bounce, n, "1")); }},
    };
    // The cases share one company and nothing is cleaned up between them, so each takes its own
    // note numbers: M1 and K1, then M2 and K2.
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString moved = QString("M%1").arg(++i), kept = QString("K%1").arg(i);
        note(moved.toLatin1().constData(), "100", c.side);
        note(kept.toLatin1().constData(), "40", c.side);
        const QString no = slipOf(c.kind, {moved, kept});
        ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
        c.moveOn(moved);
        // A failed ASSERT inside the lambda only leaves the lambda, so the loop has to stop itself
        // here.
        if (HasFatalFailure()) return;
        // Taken after the move, so that the comparison at the end sees only what the refused edits
        // and delete wrote.
        const RoundTripSnapshot before = snapshot();

        BatchSlip slip(ctx(), c.kind);
        BatchSlipHead stored;
        QVector<BatchSlipLine> lines;
        ASSERT_TRUE(slip.load(no, stored, lines));
        EXPECT_TRUE(slip.readOnly(stored, lines)) << "the window shows it read-only";
        // Saving the same notes again and saving without the moved note are both refused; the
        // second would otherwise give back a note the slip no longer holds.
        for (const QStringList& notes : {QStringList{moved, kept}, QStringList{kept}}) {
            SCOPED_TRACE(notes.join(",").toStdString());
            EXPECT_TRUE(slipOf(c.kind, notes, no).isEmpty());
            EXPECT_EQ(lastTag_, 15012);
        }
        // Both questions are answered yes, so the delete fails for the moved note and not for a
        // declined prompt.
        prompts_.answers = {mrYes, mrYes};
        EXPECT_FALSE(slip.remove(no));
        EXPECT_EQ(slip.lastTag(), 15012);
        EXPECT_EQ(DiffRoundTripSnapshots(before, snapshot()), "");
    }
}

// The lock follows the notes' present state and is not stored: the same BatchSlip object refuses
// the delete while N1 is withdrawn and accepts it once the undo has put N1 back to status 1.
TEST_F(BatchSlipMovedOnTest, TheSlipIsOpenAgainOnceTheMoveIsUndone) {
    note("N1", "100");
    const QString no = slipOf("R1", {"N1"});
    ASSERT_FALSE(no.isEmpty()) << messages().toStdString();
    ASSERT_TRUE(changeNote(Op::Withdraw, "N1"));
    BatchSlip slip(ctx(), "R1");
    prompts_.answers = {mrYes, mrYes};
    EXPECT_FALSE(slip.remove(no));
    ASSERT_TRUE(undoNote("N1")) << messages().toStdString();
    EXPECT_EQ(status("N1"), "1");
    prompts_.answers = {mrYes, mrYes};
    ASSERT_TRUE(slip.remove(no)) << messages().toStdString();
    EXPECT_EQ(status("N1"), "0");
    EXPECT_EQ(flag("N1"), "F");
    // Only the row from the note's own entry is left; the rows of the slip and of the undone
    // withdrawal are gone.
    EXPECT_EQ(count("TF_CHK"), 1);
}

// A history row an earlier edition took back out of the middle leaves a gap: the slip's row is
// numbered after the highest one, and its take-back leaves the others as they were.
TEST_F(BatchSlipMovedOnTest, TheSlipsRowFollowsTheHighestLine) {
    const struct {
        const char* kind;
        const char* side;
        Op pledge;
    } cases[] = {{"R1", "0", Op::Pledge}, {"R2", "0", Op::Pledge}, {"R8", "0", Op::Pledge}, {"P2", "1", Op::PledgePayable}};
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString no = QString("G%1").arg(++i);
        note(no.toLatin1().constData(), "100", c.side);
        ASSERT_TRUE(changeNote(c.pledge, no, c.side));
        ASSERT_TRUE(changeNote(Op::Withdraw, no, c.side));
        company().exec(Sql("DELETE FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? AND ITM = 2", {c.side, no}));
        const QString slipNo = slipOf(c.kind, {no});
        ASSERT_FALSE(slipNo.isEmpty()) << messages().toStdString();
        EXPECT_EQ(text(Sql("SELECT PZ_NO FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ? AND ITM = 5", {c.side, no})), slipNo);
        ASSERT_EQ(slipOf(c.kind, {no}, slipNo), slipNo) << "saved again under the same line";
        EXPECT_EQ(count("TF_CHK", Sql("CHK_ID = ? AND CHK_NO = ?", {c.side, no})), 4);
        BatchSlip slip(ctx(), c.kind);
        prompts_.answers = {mrYes, mrYes};
        ASSERT_TRUE(slip.remove(slipNo)) << messages().toStdString();
        EXPECT_EQ(text(Sql("SELECT MAX(ITM) FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ?", {c.side, no})).toInt(), 4);
    }
}
