// Saving, editing and deleting batch write-offs: items, monthly balances and receipt marks.
#include "WriteOffFixture.h"
#include "writeoff/WriteOffLists.h"

namespace qen::test {
namespace {

// The two sides net to what was received: 600 - 200 = 400, covered by the lines of R1 at 250 +
// 150. Save, edit and delete run on one bill number, so each block starts from what the block
// before it left.
TEST_F(WriteOffTest, OffsetBillSettlesBothItemsAndReversesOnEdit) {
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    ASSERT_TRUE(bill.save(h, {item("1", "A", "600"), item("2", "B", "-200")}, {{"R1", 1}, {"R1", 2}})) << bill.lastTag();
    ASSERT_FALSE(h.clsNo.isEmpty());
    // The parts are the amount received, the close flag and the multi-party mark. A is taken in
    // full, so it closes.
    EXPECT_EQ(itemState("1", "A"), "600.00 T T");
    // B goes in as -200, but its own row counts up to a positive 200. The sign shows only in the
    // April balance checked below.
    EXPECT_EQ(itemState("2", "B"), "200.00 T T");
    EXPECT_EQ(writtenOff(3).toString(2), "600.00");
    EXPECT_EQ(writtenOff(4).toString(2), "-200.00");
    EXPECT_EQ(receiptState(1), "T " + h.clsNo + " 250.00");
    EXPECT_EQ(receiptState(2), "T " + h.clsNo + " 150.00");
    // With no approval flow the save stamps the bill with the user's name, and items and balances
    // are posted at once.
    EXPECT_EQ(text(Sql("SELECT CHK_MAN FROM MF_CLS WHERE RP_ID = '1' AND CLS_NO = ?", {h.clsNo})), ctx().record.UserName);
    EXPECT_EQ(company().count("TF_CLS"), 2);

    // The edit takes the stored bill back in full before the new lines go in.
    WriteOffHead e = head(h.clsNo);
    // B at zero leaves no stored line, so TF_CLS falls to one row. The second line of R1 becomes
    // free because the edit no longer names it.
    ASSERT_TRUE(bill.save(e, {item("1", "A", "250"), item("2", "B", "0")}, {{"R1", 1}})) << bill.lastTag();
    EXPECT_EQ(e.clsNo, h.clsNo);
    // 250 of 600 leaves A open, while the multi-party mark stays as long as the bill holds part of
    // it.
    EXPECT_EQ(itemState("1", "A"), "250.00 F T");
    EXPECT_EQ(itemState("2", "B"), "0.00 F F");
    EXPECT_EQ(writtenOff(3).toString(2), "250.00");
    EXPECT_TRUE(writtenOff(4).isZero());
    EXPECT_EQ(receiptState(1), "T " + h.clsNo + " 250.00");
    EXPECT_EQ(receiptState(2), "F  0.00");
    EXPECT_EQ(company().count("TF_CLS"), 1);

    ASSERT_TRUE(bill.remove(h.clsNo));
    EXPECT_EQ(itemState("1", "A"), "0.00 F F");
    EXPECT_TRUE(writtenOff(3).isZero());
    EXPECT_EQ(receiptState(1), "F  0.00");
    EXPECT_EQ(company().count("MF_CLS"), 0);
    EXPECT_EQ(company().count("TF_CLS"), 0);
}

// Items of both sides that offset each other to nothing need no receipt: a bill without receipt
// lines settles both, and its delete gives both back.
TEST_F(WriteOffTest, AnEvenOffsetNeedsNoReceipt) {
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    // 200 - 200 = 0 equals the sum of an empty receipt list, so the totals agree.
    ASSERT_TRUE(bill.save(h, {item("1", "A", "200"), item("2", "B", "-200")}, {})) << bill.lastTag();
    // A had 600 open and stays open with 400 left; B is used up and closes.
    EXPECT_EQ(itemState("1", "A"), "200.00 F T");
    EXPECT_EQ(itemState("2", "B"), "200.00 T T");
    EXPECT_EQ(writtenOff(3).toString(2), "200.00");
    EXPECT_EQ(writtenOff(4).toString(2), "-200.00");
    EXPECT_EQ(receiptState(1), "F  0.00") << "no receipt line taken";
    ASSERT_TRUE(bill.remove(h.clsNo));
    EXPECT_EQ(itemState("1", "A"), "0.00 F F");
    EXPECT_EQ(itemState("2", "B"), "0.00 F F");
    EXPECT_TRUE(writtenOff(3).isZero());
    EXPECT_TRUE(writtenOff(4).isZero());
    EXPECT_EQ(company().count("MF_CLS"), 0);
}

// Each case breaks one rule on a fresh bill object, and the expected tag shows which check refused
// it. The cases share one database, so a refusal that left something behind would also upset the
// later ones.
TEST_F(WriteOffTest, RefusalsWriteNothing) {
    addReceipt("R2", 1, "K1", "1000", "0");
    addReceipt("R3", 1, "K1", "80", "0", "", "");  // not approved
    struct Case {
        const char* name;
        QVector<WriteOffLine> lines;
        QVector<WriteOffReceipt> receipts;
        int tag;
    };
    // The amounts are picked so that the intended check decides. R3 brings exactly the 80 written
    // off, so only its missing approval is wrong, and the 400 for item Z equals 250 + 150. An
    // amount of 0.001 rounds to 0.00 and gets 19001, although the 250 received would not match
    // either.
    const Case cases[] = {
        {"totals differ by a cent", {item("1", "A", "600"), item("1", "C", "399.99")}, {{"R2", 1}}, 19008},
        {"nothing received", {item("1", "A", "600")}, {}, 19008},
        {"receipt not approved", {item("1", "A", "80")}, {{"R3", 1}}, 19007},
        {"item missing", {item("1", "Z", "400")}, {{"R1", 1}, {"R1", 2}}, 19007},
        {"nothing written off", {item("1", "A", "0.001")}, {{"R1", 1}}, 19001},
    };
    // C has 500 open, so 399.99 fits the item and the first case fails on its total alone: 999.99
    // against 1,000.
    addItem("1", "C", "K1", "500");
    for (const Case& c : cases) {
        WriteOffBill bill(ctx(), "1");
        WriteOffHead h = head();
        EXPECT_FALSE(bill.save(h, c.lines, c.receipts)) << c.name;
        EXPECT_EQ(bill.lastTag(), c.tag) << c.name;
        EXPECT_EQ(company().count("MF_CLS"), 0) << c.name;
        // "0 F" means the received amount is still an empty column. An item posted and taken back
        // reads "0.00 F F", so this also rules out a post that was reversed.
        EXPECT_EQ(itemState("1", "A"), "0 F") << c.name;
    }
    // Amounts are rounded on entry: 399.999 is 400.00 and matches the received 1,000.
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    EXPECT_TRUE(bill.save(h, {item("1", "A", "600"), item("1", "C", "399.999")}, {{"R2", 1}})) << bill.lastTag();
    EXPECT_EQ(itemState("1", "C"), "400.00 F T");
}

// A keeps 350 open after the first save, enough for another 250, so the receipt line is the only
// thing the second bill can fail on.
TEST_F(WriteOffTest, AReceiptLineIsWrittenOffOnce) {
    WriteOffBill first(ctx(), "1"), second(ctx(), "1");
    WriteOffHead a = head(), b = head();
    ASSERT_TRUE(first.save(a, {item("1", "A", "250")}, {{"R1", 1}}));
    EXPECT_FALSE(second.save(b, {item("1", "A", "250")}, {{"R1", 1}}));
    EXPECT_EQ(second.lastTag(), second.tagReceiptTaken());
    EXPECT_TRUE(second.lastText().contains(a.clsNo)) << "names the write-off that took the line";
    EXPECT_EQ(itemState("1", "A"), "250.00 F T");
    EXPECT_EQ(company().count("MF_CLS"), 1);
}

// A bill waiting for approval already holds its receipt lines, so no other bill can take them, but
// items and balances stay untouched. The delete must therefore free the lines and drop the
// approval entry without taking anything off the item.
TEST_F(WriteOffTest, UnderAnApprovalFlowOnlyTheReceiptLinesAreMarked) {
    // The flow has to exist before the save, which decides then whether the bill is posted or
    // waits.
    addApprovalFlow(ctx().record.UserName, "CR");
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    ASSERT_TRUE(bill.save(h, {item("1", "A", "400")}, {{"R1", 1}, {"R1", 2}})) << bill.lastTag();
    EXPECT_EQ(itemState("1", "A"), "0 F");
    EXPECT_TRUE(writtenOff(3).isZero());
    EXPECT_EQ(receiptState(1), "T " + h.clsNo + " 250.00");
    EXPECT_EQ(company().count("SH_DJ", Sql("BIL_ID = 'CR'")), 1);
    ASSERT_TRUE(bill.remove(h.clsNo));
    EXPECT_EQ(receiptState(1), "F  0.00");
    EXPECT_EQ(company().count("SH_DJ", Sql("BIL_ID = 'CR'")), 0);
}

}  // namespace
}  // namespace qen::test

namespace qen::test {
namespace {

TEST_F(WriteOffTest, AdvancesGetAVoucherThatTheDeleteRemoves) {
    ctx().record.VoucherOnSave = QString(20, u'T');
    company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1122', 'Receivable', '0', '2'), "
                       "('2203', 'Advances', '0', '2')"));
    addTemplate("CR", {"2203", "1122"});
    // Both lines of R1 become advances. The fixture adds them with 'F', and with that value
    // OrdinaryReceiptsGetNoVoucher expects no voucher.
    company().exec(Sql("UPDATE TF_QEN SET IRP_ID = 'T' WHERE RP_NO = 'R1'"));
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    h.vohId = "01";
    ASSERT_TRUE(bill.save(h, {item("1", "A", "400")}, {{"R1", 1}, {"R1", 2}})) << bill.lastTag();
    const QString makNo = text(Sql("SELECT VOH_NO FROM MF_CLS WHERE RP_ID = '1' AND CLS_NO = ?", {h.clsNo}));
    ASSERT_FALSE(makNo.isEmpty());
    // The receipt lines are summed: 250 + 150 gives one debit and one credit of 400, not a pair
    // for each line.
    EXPECT_EQ(voucherLines(makNo), QStringList({"C 1122 400 K1", "D 2203 400 K1"}));
    ASSERT_TRUE(bill.remove(h.clsNo));
    EXPECT_EQ(company().count("VHED", Sql("MAK_NO = ?", {makNo})), 0);
    EXPECT_EQ(company().count("VDTL", Sql("MAK_NO = ?", {makNo})), 0);
}

TEST_F(WriteOffTest, OrdinaryReceiptsGetNoVoucher) {
    ctx().record.VoucherOnSave = QString(20, u'T');
    addTemplate("CR", {"2203", "1122"});
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    h.vohId = "01";
    ASSERT_TRUE(bill.save(h, {item("1", "A", "400")}, {{"R1", 1}, {"R1", 2}})) << bill.lastTag();
    // The head asked for voucher type 01, yet the stored bill keeps none, since no voucher was
    // made for it.
    EXPECT_EQ(text(Sql("SELECT VOH_ID FROM MF_CLS WHERE RP_ID = '1' AND CLS_NO = ?", {h.clsNo})), "");
    EXPECT_EQ(company().count("VHED"), 0);
}

}  // namespace
}  // namespace qen::test

namespace qen::test {
namespace {

// Two desks list the same free receipt line; the second save reads it again inside its
// transaction, finds it taken and writes nothing.
TEST_F(WriteOffTest, TheSecondDeskFindsTheReceiptLineTaken) {
    // The second desk has its own context on the same company data, so the two bills share nothing
    // but the database.
    auto other = OpenDesk(company().setting(), ctx().record, "writeoff-desk2");
    // Both lists are read before either desk saves; otherwise the second list would already lack
    // the taken line.
    const auto listedHere = LoadWriteOffReceipts(ctx(), "1", "K1", "", "", "0");
    const auto listedThere = LoadWriteOffReceipts(*other, "1", "K1", "", "", "0");
    ASSERT_EQ(listedHere.size(), 2);
    ASSERT_EQ(listedThere.size(), 2);
    WriteOffBill here(ctx(), "1"), there(*other, "1");
    WriteOffHead a = head(), b = head();
    ASSERT_TRUE(there.save(b, {item("1", "A", "250")}, {{"R1", 1}})) << there.lastTag();
    // Only the first of the two lines is taken, but the whole bill is refused and the second line
    // stays free. A has just 350 left for the 400 asked, yet the taken receipt is what gets
    // reported.
    EXPECT_FALSE(here.save(a, {item("1", "A", "400")}, {{"R1", 1}, {"R1", 2}}));
    EXPECT_EQ(here.lastTag(), here.tagReceiptTaken());
    EXPECT_EQ(itemState("1", "A"), "250.00 F T");
    EXPECT_EQ(receiptState(2), "F  0.00");
    EXPECT_EQ(company().count("MF_CLS"), 1);
}

}  // namespace
}  // namespace qen::test
