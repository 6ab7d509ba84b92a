// The receipt and payment statistics windows driven through their widgets: the customer range
// picked in its lookup, F3, the chart of the rows, the area view's switch between its areas and
// its customers, and the spreadsheet written, read back.
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Prompt.h"
#include "ReceiptReportsFixture.h"
#include "ReportGraphView.h"
#include "ReportWindowDriving.h"
#include "ZipEntries.h"
#include "receiptreports/ui/QenAEB.h"
#include "receiptreports/ui/QenAP.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

namespace {

// Drives the statistics windows as a user would: fill in the conditions, press F3, then look at
// the result table, the chart and which input fields are visible. SetUp stores a user, two
// customers and one receipt and one payment for each of them before a test makes its window. The
// tests set no period, so the lines are dated today and the windows' own starting period has to
// contain that day.
class StatisticsWindowTest : public ReceiptReportsTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first, as the statements below already use the company it
        // provides.
        ReceiptReportsTest::SetUp();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, COMP_BOSS) VALUES (?, ?, 'The boss', 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company')"));
        customer("C001", "North");
        customer("C002", "South");
        // C002 is left without an area, so a run for area N can find C001 only.
        company().exec(Sql("UPDATE CUST SET CUS_ARE = 'N' WHERE CUS_NO = 'C001'"));
        company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'Northern')"));
        const QDate today = QDate::currentDate();
        for (const char* side : {"1", "2"}) {
            line(side, "R001", 1, today, "C001", {{"AMTN_BC", money("150")}, {"IRP_ID", "F"}});
            line(side, "R002", 1, today, "C002", {{"AMTN_BB", money("70")}, {"IRP_ID", "F"}});
        }
    }
};

}  // namespace

TEST_F(StatisticsWindowTest, TheReceiptStatisticsRunOnF3DrawTheirChartAndSwitchTheAreaPanel) {
    // Declared before the window and so destroyed after it; any prompt up to the end of the test
    // is recorded.
    ScriptedPrompter prompts;
    Tqenaebform w(ctx());
    w.show();
    // Lets the events queued by show() run before the widgets are driven.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    MMemTable& t = w.report().frame().mainTable();
    // The choice is arranged first, because F9 in the next line opens the lookup that it answers.
    PickInLookup("C002");
    PressF9(w.E_Condition);
    EXPECT_EQ(w.E_Condition->text(), "C002");
    // With both ends at C002 the range holds one customer, hence the single row of 70.
    w.B_Condition->setText("C002");
    ClickButton(w, "btF3");
    ASSERT_EQ(t.recordCount(), 1) << w.report().frame().lastError().toStdString();
    EXPECT_EQ(CellText(t, 0, "AMTN"), "70");
    EXPECT_GT(w.graph().barCount(), 0) << "the chart of the row";

    // By area and customer: the areas' list first, Btn switches to the customer range.
    ChooseReportType(w.bar(), 5);
    // ASSERT, since the lines below use Btn through its pointer.
    ASSERT_NE(w.Btn, nullptr);
    EXPECT_FALSE(w.Btn->isHidden());
    EXPECT_FALSE(w.Single_Condition->isHidden());
    EXPECT_TRUE(w.B_Condition->isHidden());
    w.Single_Condition->setText("N");
    ClickButton(w, "btF3");
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(CellText(t, 0, "CUS_NO"), "C001");
    EXPECT_EQ(CellText(t, 0, "AREA_NAME"), "Northern");
    w.Btn->click();
    EXPECT_FALSE(w.B_Condition->isHidden());
    EXPECT_TRUE(w.Single_Condition->isHidden());
    ChooseReportType(w.bar(), 0);
    EXPECT_TRUE(w.Btn->isHidden());

    // Runs again so that the sheet gets the rows by customer. The checks below look for South,
    // which is C002, and for 150, which is C001's amount, so the earlier limit to C002 must no
    // longer apply.
    ClickButton(w, "btF3");
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("statistics.xlsx");
    w.bar().exportXlsx(xlsx);
    const ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    // A workbook keeps its texts in the shared strings and its numbers in the cells, so each is
    // looked for in its own entry.
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/sharedStrings.xml")).contains("South"));
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml")).contains("<v>150</v>"));
    w.close();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
}

TEST_F(StatisticsWindowTest, ThePaymentStatisticsHaveThreeTypesAndNoAreaSwitch) {
    Tqenbebform w(ctx());
    w.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(w.Btn, nullptr);
    EXPECT_EQ(w.report().frame().ReportTypeCount, 3);
    ChooseReportType(w.bar(), 1);
    EXPECT_FALSE(w.Single_Condition->isHidden()) << "the salesmen";
    ClickButton(w, "btF3");
    // Both payments are booked for salesman SM1, and this type still gives two rows.
    EXPECT_EQ(w.report().frame().mainTable().recordCount(), 2);
    w.close();
}

TEST_F(StatisticsWindowTest, TheAdvanceStatisticsRunOnF3AndDrawTheirFourFigures) {
    // The only line with IRP_ID 'T'. The receipts from SetUp are no advances, so C002's 40 is the
    // one row expected.
    line("1", "R003", 1, QDate::currentDate(), "C002", {{"AMTN_BC", money("40")}, {"IRP_ID", "T"}});
    ScriptedPrompter prompts;
    Tqenapform w(ctx());
    w.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_FALSE(w.B_Condition->isHidden()) << "the customer range";
    ClickButton(w, "btF3");
    MMemTable& t = w.report().frame().mainTable();
    ASSERT_EQ(t.recordCount(), 1) << w.report().frame().lastError().toStdString();
    EXPECT_EQ(CellText(t, 0, "CUS_NO"), "C002");
    EXPECT_EQ(CellText(t, 0, "Amtn_No"), "40");
    EXPECT_GT(w.graph().barCount(), 0);
    ChooseReportType(w.bar(), 1);
    EXPECT_FALSE(w.Single_Condition->isHidden()) << "the salesmen";
    w.close();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
}
