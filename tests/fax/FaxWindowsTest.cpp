// The fax remittance windows driven through their widgets: an advice typed in the entry grid and
// saved, shown as stored, changed and deleted with the bar; the detail report run on F3 with its
// drill-down to the advice, the summary with its graph, and their spreadsheet read back.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "DataSetModel.h"
#include "Edits.h"
#include "FaxFixture.h"
#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "Language.h"
#include "ReportGraphView.h"
#include "WindowMessages.h"
#include "ZipEntries.h"
#include "common/ui/CellExitGrid.h"
#include "fax/ui/QENAT.h"
#include "fax/ui/QenAR.h"

using namespace qen;
using namespace qen::test;

namespace {

class FaxWindowsTest : public FaxTest {
protected:
    // Handling one event may post others, such as layout and repaint after a show, so the queue is
    // worked through several times.
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // A missing button fails here, but ASSERT leaves only this function: the calling test goes on,
    // with the failure recorded.
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // Finds the column by its field, so the tests do not depend on the grid's column order. It
    // gives -1 for a field the grid does not show.
    static int columnOf(DataSetModel& m, const char* field) {
        for (int c = 0; c < m.columnCount(); ++c)
            if (m.fieldAt(c) == QLatin1String(field)) return c;
        return -1;
    }
};

}  // namespace

TEST_F(FaxWindowsTest, AnAdviceIsTypedSavedChangedAndDeletedThroughTheGrid) {
    const QString stored = enter("K2", "12.5");
    // Has to be written before the window is made, as the window takes the number when it opens
    // and then shows that advice.
    WriteEditHandOver("FAX_ID", stored);
    TQenARForm w(ctx());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    settle();
    DataSet& t = w.advices().table;
    DataSetModel& m = *w.MDBGrid1->dataModel();
    EXPECT_EQ(t.asString("FAX_ID").trimmed(), stored) << "opened on the handed-over advice";
    EXPECT_FALSE(TakeEditHandOver()) << "the hand-over is taken";
    EXPECT_EQ(t.state(), DataSetState::Browse) << "a stored advice is shown as stored";
    EXPECT_EQ(t.asDecimal("AMTN"), D("12.5"));

    // A new advice typed cell by cell: leaving the date numbers it, the customer brings its currency.
    QTest::mouseClick(w.AddBtn, Qt::LeftButton);
    ASSERT_EQ(t.state(), DataSetState::Insert);
    // Read after the insert, since the new row's position is what the model indexes below refer
    // to.
    const int row = t.recNo();
    const int dd = columnOf(m, "FAX_DD"), cus = columnOf(m, "CUS_NO"), amt = columnOf(m, "AMT"), idx = columnOf(m, "IDX_NO");
    // Moving the current cell matters as much as the typing: the work done on leaving a cell runs
    // only when the grid moves to another one.
    w.MDBGrid1->setCurrentIndex(m.index(row, dd));
    ASSERT_TRUE(m.setData(m.index(row, dd), QDateTime(kFaxDate, QTime(0, 0)), Qt::EditRole));
    // Going to the customer cell leaves the date cell, which is what numbers the advice.
    w.MDBGrid1->setCurrentIndex(m.index(row, cus));
    EXPECT_FALSE(t.asString("FAX_ID").trimmed().isEmpty()) << "numbered when the date is left";
    ASSERT_TRUE(m.setData(m.index(row, cus), "K3", Qt::EditRole));
    w.MDBGrid1->setCurrentIndex(m.index(row, amt));
    EXPECT_EQ(t.asString("CUR_ID").trimmed(), "USD");
    // 4 in dollars is expected as 120 in the local currency below, a rate of 30.
    ASSERT_TRUE(m.setData(m.index(row, amt), "4", Qt::EditRole));
    w.MDBGrid1->setCurrentIndex(m.index(row, idx));
    ASSERT_TRUE(m.setData(m.index(row, idx), "I2", Qt::EditRole));
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    // K2's line has an empty class, hence the double space, while K3's balance is kept under I2.
    EXPECT_EQ(advised(), (QStringList{"K2 2026/3  12.5", "K3 2026/3 I2 120"}));

    // A change of the amount through its cell, then the delete, confirmed.
    ASSERT_TRUE(t.locate("FAX_ID", {stored}));
    // The row is looked up again, because the located advice stands elsewhere than the one just
    // typed.
    const int r2 = t.recNo(), amtn = columnOf(m, "AMTN");
    w.MDBGrid1->setCurrentIndex(m.index(r2, amtn));
    ASSERT_TRUE(m.setData(m.index(r2, amtn), "20", Qt::EditRole));
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(advised(), (QStringList{"K2 2026/3  20", "K3 2026/3 I2 120"}));
    // The answer must be ready before the click, since the question is asked and answered while
    // the click is handled.
    prompts_.answers = {mrYes};
    QTest::mouseClick(w.DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(advised(), QStringList{"K3 2026/3 I2 120"});

    // An advice a receipt took over cannot be deleted.
    company().exec(Sql("UPDATE FAX_DATA SET CLS_ID = 'T'"));
    // The update went past the window, so its table has to be read again before the delete can see
    // the new state.
    t.refresh();
    t.first();
    prompts_.shown.clear();
    QTest::mouseClick(w.DeleteBtn, Qt::LeftButton);
    EXPECT_EQ(company().count("FAX_DATA"), 1);
    w.close();
}

// Follows both reports from the period fields to the result. The detail adds the drill-down and
// the spreadsheet, the summary its order and graph.
TEST_F(FaxWindowsTest, TheReportsRunOnF3OpenTheAdviceAndExport) {
    enter("K1", "100");
    enter("K3", "300", kFaxDate, "I1");
    enter("K3", "50", kFaxDate.addDays(1), "I1");
    // Ties the advice's document kind CZ to the menu name QenAR, which the drill-down is expected
    // to pass on.
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES ('CZ', 'QenAR')"));
    {
        TQENATFORM w(ctx());
        w.show();
        settle();
        TFunctionButtons& frame = w.report().frame();
        w.B_DD->setDate(QDate(2026, 3, 1));
        w.E_DD->setDate(QDate(2026, 3, 31));
        click(w, "btF3");
        MMemTable& t = frame.mainTable();
        // Pages per customer: K1's advice and its subtotal, then K3's two and theirs.
        ASSERT_EQ(t.recordCount(), 5) << frame.lastError().toStdString();
        auto* model = static_cast<DataSetModel*>(w.grid().model());
        QStringList opened;
        // Stands in for the host's opening of a window and only notes what was asked for, as menu
        // and number.
        host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
        const int column = columnOf(*model, "FAX_ID");
        ASSERT_GE(column, 0);
        // The signal is sent directly, so the test does not depend on where the row lies on the
        // screen.
        emit w.grid().doubleClicked(model->index(0, column));
        // The function refers to the local list, so it is taken out as soon as it has served, and
        // before the ASSERT below, which could leave the test with it still in place.
        host().RunDLL1 = nullptr;
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened[0].startsWith("QenAR:"));
        QTemporaryDir dir;
        const QString xlsx = dir.filePath("fax.xlsx");
        w.bar().exportXlsx(xlsx);
        // An xlsx file is a zip archive whose cell texts are usually kept in a shared strings
        // part, so a customer's name found there shows that the rows were written.
        const test::ZipEntries zip(xlsx);
        ASSERT_TRUE(zip.ok());
        EXPECT_TRUE(QString::fromUtf8(zip.read("xl/sharedStrings.xml")).contains("Customer three"));
        w.close();
    }
    TQENAUFORM w(ctx());
    w.show();
    settle();
    w.B_DD->setDate(QDate(2026, 3, 1));
    w.E_DD->setDate(QDate(2026, 3, 31));
    click(w, "btF3");
    MMemTable& t = w.report().frame().mainTable();
    // One row per customer. K3 comes first, as its 300 + 50 = 350 is more than K1's 100.
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.asString("CUS_NO").trimmed(), "K3");
    EXPECT_EQ(t.asDecimal("AMTN"), D("350"));
    EXPECT_EQ(w.report().frame().graphTable().recordCount(), 2);
    ASSERT_NE(w.graph(), nullptr);
    w.close();
}

// A period end that holds no date stops the run with a message naming the period and the text.
TEST_F(FaxWindowsTest, APeriodThatCannotBeReadIsRefusedNamingThePeriod) {
    enter("K1", "100");
    TQENATFORM w(ctx());
    w.show();
    settle();
    TFunctionButtons& frame = w.report().frame();
    w.B_DD->setDate(QDate(2026, 3, 1));
    w.E_DD->setDate(QDate(2026, 3, 31));
    // A run with a good period comes first, so a later refusal can only be due to the text put in.
    click(w, "btF3");
    ASSERT_GT(frame.mainTable().recordCount(), 0) << frame.lastError().toStdString();
    // Each end of the period is spoiled in turn while the other stays good, so both are shown to
    // be checked.
    for (QLineEdit* e : {static_cast<QLineEdit*>(w.B_DD), static_cast<QLineEdit*>(w.E_DD)}) {
        SCOPED_TRACE(e->objectName().toStdString());
        const QString before = e->text();
        // Set as text, since a QDate could not carry month 13 and day 45.
        e->setText("2026/13/45");
        prompts_.shown.clear();
        click(w, "btF3");
        // Exactly one message is expected, built from the same language resources as the window's
        // texts, so the check holds in whichever language is set.
        EXPECT_EQ(prompts_.shown, QStringList{LoadFormResourceStr(ctx(), "COMMON", 10343)
                                                  .arg(LoadFormResourceStr(ctx(), "QENAT", 10201), "2026/13/45")});
        EXPECT_EQ(e->text(), "2026/13/45") << "what was typed stays";
        // Put back so that the next pass has only its own end unreadable.
        e->setText(before);
    }
    w.close();
}
