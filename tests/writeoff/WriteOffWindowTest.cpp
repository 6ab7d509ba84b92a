// The batch write-off window driven through its widgets.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

#include "Calendar.h"
#include "Edits.h"
#include "HostInterface.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "MFindWindow.h"
#include "MPrintWindow.h"
#include "Prompt.h"
#include "WindowMessages.h"
#include "common/ui/ChkManForm.h"
#include "common/ui/InvCURIDForm.h"
#include "WriteOffFixture.h"
#include "writeoff/ui/QenAC.h"
#include "Edition.h"

namespace qen::test {
namespace {

class WriteOffWindowTest : public WriteOffTest {
protected:
    void typeParty(TQenACForm& w, const char* cus) {
        w.CUS_NO->setFocus();
        w.CUS_NO->selectAll();
        QTest::keyClicks(w.CUS_NO, cus);
        QMetaObject::invokeMethod(w.CUS_NO, "editingFinished");
    }
    // Runs `drive` on the next modal window that opens, then closes it.
    static void onModal(std::function<void(QWidget*)> drive) {
        QTimer::singleShot(0, [drive] {
            QWidget* m = QApplication::activeModalWidget();
            drive(m);
            if (m && m->isVisible()) m->close();
        });
    }
    // The window's options set through its property dialog (F6).
    static void setOptions(TQenACForm& w, const QList<std::pair<const char*, bool>>& options) {
        onModal([&](QWidget* m) {
            auto* d = qobject_cast<QDialog*>(m);
            ASSERT_NE(d, nullptr);
            for (const auto& [name, on] : options) {
                auto* box = d->findChild<QCheckBox*>(name);
                ASSERT_NE(box, nullptr) << name;
                box->setChecked(on);
            }
            d->accept();
        });
        QTest::mouseClick(w.PropBtn, Qt::LeftButton);
    }
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The shown columns' fields, left to right.
    static QStringList shownFields(QTableWidget* g) {
        QStringList out;
        for (int v = 0; v < g->columnCount(); ++v) {
            const int col = g->horizontalHeader()->logicalIndex(v);
            if (!g->isColumnHidden(col)) out << TQenACForm::columnField(col);
        }
        return out;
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
    // Offsets written off too; the saved bill stays shown.
    setOptions(w, {{"IsBackAmtn", true}, {"AddAfterAdd", false}});
    typeParty(w, "K1");
    ASSERT_EQ(w.RPGrid->rowCount(), 2);
    ASSERT_EQ(w.Grid->rowCount(), 3) << "the two items and a line for a typed one";
    EXPECT_EQ(w.Grid->item(rowOf(w.Grid, 0, "B"), 2)->text(), "-200.00");

    // Both receipt lines chosen by double click on FLAG, then F5 with offsets on.
    for (int r = 0; r < 2; ++r) w.toggleReceipt(r);
    EXPECT_EQ(w.RcvTotal->text(), "400.00");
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
    EXPECT_EQ(w.Grid->rowCount(), 3);
    EXPECT_EQ(w.RPGrid->rowCount(), 2);
    EXPECT_EQ(w.RcvTotal->text(), "400.00");
    EXPECT_EQ(w.Grid->item(rowOf(w.Grid, 0, "A"), 5)->text(), "");

    prompts_.answers = {mrYes};
    QTest::mouseClick(w.DeleteBtn, Qt::LeftButton);
    EXPECT_TRUE(w.shownNumber().isEmpty());
    EXPECT_EQ(company().count("MF_CLS"), 0);
    EXPECT_EQ(itemState("1", "A"), "0.00 F F");
}

// In the ROC calendar the bill date and the grids' dates are ROC; an unreadable bill date is
// refused with its field named and nothing is stored.
TEST_F(WriteOffWindowTest, RocDatesAndAnUnreadableBillDate) {
    ctx().record.CalendarMode = 1;
    TQenACForm w(ctx());
    w.show();
    EXPECT_EQ(w.CLS_DD->text(), R_ChinaToTWData(QDate::currentDate(), true));
    typeParty(w, "K1");
    EXPECT_EQ(w.Grid->item(rowOf(w.Grid, 0, "B"), TQenACForm::ColBilDd)->text(), "115/04/01");
    ASSERT_EQ(w.RPGrid->rowCount(), 2);
    EXPECT_EQ(w.RPGrid->item(0, 1)->text(), "115/05/02");
    prompts_.shown.clear();
    w.CLS_DD->setText("115/13/01");
    QMetaObject::invokeMethod(w.CLS_DD, "editingFinished");
    ASSERT_EQ(prompts_.shown.size(), 1);
    EXPECT_TRUE(prompts_.shown[0].contains(w.LoadFormStr(10002)) && prompts_.shown[0].contains("115/13/01"))
        << prompts_.shown[0].toStdString();
    for (int r = 0; r < 2; ++r) w.toggleReceipt(r);
    QTest::keyClick(&w, Qt::Key_F5);
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(company().count("MF_CLS"), 0);
    EXPECT_TRUE(prompts_.shown.last().contains(w.LoadFormStr(10002))) << prompts_.shown.join(" / ").toStdString();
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
    ASSERT_EQ(company().count("MF_CLS"), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_TRUE(w.shownNumber().isEmpty()) << "a new bill follows a saved new one";
    EXPECT_EQ(text(Sql("SELECT RP_ID FROM MF_CLS")), "2");
    EXPECT_EQ(itemState("2", "B"), "200.00 T T");
}


// The head's department, staff and template with their names; the print (marked printed), the
// find window, the copy; a bill in the closed period opens locked and a new bill cannot be
// dated into it.
TEST_F(WriteOffWindowTest, HeadFieldsPrintFindCopyAndCloseDate) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'Sales')"));
    company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('SM1', 'Seller')"));
    company().exec(Sql("INSERT INTO MF_VHID (BIL_ID, VOH_ID, NAME) VALUES ('CR', '01', 'Write-offs')"));
    TQenACForm w(ctx());
    w.show();
    setOptions(w, {{"AddAfterAdd", false}});
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    typeParty(w, "K1");
    EXPECT_EQ(w.CusName->text(), "Customer one");
    type(w.DEP, "D9");
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), w.DEP) << "a department that does not exist keeps the focus";
    type(w.DEP, "D1");
    EXPECT_EQ(w.DepName->text(), "Sales");
    type(w.USR_NO, "SM1");
    EXPECT_EQ(w.SalName->text(), "Seller");
    w.VOH_ID->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.VOH_ID->text(), "01") << "the first template of the kind";
    EXPECT_EQ(w.VohName->text(), "Write-offs");
    for (int r = 0; r < 2; ++r) w.toggleReceipt(r);
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.Amtn_ClsTotal->text(), "400.00") << "without offsets the receivable takes it all";
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    const QString no = w.shownNumber();
    ASSERT_FALSE(no.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT DEP FROM MF_CLS")) + " " + text(Sql("SELECT USR_NO FROM MF_CLS")), "D1 SM1");
    EXPECT_EQ(text(Sql("SELECT COALESCE(VOH_ID, '-') FROM MF_CLS")), "-") << "no advance chosen: no template";

    // F7: the bill's number, customer and amounts; printed, it is marked.
    EXPECT_TRUE(w.PrintBtn->isEnabled());
    onModal([](QWidget* m) {
        if (auto* p = qobject_cast<QPrintPreviewDialog*>(m)) p->accept();
    });
    QTest::mouseClick(w.PrintBtn, Qt::LeftButton);
    EXPECT_EQ(text(Sql("SELECT PRT_SW FROM MF_CLS")), "Y");
    const QString page = w.MPrintWindow1->pageText(0);
    for (const QString& t : {no, QString("Customer one"), QString("Sales"), QString("400.00"), QString("600.00")})
        EXPECT_TRUE(page.contains(t)) << t.toStdString() << "\n" << page.toStdString();

    // The copy: a new bill of the same customer and head.
    QTest::mouseClick(w.CopyBtn, Qt::LeftButton);
    EXPECT_TRUE(w.shownNumber().isEmpty());
    EXPECT_EQ(w.CUS_NO->text(), "K1");
    EXPECT_EQ(w.DEP->text(), "D1");
    EXPECT_TRUE(w.VOH_ID->text().isEmpty());
    EXPECT_NE(w.CLS_NO->text(), no);

    // F3 lists the bills and shows the one chosen.
    int listed = -1;
    onModal([&](QWidget* m) {
        auto* f = qobject_cast<MFindWindow*>(m);
        ASSERT_NE(f, nullptr);
        auto* view = f->findChild<QTableView*>();
        listed = view->model()->rowCount();
        view->setCurrentIndex(view->model()->index(0, 0));
        for (QPushButton* b : f->findChildren<QPushButton*>())
            if (b->text() == LoadFormResourceStr(ctx(), "HOST", 19)) QTest::mouseClick(b, Qt::LeftButton);
    });
    QTest::mouseClick(w.FindBtn, Qt::LeftButton);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(w.shownNumber(), no);

    // Closed up to today: the stored bill is locked, a new one starts the day after.
    ctx().record.CloseDate = QDate::currentDate();
    ASSERT_TRUE(w.showBill(no));
    EXPECT_TRUE(w.locked());
    EXPECT_FALSE(w.SaveBtn->isEnabled());
    EXPECT_FALSE(w.DeleteBtn->isEnabled());
    EXPECT_TRUE(w.PrintBtn->isEnabled());
    QTest::mouseClick(w.AddBtn, Qt::LeftButton);
    EXPECT_EQ(w.CLS_DD->date(), QDate::currentDate().addDays(1));
    prompts_.shown.clear();
    w.CLS_DD->setFocus();
    w.CLS_DD->setDate(QDate::currentDate());
    QMetaObject::invokeMethod(w.CLS_DD, "editingFinished");
    EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "QENAA", 10810)});
}

// A customer in dollars with the foreign display: the head takes his currency, the lists his
// dollar lines, the write-off is in dollars; the currency button changes the currency.
TEST_F(WriteOffWindowTest, CurrencyAndForeignDisplay) {
    company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES ('USD', ?, 'Dollar', 7, 7, 7)",
                       {QDate(2025, 12, 1)}));
    company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUR, ID2_TAX) VALUES ('K3', '1', 'Abroad', 'Abr', 'USD', 'T')"));
    addItem("1", "U1", "K3", "700", "USD", "100");
    company().exec(Sql("UPDATE MF_ARP SET EXC_RTO = 7 WHERE ARP_NO = 'U1'"));
    company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CUR_ID, EXC_RTO, AMT_BC, AMTN_BC, ISMULTCUS, "
                       "CHK_MAN, IRP_ID, CLS_ID) VALUES ('1', 'R2', 1, ?, 'K3', 'USD', 7, 100, 700, 'T', 'BOSS', 'F', 'F')",
                       {QDate(2026, 5, 2)}));
    TQenACForm w(ctx());
    w.show();
    typeParty(w, "K3");
    EXPECT_TRUE(w.Cur_IDText->text().startsWith("USD: 7")) << w.Cur_IDText->text().toStdString();
    EXPECT_TRUE(w.foreignDisplay());
    ASSERT_EQ(w.RPGrid->rowCount(), 1);
    w.toggleReceipt(0);
    EXPECT_EQ(w.RcvTotal->text(), "100.00");
    QTest::keyClick(&w, Qt::Key_F5);
    EXPECT_EQ(w.Grid->item(rowOf(w.Grid, 0, "U1"), TQenACForm::ColAmtCls)->text(), "100.00");
    EXPECT_EQ(w.Grid->item(rowOf(w.Grid, 0, "U1"), TQenACForm::ColCls)->text(), "700.00") << "the hidden local twin";
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(company().count("MF_CLS"), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_EQ(text(Sql("SELECT CUR_ID FROM MF_CLS")), "USD");
    EXPECT_EQ(amount(Sql("SELECT AMTN_CLS FROM TF_CLS")), D("700"));
    EXPECT_EQ(amount(Sql("SELECT AMT_RCV FROM MF_ARP WHERE ARP_NO = 'U1'")), D("100"));
    EXPECT_EQ(closeId("1", "U1"), "T");

    // K1 has no currency; the button gives the bill dollars, and his lines have none.
    typeParty(w, "K1");
    EXPECT_TRUE(w.Cur_IDText->text().isEmpty());
    ASSERT_EQ(w.RPGrid->rowCount(), 2);
    onModal([](QWidget* m) {
        auto* f = qobject_cast<TInvCURIDForm*>(m);
        ASSERT_NE(f, nullptr);
        type(f->CUR_IDEdit, "USD");
        QTest::mouseClick(f->F8Btn, Qt::LeftButton);
    });
    QTest::mouseClick(w.Cur_IDBtn, Qt::LeftButton);
    EXPECT_TRUE(w.Cur_IDText->text().startsWith("USD")) << w.Cur_IDText->text().toStdString();
    EXPECT_EQ(w.RPGrid->rowCount(), 0);
}

// Items typed by number (an "AP" number is a payable offset), the filter dialog, the colours.
TEST_F(WriteOffWindowTest, TypedItemsFilterAndColours) {
    addItem("2", "AP1", "K1", "50");
    TQenACForm w(ctx());
    w.show();
    setOptions(w, {{"ListAmtn_RP", false}});
    typeParty(w, "K1");
    ASSERT_EQ(w.Grid->rowCount(), 2) << "the receivable A and the line to type in";
    const auto typeItem = [&](const char* no) {
        const int row = w.Grid->rowCount() - 1;
        w.Grid->item(row, TQenACForm::ColArpNo)->setText(no);
        QCoreApplication::processEvents();
    };
    typeItem("AP1");
    ASSERT_EQ(w.Grid->rowCount(), 3);
    const int ap = rowOf(w.Grid, 0, "AP1");
    ASSERT_GE(ap, 0);
    EXPECT_EQ(w.Grid->item(ap, TQenACForm::ColAmtn)->text(), "-50.00");
    EXPECT_EQ(w.Grid->item(ap, TQenACForm::ColAmtn)->foreground().color(), QColor(Qt::blue)) << "an offset below zero";
    const int a = rowOf(w.Grid, 0, "A");
    EXPECT_EQ(w.Grid->item(a, TQenACForm::ColBilDd)->background().color(), QColor(255, 255, 207));
    EXPECT_EQ(w.Grid->item(a, TQenACForm::ColAmtn)->foreground().color(), QColor(0, 128, 128));
    for (const char* refused : {"A", "B", "ZZ"}) {
        typeItem(refused);
        EXPECT_EQ(w.Grid->rowCount(), 3) << refused << ": already on the bill, or no open receivable of K1";
        EXPECT_EQ(w.Grid->item(2, TQenACForm::ColArpNo)->text(), refused) << "the number stays in its cell";
    }
    // A receivable open below zero is drawn red.
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 700, ISMULTCUS = 'T' WHERE ARP_NO = 'A'"));
    typeParty(w, "K2");
    typeParty(w, "K1");
    EXPECT_EQ(w.Grid->item(rowOf(w.Grid, 0, "A"), TQenACForm::ColUncls)->foreground().color(), QColor(Qt::red));

    // Without the other side's items, writing off beyond what is open asks first; No saves nothing.
    const int ra = rowOf(w.Grid, 0, "A");
    w.toggleReceipt(0);
    w.Grid->item(ra, TQenACForm::ColCls)->setText("250");
    prompts_.shown.clear();
    prompts_.answers = {mrNo};
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "QENAA", 19006)});
    EXPECT_EQ(company().count("MF_CLS"), 0);
    w.toggleReceipt(0);

    // F10: the filter dialog's items take the grid's place.
    company().exec(Sql("UPDATE MF_ARP SET AMTN_RCV = 0 WHERE ARP_NO = 'A'"));
    onModal([](QWidget* m) {
        auto* d = qobject_cast<TQenAA4Form*>(m);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Cus_NoEdit->text(), "K1");
        d->confirm();
    });
    QTest::keyClick(&w, Qt::Key_F10);
    ASSERT_NE(w.filterDialog(), nullptr);
    EXPECT_EQ(w.Grid->rowCount(), 2);
    EXPECT_GE(rowOf(w.Grid, 0, "A"), 0);
}

// Lines stored without a bill date get their item's, once per company.
TEST_F(WriteOffWindowTest, LineDatesRepairedOnce) {
    const auto addLine = [&](int itm) {
        company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, ARP_ID, ARP_OPN_ID, ARP_NO, CUS_NO, AMTN_CLS) "
                           "VALUES ('1', 'OLD', ?, '1', '2', 'A', 'K1', 10)",
                           {itm}));
    };
    addLine(1);
    { TQenACForm w(ctx()); }
    EXPECT_EQ(text(Sql("SELECT COUNT(*) FROM TF_CLS WHERE BIL_DD IS NOT NULL")), "1");
    addLine(2);
    { TQenBCForm w(ctx()); }
    EXPECT_EQ(text(Sql("SELECT COUNT(*) FROM TF_CLS WHERE BIL_DD IS NULL")), "1") << "the repair ran once";
}


// With subordinates their items come in, with their customer shown; F9 on the item column picks
// open receivables; double clicks open a receipt's slip and an item's source bill.
TEST_F(WriteOffWindowTest, SubordinatesPickedItemsAndSourceBills) {
    company().exec(Sql("INSERT INTO CUST_CHK (CUST_UP, CUST_DW) VALUES ('K1', 'K2')"));
    addItem("1", "A2", "K2", "80");
    company().exec(Sql("UPDATE MF_ARP SET OPN_ID = '1' WHERE ARP_NO = 'A2'"));
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES ('DR', 'QENDR'), ('ER', 'QENER'), ('E1', 'QENE1'), "
                                        "('MK', 'QENMK')"));
    QStringList opened;
    host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
    TQenACForm w(ctx());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    typeParty(w, "K1");
    EXPECT_EQ(rowOf(w.Grid, 0, "A2"), -1);
    EXPECT_TRUE(w.Grid->isColumnHidden(TQenACForm::ColCus));
    QTest::mouseClick(w.INCLUDESON, Qt::LeftButton);
    const int a2 = rowOf(w.Grid, 0, "A2");
    ASSERT_GE(a2, 0) << "the subordinate's item";
    EXPECT_FALSE(w.Grid->isColumnHidden(TQenACForm::ColCus));
    EXPECT_EQ(w.Grid->item(a2, TQenACForm::ColCus)->text(), "K2");

    // F9: the own side's open items; the one picked joins the bill.
    addItem("1", "A3", "K1", "10");
    addItem("1", "X1", "K9", "10");
    QStringList offered;
    onModal([&](QWidget* m) {
        auto* q = qobject_cast<MQueryWindow*>(m);
        ASSERT_NE(q, nullptr);
        DataSet& rows = q->rows();
        for (int i = 0; i < rows.recordCount(); ++i) offered << rows.rowValue(i, 0).toString().trimmed();
        q->findChild<QLineEdit*>()->setText("A3");
        for (QPushButton* b : q->findChildren<QPushButton*>())
            if (b->text() == LoadFormResourceStr(ctx(), "HOST", 19)) b->click();
    });
    w.Grid->setFocus();
    w.Grid->setCurrentCell(w.Grid->rowCount() - 1, TQenACForm::ColArpNo);
    QTest::keyClick(w.Grid, Qt::Key_F9);
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"A", "A2", "A3"})) << "no payable, no other customer's item";
    EXPECT_GE(rowOf(w.Grid, 0, "A3"), 0);

    const auto doubleClick = [](QTableWidget* g, int row, int col) {
        ASSERT_GE(row, 0);
        g->scrollToItem(g->item(row, col));
        const QPoint at = g->visualItemRect(g->item(row, col)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(w.RPGrid, 0, 2);
    doubleClick(w.Grid, rowOf(w.Grid, 0, "A"), TQenACForm::ColArpNo);
    doubleClick(w.Grid, rowOf(w.Grid, 0, "A2"), TQenACForm::ColArpNo);
    EXPECT_EQ(opened, (QStringList{"QENDR:R1", "QENER:E001", "QENE1:E001"}));
    opened.clear();

    // A stored bill with a voucher shows its button, which opens the voucher.
    EXPECT_FALSE(w.Voh_NoBtn->isVisible());
    setOptions(w, {{"AddAfterAdd", false}});
    for (int r = 0; r < 2; ++r) w.toggleReceipt(r);
    QTest::keyClick(&w, Qt::Key_F5);
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_FALSE(w.shownNumber().isEmpty()) << prompts_.shown.join(" / ").toStdString();
    company().exec(Sql("UPDATE MF_CLS SET VOH_NO = 'V001'"));
    ASSERT_TRUE(w.showBill(w.shownNumber()));
    EXPECT_TRUE(w.Voh_NoBtn->isVisible());
    QTest::mouseClick(w.Voh_NoBtn, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"QENMK:V001"});
    host().RunDLL1 = nullptr;
}


// The totals show only to users with the amount right of the window's program.
TEST_F(WriteOffWindowTest, TotalsFollowTheAmountRight) {
    const QVariant comp = ctx().record.CompNo, usr = ctx().record.UserName;
    Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'F')", {comp, usr}));
    Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD1 (COMPNO, USR, PGM, DSP, R_AMT) VALUES (?, ?, 'UAC', 'T', 'F'), "
                                        "(?, ?, 'UBC', 'T', 'T')",
                                        {comp, usr, comp, usr}));
    TQenACForm receivables(ctx());
    receivables.show();
    for (QLabel* l : {receivables.RcvTotal, receivables.AmtnTotal, receivables.Amtn_ClsTotal, receivables.AMTN_UNCLSTotal}) {
        EXPECT_FALSE(l->isVisible()) << l->objectName().toStdString();
        auto* caption = receivables.findChild<QLabel*>(l->objectName() + "Caption");
        ASSERT_NE(caption, nullptr) << l->objectName().toStdString();
        EXPECT_FALSE(caption->isVisible()) << "its caption is hidden with it";
    }
    TQenBCForm payables(ctx());
    payables.show();
    EXPECT_TRUE(payables.Amtn_ClsTotal->isVisible()) << "the payables window asks its own program";
    EXPECT_TRUE(payables.findChild<QLabel*>("Amtn_ClsTotalCaption")->isVisible());
}

// Amounts show whole on one line in their format, each total has its caption, and after a save
// the new bill starts without the previous customer's name.
TEST_F(WriteOffWindowTest, AmountsFitTheirColumnsAndTheNextBillStartsEmpty) {
    addItem("1", "C", "K1", "8882.07");
    addItem("1", "D", "K1", "123456789.25");
    TQenACForm w(ctx());
    w.show();
    typeParty(w, "K1");
    ASSERT_FALSE(w.CusName->text().isEmpty());
    const struct {
        const char* arpNo;
        const char* shown;
    } amounts[] = {{"C", "8,882.07"}, {"D", "123,456,789.25"}};
    EXPECT_FALSE(w.Grid->wordWrap());
    for (const auto& a : amounts) {
        const int row = rowOf(w.Grid, 0, a.arpNo);
        ASSERT_GE(row, 0) << a.arpNo;
        const int col = TQenACForm::ColAmtn;
        EXPECT_EQ(w.Grid->item(row, col)->text(), a.shown);
        EXPECT_GT(w.Grid->columnWidth(col), w.Grid->fontMetrics().horizontalAdvance(a.shown) + 6) << a.shown;
    }
    const QString date = w.Grid->item(rowOf(w.Grid, 0, "C"), TQenACForm::ColBilDd)->text();
    EXPECT_GT(w.Grid->columnWidth(TQenACForm::ColBilDd), w.Grid->fontMetrics().horizontalAdvance(date) + 6) << "a date whole";
    const struct {
        QLabel* total;
        int caption;
    } totals[] = {{w.RcvTotal, 12026}, {w.AmtnTotal, 12023}, {w.Amtn_ClsTotal, 12024}, {w.AMTN_UNCLSTotal, 12025}};
    for (const auto& t : totals) {
        auto* caption = w.findChild<QLabel*>(t.total->objectName() + "Caption");
        ASSERT_NE(caption, nullptr) << t.total->objectName().toStdString();
        EXPECT_EQ(caption->text(), w.LoadFormStr(t.caption));
        EXPECT_EQ(caption->isVisible(), t.total->isVisible()) << "shown with its total";
    }
    EXPECT_EQ(w.AmtnTotal->text(), "123,466,071.32");

    // The two receipt lines written off against A and C; a new bill follows the save.
    for (int r = 0; r < 2; ++r) w.toggleReceipt(r);
    w.Grid->item(rowOf(w.Grid, 0, "A"), 4)->setText("400");
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(company().count("MF_CLS"), 1) << prompts_.shown.join(" / ").toStdString();
    EXPECT_TRUE(w.shownNumber().isEmpty());
    EXPECT_EQ(w.CUS_NO->text(), "");
    EXPECT_EQ(w.CusName->text(), "") << "the previous customer's name";
    for (QLineEdit* name : {w.DepName, w.SalName, w.VohName}) EXPECT_EQ(name->text(), "") << name->objectName().toStdString();
}


// Opened with a bill number or a voucher program's hand-over, the window shows that bill or
// starts a new one; a number that is no bill is told and changes nothing.
TEST_F(WriteOffWindowTest, OpenedWithAParameter) {
    TQenACForm w(ctx());
    w.show();
    setOptions(w, {{"AddAfterAdd", false}});
    typeParty(w, "K1");
    for (int r = 0; r < 2; ++r) w.toggleReceipt(r);
    QTest::keyClick(&w, Qt::Key_F5);
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    const QString no = w.shownNumber();
    ASSERT_FALSE(no.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    QTest::mouseClick(w.AddBtn, Qt::LeftButton);
    const int me = WindowRegistry::handleOf(&w);
    const auto send = [&](const QString& param) {
        prompts_.shown.clear();
        WindowRegistry::send(me, WM_OPENWITHPARAM, param);
        QCoreApplication::processEvents();
    };
    send(no);
    EXPECT_EQ(w.shownNumber(), no);
    EXPECT_EQ(w.CUS_NO->text(), "K1");
    send("NONE");
    EXPECT_EQ(prompts_.shown.size(), 1) << "no such bill is told";
    EXPECT_EQ(w.shownNumber(), no);
    send(QString("FROMMK;%1;NULL;").arg(me));
    EXPECT_TRUE(w.shownNumber().isEmpty()) << "a new bill";
    send(QString("FROMMK;%1;%2;").arg(me).arg(no));
    EXPECT_EQ(w.shownNumber(), no);
}


// A typed number: one of a stored bill the user may see shows that bill; another user's under
// the own-bills visibility stays typed and is refused at the save (10208); a free one is saved.
TEST_F(WriteOffWindowTest, TypedBillNumbers) {
    TQenACForm w(ctx());
    w.show();
    setOptions(w, {{"AddAfterAdd", false}});
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const auto chooseAll = [&] {
        typeParty(w, "K1");
        for (int r = 0; r < w.RPGrid->rowCount(); ++r) w.toggleReceipt(r);
        QTest::keyClick(&w, Qt::Key_F5);
    };
    // Numbers of the series may be typed.
    company().exec(Sql("UPDATE BILN SET XG_ID = 'Y' WHERE BIL_ID = 'CR'"));
    QTest::mouseClick(w.AddBtn, Qt::LeftButton);
    chooseAll();
    type(w.CLS_NO, "CRX1");
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(w.shownNumber(), "CRX1") << prompts_.shown.join(" / ").toStdString();
    EXPECT_TRUE(w.CLS_NO->isReadOnly()) << "a stored bill keeps its number";
    QTest::mouseClick(w.AddBtn, Qt::LeftButton);
    EXPECT_FALSE(w.CLS_NO->isReadOnly());
    type(w.CLS_NO, "CRX1");
    EXPECT_EQ(w.shownNumber(), "CRX1") << "the stored bill is shown";

    company().exec(Sql("UPDATE MF_CLS SET USR = 'OTHER'"));
    w.MFindWindow1.tag = 2;
    QTest::mouseClick(w.AddBtn, Qt::LeftButton);
    prompts_.shown.clear();
    type(w.CLS_NO, "CRX1");
    EXPECT_TRUE(w.shownNumber().isEmpty());
    EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "COMMON", 18002)});
    company().exec(Sql("UPDATE TF_QEN SET CLS_ID = 'F', CLS_NO = NULL"));
    chooseAll();
    prompts_.shown.clear();
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "INVAD", 10208)});
    EXPECT_EQ(company().count("MF_CLS"), 1);
}

// The other-information button: maker and approver of a stored bill, its picture approved or
// not, a copy unapproved; hidden where the company hides the extra controls.
TEST_F(WriteOffWindowTest, OtherInfoButtonShowsTheApproval) {
    TQenACForm w(ctx());
    w.show();
    EXPECT_EQ(w.Chk_ManBtn->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_FALSE(w.Chk_ManBtn->isEnabled()) << "nothing stored yet";
    EXPECT_TRUE(w.Chk_ManBtn->text().endsWith(QStringLiteral("✗")));
    setOptions(w, {{"AddAfterAdd", false}});
    typeParty(w, "K1");
    w.toggleReceipt(0);
    w.Grid->item(rowOf(w.Grid, 0, "A"), TQenACForm::ColCls)->setText("250");
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_FALSE(w.shownNumber().isEmpty()) << prompts_.shown.join(" / ").toStdString();
    ASSERT_TRUE(w.Chk_ManBtn->isEnabled());
    EXPECT_TRUE(w.Chk_ManBtn->text().endsWith(QStringLiteral("✓"))) << "approved at the save without a flow";
    QString maker, approver;
    onModal([&](QWidget* m) {
        auto* f = qobject_cast<TChk_ManForm*>(m);
        ASSERT_NE(f, nullptr);
        maker = f->Usr_Lbl->text();
        approver = f->Chk_ManBtn->text();
    });
    QTest::mouseClick(w.Chk_ManBtn, Qt::LeftButton);
    EXPECT_EQ(maker, ctx().record.UserName);
    EXPECT_EQ(approver, text(Sql("SELECT CHK_MAN FROM MF_CLS")));
    EXPECT_FALSE(approver.isEmpty());
    // Dated on or before the close date, the bill only warns.
    ctx().record.CloseDate = w.CLS_DD->date();
    prompts_.shown.clear();
    bool opened = false;
    onModal([&](QWidget* m) { opened = m != nullptr; });
    QTest::mouseClick(w.Chk_ManBtn, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(prompts_.shown.size(), 1);
    ctx().record.CloseDate = QDate();
    QTest::mouseClick(w.CopyBtn, Qt::LeftButton);
    EXPECT_TRUE(w.shownNumber().isEmpty());
    EXPECT_TRUE(w.Chk_ManBtn->text().endsWith(QStringLiteral("✗"))) << "a copy is not approved";

    ctx().record.ShowExtras = false;
    TQenACForm hidden(ctx());
    hidden.show();
    EXPECT_FALSE(hidden.Chk_ManBtn->isVisible());
    ctx().record.ShowExtras = true;
}

// The hidden columns shown through the header's column choice, the customer's name over its
// code, what unapproved write-offs hold on an item, and Ctrl+C swallowed in the grid.
TEST_F(WriteOffWindowTest, HiddenColumnsTheirChoiceAndTheCustomerHint) {
    company().exec(Sql("UPDATE MF_ARP SET INV_NO = 'INV9', PAY_DD = ?, BAT_NO = 'B7' WHERE ARP_NO = 'A'", {QDate(2026, 6, 30)}));
    addApprovalFlow(ctx().record.UserName, "CR");
    TQenACForm w(ctx());
    w.show();
    setOptions(w, {{"AddAfterAdd", true}});
    typeParty(w, "K1");
    const int a = rowOf(w.Grid, 0, "A");
    ASSERT_GE(a, 0);
    for (int col = TQenACForm::ColCus; col < TQenACForm::ColCount; ++col) EXPECT_TRUE(w.Grid->isColumnHidden(col)) << col;
    ASSERT_EQ(w.ColumnMenu->actions().size(), TQenACForm::ColCount - TQenACForm::ColCus);
    const auto choose = [&](int col) {
        for (QAction* act : w.ColumnMenu->actions())
            if (act->data().toInt() == col) act->trigger();
    };
    const struct {
        int col;
        const char* text;
    } shown[] = {{TQenACForm::ColInvNo, "INV9"}, {TQenACForm::ColPayDd, "2026/06/30"}, {TQenACForm::ColBatNo, "B7"},
                 {TQenACForm::ColBilNo, "E001"},  {TQenACForm::ColAmt, ""},             {TQenACForm::ColCus, "K1"}};
    for (const auto& s : shown) {
        choose(s.col);
        EXPECT_FALSE(w.Grid->isColumnHidden(s.col)) << s.col;
        EXPECT_EQ(w.Grid->item(a, s.col)->text(), s.text) << s.col;
    }
    EXPECT_EQ(w.Grid->item(a, TQenACForm::ColCus)->toolTip(), text(Sql("SELECT NAME FROM CUST WHERE CUS_NO = 'K1'")));
    choose(TQenACForm::ColInvNo);
    EXPECT_TRUE(w.Grid->isColumnHidden(TQenACForm::ColInvNo)) << "chosen again, hidden again";

    // Under the flow a bill waiting for approval holds 250 on A: a new bill shows it.
    company().exec(Sql("INSERT INTO MF_CLS (RP_ID, CLS_NO, CLS_DD, CUS_NO) VALUES ('1', 'W1', ?, 'K1')", {QDate(2026, 5, 10)}));
    company().exec(Sql("INSERT INTO TF_CLS (RP_ID, CLS_NO, ITM, CUS_NO, ARP_ID, ARP_OPN_ID, ARP_NO, AMTN_CLS) "
                       "VALUES ('1', 'W1', 1, 'K1', '1', '2', 'A', 250)"));
    typeParty(w, "K2");
    typeParty(w, "K1");
    const int again = rowOf(w.Grid, 0, "A");
    ASSERT_GE(again, 0);
    EXPECT_EQ(w.Grid->item(again, TQenACForm::ColUnsh)->text(), "250.00");

    QGuiApplication::clipboard()->setText("before");
    w.Grid->setFocus();
    w.Grid->setCurrentCell(again, TQenACForm::ColArpNo);
    QTest::keyClick(w.Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

// A change of the options on a new bill rebuilds the grid through the filter when the grid came
// from it (its conditions kept, unshown); after a cancelled filter the standard way.
TEST_F(WriteOffWindowTest, OptionsRebuildThroughTheFilter) {
    TQenACForm w(ctx());
    w.show();
    typeParty(w, "K1");
    ASSERT_EQ(w.Grid->rowCount(), 3);
    onModal([](QWidget* m) {
        auto* d = qobject_cast<TQenAA4Form*>(m);
        ASSERT_NE(d, nullptr);
        d->Chk5->setChecked(true);
        d->B_DD->setDate(QDate(2026, 3, 1));
        d->E_DD->setDate(QDate(2026, 3, 31));
        d->confirm();
    });
    QTest::keyClick(&w, Qt::Key_F10);
    ASSERT_TRUE(w.filterShaped());
    ASSERT_EQ(w.Grid->rowCount(), 2) << "A of March and the line to type in";
    setOptions(w, {{"IsBackAmtn", true}});
    EXPECT_TRUE(w.filterShaped());
    EXPECT_EQ(w.Grid->rowCount(), 2) << "rebuilt through the filter";
    EXPECT_GE(rowOf(w.Grid, 0, "A"), 0);

    onModal([](QWidget* m) {
        auto* d = qobject_cast<QDialog*>(m);
        ASSERT_NE(d, nullptr);
        d->reject();
    });
    QTest::keyClick(&w, Qt::Key_F10);
    EXPECT_FALSE(w.filterShaped());
    setOptions(w, {{"IsBackAmtn", false}});
    EXPECT_EQ(w.Grid->rowCount(), 3) << "the standard rebuild: A, B and the line to type in";
}

// The grid's columns in their laid-out order; the foreign display puts the item-currency amounts
// in the place of the local ones and takes the entry there; the user's added columns and widths
// come back when the window opens again.
TEST_F(WriteOffWindowTest, ColumnOrderForeignDisplayAndRememberedChoice) {
    company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO, EXC_RTO_I, EXC_RTO_O) VALUES ('USD', ?, 'Dollar', 7, 7, 7)",
                       {QDate(2025, 12, 1)}));
    company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUR, ID2_TAX) VALUES ('K3', '1', 'Abroad', 'Abr', 'USD', 'T')"));
    addItem("1", "U1", "K3", "700", "USD", "100");
    company().exec(Sql("UPDATE MF_ARP SET EXC_RTO = 7, AMTN_RCV = 70, AMT_RCV = 10, ISMULTCUS = 'T' WHERE ARP_NO = 'U1'"));
    const QStringList local{"ARP_NO", "BIL_DD", "AMTN", "AMTN_OTHERCLS", "AMTN_UNCLS", "REM", "AMTN_CLS"},
        foreign{"ARP_NO", "BIL_DD", "AMT", "AMT_OTHERCLS", "AMT_UNCLS", "REM", "AMT_CLS"};
    const auto menuFields = [](TQenACForm& w) {
        QStringList out;
        for (QAction* a : w.ColumnMenu->actions()) out << TQenACForm::columnField(a->data().toInt());
        return out;
    };
    {
        TQenACForm w(ctx());
        w.show();
        EXPECT_EQ(shownFields(w.Grid), local);
        EXPECT_EQ(menuFields(w), QStringList({"CUS_NO", "AMT_CLS", "BILNO", "INV_NO", "PAY_DD", "BAT_NO", "AMT", "AMT_OTHERCLS",
                                              "AMT_UNCLS", "AMTN_UNSH"}));
        typeParty(w, "K3");
        ASSERT_TRUE(w.foreignDisplay());
        EXPECT_EQ(shownFields(w.Grid), foreign);
        EXPECT_TRUE(menuFields(w).contains("AMTN_CLS") && !menuFields(w).contains("AMT_CLS"));
        const int u = rowOf(w.Grid, TQenACForm::ColArpNo, "U1");
        ASSERT_GE(u, 0);
        EXPECT_EQ(w.Grid->item(u, TQenACForm::ColAmtOther)->text(), "10.00");
        EXPECT_EQ(w.Grid->item(u, TQenACForm::ColOther)->text(), "70.00");
        EXPECT_FALSE(w.Grid->item(u, TQenACForm::ColCls)->flags() & Qt::ItemIsEditable);
        ASSERT_TRUE(w.Grid->item(u, TQenACForm::ColAmtCls)->flags() & Qt::ItemIsEditable);
        w.Grid->item(u, TQenACForm::ColAmtCls)->setText("40");
        EXPECT_EQ(w.Grid->item(u, TQenACForm::ColAmtCls)->text(), "40.00");
        EXPECT_EQ(w.Grid->item(u, TQenACForm::ColCls)->text(), "280.00") << "at the item's rate";
        EXPECT_EQ(w.Grid->item(u, TQenACForm::ColAmtUncls)->text(), "50.00");
        EXPECT_EQ(w.Amtn_ClsTotal->text(), "40.00");

        // Back to a customer in the local currency: the local columns again, the user adds two.
        typeParty(w, "K1");
        ASSERT_FALSE(w.foreignDisplay());
        EXPECT_EQ(shownFields(w.Grid), local);
        for (QAction* a : w.ColumnMenu->actions())
            if (TQenACForm::columnField(a->data().toInt()) == "INV_NO" || TQenACForm::columnField(a->data().toInt()) == "AMT")
                a->trigger();
        w.Grid->setColumnWidth(TQenACForm::ColArpNo, 151);
        w.close();
    }
    TQenACForm again(ctx());
    again.show();
    EXPECT_EQ(shownFields(again.Grid), QStringList(local) << "INV_NO" << "AMT");
    EXPECT_EQ(again.Grid->columnWidth(TQenACForm::ColArpNo), 151);
    for (QAction* a : again.ColumnMenu->actions())
        if (TQenACForm::columnField(a->data().toInt()) == "INV_NO") a->trigger();
    TQenBCForm payables(ctx());
    EXPECT_EQ(shownFields(payables.Grid), local) << "each window keeps its own choice";
    TQenACForm third(ctx());
    EXPECT_EQ(shownFields(third.Grid), QStringList(local) << "AMT");
}

}  // namespace
}  // namespace qen::test
