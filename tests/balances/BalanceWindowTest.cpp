// The balances windows on a company with one sales item and its receipts: nothing runs before the
// clerk asks, F3 with the typed period, the condition dialog read back, the cut-off date that
// follows the period's end, drill-out to the bill, and the spreadsheet and PDF it writes.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "BalanceFixture.h"
#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "ReportWindowDriving.h"
#include "ZipEntries.h"
#include "balances/ui/QenAM.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

namespace {

// Adds to the company what a window needs: a record for the session's user, a menu entry for sales
// bills, one item with two receipts, and a host callback that notes the menus the window opens.
// The base SetUp has to come first, since it provides the company and the context used here.
class BalanceWindowTest : public BalanceTest {
protected:
    void SetUp() override {
        BalanceTest::SetUp();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        // Ties bill kind SA to menu InvSA; drilling out from bill SA001 is expected to open that
        // menu.
        Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME, REM_GB) VALUES ('SA', 'InvSA', 'Sales')"));
        item({.no = "A1", .bilNo = "SA001", .bilDd = QDate(2026, 3, 5), .amtn = "1370", .sal = "S1"});
        // Within March 1370 - 370 = 1000 stays open. Counting the April receipt too would leave
        // 500, so the balance tells which cut-off date was used.
        receipt("1", "RC1", "A1", QDate(2026, 3, 20), "370");
        receipt("1", "RC2", "A1", QDate(2026, 4, 20), "500");
        opened_.clear();
        // The callback captures this fixture by pointer, so TearDown must clear it before the
        // fixture goes away.
        host().RunDLL1 = [this](const QString& menu, const QString& param) { opened_ << menu + ':' + param; };
    }
    void TearDown() override {
        host().RunDLL1 = nullptr;
        BalanceTest::TearDown();
    }
    // Several rounds of event processing let events that were posted while handling earlier ones,
    // such as layout after showing, be delivered too.
    static void open(QWidget& w) {
        w.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Finds the button by object name. ASSERT returns from this helper only: when a button is
    // missing the test is marked as failed but goes on after the call.
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    QStringList opened_;
};

// Needs the pdftotext program on the path; "-" makes it write to standard output. If it cannot
// start, the text is empty and the checks on its content fail.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(BalanceWindowTest, RunsOnF3WithTheDialogsConditionsAndWritesSpreadsheetAndPdf) {
    TQenAMForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    EXPECT_EQ(frame.mainTable().recordCount(), 0) << "nothing runs before the clerk asks";
    EXPECT_EQ(frame.ReportTypeCount, 6);

    // The condition dialog: no page breaks, zero balances hidden.
    frame.openDialog();
    // Ticks in the dialog's controls are only pending. confirmDialog() carries them into the
    // report's conditions, which the two checks after it read.
    frame.dialogControl("CHKPAGE")->checked = false;
    frame.dialogControl("CHK_INT")->checked = false;
    ASSERT_TRUE(frame.confirmDialog());
    EXPECT_FALSE(w.report().conditions.pagePerGroup);
    EXPECT_FALSE(w.report().conditions.zeroBalances);

    w.B_DD->setDate(QDate(2026, 3, 1));
    w.E_DD->setDate(QDate(2026, 3, 31));
    // Nothing typed a cut-off date: setting To filled it in.
    EXPECT_EQ(w.report().conditions.cutOffText, R_ChinaToTWData(ctx(), QDate(2026, 3, 31))) << "the cut-off follows To";
    w.B_CUST->setText("C1");
    w.E_CUST->setText("C1");
    click(w, "btF3");
    // A reference to the frame's own table. It is read again after the second run below, so a run
    // must refill this table and not replace it.
    MMemTable& t = frame.mainTable();
    ASSERT_EQ(t.recordCount(), 1) << frame.lastError().toStdString();
    EXPECT_EQ(Decimal::fromVariant(t.rowValue(0, t.fieldIndex("AMTN_NO"))).toString(), "1000");
    EXPECT_EQ(t.rowValue(0, t.fieldIndex("SAL_NAME")).toString(), "Sally");

    // Moving To later does not move the cut-off date: the April receipt still does not count.
    w.E_DD->setDate(QDate(2026, 4, 30));
    click(w, "btF3");
    // RC2 of 20 April lies inside the longer period, but the cut-off is still 31 March. Had it
    // moved along, 1370 - 370 - 500 = 500 would be shown.
    EXPECT_EQ(Decimal::fromVariant(t.rowValue(0, t.fieldIndex("AMTN_NO"))).toString(), "1000");

    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    // The cell is found by column name, so the check does not depend on the column order of the
    // view.
    w.drillOut(model->index(0, model->columnOf("BIL_NO")));
    // Comparing the whole list also proves that exactly one menu was opened.
    EXPECT_EQ(opened_, QStringList{"InvSA:SA001"});

    // The directory and both exported files are deleted when this object goes out of scope.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("balances.xlsx"), pdf = dir.filePath("balances.pdf");
    w.bar().exportXlsx(xlsx);
    const ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    // An xlsx file is a zip archive in which cell texts are normally kept in a shared table, so
    // the short name and the bill number are looked for there.
    const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains("C1s") && strings.contains("SA001")) << strings.toStdString();
    w.bar().exportPdf(pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF starts with these four characters; the content itself is checked through the extracted
    // text, where amounts are printed with thousands separators.
    EXPECT_TRUE(f.read(4) == "%PDF");
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("SA001") && text.contains("1,370.00") && text.contains("1,000.00")) << text.toStdString();
}

// The window has to be open first: isVisible() is false for every child of a window that is not
// shown, which would make the negative checks pass for nothing.
TEST_F(BalanceWindowTest, TypesLayOutTheirPanels) {
    TQenAMForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    frame.selectType(1);
    EXPECT_TRUE(w.EditSALM->isVisible());
    EXPECT_FALSE(w.B_CUST->isVisible());
    frame.selectType(4);
    EXPECT_TRUE(w.B_SALM->isVisible());
    EXPECT_FALSE(w.B_CUST->isVisible());
    // Type 4 starts with the salesman range; one click swaps it for the customer range in the same
    // place.
    w.Btn->click();  // the range switch
    EXPECT_TRUE(w.B_CUST->isVisible());
    EXPECT_FALSE(w.B_SALM->isVisible());
    frame.selectType(5);
    EXPECT_TRUE(w.Btn->isVisible());

    TQenBMForm p(ctx());
    open(p);
    EXPECT_EQ(p.report().frame().ReportTypeCount, 5);
    EXPECT_EQ(p.report().formRcId(), "QENBM");
    // The payable window has no range switch, so code shared by both windows must allow for a null
    // Btn. Its type 3 shows both ranges at once instead.
    EXPECT_EQ(p.Btn, nullptr);
    p.report().frame().selectType(3);
    EXPECT_TRUE(p.B_CUST->isVisible() && p.B_SALM->isVisible());
    EXPECT_FALSE(p.B_DD->isVisible()) << "no period in the payable party + salesman views";
}

TEST_F(BalanceWindowTest, KeyColumnsSalesmanLookupsAndHeadingLines) {
    TQenAMForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    // Goes through the dialog and does not set the condition directly, so the run sees the choice
    // as a clerk would make it.
    const auto noPageBreaks = [&] {
        frame.openDialog();
        frame.dialogControl("CHKPAGE")->checked = false;
        ASSERT_TRUE(frame.confirmDialog());
    };
    const auto march = [&] {
        w.B_DD->setDate(QDate(2026, 3, 1));
        w.E_DD->setDate(QDate(2026, 3, 31));
    };

    // By customer without page breaks a run keys by customer and bill kind, the print by the
    // customer again; with page breaks the keys stay as they are.
    noPageBreaks();
    frame.setKeyColumns({"CUS_UP"});
    march();
    click(w, "btF3");
    // The run added BIL_ID to the single key set above. The export that follows takes it off
    // again.
    EXPECT_EQ(frame.keyColumns(), (QStringList{"CUS_UP", "BIL_ID"}));
    QTemporaryDir dir;
    w.bar().exportPdf(dir.filePath("keys.pdf"));
    EXPECT_EQ(frame.keyColumns(), QStringList{"CUS_UP"});
    EXPECT_TRUE(QFile::exists(dir.filePath("keys.pdf")));
    frame.openDialog();
    frame.dialogControl("CHKPAGE")->checked = true;
    ASSERT_TRUE(frame.confirmDialog());
    click(w, "btF3");
    // The keys were already CUS_UP alone before this run, so the check shows that a run with page
    // breaks adds nothing.
    EXPECT_EQ(frame.keyColumns(), QStringList{"CUS_UP"});

    // Customer + salesman: the salesman range edits look up salesmen; heading line 4 names
    // every customer, line 5 the salesman range.
    ChooseReportType(w.bar(), 3);
    noPageBreaks();
    // Type 3 opens on the customer range, and the switch brings up the salesman edits that the
    // lookups below need.
    w.Btn->click();
    ASSERT_TRUE(w.B_SALM->isVisible());
    // The key event goes straight to the edit and is handled before sendEvent returns, so neither
    // focus nor the event loop matters.
    const auto pressF9 = [](QWidget* e) {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
        QApplication::sendEvent(e, &k);
    };
    // The choice is arranged before the key press, because the lookup opens while F9 is being
    // handled.
    PickInLookup("S1");
    pressF9(w.B_SALM);
    EXPECT_EQ(w.B_SALM->text(), "S1");
    PickInLookup("S2");
    pressF9(w.E_SALM);
    EXPECT_EQ(w.E_SALM->text(), "S2");
    EXPECT_EQ(w.Salm_Win->windowTitle(), LoadFormStr(ctx(), "QENAM", 10103));
    march();
    click(w, "btF3");
    const QString all = LoadFormStr(ctx(), "QENAM", 10092);
    // No customer was entered, so the text for "all" follows the label.
    EXPECT_EQ(frame.heading(4), LoadFormStr(ctx(), "QENAM", 10001) + ":" + all);
    EXPECT_EQ(frame.heading(5), LoadFormStr(ctx(), "QENAM", 10005) + ":S1---S2");
    // The one item belongs to salesman S1, inside the range S1 to S2.
    EXPECT_EQ(frame.mainTable().recordCount(), 1);

    // The payable salesman + supplier view: the same lookups, its own party label on line 4.
    TQenBMForm p(ctx());
    open(p);
    TFunctionButtons& pf = p.report().frame();
    ChooseReportType(p.bar(), 4);
    pf.openDialog();
    pf.dialogControl("CHKPAGE")->checked = false;
    ASSERT_TRUE(pf.confirmDialog());
    PickInLookup("S2");
    // There is no switch to press first in this window, as its Btn is null.
    pressF9(p.E_SALM);
    EXPECT_EQ(p.E_SALM->text(), "S2");
    click(p, "btF3");
    EXPECT_EQ(pf.heading(4), LoadFormStr(ctx(), "QENBM", 10001) + ":" + all);
    // Only the upper end was picked, so the part before the dashes stays empty.
    EXPECT_EQ(pf.heading(5), LoadFormStr(ctx(), "QENBM", 10005) + ":---S2");
}

}  // namespace
