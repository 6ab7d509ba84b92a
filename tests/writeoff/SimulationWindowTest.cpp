// The clearing simulation window driven through its widgets.
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include "Calendar.h"
#include "DataSet.h"
#include "MFindWindow.h"
#include "MPrintWindow.h"
#include "WindowMessages.h"

#include "SimulationFixture.h"
#include "writeoff/ui/QenBR.h"

namespace qen::test {
namespace {

// The simulation window is operated as a user would: text typed into its fields, cells set in the
// grid, buttons clicked. The results are read from the widgets, from the messages collected in
// prompts_ and from the tables. Two things have to be prepared before the click that needs them:
// answers to questions go into prompts_.answers, and the handling of a modal window is queued with
// onModal. Grid rows are looked up by item number, so the tests do not depend on their positions.
class SimulationWindowTest : public SimulationTest {
protected:
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        // Selecting everything first makes the typed text replace the old one.
        e->selectAll();
        QTest::keyClicks(e, text);
        // Typed characters alone do not emit editingFinished, which needs Return or the loss of
        // focus, so it is raised by hand.
        QMetaObject::invokeMethod(e, "editingFinished");
        QCoreApplication::processEvents();
    }
    static int rowOf(QTableWidget* g, const QString& arpNo) {
        // Returns -1 if no row has the item. A row may lack a cell object in this column, hence
        // the check before its text is read.
        for (int r = 0; r < g->rowCount(); ++r)
            if (g->item(r, TQenBRForm::ColArpNo) && g->item(r, TQenBRForm::ColArpNo)->text() == arpNo) return r;
        return -1;
    }
    static QString at(TQenBRForm& w, const char* arpNo, int col) {
        const int r = rowOf(w.Grid, arpNo);
        // A missing row gives a text that no expected amount equals, so the comparison fails
        // readably instead of crashing.
        return r < 0 ? QStringLiteral("(none)") : w.Grid->item(r, col)->text();
    }
    static void setAmount(TQenBRForm& w, const char* arpNo, const QString& text, int col = TQenBRForm::ColCls) {
        const int r = rowOf(w.Grid, arpNo);
        ASSERT_GE(r, 0) << arpNo;
        // Setting the text emits the grid's change signal as a finished cell edit does, and
        // rounding and totals follow from it.
        w.Grid->item(r, col)->setText(text);
    }
    static void chooseMode(TQenBRForm& w, int index) {
        w.CAL_IDBox->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so it is emitted here. Index 0 is mode 1 and index 1 is mode 2.
        emit w.CAL_IDBox->activated(index);
    }
    // Runs `drive` on the next modal window that opens, then closes it.
    static void onModal(std::function<void(QWidget*)> drive) {
        // A modal window blocks the click that opens it, so this must be called before the click;
        // the timer then fires inside the modal window's own event loop. drive gets null if no
        // modal window is open. The close afterwards lets the blocked click return.
        QTimer::singleShot(0, [drive] {
            QWidget* m = QApplication::activeModalWidget();
            drive(m);
            if (m && m->isVisible()) m->close();
        });
    }
    static QStringList items(TQenBRForm& w) {
        QStringList out;
        // The form's lines do not include the grid's empty entry row, so this list can be one
        // shorter than the row count.
        for (const SimulationLine& l : w.lines()) out << l.arpNo;
        return out;
    }
};

TEST_F(SimulationWindowTest, NewSimulationTypedSavedShownAsStoredEditedAndDeleted) {
    TQenBRForm w(ctx());
    w.show();
    EXPECT_FALSE(w.Chk_ManBtn->isEnabled()) << "a new simulation has no approval yet";
    const QString peeked = w.RP_ML_NO->text();
    ASSERT_FALSE(peeked.isEmpty());
    chooseMode(w, 0);
    type(w.CUS_NO, "S1");
    EXPECT_EQ(items(w), QStringList({"P1", "P2"}));
    EXPECT_EQ(w.Grid->rowCount(), 3) << "the two items and a line for a typed one";
    setAmount(w, "P1", "100.005");
    EXPECT_EQ(at(w, "P1", TQenBRForm::ColCls), "100.01") << "rounded on entry";
    // 150 - 100.01 = 49.99: the rest is worked out from the rounded entry, not from 100.005.
    EXPECT_EQ(at(w, "P1", TQenBRForm::ColUncls), "49.99");
    EXPECT_EQ(w.Amtn_ClsTotal->text(), "100.01");
    EXPECT_EQ(w.AmtnTotal->text(), "300.00");
    type(w.REM, "June run");

    // No payment kind: refused with 19008, nothing written, the entry kept.
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_EQ(prompts_.shown[0], w.LoadFormStr(19008));
    EXPECT_EQ(count("TF_QENML"), 0);
    EXPECT_EQ(w.Amtn_ClsTotal->text(), "100.01");

    QTest::mouseClick(w.BACC_ID, Qt::LeftButton);
    // An error while writing: shown, nothing stored, the entry kept.
    company().exec(Sql("ALTER TABLE TF_CLSML RENAME TO TF_CLSML_AWAY"));
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    // The table is put back before the checks, because the next save needs it.
    company().exec(Sql("ALTER TABLE TF_CLSML_AWAY RENAME TO TF_CLSML"));
    EXPECT_EQ(prompts_.shown.size(), 2);
    EXPECT_EQ(count("TF_QENML"), 0);
    EXPECT_EQ(w.Amtn_ClsTotal->text(), "100.01");
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(count("TF_QENML"), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_TRUE(w.shownNumber().isEmpty()) << "a new simulation follows a saved new one";
    // The two refused saves did not use up the number first shown.
    EXPECT_EQ(text(Sql("SELECT RP_ML_NO FROM TF_QENML")), peeked);
    // The text reads bank T, cash F, mode 1.
    EXPECT_EQ(text(Sql("SELECT BACC_ID || CACC_ID || CAL_ID FROM TF_QENML")), "TF1");
    // P2 was offered but got no amount, so it is not stored, and the reload below shows P1 only.
    EXPECT_EQ(count("TF_CLSML"), 1);

    // The stored simulation shown as stored.
    QTest::mouseClick(w.LastBtn, Qt::LeftButton);
    ASSERT_EQ(w.shownNumber(), peeked);
    EXPECT_EQ(w.CUS_NO->text(), "S1");
    EXPECT_EQ(w.REM->text(), "June run");
    EXPECT_TRUE(w.BACC_ID->isChecked());
    EXPECT_FALSE(w.CACC_ID->isChecked());
    EXPECT_EQ(items(w), QStringList({"P1"}));
    EXPECT_EQ(at(w, "P1", TQenBRForm::ColCls), "100.01");
    EXPECT_EQ(at(w, "P1", TQenBRForm::ColUncls), "49.99");
    EXPECT_TRUE(w.Chk_ManBtn->isEnabled());
    EXPECT_FALSE(w.RP_NOBtn->isVisible());
    EXPECT_TRUE(w.SaveBtn->isEnabled());

    // An edit: another amount and a typed item.
    setAmount(w, "P1", "120");
    // The last row is the empty one for a typed item. Once P2 is entered there, setAmount can find
    // it by its number.
    const int typedRow = w.Grid->rowCount() - 1;
    w.Grid->item(typedRow, TQenBRForm::ColArpNo)->setText("P2");
    setAmount(w, "P2", "30");
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(text(Sql("SELECT AMTN_CLS FROM TF_CLSML WHERE ITM = 1")).toDouble(), 120);
    EXPECT_EQ(text(Sql("SELECT ARP_NO FROM TF_CLSML WHERE ITM = 2")), "P2");
    EXPECT_EQ(w.shownNumber(), peeked) << "an edit stays shown";

    // The answer has to be in place before the click, since the delete asks for confirmation.
    prompts_.answers = {mrYes};
    QTest::mouseClick(w.DeleteBtn, Qt::LeftButton);
    EXPECT_TRUE(w.shownNumber().isEmpty());
    EXPECT_EQ(count("TF_QENML"), 0);
    EXPECT_EQ(count("TF_CLSML"), 0);
}

// In the ROC calendar the simulation date and the grid's dates are ROC; an unreadable date is
// refused with its field named and nothing is stored.
TEST_F(SimulationWindowTest, RocDatesAndAnUnreadableDate) {
    // Set before the window is built, because the window shows today's date as soon as it opens.
    ctx().record.CalendarMode = 1;
    TQenBRForm w(ctx());
    w.show();
    EXPECT_EQ(w.RP_ML_DD->text(), R_ChinaToTWData(QDate::currentDate(), true));
    chooseMode(w, 0);
    type(w.CUS_NO, "S1");
    const QDate billed = parseDateTimeText(text(Sql("SELECT BIL_DD FROM MF_ARP WHERE ARP_NO = 'P1'"))).date();
    ASSERT_TRUE(billed.isValid());
    EXPECT_EQ(at(w, "P1", TQenBRForm::ColBilDd), R_ChinaToTWData(billed, true));
    prompts_.shown.clear();
    w.RP_ML_DD->setFocus();
    // ROC year 115 is 1911 + 115 = 2026, and February has 28 days then, so the date is well formed
    // but does not exist.
    w.RP_ML_DD->setText("115/02/30");
    QMetaObject::invokeMethod(w.RP_ML_DD, "editingFinished");
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_TRUE(prompts_.shown[0].contains(w.LoadFormStr(10002)) && prompts_.shown[0].contains("115/02/30"))
        << prompts_.shown[0].toStdString();
    // A payment kind and an amount are filled in so that the date is the only thing left to
    // refuse. The save must not fall back on the last readable date.
    QTest::mouseClick(w.BACC_ID, Qt::LeftButton);
    setAmount(w, "P1", "10");
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(count("TF_QENML"), 0);
    EXPECT_TRUE(prompts_.shown.last().contains(w.LoadFormStr(10002))) << prompts_.shown.join(" / ").toStdString();
}

TEST_F(SimulationWindowTest, TheModeDecidesWhatIsOfferedAndIsRememberedForNewSimulations) {
    // No approval flow is set up, so this simulation is approved at once and counts in mode 2.
    saveSim({{"P1", "150"}});
    TQenBRForm w(ctx());
    w.show();
    chooseMode(w, 1);
    EXPECT_EQ(SimulationModeSetting(ctx()), "2");
    type(w.CUS_NO, "S1");
    EXPECT_EQ(items(w), QStringList({"P2"})) << "P1 is covered by an approved simulation";

    QTest::mouseClick(w.AddBtn, Qt::LeftButton);
    EXPECT_EQ(w.CAL_IDBox->currentIndex(), 1) << "a new simulation takes the remembered mode";
    chooseMode(w, 0);
    type(w.CUS_NO, "S1");
    EXPECT_EQ(items(w), QStringList({"P1", "P2"}));
    EXPECT_EQ(at(w, "P1", TQenBRForm::ColUncls), "150.00");
    // The mode change recomputes the lines in place.
    chooseMode(w, 1);
    EXPECT_EQ(items(w), QStringList({"P1", "P2"}));
    // 150 - 150 = 0 is shown as an empty cell. The line stays although mode 2 would not have
    // offered it, and the total is P2's 150 alone.
    EXPECT_EQ(at(w, "P1", TQenBRForm::ColUncls), "");
    EXPECT_EQ(at(w, "P2", TQenBRForm::ColUncls), "150.00");
    EXPECT_EQ(w.AMTN_UNCLSTotal->text(), "150.00");

    // Clearing more than is left is asked about: No keeps it unsaved, Yes saves.
    setAmount(w, "P1", "10");
    // 150 - 150 planned - 10 = -10. A negative rest is allowed in the grid and leads to a question
    // at saving, not to a refusal.
    EXPECT_EQ(at(w, "P1", TQenBRForm::ColUncls), "-10.00");
    QTest::mouseClick(w.CACC_ID, Qt::LeftButton);
    prompts_.answers = {mrNo};
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(prompts_.shown.last(), LoadFormResourceStr(ctx(), "QENAA", 19006));
    // Still the one simulation saved at the start of the test.
    EXPECT_EQ(count("TF_QENML"), 1);
    prompts_.answers = {mrYes};
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(count("TF_QENML"), 2);
}

TEST_F(SimulationWindowTest, AnotherSupplierBringsItsOwnItemsAndAClosedOrTakenItemIsNotTyped) {
    company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME) VALUES ('S2', '2', 'Supplier two')"));
    addItem("2", "T1", "S2", "70");
    addItem("2", "T2", "S2", "30");
    company().exec(Sql("UPDATE MF_ARP SET CLOSE_ID = 'T' WHERE ARP_NO = 'T2'"));
    TQenBRForm w(ctx());
    w.show();
    type(w.CUS_NO, "S1");
    setAmount(w, "P1", "20");
    type(w.CUS_NO, "S2");
    EXPECT_EQ(items(w), QStringList({"T1"})) << "S1's line goes with S1";
    // The row number holds for the whole loop because a refused entry adds no line.
    const int typed = w.Grid->rowCount() - 1;
    for (const char* no : {"T2", "P2", "T1", "NONE"}) {
        w.Grid->item(typed, TQenBRForm::ColArpNo)->setText(no);
        EXPECT_EQ(items(w), QStringList({"T1"})) << no << ": closed, another supplier's, on a line already, unknown";
    }
    // The supplier is checked on leaving: a customer is refused.
    type(w.CUS_NO, "K1");
    // A refused supplier leaves the lines of the one before in place.
    EXPECT_EQ(items(w), QStringList({"T1"}));
}

TEST_F(SimulationWindowTest, ATakenOverSimulationIsReadOnlyAndNamesItsPayment) {
    const QString no = saveSim({{"P1", "50"}});
    // The payment number in the row is enough to lock the simulation; no payment has to exist.
    company().exec(Sql("UPDATE TF_QENML SET RP_NO = 'PT77', ITM = 1"));
    TQenBRForm w(ctx());
    w.show();
    ASSERT_TRUE(w.showSimulation(no));
    EXPECT_TRUE(w.locked());
    // Compared with the free simulation below, the third and fifth letters turn to N, and Save and
    // Delete are disabled.
    EXPECT_EQ(w.barRights(), "YYNYNY");
    EXPECT_TRUE(w.RP_NOBtn->isVisible());
    EXPECT_EQ(w.RP_NOBtn->text(), "PT77");
    EXPECT_FALSE(w.SaveBtn->isEnabled());
    EXPECT_FALSE(w.DeleteBtn->isEnabled());
    EXPECT_TRUE(w.CUS_NO->isReadOnly());
    EXPECT_EQ(w.Grid->rowCount(), 1) << "no line for a typed item";
    EXPECT_FALSE(w.Grid->item(0, TQenBRForm::ColCls)->flags() & Qt::ItemIsEditable);
    // Called directly, past the disabled button: the form's own remove has to refuse as well.
    EXPECT_FALSE(w.remove());
    EXPECT_EQ(count("TF_QENML"), 1);

    // The payment deleted: free again.
    company().exec(Sql("UPDATE TF_QENML SET RP_NO = NULL, ITM = NULL"));
    // The window keeps what it loaded, so the simulation is shown again to pick up the changed
    // row.
    ASSERT_TRUE(w.showSimulation(no));
    EXPECT_FALSE(w.locked());
    EXPECT_EQ(w.barRights(), "YYYYYY");
    EXPECT_FALSE(w.RP_NOBtn->isVisible());
    EXPECT_TRUE(w.SaveBtn->isEnabled());
}

// A payment took the simulation over and cleared its line: both modes show what it left open.
TEST_F(SimulationWindowTest, BothModesOfATakenOverSimulationShowWhatThePaymentLeft) {
    const QString no = saveSim({{"P1", "50"}});
    company().exec(Sql("UPDATE TF_QENML SET RP_NO = 'PT77', ITM = 1"));
    // The row and the received amount are set by hand to what a payment of 50 leaves behind: 150 -
    // 50 = 100. Counting the simulation's 50 once more would show 50.
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 50 WHERE ARP_NO = 'P1'"));
    for (const char* stored : {"1", "2"}) {
        SCOPED_TRACE(stored);
        // The stored mode is changed before a new window loads it, so each mode is tested both as
        // loaded and after switching.
        company().exec(Sql("UPDATE TF_QENML SET CAL_ID = ?", {stored}));
        TQenBRForm w(ctx());
        w.show();
        ASSERT_TRUE(w.showSimulation(no));
        EXPECT_EQ(at(w, "P1", TQenBRForm::ColUncls), "100.00") << "as loaded";
        for (int mode : {0, 1}) {
            chooseMode(w, mode);
            EXPECT_EQ(at(w, "P1", TQenBRForm::ColUncls), "100.00") << "mode " << mode + 1;
            EXPECT_EQ(w.AMTN_UNCLSTotal->text(), "100.00");
        }
    }
}

TEST_F(SimulationWindowTest, F12ShowsTheItemCurrencyColumnsAndAnAmountThereSetsTheLocalOne) {
    // 20 at 7.5 is 150, so the amount in the item's currency agrees with the item's local amount.
    company().exec(Sql("UPDATE MF_ARP SET CUR_ID = 'USD', AMT = 20, EXC_RTO = 7.5 WHERE ARP_NO = 'P1'"));
    TQenBRForm w(ctx());
    w.show();
    type(w.CUS_NO, "S1");
    EXPECT_TRUE(w.Grid->isColumnHidden(TQenBRForm::ColAmtCls));
    QTest::keyClick(w.Grid, Qt::Key_F12);
    EXPECT_FALSE(w.Grid->isColumnHidden(TQenBRForm::ColAmtCls));
    EXPECT_FALSE(w.Grid->isColumnHidden(TQenBRForm::ColCls));
    setAmount(w, "P1", "2.345", TQenBRForm::ColAmtCls);
    EXPECT_EQ(at(w, "P1", TQenBRForm::ColAmtCls), "2.35");
    // The entry is rounded before it is converted: 2.35 x 7.5 = 17.625, which gives 17.63.
    // Converting 2.345 directly would give 17.59.
    EXPECT_EQ(at(w, "P1", TQenBRForm::ColCls), "17.63") << "2.35 at 7.5, rounded";
    // 20 - 2.35 = 17.65, worked out in the item's own currency and not converted back from the
    // local rest.
    EXPECT_EQ(at(w, "P1", TQenBRForm::ColAmtUncls), "17.65");
    QTest::mouseClick(w.F12Btn, Qt::LeftButton);
    EXPECT_TRUE(w.Grid->isColumnHidden(TQenBRForm::ColAmtCls));
}

TEST_F(SimulationWindowTest, OpenedWithASimulationNumber) {
    const QString no = saveSim({{"P2", "25"}});
    TQenBRForm w(ctx());
    w.show();
    const int me = WindowRegistry::handleOf(&w);
    const auto send = [&](const QString& param) {
        // Cleared for each message, so the count below belongs to the last one sent.
        prompts_.shown.clear();
        WindowRegistry::send(me, WM_OPENWITHPARAM, param);
        QCoreApplication::processEvents();
    };
    send(no);
    EXPECT_EQ(w.shownNumber(), no);
    EXPECT_EQ(items(w), QStringList({"P2"}));
    send("NONE");
    EXPECT_EQ(prompts_.shown.size(), 1) << "no such simulation is told";
    EXPECT_EQ(w.shownNumber(), no);
    // A parameter of this form is not looked up as a number; it makes the window start a new
    // simulation.
    send(QString("FROMMK;%1;NULL;").arg(me));
    EXPECT_TRUE(w.shownNumber().isEmpty()) << "a new simulation";
}

TEST_F(SimulationWindowTest, PrintFindCopyAndTheCloseDate) {
    const QString no = saveSim({{"P1", "40"}});
    TQenBRForm w(ctx());
    w.show();
    ASSERT_TRUE(w.showSimulation(no));

    // F7: number, supplier and amounts; printed, it is marked, and the next save unmarks it.
    onModal([](QWidget* m) {
        if (auto* p = qobject_cast<QPrintPreviewDialog*>(m)) p->accept();
    });
    QTest::mouseClick(w.PrintBtn, Qt::LeftButton);
    EXPECT_EQ(text(Sql("SELECT PRT_SW FROM TF_QENML")), "Y");
    const QString page = w.MPrintWindow1->pageText(0);
    // 110.00 is what P1 has left: 150 - 40.
    for (const QString& t : {no, QString("Supplier one"), QString("40.00"), QString("110.00")})
        EXPECT_TRUE(page.contains(t)) << t.toStdString() << "\n" << page.toStdString();
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(text(Sql("SELECT PRT_SW FROM TF_QENML")), "N");

    // F3 lists the simulations and shows the one chosen.
    QTest::mouseClick(w.AddBtn, Qt::LeftButton);
    // -1 would show that the find window's handler did not run, which 0 could not tell from an
    // empty list.
    int listed = -1;
    onModal([&](QWidget* m) {
        auto* f = qobject_cast<MFindWindow*>(m);
        // A failed ASSERT leaves only this function; onModal still closes the window, so the test
        // does not hang.
        ASSERT_NE(f, nullptr);
        auto* view = f->findChild<QTableView*>();
        listed = view->model()->rowCount();
        view->setCurrentIndex(view->model()->index(0, 0));
        // The button is found by its caption from the resources, so the test does not depend on
        // the language.
        for (QPushButton* b : f->findChildren<QPushButton*>())
            if (b->text() == LoadFormResourceStr(ctx(), "HOST", 19)) QTest::mouseClick(b, Qt::LeftButton);
    });
    QTest::mouseClick(w.FindBtn, Qt::LeftButton);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(w.shownNumber(), no);

    // The copy: a new simulation of the same supplier and lines, a number of its own.
    QTest::mouseClick(w.CopyBtn, Qt::LeftButton);
    EXPECT_TRUE(w.shownNumber().isEmpty());
    EXPECT_EQ(w.CUS_NO->text(), "S1");
    EXPECT_EQ(items(w), QStringList({"P1"}));
    EXPECT_NE(w.RP_ML_NO->text(), no);
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(count("TF_QENML"), 2) << prompts_.shown.join(" / ").toStdString();

    // Closed up to today: the stored one is locked, a new one starts the day after, and a date
    // moved back into the closed period is refused before a number is shown.
    ctx().record.CloseDate = QDate::currentDate();
    // Shown again after the close date is set, so that the lock is worked out anew.
    ASSERT_TRUE(w.showSimulation(no));
    EXPECT_TRUE(w.locked());
    EXPECT_FALSE(w.SaveBtn->isEnabled());
    EXPECT_TRUE(w.PrintBtn->isEnabled());
    QTest::mouseClick(w.AddBtn, Qt::LeftButton);
    EXPECT_EQ(w.RP_ML_DD->date(), QDate::currentDate().addDays(1));
    prompts_.shown.clear();
    w.RP_ML_DD->setFocus();
    // The date equals the close date, which already counts as closed, as in the service's own
    // check.
    w.RP_ML_DD->setDate(QDate::currentDate());
    emit w.RP_ML_DD->editingFinished();
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_EQ(prompts_.shown[0], LoadFormResourceStr(ctx(), "QENAA", 10810));
}

}  // namespace
}  // namespace qen::test
