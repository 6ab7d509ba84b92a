#pragma once
// A receipt bill object over its data module for the dialogs' tests: customers K1 and K2 with
// open items, cash and bank accounts, and a user who holds every right.

#include <QTimer>
#include <functional>
#include <memory>

#include "../posting/PostingFixture.h"
#include "Prompt.h"
#include "receipts/QenAAData.h"
#include "receipts/ReceiptBill.h"
#include "Edition.h"

namespace qen::test {

class DialogBillTest : public PostingTest {
protected:
    void SetUp() override {
        PostingTest::SetUp();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES ('1001', 'Cash', '0'), ('1002', 'Bank', '0'), "
                           "('6605', 'Other', '0'), ('6606', 'Fees', '0'), ('6607', 'Losses', '0')"));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('SM1', 'Seller')"));
        company().exec(Sql("UPDATE CUST SET SAL = 'SM1'"));
        addItem("1", "A1", "K1", "150");
        addItem("1", "A2", "K1", "150");
        addItem("1", "B1", "K2", "150");
        data_ = std::make_unique<TQenAAData>(ctx());
        bill_ = std::make_unique<ReceiptBill>(ctx(), *data_, QStringLiteral("1"));
    }
    void TearDown() override {
        bill_.reset();
        data_.reset();
        PostingTest::TearDown();
    }

    ReceiptBill& bill() { return *bill_; }
    MSQLTable& head() { return bill_->head(); }
    QString number() { return head().asString("RP_NO").trimmed(); }

    // A new receipt of the customer with cash, its grid loaded.
    void start(const char* cusNo, const char* cash) {
        bill().newBill();
        head().setValue("RP_DD", QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
        bill().leaveDate();
        head().setValue("CUS_NO", cusNo);
        ASSERT_TRUE(bill().leaveCustomer());
        head().setValue("CACC_NO", "C1");
        head().setValue("AMTN_BC", D(cash).toVariant());
    }
    // Saves the bill, failing the test with the messages shown when it is refused.
    void save() { ASSERT_TRUE(bill().save()) << prompts.shown.join(" / ").toStdString(); }
    // Runs a step once the modal window about to open is shown.
    static void whenShown(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

    ScriptedPrompter prompts;
    std::unique_ptr<TQenAAData> data_;
    std::unique_ptr<ReceiptBill> bill_;
};

}  // namespace qen::test
