// The check-code formula editor window on a fresh company, driven through its controls.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "common/ui/InvNo1Form.h"
#include "common/InvoiceCheckCode.h"
#include "Language.h"
#include "Prompt.h"
#include "TestCompany.h"

using namespace qen;

class InvNo1FormTest : public test::CompanyTest {
protected:
    // Shows the window modally and runs `drive` on it; Esc afterwards when it is still open.
    int run(TInv_No1Form& form, std::function<void()> drive) {
        // The timer must be queued before ShowModal, which blocks: the zero delay makes it fire
        // inside the modal event loop, with the window already up.
        QTimer::singleShot(0, [&form, drive] {
            QApplication::setActiveWindow(&form);
            drive();
            // A ModalResult of 0 means nothing has closed the window yet; without this Esc,
            // ShowModal would not return and the test would hang.
            if (form.ModalResult == 0) QTest::keyClick(&form, Qt::Key_Escape);
        });
        return form.ShowModal();
    }
    QPushButton* charButton(TInv_No1Form& form, int i) { return form.CharButtons.at(i); }
    int stored() { return company().count("BIL_SPC"); }
    QString text(int n) { return LoadFormResourceStr("INV_NO", n); }
    ScriptedPrompter prompts;
};

TEST_F(InvNo1FormTest, TypedFormulaIsTestedAndSavedByF8) {
    TInv_No1Form form(ctx());
    form.invoiceNo = "AA12345678";
    ASSERT_EQ(form.ChkBox->count(), 3);
    ASSERT_EQ(form.CharButtons.size(), 24);
    // Starts as true so that the check after the run fails if the driving code was never reached.
    bool formula2Shown = true;
    const int result = run(form, [&] {
        formula2Shown = form.MEdit2->isVisible();
        form.MEdit1->setFocus();
        QTest::keyClicks(form.MEdit1, "A+B");
        charButton(form, 0)->click();   // "+"
        charButton(form, 18)->click();  // "C"
        EXPECT_EQ(form.MEdit1->text(), "A+B+C");
        // F9 evaluates the formula without saving. With AA12345678 the letters A, B and C take the
        // digits 1, 2 and 3, so the message shows 6. F8 then saves without a message, which is why
        // one prompt is expected.
        QTest::keyClick(form.MEdit1, Qt::Key_F9);
        QTest::keyClick(form.MEdit1, Qt::Key_F8);
    });
    EXPECT_FALSE(formula2Shown);
    EXPECT_EQ(result, mrOK);
    EXPECT_TRUE(form.saved());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains("6")) << prompts.shown[0].toStdString();

    // A separate editor object loads the formula, so the values come from storage and not from the
    // window's fields.
    CheckCodeFormulaEditor back(ctx());
    back.load();
    EXPECT_EQ(back.method(), 0);
    EXPECT_EQ(back.formula1, "A+B+C");

    // Reopened: the stored formula is shown; the third method shows formula 2 for the buttons.
    const int again = run(form, [&] {
        EXPECT_EQ(form.MEdit1->text(), "A+B+C");
        form.ChkBox->setCurrentIndex(2);
        EXPECT_TRUE(form.MEdit2->isVisible());
        // The focus is set first because the character buttons are expected to write into the
        // formula field being edited.
        form.MEdit2->setFocus();
        charButton(form, 13)->click();  // "7"
        EXPECT_EQ(form.MEdit2->text(), "7");
        form.F8Btn->click();
    });
    EXPECT_EQ(again, mrOK);
    back.load();
    EXPECT_EQ(back.method(), 2);
    EXPECT_EQ(back.formula2, "7");
}

TEST_F(InvNo1FormTest, BadFormulaIsRefusedAndTheWindowStaysOpen) {
    TInv_No1Form form(ctx());
    bool stillOpen = false;
    const int result = run(form, [&] {
        QTest::keyClicks(form.MEdit1, "A+X");
        QTest::keyClick(form.MEdit1, Qt::Key_F8);
        // Read while the window is still up: run() sends Esc afterwards, and that is what turns
        // the result into mrCancel.
        stillOpen = form.ModalResult == 0 && form.isVisible();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(prompts.shown, QStringList{text(19001)});
    EXPECT_EQ(stored(), 0);
}

TEST_F(InvNo1FormTest, EscSavesNothing) {
    TInv_No1Form form(ctx());
    const int result = run(form, [&] {
        QTest::keyClicks(form.MEdit1, "A+B");
        QTest::keyClick(form.MEdit1, Qt::Key_Escape);
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(form.saved());
    EXPECT_EQ(stored(), 0);
    // Unlike a changed invoice, a typed formula is dropped on Esc without a question.
    EXPECT_TRUE(prompts.shown.isEmpty());
}
