// The dialogs of a receipt as its bill uses them: the other-account lines, the advances after a
// party change and the give-back of offsets and advances when the bill is deleted, on the engine
// of the run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

#include "DialogBillFixture.h"
#include "Language.h"
#include "MMemDBGrid.h"
#include "MQueryWindow.h"
#include "receipts/AdvanceWriteOff.h"
#include "receipts/OtherAccounts.h"
#include "receipts/ui/QenAA3.h"

using namespace qen;
using namespace qen::test;

namespace {

// sendEvent handles the key before it returns, so the event may live on the stack and its effect
// can be checked right after the call.
void key(QWidget* w, int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

class BillDialogs : public DialogBillTest {
protected:
    // Lines typed into the other-accounts dialog and confirmed with F8.
    void typeOtherLines(TQenAA3Form& dlg, const QList<std::pair<const char*, const char*>>& lines) {
        // Queued before the dialog opens, because open does not return until the dialog is closed.
        // The F8 at the end of this block is what closes it with Accepted.
        whenShown([&] {
            MMemTable& grid = bill().otherAccounts().lines();
            for (const auto& [acc, amtn] : lines) {
                grid.append();
                grid.setValue("ACC_NO", acc);
                grid.setValue("AMTN", D(amtn).toVariant());
                grid.post();
            }
            key(dlg.Grid, Qt::Key_F8);
        });
        bill().editHead();
        // A failed ASSERT leaves this helper, not the calling test, which would then go on without
        // the lines.
        ASSERT_EQ(dlg.open(bill().otherAccountsBill()), QDialog::Accepted);
        // The lines were changed in the dialog, so the bill's totals are brought up to date before
        // the caller distributes.
        bill().refreshTotals();
    }
};

}  // namespace

// One dialog and one set of other-account lines serve both bills. The test makes sure that lines
// typed for X are not shown on Y or stored under its number when Y is loaded and saved afterwards.
TEST_F(BillDialogs, OtherAccountLinesFollowTheirOwnBill) {
    start("K1", "100");
    bill().distribute();
    save();
    const QString y = number();

    start("K1", "50");
    // Built once while X is current and opened again on Y at the end, so that lines left over from
    // X would show.
    TQenAA3Form dlg(ctx(), bill().otherAccounts(), "QenAA");
    typeOtherLines(dlg, {{"6605", "50"}});
    bill().distribute();
    save();
    const QString x = number();
    EXPECT_EQ(count("TF_QEN3", Sql("RP_NO = ?", {x})), 1);

    // Edited on X, then Y is shown, changed and saved: Y keeps its own (no) lines.
    ASSERT_TRUE(bill().showBill(y));
    EXPECT_TRUE(bill().otherAccountsTotal().isZero());
    bill().editHead();
    // A change that has nothing to do with the lines still runs the whole save, which is where
    // stale lines would be written under Y.
    head().setValue("REM", "changed");
    save();
    EXPECT_EQ(count("TF_QEN3", Sql("RP_NO = ?", {y})), 0);
    EXPECT_EQ(count("TF_QEN3", Sql("RP_NO = ?", {x})), 1);
    // The dialog opened on Y shows Y's lines.
    whenShown([&] {
        EXPECT_EQ(bill().otherAccounts().lines().recordCount(), 0);
        // Without this the open below would not return.
        dlg.reject();
    });
    dlg.open(bill().otherAccountsBill());
}

// Two windows are nested: opening the dialog runs the outer block, and chooseAccount inside it
// opens the lookup, which runs the inner one. Each block is queued before the call that opens its
// window, since that call waits until the window is closed.
TEST_F(BillDialogs, TheAccountLookupPutsEveryChosenAccountOnALine) {
    start("K1", "100");
    TQenAA3Form dlg(ctx(), bill().otherAccounts(), "QenAA");
    whenShown([&] {
        whenShown([&] {
            auto* lookup = dlg.findChild<MQueryWindow*>();
            ASSERT_NE(lookup, nullptr);
            ASSERT_TRUE(lookup->isVisible());
            auto* view = lookup->findChild<QTableView*>();
            // 1001, 1002, 6605, 6606, 6607: the second and the fourth.
            view->selectionModel()->clearSelection();
            // Rows count from 0, so 1 and 3 are 1002 and 6606. Select adds each row to the cleared
            // selection, and Rows takes its full width.
            for (int row : {1, 3})
                view->selectionModel()->select(view->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // NoUpdate moves the current row without touching the selection; otherwise the two
            // picked rows could be lost.
            view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::NoUpdate);
            // The button is found by its caption from the resources, so the test does not depend
            // on the language in use.
            for (QPushButton* b : lookup->findChildren<QPushButton*>())
                if (b->text() == LoadFormResourceStr(ctx(), "HOST", 19)) b->click();
        });
        dlg.chooseAccount();
        EXPECT_EQ(bill().otherAccounts().lines().recordCount(), 2);
        QStringList accounts;
        DataSet& lines = bill().otherAccounts().lines();
        for (int r = 0; r < lines.recordCount(); ++r) accounts << lines.rowValue(r, lines.fieldIndex("ACC_NO")).toString();
        EXPECT_EQ(accounts, (QStringList{"1002", "6606"}));
        dlg.reject();
    });
    dlg.open(bill().otherAccountsBill());
}

// The bill first uses 50 of K1's advance V1 and is saved. After the change to K2 and another save,
// V1 must be as free as before and the bill must hold no advance row.
TEST_F(BillDialogs, APartyChangeGivesTheOldPartysAdvancesBack) {
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, AMTN_BC, IRP_ID, CLS_ID, CHK_MAN) "
                       "VALUES ('1', 'V1', 1, ?, 'K1', 50, 'T', 'F', 'ADMIN')",
                       {QDateTime(QDate(2026, 3, 1), QTime(0, 0))}));
    start("K1", "100");
    AdvanceWriteOff& advances = bill().advances();
    // The amount to cover is what the bill still has left. V1's 50 is below the 100 received, so
    // it is used in full.
    advances.setup("1", "", head(), true, false, bill().amountLeftFor(true), false);
    MMemTable list;
    advances.fillCandidates(list);
    ASSERT_EQ(list.recordCount(), 1);
    list.first();
    list.setValue("YN", "Y");
    list.post();
    advances.takeCandidates(list);
    ASSERT_TRUE(advances.confirm());
    // Confirming the choice has to reach the bill, which keeps its own mark that the advances were
    // changed.
    ASSERT_TRUE(bill().advancesEdited);
    bill().distribute();
    save();
    const QString no = number();
    ASSERT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_NO = 'V1'")), D("50"));

    bill().editHead();
    head().setValue("CUS_NO", "K2");
    // Called after the new party is in the head and before the amount is distributed again; the
    // save then gives back what V1 had lent.
    ASSERT_TRUE(bill().leaveCustomer());
    bill().distribute();
    save();
    EXPECT_EQ(count("TF_QEN1", Sql("RP_NO = ?", {no})), 0);
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_QEN WHERE RP_NO = 'V1'")), D("0"));
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM TF_QEN WHERE RP_NO = 'V1'")), "F");
    // The new distribution puts the whole 100 on B1 and takes A1 back to 0.
    EXPECT_EQ(received("1", "B1"), D("100"));
    EXPECT_EQ(received("1", "A1"), D("0"));
}

// The amounts are chosen so that local currency and USD disagree on whether an item is settled.
// Flags computed from the local columns would come out the wrong way round for both P9 and V9.
TEST_F(BillDialogs, ADeleteSetsTheFlagsOfWhatItGivesBackInTheBillsCurrencyMode) {
    // K2 is settled in its own currency; bill X offset -10 USD of P9 and used 10 USD of V9.
    company().exec(Sql("UPDATE CUST SET ID2_TAX = 'T', OBJ_ID = '3', CUR = 'USD' WHERE CUS_NO = 'K2'"));
    const QDateTime day(QDate(2026, 3, 10), QTime(0, 0));
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CUR_ID, EXC_RTO, AMTN_BC, AMT_BC, AMTN_ARP, "
                       "AMT_ARP, AMTN_IRP, AMT_IRP, USR, CLS_ID) VALUES ('1', 'X1', 1, ?, 'K2', 'USD', 7, 140, 20, -70, -10, 0, "
                       "10, ?, 'F')",
                       {day, ctx().record.UserName}));
    company().exec(Sql("INSERT INTO MF_QEN (RP_ID, RP_NO, RP_DD, AMTN) VALUES ('1', 'X1', ?, 140)", {day}));
    // A negative offset: removing it raises what P9 has received.
    company().exec(Sql("INSERT INTO TF_QEN2 (RP_ID, RP_NO, ITM, ARP_NO, OPN_ID, CUS_NO, AMTN_CLS, AMT_CLS) "
                       "VALUES ('1', 'X1', 1, 'P9', '2', 'K2', -70, -10)"));
    // P9 stands at 620 local and 90 USD received. Taking away the -70 and -10 gives 690 of 700 and
    // 100 of 100.
    company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, CUR_ID, EXC_RTO, AMTN, AMT, "
                       "AMTN_RCV, AMT_RCV, CLOSE_ID) VALUES ('2', '2', 'P9', 'K2', 'PC', 'PC9', ?, 'USD', 7, 700, 100, 620, "
                       "90, 'F')",
                       {day}));
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CUR_ID, EXC_RTO, AMTN_BC, AMT_BC, AMTN_CLS, "
                       "AMT_CLS, IRP_ID, CLS_ID, CHK_MAN) VALUES ('1', 'V9', 1, ?, 'K2', 'USD', 7, 700, 100, 700, 100, 'T', "
                       "'T', 'ADMIN')",
                       {day}));
    // The use is 0 local and 10 USD, so giving it back leaves V9 at 700 local but 90 USD used.
    company().exec(Sql("INSERT INTO TF_QEN1 (RP_ID, RP_NO, ITM, IRP_NO, IRPITM, AMTN_CLS, AMT_CLS) "
                       "VALUES ('1', 'X1', 1, 'V9', 1, 0, 10)"));
    ASSERT_TRUE(bill().showBill("X1"));
    // The mode must come from the loaded bill, as the delete picks the columns to compare by it.
    ASSERT_TRUE(bill().billCurrencyMode);
    // The delete asks twice, and both questions are answered with yes. If it fails, the messages
    // shown are printed with the assertion.
    prompts.answers = {mrYes, mrYes};
    ASSERT_TRUE(bill().remove()) << prompts.shown.join(" / ").toStdString();
    EXPECT_EQ(count("TF_QEN2"), 0);
    EXPECT_EQ(count("TF_QEN1"), 0);
    // 100 of 100 USD received: closed, though 690 of 700 in local currency.
    EXPECT_EQ(text(Sql("SELECT CLOSE_ID FROM MF_ARP WHERE ARP_NO = 'P9'")), "T");
    // 90 of 100 USD used: not used up, though all 700 in local currency.
    EXPECT_EQ(text(Sql("SELECT CLS_ID FROM TF_QEN WHERE RP_NO = 'V9'")), "F");
}
