#pragma once
// The opening payable ("EP") and receivable ("ER") bills (OPN_ID "1") driven through the bill
// object, on the expense company of ExpenseBillFixture.h.

#include "ExpenseBillFixture.h"
#include "expense/QenAdData.h"

namespace qen::test {

class OpeningBillTest : public ExpenseBillTest {
protected:
    void SetUp() override {
        ExpenseBillTest::SetUp();
        opening_ = std::make_unique<TQENADDATA>(ctx());
        payable_ = std::make_unique<ExpenseBill>(ctx(), *opening_, "EP");
        receivable_ = std::make_unique<ExpenseBill>(ctx(), *opening_, "ER");
    }
    void TearDown() override {
        payable_.reset();
        receivable_.reset();
        opening_.reset();
        ExpenseBillTest::TearDown();
    }
    ExpenseBill& bd() { return *payable_; }
    ExpenseBill& ad() { return *receivable_; }
    // A customer's receivables raised in a month of 2026 (SARP, empty index).
    Decimal raised(const char* cus, int month) {
        return amount(Sql("SELECT SUM(AMTN_ARP) FROM SARP WHERE ARP_ID = '1' AND YEARS = 2026 AND MONTHS = ? AND CUS_NO = ? "
                          "AND COALESCE(IDX_NO, '') = ''",
                          {month, QString(cus)}));
    }

    std::unique_ptr<TQENADDATA> opening_;
    std::unique_ptr<ExpenseBill> payable_, receivable_;
};

}  // namespace qen::test
