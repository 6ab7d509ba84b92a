// Other expense and income bills saved, changed and deleted at random through the bill object:
// after every step the items, balances, batch costs, automatic bills and vouchers equal a rebuild
// from the stored bills, and after the last bill is deleted every table is back where it started.
#include "ExpenseRoundTripDriver.h"
#include "RoundTripTables.h"

using namespace qen;
using namespace qen::test;

class ExpenseRoundTrip : public ExpenseRoundTripDriver<ExpenseBillTest> {
protected:
    void SetUp() override {
        ExpenseBillTest::SetUp();
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('S2', '2', 'Supplier two', 'Sup2'), "
                           "('K3', '1', 'Abroad', 'Abr')"));
        company().exec(Sql("UPDATE CUST SET CUR = 'USD' WHERE CUS_NO = 'K3'"));
        company().exec(Sql("INSERT INTO TF_SHLC (BIL_ID, MOB_ID, ITM, USR) VALUES ('EP', 'M1', 1, 'BOSS'), "
                           "('ER', 'M1', 1, 'BOSS')"));
        company().exec(Sql("INSERT INTO BACC (BACC_NO, NAME, BACC_TYPE, DEP, ACC_NO, CURID) VALUES "
                           "('C2', 'Dollar cash', '2', 'D1', '1001', 'USD')"));
        company().exec(Sql("INSERT INTO CASN (CAS_NO, NAME) VALUES ('B02', 'Batch two')"));
    }

    ExpenseBill& bill(const QString& bilId) override { return bilId == "ER" ? er() : ep(); }
    void startBill(ExpenseBill& b) override { b.head().setValue("VOH_ID", "01"); }
    QString afterLineEdit(RoundTripRandom& r, ExpenseBill& b) override { return payAtOnce(r, b); }
    QString afterLineTyped(RoundTripRandom& r, ExpenseBill& b) override { return payAtOnce(r, b); }
};

TEST_F(ExpenseRoundTrip, RandomSavesEditsAndDeletesGiveBackWhatTheyPosted) {
    RoundTripDriver d = driver("other income and expense bills", IncomeExpenseRoundTripTables());
    EXPECT_TRUE(RunRoundTrip(d, {31, 32, 33}, 40));
    EXPECT_GT(saved_, 30) << "most saves go through";
}
