// The statistics windows on a company with open items: nothing runs before the clerk asks, the
// period typed, F3 with the chart, the drill-out to the detail ledger, the condition dialog's
// department split, a view change with the area switch, the yearly window's months, and the
// spreadsheet and PDF they write.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "ReportGraphView.h"
#include "StatisticsFixture.h"
#include "ZipEntries.h"
#include "statistics/ui/QenAH.h"
#include "statistics/ui/QenBK.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

namespace {

// Drives three statistics windows as a clerk would, by setting edits, clicking buttons and sending
// events, then reads the result table, the grid and the written files. SetUp seeds one customer
// with an October and a November item, each partly collected, so a run over November has both a
// balance brought forward and movement. The host's RunDLL2 hook is replaced by a recorder, which
// lets a drill-out be checked as text without opening another program. Each test opens its window
// first, types the period, and only then presses F3, since the result table is filled by that
// click.
class StatisticsWindowTest : public StatisticsCompanyTest {
protected:
    void SetUp() override {
        StatisticsCompanyTest::SetUp();
        // Printing and exporting need the user's print right.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        customer("C1", "Pacific", "N");
        company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North area')"));
        // October leaves 80 less 30, so 50 is brought forward into November; November itself adds
        // 100 and collects 30.
        add(OpenItem{"A1", "C1", QDate(2026, 10, 10), "80", "1", "2", "", "", "", "D1"});
        add(OpenItem{"A2", "C1", QDate(2026, 11, 10), "100", "1", "2", "", "", "", "D1"});
        add(ClearingLine{2, "1", "R1", "A1", "C1", QDate(2026, 10, 10), "30"});
        add(ClearingLine{2, "1", "R2", "A2", "C1", QDate(2026, 11, 10), "30"});
        // Keeps the program name and its parameter text as one string joined by a bar, the form in
        // which the test compares them.
        host().RunDLL2 = [this](const QString& program, const QString& param) { opened_ << program + u'|' + param; };
    }
    void TearDown() override {
        // The recorder captures this fixture, so it is taken out before the fixture goes; a later
        // call would otherwise write into a destroyed list.
        host().RunDLL2 = nullptr;
        StatisticsCompanyTest::TearDown();
    }
    template <class W>
    void open(W& w) {
        w.show();
        // Several rounds let work queued by the show, and work queued by that work, run before the
        // test looks at the window.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QToolButton*>(name);
        // A failed ASSERT leaves this helper but not the calling test, so the name is printed to
        // tell which button was missing.
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // The texts of an exported or printed output.
    static QString sharedStrings(const QString& xlsx) {
        const ZipEntries zip(xlsx);
        EXPECT_TRUE(zip.ok());
        // A workbook keeps its shared cell texts in this entry, so names and headings can be
        // searched here; numeric cells are not found this way.
        return QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    }
    static QString pdfText(const QString& pdf) {
        QFile f(pdf);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(4) == "%PDF");
        QProcess p;
        // Needs the pdftotext program on the path; the dash sends the text to standard output. If
        // the program cannot start, the result is empty and the caller's search for a text fails.
        p.start("pdftotext", {pdf, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QStringList opened_;
};

}  // namespace

TEST_F(StatisticsWindowTest, RunsOnF3WithTheChartDrillsOutAndWritesSpreadsheetAndPdf) {
    ScriptedPrompter prompts;
    TQenAHForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    EXPECT_EQ(frame.mainTable().recordCount(), 0) << "nothing runs before the clerk asks";
    w.B_DD->setText("2026/11/01");
    w.E_DD->setText("2026/11/30");
    click(w, "btF3");
    ASSERT_EQ(frame.mainTable().recordCount(), 1) << frame.lastError().toStdString();
    const MMemTable& t = frame.mainTable();
    EXPECT_EQ(val(t, 0, "AMTN_NO_INT"), "50");
    EXPECT_EQ(val(t, 0, "AMTN"), "100");
    EXPECT_EQ(val(t, 0, "AMTN_RCV"), "30");
    // 50 brought forward plus 100 billed less 30 collected gives 120.
    EXPECT_EQ(val(t, 0, "AMTN_NO"), "120");
    EXPECT_EQ(w.graph().barCount(), 4);
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    EXPECT_EQ(model->fieldAt(0), "CUS_SNM");

    // A double click hands the row to the receivable ledger, with the panel flag turned.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack
    // and the flag is turned before the drill-out below.
    QApplication::sendEvent(w.MPanel2, &dbl);
    // Emitting the signal spares the test from finding the cell's position on the screen.
    emit w.grid().doubleClicked(model->index(0, 0));
    ASSERT_EQ(opened_.size(), 1);
    EXPECT_EQ(opened_[0], "QenAF|2026/11/01,2026/11/30,0,0,C1,C1,0000,1,1,0,1,0,1,RUNQenAF,");

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("statistics.xlsx"), pdf = dir.filePath("statistics.pdf");
    w.bar().exportXlsx(xlsx);
    const QString strings = sharedStrings(xlsx);
    EXPECT_TRUE(strings.contains("Pacific")) << strings.toStdString();
    w.bar().exportPdf(pdf);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Pac") && text.contains("120.00")) << text.toStdString();
    EXPECT_TRUE(text.contains(frame.heading(2))) << text.toStdString();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();

    // The category view looks its range up in the middle categories.
    company().exec(Sql("INSERT INTO INDX (IDX_NO, NAME) VALUES ('M1', 'Lamps')"));
    auto* types = w.bar().findChild<QComboBox*>("ReportType");
    // Setting the index in code does not emit activated, which Qt keeps for a choice by the user,
    // so the signal is sent by hand afterwards.
    types->setCurrentIndex(3);
    emit types->activated(3);
    QString lookup;
    // The lookup is modal and holds up the F9 event until it closes. The timer must therefore be
    // set before F9 is sent, and it fires inside the lookup's own event loop. If no lookup opens,
    // the name stays empty and the comparison below fails.
    QTimer::singleShot(0, [&lookup] {
        auto* q = qobject_cast<MQueryWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(q, nullptr) << "no lookup window";
        lookup = q->objectName();
        auto* view = q->findChild<QTableView*>();
        ASSERT_GT(view->model()->rowCount(), 0);
        const QModelIndex first = view->model()->index(0, 0);
        view->setCurrentIndex(first);
        // The double click picks the row and ends the lookup, which lets the F9 event return.
        emit view->doubleClicked(first);
    });
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(w.B_Condition, &f9);
    EXPECT_EQ(lookup, "IDX1_QWIN");
    EXPECT_EQ(w.B_Condition->text(), "M1");
    w.close();
}

TEST_F(StatisticsWindowTest, TheDialogSplitsByDepartmentAndTheAreaViewSwitchesItsPanel) {
    ScriptedPrompter prompts;
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'North')"));
    TQenBHForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    ConditionDialog dlg(frame, &w);
    dlg.build();
    auto* split = qobject_cast<QComboBox*>(dlg.widgetOf("COMBOXDEP"));
    ASSERT_NE(split, nullptr);
    split->setCurrentIndex(1);
    qobject_cast<QCheckBox*>(dlg.widgetOf("CHK_INT"))->setChecked(false);
    // The dialog is confirmed without being run modally; its widgets exist from build on, so they
    // can be set directly.
    ASSERT_TRUE(dlg.confirm());
    EXPECT_EQ(frame.savedSettings(0), "0,0000,1,0,0,1,,0,0,1,1,1,");
    EXPECT_EQ(frame.columnOrder().first(), "DEP_NAME") << "the split lays the view out at once";
    EXPECT_TRUE(frame.InVisibleFlds.isEmpty());

    // The payable side reads its own items: none here, so nothing is listed.
    w.B_DD->setText("2026/11/01");
    w.E_DD->setText("2026/11/30");
    click(w, "btF3");
    // SetUp adds items and collections of side 1 alone, which the payable window must not pick up.
    EXPECT_EQ(frame.mainTable().recordCount(), 0);

    // View 3 (area and supplier) opens on its areas; the switch shows the range, then the areas.
    auto* types = w.bar().findChild<QComboBox*>("ReportType");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(3);
    emit types->activated(3);
    EXPECT_EQ(w.report().conditions.view, 3);
    // isVisibleTo asks whether the widget would show within the window, so the answer does not
    // depend on the window being on the screen.
    EXPECT_TRUE(w.Btn->isVisibleTo(&w));
    EXPECT_TRUE(w.EditAREA->isVisibleTo(&w));
    EXPECT_FALSE(w.B_Condition->isVisibleTo(&w));
    w.Btn->click();
    EXPECT_TRUE(w.B_Condition->isVisibleTo(&w));
    EXPECT_FALSE(w.EditAREA->isVisibleTo(&w));
    w.Btn->click();
    EXPECT_TRUE(w.EditAREA->isVisibleTo(&w));
    types->setCurrentIndex(0);
    emit types->activated(0);
    EXPECT_FALSE(w.Btn->isVisibleTo(&w));
    w.close();
}

TEST_F(StatisticsWindowTest, TheYearlyWindowRunsTheTypedMonthsAndWritesItsHeadingGroups) {
    ScriptedPrompter prompts;
    add(OpenItem{"A3", "C1", QDate(2026, 4, 2), "45"});
    TQenbkForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    EXPECT_EQ(w.BYEARS->text(), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(w.BMONTHS->text(), "1");
    w.BYEARS->setText("2026");
    // The months are typed in reverse, 11 to 4; the run has to exchange them and show the new
    // order in the edits.
    w.BMONTHS->setText("11");
    w.EMONTHS->setText("4");
    click(w, "btF3");
    ASSERT_EQ(frame.mainTable().recordCount(), 1) << frame.lastError().toStdString();
    EXPECT_EQ(w.BMONTHS->text(), "4") << "the months were exchanged";
    EXPECT_EQ(w.EMONTHS->text(), "11");
    const MMemTable& t = frame.mainTable();
    EXPECT_EQ(val(t, 0, "AMTN_S4"), "45");
    EXPECT_EQ(val(t, 0, "AMTN_S10"), "80");
    EXPECT_EQ(val(t, 0, "AMTN_G11"), "30");
    // Nothing is brought forward, so the end is 45 + 80 + 100 billed less the two collections of
    // 30, which gives 165.
    EXPECT_EQ(val(t, 0, "AMTN_E"), "165");
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    // The name, the balance brought forward, billed and collected for each of the eight months 4
    // to 11, the two totals and the end balance make 21 columns.
    EXPECT_EQ(model->columnCount(), 1 + 1 + 2 * 8 + 2 + 1);

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("yearly.xlsx");
    w.bar().exportXlsx(xlsx);
    const QString strings = sharedStrings(xlsx);
    EXPECT_TRUE(strings.contains("Pacific")) << strings.toStdString();
    EXPECT_TRUE(strings.contains(w.report().text(10034))) << "the heading group of April";
    const QString pdf = dir.filePath("yearly.pdf");
    w.bar().exportPdf(pdf);
    const QString printed = pdfText(pdf);
    // The printed period shows the exchanged months, not the order in which they were typed.
    EXPECT_TRUE(printed.contains("45.00") && printed.contains("4--11")) << printed.toStdString();

    // Type 1 shows the salesman list in place of the customer range.
    auto* types = w.bar().findChild<QComboBox*>("ReportType");
    types->setCurrentIndex(1);
    emit types->activated(1);
    EXPECT_TRUE(w.Dep_Sal_No->isVisibleTo(&w));
    EXPECT_FALSE(w.BCus_No->isVisibleTo(&w));
    EXPECT_EQ(frame.columnOrder().first(), "SNAME");
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    w.close();
}
