// The batch write-off window driven through its widgets.
#include <QApplication>
#include <QtTest/QTest>

#include "Prompt.h"
#include "WriteOffFixture.h"
#include "writeoff/ui/QenAC.h"

namespace qen::test {
namespace {

class WriteOffWindowTest : public WriteOffTest {
protected:
    void typeParty(TQenACForm& w, const char* cus) {
        w.CUS_NO->setFocus();
        QTest::keyClicks(w.CUS_NO, cus);
        QMetaObject::invokeMethod(w.CUS_NO, "editingFinished");
    }
    static int rowOf(QTableWidget* g, int col, const QString& text) {
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->item(r, col) && g->item(r, col)->text() == text) return r;
        return -1;
    }
    ScriptedPrompter prompts_;
};

TEST_F(WriteOffWindowTest, AllocateSaveShowAndDelete) {
    company().exec(Sql("UPDATE MF_ARP SET BIL_ID = 'EP' WHERE ARP_NO = 'B'"));
    TQenACForm w(ctx());
    w.show();
    typeParty(w, "K1");
    ASSERT_EQ(w.RPGrid->rowCount(), 2);
    ASSERT_EQ(w.Grid->rowCount(), 2);
    EXPECT_EQ(w.Grid->item(rowOf(w.Grid, 0, "B"), 2)->text(), "-200.00");

    // Both receipt lines chosen by double click on FLAG, then F5 with offsets on.
    for (int r = 0; r < 2; ++r) w.toggleReceipt(r);
    EXPECT_EQ(w.RcvTotal->text(), "400.00");
    w.IsBackAmtn->setChecked(true);
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.Grid->item(rowOf(w.Grid, 0, "A"), 4)->text(), "600.00");
    EXPECT_EQ(w.Grid->item(rowOf(w.Grid, 0, "B"), 4)->text(), "-200.00");
    EXPECT_EQ(w.Amtn_ClsTotal->text(), "400.00");

    // A typed amount that breaks the totals is refused with 19008 and nothing is stored.
    w.Grid->item(rowOf(w.Grid, 0, "A"), 4)->setText("599.99");
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_EQ(prompts_.shown[0], w.LoadFormStr(19008));
    EXPECT_EQ(company().count("MF_CLS"), 0);

    w.Grid->item(rowOf(w.Grid, 0, "A"), 4)->setText("600");
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_FALSE(w.shownNumber().isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(w.CLS_NO->text(), w.shownNumber());
    EXPECT_EQ(itemState("1", "A"), "600.00 T T");
    // The stored bill is shown as stored: its lines, its receipt lines chosen.
    EXPECT_EQ(w.Grid->rowCount(), 2);
    EXPECT_EQ(w.RPGrid->rowCount(), 2);
    EXPECT_EQ(w.RcvTotal->text(), "400.00");
    EXPECT_EQ(w.Grid->item(rowOf(w.Grid, 0, "A"), 5)->text(), "");

    prompts_.answers = {mrYes};
    QTest::mouseClick(w.DeleteBtn, Qt::LeftButton);
    EXPECT_TRUE(w.shownNumber().isEmpty());
    EXPECT_EQ(company().count("MF_CLS"), 0);
    EXPECT_EQ(itemState("1", "A"), "0.00 F F");
}

TEST_F(WriteOffWindowTest, PayablesWindowWritesOffSupplierPayments) {
    company().exec(Sql("DELETE FROM TF_QEN"));
    company().exec(Sql("UPDATE MF_ARP SET CUS_NO = 'S1', BIL_ID = 'EP' WHERE ARP_NO = 'B'"));
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, AMTN_BC, ISMULTCUS, CHK_MAN, CLS_ID) "
                       "VALUES ('2', 'P1', 1, ?, 'S1', 200, 'T', 'BOSS', 'F')",
                       {QDate(2026, 5, 2)}));
    TQenBCForm w(ctx());
    EXPECT_EQ(w.objectName(), "TQenBCForm");
    w.show();
    typeParty(w, "S1");
    ASSERT_EQ(w.RPGrid->rowCount(), 1);
    w.toggleReceipt(0);
    QTest::mouseClick(w.AllocBtn, Qt::LeftButton);
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_FALSE(w.shownNumber().isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT RP_ID FROM MF_CLS")), "2");
    EXPECT_EQ(itemState("2", "B"), "200.00 T T");
}

}  // namespace
}  // namespace qen::test
