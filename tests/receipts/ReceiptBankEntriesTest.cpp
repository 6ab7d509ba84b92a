// The cash and bank documents a receipt or payment posts to the bank book, across its edits.
#include <gtest/gtest.h>

#include "../posting/PostingFixture.h"
#include "Prompt.h"
#include "posting/BankReaders.h"
#include "posting/BillKinds.h"
#include "posting/ReceiptReaders.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptBill.h"

using namespace qen;
using namespace qen::test;

class ReceiptBankEntries : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        RegisterReceiptReaders();
        RegisterBankReaders();
        Database::exec(company().sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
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
