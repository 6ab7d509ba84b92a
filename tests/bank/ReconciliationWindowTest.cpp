// The reconciliation, funds forecast and working-capital forecast windows driven through their
// widgets: the reconciliation run with F3, ticked by double clicks, a bank item added and typed
// in the grid, switched to its statement, exported to a spreadsheet and a PDF that are read back,
// saved and loaded through its dialog; the funds forecast run, its note opened by a double click,
// its outputs read back; the working-capital forecast made from its dialog and its print read
// back page by page.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "MPrintWindow.h"
#include "MovementFixture.h"
#include "ReportGraphView.h"
#include "ZipEntries.h"
#include "bank/ui/QenDF.h"
#include "bank/ui/QenDH.h"
#include "bank/ui/QenDK.h"

using namespace qen;
using namespace qen::test;

namespace {

// Each test stores its own accounts, documents and notes through the fixture, calls rebuildTotals
// and then works a real window by setting edits, clicking buttons and writing cells of the grid's
// model. Results are read from the in-memory tables behind the window, from the grid's model, and
// from the exported files, which are unpacked or turned into text again. Within a test the order
// counts, because later steps build on rows, ticks and balances left by earlier ones. Expected
// labels come from the form resources by number, so no wording is fixed here.
class ReconciliationWindowTest : public MovementTest {
protected:
    void SetUp() override {
        MovementTest::SetUp();
        doc("BT", "A", QDate(2026, 3, 5), "B1", true, {{"+", "100"}, {"-", "30"}});
        doc("BT", "B", QDate(2026, 3, 5), "B1", false, {{"+", "20"}});
        doc("BM", "D", QDate(2026, 3, 12), "B3", true, {{"B1", "40", "6"}}, "F", "USD");
        rebuildTotals();
    }
    // Handling one event may queue others, so a single pass would not do. The fixed count keeps
    // the wait bounded where a loop until idle might not end.
    static void settle() {
        for (int i = 0; i < 6; ++i) QApplication::processEvents();
    }
    // ASSERT_NE needs a void function and returns from this helper alone: with a missing button
    // the failure is recorded and the calling test goes on to its next line.
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // The lone dash sends the text to standard output and -layout keeps table columns side by
    // side. If the program cannot be started the result is empty, so the callers' contains checks
    // fail instead of passing unnoticed.
    static QString pdfText(const QString& pdf) {
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // CHK_ID 0 is money to come in and 1 money to go out. The approver is filled in, so these
    // notes also count in a forecast limited to approved ones.
    void note(const char* no, const char* chkId, const char* sts, const QDate& end, const char* amtn) {
        company().exec(Sql("INSERT INTO MF_CHK (CHK_ID, CHK_NO, END_DD, CHK_STS, CUS_NO, BACC_NO, AMTN, CHK_MAN) "
                           "VALUES (?, ?, ?, ?, 'K1', 'B1', ?, 'BOSS')",
                           {chkId, no, at(end), sts, D(amtn).toVariant()}));
    }
    QString dh(int n) { return LoadFormStr(ctx(), "QENDH", n); }
};

}  // namespace

// The stages form one test because each takes over the last one's state: the ticks and the typed
// item make the statement, are then saved, and are what loading has to bring back.
TEST_F(ReconciliationWindowTest, TheReconciliationIsTickedSwitchedExportedSavedAndLoadedThroughItsWidgets) {
    TQenDhForm w(ctx());
    w.show();
    settle();
    w.MDateEdit1->setText(R_ChinaToTWData(ctx(), QDate(2026, 3, 1)));
    w.MDateEdit2->setText(R_ChinaToTWData(ctx(), QDate(2026, 3, 31)));
    w.BaccEdit->setText("B1");
    w.PreLessAmt->setValue(D("1000"));
    click(w, "btF3");
    // The reference is used again after the second run and after loading, so the report has to
    // refill this same table, not replace it.
    MMemTable& sheet = w.report().worksheet();
    ASSERT_EQ(sheet.recordCount(), 4) << w.report().frame().lastError().toStdString();
    // The cast is unchecked: a proxy model put between the grid and the data would make it
    // undefined behaviour.
    auto* model = static_cast<DataSetModel*>(w.PreDBGrid->model());
    ASSERT_EQ(model->fieldAt(0), "CHECK1");
    // Ticks by double click on the tick column; the other cells of a book row stay read-only.
    for (int row : {0, 2}) emit w.PreDBGrid->doubleClicked(model->index(row, 0));
    EXPECT_EQ(sheet.rowValue(0, sheet.fieldIndex("CHECK1")).toString(), "V");
    const int amtnC = model->columnOf("AMTN_C");
    EXPECT_FALSE(model->flags(model->index(1, amtnC)) & Qt::ItemIsEditable);
    // A bank item typed in the grid.
    w.MBtn3->click();
    ASSERT_EQ(sheet.recordCount(), 5);
    // The same column was read-only in row 1, so whether a cell can be edited depends on the row
    // and not just on its field.
    ASSERT_TRUE(model->flags(model->index(4, amtnC)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model->setData(model->index(4, amtnC), QString("5"), Qt::EditRole)) << model->lastError().toStdString();
    ASSERT_TRUE(model->setData(model->index(4, model->columnOf("REM")), QString("charge"), Qt::EditRole));
    emit w.PreDBGrid->doubleClicked(model->index(4, 0));
    EXPECT_TRUE(sheet.rowValue(4, sheet.fieldIndex("CHECK1")).isNull()) << "a bank item is never ticked";

    // The statement: X = 100 - 30 = 70, P = 1000; Y = -(20 + 40) open; Z = -5.
    w.MBtn0->click();
    ASSERT_TRUE(w.statementShown());
    // Saving and running belong to the worksheet view; both buttons are used again below, after
    // switching back.
    EXPECT_FALSE(w.MBtn1->isVisible());
    EXPECT_FALSE(w.report().frame().isButtonVisible(fbRun));
    MMemTable& st = w.report().statement();
    ASSERT_EQ(st.recordCount(), 5);
    st.first();
    // The first row is P + X = 1000 + 70. The last takes Y off and adds Z: 1070 + 60 - 5 = 1125.
    EXPECT_EQ(st.asDecimal("AMTN_DC"), D("1070"));
    st.last();
    EXPECT_EQ(st.asDecimal("AMTN_DC"), D("1125"));
    auto* stModel = static_cast<DataSetModel*>(w.BBDBGrid->model());
    EXPECT_EQ(stModel->fieldAt(0), "BACC_NO");
    EXPECT_EQ(stModel->fieldAt(5), "AMTN_DC");

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("reconciliation.xlsx"), pdf = dir.filePath("reconciliation.pdf");
    // Both exports are made while the statement is up, so they have to carry its labels and its
    // closing 1125.
    w.bar().exportXlsx(xlsx);
    const ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    // A spreadsheet keeps its texts in a shared table and its numbers in the sheet itself, so
    // labels and amounts are looked for in different entries. The number is stored unformatted
    // there, while the PDF shows 1,125.00.
    const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains(dh(10201)) && strings.contains(dh(10204)) && strings.contains(dh(10203))) << strings.toStdString();
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml")).contains(">1125<"));
    w.bar().exportPdf(pdf);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("1,125.00") && text.contains(dh(10202))) << text.toStdString();

    // The currency view shows the currency amounts and its own balance.
    w.MBtn0->click();
    ASSERT_FALSE(w.statementShown());
    w.Amt_Btn->click();
    EXPECT_EQ(model->fieldAt(5), "AMT_D");
    // One edit serves two balances. The currency one starts at zero and takes 2, and switching
    // back must show the 1000 typed earlier, with neither overwriting the other.
    EXPECT_EQ(w.PreLessAmt->value(), Decimal());
    w.PreLessAmt->setValue(D("2"));
    w.Amt_Btn->click();
    EXPECT_EQ(w.PreLessAmt->value(), D("1000"));
    EXPECT_EQ(w.report().conditions.balanceInCurrency, D("2"));

    // Saved through the dialog with the proposed name, loaded back after another run.
    QString proposed;
    // The click that opens the dialog does not return until the dialog is closed, so its answer is
    // queued beforehand and runs in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        TQendh1Form& dlg = w.savedDialog();
        proposed = dlg.NameEdit->text();
        dlg.OkBtn->click();
    });
    w.MBtn1->click();
    EXPECT_EQ(proposed, "B1" + w.MDateEdit1->text().trimmed());
    EXPECT_EQ(prompts_.shown.last(), dh(10071));
    click(w, "btF3");
    // The new run drops the added item, so the fifth row seen after loading can come only from
    // what was saved.
    ASSERT_EQ(sheet.recordCount(), 4);
    QTimer::singleShot(0, [&] {
        TQendh1Form& dlg = w.savedDialog();
        // With the proposed name cleared, the name to load has to come from the clicked row.
        dlg.NameEdit->clear();
        ASSERT_EQ(dlg.grid->model()->rowCount(), 1);
        emit dlg.grid->clicked(dlg.grid->model()->index(0, 0));
        dlg.OkBtn->click();
    });
    w.MBtn2->click();
    ASSERT_EQ(sheet.recordCount(), 5);
    EXPECT_EQ(sheet.rowValue(2, sheet.fieldIndex("CHECK1")).toString(), "V");
    EXPECT_EQ(sheet.rowValue(4, sheet.fieldIndex("REM")).toString(), "charge");
    EXPECT_EQ(w.PreLessAmt->value(), D("1000"));
    w.close();
}

TEST_F(ReconciliationWindowTest, TheFundsForecastRunsOpensItsNotesAndWritesSpreadsheetAndPdf) {
    // N1 comes in and N2 goes out, both within March, so B1's expected balance is 130 + 30 - 45 =
    // 115.
    note("N1", "0", "1", QDate(2026, 3, 15), "30");
    note("N2", "1", "D", QDate(2026, 3, 16), "45");
    TQenDfForm w(ctx());
    w.show();
    settle();
    w.MDateEdit1->setText(R_ChinaToTWData(ctx(), QDate(2026, 3, 1)));
    w.MDateEdit2->setText(R_ChinaToTWData(ctx(), QDate(2026, 3, 31)));
    click(w, "btF3");
    TFunctionButtons& frame = w.report().frame();
    ASSERT_FALSE(frame.incomplete()) << frame.lastError().toStdString();
    // B1: book balance 130, two notes, its total; B3: book balance -40, its total; the grand total.
    ASSERT_EQ(frame.mainTable().recordCount(), 4 + 2 + 1);
    // One bar for each account, B1 and B3, not for each of the seven rows.
    EXPECT_EQ(w.graph().barCount(), 2);
    auto* model = static_cast<DataSetModel*>(w.grid().model());
    EXPECT_EQ(model->fieldAt(0), "BACC_NAME");
    EXPECT_EQ(model->fieldAt(5), "AMTN_DC");
    // The double click needs an index in the CHK_NO column, so the column set is fixed here and
    // applied to the grid first.
    frame.defineColumns({"BACC_NAME", "BB_DD", "TYPE_NAME", "CHK_NO", "AMTN_DC"});
    w.bar().applyColumns();
    // Row 0 is B1's book balance, so row 1 is the earlier note, N1, whose CHK_ID 0 is expected to
    // open as kind R0.
    emit w.grid().doubleClicked(model->index(1, model->columnOf("CHK_NO")));
    ASSERT_TRUE(w.lastOpened.has_value());
    EXPECT_EQ(*w.lastOpened, (std::pair<QString, QString>{"R0", "N1"}));

    QTemporaryDir dir;
    w.bar().exportXlsx(dir.filePath("funds.xlsx"));
    const ZipEntries zip(dir.filePath("funds.xlsx"));
    ASSERT_TRUE(zip.ok());
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/sharedStrings.xml")).contains(LoadFormStr(ctx(), "QENDF", 11003)));
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml")).contains(">115<")) << "B1's expected balance";
    w.bar().exportPdf(dir.filePath("funds.pdf"));
    const QString text = pdfText(dir.filePath("funds.pdf"));
    EXPECT_TRUE(text.contains("N1") && text.contains("115.00")) << text.toStdString();
    EXPECT_TRUE(prompts_.shown.isEmpty()) << prompts_.shown.join(" / ").toStdString();
    w.close();
}

TEST_F(ReconciliationWindowTest, TheWorkingCapitalForecastPrintsItsAccountsAndDaysWithHeadingsOnEveryPage) {
    doc("BT", "Z", QDate(2026, 2, 10), "B1", true, {{"+", "90"}});
    // SetUp built the totals before this document existed; without a second build its 90 would be
    // missing from the opening balance.
    rebuildTotals();
    // The remainder spreads 70 notes over 28 days of March, two or three a day. The 40 others take
    // a day each from 1 April to 10 May, inside the period, which gives 68 day rows, enough for a
    // second page.
    for (int i = 0; i < 70; ++i) note(qPrintable(QString("M%1").arg(i)), "0", "1", QDate(2026, 3, 1).addDays(i % 28), "1");
    for (int i = 0; i < 40; ++i) note(qPrintable(QString("P%1").arg(i)), "1", "D", QDate(2026, 4, 1).addDays(i), "2");
    TQenDKForm w(ctx());
    w.show();
    settle();
    w.B_DD->setText(R_ChinaToTWData(ctx(), QDate(2026, 3, 1)));
    w.E_DD->setText(R_ChinaToTWData(ctx(), QDate(2026, 5, 31)));
    // Not the first entry, so the value read back below differs from the 0 that toInt gives for a
    // setting that was not stored.
    w.Chk_Man_Box->setCurrentIndex(1);
    ASSERT_TRUE(w.makeForecast());
    ASSERT_TRUE(w.lastResult.has_value());
    EXPECT_EQ(w.lastResult->days.size(), 28 + 40);
    // 90 at the start, 70 notes of 1 coming in and 40 notes of 2 going out leave 80, the amount
    // looked for on the last page.
    EXPECT_EQ(w.lastResult->usable, D("90") + D("70") - D("80"));
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Qen", "qenhost");
    EXPECT_EQ(settings.value(ctx().record.CompNo + "_QenDK/Chk_Man_Box").toInt(), 1);
    // The stored choice would outlast the test and preset the dialog in later runs.
    settings.remove(ctx().record.CompNo + "_QenDK");

    QTemporaryDir dir;
    const QString pdf = dir.filePath("forecast.pdf");
    ASSERT_TRUE(w.printWindow().renderToPdf(pdf)) << w.printWindow().errorText().toStdString();
    ASSERT_GE(w.printWindow().pageCount(), 2);
    const QString dk12003 = LoadFormStr(ctx(), "QENDK", 12003), dk12005 = LoadFormStr(ctx(), "QENDK", 12005);
    const QString first = w.printWindow().pageText(0), last = w.printWindow().pageText(w.printWindow().pageCount() - 1);
    EXPECT_TRUE(first.contains(dk12003) && first.contains("Bank(B1)") && first.contains(dk12005)) << first.toStdString();
    EXPECT_TRUE(last.contains(dk12005) && !last.contains(dk12003)) << "a later page repeats the day headings";
    EXPECT_TRUE(last.contains(LoadFormStr(ctx(), "QENDK", 12009)) && last.contains("80.00")) << last.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(LoadFormStr(ctx(), "QENDK", 12000))) << text.toStdString();
    w.BtnEsc->click();
}
