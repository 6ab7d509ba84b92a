// The earlier edition's receipt list of the batch write-off window, driven through its widgets:
// what is left of a line offered, an entry above it cut back with the message, and the parts
// saved as the bill's allocations.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>
#include <QTableWidget>
#include <QtTest/QTest>

#include "../writeoff/WriteOffFixture.h"
#include "EarlierEdition.h"
#include "Language.h"
#include "Prompt.h"
#include "earlier/ui/ReceiptAllocationList.h"
#include "writeoff/ui/QenAC.h"

namespace qen::test {
namespace {

using List = earlier::ReceiptAllocationList;

class AllocationWindowTest : public WriteOffTest {
protected:
    void SetUp() override {
        WriteOffTest::SetUp();
        company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD) VALUES ('1', 'R1', ?), ('1', 'R9', ?)",
                           {QDate(2026, 5, 2), QDate(2026, 5, 3)}));
        // An advance of 1000 of which another bill wrote off 300.
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, AMTN_BC, AMTN_CLS, CLS_NO, ISMULTCUS, CHK_MAN, "
                           "IRP_ID, CLS_ID) VALUES ('1', 'R9', 1, ?, 'K1', ?, ?, 'X1', 'T', 'BOSS', 'T', 'F')",
                           {QDate(2026, 5, 3), D("1000").toVariant(), D("300").toVariant()}));
    }
    static int rowOf(QTableWidget* g, const char* rpNo) {
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->item(r, List::ColRpNo)->text() == rpNo) return r;
        return -1;
    }
    // The saved bill stays shown (option AddAfterAdd off, through the property dialog).
    static void keepSavedBillShown(TQenACForm& w) {
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            auto* box = d->findChild<QCheckBox*>("AddAfterAdd");
            ASSERT_NE(box, nullptr);
            box->setChecked(false);
            d->accept();
        });
        QTest::mouseClick(w.PropBtn, Qt::LeftButton);
    }
    ScopedEdition earlier_{Edition::Earlier};
    ScriptedPrompter prompts_;
};

TEST_F(AllocationWindowTest, ALineOf1000With300TakenOffers700AndRefuses800) {
    TQenACForm w(ctx());
    w.show();
    keepSavedBillShown(w);
    w.CUS_NO->setFocus();
    QTest::keyClicks(w.CUS_NO, "K1");
    QMetaObject::invokeMethod(w.CUS_NO, "editingFinished");
    QCoreApplication::processEvents();
    ASSERT_EQ(w.RPGrid->columnCount(), List::ColCount);
    const int r = rowOf(w.RPGrid, "R9");
    ASSERT_GE(r, 0);
    EXPECT_EQ(w.RPGrid->item(r, List::ColAmtn)->text(), "1,000.00");
    EXPECT_EQ(w.RPGrid->item(r, List::ColAmtnEx)->text(), "300.00");
    EXPECT_EQ(w.RPGrid->item(r, List::ColAmtnCls)->text(), "700.00");
    EXPECT_TRUE(w.RPGrid->item(r, List::ColAmtnCls)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(w.RPGrid->item(r, List::ColAmtn)->flags() & Qt::ItemIsEditable);

    prompts_.shown.clear();
    w.RPGrid->item(r, List::ColAmtnCls)->setText("800");
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_EQ(prompts_.shown[0], LoadFormResourceStr(ctx(), "EARLIER", 10024).arg("700.00"));
    EXPECT_EQ(w.RPGrid->item(r, List::ColAmtnCls)->text(), "700.00");

    // Chosen by a double click on FLAG, written off against A and saved.
    w.RPGrid->item(r, List::ColAmtnCls)->setText("600");
    emit w.RPGrid->cellDoubleClicked(r, List::ColFlag);
    EXPECT_EQ(w.RPGrid->item(r, List::ColFlag)->text(), "Y");
    EXPECT_EQ(w.RcvTotal->text(), "600.00");
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.Amtn_ClsTotal->text(), "600.00");
    auto* list = w.RPGrid->findChild<List*>("ReceiptAllocations");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->total(), D("600"));
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_FALSE(w.shownNumber().isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_NO = 'R9'")), D("900"));
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_CLS1 WHERE CLS_NO = ?", {w.shownNumber()})), D("600"));
    // Shown again: the bill's part and what the others took.
    const int s = rowOf(w.RPGrid, "R9");
    ASSERT_GE(s, 0);
    EXPECT_EQ(w.RPGrid->item(s, List::ColAmtnCls)->text(), "600.00");
    EXPECT_EQ(w.RPGrid->item(s, List::ColAmtnEx)->text(), "300.00");
}

}  // namespace
}  // namespace qen::test
