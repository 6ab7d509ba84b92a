// The ageing window on a company with open items: its first result and chart once it is run,
// the condition dialog's widgets, and the spreadsheet and PDF it writes.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "MPrintWindow.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "ZipEntries.h"
#include "statistics/ui/QenAI.h"

using namespace qen;

namespace {

class AgeingWindowTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // Printing and exporting need the user's print right.
        Database::exec(company().sys(), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('C01', '1', 'Pacific Lighting', 'Pacific')"));
        const QDate today = QDate::currentDate();
        int n = 0;
        for (int days : {5, 45, 200, -3})
            company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_DD, PAY_DD, AMTN) VALUES ('1', '2', ?, 'C01', ?, ?, ?)",
                               {QStringLiteral("A%1").arg(++n), QDateTime(today.addDays(-300), QTime()),
                                QDateTime(today.addDays(days), QTime()), QVariant::fromValue(Decimal(1000 * n))}));
    }
    // Shows the window and lets what it queued run.
    void open(TQenAgeingForm& w) {
        w.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
};

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST_F(AgeingWindowTest, ShowsItsFirstResultWithTheChartAndWritesSpreadsheetAndPdf) {
    ScriptedPrompter prompts;
    TQenAIForm w(ctx());
    open(w);
    w.bar().run();
    TFunctionButtons& frame = w.report().frame();
    ASSERT_EQ(frame.mainTable().recordCount(), 1) << frame.lastError().toStdString();
    EXPECT_EQ(Decimal::fromVariant(frame.mainTable().value("AMTN_SUM")).toString(), "10000");
    EXPECT_EQ(w.graph().barCount(), 6);
    EXPECT_EQ(w.B_DD->date(), QDate::currentDate()) << "the base date the run used";
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    EXPECT_EQ(model->fieldAt(0), "CUS_SNM");
    EXPECT_EQ(model->columnCount(), 4 + 5 + 1);

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("ageing.xlsx"), pdf = dir.filePath("ageing.pdf");
    w.bar().exportXlsx(xlsx);
    const test::ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    EXPECT_TRUE(zip.names().contains("xl/worksheets/sheet1.xml")) << zip.names().join(' ').toStdString();
    const QString sheet = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    EXPECT_TRUE(sheet.contains("Pacific")) << sheet.toStdString();

    w.bar().exportPdf(pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "%PDF");
    const QString text = run("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains(frame.heading(2)) && text.contains("10,000.00")) << text.toStdString();
    MPrintWindow print(ctx());
    print.setLayout(FrameReportLayout(frame, "Ageing"));
    print.data = FrameReportData(frame);
    ASSERT_TRUE(print.renderToPdf(dir.filePath("again.pdf"))) << print.errorText().toStdString();
    const QString page = print.pageText(0);
    EXPECT_TRUE(page.contains(frame.heading(2))) << page.toStdString();
    EXPECT_TRUE(page.contains("Pacific")) << page.toStdString();
    EXPECT_TRUE(page.contains("10,000.00")) << page.toStdString();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    w.close();
}

TEST_F(AgeingWindowTest, TheDialogWidgetsRefuseAndConfirm) {
    ScriptedPrompter prompts;
    TQenBIForm w(ctx());
    open(w);
    ConditionDialog dlg(w.report().frame(), &w);
    dlg.build();
    auto* days = qobject_cast<QLineEdit*>(dlg.widgetOf("ED_DAYS"));
    ASSERT_NE(days, nullptr);
    days->setText("30;30;x;30");
    EXPECT_FALSE(dlg.confirm());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0], LoadFormResourceStr(ctx(), "QENAI", 19002).arg(3));
    days->setText("10;20;30;40");
    EXPECT_TRUE(dlg.confirm());
    EXPECT_EQ(w.report().conditions.days, "10;20;30;40");
    EXPECT_EQ(w.report().frame().savedSettings(0), "0,0000,1,0,4,10;20;30;40,1,,");
    w.close();
}
