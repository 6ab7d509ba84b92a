// The opening receivable and payable windows driven through their widgets (offscreen): a bill
// typed field by field and saved, shown again as stored, edited and deleted, with its totals and
// the receivable totals it keeps; the payable window's lines, totals and invoice button.
#include "ExpenseWindowFixture.h"
#include "OpeningBillFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

class OpeningWindowTest : public ExpenseWindowFixture<OpeningBillTest> {
protected:
    TQENEXPForm& open(bool receivable) {
        // The casts give both arms of the conditional the one base pointer type that show() is
        // handed here.
        return show(receivable ? static_cast<TQENEXPForm*>(new TQENADForm(ctx(), *opening_))
                               : static_cast<TQENEXPForm*>(new TQENBDForm(ctx(), *opening_)));
    }
    // The name must be the object name of a QLabel in the window: findChild returns null for an
    // unknown one, and the result is used at once.
    QString label(const char* name) { return w().findChild<QLabel*>(name)->text(); }
};

}  // namespace

TEST_F(OpeningWindowTest, AReceivableBillTypedSavedShownEditedAndDeleted) {
    open(true);
    EXPECT_EQ(w().objectName(), "TQENADForm");
    EXPECT_EQ(w().windowTitle(), QStringLiteral("应收帐开帐单")) << "the title in the Simplified interface's script";
    EXPECT_FALSE(w().Chk_ManBtn->isEnabled()) << "no other information of a new bill";
    type("EP_DDEdit", "2026/03/10");
    type("DEPEdit", "D1");
    type("USR_NOEdit", "SM1");
    // Tax kind 3 adds the tax on top of the amount: 5% of 1000 is 50.
    typeLine({"IDX_NO", "R1", "CUS_NO", "K1", "TAX_ID", "3", "AMT", "1000"});
    EXPECT_EQ(lines().asDecimal("TAX"), D("50"));
    // A second customer, without tax, shows below that the totals are kept per customer.
    typeLine({"IDX_NO", "R1", "CUS_NO", "K2", "TAX_ID", "1", "AMT", "200.004"});
    EXPECT_EQ(lines().asDecimal("AMT"), D("200")) << "rounded as entered";
    // A supplier is no party of a receivable line.
    typeLine({"IDX_NO", "R1"});
    EXPECT_FALSE(model().setData(cell(2, "CUS_NO"), "S1", Qt::EditRole));
    // Ctrl+Delete is sent with the refused third line current, so that this unfinished line is
    // gone before the totals are read and the bill is saved.
    w().BodyGrid->setCurrentIndex(cell(2, "IDX_NO"));
    QTest::keyClick(w().BodyGrid, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(lines().recordCount(), 2);
    // Two lines remain: 1000 + 200 net, 50 + 0 tax, 1250 together.
    EXPECT_EQ(label("AMTN_NETLabel"), "1,200.00");
    EXPECT_EQ(label("TAXLabel"), "50.00");
    EXPECT_EQ(label("TotalLabel"), "1,250.00");
    // The number is read before the save, because afterwards the window already holds the next new
    // bill.
    const QString no = w().bill().head().asString("EP_NO").trimmed();
    prompts_.shown.clear();
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    ASSERT_EQ(count("MF_EXP", Sql("EP_NO = ? AND OPN_ID = '1'", {no})), 1) << prompts_.shown.join(" / ").toStdString();
    // Neither line has an invoice number, so each gets an item of its own.
    EXPECT_EQ(count("MF_ARP", Sql("BIL_NO = ? AND ARP_ID = '1' AND OPN_ID = '1'", {no})), 2);
    EXPECT_EQ(raised("K1", 3), D("1050"));
    EXPECT_EQ(raised("K2", 3), D("200"));
    EXPECT_EQ(w().bill().head().state(), DataSetState::Insert) << "a new bill follows";

    // Shown again the bill is as stored, though the customer's tax kind changed since.
    company().exec(Sql("UPDATE CUST SET ID1_TAX = '2' WHERE CUS_NO = 'K1'"));
    QTest::mouseClick(w().FirstBtn, Qt::LeftButton);
    EXPECT_EQ(w().bill().head().asString("EP_NO").trimmed(), no);
    EXPECT_EQ(w().bill().head().state(), DataSetState::Browse);
    EXPECT_EQ(model().data(cell(0, "TAX_ID"), Qt::EditRole).toString().trimmed(), "3");
    EXPECT_EQ(Decimal::fromVariant(model().data(cell(0, "AMTN_NET"), Qt::EditRole)), D("1000"));
    EXPECT_EQ(label("TotalLabel"), "1,250.00");
    EXPECT_FALSE(w().findChild<QPushButton*>("PCButton")->isVisible()) << "its own number is no source";
    EXPECT_TRUE(w().Chk_ManBtn->isEnabled());

    // An edit: 1,200 plus 60 for the first customer.
    w().BodyGrid->setCurrentIndex(cell(0, "AMT"));
    ASSERT_TRUE(model().setData(cell(0, "AMT"), "1200", Qt::EditRole));
    // Changing a cell is enough to take the whole bill from browsing into editing.
    EXPECT_EQ(w().bill().head().state(), DataSetState::Edit);
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    // The save takes the old 1050 out before adding 1260; adding alone would give 2310. The other
    // customer's total must stay as it was.
    EXPECT_EQ(raised("K1", 3), D("1260")) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(raised("K2", 3), D("200"));

    // And the delete, confirmed.
    prompts_.answers = {mrYes};
    QTest::mouseClick(w().DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(count("MF_EXP"), 0);
    EXPECT_EQ(count("MF_ARP"), 0);
    EXPECT_EQ(raised("K1", 3), D("0"));
    EXPECT_EQ(raised("K2", 3), D("0"));
}

TEST_F(OpeningWindowTest, APayableBillOfAPaidItemIsShownReadOnlyWhereItWasPaid) {
    open(false);
    EXPECT_EQ(w().objectName(), "TQENBDForm");
    type("EP_DDEdit", "2026/03/10");
    // This supplier is in dollars: 100 at a rate of 30 is 3000 net, and 5% tax of 150 makes an
    // item of 3150.
    typeLine({"IDX_NO", "E1", "CUS_NO", "S3", "TAX_ID", "3", "AMT", "100"});
    EXPECT_EQ(lines().asDecimal("EXC_RTO"), D("30")) << "the buying rate";
    typeLine({"IDX_NO", "E2", "CUS_NO", "S1", "TAX_ID", "1", "AMT", "40"});
    // No invoice button outside Traditional Chinese; no payment columns.
    ASSERT_NE(ctx().language(), 1);
    // columnOf gives -1 for a field the grid has no column for.
    EXPECT_EQ(model().columnOf("AMT_RP"), -1);
    EXPECT_EQ(model().columnOf("RP_NO"), -1);
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    // Only one bill is stored, so the highest number is the one just saved; the window itself has
    // moved on to a new bill.
    const QString no = text(Sql("SELECT MAX(EP_NO) FROM MF_EXP"));
    ASSERT_EQ(count("MF_ARP", Sql("BIL_NO = ? AND ARP_ID = '2' AND OPN_ID = '1'", {no})), 2)
        << prompts_.shown.join(" / ").toStdString();
    const QString first = text(Sql("SELECT ARP_NO FROM TF_EXP WHERE EP_NO = ? AND ITM = 1", {no}));
    // Pays the first item in full directly in the table, 3150 of 3150. The bill is shown again
    // only after this, so that what it loads includes the payment.
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 3150 WHERE ARP_NO = ?", {first}));
    QTest::mouseClick(w().FirstBtn, Qt::LeftButton);
    ASSERT_EQ(w().bill().head().asString("EP_NO").trimmed(), no);
    // The lock is per line: the paid line refuses a change while the unpaid one of the same bill
    // still takes it.
    EXPECT_FALSE(model().setData(cell(0, "AMT"), "90", Qt::EditRole)) << "the paid line";
    EXPECT_TRUE(model().setData(cell(1, "AMT"), "45", Qt::EditRole));
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    // The re-save keeps the paid item and closes it, as the amount received has reached its full
    // amount.
    EXPECT_EQ(text(Sql("SELECT CLOSE_ID FROM MF_ARP WHERE ARP_NO = ?", {first})), "T");
    // 3150 of the paid item plus 45 of the changed line; had the old item of 40 stayed beside the
    // new one, the sum would be 3235.
    EXPECT_EQ(amount(Sql("SELECT SUM(AMTN) FROM MF_ARP")), D("3195"));
    // With a yes queued, the bill cannot have survived merely because the question was declined;
    // the message checked below shows that the paid item stopped the delete.
    prompts_.answers = {mrYes};
    prompts_.shown.clear();
    QTest::mouseClick(w().DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(count("MF_EXP"), 1) << "an item was paid";
    EXPECT_TRUE(prompts_.shown.contains(LoadFormResourceStr(ctx(), "QENEXR", 10211)));
}
