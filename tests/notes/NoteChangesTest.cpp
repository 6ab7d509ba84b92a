// The hub's status operations as services: what each writes, its undo taking every table back, the
// refusals of the undo, the operations each status offers, and two desks on one note (two
// connections, and two processes).
#include <mutex>

#include "DeskProcess.h"
#include "NoteHubFixture.h"
#include "../posting/TwoDesks.h"

using namespace qen;
using namespace qen::test;

namespace {
using Op = NoteOperation;

// One operation on a note brought into its source status by the operations before it.
struct ChangeCase {
    const char* name;
    Op op;
    const char* side;
    // Run in this order by enterNote, each without an open item. Their count also fixes the row
    // numbers expected later.
    std::vector<Op> before;
    bool openItem;
    const char* status;  // after the operation
    int rows, bankDocs, items, vouchers;  // rows each table gains
    bool slip = false;                    // the note is held by collection slip PC1
};

// One line for each operation and source status. Most write one history row, while a withdrawal
// writes two. Asking for an item does not always make one: cancelling a bounced payable is run
// with the wish set and still gains none.
const ChangeCase kCases[] = {
    {"collect", Op::Collect, "0", {}, false, "1", 1, 0, 0, 1},
    {"cash-in received", Op::CashIn, "0", {}, false, "7", 1, 1, 0, 1},
    {"cash-in in collection", Op::CashIn, "0", {Op::Collect}, false, "7", 1, 1, 0, 1},
    {"cash-in of a slip's note", Op::CashIn, "0", {Op::Collect}, false, "7", 1, 1, 0, 1, true},
    {"cash-in payable", Op::CashIn, "1", {}, false, "7", 1, 1, 0, 1},
    {"withdraw from collection", Op::Withdraw, "0", {Op::Collect}, false, "0", 2, 0, 0, 1},
    {"withdraw from pledge", Op::Withdraw, "0", {Op::Pledge}, false, "0", 2, 0, 0, 1},
    {"withdraw payable", Op::Withdraw, "1", {Op::PledgePayable}, false, "D", 2, 0, 0, 0},
    {"void with item", Op::Void, "0", {}, true, "5", 1, 0, 1, 1},
    {"void without item", Op::Void, "0", {}, false, "5", 1, 0, 0, 1},
    {"endorse with item", Op::Endorse, "0", {}, true, "6", 1, 0, 1, 1},
    {"endorse without item", Op::Endorse, "0", {}, false, "6", 1, 0, 0, 1},
    {"discount", Op::Discount, "0", {}, false, "3", 1, 1, 0, 1},
    {"bounce cashed", Op::Bounce, "0", {Op::CashIn}, true, "8", 1, 1, 1, 1},
    {"bounce discounted", Op::Bounce, "0", {Op::Discount}, false, "8", 1, 1, 0, 1},
    {"bounce payable", Op::Bounce, "1", {Op::CashIn}, true, "8", 1, 1, 1, 1},
    {"cancel issued", Op::Cancel, "1", {}, true, "9", 1, 0, 1, 1},
    {"cancel bounced", Op::Cancel, "1", {Op::CashIn, Op::Bounce}, true, "9", 1, 0, 0, 1},
    {"bad debt", Op::BadDebt, "0", {}, false, "A", 1, 0, 0, 0},
    {"pledge", Op::Pledge, "0", {}, false, "2", 1, 0, 0, 1},
    {"pledge payable", Op::PledgePayable, "1", {}, false, "4", 1, 0, 0, 0},
    {"return with item", Op::Return, "0", {}, true, "C", 1, 0, 1, 1},
    {"return without item", Op::Return, "0", {}, false, "C", 1, 0, 0, 1},
};
}  // namespace

// Works on the operations as plain calls, without the hub's window. Most tests enter a note, take
// a snapshot of the tables, run a change or an undo and compare with the snapshot; others read
// single rows. Company settings that a test alters, such as the close date, are set only after the
// note is ready and put back before the next one is entered.
class NoteChangesTest : public NoteHubTest {
protected:
    // The note N1 of the side; a note receivable that is collected first has no account yet.
    void enterNote(const ChangeCase& c, const QString& no) {
        Typed t;
        t.side = c.side;
        t.no = no;
        // The account is left out only where the operation under test is itself the collection.
        // Cases that collect beforehand still have B1 from the start.
        if (QString(c.side) == "0" && c.op != Op::Collect) t.account = "B1";
        ASSERT_TRUE(typeNote(t)) << messages().toStdString();
        if (c.slip) {
            // The slip with its line must exist before the operations run, since the cash-in has
            // to find it through the note's number.
            company().exec(Sql("INSERT INTO MF_TCHK (PC_ID, PC_NO, PC_DD, PC_FLAG) VALUES ('R1', 'PC1', ?, 'R1')",
                               {at(kNoteDate)}));
            company().exec(Sql("INSERT INTO TF_TCHK (PC_ID, PC_NO, ITM, CHK_NO) VALUES ('R1', 'PC1', 1, ?)", {no}));
        }
        for (Op b : c.before) {
            NoteChangeInput in = input(b, c.side, no);
            // Preparation makes no items, so an item found later comes from the operation under
            // test.
            in.openItem = false;
            ASSERT_TRUE(change(in)) << messages().toStdString();
        }
        // A slip's note in collection was put there by the slip.
        if (c.slip) company().exec(Sql("UPDATE MF_CHK SET PC_FLAG = 'R1' WHERE CHK_ID = '0' AND CHK_NO = ?", {no}));
    }
};

TEST_F(NoteChangesTest, EveryOperationWritesItsRowsAndItsUndoTakesEveryTableBack) {
    int n = 0;
    for (const ChangeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The notes of earlier cases stay in the tables, so each case needs a number of its own.
        const QString no = QString("C%1").arg(++n);
        enterNote(c, no);
        // A failed ASSERT inside enterNote ends only that helper; without this line the case would
        // go on with a half-prepared note.
        if (HasFatalFailure()) return;
        // Taken after the preparation: the undo has to lead back to the source status, not to a
        // note just entered.
        const RoundTripSnapshot before = snapshot();
        // Rows of earlier notes are still there, so the checks below compare growth and not
        // totals.
        const int rows = count("TF_CHK"), docs = count("MF_BAC"), items = count("MF_ARP"), vouchers = count("VHED");
        NoteChangeInput in = input(c.op, c.side, no);
        in.openItem = c.openItem;
        NoteChangeResult result;
        ASSERT_TRUE(change(in, &result)) << messages().toStdString();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(row(c.side, no).sts, c.status);
        EXPECT_EQ(count("TF_CHK") - rows, c.rows);
        EXPECT_EQ(count("MF_BAC") - docs, c.bankDocs);
        EXPECT_EQ(count("MF_ARP") - items, c.items);
        EXPECT_EQ(count("VHED") - vouchers, c.vouchers);
        // Entry row, preparation and new rows are counted together. Withdrawing from collection
        // gives 1 + 1 + 2, so the highest row is 4.
        EXPECT_EQ(text(Sql("SELECT MAX(ITM) FROM TF_CHK WHERE CHK_ID = ? AND CHK_NO = ?", {c.side, no})).toInt(),
                  int(c.before.size()) + 1 + c.rows);
        // Cashing its note moves the slip's own mark from R1 to DX. The snapshot check below also
        // covers the way back.
        if (c.slip) EXPECT_EQ(text(Sql("SELECT PC_FLAG FROM MF_TCHK WHERE PC_NO = 'PC1'")), "DX");
        // Every new row is approved at once (no approval flow) and the gate lets the next one in.
        EXPECT_TRUE(NoteNewestChangeApproved(ctx(), c.side, no));
        EXPECT_EQ(undoRefusal(c.side, no), 0);
        ASSERT_TRUE(undo(c.side, no)) << messages().toStdString();
        // The comparison returns the differences as text, so an empty string means that every
        // table in the snapshot is as before.
        EXPECT_EQ(DiffRoundTripSnapshots(before, snapshot()), "");
    }
}

// No change is dated in the closed period, and no change dated there is undone: their postings
// are in a closed month. The day after the close date is open.
TEST_F(NoteChangesTest, AChangeOrItsUndoInTheClosedPeriodIsRefused) {
    int n = 0;
    for (const ChangeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString no = QString("Z%1").arg(++n);
        enterNote(c, no);
        if (HasFatalFailure()) return;
        // Set only now, because the note and its preparing changes have to be entered while the
        // period is still open.
        ctx().record.CloseDate = QDate(2026, 3, 31);
        const RoundTripSnapshot before = snapshot();
        NoteChangeInput in = input(c.op, c.side, no);
        in.openItem = c.openItem;
        in.date = QDate(2026, 3, 25);
        NoteChangeResult r;
        EXPECT_FALSE(change(in, &r));
        EXPECT_EQ(r.refusal, 10122);
        // The refusal names the text set its number belongs to; this one comes from the common
        // texts and not from those of the hub.
        EXPECT_EQ(r.refusalSet, "COMMON");
        // Without a preparing change there is only the entry row, and an undo would be refused for
        // that reason instead of the date.
        if (!c.before.empty()) {
            NoteUndoResult u;
            EXPECT_FALSE(undo(c.side, no, &u)) << "the change before it is dated in the closed period";
            EXPECT_EQ(u.refusal, 10122);
        }
        EXPECT_EQ(DiffRoundTripSnapshots(before, snapshot()), "");
        // The same input one day after the close date goes through, so the date alone was the
        // reason for the refusal.
        in.date = QDate(2026, 4, 1);
        EXPECT_TRUE(change(in)) << messages().toStdString();
        // Reopened for the next case, whose note is entered with earlier dates.
        ctx().record.CloseDate = QDate();
    }
}

TEST_F(NoteChangesTest, ThePostingsOfTheChangesAreThoseOfTheirKinds) {
    // An endorsement's item is the endorsee's, negative, and lowers its payables.
    ASSERT_TRUE(typeNote({}));
    NoteChangeInput in = input(Op::Endorse);
    in.openItem = true;
    ASSERT_TRUE(change(in));
    // The item stands on the payables side with the endorsee S1, not with K1 who gave the note.
    EXPECT_EQ(text(Sql("SELECT ARP_ID || '/' || CUS_NO || '/' || BIL_ID FROM MF_ARP")), "2/S1/R9");
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_ARP")), D("-100"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_NET FROM MF_ARP")), D("-100"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_ARP FROM SARP WHERE ARP_ID = '2' AND CUS_NO = 'S1'")), D("-100"));
    EXPECT_EQ(notesHeld("K1"), D("0"));
    EXPECT_EQ(text(Sql("SELECT CT_SUP || '/' || CT_BIL_NO FROM MF_CHK")), "S1/E1");
    // The history row keeps the number of the item it made, which ties the two together.
    EXPECT_EQ(text(Sql("SELECT ARP_NO FROM TF_CHK WHERE ITM = 2")), text(Sql("SELECT ARP_NO FROM MF_ARP")));

    // A payable bounce brings the money back ("+") and makes the supplier's payable again.
    Typed p;
    p.side = "1";
    p.no = "P1";
    ASSERT_TRUE(typeNote(p));
    ASSERT_TRUE(change(Op::CashIn, "1", "P1"));
    in = input(Op::Bounce, "1", "P1");
    in.openItem = true;
    ASSERT_TRUE(change(in));
    // Row 1 is the entry, row 2 the cash-in and row 3 the bounce.
    const QString bbNo = text(Sql("SELECT BB_NO FROM TF_CHK WHERE CHK_ID = '1' AND CHK_NO = 'P1' AND ITM = 3"));
    EXPECT_EQ(text(Sql("SELECT ADD_ID FROM TF_BAC WHERE BB_NO = ?", {bbNo})), "+");
    EXPECT_FALSE(isNull(Sql("SELECT CHK_MAN FROM MF_BAC WHERE BB_NO = ?", {bbNo})));
    // Only the start is compared, because the rest of the item's number depends on the numbering.
    EXPECT_EQ(text(Sql("SELECT BIL_ID || '/' || ARP_NO FROM MF_ARP WHERE ARP_ID = '2' AND BIL_NO = 'P1'")).left(5), "P3/AP");
    // The endorsement above left -100 with S1, and the payable made again adds 100, so the balance
    // is back at 0.
    EXPECT_EQ(amount(Sql("SELECT AMTN_ARP FROM SARP WHERE ARP_ID = '2' AND CUS_NO = 'S1'")), D("0"));
    EXPECT_TRUE(text(Sql("SELECT CHK_REM FROM TF_CHK WHERE CHK_ID = '1' AND CHK_NO = 'P1' AND ITM = 3")).contains("P1"));

    // Under an approval flow for "P3" the bounce's bank document waits unapproved and no item is made.
    Typed p2 = p;
    p2.no = "P2";
    ASSERT_TRUE(typeNote(p2));
    ASSERT_TRUE(change(Op::CashIn, "1", "P2"));
    // The flow is added after the cash-in, so only the bounce runs into it.
    addApprovalFlow(ctx().record.UserName, "P3");
    in = input(Op::Bounce, "1", "P2");
    in.openItem = true;
    ASSERT_TRUE(change(in));
    const QString bb2 = text(Sql("SELECT BB_NO FROM TF_CHK WHERE CHK_ID = '1' AND CHK_NO = 'P2' AND ITM = 3"));
    EXPECT_TRUE(isNull(Sql("SELECT CHK_MAN FROM MF_BAC WHERE BB_NO = ?", {bb2})));
    EXPECT_EQ(count("MF_ARP", Sql("BIL_NO = 'P2'")), 0);
    // What exists instead of the item is an approval entry for history row 3, the bounce.
    EXPECT_EQ(count("SH_DJ", Sql("BIL_ID = 'P3' AND BIL_NO = 'P2' AND BIL_ITM = 3")), 1);

    // A withdrawal writes the "B" row, holding the voucher, and the row back in hand.
    Typed r2;
    r2.no = "N2";
    ASSERT_TRUE(typeNote(r2));
    ASSERT_TRUE(change(Op::Collect, "0", "N2"));
    ASSERT_TRUE(change(Op::Withdraw, "0", "N2"));
    // After the entry and the collection in rows 1 and 2, the withdrawal takes rows 3 and 4. Only
    // row 3 carries a voucher, and row 4 gives the note its status again.
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM TF_CHK WHERE CHK_NO = 'N2' AND ITM = 3")), "B");
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM TF_CHK WHERE CHK_NO = 'N2' AND ITM = 4")), "0");
    EXPECT_FALSE(text(Sql("SELECT VOH_NO FROM TF_CHK WHERE CHK_NO = 'N2' AND ITM = 3")).isEmpty());
    EXPECT_TRUE(isNull(Sql("SELECT VOH_NO FROM TF_CHK WHERE CHK_NO = 'N2' AND ITM = 4")));
    EXPECT_FALSE(text(Sql("SELECT CHK_MAN FROM TF_CHK WHERE CHK_NO = 'N2' AND ITM = 3")).isEmpty());
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_NO = 'N2'")), "0");
}

TEST_F(NoteChangesTest, RefusedInputWritesNothing) {
    Typed t;
    // With an account on the note the unchanged input is valid, so each case fails by its one edit
    // alone.
    t.account = "B1";
    ASSERT_TRUE(typeNote(t));
    const RoundTripSnapshot before = snapshot();
    const struct {
        const char* name;
        Op op;
        std::function<void(NoteChangeInput&)> edit;
        int refusal;
    } cases[] = {
        {"discount off by a hundredth", Op::Discount, [](NoteChangeInput& in) { in.amtnDifCas = D("5.01"); }, 12001},
        {"discount off by a ten-thousandth", Op::Discount, [](NoteChangeInput& in) { in.amtnCas = D("95.0001"); }, 12001},
        {"discount charging beyond the note", Op::Discount,
         [](NoteChangeInput& in) {
             // The sum still fits, -1.02 + 101.02 = 100, so a check of the sum alone would let it
             // pass; it is refused because the charge exceeds the note.
             in.amtnCas = D("-1.02");
             in.amtnDifCas = D("101.02");
         },
         12001},
        {"discount without account", Op::Discount, [](NoteChangeInput& in) { in.account = " "; }, 12002},
        {"collection without account", Op::Collect, [](NoteChangeInput& in) { in.account.clear(); }, 13001},
        {"cash-in without account", Op::CashIn, [](NoteChangeInput& in) { in.account.clear(); }, 15003},
        {"endorsement without endorsee", Op::Endorse, [](NoteChangeInput& in) { in.ctSup.clear(); }, 13001},
        {"endorsement without number", Op::Endorse, [](NoteChangeInput& in) { in.ctBilNo.clear(); }, 13002},
        {"no date", Op::Pledge, [](NoteChangeInput& in) { in.date = QDate(); }, 19008},
        {"list row moved on", Op::Pledge, [](NoteChangeInput& in) { in.listStatus = "1"; }, 19007},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new valid input for each case, so that one edit does not carry over into the next.
        NoteChangeInput in = input(c.op);
        c.edit(in);
        NoteChangeResult r;
        EXPECT_FALSE(change(in, &r));
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_EQ(DiffRoundTripSnapshots(before, snapshot()), "");
    }
    // An unapproved newest change shuts the gate, also for an operation already open.
    company().exec(Sql("UPDATE TF_CHK SET CHK_MAN = NULL"));
    // A second snapshot is needed, as the update above has itself changed the history rows.
    const RoundTripSnapshot unapproved = snapshot();
    NoteChangeResult r;
    EXPECT_FALSE(change(input(Op::Pledge), &r));
    EXPECT_EQ(r.refusal, 19006);
    EXPECT_EQ(DiffRoundTripSnapshots(unapproved, snapshot()), "");
}

TEST_F(NoteChangesTest, TheUndoRefusesWhatItMayNotTakeBack) {
    // Only the entry row: nothing to undo.
    ASSERT_TRUE(typeNote({}));
    // The refusal is the same number that a partly settled item gives further down.
    EXPECT_EQ(undoRefusal(), 12002);
    EXPECT_FALSE(undo());
    // A collection made by a batch slip: its row names the slip.
    ASSERT_TRUE(change(Op::Collect));
    // Made to look like a slip's work by SQL: the mark is on the note and the slip's number on the
    // collection row.
    company().exec(Sql("UPDATE MF_CHK SET PC_FLAG = 'R1'"));
    company().exec(Sql("UPDATE TF_CHK SET PZ_NO = 'PC1' WHERE ITM = 2"));
    EXPECT_EQ(undoRefusal(), 12001);
    NoteUndoResult u;
    EXPECT_FALSE(undo("0", "N1", &u));
    EXPECT_EQ(u.refusal, 12001);
    // The refused undo has left the note in collection.
    EXPECT_EQ(row("0", "N1").sts, "1");

    // A bounce whose new item has been partly settled.
    Typed t;
    t.no = "N2";
    t.account = "B1";
    ASSERT_TRUE(typeNote(t));
    ASSERT_TRUE(change(Op::CashIn, "0", "N2"));
    NoteChangeInput in = input(Op::Bounce, "0", "N2");
    in.openItem = true;
    ASSERT_TRUE(change(in));
    // 10 of the new item are settled. Taking the item back would leave that settlement without its
    // item.
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 10 WHERE BIL_NO = 'N2'"));
    EXPECT_EQ(undoRefusal("0", "N2"), 12002);
    const RoundTripSnapshot before = snapshot();
    EXPECT_FALSE(undo("0", "N2", &u));
    EXPECT_EQ(u.refusal, 12002);
    EXPECT_EQ(DiffRoundTripSnapshots(before, snapshot()), "");

    // A voucher that cannot be removed stops the undo with nothing written.
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 0 WHERE BIL_NO = 'N2'"));
    // With the accounts closed up to the date of the change, the bounce's voucher can no longer be
    // removed.
    ctx().record.AccountCloseDate = kChangeDate;
    prompts_.answers = {mrNo};
    const RoundTripSnapshot closed = snapshot();
    EXPECT_FALSE(undo("0", "N2", &u));
    EXPECT_EQ(u.refusal, 12010);
    // The snapshot was taken after the close date was set, so this shows that nothing else was
    // taken back before the voucher stopped the undo.
    EXPECT_EQ(DiffRoundTripSnapshots(closed, snapshot()), "");
    ctx().record.AccountCloseDate = QDate();

    // A cash note cashed at entry.
    Typed cash;
    cash.no = "N3";
    cash.account = "B1";
    cash.cash = true;
    // The note is cashed by its own entry, so there is no earlier status to go back to and the
    // refusal has a number of its own.
    cash.status = 1;
    ASSERT_TRUE(typeNote(cash)) << messages().toStdString();
    EXPECT_EQ(undoRefusal("0", "N3"), 12008);
}

TEST_F(NoteChangesTest, EachStatusOffersItsOperations) {
    const struct {
        const char* side;
        const char* sts;
        std::vector<Op> ops;
    } cases[] = {
        {"0", "0", {Op::Collect, Op::CashIn, Op::Void, Op::Endorse, Op::Discount, Op::BadDebt, Op::Pledge, Op::Return}},
        {"0", "1", {Op::CashIn, Op::Withdraw}},
        {"0", "2", {Op::Withdraw}},
        {"0", "3", {Op::Bounce}},
        {"0", "7", {Op::Bounce}},
        {"0", "5", {}},
        {"0", "8", {}},
        {"0", "C", {}},
        {"0", "D", {}},
        {"0", "", {}},
        {"1", "D", {Op::CashIn, Op::Cancel, Op::PledgePayable}},
        {"1", "4", {Op::Withdraw}},
        {"1", "7", {Op::Bounce}},
        {"1", "8", {Op::Cancel}},
        {"1", "5", {}},
        {"1", "9", {}},
        {"1", "0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.side) + "/" + c.sts);
        // Lists are compared in order, so the sequence of the operations counts as well. A status
        // of the other side offers nothing: "D" has operations for a payable but none for a note
        // received.
        EXPECT_EQ(EnabledNoteOperations(c.side, c.sts), QList<Op>(c.ops.begin(), c.ops.end()));
    }
}

TEST_F(NoteChangesTest, TwoDesksOnOneNeverBothMoveIt) {
    Typed t;
    t.account = "B1";
    ASSERT_TRUE(typeNote(t));
    LoadFormResourceStr(ctx(), "QENCC", 19007);
    const TCompanyRecord record = ctx().record;
    // All inputs are built before the desks start and so carry the status the note has now. The
    // desk that comes second works from an outdated status, which is what the refusal rests on.
    const NoteChangeInput cashIn = input(Op::CashIn), voidIt = input(Op::Void), collect = input(Op::Collect);
    struct Prompts : Prompter {
        int messageDlg(const QString& text, MsgDlgType, int) override {
            // Both desks may bring up a message at the same time, and the list must not be changed
            // by two threads at once.
            std::lock_guard lock(m);
            shown << text;
            return mrOK;
        }
        std::mutex m;
        QStringList shown;
    } prompts;
    setPrompter(&prompts);
    // In the second pair both desks want the same change. The final status would look right even
    // if both had gone through, so the row count has to tell.
    for (const auto& pair : {std::pair{cashIn, voidIt}, std::pair{collect, collect}}) {
        bool ok[2] = {false, false};
        const auto desk = [&](int d, const NoteChangeInput& in) {
            // The desk number and the input are copied into the returned function, because the
            // parameters they come from are gone when it runs. The rest is captured by reference
            // and outlives both desks.
            return [&, d, in](CompanyContext& c) {
                NoteChangeResult r;
                // Each desk writes only its own element, so no lock is needed here.
                ok[d] = ChangeNoteStatus(c, in, r);
            };
        };
        onTwoDesks(company().setting(), record, desk(0, pair.first), desk(1, pair.second));
        // Exactly one desk succeeds; both failing would be as wrong as both succeeding.
        EXPECT_NE(ok[0], ok[1]);
        // The entry row and the one change that won.
        EXPECT_EQ(count("TF_CHK"), 2);
        // The undo may ask questions, so the scripted answers are in place for it; the locked
        // prompter returns for the next pair.
        setPrompter(&prompts_);
        ASSERT_TRUE(undo());
        setPrompter(&prompts);
    }
    // The local prompter ends with this function and must not remain installed.
    setPrompter(&prompts_);
}

TEST_F(NoteChangesTest, TheNotesInHandLeaveWithTheNoteAndComeBackInItsMonth) {
    ASSERT_TRUE(typeNote({}));
    // The note's 100 stand in the month it was received; the changes below are dated in April.
    const Decimal march = notesHeld("K1");
    ASSERT_EQ(march, D("100"));
    for (const bool item : {false, true}) {
        SCOPED_TRACE(item ? "with item" : "without item");
        for (Op op : {Op::Void, Op::Return, Op::Endorse}) {
            NoteChangeInput in = input(op);
            in.date = QDate(2026, 4, 5);
            in.openItem = item;
            ASSERT_TRUE(change(in)) << messages().toStdString();
            EXPECT_EQ(notesHeld("K1"), D("0"));
            // April stays at 0 too. Taking the note out in the month of the change would give 100
            // in March and -100 in April.
            EXPECT_EQ(notesHeld("K1", 4), D("0"));
            EXPECT_EQ(count("MF_ARP"), item ? 1 : 0);
            // The item, unlike the notes in hand, follows the date of the change.
            if (item) EXPECT_EQ(text(Sql("SELECT BIL_DD FROM MF_ARP")).left(10), "2026-04-05");
            ASSERT_TRUE(undo());
            EXPECT_EQ(notesHeld("K1"), march);
            // Rows for April may remain after the undo, but only with zero amounts.
            EXPECT_EQ(count("SARP", Sql("MONTHS = 4 AND (AMTN_CHK <> 0 OR AMTN_ARP <> 0)")), 0);
        }
    }
}

// A note whose bill was never approved never entered the customer's notes in hand: a change
// that takes it out and its undo leave them as they are.
TEST_F(NoteChangesTest, ANoteItsBillNeverPostedLeavesNothingOfTheNotesInHand) {
    ASSERT_TRUE(typeNote({}));
    // As an unapproved bill leaves it: registered, unstamped, not in the balance.
    company().exec(Sql("UPDATE MF_CHK SET CHK_MAN = NULL, CLS_DATE = NULL, RPC_NO = 'RT61180001'"));
    // With the balance at 0, a change that took the note out all the same would show as -100, and
    // an undo that put it back as 100.
    company().exec(Sql("UPDATE SARP SET AMTN_CHK = 0"));
    for (Op op : {Op::CashIn, Op::Void, Op::Return, Op::Endorse}) {
        SCOPED_TRACE(int(op));
        ASSERT_TRUE(change(op)) << messages().toStdString();
        EXPECT_EQ(notesHeld("K1"), D("0"));
        ASSERT_TRUE(undo());
        EXPECT_EQ(notesHeld("K1"), D("0"));
    }
}

TEST_F(NoteChangesTest, TheNewRowFollowsTheHighestLineNotTheCount) {
    ASSERT_TRUE(typeNote({}));
    ASSERT_TRUE(change(Op::Collect));
    // Rows 1 and 5 leave a count of 2 but a highest line of 5. The next row must be 6; counting
    // would give 3.
    company().exec(Sql("UPDATE TF_CHK SET ITM = 5 WHERE ITM = 2"));
    ASSERT_TRUE(change(Op::CashIn));
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM TF_CHK WHERE ITM = 6")), "7");
    EXPECT_EQ(count("TF_CHK"), 3);
    ASSERT_TRUE(undo());
    // The undo removes row 6 only and goes back to the collection in row 5, across the gap.
    EXPECT_EQ(text(Sql("SELECT MAX(ITM) FROM TF_CHK")), "5");
    EXPECT_EQ(row("0", "N1").sts, "1");
}

TEST_F(NoteChangesTest, TheUndoGivesBackTheMarkOfTheCollectionSlipOnly) {
    Typed t;
    t.account = "B1";
    ASSERT_TRUE(typeNote(t));
    ASSERT_TRUE(change(Op::Collect));
    // The same number on a payable slip sorts first; the note's own slip is the collection slip.
    company().exec(Sql("INSERT INTO MF_TCHK (PC_ID, PC_NO, PC_FLAG) VALUES ('P2', 'PAY1', 'P2'), ('R1', 'PC1', 'R1')"));
    company().exec(Sql("INSERT INTO TF_TCHK (PC_ID, PC_NO, ITM, CHK_NO) VALUES ('P2', 'PAY1', 1, 'N1'), ('R1', 'PC1', 1, 'N1')"));
    // The note itself carries the mark of the collection slip, as a collection by slip would leave
    // it.
    company().exec(Sql("UPDATE MF_CHK SET PC_FLAG = 'R1'"));
    ASSERT_TRUE(change(Op::CashIn));
    EXPECT_EQ(text(Sql("SELECT PC_FLAG FROM MF_TCHK WHERE PC_NO = 'PC1'")), "DX");
    // The payable slip lists the same number but belongs to the other side, so neither the cash-in
    // nor the undo may change its mark.
    EXPECT_EQ(text(Sql("SELECT PC_FLAG FROM MF_TCHK WHERE PC_NO = 'PAY1'")), "P2");
    ASSERT_TRUE(undo());
    EXPECT_EQ(text(Sql("SELECT PC_FLAG FROM MF_TCHK WHERE PC_NO = 'PC1'")), "R1");
    EXPECT_EQ(text(Sql("SELECT PC_FLAG FROM MF_TCHK WHERE PC_NO = 'PAY1'")), "P2");
}

TEST_F(NoteChangesTest, AnItemMadeBeforeAnApprovalFlowIsTakenBackWithItsBalance) {
    ASSERT_TRUE(typeNote({}));
    NoteChangeInput in = input(Op::Void);
    in.openItem = true;
    ASSERT_TRUE(change(in));
    ASSERT_EQ(count("MF_ARP"), 1);
    // The item has been posted to the balance before any flow exists.
    ASSERT_EQ(amount(Sql("SELECT AMTN_ARP FROM SARP WHERE ARP_ID = '1' AND CUS_NO = 'K1'")), D("100"));
    company().exec(Sql("DELETE FROM SH_DJ"));
    // A flow for this kind of bill now exists although the item was approved without one. The undo
    // must go by what was posted, or the 100 would stay in the balance after the item is gone.
    addApprovalFlow(ctx().record.UserName, "R4");
    ASSERT_TRUE(undo()) << messages().toStdString();
    EXPECT_EQ(count("MF_ARP"), 0);
    EXPECT_EQ(amount(Sql("SELECT AMTN_ARP FROM SARP WHERE ARP_ID = '1' AND CUS_NO = 'K1'")), D("0"));
    EXPECT_EQ(count("TF_CHK"), 1);
}

namespace {

// What the other process needs of a collection: operation, side, number, list status, batch mark,
// date and account.
QString DeskPlan(const NoteChangeInput& in) {
    // The order has to match the fields the child reads back by position. An empty batch mark
    // still takes its place between two bars, so there are always seven.
    return QStringList{QString::number(int(in.op)), in.chkId, in.chkNo, in.listStatus, in.pcFlag,
                       in.date.toString(Qt::ISODate), in.account}
        .join(u'|');
}

}  // namespace

TEST_F(NoteChangesTest, TwoProcessesNeverBothMoveOneNote) {
    Typed t;
    t.account = "B1";
    ASSERT_TRUE(typeNote(t));
    const NoteChangeInput collect = input(Op::Collect);
    // The child is started by the name of its test, so the two must be changed together. This
    // process makes its own change in the function passed along.
    const QString result = RunDeskChild(company(), "NoteDeskChild.ChangesWhenTold", DeskPlan(collect),
                                        [&] { EXPECT_TRUE(change(collect)) << messages().toStdString(); });
    // The child still holds the list status from before the collection, finds the note moved on
    // and is refused.
    EXPECT_EQ(result, "refused 19007");
    // The entry row and this process's collection; the child has added nothing.
    EXPECT_EQ(count("TF_CHK"), 2);
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK")), "1");
}

// The child process of the test above; skipped when the test program runs by itself.
TEST(NoteDeskChild, ChangesWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of NoteChangesTest";
    const QStringList f = setup->plan.split(u'|');
    // Guards the reads by position below against a plan with more or fewer fields.
    ASSERT_EQ(f.size(), 7);
    NoteChangeInput in;
    in.op = static_cast<NoteOperation>(f[0].toInt());
    in.chkId = f[1];
    in.chkNo = f[2];
    in.listStatus = f[3];
    in.pcFlag = f[4];
    in.date = QDate::fromString(f[5], Qt::ISODate);
    // The text form of the date is not part of the plan and is made again from the date.
    in.dateText = in.date.toString("yyyy/MM/dd");
    in.account = f[6];
    ScriptedPrompter messages;
    TCompanyRecord record;
    record.UserName = QStringLiteral("ADMIN");
    record.CompNo = QStringLiteral("01");
    QString out;
    {
        auto ctx = OpenDesk(setup->company, record, QStringLiteral("_child"));
        CompanyContext::setCurrent(ctx.get());
        // The desk is already open when the child reports ready, and the change is tried only once
        // this call has returned true.
        ASSERT_TRUE(DeskChildReady(*ctx));
        NoteChangeResult r;
        out = ChangeNoteStatus(*ctx, in, r) ? QStringLiteral("changed") : QStringLiteral("refused %1").arg(r.refusal);
        // Cleared before the block ends, because the context is destroyed there and the shared
        // pointer to it would be left dangling.
        CompanyContext::setCurrent(nullptr);
    }
    // Printed after the desk is closed; this line is the result the parent process compares.
    PrintDeskResult(out);
}
