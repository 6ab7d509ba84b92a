// The three receipt dialogs on the screen (offscreen): their controls follow the logic and OK
// closes them only when the logic accepts.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "Edits.h"
#include "MMemDBGrid.h"
#include "Prompt.h"
#include "receipts/OpenItemFilter.h"
#include "receipts/ui/CheckForm.h"
#include "receipts/ui/QenAA3.h"
#include "receipts/ui/QenAA4.h"
#include "../posting/PostingFixture.h"

using namespace qen;
using namespace qen::test;

namespace {

// Drives three dialogs through their widgets and checks both the controls and the logic object
// behind them. Each test builds the logic first, hands it to the dialog, and presses F8 to ask for
// acceptance. The filter dialog is only shown, so its test runs straight through. The other two
// block in `open`, so their steps are queued beforehand and must end in an accepted F8, or `open`
// would not return.
class ReceiptDialogsTest : public PostingTest {
protected:
    void key(QWidget* w, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // `sendEvent` delivers before it returns, so the event can live on the stack and the next
        // expectation already sees the effect. The key goes to `w` itself, whatever has the focus.
        QKeyEvent e(QEvent::KeyPress, k, m);
        QApplication::sendEvent(w, &e);
    }
    // Runs `step` once the modal dialog's loop has started.
    void whenShown(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }
    ScriptedPrompter prompts;
};

TEST_F(ReceiptDialogsTest, FilterDialogRunsOnF8AndLocksTheCategory) {
    company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, AMTN) VALUES ('1', '2', 'A1', 'K1', 'ER', 'E1', 5)"));
    OpenItemFilter filter(ctx());
    TQenAA4Form dlg(ctx(), filter);
    // Set after the dialog was built but before `show`, so the K1 expected below cannot come from
    // a value copied in the constructor.
    filter.settings.party = "K1";
    dlg.show();
    EXPECT_EQ(dlg.Cus_NoEdit->text(), "K1");
    EXPECT_EQ(dlg.Cus_NoLbl->text(), "Cus1");
    EXPECT_FALSE(dlg.BPrd_No->isEnabled());
    dlg.Chk1->setChecked(true);
    EXPECT_TRUE(dlg.BPrd_No->isEnabled());
    dlg.Chk1->setChecked(false);
    key(&dlg, Qt::Key_F8);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(filter.result().recordCount(), 1);

    // The same dialog is shown a second time, so the lock has to reach controls that were already
    // set up and used once.
    filter.lockCategory("I1");
    dlg.show();
    EXPECT_TRUE(dlg.Chk4->isChecked());
    EXPECT_FALSE(dlg.Chk4->isEnabled());
    EXPECT_FALSE(dlg.Chk1->isEnabled());
    EXPECT_EQ(dlg.BIdx->text(), "I1");
    EXPECT_FALSE(dlg.BIdx->isEnabled());
    dlg.hide();
}

TEST_F(ReceiptDialogsTest, OtherAccountsDialogClosesOnlyOnAcceptedLines) {
    company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES ('6603', 'Fees', '0')"));
    OtherAccounts lines(ctx());
    TQenAA3Form dlg(ctx(), lines, "QenAA");
    int changed = 0;
    dlg.onLinesChanged = [&] { ++changed; };
    OtherAccountsBill bill;
    bill.number = "RT0001";
    bill.date = day(2026, 3, 1);
    // Queued before `open`, which blocks. Capturing by reference is fine because the step runs
    // while this test body is still waiting in `open`.
    whenShown([&] {
        EXPECT_TRUE(dlg.Grid->isColumnHidden(2)) << "no AMT column in local currency";
        lines.lines().append();
        lines.lines().setValue("ACC_NO", "6603");
        lines.lines().post();
        key(dlg.Grid, Qt::Key_F8);  // 16025: no amount
        EXPECT_TRUE(dlg.isVisible());
        lines.lines().edit();
        lines.lines().setValue("AMTN", D("12").toVariant());
        lines.lines().post();
        EXPECT_EQ(dlg.TotalLbl->text(), "12.00");
        key(dlg.Grid, Qt::Key_F8);
    });
    EXPECT_EQ(dlg.open(bill), QDialog::Accepted);
    // F8 was pressed twice but only the accepted press reports a change; the refused one accounts
    // for the single prompt.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(lines.workingCopy().recordCount(), 1);
    EXPECT_EQ(prompts.shown.size(), 1);
}

TEST_F(ReceiptDialogsTest, CheckFormShowsALockedRowDisabledAndHandsTheRowsBack) {
    // These two rows tie note N1 to bill RT0001, which is the stored state under which the first
    // row must open locked. The second row has no note and stays open for entry.
    company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, INT_STS, CHK_STS, RPC_NO, BIL_ID) VALUES ('0', 'N1', '0', '1', 'RT0001', 'RT')"));
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, CHK1_NO) VALUES ('1', 'RT0001', 1, 'N1')"));
    FiveNotes notes(ctx());
    TCheckForm dlg(ctx(), notes);
    FiveNotesBill bill;
    bill.number = "RT0001";
    bill.customer = "K1";
    FiveNotes::Numbers numbers{"N1"};
    FiveNotes::Amounts amounts{D("100")};
    FiveNotes::Slots kept;
    kept[0].bank = "BK1";
    kept[0].due = day(2026, 6, 30);
    whenShown([&] {
        EXPECT_FALSE(dlg.rows[0].CheckNo->isEnabled());
        EXPECT_FALSE(dlg.rows[0].CAS_NO->isEnabled());
        EXPECT_TRUE(dlg.rows[1].CheckNo->isEnabled());
        key(&dlg, Qt::Key_1, Qt::ControlModifier);
        EXPECT_EQ(dlg.rows[0].CheckNo->text(), "N1") << "a locked row is not cleared";
        dlg.rows[1].CheckNo->setText("N2");
        dlg.rows[1].Amtn->setValue(D("20"));
        key(&dlg, Qt::Key_F8);  // 10038: no due date
        EXPECT_TRUE(dlg.isVisible());
        dlg.rows[1].End_DD->setDate(day(2026, 7, 1));
        // Ticking the box is what enables `CAS_NO`, so it comes before the account is entered.
        dlg.rows[1].CASH_ID->setChecked(true);
        EXPECT_TRUE(dlg.rows[1].CAS_NO->isEnabled());
        dlg.rows[1].CAS_NO->setText("B1");
        key(&dlg, Qt::Key_F8);
    });
    EXPECT_EQ(dlg.open(bill, numbers, amounts, kept), QDialog::Accepted);
    // The edited rows are read from the caller's containers only after `takeBack`; index 1 is the
    // row typed in the dialog.
    notes.takeBack(numbers, amounts, kept);
    EXPECT_EQ(numbers[1], "N2");
    EXPECT_EQ(amounts[1], D("20"));
    EXPECT_TRUE(kept[1].cash);
    EXPECT_EQ(kept[1].account, "B1");
    EXPECT_EQ(kept[1].due, day(2026, 7, 1));
    EXPECT_EQ(prompts.shown.size(), 1);
}

}  // namespace
