// The voucher template window on a company: it shows the kind's template and saves through its
// tool bar.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/ui/InvModelForm.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "Edition.h"

using namespace qen;

// Runs the template window against the database of a test company: the tests change it through its
// widgets and grid models, then check the widgets, the editor behind them and the stored rows. The
// fixture adds the user and the account the window works with before each test, after the base
// class has set up the company. The prompter collects messages, so a test can require that none
// appeared.
class VoucherTemplateWindowTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // The user row goes into the users database, while the account below belongs to the
        // company's own.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, ?)",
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
    // The window shows only the first 20 characters of the kind's name, so the expected text is
    // cut the same way.
    EXPECT_EQ(form->NameEdit->text(), TemplateBillKindName(ctx(), pt).left(20));
    ASSERT_EQ(form->DBCtrlGrid1->model()->rowCount(), 4);
    ASSERT_EQ(form->DBCtrlGrid2->model()->rowCount(), 8);
    EXPECT_FALSE(form->SaveBtn->isEnabled()) << "nothing to save yet";

    // An account typed into the first debit line and a new name, saved with the tool bar.
    auto* model = form->DBCtrlGrid1->model();
    // Columns are looked up by field name, so the test does not depend on their order in the grid.
    const int accCol = form->DBCtrlGrid1->dataModel()->columnOf("ACC_NO");
    const int titleCol = form->DBCtrlGrid1->dataModel()->columnOf("TITLE");
    EXPECT_FALSE(model->flags(model->index(0, titleCol)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model->setData(model->index(0, accCol), "2201", Qt::EditRole));
    // Setting the code alone must also fill in the account's name, which comes from the ACCN row
    // added in SetUp.
    EXPECT_EQ(model->data(model->index(0, form->DBCtrlGrid1->dataModel()->columnOf("ACC_NAME")), Qt::DisplayRole)
                  .toString(),
              "Payables");
    form->NameEdit->setText("Supplier payments");
    // setText does not emit editingFinished as typing and leaving the field would, so the signal
    // is raised by hand for the form to take the new name.
    emit form->NameEdit->editingFinished();
    ASSERT_TRUE(form->SaveBtn->isEnabled());
    form->SaveBtn->click();

    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join("; ").toStdString();
    EXPECT_EQ(company().scalar(Sql("SELECT NAME FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?", {"PT", "01"})).toString(),
              "Supplier payments");
    // ITM 1 is the first debit line, the one edited at row 0 of the grid.
    EXPECT_EQ(company().scalar(Sql("SELECT ACC_NO FROM TF_VHID WHERE BIL_ID = ? AND VOH_ID = ? AND ITM = ?",
                                   {"PT", "01", 1}))
                  .toString(),
              "2201");
    // Saving must also end the editing state, not just write the rows.
    EXPECT_FALSE(form->editor().head.isEditing());

    // Choosing another kind shows its first template.
    const int rt = TemplateBillKindPosition("RT");
    form->TicketCB->setCurrentIndex(rt);
    // Changing the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the test emits it itself.
    emit form->TicketCB->activated(rt);
    EXPECT_EQ(form->editor().head.asString("BIL_ID"), "RT");
    // The line counts are the reverse of those for PT, which had 4 in the first grid and 8 in the
    // second; grids left over from the old kind would fail here.
    EXPECT_EQ(form->DBCtrlGrid1->model()->rowCount(), 8);
    EXPECT_EQ(form->DBCtrlGrid2->model()->rowCount(), 4);
}

// F3 lists the templates of every kind as "RT (02)" with their names; the pick is shown, its kind
// selected in the list.
TEST_F(VoucherTemplateWindowTest, FindPicksATemplateOfAnotherKind) {
    // Only the heads are stored, without lines, which is why the grid is empty once RT 02 has been
    // picked.
    for (const auto& [v, name] : {std::pair{"01", "Customer receipts"}, {"02", "Cash receipts"}})
        company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES (?, ?, ?)", {"RT", v, name}));
    std::unique_ptr<TINV_MODELForm> form(TINV_MODELForm::CreateForBill(ctx(), nullptr, "PT"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_EQ(form->editor().head.asString("BIL_ID"), "PT");

    QStringList listed, headings;
    // find() waits for the user's pick, so the timer is set first and its steps run while the list
    // is open. They note what is listed, select the RT 02 row and press the button that confirms
    // it.
    QTimer::singleShot(0, form.get(), [&] {
        MQueryWindow* find = form->FindWindow1;
        auto* view = find->findChild<QTableView*>();
        QAbstractItemModel* m = view->model();
        int pick = -1;
        for (int r = 0; r < m->rowCount(); ++r) {
            listed << m->index(r, 0).data().toString() + " " + m->index(r, 1).data().toString();
            if (m->index(r, 0).data().toString() == "RT (02)") pick = r;
        }
        headings << m->headerData(0, Qt::Horizontal).toString() << m->headerData(1, Qt::Horizontal).toString();
        view->selectRow(pick);
        for (QPushButton* b : find->findChildren<QPushButton*>())
            if (b->text() == LoadFormResourceStr("HOST", 19)) b->click();
    });
    ASSERT_TRUE(form->find());
    // The two RT rows stored above and the PT template the window opened with.
    EXPECT_EQ(listed.size(), 3);
    EXPECT_TRUE(listed.contains("RT (02) Cash receipts")) << listed.join(", ").toStdString();
    EXPECT_TRUE(listed.contains("PT (01) " + TemplateBillKindName(ctx(), TemplateBillKindPosition("PT")).left(20)));
    EXPECT_EQ(headings, (QStringList{LoadFormResourceStr("INVMODEL", 14012), LoadFormResourceStr("INVMODEL", 14011)}));
    EXPECT_EQ(form->editor().head.asString("BIL_ID"), "RT");
    EXPECT_EQ(form->VohIdEdit->text(), "02");
    EXPECT_EQ(form->NameEdit->text(), "Cash receipts");
    EXPECT_EQ(form->TicketCB->currentIndex(), TemplateBillKindPosition("RT"));
    EXPECT_EQ(form->DBCtrlGrid1->model()->rowCount(), 0) << "the lines of RT 02 (none stored)";
}

// The remark switch shows as a check box the user cannot change; a changed code puts the focus
// back into the grid it was typed in.
TEST_F(VoucherTemplateWindowTest, LinesShowTheRemarkSwitchReadOnlyAndKeepTheFocus) {
    // The switches are one letter per group, so only the eighth is on, and the PT lines must show
    // theirs as checked.
    ctx().record.RemarkToVoucher = "FFFFFFFT";  // group 8: payments
    std::unique_ptr<TINV_MODELForm> form(TINV_MODELForm::CreateForBill(ctx(), nullptr, "PT"));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* model = form->DBCtrlGrid1->model();
    const int remCol = form->DBCtrlGrid1->dataModel()->columnOf("REM_ID");
    ASSERT_GE(remCol, 0);
    const QModelIndex rem = model->index(0, remCol);
    EXPECT_EQ(rem.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The text stays empty, so the cell shows just the box without a letter beside it.
    EXPECT_EQ(rem.data(Qt::DisplayRole).toString(), "");
    EXPECT_FALSE(model->flags(rem) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    // The flags alone only keep the view from offering the change; the model must refuse a direct
    // write as well.
    EXPECT_FALSE(model->setData(rem, Qt::Unchecked, Qt::CheckStateRole));

    EXPECT_EQ(form->qrywinAccN->searchCaption, LoadFormResourceStr("INVMODEL", 12002));
    EXPECT_EQ(form->qrywinAccN->columnCaptions.value(1), LoadFormResourceStr("INVMODEL", 12001));
    EXPECT_EQ(form->Cash_Win->searchCaption, LoadFormResourceStr("ACCAB", 16053));
    EXPECT_EQ(form->Cash_Win->columnCaptions.value(1), LoadFormResourceStr("ACCAB", 16052));

    form->activateWindow();
    // hasFocus is true only in the active window, so the focus checks below have to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->DBCtrlGrid1->setFocus();
    // The focus is moved out of the grid first. Otherwise the last check would pass even if the
    // changed code did nothing to bring it back.
    form->NameEdit->setFocus();
    ASSERT_FALSE(form->DBCtrlGrid1->hasFocus());
    const int accCol = form->DBCtrlGrid1->dataModel()->columnOf("ACC_NO");
    ASSERT_TRUE(model->setData(model->index(0, accCol), "2201", Qt::EditRole));
    EXPECT_TRUE(form->editor().head.isEditing());
    EXPECT_TRUE(form->DBCtrlGrid1->hasFocus());
}
