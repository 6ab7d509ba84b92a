// The credit check of a customer and the checks of the payment-method dialog.
#include "Calendar.h"
#include "ExpenseBillFixture.h"
#include "expense/CreditCheck.h"
#include "expense/ExpenseItems.h"
#include "expense/PayMethod.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

namespace {

class CreditCheckTest : public ExpenseBillTest {
protected:
    // K1 owes 700 in two months; a limit of 1000 with the way it applies.
    void owes(const char* crdId) {
        company().exec(Sql("UPDATE CUST SET LIM_NR = 1000, CRD_ID = ? WHERE CUS_NO = 'K1'", {crdId}));
        company().exec(Sql("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_ARP, AMTN_CLS) VALUES "
                           "('1', 2026, 'K1', 1, '', 500, 0), ('1', 2026, 'K1', 2, '', 300, 100)"));
    }
    Trust_Rec check(const char* newAmount, const char* oldAmount = "0") {
        Trust_Rec t;
        t.CreditCusNo = "K1";
        t.CreditDate = kBillDate;
        t.NewAmount = D(newAmount);
        t.OldAmount = D(oldAmount);
        EXPECT_TRUE(CheckCustomerCredit(ctx(), t));
        return t;
    }
};

}  // namespace

TEST_F(CreditCheckTest, StatesOfALimitOf1000ABalanceOf700AndANewBillOf400) {
    struct Case {
        const char* crdId;
        const char* newAmount;
        const char* oldAmount;
        int state;
        const char* left;
    };
    for (const Case& c : {Case{"1", "400", "0", 2, "-100"}, Case{"2", "400", "0", 1, "-100"}, Case{"1", "300", "0", 0, "0"},
                          Case{"1", "400", "400", 0, "300"}, Case{"3", "400", "0", 0, "0"}}) {
        company().exec(Sql("DELETE FROM SARP"));
        owes(c.crdId);
        const Trust_Rec t = check(c.newAmount, c.oldAmount);
        EXPECT_EQ(t.CreditState, c.state) << c.crdId << " " << c.newAmount;
        if (c.crdId != std::string("3")) {
            EXPECT_EQ(t.CreditLeft, D(c.left)) << c.crdId << " " << c.newAmount;
        }
    }
    // An open note counts with Chk_CRD, a fax remittance gives credit back with CHK_FAX.
    company().exec(Sql("UPDATE SARP SET AMTN_CHK = 200, AMTN_FAX = 50 WHERE MONTHS = 1"));
    company().exec(Sql("UPDATE CUST SET CRD_ID = '1', CHK_CRD = 'T', CHK_FAX = 'T' WHERE CUS_NO = 'K1'"));
    EXPECT_EQ(check("400").CreditLeft, D("-250"));
}

// What the customer owes is added exactly: tenths that cancel out leave nothing owed, so a new bill
// of the whole limit passes (in binary the balance came out a few 1e-17 over it).
TEST_F(CreditCheckTest, ABalanceThatCancelsOutOwesNothing) {
    company().exec(Sql("UPDATE CUST SET LIM_NR = 1000, CRD_ID = '1', CHK_CRD = 'T', CHK_FAX = 'T' WHERE CUS_NO = 'K1'"));
    struct Case {
        const char *arp, *cls, *chk, *fax;
    };
    for (const Case& c : {Case{"0.1", "0.3", "0.2", "0"}, Case{"0.1", "0", "0.2", "0.3"}}) {
        company().exec(Sql("DELETE FROM SARP"));
        company().exec(Sql("INSERT INTO SARP (ARP_ID, YEARS, CUS_NO, MONTHS, IDX_NO, AMTN_ARP, AMTN_CLS, AMTN_CHK, AMTN_FAX) "
                           "VALUES ('1', 2026, 'K1', 1, '', ?, ?, ?, ?)",
                           {D(c.arp).toVariant(), D(c.cls).toVariant(), D(c.chk).toVariant(), D(c.fax).toVariant()}));
        const Trust_Rec t = check("1000");
        EXPECT_EQ(t.CreditState, 0) << c.arp << " " << c.cls << " " << c.chk << " " << c.fax;
        EXPECT_EQ(t.CreditLeft, D("0")) << c.arp << " " << c.cls << " " << c.chk << " " << c.fax;
    }
}

TEST_F(CreditCheckTest, AnEndedCustomerIsRefusedWhateverItsLimit) {
    company().exec(Sql("UPDATE CUST SET END_DD = ?, LIM_NR = 0 WHERE CUS_NO = 'K1'", {QDateTime(kBillDate, QTime(0, 0))}));
    const Trust_Rec t = check("1");
    EXPECT_EQ(t.CreditState, 3);
    EXPECT_EQ(t.CreditMsg, LoadFormResourceStr(ctx(), "INVTRUST", 10003));
    Trust_Rec missing;
    missing.CreditCusNo = "NONE";
    EXPECT_FALSE(CheckCustomerCredit(ctx(), missing));
}

TEST_F(ExpenseBillTest, PaymentDialogRefusesMoreThanIsDue) {
    PayParams rec;
    rec.PayMethod = "4";
    rec.BillId = "EP";
    rec.BillDate = kBillDate;
    rec.AmountDue = D("400");
    PayMethodDialog dlg(ctx());
    dlg.open(rec);
    EXPECT_TRUE(dlg.onlyImmediateNote());
    EXPECT_TRUE(dlg.amountsEnabled());
    dlg.setEntry("AMT_CASH", D("300").toVariant());
    dlg.setEntry("CASH_ACC", "C1");
    dlg.setEntry("AMT_BANK", D("200").toVariant());
    dlg.setEntry("BANK_ACC", "B1");
    prompts_.shown.clear();
    EXPECT_FALSE(dlg.confirm());
    EXPECT_EQ(prompts_.shown.join("|"), LoadFormResourceStr(ctx(), "INVPAY", 14006) + "400.00!");
    dlg.setEntry("AMT_CASH", D("200").toVariant());
    EXPECT_TRUE(dlg.confirm());
    EXPECT_TRUE(dlg.message.endsWith(" 400.00"));
    dlg.writeBack(rec);
    EXPECT_EQ(rec.CashAmt + rec.BankAmt, D("400"));
    EXPECT_EQ(rec.PayDate, kBillDate);
    // A cash amount needs its account, and the account must be a cash account of the currency.
    dlg.setEntry("CASH_ACC", QVariant());
    EXPECT_FALSE(dlg.confirm());
    EXPECT_EQ(dlg.refusedField(), "CASH_ACC");
    dlg.setEntry("CASH_ACC", "B1");
    EXPECT_FALSE(dlg.confirm());
}

TEST_F(ExpenseBillTest, PaymentDialogWithoutTheRightEntersNoAmount) {
    Database::exec(qen::UsersDatabase(company().ctx()), Sql("UPDATE PSWD SET COMP_BOSS = 'F'"));
    PayParams rec;
    rec.BillId = "ER";
    rec.Receivable = true;
    rec.BillDate = kBillDate;
    rec.AmountDue = D("100");
    rec.CashAmt = D("50");
    PayMethodDialog dlg(ctx());
    dlg.open(rec);
    EXPECT_FALSE(dlg.amountsEnabled());
    EXPECT_TRUE(dlg.cash().isZero());
    ASSERT_TRUE(dlg.confirm());
    dlg.writeBack(rec);
    EXPECT_TRUE(rec.CashAmt.isZero());
}

TEST_F(ExpenseBillTest, ItemEditorOpensOnTheHandedOverItemAndChecksItsRows) {
    {
        WriteEditHandOver("IDX1", "e2");
        ExpenseItems items(ctx());
        items.open();
        EXPECT_EQ(items.table.asString("IDX1").trimmed(), "E2");
        EXPECT_FALSE(TakeEditHandOver()) << "the hand-over is taken";
        // Typing another item's code over the key moves to that item; a new code starts a new one.
        items.table.edit();
        items.table.setValue("IDX1", "E1");
        items.leaveKey("E1", "E2");
        EXPECT_EQ(items.table.asString("NAME").trimmed(), "Freight");
        items.table.edit();
        items.leaveKey("E9", "E1");
        EXPECT_EQ(items.table.state(), DataSetState::Insert);
        items.table.setValue("NAME", "Postage");
        items.table.setValue("ACC_NO", "9999");
        EXPECT_FALSE(items.save());
        EXPECT_EQ(items.lastTag(), 18010);
        items.table.setValue("ACC_NO", QVariant());
        EXPECT_TRUE(items.save());
        items.table.append();
        items.table.setValue("IDX1", "E1");
        EXPECT_FALSE(items.save());
        EXPECT_EQ(items.lastTag(), 18011);
    }
    EXPECT_EQ(text(Sql("SELECT NAME FROM INDX1 WHERE IDX1 = 'E9'")), "Postage");
    EXPECT_EQ(text(Sql("SELECT NAME FROM INDX1 WHERE IDX1 = 'E2'")), "Rent") << "no code of an item changed";
    ExpenseItems closed(ctx());
    closed.refuseNew = true;
    closed.open();
    EXPECT_EQ(closed.table.asString("IDX1").trimmed(), "E1");
    EXPECT_THROW(closed.table.append(), EAbort);
}

TEST_F(ExpenseBillTest, PaymentDialogTermsOfTheOtherMethods) {
    PayParams rec;
    rec.BillDate = kBillDate;
    rec.PayMethod = "6";
    rec.DaySettings = "10;1;20;2;5;45";
    PayMethodDialog dlg(ctx());
    dlg.open(rec);
    EXPECT_FALSE(dlg.onlyImmediateNote());
    EXPECT_EQ(std::vector<int>(dlg.six, dlg.six + 6), (std::vector<int>{10, 1, 20, 2, 5, 45}));
    rec.DaySettings = "x;1;20;2;5;45";
    dlg.open(rec);
    EXPECT_EQ(dlg.six[0], 5);
    // Method 1: an interval of 45 snaps to 30, but not with a month-end start day.
    dlg.selectMethod("1");
    dlg.startDay = 5;
    dlg.intDays = 45;
    dlg.snapInterval();
    EXPECT_EQ(dlg.intDays, 30);
    dlg.startDay = 31;
    dlg.intDays = 45;
    dlg.snapInterval();
    EXPECT_EQ(dlg.intDays, 45);
    ASSERT_TRUE(dlg.confirm());
    dlg.writeBack(rec);
    EXPECT_EQ(rec.PayMethod, "1");
    EXPECT_EQ(rec.IntDays, 45);
}

// A note paid wholly in cash leaves no note due date: the line's cheque date is the due date of
// the terms text, after its full-width colon, and the saved line keeps it.
TEST_F(ExpenseBillTest, PaymentDialogPaidInCashAloneKeepsTheDueDateOfItsTerms) {
    start(er());
    line(er(), "R1", "K1", "1", "100");
    PayParams p = er().paymentParams();
    PayMethodDialog dlg(ctx());
    dlg.open(p);
    dlg.noteDays = 31;
    dlg.recompute();
    dlg.setEntry("AMT_CASH", D("50").toVariant());
    dlg.setEntry("CASH_ACC", "C1");
    ASSERT_TRUE(dlg.confirm());
    dlg.writeBack(p);
    const QString due = R_ChinaToTWData(ctx(), QDate(2026, 4, 10));
    EXPECT_EQ(p.TermsText, LoadFormResourceStr(ctx(), "ORVEA", 10611) + due + " 50.00");
    EXPECT_TRUE(p.TermsText.contains(QChar(0xFF1A)));
    EXPECT_FALSE(p.NoteDueDate.isValid());
    EXPECT_EQ(p.ChkDate, QDate(2026, 4, 10));
    er().takePayment(p);
    ASSERT_EQ(saveOrWhy(er()), "");
    EXPECT_TRUE(text(Sql("SELECT CHK_DD FROM TF_EXP WHERE EP_ID = 'ER'")).startsWith("2026-04-10"));
}

// A code typed over a stored item's key and saved before the key column is left changes no
// code: the item keeps its code with the rest of what was typed.
TEST_F(ExpenseBillTest, ItemEditorSavesAStoredItemUnderItsOwnCode) {
    ExpenseItems items(ctx());
    items.open();
    ASSERT_TRUE(items.table.locate("IDX1", {"E2"}));
    items.table.edit();
    items.table.setValue("NAME", "Rent hall");
    items.table.setValue("IDX1", "E7");
    EXPECT_TRUE(items.save());
    EXPECT_EQ(count("INDX1", Sql("IDX1 = 'E7'")), 0);
    EXPECT_EQ(text(Sql("SELECT NAME FROM INDX1 WHERE IDX1 = 'E2'")), "Rent hall");
    EXPECT_EQ(items.table.asString("IDX1").trimmed(), "E2");
}
