// The undo of a note's change takes back what the change posted, as its history row's approval
// stamp says, whatever the approval flow says by the time of the undo.
#include "NoteHubFixture.h"

using namespace qen;
using namespace qen::test;

namespace {
using Op = NoteOperation;
}  // namespace

class NoteUndoPostedTest : public NoteHubTest {
protected:
    // An approval flow with a first step for the kind: its changes wait for approval.
    void flowOn(const QString& bilId) { addApprovalFlow(ctx().record.UserName, bilId); }
    void flowOff() {
        company().exec(Sql("DELETE FROM SH_USR"));
        company().exec(Sql("DELETE FROM TF_SHLC"));
    }
};

TEST_F(NoteUndoPostedTest, TheUndoGivesBackWhatTheChangePostedWhateverTheFlowIsNow) {
    const struct {
        const char* name;
        Op op;
        bool openItem;
    } ops[] = {{"cash-in", Op::CashIn, false}, {"discount", Op::Discount, false}, {"bad debt", Op::BadDebt, false},
               {"void", Op::Void, true},       {"endorsement", Op::Endorse, true}, {"return", Op::Return, true}};
    int n = 0;
    for (const auto& o : ops)
        for (const bool postedFirst : {true, false}) {
            SCOPED_TRACE(std::string(o.name) + (postedFirst ? ", posted, then a flow" : ", under a flow, then none"));
            Typed t;
            t.no = QString("U%1").arg(++n);
            t.account = "B1";
            ASSERT_TRUE(typeNote(t)) << messages().toStdString();
            const Decimal held = notesHeld("K1");
            const RoundTripSnapshot before = snapshot();
            NoteChangeInput in = input(o.op, "0", t.no);
            in.openItem = o.openItem;
            const QString bilId = NoteOperationBillId(o.op, "0");
            if (!postedFirst) flowOn(bilId);
            ASSERT_TRUE(change(in)) << messages().toStdString();
            EXPECT_EQ(notesHeld("K1"), postedFirst ? held - D("100") : held);
            if (postedFirst) flowOn(bilId);
            else flowOff();
            ASSERT_TRUE(undo("0", t.no)) << messages().toStdString();
            EXPECT_EQ(notesHeld("K1"), held);
            flowOff();
            EXPECT_EQ(DiffRoundTripSnapshots(before, snapshot()), "");
        }
}
