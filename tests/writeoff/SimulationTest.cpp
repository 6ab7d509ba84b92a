// The clearing simulation's service: the items it offers in both modes, its checks, its numbering
// and approval, and the lock while a payment holds it.
#include "SimulationFixture.h"
#include "../posting/TwoDesks.h"
#include "DeskProcess.h"
#include "ScopedProgramRights.h"
#include "receipts/SimulatedPayments.h"

namespace qen::test {
namespace {

// The clearing simulation's service is exercised against a test database. Most tests save through
// SimulationBill or the fixture's saveSim, then read the tables with plain SQL or load the
// simulation again. They build on the fixture's open items P1 and P2 of 150 each for supplier S1.
// Payments come in as a real payment bill, as a direct call of LinkSimulatedPayment, or as columns
// set by hand. The last groups let two desks, or two processes, work on the same simulation or
// number.
TEST_F(SimulationTest, ModeTwoHidesWhatApprovedFreeSimulationsCoverAndModeOneOffersIt) {
    saveSim({{"P1", "150"}, {"P2", "100"}});
    EXPECT_FALSE(text(Sql("SELECT CHK_MAN FROM TF_QENML")).isEmpty()) << "approved at once without a flow";
    // Mode 2 takes off the plan: P1 has 150 - 150 = 0 left and disappears, P2 has 150 - 100 = 50.
    // Mode 1 below ignores the plan.
    EXPECT_EQ(offered("2"), QStringList({"P2 50.00"})) << "P1 is covered by the approved simulation";
    EXPECT_EQ(offered("1"), QStringList({"P1 150.00", "P2 150.00"})) << "nothing has been received yet";

    // An item partly received: mode 1 leaves what is not received, mode 2 also what is planned.
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 30 WHERE ARP_NO = 'P2'"));
    // P2 in mode 2 is 150 - 30 received - 100 planned = 20; in mode 1 it is 150 - 30 = 120.
    EXPECT_EQ(offered("2"), QStringList({"P2 20.00"}));
    EXPECT_EQ(offered("1"), QStringList({"P1 150.00", "P2 120.00"}));

    // Unapproved simulations and simulations a payment has taken do not count.
    company().exec(Sql("UPDATE TF_QENML SET CHK_MAN = NULL"));
    EXPECT_EQ(offered("2"), QStringList({"P1 150.00", "P2 120.00"}));
    // The approval is put back here, so the payment number alone must be what takes the simulation
    // out of the sum.
    company().exec(Sql("UPDATE TF_QENML SET CHK_MAN = 'BOSS', RP_NO = 'PT1', ITM = 1"));
    EXPECT_EQ(offered("2"), QStringList({"P1 150.00", "P2 120.00"}));
}

TEST_F(SimulationTest, ABatchOffersItsSubBatchesAndNeverMultiPartyOrClosedItems) {
    company().exec(Sql("DELETE FROM MF_ARP"));
    // The batch is matched as the beginning of the text: B10 counts as well as B1-2, while B is
    // too short and XB1 has the text in the wrong place. Each item is named like its batch, so the
    // expected lists read as batches.
    for (const char* bat : {"B1", "B10", "B1-2", "B", "XB1"}) {
        addItem("2", bat, "S1", "10");
        company().exec(Sql("UPDATE MF_ARP SET BAT_NO = ? WHERE ARP_NO = ?", {bat, bat}));
    }
    EXPECT_EQ(offered("1", "B1"), QStringList({"B1 10.00", "B1-2 10.00", "B10 10.00"}));
    EXPECT_EQ(offered("1").size(), 5) << "without a batch every item";
    company().exec(Sql("UPDATE MF_ARP SET ISMULTCUS = 'T' WHERE ARP_NO = 'B10'"));
    company().exec(Sql("UPDATE MF_ARP SET CLOSE_ID = 'T' WHERE ARP_NO = 'B1-2'"));
    EXPECT_EQ(offered("1", "B1"), QStringList({"B1 10.00"}));
    addItem("2", "OTHER", "S2", "10");
    EXPECT_EQ(offered("1", "B1"), QStringList({"B1 10.00"})) << "only the supplier's items";
}

TEST_F(SimulationTest, AnItemWithoutABillDateIsOfferedFirstOnEitherEngine) {
    // Databases differ in whether NULL sorts first or last, so the order has to be settled by the
    // query and not left to the engine's default.
    company().exec(Sql("UPDATE MF_ARP SET BIL_DD = NULL WHERE ARP_NO = 'P2'"));
    EXPECT_EQ(offered("1"), QStringList({"P2 150.00", "P1 150.00"}));
}

TEST_F(SimulationTest, EveryPaymentKindSavesAndNoneIsRefusedWith19008) {
    using Kind = bool SimulationKinds::*;
    const Kind kinds[] = {&SimulationKinds::cash, &SimulationKinds::bank,   &SimulationKinds::cheque,
                          &SimulationKinds::other, &SimulationKinds::offset, &SimulationKinds::advance};
    SimulationBill b(ctx());
    for (Kind k : kinds) {
        SimulationHead h = simHead();
        h.kinds = {};
        // Starting from cleared flags, each round sets exactly one through its member pointer,
        // which shows that any single kind is enough. The six saves of 10 on P1 stay within its
        // 150.
        h.kinds.*k = true;
        EXPECT_TRUE(b.save(h, {simLine("P1", "10")})) << b.lastTag();
    }
    EXPECT_EQ(count("TF_QENML"), 6);
    SimulationHead h = simHead();
    // With no kind at all the save is refused, and the field reported is CACC_ID.
    h.kinds = {};
    EXPECT_FALSE(b.save(h, {simLine("P1", "10")}));
    EXPECT_EQ(b.lastTag(), 19008);
    EXPECT_EQ(b.lastField(), "CACC_ID");
    EXPECT_EQ(count("TF_QENML"), 6) << "nothing written";
}

TEST_F(SimulationTest, HeadChecksComeInTheirOrder) {
    // The second case uses this very date: the close date itself is already closed, and the first
    // open day is 1 March.
    ctx().record.CloseDate = QDate(2026, 2, 28);
    struct Case {
        std::function<void(SimulationHead&)> change;
        int tag;
        const char* field;
    };
    const Case cases[] = {
        {[](SimulationHead& h) { h.shownNo.clear(); }, 19001, "RP_ML_NO"},
        {[](SimulationHead& h) { h.date = QDate(2026, 2, 28); }, 19002, "RP_ML_DD"},
        {[](SimulationHead& h) { h.cusNo = "K1"; }, 19003, "CUS_NO"},
        {[](SimulationHead& h) { h.curId = "XXX"; }, 19004, "CUR_ID"},
        {[](SimulationHead& h) { h.dep = "NONE"; }, 19005, "DEP"},
        {[](SimulationHead& h) { h.usrNo = "NONE"; }, 19006, "USR_NO"},
        {[](SimulationHead& h) {
             // Two faults at once: the user is reported with 19006 and not the missing kinds with
             // 19008, which shows that the user is checked first.
             h.usrNo = "NONE";
             h.kinds = {};
         },
         19006, "USR_NO"},
    };
    SimulationBill b(ctx());
    for (const Case& c : cases) {
        SimulationHead h = simHead();
        c.change(h);
        // No lines are passed, so the refusal can come from the head alone.
        EXPECT_FALSE(b.save(h, {}));
        EXPECT_EQ(b.lastTag(), c.tag);
        EXPECT_EQ(b.lastField(), c.field);
    }
    // A line whose item went to another supplier.
    SimulationHead h = simHead();
    // The line is built while P1 still belongs to S1 and the item is moved afterwards. The save
    // must therefore compare with the stored item and not rely on what the line was loaded with.
    SimulationLine l = simLine("P1", "10");
    company().exec(Sql("UPDATE MF_ARP SET CUS_NO = 'S2' WHERE ARP_NO = 'P1'"));
    EXPECT_FALSE(b.save(h, {l}));
    EXPECT_EQ(b.lastTag(), 19007);
    EXPECT_EQ(b.lastArg(), "P1");
    EXPECT_EQ(count("TF_QENML"), 0);
}

TEST_F(SimulationTest, SavedAsStoredNumberedAndShownAgainUnchanged) {
    SimulationBill b(ctx());
    SimulationHead h = simHead();
    h.calId = "2";
    h.rem = "Plan";
    h.kinds.advance = true;
    const QString peeked = h.peekedNo;
    // The zero line comes first on purpose. P1 is still found under ITM = 1 below, so item numbers
    // are given to the stored lines and leave no gap for a dropped one.
    SimulationLine zero = simLine("P2", "0");
    SimulationLine one = simLine("P1", "10.005");
    ASSERT_TRUE(b.save(h, {zero, one})) << b.lastTag();
    EXPECT_EQ(h.no, peeked);
    EXPECT_EQ(text(Sql("SELECT DEP FROM TF_QENML")), "0000") << "an empty department";
    EXPECT_EQ(text(Sql("SELECT USR FROM TF_QENML")), ctx().record.UserName);
    EXPECT_EQ(text(Sql("SELECT PRT_SW FROM TF_QENML")), "N");
    EXPECT_EQ(count("TF_CLSML"), 1) << "a line of 0 is not saved";
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_CLSML WHERE ITM = 1")), D("10.01")) << "rounded";
    EXPECT_EQ(text(Sql("SELECT ARP_OPN_ID FROM TF_CLSML")), "2");
    EXPECT_EQ(text(Sql("SELECT SAL_NO FROM TF_CLSML")), "SM1");

    const auto stored = b.load(h.no);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->calId, "2");
    EXPECT_EQ(stored->rem, "Plan");
    EXPECT_TRUE(stored->kinds.cash && stored->kinds.advance && !stored->kinds.bank);
    const auto lines = LoadStoredSimulationLines(ctx(), *stored);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].amtnCls, D("10.01"));
    // Mode 2 of an approved stored line: its own amount is in the simulated sum once only.
    EXPECT_EQ(lines[0].amtnMlClsed, D("10.01"));
    // 150 - 10.01 = 139.99. Taking off both the line's own amount and the simulated sum that
    // already holds it would give 129.98.
    EXPECT_EQ(lines[0].amtnUncls, D("139.99"));

    // An amount entry moves the simulated sum with it and gives the same figure as a reload.
    SimulationLine edited = lines[0];
    // The line's old share is replaced and not added to: the simulated sum goes from 10.01 to 40,
    // which leaves 150 - 40 = 110. The reload after the save must agree.
    SetLineClearing(edited, D("40"), Decimal(), "2", stored->counted(), false);
    EXPECT_EQ(edited.amtnUncls, D("110"));
    SimulationHead e = *stored;
    ASSERT_TRUE(b.save(e, {edited})) << b.lastTag();
    EXPECT_EQ(LoadStoredSimulationLines(ctx(), *b.load(h.no))[0].amtnUncls, D("110"));

    // A typed number that exists is refused; the next new one takes the series' next number.
    SimulationHead dup = simHead();
    // Typing a number differs from keeping the proposed one: a typed number that is in use is
    // refused, while a proposed one that was taken meanwhile is replaced by the next.
    dup.shownNo = h.no;
    EXPECT_FALSE(b.save(dup, {}));
    EXPECT_EQ(b.lastTag(), 10208);
    EXPECT_EQ(b.lastSet(), "INVAD");
    SimulationHead next = simHead();
    ASSERT_TRUE(b.save(next, {}));
    EXPECT_NE(next.no, h.no);

    // A stored line whose item is gone is dropped when the simulation is shown.
    company().exec(Sql("DELETE FROM MF_ARP WHERE ARP_NO = 'P1'"));
    EXPECT_TRUE(LoadStoredSimulationLines(ctx(), *b.load(h.no)).isEmpty());
}

TEST_F(SimulationTest, ANumberTakenMeanwhileGivesTheNextAndAnotherUserSeesItLocked) {
    // Another program stored a simulation under the number the series gives next.
    const QString taken = PeekNextBillNo(ctx(), "CM", 0, kDate);
    // The row is written past the numbering, so the series still proposes this number and the save
    // has to notice that it is occupied.
    company().exec(Sql("INSERT INTO TF_QENML (RP_ML_ID, RP_ML_NO, CUS_NO) VALUES ('2', ?, 'S1')", {taken}));
    const QString no = saveSim({{"P1", "10"}});
    EXPECT_FALSE(no.isEmpty());
    EXPECT_NE(no, taken);
    EXPECT_EQ(count("TF_QENML"), 2);

    // Approved at once for its maker, who may still change it; another user who is not the maker's
    // superior may not.
    SimulationBill b(ctx());
    EXPECT_FALSE(b.isLocked(*b.load(no)));
    ctx().record.UserName = "OTHER";
    // The other user gets full program rights, so the lock can come only from the approval and not
    // from a missing right.
    ScopedProgramRights rights([](const QString&) { return QString("YYYYYY"); });
    EXPECT_TRUE(b.isLocked(*b.load(no)));
    SimulationHead h = *b.load(no);
    // The refusal has the same tag as for a simulation that a payment took, so the tag alone does
    // not tell the two causes apart.
    EXPECT_FALSE(b.save(h, {}));
    EXPECT_EQ(b.lastTag(), kSimulationTakenMeanwhile);
}

TEST_F(SimulationTest, WithAFlowItWaitsForApprovalAndTheDeleteFreesItsNumberAndRecord) {
    // The flow is added for the current user and bill kind CM before the save, because the save
    // decides whether the simulation is approved at once or waits.
    addApprovalFlow(ctx().record.UserName, "CM");
    const QString no = saveSim({{"P1", "150"}});
    EXPECT_TRUE(text(Sql("SELECT CHK_MAN FROM TF_QENML")).isEmpty());
    // The waiting simulation has one record in SH_DJ, which the delete below must take along.
    EXPECT_EQ(count("SH_DJ", Sql("BIL_ID = 'CM' AND BIL_NO = ?", {no})), 1);
    EXPECT_EQ(offered("2"), QStringList({"P1 150.00", "P2 150.00"})) << "not approved: not counted";
    QVector<SimulationLine> lines = LoadSimulationItems(ctx(), SimulationItemQuery{"S1", {}, {}, false, "0", "2"});
    // The unapproved amount is filled in by a separate call after loading. It shows the 150
    // waiting on P1 but does not lower what is offered.
    FillUnapprovedSums(ctx(), lines, {});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].amtnUnsh, D("150"));
    EXPECT_EQ(lines[1].amtnUnsh, D("0"));

    SimulationBill b(ctx());
    ASSERT_TRUE(b.remove(no)) << b.lastTag();
    EXPECT_EQ(count("TF_QENML"), 0);
    EXPECT_EQ(count("TF_CLSML"), 0);
    EXPECT_EQ(count("SH_DJ", Sql("BIL_ID = 'CM'")), 0);
    // BILD keeps the freed number for reuse. A test that compares tables before and after has to
    // clear it.
    EXPECT_EQ(count("BILD", Sql("SQNO = ?", {no})), 1) << "the number is given out again";
}

TEST_F(SimulationTest, RightsFailClosed) {
    for (const char* letters : {"YNYYYY", "NNNNNN", ""}) {
        // Only program UBP gets the letters under test, every other program has full rights, so a
        // refusal must come from UBP. In the first case a single N in second place is enough to
        // refuse a new simulation.
        ScopedProgramRights rights([&](const QString& pgm) { return pgm == "UBP" ? QString(letters) : QString("YYYYYY"); });
        SimulationBill b(ctx());
        SimulationHead h = simHead();
        EXPECT_FALSE(b.save(h, {})) << letters;
        EXPECT_EQ(b.lastTag(), kSimulationNoRight);
    }
    // This save has to come before the next rights are set. It also shows that a simulation
    // without lines is stored.
    const QString no = saveSim({});
    // An N in fifth place alone refuses the delete, and the row stays.
    ScopedProgramRights rights([](const QString&) { return QString("YYYYNY"); });
    SimulationBill b(ctx());
    EXPECT_FALSE(b.remove(no));
    EXPECT_EQ(count("TF_QENML"), 1);
}

// The payment takes the simulation over.
class SimulationTakeOverTest : public SimulationTest {
protected:
    // Enters a new payment from the stored simulation: the bill is opened as by the add button,
    // filled from the simulation's row, dated and saved. newBill has to come before
    // takeOverSimulation, which fills the bill it opened.
    void payFrom(const QString& no) {
        MQuery row(ctx().orvDataName());
        row.setSql(Sql("SELECT * FROM TF_QENML WHERE RP_ML_ID = '2' AND RP_ML_NO = ?", {no}));
        row.open();
        bill().options.IsML_NO = true;
        // The flag is set around newBill only and put back before the take-over.
        bill().addButtonPressed = true;
        bill().newBill();
        bill().addButtonPressed = false;
        bill().takeOverSimulation(row);
        head().setValue("RP_DD", at(kDate));
        // 100 + 200 = 300 equals the two lines of 150 that both callers save. A simulation with
        // another total needs other amounts here.
        amounts("100", "200");
        // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    }
};

TEST_F(SimulationTakeOverTest, ATakenOverSimulationIsLockedAndFreeAgainAfterThePaymentIsDeleted) {
    const QString no = saveSim({{"P1", "150"}, {"P2", "150"}});
    payFrom(no);
    const QString payment = number();
    SimulationBill b(ctx());
    auto h = b.load(no);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->rpNo, payment);
    EXPECT_TRUE(b.isLocked(*h));
    // The payment's clearing is in the received amounts; the simulation no longer adds to them.
    const auto lines = LoadStoredSimulationLines(ctx(), *h);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].amtnMlClsed, D("150"));
    // 150 - 150 received = 0. If the simulation were still counted on top of the payment, this
    // would be -150.
    EXPECT_EQ(lines[0].amtnUncls, D("0"));
    SimulationHead edit = *h;
    // Save and remove each refuse on their own; the caller does not have to ask isLocked first.
    EXPECT_FALSE(b.save(edit, lines));
    EXPECT_EQ(b.lastTag(), kSimulationTakenMeanwhile);
    EXPECT_FALSE(b.remove(no));
    EXPECT_EQ(count("TF_QENML"), 1);

    ASSERT_TRUE(bill().remove()) << prompts_.shown.join(" / ").toStdString();
    h = b.load(no);
    EXPECT_TRUE(h->rpNo.isEmpty());
    EXPECT_FALSE(b.isLocked(*h));
    // The head is copied again after the payment is gone, because the earlier copy still carries
    // the payment's number.
    edit = *h;
    EXPECT_TRUE(b.save(edit, LoadStoredSimulationLines(ctx(), *h))) << b.lastTag();
}

// Once a payment took the simulation over, its clearing sits in the received amounts: both modes
// show what the payment left, on loading, on a mode change and in the print.
TEST_F(SimulationTakeOverTest, BothModesOfATakenOverSimulationShowWhatThePaymentLeft) {
    const QString no = saveSim({{"P1", "150"}, {"P2", "150"}});
    payFrom(no);
    SimulationBill b(ctx());
    for (const char* calId : {"1", "2"}) {
        SCOPED_TRACE(calId);
        auto h = b.load(no);
        ASSERT_TRUE(h && h->takenOver());
        // The mode is changed on the loaded head only and not stored, so loading the lines must
        // follow the head it is given.
        h->calId = calId;
        QVector<SimulationLine> lines = LoadStoredSimulationLines(ctx(), *h);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].amtnUncls, D("0"));
        EXPECT_EQ(lines[1].amtnUncls, D("0"));
        const char* other = QString(calId) == "1" ? "2" : "1";
        // A mode change in place must be told that a payment holds the simulation, otherwise mode
        // 2 could take its amount off a second time.
        for (SimulationLine& l : lines) ComputeUncleared(l, other, h->takenOver());
        EXPECT_EQ(lines[0].amtnUncls, D("0")) << "after the mode change";
        EXPECT_EQ(lines[1].amtnUncls, D("0"));
    }
}

TEST_F(SimulationTest, AnEditWaitingOnAPaymentThatTakesItOverIsRefused) {
    const QString no = saveSim({{"P1", "150"}});
    QString result;
    // The first desk links the payment while the second tries to save an edit. The link has to
    // win: RP_NO stays PT9, and REM stays empty because a refused edit writes nothing.
    onTwoDesks(
        company().setting(), ctx().record, [&](CompanyContext& c) { LinkSimulatedPayment(c, no, "PT9"); },
        [&](CompanyContext& c) {
            SimulationBill b(c);
            auto h = b.load(no);
            SimulationHead edit = *h;
            edit.rem = "changed";
            // Keeping "saved" or the tag as text lets a failure show which of the two happened.
            result = b.save(edit, LoadStoredSimulationLines(c, *h)) ? QString("saved") : QString::number(b.lastTag());
        });
    EXPECT_EQ(result, QString::number(kSimulationTakenMeanwhile));
    EXPECT_EQ(text(Sql("SELECT RP_NO FROM TF_QENML")), "PT9");
    EXPECT_TRUE(text(Sql("SELECT REM FROM TF_QENML")).isEmpty());
}

TEST_F(SimulationTest, TwoDesksSavingNewSimulationsAtOnceGetTwoNumbers) {
    // Both desks were shown the same number.
    QString numbers[2];
    // One head is made before the desks start and each desk copies it, so both go into the save
    // with the same proposed number.
    const SimulationHead shown = simHead();
    const auto desk = [&](int d) {
        // d is captured by value because desk's parameter is gone when the returned function runs.
        // Each desk writes only its own element of numbers.
        return [&, d](CompanyContext& c) {
            SimulationBill b(c);
            SimulationHead h = shown;
            SimulationLine l = SimulationItem(c, "P1", "S1", true, "1").value();
            l.amtnCls = D("50");
            if (b.save(h, {l})) numbers[d] = h.no;
        };
    };
    onTwoDesks(company().setting(), ctx().record, desk(0), desk(1));
    EXPECT_FALSE(numbers[0].isEmpty());
    EXPECT_FALSE(numbers[1].isEmpty());
    EXPECT_NE(numbers[0], numbers[1]);
    // Both desks plan 50 on P1. Two lines show that neither simulation overwrote the other.
    EXPECT_EQ(count("TF_CLSML"), 2);
}

TEST_F(SimulationTest, AnEditPreparedInAnotherProcessIsRefusedOnceAPaymentTookIt) {
    const QString no = saveSim({{"P1", "150"}});
    // The text must match the suite and test name of the child test below; renaming one without
    // the other breaks the pair. The simulation's number reaches the child as its plan.
    const QString child = RunDeskChild(company(), "SimulationDeskChild.EditsWhenTold", no, [&] {
        Transaction t(company().orv());
        LinkSimulatedPayment(ctx(), no, "PT5");
        // The commit is needed because the child works in another process and cannot see a link
        // that is not committed.
        t.commit();
    });
    EXPECT_EQ(child, QString::number(kSimulationTakenMeanwhile));
    EXPECT_TRUE(text(Sql("SELECT REM FROM TF_QENML")).isEmpty());
}

// The other process of the test above; skipped when the test program runs by itself.
TEST(SimulationDeskChild, EditsWhenTold) {
    const auto setup = DeskChild();
    if (!setup) GTEST_SKIP() << "runs as the second desk of SimulationTest";
    ScriptedPrompter messages;
    TCompanyRecord record;
    record.UserName = QStringLiteral("ADMIN");
    record.CompNo = QStringLiteral("01");
    // Declared outside the block, so that the desk is closed before the result is printed.
    QString out;
    {
        auto ctx = OpenDesk(setup->company, record, QStringLiteral("_child"));
        CompanyContext::setCurrent(ctx.get());
        SimulationBill b(*ctx);
        // The simulation as this desk was shown it: free.
        SimulationHead h = b.load(setup->plan).value();
        // Head and lines are read before the child reports that it is ready, so its copy is from
        // before the payment. Loading them later would show the payment already and no longer test
        // the stale copy.
        const QVector<SimulationLine> lines = LoadStoredSimulationLines(*ctx, h);
        h.rem = QStringLiteral("changed");
        // If the desk is not told to go on, out stays empty, and the parent's comparison fails
        // instead of taking it for a refusal.
        if (DeskChildReady(*ctx)) out = b.save(h, lines) ? QStringLiteral("saved") : QString::number(b.lastTag());
        // The current context is reset before ctx is destroyed at the end of the block, otherwise
        // it would point to a dead object.
        CompanyContext::setCurrent(nullptr);
    }
    PrintDeskResult(out);
}

TEST_F(SimulationTest, TheModeForNewSimulationsIsKeptPerCompany) {
    EXPECT_EQ(SimulationModeSetting(ctx()), "1");
    // Writing 2 and then 1 again shows that a stored mode is replaced, not merely added once.
    WriteSimulationModeSetting(ctx(), "2");
    EXPECT_EQ(SimulationModeSetting(ctx()), "2");
    WriteSimulationModeSetting(ctx(), "1");
    EXPECT_EQ(SimulationModeSetting(ctx()), "1");
}

}  // namespace
}  // namespace qen::test
