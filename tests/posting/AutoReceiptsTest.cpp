// Automatic receipts and payments of income and expense lines, on the engine of the run.
#include <gtest/gtest.h>

#include "posting/AutoReceipts.h"
#include "PostingFixture.h"
#include "TwoDesks.h"

using namespace qen;
using namespace qen::test;

namespace {

// The month of a line's date decides which SARP and SBAC row its amounts go to. The helpers
// balance() and cashTotal() read month 3 only, so they see what is dated kMar and nothing dated
// kApr.
const QDate kMar = QDate(2026, 3, 10), kApr = QDate(2026, 4, 20);

// Saves and deletes run inside inBill, while the helpers read the tables back afterwards. The
// tests can therefore follow one amount through the receipt, the item, the cash document and the
// monthly balances.
class AutoReceipts : public PostingTest {
protected:
    // Only the cash varies, and NewTotal stays at 100. incomeLine("60") is thus a line billed at
    // 100 of which 60 is paid: it adds 100 to AMTN_ARP and 60 to AMTN_CLS. OldTotal is left unset,
    // so a test that re-saves a line and then checks the billed balance must set it to the amount
    // already booked.
    AutoReceiptLine incomeLine(const char* cash) {
        AutoReceiptLine l;
        l.BilId = "ER";
        l.ArpNo = "A001";
        l.Date = kMar;
        l.CusNo = "K1";
        l.ExcRto = D("1");
        l.Cash = D(cash);
        l.CashAcc = "C1";
        l.Dep = "D1";
        l.UsrNo = "SM9";
        l.BilNo = "E001";
        l.NewTotal = D("100");
        return l;
    }
    // rpNo goes both ways: empty asks for a new receipt and brings back its number, while a filled
    // one re-saves that receipt. The result travels through a captured flag because the save runs
    // inside the callback.
    bool create(const AutoReceiptLine& l, QString& rpNo) {
        bool ok = false;
        inBill([&] { ok = CreateAutoReceipt(ctx(), l, rpNo); });
        return ok;
    }
    // A column name cannot be bound as a parameter, so it is put into the text; the receipt number
    // is still bound.
    Decimal head(const char* field, const QString& rpNo) {
        return amount(Sql(QString("SELECT %1 FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ? AND ITM = 1").arg(field), {rpNo}));
    }
    // No line number is given, so this suits receipts with a single write-off line, as all
    // receipts here that settle an item have.
    Decimal writeOff(const QString& rpNo) {
        return amount(Sql("SELECT AMTN_CLS FROM TC_QEN WHERE RP_ID = '1' AND RP_NO = ?", {rpNo}));
    }
    // No index is named and nothing is summed, so this fits tests that keep one row for K1 in
    // March. Use balanceOf() when the amounts may sit under several indexes.
    Decimal balance(const char* field) {
        return amount(Sql(QString("SELECT %1 FROM SARP WHERE ARP_ID = '1' AND CUS_NO = 'K1' AND MONTHS = 3").arg(field)));
    }
    Decimal cashTotal() { return amount(Sql("SELECT AMTN FROM SBAC WHERE BACC_NO = 'C1' AND MONTHS = 3")); }
    // One amount of a party's balance rows of a month, over every index.
    Decimal balanceOf(const char* side, const char* cusNo, int month, const char* field) {
        // Summing makes the result independent of the index an amount was booked under, which
        // matters when a line is booked with one index and moved later.
        return amount(Sql(QString("SELECT %1 FROM SARP WHERE ARP_ID = ? AND CUS_NO = ? AND MONTHS = ?")
                              .arg(ctx().dialect().sum(field)),
                          {side, cusNo, month}));
    }
    // The sum of one amount over every balance row.
    Decimal balanceTotal(const char* field) {
        return amount(Sql(QString("SELECT %1 FROM SARP").arg(ctx().dialect().sum(field))));
    }
};

}  // namespace

// Follows one receipt through save, re-save and delete. The received amount of the item goes 100,
// 60, 0 and its closed mark T, F, F, while the billed balance stays at 100 throughout.
TEST_F(AutoReceipts, CashSettlesTheItemAndARe_saveWith60ReplacesIt) {
    addItem("1", "A001", "K1", "100");
    QString rpNo;
    ASSERT_TRUE(create(incomeLine("100"), rpNo));
    ASSERT_FALSE(rpNo.isEmpty());
    EXPECT_EQ(head("AMT_BC", rpNo), D("100"));
    EXPECT_EQ(head("AMTN_BC", rpNo), D("100"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_QEN WHERE RP_ID = '1' AND RP_NO = ?", {rpNo})), D("100"));
    // Bill kind and bill number are joined for one comparison: "ER" and "E001" give "ERE001".
    EXPECT_EQ(text(Sql("SELECT BIL_ID FROM MF_QEN WHERE RP_NO = ?", {rpNo})) +
                  text(Sql("SELECT BIL_NO FROM MF_QEN WHERE RP_NO = ?", {rpNo})),
              "ERE001");
    EXPECT_TRUE(isNull(Sql("SELECT AMTN_BB FROM TF_QEN WHERE RP_NO = ?", {rpNo}))) << "zero amounts are NULL";
    EXPECT_EQ(writeOff(rpNo), D("100"));
    // The line carries SM9, so finding SM1 shows that the value was taken from the settled item
    // and not from the line.
    EXPECT_EQ(text(Sql("SELECT SAL_NO FROM TC_QEN WHERE RP_NO = ?", {rpNo})), "SM1") << "from the item";
    EXPECT_EQ(received("1", "A001"), D("100"));
    EXPECT_EQ(closeId("1", "A001"), "T");
    // BC_NO on the receipt line is the link to the cash document in MF_BAC. That document points
    // back through BIL_NO, which holds the kind "RT" followed by the receipt number.
    const QString bc = text(Sql("SELECT BC_NO FROM TF_QEN WHERE RP_NO = ?", {rpNo}));
    EXPECT_EQ(count("MF_BAC"), 1);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC WHERE BB_NO = ?", {bc})), D("100")) << "money in";
    EXPECT_EQ(text(Sql("SELECT BIL_NO FROM MF_BAC WHERE BB_NO = ?", {bc})), "RT" + rpNo);
    EXPECT_EQ(cashTotal(), D("100"));
    EXPECT_EQ(balance("AMTN_ARP"), D("100"));
    EXPECT_EQ(balance("AMTN_CLS"), D("100"));

    AutoReceiptLine again = incomeLine("60");
    // The billed amount already booked has to be named, since a re-save takes it off before adding
    // the new one: 100 - 100 + 100 leaves 100. The settled amount goes 100 - 100 + 60.
    again.OldTotal = D("100");
    // A copy is passed so that a changed number would show up against rpNo.
    QString same = rpNo;
    ASSERT_TRUE(create(again, same));
    EXPECT_EQ(same, rpNo);
    EXPECT_EQ(received("1", "A001"), D("60"));
    EXPECT_EQ(closeId("1", "A001"), "F");
    EXPECT_EQ(writeOff(rpNo), D("60"));
    EXPECT_EQ(count("MF_BAC"), 1) << "the cash document replaced";
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC")), D("60"));
    EXPECT_EQ(cashTotal(), D("60"));
    EXPECT_EQ(balance("AMTN_ARP"), D("100"));
    EXPECT_EQ(balance("AMTN_CLS"), D("60"));

    // The line no longer pays: the receipt goes, the billed amount stays.
    inBill([&] {
        // The first customer, date and total say what was booked, the second what shall be booked
        // now. With 100 in both, the billed balance ends where it was. The flag is false because
        // the line itself lives on; the tests that delete a line pass true and a new total of 0.
        DeleteAutoReceipt(ctx(), "ER", rpNo, "K1", kMar, D("100"), "K1", kMar, D("100"), false, "", "", "");
    });
    EXPECT_EQ(count("MF_QEN") + count("TF_QEN") + count("TC_QEN") + count("MF_BAC") + count("TF_BAC"), 0);
    EXPECT_EQ(received("1", "A001"), D("0"));
    EXPECT_EQ(closeId("1", "A001"), "F");
    EXPECT_EQ(cashTotal(), D("0"));
    EXPECT_EQ(balance("AMTN_ARP"), D("100"));
    EXPECT_EQ(balance("AMTN_CLS"), D("0"));
    // The number of the deleted receipt is put into BILD for reuse.
    EXPECT_EQ(count("BILD", Sql("SQNO = ?", {rpNo})), 1);
}

// The item goes from 30 to 100 with the first save, to 90 with the re-save (100 - 70 + 60) and
// back to 30 with the delete. Had the write-off line stored the item's total of 100, the re-save
// would take off too much and leave 60.
TEST_F(AutoReceipts, TheWriteOffLineHoldsWhatThisReceiptSettledNotTheItemsTotal) {
    addItem("1", "A001", "K1", "100");
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 30"));  // settled by another receipt
    QString rpNo;
    ASSERT_TRUE(create(incomeLine("70"), rpNo));
    EXPECT_EQ(writeOff(rpNo), D("70"));
    EXPECT_EQ(received("1", "A001"), D("100"));
    EXPECT_EQ(closeId("1", "A001"), "T");
    AutoReceiptLine again = incomeLine("60");
    ASSERT_TRUE(create(again, rpNo));
    EXPECT_EQ(writeOff(rpNo), D("60"));
    EXPECT_EQ(received("1", "A001"), D("90"));
    inBill([&] { DeleteAutoReceipt(ctx(), "ER", rpNo, "", kMar, D("0"), "", kMar, D("0"), false, "", "", ""); });
    EXPECT_EQ(received("1", "A001"), D("30")) << "the other receipt's part stays";
}

// CLERK falls under a flow for "ER", so the receipt is stored without an approver and its amounts
// stay out of the item and the balances. The delete must follow the same rule: taking off 100 that
// never went in would turn the 30 received into -70.
TEST_F(AutoReceipts, UnderAnApprovalFlowNothingIsAppliedAndNothingIsTakenBack) {
    addApprovalFlow("CLERK", "ER");
    addItem("1", "A001", "K1", "100");
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 30"));
    AutoReceiptLine l = incomeLine("100");
    l.Usr = "CLERK";
    QString rpNo;
    ASSERT_TRUE(create(l, rpNo));
    EXPECT_TRUE(text(Sql("SELECT CHK_MAN FROM TF_QEN WHERE RP_NO = ?", {rpNo})).isEmpty());
    EXPECT_TRUE(text(Sql("SELECT CHK_MAN FROM MF_QEN WHERE RP_NO = ?", {rpNo})).isEmpty());
    EXPECT_EQ(writeOff(rpNo), D("100")) << "the write-off line is kept";
    // Here the value is the line's own SM9, where an approved receipt takes SM1 from the item.
    EXPECT_EQ(text(Sql("SELECT SAL_NO FROM TC_QEN WHERE RP_NO = ?", {rpNo})), "SM9");
    EXPECT_EQ(received("1", "A001"), D("30"));
    // Not even a zero row is created for the party or the cash account.
    EXPECT_EQ(count("SARP") + count("SBAC"), 0);
    EXPECT_EQ(count("MF_BAC"), 1) << "the cash document, unapproved";
    inBill([&] { DeleteAutoReceipt(ctx(), "ER", rpNo, "", kMar, D("0"), "", kMar, D("0"), false, "CLERK", "", ""); });
    EXPECT_EQ(received("1", "A001"), D("30"));
    EXPECT_EQ(count("SARP") + count("SBAC") + count("MF_BAC") + count("MF_QEN"), 0);
}

// A number that matches no receipt makes the save return false, leaves the number as given and
// writes no rows. The delete must not put it into BILD either, or a number that was never used
// would be offered again.
TEST_F(AutoReceipts, AMissingReceiptIsNeitherRewrittenNorRecycled) {
    QString rpNo = "RT99999999";
    EXPECT_FALSE(create(incomeLine("10"), rpNo));
    EXPECT_EQ(rpNo, "RT99999999");
    EXPECT_EQ(count("TF_QEN") + count("MF_QEN"), 0);
    inBill([&] { DeleteAutoReceipt(ctx(), "ER", rpNo, "", kMar, D("0"), "", kMar, D("0"), false, "", "", ""); });
    EXPECT_EQ(count("BILD"), 0);
}

// One payment of 300 is split into a note of 250 and a bank part of 50. The note is registered in
// MF_CHK, and only the bank part makes a bank document. "KL" lines go to the payable side, ARP_ID
// 2.
TEST_F(AutoReceipts, APaymentByNoteRegistersAPayableNoteAndReadsBack) {
    AutoReceiptLine l;
    l.BilId = "KL";
    l.Date = kMar;
    l.CusNo = "S1";
    l.ExcRto = D("1");
    l.Note = D("250");
    l.ChkNo = "CH01";
    l.NoteBank = "B1";
    l.EndDD = QDate(2026, 6, 30);
    l.Bank = D("50");
    l.BankAcc = "B1";
    QString rpNo;
    ASSERT_TRUE(create(l, rpNo));
    EXPECT_EQ(count("TC_QEN"), 0) << "no item, no write-off line";
    EXPECT_EQ(text(Sql("SELECT CHK_STS FROM MF_CHK WHERE CHK_ID = '1' AND CHK_NO = 'CH01'")), "D");
    EXPECT_EQ(text(Sql("SELECT RPC_NO FROM MF_CHK WHERE CHK_NO = 'CH01'")), rpNo);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_BAC")), D("-50")) << "money out";
    EXPECT_EQ(amount(Sql("SELECT AMTN_CHK FROM SARP WHERE ARP_ID = '2'")), D("0")) << "payable side keeps no notes";

    ReceiptPayInfo info;
    // Filled in beforehand to show that reading back leaves the account field alone when the
    // receipt has no document of that kind.
    info.CashAcc = "KEEP";
    GetReceiptPayInfo(ctx(), "2", rpNo, info);
    EXPECT_EQ(info.Note, D("250"));
    EXPECT_EQ(info.Bank, D("50"));
    EXPECT_EQ(info.Cash, D("0"));
    EXPECT_EQ(info.ChkNo, "CH01");
    EXPECT_EQ(info.NoteBank, "B1");
    EXPECT_EQ(info.BankAcc, "B1");
    EXPECT_EQ(info.CashAcc, "KEEP") << "no cash document";
    EXPECT_EQ(info.EndDD, QDate(2026, 6, 30));

    inBill([&] { DeleteAutoReceipt(ctx(), "KL", rpNo, "", kMar, D("0"), "", kMar, D("0"), false, "", "", ""); });
    EXPECT_EQ(count("MF_CHK") + count("TF_CHK") + count("MF_BAC") + count("TF_QEN"), 0);
}

// With no write-off line to tell what was settled, the amount to take back must come from
// elsewhere in the stored receipt. For the note, a correct re-save gives 250 - 250 + 250 = 250;
// forgetting the old amount would give 500, and taking it off twice would give 0.
TEST_F(AutoReceipts, ASettlementWithoutWriteOffLineComesOffOnceAtRe_saveAndDelete) {
    // A "KL" note settles no item; an "ER" line whose item is gone keeps no write-off line.
    struct Case {
        const char *name, *bilId, *side, *cusNo, *arpNo, *cash, *note, *settled;
    } cases[] = {
        {"KL note", "KL", "2", "S1", "", "0", "250", "250"},
        {"ER line, item missing", "ER", "1", "K1", "A404", "100", "0", "100"},
    };
    // The tables are not cleared between the cases. Each one ends with its receipt deleted and the
    // balances at zero, which the next one relies on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoReceiptLine l = incomeLine(c.cash);
        l.BilId = c.bilId;
        l.ArpNo = c.arpNo;
        l.CusNo = c.cusNo;
        // Nothing is billed, so the settled amount is the only one that moves.
        l.NewTotal = D("0");
        l.Note = D(c.note);
        l.ChkNo = l.Note.isZero() ? QString() : QStringLiteral("CH01");
        l.EndDD = QDate(2026, 6, 30);
        QString rpNo;
        ASSERT_TRUE(create(l, rpNo));
        EXPECT_EQ(count("TC_QEN"), 0);
        EXPECT_EQ(balanceOf(c.side, c.cusNo, 3, "AMTN_CLS"), D(c.settled));
        ASSERT_TRUE(create(l, rpNo));
        EXPECT_EQ(balanceOf(c.side, c.cusNo, 3, "AMTN_CLS"), D(c.settled)) << "re-saved";
        inBill([&] { DeleteAutoReceipt(ctx(), c.bilId, rpNo, "", kMar, D("0"), "", kMar, D("0"), false, "", "", ""); });
        EXPECT_EQ(balanceTotal("AMTN_CLS"), D("0")) << "deleted";
        EXPECT_EQ(count("TF_QEN") + count("MF_CHK") + count("MF_BAC"), 0);
    }
}

TEST_F(AutoReceipts, TheBilledAmountMovesWithTheLineToAnotherCustomerAndMonth) {
    addItem("1", "A001", "K1", "100");
    // Saved unpaid for K1 in March: only the billed amount is in.
    inBill([&] { DeleteAutoReceipt(ctx(), "ER", "", "", kMar, D("0"), "K1", kMar, D("100"), false, "", "", "I1"); });
    // The call above has no receipt number, so it only exchanges billed amounts: 0 comes off and
    // 100 goes on under index I1.
    EXPECT_EQ(balanceOf("1", "K1", 3, "AMTN_ARP"), D("100"));
    // Paid now, for K2 in April: the old billed amount leaves K1's March row.
    AutoReceiptLine l = incomeLine("100");
    l.CusNo = "K2";
    l.Date = kApr;
    l.OldTotal = D("100");
    // No receipt exists yet that could tell where the 100 was booked, so the line has to name the
    // old customer, month and index itself.
    l.OldCusNo = "K1";
    l.OldDate = kMar;
    l.OldIdxNo = "I1";
    QString rpNo;
    ASSERT_TRUE(create(l, rpNo));
    EXPECT_EQ(balanceOf("1", "K1", 3, "AMTN_ARP"), D("0"));
    EXPECT_EQ(balanceOf("1", "K2", 4, "AMTN_ARP"), D("100"));
    EXPECT_EQ(balanceOf("1", "K2", 4, "AMTN_CLS"), D("100"));
    // Back to K1 in March: the stored receipt says where the old amounts are.
    AutoReceiptLine back = incomeLine("100");
    // Only the old total is given here; the old customer and date are left out on purpose.
    back.OldTotal = D("100");
    ASSERT_TRUE(create(back, rpNo));
    EXPECT_EQ(balanceOf("1", "K2", 4, "AMTN_ARP") + balanceOf("1", "K2", 4, "AMTN_CLS"), D("0"));
    EXPECT_EQ(balanceOf("1", "K1", 3, "AMTN_ARP"), D("100"));
    EXPECT_EQ(balanceOf("1", "K1", 3, "AMTN_CLS"), D("100"));
    // The line is deleted.
    inBill([&] { DeleteAutoReceipt(ctx(), "ER", rpNo, "K1", kMar, D("100"), "K1", kMar, D("0"), true, "", "", ""); });
    // A new total of 0 means that nothing replaces the billed 100 taken off, and the settled 100
    // goes with the receipt.
    EXPECT_EQ(balanceTotal("AMTN_ARP"), D("0"));
    EXPECT_EQ(balanceTotal("AMTN_CLS"), D("0"));
}

// CLERK saves before any flow exists, so the receipt is stored as approved and its 80 is booked.
// If the delete asked for the flow in force now, it would take back nothing and leave 80 in the
// item, the cash account and the balances.
TEST_F(AutoReceipts, TakeBacksFollowTheStoredStampNotAFlowSetUpLater) {
    addItem("1", "A001", "K1", "80");
    AutoReceiptLine l = incomeLine("80");
    l.NewTotal = D("80");
    l.Usr = "CLERK";
    QString rpNo;
    ASSERT_TRUE(create(l, rpNo));
    ASSERT_EQ(balance("AMTN_ARP"), D("80"));
    ASSERT_EQ(cashTotal(), D("80"));
    addApprovalFlow("CLERK", "ER");
    // The line is deleted: all that the approved receipt put in comes out.
    inBill([&] {
        DeleteAutoReceipt(ctx(), "ER", rpNo, "K1", kMar, D("80"), "K1", kMar, D("0"), true, "CLERK", "", "");
    });
    EXPECT_EQ(balance("AMTN_ARP"), D("0"));
    EXPECT_EQ(balance("AMTN_CLS"), D("0"));
    EXPECT_EQ(cashTotal(), D("0"));
    EXPECT_EQ(received("1", "A001"), D("0"));

    // Saved again under the flow, then deleted: nothing goes in, nothing comes out.
    rpNo.clear();
    // The first receipt is gone, so the cleared number asks for a new one, this time unapproved.
    ASSERT_TRUE(create(l, rpNo));
    // Rows from the first half may still be there at zero, so the check counts rows with an amount
    // and not rows as such.
    EXPECT_EQ(count("SARP", Sql("COALESCE(AMTN_ARP, 0) <> 0 OR COALESCE(AMTN_CLS, 0) <> 0")), 0);
    inBill([&] {
        DeleteAutoReceipt(ctx(), "ER", rpNo, "K1", kMar, D("80"), "K1", kMar, D("0"), true, "CLERK", "", "");
    });
    EXPECT_EQ(balance("AMTN_ARP"), D("0"));
    EXPECT_EQ(balance("AMTN_CLS"), D("0"));
    EXPECT_EQ(received("1", "A001"), D("0"));
}

TEST_F(AutoReceipts, TwoDesksSavingOrDeletingOneReceiptTakeItBackOnce) {
    addItem("1", "A001", "K1", "100");
    QString rpNo;
    ASSERT_TRUE(create(incomeLine("100"), rpNo));
    AutoReceiptLine again = incomeLine("60");
    again.OldTotal = D("100");
    // Each desk uses its own context and its own copy of the number, because the save writes to
    // that argument.
    const auto resave = [&](CompanyContext& c) {
        QString no = rpNo;
        EXPECT_TRUE(CreateAutoReceipt(c, again, no));
    };
    // One after the other, the saves give 100 - 100 + 60 and then 60 - 60 + 60. If both took off
    // the stored 100 before either saw the other's result, 20 would remain.
    onTwoDesks(company().setting(), ctx().record, resave, resave);
    EXPECT_EQ(received("1", "A001"), D("60"));
    EXPECT_EQ(writeOff(rpNo), D("60"));
    EXPECT_EQ(balance("AMTN_CLS"), D("60"));
    EXPECT_EQ(balance("AMTN_ARP"), D("100"));
    EXPECT_EQ(cashTotal(), D("60"));
    EXPECT_EQ(count("MF_BAC"), 1);

    const auto remove = [&](CompanyContext& c) {
        DeleteAutoReceipt(c, "ER", rpNo, "", kMar, D("0"), "", kMar, D("0"), false, "", "", "");
    };
    // The desk that comes second finds no receipt and must take nothing back; a second take-back
    // would leave -60.
    onTwoDesks(company().setting(), ctx().record, remove, remove);
    EXPECT_EQ(received("1", "A001"), D("0"));
    EXPECT_EQ(balance("AMTN_CLS"), D("0"));
    EXPECT_EQ(cashTotal(), D("0"));
    EXPECT_EQ(count("TF_QEN") + count("MF_BAC"), 0);
}
