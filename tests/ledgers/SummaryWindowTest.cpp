// The summary windows on a company with items and receipts: the period and party range typed,
// F3, the condition dialog's widgets, a view change with its panel switch, the drill-down to a
// bill, and the spreadsheet and PDF they write, read back.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include "DataSetModel.h"
#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "Language.h"
#include "MPrintWindow.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "ZipEntries.h"
#include "common/Lookups.h"
#include "Edits.h"
#include "ledgers/ui/QenBG.h"
#include "Edition.h"

using namespace qen;

namespace {

// Takes month and day within 2026, the year the tests type into the date edits, and returns
// midnight, so day(11, 4) falls inside the range 2026/11/01 to 2026/11/30.
QVariant day(int m, int d) { return QDateTime(QDate(2026, m, d), QTime(0, 0)); }
// Parses the amount from text, so no binary fraction gets into the Decimal. fromValue is needed
// because Decimal is not one of QVariant's own types.
QVariant money(const char* v) { return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(v))); }

class SummaryWindowTest : public test::CompanyTest {
protected:
    // Builds one small ledger on which every expected figure below rests: two customers in two
    // areas, four items and two part settlements. Changing an amount or date here moves the
    // results of both tests.
    void SetUp() override {
        // The base set-up comes first: company() and ctx() are used by each insert after it.
        CompanyTest::SetUp();
        // Printing and exporting need the user's print right.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM, CUS_ARE) VALUES ('C01', '3', 'Pacific Lighting', 'Pacific', 'N'), "
                           "('C02', '3', 'Harbour Trading', 'Harbour', 'S')"));
        company().exec(Sql("INSERT INTO AREA (AREA_NO, NAME) VALUES ('N', 'North'), ('S', 'South')"));
        // The side goes to ARP_ID and selects the window: P1, the only item on side 2, is the one
        // the payable window shows. A1 is dated September, before the period typed in the tests,
        // while the other three fall in November.
        const struct {
            const char *side, *no, *cus, *amtn, *bilId;
            int month, dd;
        } items[] = {{"1", "A1", "C01", "1000", "SA", 9, 3},  {"1", "A2", "C01", "2500", "SA", 11, 4},
                     {"1", "A3", "C02", "800", "SA", 11, 9},  {"2", "P1", "C02", "4200", "PC", 11, 6}};
        // BIL_NO is "SA" plus the item number whatever BIL_ID says, so P1 has bill number SAP1.
        // PAY_DD is the first of the following month: A1 of 3 September gets 1 October. Months in
        // the table must stay below 12, since month + 1 would otherwise give day() an invalid
        // date.
        for (const auto& i : items)
            company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMTN) "
                               "VALUES (?, '2', ?, ?, ?, ?, ?, ?, ?)",
                               {i.side, i.no, i.cus, i.bilId, QStringLiteral("SA%1").arg(i.no), day(i.month, i.dd), day(i.month + 1, 1),
                                money(i.amtn)}));
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN) VALUES ('1', 'RT001', 1, ?, 'C01', 'BOSS'), "
                           "('2', 'PT001', 1, ?, 'C02', 'BOSS')",
                           {day(11, 15), day(11, 16)}));
        // These lines settle items by ARP_NO ('A2'), not by bill number ('SAA2'). They leave 2500
        // - 700 = 1800 open on A2 and 4200 - 1200 = 3000 on P1, the balances both tests look for.
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS) VALUES "
                           "('1', 'RT001', 1, 1, 'A2', '2', 'C01', ?, 700), ('2', 'PT001', 1, 1, 'P1', '2', 'C02', ?, 1200)",
                           {day(11, 15), day(11, 16)}));
        // MENU_NAME is the menu the drill-down is expected to open: QenSA for the sales bill and
        // QenAA for the receipt.
        Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME, REM_GB, REM_BIG5, REM_ENG) VALUES "
                                            "('SA', 'QenSA', '销货', '銷貨', 'Sales'), ('RT', 'QenAA', '收款', '收款', 'Receipt')"));
    }
    // Shows the window and turns the event loop a few rounds, so that queued events are handled
    // before a test touches the widgets.
    void open(TQenSummaryForm& w) {
        w.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // Finds the tool button by object name. A failed ASSERT leaves only this helper, not the
    // calling test, which is why the callers assert a record count after the click.
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
};

// Returns what the program wrote to standard output, waiting at most 30 seconds. A program that
// cannot be started yields an empty string, so the caller's text checks then fail.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST_F(SummaryWindowTest, RunsOnF3OpensBillsAndWritesSpreadsheetAndPdf) {
    ScriptedPrompter prompts;
    TQenAGForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    EXPECT_EQ(frame.mainTable().recordCount(), 0) << "nothing runs before the clerk asks";
    w.B_DD->setText("2026/11/01");
    w.E_DD->setText("2026/11/30");

    // The dialog: receipts listed, one list without page breaks.
    {
        // The dialog works on the window's own frame. Its buttons are set before build(), and the
        // widgets are looked up only after it; confirm() then carries the ticks into the report's
        // conditions and the saved settings checked below.
        ConditionDialog dlg(frame, &w);
        dlg.buttons = w.bar().dialogButtons;
        dlg.build();
        auto* receipts = qobject_cast<QCheckBox*>(dlg.widgetOf("CHKAMTN_RCV"));
        auto* page = qobject_cast<QCheckBox*>(dlg.widgetOf("CHKPAGE"));
        auto* approval = qobject_cast<QComboBox*>(dlg.widgetOf("COMBOCHK"));
        // qobject_cast gives null both for a missing widget and for one of another class, so this
        // stops the test before either is used.
        ASSERT_TRUE(receipts && page && approval);
        EXPECT_EQ(approval->count(), 3);
        receipts->setChecked(true);
        page->setChecked(false);
        EXPECT_TRUE(dlg.confirm());
    }
    EXPECT_TRUE(w.report().conditions.listReceipts);
    EXPECT_EQ(frame.savedSettings(0), "0,0000,1,1,0,0,1,1,,0,0");

    click(w, "btF3");
    MMemTable& t = frame.mainTable();
    ASSERT_GT(t.recordCount(), 0) << frame.lastError().toStdString();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    EXPECT_EQ(model->fieldAt(0), "CUS_SNM");
    EXPECT_EQ(model->fieldAt(1), "BIL_DD");
    // -1 marks a column or row not found. The assertion after the loops stops the test before such
    // a value can serve as an index.
    int billColumn = -1, receiptRow = -1, itemRow = -1, openingRow = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldAt(c) == "BIL_NO") billColumn = c;
    for (int r = 0; r < t.recordCount(); ++r) {
        const QString no = t.rowValue(r, t.fieldIndex("BIL_NO")).toString();
        if (no == "RT001") receiptRow = r;
        if (no == "SAA2") itemRow = r;
        // The opening row has no bill of its own; it is recognised by the report's text 10111
        // standing in the BIL_NO column.
        if (no == w.report().text(10111)) openingRow = r;
    }
    ASSERT_TRUE(billColumn >= 0 && receiptRow >= 0 && itemRow >= 0 && openingRow >= 0);
    // The row shows what is still open: 2500 invoiced less the 700 received by RT001.
    EXPECT_EQ(Decimal::fromVariant(t.rowValue(itemRow, t.fieldIndex("AMTN_NO"))).toString(), "1800");
    EXPECT_EQ(t.rowValue(itemRow, t.fieldIndex("BIL_NAME")).toString(), GetRemarkByLanguage(ctx(), "SA"));

    // A double click on a bill number opens its bill; on an opening row nothing.
    QStringList opened;
    // The hook records each call instead of opening a bill. It holds a reference to the local
    // list, so it is taken off again before the test ends.
    host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
    emit w.grid().doubleClicked(model->index(itemRow, billColumn));
    emit w.grid().doubleClicked(model->index(receiptRow, billColumn));
    emit w.grid().doubleClicked(model->index(openingRow, billColumn));
    // Column 0 is the customer's short name: a double click there must open nothing, even on a row
    // that has a bill.
    emit w.grid().doubleClicked(model->index(itemRow, 0));
    host().RunDLL1 = nullptr;
    EXPECT_EQ(opened, (QStringList{"QenSA:SAA2", "QenAA:RT001"}));

    // Outputs, read back: the spreadsheet and the PDF hold the rows and the heading.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("summary.xlsx"), pdf = dir.filePath("summary.pdf");
    w.bar().exportXlsx(xlsx);
    const test::ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    // A workbook keeps its texts in a shared table and its numbers in the sheet itself, so names
    // are looked for in one part and amounts in the other.
    const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(strings.contains("Pacific") && strings.contains("RT001") && strings.contains(frame.heading(1))) << strings.toStdString();
    EXPECT_TRUE(sheet.contains("<v>1800</v>") && sheet.contains("<v>700</v>")) << sheet.toStdString();
    w.bar().exportPdf(pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "%PDF");
    // The "-" makes pdftotext write to standard output, where run() collects it.
    const QString text = run("pdftotext", {pdf, "-"});
    // The PDF prints the amount as 1,800.00, whereas the spreadsheet holds the bare number 1800.
    EXPECT_TRUE(text.contains("RT001") && text.contains("1,800.00") && text.contains("Harbour")) << text.toStdString();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    w.close();
}

TEST_F(SummaryWindowTest, ThePayableWindowByAreaWithItsPanelSwitchAndPageHeads) {
    ScriptedPrompter prompts;
    TQenBGForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    w.B_DD->setText("2026/11/01");
    w.E_DD->setText("2026/11/30");
    auto* types = w.bar().findChild<QComboBox*>("ReportType");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(2);
    // setCurrentIndex alone does not emit activated, which Qt reserves for a choice made by the
    // user, so the test emits it to trigger the view change.
    emit types->activated(2);
    EXPECT_EQ(w.report().conditions.view, 2);
    EXPECT_FALSE(w.Btn->isHidden());
    EXPECT_FALSE(w.B_Condition->isHidden()) << "view 2 starts on the party range";
    // The button swaps the two panels: the first click hides the party range and shows the area
    // edit, the second brings the range back. isHidden() tells what was set on the widget itself,
    // whatever the state of its parents.
    w.Btn->click();
    EXPECT_TRUE(w.B_Condition->isHidden());
    EXPECT_FALSE(w.EditAREA->isHidden());
    w.EditAREA->setText("S");
    w.Btn->click();
    EXPECT_FALSE(w.B_Condition->isHidden());

    click(w, "btF3");
    MMemTable& t = frame.mainTable();
    ASSERT_GT(t.recordCount(), 0) << frame.lastError().toStdString();
    // Row 0 is P1: its customer C02 lies in area S, which AREA names South, and 4200 less the 1200
    // paid by PT001 leaves 3000.
    EXPECT_EQ(t.rowValue(0, t.fieldIndex("AREA_NAME")).toString(), "South");
    EXPECT_EQ(t.rowValue(0, t.fieldIndex("BIL_NO")).toString(), "SAP1");
    EXPECT_EQ(Decimal::fromVariant(t.rowValue(0, t.fieldIndex("AMTN_NO"))).toString(), "3000");
    // The saved default is a page per group: one head, no grand total, no heading lines.
    MMemTable& heads = frame.groupHeadTable();
    ASSERT_EQ(heads.recordCount(), 1);
    // The head is the form's own label followed by the area as code and name. The label is loaded
    // from the resources, so the check does not depend on the language.
    EXPECT_EQ(heads.rowValue(0, heads.fieldIndex("TABLEHEAD3")).toString(),
              LoadFormResourceStr(ctx(), "INVCG", 10137) + ":S(South)");
    EXPECT_TRUE(frame.heading(1).isEmpty());
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    w.close();
}
