/*
 * Seeds a company and gives slip tests short calls for typing a slip as a desk would. SetUp lays
 * the slip data over PostingTest's and makes one SlipBill for side_; start opens a slip, line and
 * fillLine enter lines on the current record, and save writes it with the messages collected
 * afresh. side_ picks the parties and note banks, so it has to be set before the bill is made.
 * RunSlipChildDesk works on a bill of its own in a child process and touches none of the fixture's
 * state.
 */
#pragma once
// Multi-party slips driven through the slip object, on the engine of the run: the receipt
// company (accounts, department, salesman, the receipt's voucher template), a dollar customer
// and supplier with dollar accounts.

#include <gtest/gtest.h>

#include "../receipts/ReceiptBillFixture.h"
#include "DeskProcess.h"
#include "multi/SlipBill.h"

namespace qen::test {

// The second desk of a slip test in another process: a receipt slip on the parent's company for
// the user ADMIN (vouchers on save), with the bill readers registered while `work` runs; prints
// what `work` gives.
inline void RunSlipChildDesk(const DeskChildSetup& setup, const std::function<QString(SlipBill&)>& work) {
    RegisterReceiptReaders();
    RegisterBankReaders();
    ScriptedPrompter messages;
    TCompanyRecord record = ChildDeskRecord();
    record.VoucherOnSave = QString(20, u'T');
    RunChildDesk(setup, record, [&](CompanyContext& c) {
        SlipBill bill(c, QStringLiteral("1"));
        return work(bill);
    });
    for (const char* reader : {"ReadReceiptPayment", "ReadBatchWriteOff", "ReadBankDocument"}) RegisterBillReader(reader, nullptr);
}

// Note place n of the slip's current line: number, amount (the line's currency), bank and due date.
inline void SetSlipNote(SlipBill& bill, int n, const QString& no, const char* amount, const QDate& due) {
    SlipTable& l = bill.lines();
    // The currency comes from leaveParty, so the party has to be checked before a note is placed.
    // For place 2 a USD line fills AMT_CHK2, a line without currency AMTN_CHK2.
    const bool foreign = !l.asString("CUR_ID").trimmed().isEmpty();
    l.setValue(QString("CHK%1_NO").arg(n), no);
    l.setValue(QString(foreign ? "AMT_CHK%1" : "AMTN_CHK%1").arg(n), D(amount).toVariant());
    // A payment's note names an own account in the line's currency; a receipt's names the
    // customer's bank BK1 in either case.
    l.setValue(QString("BACC_NO%1").arg(n), bill.side == "2" ? (foreign ? "B2" : "B1") : "BK1");
    l.setValue(QString("END_DD%1").arg(n), at(due));
}

class SlipTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        SetUpReceiptCompany(company(), ctx());
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2'), "
                           "('X1', '3', 'Both', 'Both')"));
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES ('USD', ?, 'Dollar', 7, 7, 7)",
                           {at(QDate(2025, 12, 1))}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUR, SAL) VALUES ('K3', '1', 'Abroad', 'Abr', "
                           "'USD', 'SM1'), ('S3', '2', 'Abroad supplier', 'AbrS', 'USD', 'SM1')"));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, CURID) VALUES "
                           "('C2', 'Dollar cash', '2', 'D1', '1001', 'USD'), ('B2', 'Dollar bank', '1', 'D2', '1002', 'USD')"));
        company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES ('PT', '01', 'Payments')"));
        int itm = 0;
        // Rows are numbered 1 to 11 by position and an empty text stores a null account, so the
        // blanks must stay: they keep 1001 at 7, 1002 at 8, 1121 at 9 and 6605 at 11.
        for (const char* acc : {"1122", "", "", "", "", "", "1001", "1002", "1121", "", "6605"})
            company().exec(Sql("INSERT INTO TF_VHID (BIL_ID, VOH_ID, ITM, DC, ACC_NO) VALUES ('PT', '01', ?, 'D', ?)",
                               {++itm, *acc ? QVariant(acc) : QVariant()}));
        for (const char* kind : {"DR", "DP"})
            company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES (?, 'M1', 1, 'BOSS')", {kind}));
        makeBill();
    }
    void TearDown() override {
        // The bill works on the company context, so it goes before the base class takes the
        // company down.
        bill_.reset();
        RegisterBillReader("ReadReceiptPayment", nullptr);
        RegisterBillReader("ReadBatchWriteOff", nullptr);
        RegisterBillReader("ReadBankDocument", nullptr);
        PostingTest::TearDown();
    }
    // Needed again after a test changes side_. References taken earlier from bill(), head() or
    // lines() are dead afterwards.
    void makeBill() { bill_ = std::make_unique<SlipBill>(ctx(), side_); }

    SlipBill& bill() { return *bill_; }
    MSQLTable& head() { return bill_->head(); }
    SlipTable& lines() { return bill_->lines(); }
    QString number() { return head().asString("RP_NO").trimmed(); }
    QString party(int i = 1) { return side_ == "2" ? QString("S%1").arg(i) : QString("K%1").arg(i); }

    void start(const QDate& date = kDate) {
        bill().newSlip();
        head().setValue("RP_DD", at(date));
        bill().leaveDate();
    }
    // A line of the party with cash and bank (empty texts: none) and optionally a note.
    void line(const QString& cus, const char* cash, const char* bank, const QString& note = {}, const char* noteAmt = "0") {
        SlipTable& l = lines();
        l.append();
        fillLine(cus, cash, bank, note, noteAmt);
    }
    // Fills the current line without appending, so a test can insert a line elsewhere first. The
    // party goes in first because its currency chooses the columns: cash "5" goes to AMT_BC with
    // C2 for K3, to AMTN_BC with C1 for K1. The closing post means a later change needs edit()
    // again.
    void fillLine(const QString& cus, const char* cash, const char* bank, const QString& note = {}, const char* noteAmt = "0") {
        SlipTable& l = lines();
        l.setValue("CUS_NO", cus);
        EXPECT_TRUE(bill().leaveParty()) << cus.toStdString();
        const bool foreign = !l.asString("CUR_ID").trimmed().isEmpty();
        if (*cash) {
            l.setValue("CACC_NO", foreign ? "C2" : "C1");
            l.setValue(foreign ? "AMT_BC" : "AMTN_BC", D(cash).toVariant());
        }
        if (*bank) {
            l.setValue("BACC_NO", foreign ? "B2" : "B1");
            l.setValue(foreign ? "AMT_BB" : "AMTN_BB", D(bank).toVariant());
        }
        if (!note.isEmpty()) setNote(1, note, noteAmt);
        l.setValue("VOH_ID", "01");
        l.post();
    }
    void setNote(int n, const QString& no, const char* amount, const QDate& due = kDate.addDays(30)) {
        SetSlipNote(bill(), n, no, amount, due);
    }
    bool save() {
        // Leaves saveText with the messages of this save alone.
        prompts_.shown.clear();
        return bill().save();
    }
    QString saveText() { return prompts_.shown.join(" / "); }

    // The rows of the tables a slip writes, for before-and-after comparisons.
    QStringList snapshot() {
        QStringList out;
        for (const char* t : {"MF_QEN", "TF_QEN", "TF_QEN3", "MF_BAC", "TF_BAC", "MF_CHK", "TF_CHK", "VHED", "VDTL", "SH_DJ"})
            out << QString("%1 %2").arg(t).arg(text(Sql(QString("SELECT COUNT(*) FROM %1").arg(t))));
        // Month rows are counted by non-zero amount, so a row brought back to zero compares equal
        // to no row at all.
        out << "SARP " + text(Sql("SELECT COUNT(*) FROM SARP WHERE COALESCE(AMTN_CHK, 0) <> 0"));
        out << "SBAC " + text(Sql("SELECT COUNT(*) FROM SBAC WHERE COALESCE(AMTN, 0) <> 0"));
        return out;
    }
    Decimal notesHeld(const QString& cus, int month) {
        return amount(Sql("SELECT AMTN_CHK FROM SARP WHERE ARP_ID = '1' AND CUS_NO = ? AND YEARS = 2026 AND MONTHS = ?",
                          {cus, month}));
    }

    // Read when the bill is made; a derived fixture sets it before calling SlipTest::SetUp.
    QString side_ = QStringLiteral("1");
    ScriptedPrompter prompts_;
    std::unique_ptr<SlipBill> bill_;
};

}  // namespace qen::test
