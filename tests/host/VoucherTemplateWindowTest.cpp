// The voucher template window on a company: it shows the kind's template and saves through its
// tool bar.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "common/ui/InvModelForm.h"
#include "MMemDBGrid.h"
#include "Prompt.h"
#include "TestCompany.h"

using namespace qen;

class VoucherTemplateWindowTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        Database::exec(company().sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, ?)",
                                            {"01", "ADMIN", "T"}));
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES (?, ?, ?)", {"2201", "Payables", "0"}));
    }
    ScriptedPrompter prompts;
};

TEST_F(VoucherTemplateWindowTest, ShowsTheKindsTemplateAndSavesThroughItsToolBar) {
    std::unique_ptr<TINV_MODELForm> form(TINV_MODELForm::CreateForBill(ctx(), nullptr, "PT"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    const int pt = TemplateBillKindPosition("PT");
    EXPECT_EQ(form->TicketCB->count(), kTemplateBillKindCount);
    EXPECT_EQ(form->TicketCB->currentIndex(), pt);
    EXPECT_EQ(form->VohIdEdit->text(), "01");
    EXPECT_EQ(form->NameEdit->text(), TemplateBillKindName(ctx(), pt).left(20));
    ASSERT_EQ(form->DBCtrlGrid1->model()->rowCount(), 4);
    ASSERT_EQ(form->DBCtrlGrid2->model()->rowCount(), 8);
    EXPECT_FALSE(form->SaveBtn->isEnabled()) << "nothing to save yet";

    // An account typed into the first debit line and a new name, saved with the tool bar.
    auto* model = form->DBCtrlGrid1->model();
    const int accCol = form->DBCtrlGrid1->dataModel()->columnOf("ACC_NO");
    const int titleCol = form->DBCtrlGrid1->dataModel()->columnOf("TITLE");
    EXPECT_FALSE(model->flags(model->index(0, titleCol)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model->setData(model->index(0, accCol), "2201", Qt::EditRole));
    EXPECT_EQ(model->data(model->index(0, form->DBCtrlGrid1->dataModel()->columnOf("ACC_NAME")), Qt::DisplayRole)
                  .toString(),
              "Payables");
    form->NameEdit->setText("Supplier payments");
    emit form->NameEdit->editingFinished();
    ASSERT_TRUE(form->SaveBtn->isEnabled());
    form->SaveBtn->click();

    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join("; ").toStdString();
    EXPECT_EQ(company().scalar(Sql("SELECT NAME FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?", {"PT", "01"})).toString(),
              "Supplier payments");
    EXPECT_EQ(company().scalar(Sql("SELECT ACC_NO FROM TF_VHID WHERE BIL_ID = ? AND VOH_ID = ? AND ITM = ?",
                                   {"PT", "01", 1}))
                  .toString(),
              "2201");
    EXPECT_FALSE(form->editor().head.isEditing());

    // Choosing another kind shows its first template.
    const int rt = TemplateBillKindPosition("RT");
    form->TicketCB->setCurrentIndex(rt);
    emit form->TicketCB->activated(rt);
    EXPECT_EQ(form->editor().head.asString("BIL_ID"), "RT");
    EXPECT_EQ(form->DBCtrlGrid1->model()->rowCount(), 8);
    EXPECT_EQ(form->DBCtrlGrid2->model()->rowCount(), 4);
}
