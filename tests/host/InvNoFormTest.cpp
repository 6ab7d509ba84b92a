// The tax invoice window of a bill: a new sales invoice typed and confirmed, the work set of
// other-income bills, and the question on leaving a changed invoice.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "Edits.h"
#include "InvNoForm.h"
#include "Language.h"
#include "Prompt.h"
#include "TestCompany.h"

using namespace qen;

namespace {
QString inv(int number) { return LoadFormResourceStr("INV_NO", number); }
}  // namespace

class InvNoFormTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        ctx().record.CompUniNo = "11111111";
        ctx().record.CompName = "Own Company";
        ctx().record.InvoicePeriod = "1";
        ctx().record.TaxRate = Decimal(5);
        ctx().record.AmtPoint = 0;
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, UNI_NO, NAME, ADR1) VALUES ('C1', '1', '22222222', 'Buyer Ltd', 'Main St 1')"));
    }
    static INV_NO_Rec sales(const QString& billId) {
        INV_NO_Rec r;
        r.CusNo = "C1";
        r.Amt = Decimal(1000);
        r.Tax = Decimal(50);
        r.InvDate = QDate(2024, 1, 15);
        r.SalesSide = 1;
        r.TaxKind = 1;
        r.InvFormat = "31";
        r.BillId = billId;
        return r;
    }
    // Opens the invoice of the bill and lets `drive` work the window while it is shown.
    bool open(INV_NO_Rec& rec, DataSet*& used, const std::function<void(TINV_NoForm&)>& drive) {
        QTimer::singleShot(0, &bill, [this, drive] {
            TINV_NoForm* form = TINV_NoForm::findFor(&bill);
            ASSERT_NE(form, nullptr);
            drive(*form);
            if (form->isVisible()) form->close();  // a failed step must not hang the test
        });
        return OpenBillInvoice(used, &bill, rec);
    }
    static void type(QLineEdit* edit, const QString& text) {
        edit->clear();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QWidget bill;
    ScriptedPrompter prompts;
};

TEST_F(InvNoFormTest, NewSalesInvoiceTypedAndConfirmedWithF8IsStored) {
    INV_NO_Rec rec = sales("SB");
    DataSet* used = nullptr;
    const bool ok = open(rec, used, [](TINV_NoForm& f) {
        EXPECT_EQ(f.windowTitle(), inv(10002));
        EXPECT_FALSE(f.MDBEdit1->isReadOnly());
        EXPECT_FALSE(f.VoidBtn->isEnabled());
        EXPECT_EQ(f.MDBEdit3->text(), "22222222");
        EXPECT_EQ(f.MDBEdit6->text(), "Own Company");
        EXPECT_EQ(f.MMemo1->text(), "Main St 1");
        EXPECT_EQ(f.MDBEdit2->text(), "202402");
        type(f.MDBEdit1, "ab12345678");
        type(f.MDBEdit8, "2000");
        type(f.MDBEdit7, "100");
        QTest::keyClick(&f, Qt::Key_F8);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(rec.InvNo, "AB12345678");
    EXPECT_EQ(rec.Amt, Decimal(2000));
    EXPECT_EQ(rec.Tax, Decimal(100));
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join("|").toStdString();
    EXPECT_EQ(company().count("INV_NO"), 1);
    EXPECT_EQ(Decimal::fromVariant(company().scalar(Sql("SELECT AMT FROM INV_NO WHERE INV_NO = 'AB12345678'"))), Decimal(2000));
    EXPECT_EQ(company().scalar(Sql("SELECT UNI_NO_BUY FROM INV_NO")).toString(), "22222222");

    // The same window is found again and the stored invoice opens for change.
    TINV_NoForm* form = TINV_NoForm::findFor(&bill);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(open(rec, used, [form](TINV_NoForm& f) {
        EXPECT_EQ(&f, form);
        EXPECT_EQ(f.MDBEdit1->text(), "AB12345678");
        EXPECT_EQ(f.MDBEdit8->value(), Decimal(2000));
        EXPECT_TRUE(f.VoidBtn->isEnabled());
        f.confirmClick();
    }));
}

TEST_F(InvNoFormTest, NewInvoiceOfAnOtherIncomeBillLandsInTheWorkSet) {
    INV_NO_Rec rec = sales("ER");
    DataSet* used = nullptr;
    EXPECT_TRUE(open(rec, used, [](TINV_NoForm& f) {
        type(f.MDBEdit1, "CD00000001");
        type(f.MDBEdit8, "500");
        f.confirmClick();
    }));
    TINV_NoForm* form = TINV_NoForm::findFor(&bill);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(used, &form->workSet().data());
    EXPECT_EQ(rec.InvNo, "CD00000001");
    EXPECT_EQ(form->workSet().data().recordCount(), 1);
    EXPECT_EQ(company().count("INV_NO"), 0);
    form->workSet().store();
    EXPECT_EQ(company().count("INV_NO"), 1);
}

TEST_F(InvNoFormTest, EscAfterAChangeAsksWhetherToSave) {
    INV_NO_Rec rec = sales("SB");
    rec.InvNo = "EF00000001";
    DataSet* used = nullptr;
    EXPECT_FALSE(open(rec, used, [](TINV_NoForm& f) {
        QTest::keyClick(&f, Qt::Key_Escape);  // nothing changed: no question
    }));
    EXPECT_TRUE(prompts.shown.isEmpty());

    prompts.answers = {mrNo};
    EXPECT_FALSE(open(rec, used, [](TINV_NoForm& f) {
        type(f.MDBEdit8, "900");
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    }));
    EXPECT_EQ(prompts.shown, QStringList{inv(10005)});
    EXPECT_EQ(company().count("INV_NO"), 0);

    prompts.shown.clear();
    prompts.answers = {mrYes};
    EXPECT_TRUE(open(rec, used, [](TINV_NoForm& f) {
        type(f.MDBEdit8, "900");
        QTest::keyClick(&f, Qt::Key_Escape);
    }));
    EXPECT_EQ(prompts.shown, QStringList{inv(10005)});
    EXPECT_EQ(Decimal::fromVariant(company().scalar(Sql("SELECT AMT FROM INV_NO WHERE INV_NO = 'EF00000001'"))), Decimal(900));
}
