// The opening payable and receivable bills through the bill object: the receivable totals of a
// save, a re-save and a delete; open items of OPN_ID "1", closed when paid in full; paid items
// that keep their number and refuse lower lines, a bill delete and a line delete; unpaid items
// written anew; approval flows; rates, party defaults, invoices and batch costs.
#include "OpeningBillFixture.h"

using namespace qen;
using namespace qen::test;

TEST_F(OpeningBillTest, ReceivableTotalsFollowASaveAReSaveAndADelete) {
    start(ad());
    line(ad(), "R1", "K1", "3", "1000");
    EXPECT_EQ(ad().lines().asDecimal("TAX"), D("50"));
    ASSERT_EQ(saveOrWhy(ad()), "");
    const QString no = number(ad());
    EXPECT_EQ(raised("K1", 3), D("1050")) << "the March row appended";
    EXPECT_EQ(text(Sql("SELECT OPN_ID FROM MF_EXP WHERE EP_NO = ?", {no})), "1");
    EXPECT_EQ(text(Sql("SELECT PC_NO FROM MF_EXP WHERE EP_NO = ?", {no})), no) << "the number copied";
    EXPECT_FALSE(text(Sql("SELECT CHK_MAN FROM MF_EXP WHERE EP_NO = ?", {no})).isEmpty()) << "approved at once";
    EXPECT_EQ(count("MF_ARP", Sql("ARP_ID = '1' AND OPN_ID = '1' AND BIL_ID = 'ER' AND BIL_NO = ?", {no})), 1);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_ARP WHERE BIL_NO = ?", {no})), D("1050"));
    EXPECT_EQ(count("MF_QEN") + count("VHED"), 0) << "no automatic receipt, no voucher";

    // Re-saved at 1,200 plus 60: 1,050 out, 1,260 in.
    ASSERT_TRUE(ad().showBill(no));
    ad().editHead();
    ad().lines().edit();
    ad().lines().setValue("AMT", D("1200").toVariant());
    ad().lines().post();
    ASSERT_EQ(saveOrWhy(ad()), "");
    EXPECT_EQ(raised("K1", 3), D("1260"));
    // Moved to April and to another customer: out of the stored line's own month and customer.
    ad().editHead();
    ad().head().setValue("EP_DD", QDateTime(QDate(2026, 4, 2), QTime(0, 0)));
    ad().lines().edit();
    ad().lines().setValue("CUS_NO", "K2");
    ad().lines().post();
    ASSERT_EQ(saveOrWhy(ad()), "");
    EXPECT_EQ(raised("K1", 3), D("0"));
    EXPECT_EQ(raised("K2", 4), D("1260"));
    // The delete takes it out.
    ASSERT_TRUE(ad().remove());
    EXPECT_EQ(raised("K2", 4), D("0"));
    for (const char* t : {"MF_EXP", "TF_EXP", "MF_ARP"}) EXPECT_EQ(count(t), 0) << t;

    // Under an approval flow of "E1" none of it happens.
    addApprovalFlow(ctx().record.UserName, "E1");
    start(ad());
    line(ad(), "R1", "K1", "3", "1000");
    ASSERT_EQ(saveOrWhy(ad()), "");
    EXPECT_EQ(raised("K1", 3), D("0"));
    EXPECT_EQ(count("MF_ARP"), 0);
    EXPECT_TRUE(text(Sql("SELECT CHK_MAN FROM MF_EXP WHERE EP_NO = ?", {number(ad())})).isEmpty());
    ASSERT_TRUE(ad().remove());
    EXPECT_EQ(raised("K1", 3), D("0"));
}

TEST_F(OpeningBillTest, APaidItemClosesKeepsItsNumberAndRefusesLowerLinesAndDeletes) {
    start(bd());
    line(bd(), "E1", "S1", "1", "100");
    ASSERT_EQ(saveOrWhy(bd()), "");
    const QString no = number(bd()), arpNo = bd().lines().asString("ARP_NO").trimmed();
    EXPECT_EQ(text(Sql("SELECT OPN_ID FROM MF_ARP WHERE ARP_NO = ?", {arpNo})), "1");
    EXPECT_EQ(text(Sql("SELECT CLOSE_ID FROM MF_ARP WHERE ARP_NO = ?", {arpNo})), "F");
    // Paid in full elsewhere: a re-save keeps the item and closes it.
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 100 WHERE ARP_NO = ?", {arpNo}));
    ASSERT_TRUE(bd().showBill(no));
    EXPECT_TRUE(bd().cellReadOnly(0, "AMT")) << "a paid line is read-only";
    EXPECT_TRUE(bd().cellReadOnly(0, "INV_NO"));
    bd().editHead();
    ASSERT_EQ(saveOrWhy(bd()), "");
    EXPECT_EQ(text(Sql("SELECT CLOSE_ID FROM MF_ARP WHERE ARP_NO = ?", {arpNo})), "T");
    EXPECT_EQ(bd().lines().asString("ARP_NO").trimmed(), arpNo);
    // Lines below what was paid are refused.
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 60 WHERE ARP_NO = ?", {arpNo}));
    ASSERT_TRUE(bd().showBill(no));
    bd().appendLine();
    bd().lines().setValue("IDX_NO", "E2");
    bd().lines().setValue("CUS_NO", "S1");
    bd().lines().setValue("AMT", D("-50").toVariant());
    bd().lines().setValue("ARP_NO", arpNo);
    bd().lines().post();
    EXPECT_NE(saveOrWhy(bd()), "");
    EXPECT_EQ(bd().lastTag(), 10213);
    bd().cancelEdit();
    // Neither the bill nor its only line of the item may go.
    prompts_.shown.clear();
    EXPECT_FALSE(bd().remove());
    EXPECT_EQ(prompts_.shown.value(0), LoadFormResourceStr(ctx(), "QENEXR", 10211));
    bd().editHead();
    prompts_.shown.clear();
    EXPECT_THROW(bd().deleteLine(), EAbort);
    EXPECT_EQ(prompts_.shown.value(0), LoadFormResourceStr(ctx(), "QENEXR", 10212));
    bd().cancelEdit();
    EXPECT_EQ(count("MF_EXP"), 1);
    EXPECT_EQ(count("MF_ARP"), 1);
}

TEST_F(OpeningBillTest, AnUnpaidItemIsDeletedItsNumberRecycledAndANewItemWritten) {
    start(bd());
    line(bd(), "E1", "S1", "1", "100");
    ASSERT_EQ(saveOrWhy(bd()), "");
    const QString no = number(bd()), old = bd().lines().asString("ARP_NO").trimmed();
    bd().editHead();
    bd().lines().edit();
    bd().lines().setValue("AMT", D("120").toVariant());
    bd().lines().post();
    ASSERT_EQ(saveOrWhy(bd()), "");
    EXPECT_EQ(count("MF_ARP"), 1);
    const QString now = text(Sql("SELECT ARP_NO FROM MF_ARP"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_ARP")), D("120"));
    EXPECT_EQ(text(Sql("SELECT ARP_NO FROM TF_EXP WHERE EP_NO = ?", {no})), now);
    // The old number was given back: taken again by the new item, or waiting in the freed numbers.
    EXPECT_EQ(int(now == old) + count("BILD", Sql("SQNO = ?", {old})), 1) << old.toStdString() << " " << now.toStdString();
}

TEST_F(OpeningBillTest, ItemsPerLineOrInvoiceWithForeignAmounts) {
    start(bd());
    line(bd(), "E1", "S3", "3", "100");
    EXPECT_EQ(bd().lines().asString("CUR_ID").trimmed(), "USD") << "the supplier's currency";
    EXPECT_EQ(bd().lines().asDecimal("AMTN_NET"), D("3000"));
    EXPECT_EQ(bd().lines().asDecimal("TAX"), D("150"));
    line(bd(), "E1", "S1", "1", "40", "IV1");
    line(bd(), "E2", "S1", "1", "60", "IV1");
    line(bd(), "E2", "S1", "1", "5");
    ASSERT_EQ(saveOrWhy(bd()), "");
    const QString no = number(bd());
    EXPECT_EQ(count("MF_ARP", Sql("BIL_NO = ?", {no})), 3);
    const QString foreign = text(Sql("SELECT ARP_NO FROM TF_EXP WHERE EP_NO = ? AND ITM = 1", {no}));
    EXPECT_EQ(amount(Sql("SELECT AMT FROM MF_ARP WHERE ARP_NO = ?", {foreign})), D("105"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_NET FROM MF_ARP WHERE ARP_NO = ?", {foreign})), D("3000"));
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_ARP WHERE ARP_NO = ?", {foreign})), D("3150"));
    const QString invoice = text(Sql("SELECT ARP_NO FROM TF_EXP WHERE EP_NO = ? AND ITM = 2", {no}));
    EXPECT_EQ(text(Sql("SELECT ARP_NO FROM TF_EXP WHERE EP_NO = ? AND ITM = 3", {no})), invoice);
    EXPECT_EQ(amount(Sql("SELECT AMTN FROM MF_ARP WHERE ARP_NO = ?", {invoice})), D("100"));
    EXPECT_EQ(company().scalar(Sql("SELECT BIL_ITM FROM MF_ARP WHERE ARP_NO = ?", {invoice})).toInt(), 2);
    EXPECT_TRUE(company().scalar(Sql("SELECT AMT FROM MF_ARP WHERE ARP_NO = ?", {invoice})).isNull()) << "no currency";
    EXPECT_TRUE(text(Sql("SELECT INV_NO FROM MF_ARP WHERE ARP_NO = ?", {invoice})).isEmpty()) << "no invoice number";
}

TEST_F(OpeningBillTest, LineRulesOfTheOpeningBills) {
    company().exec(Sql("UPDATE CUR_ID SET EXC_RTO_O = 31"));
    company().exec(Sql("UPDATE CUST SET CUR = 'USD' WHERE CUS_NO = 'K2'"));
    start(ad());
    // A supplier-only party is refused; a customer in dollars takes the selling rate.
    ad().appendLine();
    DataSet& l = ad().lines();
    l.setValue("IDX_NO", "R1");
    prompts_.shown.clear();
    EXPECT_THROW(l.setValue("CUS_NO", "S1"), EAbort);
    EXPECT_EQ(prompts_.shown.value(0), LoadFormResourceStr(ctx(), "QENEXR", 10204));
    l.setValue("CUS_NO", "K2");
    EXPECT_EQ(l.asDecimal("EXC_RTO"), D("31"));
    EXPECT_EQ(l.asDateTime("PAY_DD").date(), kBillDate) << "no terms: the bill date";
    // An empty tax kind is refused and the kind comes back.
    prompts_.shown.clear();
    l.setValue("TAX_ID", QVariant());
    EXPECT_EQ(prompts_.shown.value(0), LoadFormResourceStr(ctx(), "QENEXR", 10202));
    EXPECT_EQ(l.asString("TAX_ID").trimmed(), "1");
    // The account is not taken from the item.
    EXPECT_TRUE(l.asString("ACC_NO").trimmed().isEmpty());
    l.post();

    // The invoice dialog's number goes in unchecked; a number typed later is checked again.
    line(ad(), "R1", "K1", "1", "10");
    ad().lines().setRecNo(0);
    ad().rememberLine();
    INV_NO_Rec rec;
    rec.InvNo = "IV9";
    ad().takeInvoice(rec);
    EXPECT_EQ(ad().lines().asString("INV_NO").trimmed(), "IV9");
    ad().lines().setRecNo(1);
    ad().rememberLine();
    prompts_.shown.clear();
    ad().lines().edit();
    ad().lines().setValue("INV_NO", "IV9");
    EXPECT_EQ(prompts_.shown.value(0), LoadFormResourceStr(ctx(), "QENEXR", 10207)) << "another customer";
    EXPECT_TRUE(ad().lines().asString("INV_NO").trimmed().isEmpty());
}

TEST_F(OpeningBillTest, BatchCostsOfThePayableBillAndTheWindowsKeepTheirKinds) {
    start(bd());
    line(bd(), "E1", "S1", "1", "100", "", "B01");
    ASSERT_EQ(saveOrWhy(bd()), "");
    const QString no = number(bd());
    const auto cost = [&] { return amount(Sql("SELECT CST FROM Bat_Rec1 WHERE BAT_NO = 'B01' AND PRD_NO = ''")); };
    EXPECT_EQ(cost(), D("100"));
    bd().editHead();
    ASSERT_EQ(saveOrWhy(bd()), "");
    EXPECT_EQ(cost(), D("100")) << "a re-save posts once";
    // The regular windows do not show the opening bill, nor does the opening window a regular one.
    start(ep());
    line(ep(), "E1", "S1", "1", "7");
    ASSERT_EQ(saveOrWhy(ep()), "");
    const QString regular = number(ep());
    EXPECT_FALSE(ep().showBill(no));
    EXPECT_FALSE(bd().showBill(regular));
    ASSERT_TRUE(bd().showBill(no));
    EXPECT_FALSE(bd().move(MHBKey::Next));
    ASSERT_TRUE(bd().remove());
    EXPECT_EQ(cost(), D("0"));
    // A bill dated on the close date loads read-only.
    start(bd());
    line(bd(), "E1", "S1", "1", "5");
    ASSERT_EQ(saveOrWhy(bd()), "");
    ctx().record.CloseDate = kBillDate;
    ASSERT_TRUE(bd().showBill(number(bd())));
    EXPECT_TRUE(bd().readOnly());
    EXPECT_FALSE(bd().key.hasRight(4));
    ctx().record.CloseDate = QDate();
}

// A dollar line at a rate of three decimals: the local amounts are at the company's decimals in
// every tax kind, on the expense, income and both opening bills, and so is the line's open item.
TEST_F(OpeningBillTest, ForeignLinesOfEveryTaxKindKeepLocalAmountsAtTheCompanysDecimals) {
    company().exec(Sql("UPDATE CUR_ID SET EXC_RTO = ?, EXC_RTO_I = ?, EXC_RTO_O = ?",
                       {D("30.123").toVariant(), D("30.123").toVariant(), D("30.123").toVariant()}));
    company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUR) VALUES ('K3', '1', 'Overseas', 'Ovs', 'USD')"));
    struct Bill {
        ExpenseBill* bill;
        const char *name, *item, *party;
    };
    struct Case {
        const char *taxId, *net, *tax, *item;
    };
    for (const Bill& b : {Bill{&ep(), "expense", "E1", "S3"}, Bill{&er(), "income", "R1", "K3"},
                          Bill{&bd(), "opening payable", "E1", "S3"}, Bill{&ad(), "opening receivable", "R1", "K3"}})
        for (const Case& c : {Case{"1", "1004", "0", "1004"}, Case{"2", "956.19", "47.81", "1004"},
                              Case{"3", "1004", "50.2", "1054.2"}}) {
            const std::string what = std::string(b.name) + ", tax kind " + c.taxId;
            start(*b.bill);
            line(*b.bill, b.item, b.party, c.taxId, "33.33");
            DataSet& l = b.bill->lines();
            ASSERT_EQ(l.asDecimal("EXC_RTO"), D("30.123")) << what;
            EXPECT_EQ(l.asDecimal("AMTN_NET"), D(c.net)) << what;
            EXPECT_EQ(l.asDecimal("TAX"), D(c.tax)) << what;
            ASSERT_EQ(saveOrWhy(*b.bill), "") << what;
            const Sql item("SELECT AMTN FROM MF_ARP WHERE ARP_NO = ? AND BIL_NO = ?",
                           {l.asString("ARP_NO").trimmed(), number(*b.bill)});
            EXPECT_EQ(amount(item), D(c.item)) << what;
        }
}
