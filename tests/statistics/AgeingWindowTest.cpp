// The ageing window on a company with open items: nothing runs before the clerk asks, its
// conditions typed with the lookups, F3, a type change, F6, F7, the condition dialog's widgets,
// and the spreadsheet and PDF it writes.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "DataSetModel.h"
#include "Edits.h"
#include "HostInterface.h"
#include "FunctionButtonsBar.h"
#include "Language.h"
#include "MPrintWindow.h"
#include "MQueryWindow.h"
#include "common/ConditionLists.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "ZipEntries.h"
#include "statistics/ui/QenAI.h"
#include "Edition.h"

using namespace qen;

namespace {

// Drives the ageing windows through their widgets, starting from a company with four open
// receivables of one customer, and checks the grid, the chart, the messages and the written files.
// A test opens the window, acts by button clicks, key presses or the condition dialog, and then
// reads the report's frame. A lookup is modal and holds up the call that opens it, so its answer
// has to be queued with pickInLookup() before the key or click. Due dates are counted from today,
// because a window whose base date is left blank runs with today.
class AgeingWindowTest : public test::CompanyTest {
protected:
    void SetUp() override {
        CompanyTest::SetUp();
        // Printing and exporting need the user's print right.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('C01', '1', 'Pacific Lighting', 'Pacific')"));
        const QDate today = QDate::currentDate();
        int n = 0;
        // The amounts are 1000, 2000, 3000 and 4000, so a run that takes every item shows 10000.
        // The last item is three days past due, which fills the unaged column.
        for (int days : {5, 45, 200, -3})
            company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_DD, PAY_DD, AMTN) VALUES ('1', '2', ?, 'C01', ?, ?, ?)",
                               {QStringLiteral("A%1").arg(++n), QDateTime(today.addDays(-300), QTime()),
                                QDateTime(today.addDays(days), QTime()), QVariant::fromValue(Decimal(1000 * n))}));
    }
    // Shows the window and lets whatever it posts run.
    void open(TQenAgeingForm& w) {
        w.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QToolButton*>(name);
        // A missing button fails the test but leaves only this helper; the caller goes on with its
        // next line.
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
};

// The event is delivered at once and does not need the widget to have the focus. The call returns
// after the lookup it opened has closed.
void pressF9(QWidget* w) {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The next lookup window to open takes the row of `code`; `offered` gets the codes it listed.
void pickInLookup(const QString& code, QStringList* offered = nullptr) {
    // A zero timer fires as soon as an event loop runs, which is the lookup's own once it has
    // opened. `offered` is written at that time and has to live until then.
    QTimer::singleShot(0, [code, offered] {
        auto* w = qobject_cast<MQueryWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr) << "no lookup window";
        auto* view = w->findChild<QTableView*>();
        QModelIndex at;
        for (int r = 0; r < view->model()->rowCount(); ++r) {
            const QModelIndex i = view->model()->index(r, 0);
            if (offered) *offered << i.data().toString();
            if (i.data().toString() == code) at = i;
        }
        // The lookup has to be closed here as well, or its modal loop would never end and the test
        // would hang.
        if (!at.isValid()) {
            ADD_FAILURE() << "not offered: " << code.toStdString();
            w->reject();
            return;
        }
        view->setCurrentIndex(at);
        // The lookup accepts on a double click of the row, so the signal stands in for the mouse.
        emit view->doubleClicked(at);
    });
}

// The two-list picker moves the items of these codes to the chosen side.
struct PickCodes {
    explicit PickCodes(QStringList codes) {
        // Stands in for the picker dialog: returning true is its acceptance. The codes are copied
        // into the runner, which outlives this constructor.
        SetSelectItemsRunner([codes](ItemSelection& s) {
            for (const QString& c : codes)
                for (int i = 0; i < s.available.size(); ++i)
                    if (DisplayItemCode(s.available[i]) == c) s.include(i);
            return true;
        });
    }
    // The runner is not bound to one window, so it is taken out again at the end of the scope and
    // later pickers are not answered by it.
    ~PickCodes() { SetSelectItemsRunner(nullptr); }
};

// A program that cannot be started or takes longer than 30 seconds gives empty or partial output
// and no error here, so it shows only in the caller's text check.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST_F(AgeingWindowTest, RunsOnF3WithTheChartAndWritesSpreadsheetAndPdf) {
    ScriptedPrompter prompts;
    TQenAIForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    EXPECT_EQ(frame.mainTable().recordCount(), 0) << "nothing runs before the clerk asks";
    EXPECT_EQ(w.graph().barCount(), 0);
    EXPECT_TRUE(w.B_DD->text().trimmed().isEmpty() || w.B_DD->isEmpty());
    click(w, "btF3");
    ASSERT_EQ(frame.mainTable().recordCount(), 1) << frame.lastError().toStdString();
    EXPECT_EQ(Decimal::fromVariant(frame.mainTable().value("AMTN_SUM")).toString(), "10000");
    // One bar for the unaged amount and five for the buckets of the four default intervals.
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
    // The dash makes pdftotext write to standard output, where run() reads it; the program has to
    // be installed for the test to pass.
    const QString text = run("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains(frame.heading(2)) && text.contains("10,000.00")) << text.toStdString();
    // The same frame is printed a second time through the print window itself, whose page text can
    // be read without an outside program.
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
    // Confirming also stores the settings of type 0; apart from the lengths they are the defaults.
    EXPECT_EQ(w.report().frame().savedSettings(0), "0,0000,1,0,4,10;20;30;40,1,,");
    w.close();
}

TEST_F(AgeingWindowTest, IsDrivenThroughItsWidgetsWithTheLookupsOfTheFrame) {
    // OBJ_ID decides whom the receivable's lookup offers: C01 with '1' is listed, C02 with '3' can
    // be picked and V09 with '2' is not offered.
    company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('C02', '3', 'Harbour Trading', 'Harbour'), "
                       "('C03', '1', 'Summit Foods', 'Summit'), ('V09', '2', 'Only a supplier', 'Supplier')"));
    company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('S1', 'Amy'), ('S2', 'Ben')"));
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D1', 'North'), ('D2', 'South')"));
    // USD is stored for two dates, so the currency lookup has to reduce the rows to one for each
    // code.
    for (const auto& [cur, day] : {std::pair{"USD", 1}, {"USD", 20}, {"EUR", 2}})
        company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES (?, ?, ?, 31)",
                           {cur, QDateTime(QDate(2026, 1, day), QTime()), QString(cur)}));
    const QDate today = QDate::currentDate();
    // By customer this gives C02 3100 and C03 500 + 700 = 1200. For salesman S2 alone it is C02
    // 3100 and C03 500, in all 3600.
    const struct {
        const char *no, *cus, *sal, *amtn, *amt;
        int due;
    } items[] = {{"B1", "C02", "S2", "3100", "100", 10}, {"B2", "C03", "S2", "500", "16", 40}, {"B3", "C03", "S1", "700", "22", 5}};
    for (const auto& i : items)
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, SAL_NO, DEP, CUR_ID, BIL_DD, PAY_DD, AMTN, AMT) "
                           "VALUES ('1', '2', ?, ?, ?, 'D2', 'USD', ?, ?, ?, ?)",
                           {i.no, i.cus, i.sal, QDateTime(today.addDays(-60), QTime()), QDateTime(today.addDays(i.due), QTime()),
                            QVariant::fromValue(Decimal::fromString(i.amtn)), QVariant::fromValue(Decimal::fromString(i.amt))}));
    ScriptedPrompter prompts;
    TQenAIForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    ASSERT_EQ(frame.mainTable().recordCount(), 0);

    // The party range through the customer lookup: suppliers only are not offered.
    QStringList offered;
    pickInLookup("C02", &offered);
    pressF9(w.MEdit1);
    pickInLookup("C03");
    pressF9(w.MEdit2);
    EXPECT_EQ(w.MEdit1->text(), "C02");
    EXPECT_EQ(w.MEdit2->text(), "C03");
    EXPECT_TRUE(offered.contains("C01") && !offered.contains("V09")) << offered.join(' ').toStdString();
    // Its edit button closes it and opens the customer program.
    QStringList programs;
    // The recorder keeps a reference to a local list, so it is removed again right after the key
    // press.
    host().RunEXE = [&](const QString& code) { programs << code; };
    QTimer::singleShot(0, [] {
        auto* lookup = qobject_cast<MQueryWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(lookup, nullptr);
        lookup->findChild<QPushButton*>("EditBtn")->click();
    });
    pressF9(w.MEdit2);
    host().RunEXE = nullptr;
    EXPECT_EQ(programs, QStringList{"EA"});
    EXPECT_EQ(w.MEdit2->text(), "C03") << "nothing taken from a closed lookup";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The condition dialog: the listed departments through BTNDEP, the currency through CurIDQWin,
    // a cut-off date that cannot be read is refused.
    {
        ConditionDialog dlg(frame, &w);
        // The handlers behind the dialog's lookup buttons come from the bar and are handed over
        // before the widgets are built.
        dlg.buttons = w.bar().dialogButtons;
        dlg.build();
        qobject_cast<QComboBox*>(dlg.widgetOf("COMBODEP"))->setCurrentIndex(0);
        auto* dep = qobject_cast<QLineEdit*>(dlg.widgetOf("ED_DEP"));
        auto* cur = qobject_cast<QLineEdit*>(dlg.widgetOf("CURID_EDIT"));
        auto* cutOff = qobject_cast<QLineEdit*>(dlg.widgetOf("ED_DATE"));
        ASSERT_TRUE(dep && cur && cutOff);
        {
            PickCodes pick({"D2"});
            dep->parentWidget()->findChild<QToolButton*>()->click();
        }
        EXPECT_EQ(dep->text(), "D2");
        QStringList currencies;
        pickInLookup("USD", &currencies);
        cur->parentWidget()->findChild<QToolButton*>()->click();
        EXPECT_EQ(cur->text(), "USD");
        EXPECT_EQ(currencies, (QStringList{"EUR", "USD"})) << "each currency once";
        cutOff->setText("2026/13/45");
        EXPECT_FALSE(dlg.confirm());
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_TRUE(prompts.shown[0].contains("2026/13/45")) << prompts.shown[0].toStdString();
        cutOff->clear();
        EXPECT_TRUE(dlg.confirm());
    }
    EXPECT_EQ(w.report().conditions.departments, "D2");
    EXPECT_EQ(w.report().conditions.departmentMode, 0);
    EXPECT_EQ(w.report().conditions.currency, "USD");

    // F3 by customer and currency.
    click(w, "btF3");
    // Used to the end of the test, also after the type change, so the frame has to keep the same
    // table object.
    MMemTable& t = frame.mainTable();
    ASSERT_EQ(t.recordCount(), 2) << frame.lastError().toStdString();
    // Looks the field up on each call, because a type change rebuilds the columns. Decimals come
    // as plain number text, such as 1200.
    const auto value = [&](int row, const char* field) {
        const QVariant v = t.rowValue(row, t.fieldIndex(field));
        return t.fieldDefs()[t.fieldIndex(field)].type == FieldType::Decimal ? Decimal::fromVariant(v).toString() : v.toString();
    };
    EXPECT_EQ(value(0, "CUS_NO"), "C02");
    EXPECT_EQ(value(1, "AMTN_SUM"), "1200");
    EXPECT_FALSE(frame.NeedRebuild);

    // A type change: the salesmen list with its picker replaces the range.
    auto* types = w.bar().findChild<QComboBox*>("ReportType");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt sends only for a choice by the user,
    // so it is emitted by hand.
    emit types->activated(1);
    EXPECT_EQ(w.report().conditions.type, 1);
    // The change of type marks the shown result as out of date; F3 is what runs the report anew.
    EXPECT_TRUE(frame.NeedRebuild);
    EXPECT_FALSE(w.SalmEdit->isHidden());
    EXPECT_TRUE(w.MEdit1->isHidden());
    {
        PickCodes pick({"S2"});
        auto* button = w.SalmEdit->findChild<QAction*>("SalmEditButton");
        ASSERT_NE(button, nullptr);
        button->trigger();
    }
    EXPECT_EQ(w.SalmEdit->text(), "S2");
    click(w, "btF3");
    ASSERT_EQ(t.recordCount(), 2) << frame.lastError().toStdString();
    EXPECT_EQ(value(0, "SAL_NAME"), "Ben");
    EXPECT_EQ(value(1, "AMTN_SUM"), "500") << "the other salesman's item is left out";
    EXPECT_TRUE(frame.heading(1).contains("S2(Ben)")) << frame.heading(1).toStdString();

    // F6 sorts by the grid's current column, F7 shows the sums.
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    // The column is looked for by its field name, as its place depends on the type and the number
    // of intervals.
    int sumColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldAt(c) == "AMTN_SUM") sumColumn = c;
    ASSERT_GE(sumColumn, 0);
    w.grid().setCurrentIndex(model->index(0, sumColumn));
    click(w, "btF6");
    // The 500 of C03 comes before the 3100 of C02.
    EXPECT_EQ(value(0, "CUS_NO"), "C03") << "ascending";
    prompts.shown.clear();
    click(w, "btF7");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains("3,600.00")) << prompts.shown[0].toStdString();

    // The spreadsheet of what is shown.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("by-salesman.xlsx");
    w.bar().exportXlsx(xlsx);
    const test::ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(strings.contains("Ben") && strings.contains("Summit") && strings.contains(frame.heading(1)))
        << strings.toStdString();
    // Amounts are written as numbers into the sheet and not as shared texts, which is why they are
    // looked for here, with 3100 + 500 = 3600 as the total.
    EXPECT_TRUE(sheet.contains("<v>3600</v>") && sheet.contains("<v>500</v>")) << sheet.toStdString();

    // A base date that cannot be read is refused, not taken as today.
    prompts.shown.clear();
    w.B_DD->setText("2026/02/30");
    click(w, "btF3");
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0], LoadFormResourceStr(ctx(), "QENAI", 19004).arg("2026/02/30"));
    // The mistyped text stays in the field for the clerk to correct.
    EXPECT_EQ(w.B_DD->text(), "2026/02/30");
    EXPECT_EQ(t.recordCount(), 0) << "no result stands for conditions that were refused";
    w.close();
}
