// The account movement windows driven through their widgets: the detail typed, run with F3,
// switched to the account currency, its condition dialog confirmed and its spreadsheet and PDF
// read back; the summary run and double-clicked, which opens the detail through the host with a
// parameter text that makes it run exactly once with the summary's period, account and departments.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "MovementFixture.h"
#include "ReportGraphView.h"
#include "WindowMessages.h"
#include "ZipEntries.h"
#include "bank/ui/QenDE.h"

using namespace qen;
using namespace qen::test;

namespace {

// Each test opens a movement window over a few seeded documents, types a period, clicks the run
// button by its object name and compares the result in several places: the frame's tables, the
// grid's model, the exported files and, for the summary, the detail window it opens. One figure
// ties them together: C1 enters the period with 100, receives 50 and pays out 40, which leaves
// 110. The calendar mode must be set before a period is typed, and a run must come before an
// export.
class AccountMovementWindowTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        // January lies before the March to April period the tests type, so this 100 reaches C1's
        // detail as its opening row and not as a movement.
        doc("BT", "A", QDate(2026, 1, 10), "C1", true, {{"+", "100"}});
        doc("BT", "I", QDate(2026, 3, 20), "C1", true, {{"+", "50"}});
        // A transfer touches two accounts: 40 leaves C1 and arrives at B1, which gives the summary
        // its third account beside C1 and B3.
        doc("BM", "K", QDate(2026, 4, 3), "C1", true, {{"B1", "40"}});
        doc("BT", "U", QDate(2026, 3, 22), "B3", true, {{"+", "70", "10"}}, "F", "USD");
        // Comes after the last document, so that the totals cover all four.
        rebuildTotals();
    }
    // Several rounds, because handling one event can queue another; the fixed count keeps a window
    // that goes on posting events from hanging the test.
    static void settle() {
        for (int i = 0; i < 6; ++i) QApplication::processEvents();
    }
    // The dates are typed as text in the company's calendar, so the same call gives 2026/03/01 or
    // 115/03/01 depending on the mode in force at that moment.
    void typePeriod(TQenMovementForm& w, const char* account) {
        w.MDateEdit1->setText(R_ChinaToTWData(ctx(), QDate(2026, 3, 1)));
        w.MDateEdit2->setText(R_ChinaToTWData(ctx(), QDate(2026, 4, 30)));
        w.BaccEdit->setText(account);
    }
    // A failed ASSERT leaves only this helper, not the calling test, so the button's name is added
    // to the message.
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // A program that does not start, or prints nothing within 30 seconds, gives an empty text,
    // which then fails the caller's contains check.
    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

}  // namespace

TEST_F(AccountMovementWindowTest, TheDetailRunsOnF3SwitchesToTheAccountCurrencyAndWritesSpreadsheetAndPdf) {
    TQenDeForm w(ctx());
    w.show();
    settle();
    TFunctionButtons& frame = w.report().frame();
    EXPECT_EQ(frame.mainTable().recordCount(), 0) << "nothing runs before the clerk asks";
    typePeriod(w, "C1;B3");
    click(w, "btF3");
    ASSERT_FALSE(frame.incomplete()) << frame.lastError().toStdString();
    // C1: opening, deposit, transfer out, two totals; B3, without an opening row: deposit, two totals.
    EXPECT_EQ(frame.mainTable().recordCount(), 5 + 3);
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    EXPECT_EQ(model->fieldAt(0), "BACC_NAME");
    EXPECT_EQ(model->fieldAt(4), "AMTN_D");
    // The button only swaps the amount columns of the grid between local and account currency; the
    // same model is read before and after, without another run.
    w.Amt_Btn->click();
    EXPECT_EQ(model->fieldAt(4), "AMT_D");
    EXPECT_EQ(model->fieldAt(6), "AMT_DC");
    EXPECT_EQ(w.Amt_Btn->text(), LoadFormStr(ctx(), "QENDE", 10041));
    w.Amt_Btn->click();
    EXPECT_EQ(model->fieldAt(4), "AMTN_D");
    EXPECT_EQ(frame.groupHeadTable().recordCount(), 2) << "a group head per account";

    // The condition dialog's widgets: approved only, kept in the settings text.
    ConditionDialog dlg(frame, &w);
    dlg.build();
    auto* chk = qobject_cast<QComboBox*>(dlg.widgetOf("COMBOCHK"));
    ASSERT_NE(chk, nullptr);
    EXPECT_EQ(chk->count(), 3);
    chk->setCurrentIndex(1);
    ASSERT_TRUE(dlg.confirm());
    EXPECT_EQ(w.report().conditions.approval, 1);
    EXPECT_EQ(frame.savedSettings(0), "0000,1,1,1,1");
    // Runs again under the approved-only condition, so the exports below show the filtered rows;
    // C1 must still close at 110.
    click(w, "btF3");

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("movements.xlsx"), pdf = dir.filePath("movements.pdf");
    w.bar().exportXlsx(xlsx);
    const ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    // A workbook keeps its texts in the shared strings and its numbers in the sheet, hence the two
    // entries read.
    EXPECT_TRUE(strings.contains(LoadFormStr(ctx(), "QENDE", 10033)) && strings.contains("Dollar bank")) << strings.toStdString();
    const QString sheet = QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml"));
    // The angle brackets match a whole cell value, so 1100 or 110.5 would not pass.
    EXPECT_TRUE(sheet.contains(">110<")) << "C1's closing balance";
    w.bar().exportPdf(pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "%PDF");
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    EXPECT_TRUE(text.contains("Cash") && text.contains("110.00") && text.contains(LoadFormStr(ctx(), "QENDE", 13002)))
        << text.toStdString();
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    w.close();
}

// In the ROC calendar the dates of the grid, the spreadsheet and the PDF are ROC.
TEST_F(AccountMovementWindowTest, RocDatesOnTheGridTheSpreadsheetAndThePdf) {
    // Set before the window is built and the period typed; 2026 is ROC year 115 (2026 - 1911).
    ctx().record.CalendarMode = 1;
    TQenDeForm w(ctx());
    w.show();
    settle();
    typePeriod(w, "C1");
    EXPECT_EQ(w.MDateEdit1->text(), "115/03/01");
    click(w, "btF3");
    TFunctionButtons& frame = w.report().frame();
    ASSERT_FALSE(frame.incomplete()) << frame.lastError().toStdString();
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    // The column is found by field name, and its display text is collected, which is what the
    // clerk sees.
    QStringList dates;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldAt(c) == "BB_DD")
            for (int r = 0; r < model->rowCount(); ++r) dates << model->index(r, c).data().toString();
    EXPECT_TRUE(dates.contains("115/03/20")) << dates.join(' ').toStdString();

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("roc.xlsx"), pdf = dir.filePath("roc.pdf");
    w.bar().exportXlsx(xlsx);
    const ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains("115/03/20") && !strings.contains("2026/03/20")) << strings.toStdString();
    w.bar().exportPdf(pdf);
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    // The first half also guards the second: an empty text would contain no Western date either.
    EXPECT_TRUE(text.contains("115/03/20") && !text.contains("2026/03/20")) << text.toStdString();
    w.close();
}

TEST_F(AccountMovementWindowTest, ADoubleClickOnTheSummaryRunsTheDetailOnceWithItsConditions) {
    // The handler below holds references to this test's locals, so the shared host must get its
    // old handlers back before they go out of scope.
    const HostInterface saved = host();
    std::unique_ptr<TQenDeForm> detail;
    int detailRuns = 0;
    host().RunDLL2 = [&](const QString& program, const QString& param) {
        ASSERT_EQ(program, "QenDE");
        detail = std::make_unique<TQenDeForm>(ctx());
        // Connected before the window is shown and gets its parameter, so that no run goes
        // uncounted.
        QObject::connect(&detail->report().frame(), &TFunctionButtons::runFinished, [&](int) { ++detailRuns; });
        const int handle = WindowRegistry::add(detail.get());
        detail->show();
        WindowRegistry::post(handle, WM_OPENWITHPARAM, param);
    };
    TQenDgForm w(ctx());
    w.show();
    settle();
    // With the account left empty the summary covers every account that moved: C1, B1 and B3.
    typePeriod(w, "");
    click(w, "btF3");
    TFunctionButtons& frame = w.report().frame();
    ASSERT_EQ(frame.mainTable().recordCount(), 3) << frame.lastError().toStdString();
    EXPECT_EQ(w.graph().barCount(), 12);
    MMemTable& t = frame.mainTable();
    // Leaves the cursor on C1; the row double-clicked below is taken from it, so nothing in
    // between may move it.
    ASSERT_TRUE(t.locate("BACC_NO", {QString("C1")}));
    EXPECT_EQ(t.asDecimal("AMTN_DC"), D("110"));
    QTemporaryDir dir;
    w.bar().exportXlsx(dir.filePath("summary.xlsx"));
    const ZipEntries zip(dir.filePath("summary.xlsx"));
    ASSERT_TRUE(zip.ok());
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/sharedStrings.xml")).contains("Cash"));
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml")).contains(">110<")) << "C1's closing balance";
    const QModelIndex cell = w.grid().model()->index(t.recNo(), 2);
    // Emitting the signal stands for the mouse, so no cell position on screen is needed.
    emit w.grid().doubleClicked(cell);
    settle();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detailRuns, 1);
    // A second run queued by the first would only show after another round of events.
    settle();
    EXPECT_EQ(detailRuns, 1) << "once";
    const MovementConditions& c = detail->report().conditions;
    EXPECT_EQ(c.accounts, "C1");
    EXPECT_EQ(c.from, w.MDateEdit1->text().trimmed());
    EXPECT_EQ(detail->BaccEdit->text(), "C1");
    MMemTable& rows = detail->report().frame().mainTable();
    ASSERT_GT(rows.recordCount(), 0);
    // The last row carries the running balance to the end of the period: 100 + 50 - 40 = 110, the
    // same figure as the summary's row.
    rows.last();
    EXPECT_EQ(rows.asDecimal("AMTN_DC"), D("110"));
    detail->close();
    detail.reset();
    host() = saved;
    w.close();
}
