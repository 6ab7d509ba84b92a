// The receipt list and the open items offered to a batch write-off.
#include "WriteOffFixture.h"
#include "writeoff/WriteOffLists.h"

namespace qen::test {
namespace {

// Turns each row into "slip/line amount", so one comparison checks which rows came, their order
// and their amounts.
QStringList receiptKeys(const QVector<WriteOffReceiptRow>& rows) {
    QStringList out;
    for (const WriteOffReceiptRow& r : rows) out << QString("%1/%2 %3").arg(r.rpNo).arg(r.itm).arg(r.amtn.toString(2));
    return out;
}
QStringList itemKeys(const QVector<WriteOffGridLine>& lines) {
    QStringList out;
    for (const WriteOffGridLine& l : lines) out << QString("%1 %2 %3").arg(l.arpNo, l.amtn.toString(2), l.amtnUncls.toString(2));
    return out;
}

TEST_F(WriteOffTest, BatchListsItselfAndTheBatchesUnderIt) {
    // The fixture's rows carry no batch; they are cleared so that the lists can hold only the four
    // batches added here.
    company().exec(Sql("DELETE FROM TF_QEN"));
    company().exec(Sql("DELETE FROM MF_ARP"));
    // The batch is matched by how it begins: B1 finds B1 and B12, while B2 and the shorter B stay
    // out. Slip, item and batch share one name, so the result tells which batch was found.
    for (const char* bat : {"B1", "B12", "B2", "B"}) {
        addReceipt(bat, 1, "K1", "10", "0", bat);
        addItem("1", bat, "K1", "10");
        company().exec(Sql("UPDATE MF_ARP SET BAT_NO = ? WHERE ARP_NO = ?", {bat, bat}));
    }
    EXPECT_EQ(receiptKeys(LoadWriteOffReceipts(ctx(), "1", "K1", "B1", "", "1")), QStringList({"B1/1 10.00", "B12/1 10.00"}));
    WriteOffItemQuery q;
    q.cusNo = "K1";
    q.batNo = "B1";
    q.sortFld = "1";
    EXPECT_EQ(itemKeys(LoadWriteOffItems(ctx(), "1", q)), QStringList({"B1 10.00 10.00", "B12 10.00 10.00"}));
}

TEST_F(WriteOffTest, ReceiptListOffersFreeApprovedLinesOfTheHeadCurrency) {
    addReceipt("R2", 1, "K1", "70", "0", "", "");  // not approved
    addReceipt("R3", 1, "K1", "90", "0");
    company().exec(Sql("UPDATE TF_QEN SET CLS_ID = 'T', CLS_NO = 'X' WHERE RP_NO = 'R3'"));  // taken
    addReceipt("R4", 1, "K1", "0", "0");
    // R4 has no local amount and 5 in USD, so it must be missing from the list without a currency
    // and be the only row in the USD list.
    company().exec(Sql("UPDATE TF_QEN SET CUR_ID = 'USD', AMT_BC = 5 WHERE RP_NO = 'R4'"));
    addReceipt("R5", 1, "K2", "20", "0");  // another customer
    EXPECT_EQ(receiptKeys(LoadWriteOffReceipts(ctx(), "1", "K1", "", "", "0")), QStringList({"R1/1 250.00", "R1/2 150.00"}));
    const auto usd = LoadWriteOffReceipts(ctx(), "1", "K1", "", "USD", "0");
    ASSERT_EQ(usd.size(), 1);
    EXPECT_EQ(usd[0].amt.toString(2), "5.00");

    // A stored bill lists the lines it wrote off, all chosen.
    WriteOffBill bill(ctx(), "1");
    WriteOffHead h = head();
    ASSERT_TRUE(bill.save(h, {item("1", "A", "250")}, {{"R1", 1}}));
    const auto stored = LoadStoredWriteOffReceipts(ctx(), "1", h.clsNo);
    EXPECT_EQ(receiptKeys(stored), QStringList({"R1/1 250.00"}));
    EXPECT_EQ(ChosenReceiptTotal(stored, false).toString(2), "250.00");
    // The line taken by the bill has left the free list and appears only among the bill's stored
    // lines, so editing a bill needs both lists.
    EXPECT_EQ(receiptKeys(LoadWriteOffReceipts(ctx(), "1", "K1", "", "", "0")), QStringList({"R1/2 150.00"}));
}

// Empty and NULL are the lowest values on both engines: first going up, last going down.
TEST_F(WriteOffTest, ReceiptsWithoutADateOrAdvanceFlagAreOrderedAlikeOnEitherEngine) {
    addReceipt("R0", 1, "K1", "10", "0");
    company().exec(Sql("UPDATE TF_QEN SET RP_DD = NULL, IRP_ID = NULL WHERE RP_NO = 'R0'"));
    addReceipt("R9", 1, "K1", "20", "0");
    company().exec(Sql("UPDATE TF_QEN SET IRP_ID = 'T' WHERE RP_NO = 'R9'"));
    // With sort 0, R0 leads for want of a date and the other three, all of one date, follow by
    // slip and line. Sort 2 goes down by the advance flag: 'T' of R9, 'F' of R1, then the NULL of
    // R0.
    const struct {
        const char* sort;
        QStringList rows;
    } cases[] = {
        {"0", {"R0/1 10.00", "R1/1 250.00", "R1/2 150.00", "R9/1 20.00"}},
        {"2", {"R9/1 20.00", "R1/1 250.00", "R1/2 150.00", "R0/1 10.00"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(receiptKeys(LoadWriteOffReceipts(ctx(), "1", "K1", "", "", c.sort)), c.rows) << "sort " << c.sort;
}

// C and D differ only in the multi-party mark. Each has 30 of 100 received, but C got it from a
// single receipt and is not offered, while D is listed with 70 open.
TEST_F(WriteOffTest, ItemGridShowsOffsetsNegatedAndSkipsSingleReceipts) {
    company().exec(Sql("UPDATE MF_ARP SET BIL_ID = 'EP' WHERE ARP_NO = 'B'"));
    addItem("1", "C", "K1", "100");
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 30, ISMULTCUS = 'F' WHERE ARP_NO = 'C'"));  // partly received alone
    addItem("1", "D", "K1", "100");
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 30, ISMULTCUS = 'T' WHERE ARP_NO = 'D'"));
    WriteOffItemQuery q;
    q.cusNo = "K1";
    q.sortFld = "1";
    EXPECT_EQ(itemKeys(LoadWriteOffItems(ctx(), "1", q)),
              QStringList({"A 600.00 600.00", "B -200.00 -200.00", "D 100.00 70.00"}));
    // Without the opposite side B drops out and the receivables keep their amounts.
    q.listOpposite = false;
    EXPECT_EQ(itemKeys(LoadWriteOffItems(ctx(), "1", q)), QStringList({"A 600.00 600.00", "D 100.00 70.00"}));
    // The payables side sees the same payable as its own and the receivables negated.
    q.listOpposite = true;
    // Full and open amounts change sign together: D is -100 with -70 open. C stays out on this
    // side too.
    EXPECT_EQ(itemKeys(LoadWriteOffItems(ctx(), "2", q)),
              QStringList({"A -600.00 -600.00", "B 200.00 200.00", "D -100.00 -70.00"}));
}

}  // namespace
}  // namespace qen::test
