// The claim report windows and the income and expense detail windows driven through their widgets:
// nothing runs before F3, the period and the view's condition typed or picked, a type change, the
// drill-down to the claim, the summary's graph, and the spreadsheet and PDF they write, read back.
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

#include "Calendar.h"
#include "DataSetModel.h"
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "ReportGraphView.h"
#include "ReportWindowDriving.h"
#include "TestCompany.h"
#include "ZipEntries.h"
#include "common/ConditionLists.h"
#include "expense/ui/QenDN.h"
#include "expense/ui/QenFC.h"
#include "Edition.h"

using namespace qen;

namespace {

// The date columns are bound as a date-time at midnight, so a day given here has no time part that
// could push it past the end of a period.
QVariant day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// The amount is parsed from its text, so 75.5 reaches the database as an exact decimal and never
// passes through a double.
QVariant money(const char* v) { return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(v))); }

// Gives the tests a company with two departments, two staff members and two accounts. Each test
// adds its own claims or bills, because the expected row counts depend on exactly which ones
// exist.
class ReportWindowsTest : public test::CompanyTest {
protected:
    // The base SetUp runs first, since the inserts below already use the company and the context.
    // Tests rely on these codes: S1 is Amy, S2 is Ben, 6601 is Travel, 6602 is Meals.
    void SetUp() override {
        CompanyTest::SetUp();
        // The row carries the context's own company number and user name, so it describes the user
        // the windows run as. The claims below name the same user in CHK_MAN.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, COMP_BOSS) VALUES (?, ?, 'The boss', 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company'), ('D1', 'North')"));
        // Links D1 below 0000. The claims and bills are all booked in D1, while the condition
        // dialog starts with department 0000.
        company().exec(Sql("INSERT INTO DEPT_CHK (DEP_UP, DEP_DW) VALUES ('0000', 'D1')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('S1', 'Amy'), ('S2', 'Ben')"));
        company().exec(Sql("INSERT INTO ACCN (ACC_NO, NAME, CLS) VALUES ('6601', 'Travel', '0'), ('6602', 'Meals', '0')"));
    }
    // Writes a claim as one header and one line. The rate is 1, so amtn goes unchanged into all
    // four amount columns, and paid goes into BX_AMT. The reports' unpaid amount follows from the
    // two: 300 with 50 paid leaves 250. Use S1 or S2 for usr, or the claimant has no name to show.
    void claim(const char* no, const char* usr, const char* pay, const QDate& date, const char* acc, const char* amtn, const char* paid) {
        company().exec(Sql("INSERT INTO MF_BX (BX_NO, BX_DD, DEP, USR_NO, PAY_ID, CHK_MAN, CLS_ID, EXC_RTO) VALUES (?, ?, 'D1', ?, ?, ?, 'F', 1)",
                           {no, day(date), usr, pay, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO TF_BX (BX_NO, ITM, ACC_NO, AMT, AMTN, AMT_SH, AMTN_SH, BX_AMT, BX_ITM) VALUES (?, 1, ?, ?, ?, ?, ?, ?, 1)",
                           {no, acc, money(amtn), money(amtn), money(amtn), money(amtn), money(paid)}));
    }
    // Shows the window and then runs the event loop several times, so that work posted by show(),
    // and by the handlers of that work, is done before a test touches the widgets.
    template <typename W>
    void open(W& w) {
        w.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Short names for the shared driving helpers. They are plain function pointers, so the tests
    // call them like members without an object.
    static constexpr auto click = &test::ClickButton;
    static constexpr auto chooseType = &test::ChooseReportType;
    static constexpr auto columnOf = &test::GridColumnOf;
    static constexpr auto cell = &test::CellText;
};

using test::PickCodes;
constexpr auto pickInLookup = &test::PickInLookup;
constexpr auto pressF9 = &test::PressF9;
constexpr auto pdfText = &test::PdfText;

}  // namespace

TEST_F(ReportWindowsTest, TheClaimDetailRunsOnF3FiltersByItsViewAndOpensTheClaim) {
    const QDate today = QDate::currentDate();
    // Paid 120 against 100: the unpaid amount must stop at 0 and not become -20.
    claim("BX01", "S1", "Bank", today, "6601", "100", "120");
    claim("BX02", "S2", "Cash", today, "6602", "75.5", "0");
    // Two months back, so the first run over the current month must leave this claim out. The
    // later run over three months brings it in.
    claim("BX03", "S2", "Cash", today.addMonths(-2), "6602", "9", "0");
    // Maps the bill kind BX to the menu name that the double click further down must hand to the
    // host.
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES ('BX', 'QenDA')"));
    // Created before the window, so prompts raised from its construction onwards are recorded. The
    // test ends by checking that there were none.
    ScriptedPrompter prompts;
    TQENDNFORM w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    // Both references are kept across all later runs, so each check of t reads the rows of the
    // latest F3.
    MMemTable& t = frame.mainTable();
    EXPECT_EQ(t.recordCount(), 0) << "nothing runs before the clerk asks";
    click(w, "btF3");
    ASSERT_EQ(t.recordCount(), 2) << frame.lastError().toStdString();
    // F3 with empty dates also writes the period it used back into the date fields.
    EXPECT_EQ(w.B_DD->date(), QDate(today.year(), today.month(), 1)) << "empty dates: the current month";
    // Row 0 is BX01, overpaid and so 0. Row 1 is BX02 with nothing paid, so the full 75.5 is still
    // open.
    EXPECT_EQ(cell(t, 0, "AMTN_UNSH"), "0");
    EXPECT_EQ(cell(t, 1, "AMTN_UNSH"), "75.5");
    // The cast is unchecked and relies on the grid being fed by a DataSetModel. The same pointer
    // is used after the type changes to see the new column order.
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    EXPECT_EQ(model->fieldAt(0), "BX_DD");
    EXPECT_EQ(model->fieldAt(1), "BX_NO");

    // By claimant: the staff list through its picker.
    chooseType(w.bar(), 2);
    EXPECT_EQ(w.report().conditions.view, 2);
    EXPECT_TRUE(w.B_DD->text().trimmed().isEmpty() || w.B_DD->isEmpty()) << "a view change empties the period";
    EXPECT_FALSE(w.Single_Condition->isHidden());
    EXPECT_TRUE(w.B_Condition->isHidden());
    {
        // The picker's answer has to be in place before the button is triggered, because trigger()
        // runs the connected handler before it returns. The block limits the answer to this one
        // picker.
        PickCodes pick({"S2"});
        auto* button = w.Single_Condition->findChild<QAction*>("Single_ConditionButton");
        ASSERT_NE(button, nullptr);
        button->trigger();
    }
    EXPECT_EQ(w.Single_Condition->text(), "S2");
    // The type change emptied the period, so both ends are set again. Without this the run would
    // fall back to the current month and miss BX03.
    w.B_DD->setDate(today.addMonths(-3));
    w.E_DD->setDate(today);
    click(w, "btF3");
    // Ben's two claims, BX02 of today and BX03 of two months ago. BX01 is in the period too but
    // belongs to S1.
    ASSERT_EQ(t.recordCount(), 2) << frame.lastError().toStdString();
    EXPECT_EQ(cell(t, 0, "USR_NAME"), "Ben");
    // The leading column follows the view: the date in the first view, the claimant's name here.
    EXPECT_EQ(model->fieldAt(0), "USR_NAME");
    EXPECT_TRUE(frame.heading(2).contains("S2(Ben)")) << frame.heading(2).toStdString();

    // By claim number: the range through the claim lookup.
    chooseType(w.bar(), 1);
    EXPECT_FALSE(w.B_Condition->isHidden());
    // The choice is arranged before the key press, so it is waiting when F9 opens the lookup.
    pickInLookup("BX02");
    pressF9(w.B_Condition);
    EXPECT_EQ(w.B_Condition->text(), "BX02");
    // Both ends hold the same number, which narrows the range to a single claim.
    w.E_Condition->setText("BX02");
    click(w, "btF3");
    ASSERT_EQ(t.recordCount(), 1);
    // A double click on the claim number opens the claim.
    QStringList opened;
    // The host's hook is replaced to record the call instead of opening a window. The lambda
    // refers to a local list, so the hook must be cleared again before the test ends.
    host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
    // The column is searched by field name because its position changes with the view. A negative
    // result stops the test before it builds an invalid index.
    const int column = columnOf(model, "BX_NO");
    ASSERT_GE(column, 0);
    // The signal is emitted directly, so the check does not depend on where the cell is drawn on
    // the screen.
    emit w.grid().doubleClicked(model->index(0, column));
    host().RunDLL1 = nullptr;
    EXPECT_EQ(opened, QStringList{"QenDA:BX02"});

    // The spreadsheet and the PDF of what is shown.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("claims.xlsx"), pdf = dir.filePath("claims.pdf");
    w.bar().exportXlsx(xlsx);
    // A spreadsheet file is a ZIP archive: texts are kept in the shared strings and numbers in the
    // sheet itself, so the two are checked in different entries.
    const test::ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(strings.contains("BX02") && strings.contains("Meals")) << strings.toStdString();
    // The sheet holds the bare number 75.5, while the PDF below shows it formatted with two
    // decimals as 75.50.
    EXPECT_TRUE(sheet.contains("<v>75.5</v>")) << sheet.toStdString();
    w.bar().exportPdf(pdf);
    const QString page = pdfText(pdf);
    EXPECT_TRUE(page.contains("BX02") && page.contains("75.50")) << page.toStdString();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    w.close();
}

TEST_F(ReportWindowsTest, TheClaimSummaryRanksDrawsAndSwitchesItsList) {
    const QDate today = QDate::currentDate();
    claim("BX01", "S1", "Bank", today, "6601", "100", "0");
    claim("BX02", "S2", "Cash", today, "6602", "300", "50");
    claim("BX03", "S2", "Bank", today, "6602", "20", "0");
    ScriptedPrompter prompts;
    TQENDOFORM w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    MMemTable& t = frame.mainTable();
    click(w, "btF3");
    ASSERT_EQ(t.recordCount(), 2) << frame.lastError().toStdString();
    EXPECT_EQ(cell(t, 0, "USR_NAME"), "Ben");
    EXPECT_EQ(cell(t, 0, "LINE"), "1");
    EXPECT_EQ(cell(t, 0, "AMTN_UNSH"), "270");
    ASSERT_NE(w.graph(), nullptr);
    // One bar for each claimant in the result.
    EXPECT_EQ(w.graph()->barCount(), 2);

    // By claimant and payment method: the spin button turns the list into payment methods.
    chooseType(w.bar(), 3);
    EXPECT_FALSE(w.BtnDown->isHidden());
    w.BtnDown->click();
    EXPECT_EQ(w.report().panel(), ClaimReport::Panel::PayMethods);
    {
        // Bank leaves out BX02, which was paid by Cash. What remains is BX01 with 100 for S1 and
        // BX03 with 20 for S2, so the order turns round and S1 now comes first.
        PickCodes pick({"Bank"});
        w.Single_Condition->findChild<QAction*>("Single_ConditionButton")->trigger();
    }
    EXPECT_EQ(w.Single_Condition->text(), "Bank");
    click(w, "btF3");
    ASSERT_EQ(t.recordCount(), 2) << frame.lastError().toStdString();
    EXPECT_EQ(cell(t, 0, "USR_NO"), "S1");
    EXPECT_EQ(cell(t, 1, "PAY_ID"), "Bank");

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("summary.xlsx");
    w.bar().exportXlsx(xlsx);
    const test::ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/sharedStrings.xml")).contains("Amy"));
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml")).contains("<v>100</v>"));
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    w.close();
}

// The two windows read the same bill tables but different kinds: EP for the expense window, ER for
// the income window. Each runs in its own block, so the first is closed and destroyed before the
// second opens.
TEST_F(ReportWindowsTest, TheIncomeAndExpenseDetailWindowsRunWithTheirLookupsAndDrillDown) {
    const QDate today = QDate::currentDate();
    company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('K1', '1', 'Customer one', 'Cus1'), "
                       "('V1', '2', 'Supplier one', 'Sup1')"));
    company().exec(Sql("INSERT INTO INDX1 (IDX1, NAME) VALUES ('E1', 'Freight'), ('R1', 'Commission')"));
    // Two expense bills and one income bill. Every line has a tax of 1, so the reports show 101,
    // 41 and 251 for the net amounts 100, 40 and 250.
    for (const auto& [id, no, cus, idx, net] :
         {std::tuple{"EP", "P1", "V1", "E1", "100"}, std::tuple{"EP", "P2", "K1", "E1", "40"}, std::tuple{"ER", "R1", "K1", "R1", "250"}}) {
        company().exec(Sql("INSERT INTO MF_EXP (EP_ID, EP_NO, EP_DD, OPN_ID, DEP, PC_NO) VALUES (?, ?, ?, '2', 'D1', 'SRC1')",
                           {id, no, day(today)}));
        company().exec(Sql("INSERT INTO TF_EXP (EP_ID, EP_NO, ITM, IDX_NO, CUS_NO, DEP, AMTN_NET, TAX) VALUES (?, ?, 1, ?, ?, 'D1', ?, 1)",
                           {id, no, idx, cus, money(net)}));
    }
    Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES ('EP', 'QenExp'), ('PC', 'InvPC')"));
    ScriptedPrompter prompts;
    {
        TQENFDForm w(ctx());
        open(w);
        TFunctionButtons& frame = w.report().frame();
        MMemTable& t = frame.mainTable();
        click(w, "btF3");
        // P1 and P2; the income bill R1 must not appear here.
        ASSERT_EQ(t.recordCount(), 2) << frame.lastError().toStdString();
        EXPECT_EQ(cell(t, 0, "AMTN"), "101");
        // By party: the lookup offers suppliers and both-sided parties, not customers only.
        chooseType(w.bar(), 2);
        EXPECT_FALSE(w.B_Condition->isHidden());
        ASSERT_NE(w.rangeWindow(), nullptr);
        pickInLookup("V1");
        // Only the upper end is filled. The empty lower end leaves the range open downwards, so K1
        // still falls within it.
        pressF9(w.E_Condition);
        EXPECT_EQ(w.E_Condition->text(), "V1");
        click(w, "btF3");
        ASSERT_EQ(t.recordCount(), 2) << "K1 is below V1";
        // With V1 at both ends, K1's bill P2 drops out and only P1 is left.
        w.B_Condition->setText("V1");
        click(w, "btF3");
        ASSERT_EQ(t.recordCount(), 1);
        EXPECT_EQ(cell(t, 0, "CUS_SNM"), "Sup1");
        const auto* model = static_cast<DataSetModel*>(w.grid().model());
        EXPECT_EQ(model->fieldAt(0), "CUS_SNM");
        QStringList opened;
        host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
        emit w.grid().doubleClicked(model->index(0, columnOf(model, "EP_NO")));
        host().RunDLL1 = nullptr;
        EXPECT_EQ(opened, QStringList{"QenExp:P1"});

        QTemporaryDir dir;
        const QString pdf = dir.filePath("expense.pdf");
        w.bar().exportPdf(pdf);
        const QString page = pdfText(pdf);
        EXPECT_TRUE(page.contains("Sup1") && page.contains("101.00")) << page.toStdString();
        w.close();
    }
    {
        TQENFCForm w(ctx());
        open(w);
        MMemTable& t = w.report().frame().mainTable();
        // By item: the item picker.
        chooseType(w.bar(), 1);
        {
            // R1 is both the item code and the number of the income bill; the picker is given the
            // item.
            PickCodes pick({"R1"});
            w.Single_Condition->findChild<QAction*>("Single_ConditionButton")->trigger();
        }
        EXPECT_EQ(w.Single_Condition->text(), "R1");
        click(w, "btF3");
        ASSERT_EQ(t.recordCount(), 1) << w.report().frame().lastError().toStdString();
        EXPECT_EQ(cell(t, 0, "IDX_NAME"), "Commission");
        QTemporaryDir dir;
        const QString xlsx = dir.filePath("income.xlsx");
        w.bar().exportXlsx(xlsx);
        const test::ZipEntries zip(xlsx);
        ASSERT_TRUE(zip.ok());
        EXPECT_TRUE(QString::fromUtf8(zip.read("xl/sharedStrings.xml")).contains("Commission"));
        EXPECT_TRUE(QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml")).contains("<v>251</v>"));
        w.close();
    }
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
}

// Drives the condition dialog directly: the controls are filled, confirm() carries them into the
// report's conditions, and the saved settings text is compared as a whole.
TEST_F(ReportWindowsTest, TheConditionDialogsFillAndReadBackTheirControls) {
    company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('D2', 'South')"));
    company().exec(Sql("INSERT INTO CUR_ID (CUR_ID, IJ_DD, NAME, EXC_RTO) VALUES ('USD', ?, 'Dollar', 7), ('EUR', ?, 'Euro', 8)",
                       {day(QDate(2026, 1, 1)), day(QDate(2026, 1, 1))}));
    ScriptedPrompter prompts;
    {
        TQENDNFORM w(ctx());
        open(w);
        TFunctionButtons& frame = w.report().frame();
        chooseType(w.bar(), 4);
        EXPECT_FALSE(w.Single_Condition->isHidden()) << "the approver list while all claims are listed";
        // Declared after the window, so the dialog is destroyed before the window whose frame it
        // works on. The bar's button handlers are handed over before build() creates the controls.
        ConditionDialog dlg(frame, &w);
        dlg.buttons = w.bar().dialogButtons;
        dlg.build();
        // The controls are looked up by name. The cast gives null for a missing control as well as
        // for one of another type, so the single ASSERT below covers both.
        auto* mode = qobject_cast<QComboBox*>(dlg.widgetOf("COMBODEP"));
        auto* dep = qobject_cast<QLineEdit*>(dlg.widgetOf("ED_DEP"));
        auto* chk = qobject_cast<QComboBox*>(dlg.widgetOf("COMBOCHK"));
        auto* cls = qobject_cast<QComboBox*>(dlg.widgetOf("COMBOCLS_ID"));
        ASSERT_TRUE(mode && dep && chk && cls && dlg.widgetOf("ED_CUR"));
        EXPECT_EQ(dep->text(), "0000");
        mode->setCurrentIndex(0);
        // The starting department 0000 is removed, so the text checked below comes from the picker
        // alone.
        dep->clear();
        {
            PickCodes pick({"D1", "D2"});
            // The picker button is not a child of the edit field but sits beside it in the same
            // parent widget.
            dep->parentWidget()->findChild<QToolButton*>()->click();
        }
        EXPECT_EQ(dep->text(), "D1;D2");
        chk->setCurrentIndex(2);
        cls->setCurrentIndex(2);
        ASSERT_TRUE(dlg.confirm());
        EXPECT_EQ(w.report().conditions.departments, "D1;D2");
        EXPECT_EQ(w.report().conditions.approval, 2);
        EXPECT_TRUE(w.Single_Condition->isHidden()) << "no approver list for claims not approved";
        // Settings are kept under the number of the view, here 4. Fields are separated by commas
        // and the codes within a list by semicolons, so D1;D2 remains one field.
        EXPECT_EQ(frame.savedSettings(4), "4,2,2,D1;D2,0,");
        w.close();
    }
    {
        TQENFCForm w(ctx());
        open(w);
        ConditionDialog dlg(w.report().frame(), &w);
        dlg.buttons = w.bar().dialogButtons;
        dlg.build();
        auto* cur = qobject_cast<QLineEdit*>(dlg.widgetOf("CUR_EDIT"));
        auto* kind = qobject_cast<QComboBox*>(dlg.widgetOf("COMBO_OPN_ID"));
        auto* source = qobject_cast<QComboBox*>(dlg.widgetOf("COMBOFILTER_DEP"));
        ASSERT_TRUE(cur && kind && source);
        {
            PickCodes pick({"USD", "EUR"});
            cur->parentWidget()->findChild<QToolButton*>()->click();
        }
        // The codes stay in the order they were picked; they are not sorted, or EUR would come
        // first.
        EXPECT_EQ(cur->text(), "USD;EUR");
        kind->setCurrentIndex(1);
        source->setCurrentIndex(1);
        ASSERT_TRUE(dlg.confirm());
        EXPECT_EQ(w.report().conditions.currencies, "USD;EUR");
        // No type was chosen in this window, so the settings are found under 0. The department was
        // not touched and is still the starting 0000.
        EXPECT_EQ(w.report().frame().savedSettings(0), "0,0,0000,1,USD;EUR,1,1");
        w.close();
    }
    // Covers both windows, since the prompter outlives the two blocks.
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
}
