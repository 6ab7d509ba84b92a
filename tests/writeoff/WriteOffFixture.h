/*
 * Gives the write-off tests a small, known set of open items and receipt lines, and short strings
 * to compare them by. SetUp builds the rows on top of the posting fixture, and a test adds its own
 * before it saves. The helpers head and item build what a bill's save takes. The state readers
 * query the tables afresh on each call, so they show what a save or delete really left in the
 * database.
 */
#pragma once
// Batch write-offs on the engine of the run: customer K1 with an open receivable A (600, March)
// and an open payable B (200, April), and two approved multi-party receipt lines of K1 on slip
// R1 (250 cash, 150 bank) that no write-off has taken.

#include <gtest/gtest.h>

#include "../posting/PostingFixture.h"
#include "posting/BillKinds.h"
#include "posting/ReceiptReaders.h"
#include "writeoff/WriteOffBill.h"

namespace qen::test {

class WriteOffTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        RegisterReceiptReaders();
        addItem("1", "A", "K1", "600");
        addItem("2", "B", "K1", "200");
        // Moves B to April, so that its write-off lands in another monthly balance than A's and
        // the two can be checked apart.
        company().exec(Sql("UPDATE MF_ARP SET BIL_DD = ? WHERE ARP_NO = 'B'", {QDate(2026, 4, 1)}));
        addReceipt("R1", 1, "K1", "250", "0");
        addReceipt("R1", 2, "K1", "0", "150");
    }
    void TearDown() override {
        RegisterBillReader("ReadReceiptPayment", nullptr);
        RegisterBillReader("ReadBatchWriteOff", nullptr);
        PostingTest::TearDown();
    }
    // An approved multi-party receipt line (RP_ID "1") with cash and bank amounts.
    void addReceipt(const char* rpNo, int itm, const char* cus, const char* cash, const char* bank,
                    const char* batNo = "", const char* chkMan = "BOSS") {
        // An empty approver or batch is stored as NULL, not as an empty string; passing "" for
        // chkMan gives an unapproved line.
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, AMTN_BC, AMTN_BB, ISMULTCUS, CHK_MAN, "
                           "BAT_NO, IRP_ID, CLS_ID) VALUES ('1', ?, ?, ?, ?, ?, ?, 'T', ?, ?, 'F', 'F')",
                           {rpNo, itm, QDate(2026, 5, 2), cus, D(cash).toVariant(), D(bank).toVariant(),
                            *chkMan ? QVariant(chkMan) : QVariant(), *batNo ? QVariant(batNo) : QVariant()}));
    }
    WriteOffHead head(const QString& no = {}) {
        WriteOffHead h;
        h.clsNo = no;
        h.clsDd = QDate(2026, 5, 10);
        h.cusNo = "K1";
        return h;
    }
    static WriteOffLine item(const char* arpId, const char* arpNo, const char* amtn) {
        return {arpId, "2", arpNo, D(amtn), Decimal()};
    }
    // Gives "amount close-flag multi-party-mark", or only "0 close-flag" while the received amount
    // has never been filled.
    QString itemState(const char* arpId, const char* arpNo) {
        return text(Sql("SELECT AMTN_RCV FROM MF_ARP WHERE ARP_ID = ? AND ARP_NO = ?", {arpId, arpNo})).isEmpty()
                   ? "0 " + closeId(arpId, arpNo)
                   : QString("%1 %2 %3")
                         .arg(received(arpId, arpNo).toString(2), closeId(arpId, arpNo),
                              text(Sql("SELECT ISMULTCUS FROM MF_ARP WHERE ARP_ID = ? AND ARP_NO = ?", {arpId, arpNo})));
    }
    // Reads the receivable side even for payable B, whose write-off therefore shows as a negative
    // amount.
    Decimal writtenOff(int month) {
        return amount(Sql("SELECT AMTN_CLS FROM SARP WHERE ARP_ID = '1' AND CUS_NO = 'K1' AND YEARS = 2026 AND MONTHS = ?",
                          {month}));
    }
    // A free line reads "F  0.00", with two blanks because the bill number between them is empty.
    QString receiptState(int itm) {
        return text(Sql("SELECT CLS_ID FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = 'R1' AND ITM = ?", {itm})) + " " +
               text(Sql("SELECT CLS_NO FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = 'R1' AND ITM = ?", {itm})) + " " +
               amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = 'R1' AND ITM = ?", {itm})).toString(2);
    }
};

}  // namespace qen::test
