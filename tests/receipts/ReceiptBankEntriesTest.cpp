// What a receipt posts beside its own tables: its cash and bank documents across edits, and the
// local figures of a dollar receipt in its bank book and its advance bill.
#include <gtest/gtest.h>

#include "../posting/PostingFixture.h"
#include "Prompt.h"
#include "posting/BankReaders.h"
#include "posting/BillKinds.h"
#include "posting/ReceiptReaders.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptBill.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

class ReceiptBankEntries : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        RegisterReceiptReaders();
        RegisterBankReaders();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        addItem("1", "I1", "K1", "500");
        data_ = std::make_unique<TQenAAData>(ctx());
        bill_ = std::make_unique<ReceiptBill>(ctx(), *data_, "1");
    }
    void TearDown() override {
        bill_.reset();
        data_.reset();
        RegisterBillReader("ReadReceiptPayment", nullptr);
        RegisterBillReader("ReadBankDocument", nullptr);
        PostingTest::TearDown();
    }
    MSQLTable& head() { return bill_->head(); }
    void setAmounts(const char* cash, const char* bank) {
        head().setValue("CACC_NO", "C1");
        head().setValue("AMTN_BC", D(cash).toVariant());
        head().setValue("BACC_NO", "B1");
        head().setValue("AMTN_BB", D(bank).toVariant());
        bill_->amountsChanged();
        bill_->distribute();
    }
    // A dollar customer K3 at rate 7 with a dollar item whose local amount is not 7 times it, and
    // a new dollar receipt of it dated in February.
    void newDollarReceipt() {
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES ('USD', ?, 'Dollar', 7)",
                           {QDateTime(QDate(2025, 12, 1), QTime(0, 0))}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUR) VALUES ('K3', '1', 'Abroad', 'Abr', 'USD')"));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, CURID) VALUES "
                           "('C2', 'Dollar cash', '2', 'D1', '1001', 'USD'), ('B2', 'Dollar bank', '1', 'D2', '1002', 'USD')"));
        addItem("1", "U1", "K3", "70.01", "USD", "10");
        bill_->options.Accn_ZS = "2203";
        bill_->newBill();
        head().setValue("RP_DD", QDateTime(QDate(2026, 2, 10), QTime(0, 0)));
        bill_->leaveDate();
        head().setValue("CUS_NO", "K3");
        ASSERT_TRUE(bill_->leaveCustomer());
        head().setValue("EXC_RTO", D("7").toVariant());
        bill_->rateEdited();
        head().setValue("CACC_NO", "C2");
        head().setValue("BACC_NO", "B2");
    }
    void save() { ASSERT_TRUE(bill_->save()) << bill_->lastTag() << " " << prompts_.shown.join(" / ").toStdString(); }
    // The local amount of the document a head field names, or "none".
    std::string document(const char* field) {
        const QString no = head().asString(field).trimmed();
        if (no.isEmpty()) return "none";
        const QVariant v = company().scalar(Sql("SELECT AMTN FROM MF_BAC WHERE BB_ID = 'BT' AND BB_NO = ?", {no}));
        return v.isNull() ? "missing" : Decimal::fromStored(v).round(2).toString().toStdString();
    }

    ScriptedPrompter prompts_;
    std::unique_ptr<TQenAAData> data_;
    std::unique_ptr<ReceiptBill> bill_;
};

// With a series that hands freed numbers out again, an edit that drops the cash side and one that
// brings it back keep one document per side, each with its own amount.
TEST_F(ReceiptBankEntries, CashAndBankKeepTheirOwnDocumentsWhenFreedNumbersAreReused) {
    bill_->newBill();
    head().setValue("RP_DD", QDateTime(QDate(2026, 2, 10), QTime(0, 0)));
    bill_->leaveDate();
    head().setValue("CUS_NO", "K1");
    ASSERT_TRUE(bill_->leaveCustomer());
    setAmounts("100", "50");
    save();
    const QString rpNo = head().asString("RP_NO").trimmed();
    for (const char* cash : {"0", "70"}) {
        ASSERT_TRUE(bill_->showBill(rpNo));
        head().edit();
        setAmounts(cash, "50");
        save();
    }
    ASSERT_TRUE(bill_->showBill(rpNo));
    EXPECT_NE(head().asString("BC_NO").trimmed(), head().asString("BB_NO").trimmed());
    EXPECT_EQ(document("BC_NO"), "70");
    EXPECT_EQ(document("BB_NO"), "50");
    EXPECT_EQ(company().scalar(Sql("SELECT COUNT(*) FROM MF_BAC WHERE BB_ID = 'BT'")).toInt(), 2);
}

// The documents of a bill saved again are approved as the bill is: an approved bill stays approved
// when a flow came meanwhile, one waiting for approval keeps waiting when its flow went.
TEST_F(ReceiptBankEntries, DocumentsOfABillSavedAgainAreApprovedAsTheBillIs) {
    const struct {
        const char* name;
        bool flowAtSave;
        const char* sbac;  // the cash month total after the edit
    } cases[] = {{"approved, then a flow", false, "80"}, {"waiting, then no flow", true, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        company().exec(Sql("DELETE FROM SH_USR"));
        if (c.flowAtSave) addApprovalFlow(ctx().record.UserName, "RT");
        bill_->newBill();
        head().setValue("RP_DD", QDateTime(QDate(2026, 2, 10), QTime(0, 0)));
        bill_->leaveDate();
        head().setValue("CUS_NO", "K1");
        ASSERT_TRUE(bill_->leaveCustomer());
        setAmounts("100", "0");
        save();
        const QString rpNo = head().asString("RP_NO").trimmed();
        if (c.flowAtSave) company().exec(Sql("DELETE FROM SH_USR"));
        else addApprovalFlow(ctx().record.UserName, "RT");
        ASSERT_TRUE(bill_->showBill(rpNo));
        head().edit();
        setAmounts("80", "0");
        save();
        const QString approved = company().scalar(Sql("SELECT CHK_MAN FROM TF_QEN WHERE RP_ID = '1' AND RP_NO = ?", {rpNo})).toString();
        EXPECT_EQ(approved.isEmpty(), c.flowAtSave);
        EXPECT_EQ(company().scalar(Sql("SELECT CHK_MAN FROM MF_BAC WHERE BB_NO = ?", {head().asString("BC_NO")})).toString(),
                  approved);
        EXPECT_EQ(Decimal::fromStored(company().scalar(Sql("SELECT SUM(AMTN) FROM SBAC WHERE BACC_NO = 'C1'"))).round(2).toString(),
                  c.sbac);
        ASSERT_TRUE(bill_->showBill(rpNo));
        ASSERT_TRUE(bill_->remove());
    }
}

// 13.22 dollars at 7 leave 22.53 over the item's 70.01, which is no whole number of cents in
// dollars: the advance bill takes the over-receipt line's own local figure.
TEST_F(ReceiptBankEntries, DollarAdvanceHoldsTheOverReceiptLinesLocalAmount) {
    newDollarReceipt();
    head().setValue("AMT_BC", D("13.22").toVariant());
    bill_->amountsChanged();
    bill_->distribute();
    bill_->chooseOverReceipt(2);
    save();
    const QString irpNo = head().asString("IRP_NO").trimmed();
    ASSERT_FALSE(irpNo.isEmpty());
    const QString rpNo = head().asString("RP_NO").trimmed();
    const Decimal line = amount(Sql("SELECT AMTN FROM TF_QEN3 WHERE RP_ID = '1' AND RP_NO = ? AND YS_ID = 'T'", {rpNo}));
    const Decimal advance = amount(Sql("SELECT AMTN FROM TF_QEN3 WHERE RP_ID = '1' AND RP_NO = ?", {irpNo}));
    EXPECT_EQ(advance.toString(), (-line).toString());
    EXPECT_EQ(advance.round(2).toString(), "22.53");
}

// Local amounts typed on a dollar receipt are its local figures: 221.43 at 7 is 31.63 dollars,
// which at the rate would be 221.41, yet bill, bank book and voucher all hold 221.43.
TEST_F(ReceiptBankEntries, LocalAmountsOfADollarReceiptStandInBankBookAndVoucher) {
    ctx().record.VoucherOnSave = QString(20, u'T');
    company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS, SW_OBJ) VALUES ('1001', 'Cash', '0', NULL), "
                       "('1002', 'Bank', '0', NULL), ('1122', 'Receivable', '0', '2'), ('2203', 'Advances', '0', '2')"));
    addTemplate("RT", {"1001", "1002", "", "", "", "", "", "", "1122", "2203"});
    newDollarReceipt();
    head().setValue("VOH_ID", "01");
    head().setValue("AMTN_BB", D("221.43").toVariant());
    bill_->amountsChanged();
    bill_->distribute();
    bill_->chooseOverReceipt(2);
    save();
    ASSERT_TRUE(bill_->showBill(head().asString("RP_NO").trimmed()));
    EXPECT_EQ(head().asDecimal("AMTN_BB").toString(), "221.43");
    EXPECT_EQ(document("BB_NO"), "221.43");
    const QString bbNo = head().asString("BB_NO").trimmed();
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM TF_BAC WHERE BB_ID = 'BT' AND BB_NO = ?", {bbNo})).round(2).toString(), "221.43");
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM SBAC WHERE BACC_NO = 'B2'")).round(2).toString(), "221.43");
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM VDTL WHERE MAK_NO = ? AND ACC_NO = '1002'", {head().asString("VOH_NO").trimmed()}))
                  .round(2)
                  .toString(),
              "221.43");
}
