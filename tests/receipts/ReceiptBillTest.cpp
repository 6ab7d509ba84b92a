// Single-customer receipts saved and deleted through the bill object, on the engine of the run.
#include "ReceiptBillFixture.h"
#include "ShownRows.h"

using namespace qen;
using namespace qen::test;

TEST_F(ReceiptBillTest, CashAndBankWriteOffTwoItems) {
    // The defaults are 100 in cash and 200 at the bank, together exactly the two items of 150, so
    // the distribution closes both and leaves no excess.
    start();
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString no = number();
    ASSERT_FALSE(no.isEmpty());

    EXPECT_EQ(received("1", "A1"), D("150"));
    EXPECT_EQ(received("1", "A2"), D("150"));
    EXPECT_EQ(closeId("1", "A1"), "T");
    EXPECT_EQ(closeId("1", "A2"), "T");
    // One row for each item written off.
    EXPECT_EQ(count("TC_QEN", Sql("RP_NO = ?", {no})), 2);
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM TF_QEN WHERE RP_NO = ?", {no})), "T");
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_NO = ?", {no})), D("300"));
    EXPECT_EQ(text(Sql("SELECT CHK_MAN FROM TF_QEN WHERE RP_NO = ?", {no})), "ADMIN") << "approved at once";
    // The month of the items' bill date carries the write-off.
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM SARP WHERE ARP_ID = '1' AND CUS_NO = 'K1' AND MONTHS = 3")), D("300"));
    // One bank document per side, named after the receipt.
    EXPECT_EQ(count("MF_BAC", Sql("BIL_NO = ?", {"RT" + no})), 2);
    // Each document is looked up through its own head field, BC_NO for cash and BB_NO for bank, so
    // swapped amounts would be noticed.
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BB_NO = (SELECT BC_NO FROM TF_QEN WHERE RP_NO = ?)", {no})),
              D("100"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BB_NO = (SELECT BB_NO FROM TF_QEN WHERE RP_NO = ?)", {no})),
              D("200"));
    // The summary row and the voucher.
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_QEN WHERE RP_ID = '1' AND RP_NO = ?", {no})), D("300"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_ARP FROM MF_QEN WHERE RP_NO = ?", {no})), D("300"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_REST FROM MF_QEN WHERE RP_NO = ?", {no})), D("300"));
    const QString voucher = text(Sql("SELECT VOH_NO FROM TF_QEN WHERE RP_NO = ?", {no}));
    ASSERT_FALSE(voucher.isEmpty());
    // The debits are 100 on cash and 200 on bank; the credit below stands on the receivable
    // account alone, so both sides come to 300.
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM VDTL WHERE MAK_NO = ? AND DC = 'D'", {voucher})), D("300"));
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM VDTL WHERE MAK_NO = ? AND DC = 'C' AND ACC_NO = '1122'", {voucher})),
              D("300"));
    EXPECT_EQ(head().asString("VOH_NO").trimmed(), voucher) << "the window shows the voucher";
}

TEST_F(ReceiptBillTest, DeleteRestoresEveryTable) {
    // Taken before the bill exists. The snapshot skips balance rows whose sums are zero, so a row
    // in SARP or SBAC that came back to 0 does not count as a leftover.
    const QStringList before = snapshot();
    start();
    bill().distribute();
    ASSERT_TRUE(bill().save());
    // Proves that the snapshot notices a save; otherwise the comparison after the delete could
    // pass without showing anything.
    EXPECT_NE(snapshot(), before);
    ASSERT_TRUE(bill().remove()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ReceiptBillTest, RecordCheckRefusals) {
    // prepare runs on a started receipt of 300 whose grid is loaded but not yet distributed; tag
    // is what lastTag must give after the refused save.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        int tag;
    };
    const Case cases[] = {
        {"nothing written off", [] {}, 19001},
        {"more received than written off",
         [this] {
             // Distributing first fixes 300 as written off; raising the amounts afterwards makes
             // 400 received against it. The order matters, since a later distribution would work
             // from the new amounts.
             bill().distribute();
             amounts("200", "200");
         },
         19007},
        {"written off differs from received",
         [this] {
             // The opposite direction: 100 received against the 300 already spread, which has a
             // tag of its own.
             bill().distribute();
             amounts("50", "50");
         },
         10628},
        {"date in the closed period",
         [this] {
             bill().distribute();
             // The closing date is the receipt's own date, so the day of closing itself already
             // counts as closed.
             ctx().record.CloseDate = kDate;
         },
         10810},
        {"typed number of another receipt",
         [this] {
             // The number is taken by a row of another customer, K2, so a save that went through
             // would mix two parties under one number.
             company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, CUS_NO) VALUES ('1', 'TYPED', 1, 'K2')"));
             bill().distribute();
             head().setValue("RP_NO", "TYPED");
         },
         10208},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case with the closed period leaves its date in the shared context; without the reset
        // the case after it would be refused for the wrong reason.
        ctx().record.CloseDate = QDate();
        start();
        c.prepare();
        // Taken after prepare, because a case may insert a row of its own, as the one with the
        // typed number does.
        const QStringList before = snapshot();
        EXPECT_FALSE(bill().save());
        EXPECT_EQ(bill().lastTag(), c.tag);
        EXPECT_EQ(snapshot(), before) << "a refused save writes nothing";
        // The refused bill is still being edited, so it is given up before the next case starts a
        // new one.
        bill().cancelEdit();
    }
}

TEST_F(ReceiptBillTest, ChangingTheCustomerMovesNotesAndFaxAmounts) {
    addItem("1", "B1", "K2", "300");
    company().exec(Sql("INSERT INTO FAX_DATA (FAX_ID, CUS_NO, AMTN, CHK_MAN, CLS_ID) VALUES ('FX1', 'K1', 300, 'BOSS', 'F')"));
    company().exec(Sql("INSERT INTO FAX_DATA (FAX_ID, CUS_NO, AMTN, CHK_MAN, CLS_ID) VALUES ('FX2', 'K2', 300, 'BOSS', 'F')"));
    // 50 in cash, 200 at the bank and the note of 50 below make 300, which covers A1 and A2 and
    // equals the amount of the fax record.
    start("K1", "50", "200");
    head().setValue("CHK1_NO", "N1");
    head().setValue("AMTN_CHK1", D("50").toVariant());
    // The bank and due date of a note are kept in notes, beside the head table; index 0 goes with
    // the CHK1 fields.
    bill().notes[0].bank = "BK1";
    bill().notes[0].due = QDate(2026, 6, 30);
    head().setValue("FAX_ID", "FX1");
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    // Sums a column over all months of a customer. The column name is put into the text because
    // SQL cannot bind names; the customer is bound.
    const auto sarp = [&](const char* cus, const char* field) {
        return amount(Sql(QStringLiteral("SELECT SUM(%1) FROM SARP WHERE ARP_ID = '1' AND CUS_NO = ?").arg(QLatin1String(field)),
                          {cus}));
    };
    EXPECT_EQ(sarp("K1", "AMTN_CHK"), D("50"));
    EXPECT_EQ(sarp("K1", "AMTN_FAX"), D("-300")) << "a receipt lowers what is announced by fax";
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM FAX_DATA WHERE FAX_ID = 'FX1'")), "T");

    // The same bill now goes to K2, whose single item B1 of 300 takes the whole amount. The fax
    // record has to change too, as FX1 belongs to K1.
    head().edit();
    head().setValue("CUS_NO", "K2");
    ASSERT_TRUE(bill().leaveCustomer());
    head().setValue("FAX_ID", "FX2");
    bill().notes[0].bank = "BK1";
    bill().notes[0].due = QDate(2026, 6, 30);
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    // The old postings must come off under the customer they were made for. Taking them back under
    // K2 would leave K1 at 50, -300 and 300.
    EXPECT_EQ(sarp("K1", "AMTN_CHK"), D("0"));
    EXPECT_EQ(sarp("K1", "AMTN_FAX"), D("0"));
    EXPECT_EQ(sarp("K1", "AMTN_CLS"), D("0"));
    EXPECT_EQ(sarp("K2", "AMTN_CHK"), D("50"));
    EXPECT_EQ(sarp("K2", "AMTN_FAX"), D("-300"));
    EXPECT_EQ(sarp("K2", "AMTN_CLS"), D("300"));
    EXPECT_EQ(received("1", "A1"), D("0"));
    EXPECT_EQ(received("1", "B1"), D("300"));
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM FAX_DATA WHERE FAX_ID = 'FX1'")), "F");
    // The note keeps its number N1 and changes its party.
    EXPECT_EQ(text(Sql("SELECT CUS_NO FROM MF_CHK WHERE CHK_ID = '0' AND CHK_NO = 'N1'")), "K2");

    // A save takes the old postings back and makes them again, so a part that is not taken back
    // would show up doubled here. The snapshot compares counts and amounts, not document numbers.
    const QStringList after = snapshot();
    head().edit();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(snapshot(), after) << "a second save changes nothing more";
}

TEST_F(ReceiptBillTest, UnderAnApprovalFlowNothingIsPosted) {
    // The flow has to exist before the save, because that is when the bill is either approved at
    // once or left waiting.
    addApprovalFlow("ADMIN", "RT");
    start();
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString no = number();
    EXPECT_EQ(count("TC_QEN", Sql("RP_NO = ?", {no})), 2);
    EXPECT_EQ(count("MF_BAC", Sql("BIL_NO = ?", {"RT" + no})), 2) << "the bank documents are written";
    // What waits for approval is the effect outside the bill: balances, received amounts and the
    // voucher. The bill's own rows and its bank documents are there already.
    EXPECT_EQ(count("SARP"), 0);
    EXPECT_EQ(received("1", "A1"), D("0"));
    EXPECT_EQ(count("VHED"), 0);
    EXPECT_TRUE(text(Sql("SELECT CHK_MAN FROM TF_QEN WHERE RP_NO = ?", {no})).isEmpty());
    // The waiting bill has one entry in SH_DJ, and its CHK_MAN stays empty.
    EXPECT_EQ(count("SH_DJ", Sql("BIL_ID = 'RT' AND BIL_NO = ?", {no})), 1);
}

TEST_F(ReceiptBillTest, AFlowSetUpAfterThePostingTakesBackByTheStoredStamp) {
    // Posted at once; then a flow is set up: an edit and the delete give the items back as posted.
    start();
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString no = number();
    ASSERT_FALSE(text(Sql("SELECT CHK_MAN FROM TF_QEN WHERE RP_NO = ?", {no})).isEmpty());
    // Makes sure the first save did post something; with 0 here the checks for taking back would
    // prove nothing.
    const Decimal first = received("1", "A1");
    ASSERT_FALSE(first.isZero());
    // From here on a new bill would have to wait. This one carries an approval stamp, and the
    // stamp, not the present flow, must decide that its postings are taken back.
    addApprovalFlow("ADMIN", "RT");
    ASSERT_TRUE(bill().showBill(no));
    head().edit();
    // Without the bank amount, the 100 in cash is all there is to distribute.
    head().setValue("AMTN_BB", D("0").toVariant());
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    // 300 come off and 100 go on. The two items are added up, so the check does not depend on
    // which of them received the 100.
    EXPECT_EQ(received("1", "A1") + received("1", "A2"), D("100")) << "the old lines came off, the new went on";
    ASSERT_TRUE(bill().showBill(no));
    ASSERT_TRUE(bill().remove()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(received("1", "A1"), D("0"));
    EXPECT_EQ(received("1", "A2"), D("0"));
    EXPECT_EQ(amount(Sql("SELECT " + ctx().dialect().sum("AMTN_CLS") + " FROM SARP")), D("0"));
}

TEST_F(ReceiptBillTest, AnErrorInTheDataFlushLeavesNothingWritten) {
    const QStringList before = snapshot();
    start();
    bill().distribute();
    // With SARP out of reach the save fails while it is writing, after the checks have passed, so
    // whatever was written before has to be rolled back.
    company().exec(Sql("ALTER TABLE SARP RENAME TO SARP_AWAY"));
    EXPECT_FALSE(bill().save());
    // The table gets its name back before the comparison, because snapshot() reads SARP itself.
    company().exec(Sql("ALTER TABLE SARP_AWAY RENAME TO SARP"));
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(head().isEditing()) << "the receipt stays on screen to be saved again";
}

TEST_F(ReceiptBillTest, OverReceiptChoiceMakesAnAdvanceAndDroppingItRemovesIt) {
    // 350 received against 300 of items leaves 50 over, which choice 2 turns into an advance.
    const QString advance = saveWithOverReceiptAdvance();
    ASSERT_FALSE(advance.isEmpty());
    EXPECT_EQ(text(Sql("SELECT IRP_ID FROM TF_QEN WHERE RP_NO = ?", {advance})), "T");
    // The advance holds +50 and the receipt's generated line -50, so the two cancel out.
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_QEN3 WHERE RP_NO = ?", {advance})), D("50"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_QEN3 WHERE RP_NO = ? AND YS_ID = 'T'", {number()})), D("-50"));

    // Another receipt uses the advance: remaking it is refused.
    company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS) VALUES ('1', 'OTHER', 1, ?, 1, 10)",
                       {advance}));
    // Nothing is changed here: saving alone would remake the advance, and that is refused while
    // another receipt draws on it.
    head().edit();
    EXPECT_FALSE(bill().save());
    EXPECT_EQ(bill().lastTag(), 19020);
    bill().cancelEdit();
    // With the other use gone, the advance may be remade or removed again.
    company().exec(Sql("DELETE FROM TF_QEN1"));

    // Another choice than an advance: the advance goes.
    head().edit();
    // Choice 1 books the excess on an account instead. Both the link in the head and the advance
    // bill itself must disappear.
    bill().chooseOverReceipt(1);
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_TRUE(text(Sql("SELECT IRP_NO FROM TF_QEN WHERE RP_NO = ?", {number()})).isEmpty());
    EXPECT_EQ(count("TF_QEN", Sql("RP_NO = ?", {advance})), 0);
}

// Received lowered below the advance the bill made: F5 has a budget below 0 (the advance line
// stays) and writes nothing off; no item is received below 0 by the save.
TEST_F(ReceiptBillTest, SpreadOfLessThanTheAdvanceLineWritesNoItemOffNegative) {
    ASSERT_FALSE(saveWithOverReceiptAdvance().isEmpty());
    head().edit();
    // 30 received with the advance line of 50 still standing leaves 30 - 50 = -20 to spread.
    amounts("20", "10");
    bill().amountsChanged();
    bill().distribute();
    DataSet& grid = bill().gridTable();
    // Goes through the rows by index, so every line of the grid is checked and not just the
    // current one.
    for (int i = 0; i < grid.recordCount(); ++i)
        EXPECT_FALSE(Decimal::fromVariant(grid.rowValue(i, grid.fieldIndex("AMTN_CLS"))).isNegative())
            << grid.rowValue(i, grid.fieldIndex("ARP_NO")).toString().toStdString();
    bill().chooseOverReceipt(2);
    EXPECT_FALSE(bill().save());
    // The same tag as for a bill with nothing written off, which is what the grid now amounts to.
    EXPECT_EQ(bill().lastTag(), 19001);
    bill().cancelEdit();
    // The edit was refused and cancelled, so the items still hold what the first save gave them.
    EXPECT_EQ(received("1", "A1"), D("150"));
    EXPECT_EQ(received("1", "A2"), D("150"));
}

// The payment: the receipt's twin on the payable side.
class PaymentBillTest : public ReceiptBillTest {
protected:
    // Set in the constructor because the base SetUp already builds the bill with side_; a change
    // made after that would come too late.
    PaymentBillTest() { side_ = QStringLiteral("2"); }
    // Stops before the save, so a test can still add a note or alter the amounts.
    void pay(const char* cash = "100", const char* bank = "200") {
        start("S1", cash, bank);
        bill().distribute();
    }
    // Stores an approved simulated payment for P1 and P2, 150 each. Its RP_NO is not filled, which
    // means that no payment has taken it over yet.
    void simulation(const char* no) {
        company().exec(Sql("INSERT INTO TF_QENML (RP_ML_ID, RP_ML_NO, RP_ML_DD, CHK_MAN, CUS_NO, DEP, EXC_RTO) "
                           "VALUES ('2', ?, ?, 'BOSS', 'S1', 'D1', 1)",
                           {no, at(kDate)}));
        company().exec(Sql("INSERT INTO TF_CLSML (RP_ML_ID, RP_ML_NO, ITM, ARP_NO, AMTN_CLS) VALUES ('2', ?, 1, 'P1', 150), "
                           "('2', ?, 2, 'P2', 150)",
                           {no, no}));
    }
    // A new payment that takes over simulation `no`, with cash and bank for its lines.
    void takeOver(const char* no) {
        // The query must be open on the simulation's row, as takeOverSimulation gets its data from
        // it.
        MQuery row(ctx().orvDataName());
        row.setSql(Sql("SELECT * FROM TF_QENML WHERE RP_ML_ID = '2' AND RP_ML_NO = ?", {no}));
        row.open();
        bill().options.IsML_NO = true;
        // Raised just around newBill and lowered at once, so the calls after it do not run as if
        // the button had been pressed.
        bill().addButtonPressed = true;
        bill().newBill();
        bill().addButtonPressed = false;
        bill().takeOverSimulation(row);
        // Date and amounts come after the takeover. No distribution is needed, because the lines
        // bring their own amounts: 150 + 150 against 100 + 200.
        head().setValue("RP_DD", at(kDate));
        amounts("100", "200");
    }
};

TEST_F(PaymentBillTest, EverySaveTakesNewBankBookNumbersAndLeavesNotesBalancesAlone) {
    // A series that does not give freed numbers out again shows the new numbers.
    company().exec(Sql("DELETE FROM BILN WHERE BIL_ID = 'BT'"));
    // With DEL_ID 'N' a freed number is not used again. Otherwise the second save could receive
    // the old numbers back, and the comparison of numbers below would mean nothing.
    company().exec(Sql("INSERT INTO BILN (BIL_ID, PAT, DEL_ID) VALUES ('BT', 'BTYYMMNNNN', 'N')"));
    pay();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString no = number();
    EXPECT_EQ(received("2", "P1"), D("150"));
    EXPECT_EQ(closeId("2", "P2"), "T");
    const QString cash = text(Sql("SELECT BC_NO FROM TF_QEN WHERE RP_ID = '2' AND RP_NO = ?", {no}));
    const QString bank = text(Sql("SELECT BB_NO FROM TF_QEN WHERE RP_ID = '2' AND RP_NO = ?", {no}));
    EXPECT_EQ(text(Sql("SELECT ADD_ID FROM TF_BAC WHERE BB_NO = ?", {cash})), "-") << "money out";
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_CLS) FROM SARP WHERE ARP_ID = '2' AND CUS_NO = 'S1'")), D("300"));
    // COALESCE keeps a NULL column from turning the sum into NULL; a payment must leave both
    // columns at 0.
    EXPECT_EQ(amount(Sql("SELECT SUM(COALESCE(AMTN_CHK, 0)) + SUM(COALESCE(AMTN_FAX, 0)) FROM SARP")), D("0"));

    // An unchanged save still replaces the bank documents: both numbers differ, there are still
    // two of them, and the balance stays at 300 instead of growing to 600.
    head().edit();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString cash2 = text(Sql("SELECT BC_NO FROM TF_QEN WHERE RP_ID = '2' AND RP_NO = ?", {no}));
    EXPECT_NE(cash2, cash);
    EXPECT_NE(text(Sql("SELECT BB_NO FROM TF_QEN WHERE RP_ID = '2' AND RP_NO = ?", {no})), bank);
    EXPECT_EQ(count("MF_BAC"), 2) << "the old entries are gone";
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN_CLS) FROM SARP WHERE ARP_ID = '2' AND CUS_NO = 'S1'")), D("300"));
}

TEST_F(PaymentBillTest, ANoteMustBeDrawnOnABankAccountInTheBillCurrency) {
    // A bank account in dollars, while the payment is in local currency.
    company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, CURID) VALUES ('B9', 'Dollars', '1', 'USD')"));
    pay("50", "100");
    head().setValue("CHK1_NO", "PN1");
    head().setValue("AMTN_CHK1", D("150").toVariant());
    bill().notes[0].bank = "B9";
    bill().notes[0].due = QDate(2026, 6, 30);
    // pay() distributed just the 150 of cash and bank. With the note of 150 there are 300, so the
    // amounts are spread again; otherwise the save could fail on the difference.
    bill().distribute();
    EXPECT_FALSE(bill().save());
    EXPECT_EQ(bill().lastTag(), 10629);
    // The messages are joined because the one about the account need not be the first or the last
    // shown.
    EXPECT_TRUE(prompts_.shown.join("|").contains(LoadFormResourceStr(ctx(), "Qencheck", 10032)));
    EXPECT_EQ(count("MF_CHK"), 0);

    // Correcting the bank is enough: the refused payment is still on screen with its distribution.
    bill().notes[0].bank = "B1";
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT BACC_NO FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = 'PN1'")), "B1");
}

TEST_F(PaymentBillTest, DeleteRestoresEveryTable) {
    // The simulation is stored before the snapshot. TF_QENML is not among the tables snapshot()
    // reads, so its RP_NO is checked separately below.
    simulation("CM1");
    const QStringList before = snapshot();
    takeOver("CM1");
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT RP_NO FROM TF_QENML WHERE RP_ML_NO = 'CM1'")), number());
    ASSERT_TRUE(bill().remove()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(text(Sql("SELECT RP_NO FROM TF_QENML WHERE RP_ML_NO = 'CM1'")).isEmpty()) << "free again";
}

TEST_F(PaymentBillTest, ASimulatedPaymentIsTakenOverOnceAndNotByACopy) {
    simulation("CM1");
    takeOver("CM1");
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString first = number();
    EXPECT_TRUE(bill().simulationLocked());

    // A copy is refused while payments come only from simulated payments.
    EXPECT_FALSE(bill().copyBill());
    // The refused copy leaves the saved payment on screen.
    EXPECT_EQ(number(), first);

    // A second window took the same simulation before the first one saved.
    addItem("2", "P3", "S1", "300");
    // The simulation is pointed at a fresh item, because P1 and P2 are already settled by the
    // first payment. With P3 open and 300 against 300, the used simulation is what remains to be
    // refused.
    company().exec(Sql("UPDATE TF_CLSML SET ARP_NO = 'P3', AMTN_CLS = 300 WHERE ITM = 1"));
    company().exec(Sql("DELETE FROM TF_CLSML WHERE ITM = 2"));
    const QStringList before = snapshot();
    takeOver("CM1");
    EXPECT_FALSE(bill().save());
    EXPECT_EQ(snapshot(), before);
    // The link still names the first payment; a refused save must not take it over.
    EXPECT_EQ(text(Sql("SELECT RP_NO FROM TF_QENML WHERE RP_ML_NO = 'CM1'")), first);
}

// ---- amounts, currencies and faults a clerk meets

// A customer settled in dollars (rate 7.2 today) with an item of 10 dollars booked at 7.
class ForeignReceiptTest : public ReceiptBillTest {
protected:
    void SetUp() override {
        // The base comes first: it inserts the voucher template that the last statement here
        // updates, and the salesman that K3 refers to.
        ReceiptBillTest::SetUp();
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES "
                           "('USD', ?, 'Dollar', 7.2, 7.2, 7.2)",
                           {at(QDate(2026, 1, 1))}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, CUR, ID2_TAX, SAL) VALUES "
                           "('K3', '1', 'Dollar customer', 'USD', 'T', 'SM1')"));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, ACC_NO, CURID) VALUES "
                           "('C9', 'Dollar cash', '2', '1001', 'USD')"));
        // The item is 10 dollars at 7, so 70 local, while the day's rate of 7.2 makes 72 of the
        // same dollars. The tests on the exchange difference live on that gap of 2.
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, SAL_NO, DEP, "
                           "CUR_ID, EXC_RTO, AMT, AMTN, CLOSE_ID) VALUES ('1', '2', 'U1', 'K3', 'SA', 'S001', ?, 'SM1', "
                           "'D7', 'USD', 7, 10, 70, 'F')",
                           {QDate(2026, 3, 1)}));
        // Exchange differences: 8 a loss (debit), 11 a gain (credit).
        company().exec(Sql("UPDATE TF_VHID SET ACC_NO = '6605' WHERE BIL_ID = 'RT' AND ITM IN (8, 11)"));
    }
    // A new receipt of K3 with 10 dollars in cash.
    void startDollars() {
        // Leaves the receipt undistributed, since some tests distribute and others type into the
        // grid. Leaving the customer comes before the amounts, as it brings in the currency and
        // rate by which they are converted.
        bill().newBill();
        head().setValue("RP_DD", at(kDate));
        bill().leaveDate();
        head().setValue("CUS_NO", "K3");
        ASSERT_TRUE(bill().leaveCustomer());
        head().setValue("VOH_ID", "01");
        head().setValue("CACC_NO", "C9");
        head().setValue("AMT_BC", D("10").toVariant());
    }
};

TEST_F(ForeignReceiptTest, TheCustomersCurrencyModeIsDecidedWhenTheCustomerIsEntered) {
    startDollars();
    EXPECT_EQ(head().asString("CUR_ID").trimmed(), "USD");
    EXPECT_TRUE(bill().billCurrencyMode) << "the bill works in dollars as its grid does";
    // Bill and grid each keep this flag; if they differed, the checks would count another column
    // than the one shown.
    EXPECT_TRUE(bill().grid().state.billCurrencyMode);
    EXPECT_EQ(bill().grid().shownColumns(),
              QStringList({"ARP_NO", "BIL_DD", "AMT", "AMT_OTHERCLS", "AMT_CLS", "AMT_UNCLS", "REM"}));
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString no = number();
    EXPECT_EQ(amount(Sql("SELECT AMT_CLS FROM TF_QEN WHERE RP_NO = ?", {no})), D("10"));
    // Written off at the item's own rate: 10 at 7 is 70, not the 72 received.
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_NO = ?", {no})), D("70")) << "the local total";
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TC_QEN WHERE RP_NO = ?", {no})), D("70"));
    EXPECT_EQ(received("1", "U1"), D("70"));
    EXPECT_EQ(closeId("1", "U1"), "T");
}

TEST_F(ForeignReceiptTest, TheFirstVoucherCarriesTheExchangeDifference) {
    startDollars();
    // Only the dollars were entered; 10 at the day's rate of 7.2 gives the local 72.
    EXPECT_EQ(head().asDecimal("AMTN_BC"), D("72"));
    bill().distribute();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString voucher = text(Sql("SELECT VOH_NO FROM TF_QEN WHERE RP_NO = ?", {number()}));
    const QStringList lines = voucherLines(voucher);
    // 72 came in for an item booked at 70. The 2 gained go to the credit of 6605, so the credits
    // of 70 and 2 meet the debit of 72.
    EXPECT_TRUE(lines.contains("C 6605 2")) << lines.join(" / ").toStdString();
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM VDTL WHERE MAK_NO = ? AND DC = 'D'", {voucher})), D("72"));
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM VDTL WHERE MAK_NO = ? AND DC = 'C'", {voucher})), D("72"));
    // A second save builds the same voucher.
    head().edit();
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    // The voucher number is read again because the second save may give another one; the lines are
    // what must stay the same.
    EXPECT_EQ(voucherLines(text(Sql("SELECT VOH_NO FROM TF_QEN WHERE RP_NO = ?", {number()}))), lines);
}

TEST_F(ForeignReceiptTest, TheChecksCountTheAmountsTheModeEdits) {
    startDollars();
    DataSet& g = bill().gridTable();
    ASSERT_EQ(g.recordCount(), 1);
    // A local amount typed beside the dollar columns writes nothing off in dollars.
    g.first();
    // AMT_CLS stays empty here. In dollar mode that column counts, so the save must refuse the
    // bill as having nothing written off, despite the 500.
    g.setValue("AMTN_CLS", D("500").toVariant());
    g.post();
    EXPECT_FALSE(bill().save());
    EXPECT_EQ(bill().lastTag(), 19001);
    EXPECT_EQ(count("TF_QEN", Sql("RP_ID = '1' AND CUS_NO = 'K3'")), 0);
    // The dollar column the mode shows.
    g.first();
    g.setValue("AMT_CLS", D("10").toVariant());
    g.post();
    // The 10 dollars settle the item fully, so its whole local rest of 70 replaces the 500 typed
    // before.
    EXPECT_EQ(g.asDecimal("AMTN_CLS"), D("70")) << "the whole rest of the item";
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_NO = ?", {number()})), D("70"));
}

TEST_F(ReceiptBillTest, AnAdvanceReceiptWritesNothingOff) {
    bill().newBill();
    head().setValue("RP_DD", at(kDate));
    bill().leaveDate();
    // Must come before the customer is left, because that step loads the grid for an ordinary
    // receipt.
    bill().setAdvanceReceipt(true);
    head().setValue("CUS_NO", "K1");
    ASSERT_TRUE(bill().leaveCustomer());
    EXPECT_EQ(bill().gridTable().recordCount(), 0) << "the disabled grid is not loaded";
    head().setValue("VOH_ID", "01");
    // With ClearNow on, entering amounts could start a distribution by itself; neither that nor
    // the explicit call may bring lines into an advance.
    bill().options.ClearNow = true;
    amounts("100", "0");
    bill().distribute();
    EXPECT_EQ(bill().gridTable().recordCount(), 0);
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    // The mark in IRP_ID tells an advance from a receipt that writes off items.
    EXPECT_EQ(text(Sql("SELECT IRP_ID FROM TF_QEN WHERE RP_NO = ?", {number()})), "T");
    EXPECT_EQ(count("TC_QEN"), 0);
    EXPECT_EQ(received("1", "A1"), D("0"));
    EXPECT_EQ(received("1", "A2"), D("0"));
}

TEST_F(ReceiptBillTest, ClearNowAsksTheCurrencyQuestionOncePerStep) {
    // A dollar receipt against local items: every distribution asks 19009. Taking two notes
    // whose amounts set the rate is one step of the clerk's, so one distribution.
    start("K1", "0", "0");
    head().setValue("CUR_ID", "USD");
    head().setValue("EXC_RTO", D("7").toVariant());
    for (const char* f : {"AMT_CHK1", "AMT_CHK2"}) head().setValue(f, D("10").toVariant());
    bill().options.ClearNow = true;
    bill().options.DiffCur = true;
    const QString question = LoadFormStr(ctx(), "QENAA", 19009);
    // Counted beforehand, because the steps above may already have asked the question; the
    // difference belongs to takeNotes.
    const qsizetype before = prompts_.shown.count(question);
    // Each note sets the rate from its local amount over its 10 dollars: 80 / 10 = 8, then 90 / 10
    // = 9. The later one stands, and distributing after each would ask twice.
    bill().takeNotes({"N1", "N2", "", "", ""}, {D("80"), D("90"), Decimal(), Decimal(), Decimal()}, {}, false);
    EXPECT_EQ(prompts_.shown.count(question) - before, 1);
    EXPECT_EQ(head().asDecimal("EXC_RTO"), D("9"));
    // Had the distribution run before the rate reached 9, the amount written off would differ from
    // the final total received.
    EXPECT_EQ(bill().grid().totals().writtenOff, bill().receivedTotal()) << "distributed after the last write";
}

TEST_F(ReceiptBillTest, AnItemIsWrittenOffOncePerBill) {
    start("K1", "150", "0");
    DataSet& g = bill().gridTable();
    ASSERT_EQ(g.recordCount(), 2);
    // Typed again on a new line: refused on leaving the cell.
    g.append();
    g.setValue("ARP_NO", "A1");
    // EAbort stops the step in the cell; the exit check, not the save, catches the number typed
    // twice.
    EXPECT_THROW(bill().grid().GridCellExit("ARP_NO", false), EAbort);
    // The refused row may still be open; cancelling it brings the grid back to its two items.
    if (g.isEditing()) g.cancel();
    EXPECT_EQ(g.recordCount(), 2);
    // A line that came in otherwise is refused at the save.
    g.first();
    // 100 here and 50 on the added line make 150, as much as the item and as much as was received,
    // so no check on amounts can be what stops the save.
    g.setValue("AMTN_CLS", D("100").toVariant());
    g.post();
    g.append();
    g.setValue("RP_ID", "1");
    g.setValue("ITM", 1);
    // A line number that the loaded rows do not use, so that the repeated item is the one thing
    // wrong with this row.
    g.setValue("ITM2", 9);
    g.setValue("ARP_NO", "A1");
    g.setValue("AMTN_CLS", D("50").toVariant());
    g.post();
    const QStringList before = snapshot();
    EXPECT_FALSE(bill().save());
    EXPECT_EQ(bill().lastTag(), 10652);
    EXPECT_TRUE(prompts_.shown.join("|").contains(LoadFormResourceStr(ctx(), "QENAA", 10652).arg("A1")));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ReceiptBillTest, AmountsAreRoundedToTheCompanysDecimalsOnEntry) {
    start("K1", "0", "300.004");
    EXPECT_EQ(head().asDecimal("AMTN_BB"), D("300"));
    // An exact half goes up: 12.345 becomes 12.35 as soon as the field is set.
    head().setValue("AMTN_CHK1", D("12.345").toVariant());
    EXPECT_EQ(head().asDecimal("AMTN_CHK1"), D("12.35"));
    // Emptied again, or the note would add 12.35 to the 300 received and the bill would no longer
    // match its items.
    head().setValue("AMTN_CHK1", QVariant());
    bill().distribute();
    DataSet& g = bill().gridTable();
    g.first();
    // Rounded to 150 when set. Kept as typed, the lines would add up to 299.996 against 300
    // received.
    g.setValue("AMTN_CLS", D("149.996").toVariant());
    g.post();
    EXPECT_EQ(g.asDecimal("AMTN_CLS"), D("150"));
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString no = number();
    // Bill, bank document, voucher and item must all hold the rounded figure, since a difference
    // of 0.004 in one of them would break the balance between them.
    EXPECT_EQ(amount(Sql("SELECT AMTN_BB FROM TF_QEN WHERE RP_NO = ?", {no})), D("300"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BIL_NO = ?", {"RT" + no})), D("300"));
    const QString voucher = text(Sql("SELECT VOH_NO FROM TF_QEN WHERE RP_NO = ?", {no}));
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM VDTL WHERE MAK_NO = ? AND DC = 'D'", {voucher})), D("300"));
    EXPECT_EQ(received("1", "A1"), D("150"));
}

TEST_F(ReceiptBillTest, ARolledBackNewBillSavesOnTheRetry) {
    // The account that choice 1 books an excess on; it has to be known before the choice is made
    // below.
    bill().options.Accn_YS = "6605";
    start("K1", "100", "250");
    bill().distribute();
    bill().chooseOverReceipt(1);
    const QStringList before = snapshot();
    // Makes the save fail when it reaches the write-off lines, so a part already written has to be
    // undone.
    company().exec(Sql("ALTER TABLE TC_QEN RENAME TO TC_QEN_AWAY"));
    EXPECT_FALSE(bill().save());
    company().exec(Sql("ALTER TABLE TC_QEN_AWAY RENAME TO TC_QEN"));
    EXPECT_EQ(snapshot(), before);
    // The state matters for the retry: a bill taken for a stored one would update a head row that
    // the rollback removed.
    EXPECT_EQ(head().state(), DataSetState::Insert) << "still a new bill";
    // Neither distributed nor chosen again, so the grid and the generated line of -50 must have
    // come through the failed save unharmed.
    ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
    const QString no = number();
    EXPECT_EQ(count("TF_QEN", Sql("RP_NO = ?", {no})), 1);
    EXPECT_EQ(count("TC_QEN", Sql("RP_NO = ?", {no})), 2);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_QEN3 WHERE RP_NO = ? AND YS_ID = 'T'", {no})), D("-50"));
    EXPECT_EQ(received("1", "A1"), D("150"));
}

TEST_F(ReceiptBillTest, AReceiptWhoseAdvanceIsUsedIsNotDeleted) {
    const QString advance = saveWithOverReceiptAdvance();
    ASSERT_FALSE(advance.isEmpty());
    // Another receipt draws 10 of the 50. Deleting the receipt would take its advance along and
    // leave that row pointing at nothing.
    company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS) VALUES ('1', 'OTHER', 1, ?, 1, 10)",
                       {advance}));
    const QStringList before = snapshot();
    EXPECT_FALSE(bill().remove());
    // Another tag than the 19020 that a renewed save gets in the same situation.
    EXPECT_EQ(bill().lastTag(), 10654);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count("TF_QEN", Sql("RP_NO = ?", {advance})), 1);
}

TEST_F(ReceiptBillTest, AMissingDateIsRefusedWithTheDateMessage) {
    QString focus;
    // Catches the field the bill wants the cursor in, so the test can check that the clerk is led
    // to the date.
    bill().onFocusField = [&](const QString& f) { focus = f; };
    start();
    bill().distribute();
    // Cleared last, when everything else about the receipt is in order, so the date is the one
    // reason left for a refusal.
    head().setValue("RP_DD", QVariant());
    const QStringList before = snapshot();
    EXPECT_FALSE(bill().save());
    EXPECT_EQ(bill().lastTag(), 19022);
    EXPECT_EQ(focus, "RP_DD");
    EXPECT_EQ(prompts_.shown.last(), LoadFormResourceStr(ctx(), "QENAA", 19022));
    EXPECT_EQ(snapshot(), before);
}

// What a bill shows after its save is what a fresh load of it reads: the head, the totals (the
// other-account lines of an over-receipt advance too) and whether it can be changed, for a bill
// approved at once, one under an approval flow and one that makes an advance, new and changed.
TEST_F(ReceiptBillTest, ASavedBillShowsWhatWasStored) {
    // Gathers what the clerk sees into one list, so a failed comparison names the part that
    // differs. It is called once on the bill as saved and once on the bill as loaded.
    const auto shown = [this] {
        return QStringList{QStringLiteral("read only %1").arg(bill().readOnly()),
                           QStringLiteral("rights %1").arg(bill().key.rights()),
                           QStringLiteral("received %1").arg(bill().receivedTotal().toString()),
                           QStringLiteral("other %1").arg(bill().otherAccountsTotal().toString())} +
               ShownRows(head());
    };
    struct Case {
        const char* name;
        bool flow;
        // The case with the flow stands last because nothing here removes the flow again; an
        // earlier place would make the cases after it wait for approval too.
        bool advance;
    } cases[] = {{"approved at once", false, false}, {"with an advance", false, true}, {"under a flow", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.flow) addApprovalFlow("ADMIN", "RT");
        if (c.advance) {
            ASSERT_FALSE(saveWithOverReceiptAdvance().isEmpty());
        } else {
            start("K1", "100", "0");
            bill().distribute();
            ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
        }
        const QString no = number();
        // Has to be taken before showBill, which replaces the state left by the save with what was
        // stored.
        QStringList kept = shown();
        ASSERT_TRUE(bill().showBill(no));
        EXPECT_EQ(kept, shown());
        // Changed and saved again.
        head().edit();
        // A remark touches no amount, so the second save should leave all other figures as they
        // were.
        head().setValue("REM", "changed");
        ASSERT_TRUE(bill().save()) << prompts_.shown.join(" / ").toStdString();
        kept = shown();
        ASSERT_TRUE(bill().showBill(no));
        EXPECT_EQ(kept, shown()) << "after a change";
        // Gives A1 and A2 back, as the next case writes off the same items.
        ASSERT_TRUE(bill().remove()) << prompts_.shown.join(" / ").toStdString();
    }
}
