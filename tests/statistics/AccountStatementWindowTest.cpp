// The account movement windows on a company with items and receipts: the period and range typed,
// the condition dialog's widgets, F3, a double click to a bill and a voucher, a type change that
// empties the panel, and the spreadsheet and PDF they write, read back.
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
#include "Edits.h"
#include "FunctionButtonsBar.h"
#include "HostInterface.h"
#include "Language.h"
#include "MPrintWindow.h"
#include "Prompt.h"
#include "TestCompany.h"
#include "ZipEntries.h"
#include "common/Lookups.h"
#include "statistics/ui/QenAJ.h"
#include "Edition.h"

using namespace qen;

namespace {

// The year is fixed at 2026 and the time at midnight, so every seeded date falls in the year the
// tests type into the date range.
QVariant day(int m, int d) { return QDateTime(QDate(2026, m, d), QTime(0, 0)); }

// Seeds a small ledger whose balances can be checked by hand. Side 1 has one item before November
// and two inside it, side 2 has one in November, and each side has one settlement. Changing an
// amount or date here changes the balances the tests expect.
class AccountStatementWindowTest : public test::CompanyTest {
protected:
    // The base set-up comes first because the inserts below go through company() and ctx().
    void SetUp() override {
        CompanyTest::SetUp();
        // Printing and exporting need the user's print right.
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('C01', '3', 'Pacific Lighting', 'Pacific'), "
                           "('C02', '3', 'Harbour Trading', 'Harbour')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME) VALUES ('S1', 'Wang')"));
        // A1 is dated in September so that a November report has to carry its 1000 forward as an
        // opening balance. The other three items fall inside the period.
        const struct {
            const char *side, *no, *cus, *amtn, *bilId;
            int month, dd;
        } items[] = {{"1", "A1", "C01", "1000", "SA", 9, 3},  {"1", "A2", "C01", "2500", "SA", 11, 4},
                     {"1", "A3", "C02", "800", "SA", 11, 9},  {"2", "P1", "C02", "4200", "PC", 11, 6}};
        // Bill numbers are "SA" plus the item number whatever the kind, so A2 becomes SAA2 and the
        // PC item P1 becomes SAP1. The tests look rows up by these numbers.
        for (const auto& i : items)
            company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, SAL_NO, AMTN) "
                               "VALUES (?, '2', ?, ?, ?, ?, ?, 'S1', ?)",
                               {i.side, i.no, i.cus, i.bilId, QStringLiteral("SA%1").arg(i.no), day(i.month, i.dd),
                                QVariant::fromValue(Decimal::fromString(QLatin1String(i.amtn)))}));
        // Only RT001 carries a voucher number, which the drill check on VOH_NO relies on.
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN, VOH_NO) VALUES "
                           "('1', 'RT001', 1, ?, 'C01', 'BOSS', 'MK001'), ('2', 'PT001', 1, ?, 'C02', 'BOSS', NULL)",
                           {day(11, 15), day(11, 16)}));
        // Ties each settlement to an item through ARP_NO: 700 against A2 and 1200 against P1.
        // These amounts bring the running balances down to 2800 and 3000.
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS) VALUES "
                           "('1', 'RT001', 1, 1, 'A2', '2', 'C01', ?, 700), ('2', 'PT001', 1, 1, 'P1', '2', 'C02', ?, 1200)",
                           {day(11, 15), day(11, 16)}));
        // These rows go to the template database, not the company's. They supply both the menu a
        // bill kind opens and its name per language, so the expected "QenSA" and "QenAA" come from
        // here.
        Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME, REM_GB, REM_BIG5, REM_ENG) VALUES "
                                            "('SA', 'QenSA', '销货', '銷貨', 'Sales'), ('RT', 'QenAA', '收款', '收款', 'Receipt'), "
                                            "('MK', 'QenMK', '凭证', '憑證', 'Voucher')"));
    }
    // Several rounds of event processing let work queued by one handler run before the test
    // touches the widgets.
    static void open(QWidget& w) {
        w.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // A missing button fails the test but ends only this helper, since a fatal assertion returns
    // from the function it stands in. The caller carries on.
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // Gives the first row with that bill number, or -1 when there is none, so callers check the
    // result before reading a row.
    static int rowOf(MMemTable& t, const QString& no) {
        for (int r = 0; r < t.recordCount(); ++r)
            if (t.rowValue(r, t.fieldIndex("BIL_NO")).toString() == no) return r;
        return -1;
    }
};

// Waits at most 30 seconds. A program that cannot start yields an empty string, which then fails
// the caller's text checks.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST_F(AccountStatementWindowTest, RunsOnF3OpensBillsAndVouchersAndWritesSpreadsheetAndPdf) {
    // Declared before the window so that it outlives it. Its list of shown prompts must still be
    // empty at the end.
    ScriptedPrompter prompts;
    TQenAJForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    EXPECT_EQ(frame.mainTable().recordCount(), 0) << "nothing runs before the clerk asks";
    w.MDateEdit1->setText("2026/11/01");
    w.MDateEdit2->setText("2026/11/30");
    w.MEdit1->setText("C01");
    w.MEdit2->setText("C02");

    // The dialog: one list without page breaks.
    {
        // The dialog works on the window's own frame, and its buttons are set before build(). The
        // block destroys it before F3 runs.
        ConditionDialog dlg(frame, &w);
        dlg.buttons = w.bar().dialogButtons;
        dlg.build();
        auto* page = qobject_cast<QCheckBox*>(dlg.widgetOf("CHKPAGE"));
        auto* sums = qobject_cast<QCheckBox*>(dlg.widgetOf("CHKSUM"));
        auto* approval = qobject_cast<QComboBox*>(dlg.widgetOf("COMBOCHK"));
        // The casts give null for a missing widget as well as for one of another class, so this
        // one check covers both.
        ASSERT_TRUE(page && sums && approval);
        EXPECT_EQ(approval->count(), 3);
        EXPECT_TRUE(page->isChecked()) << "the default is a page per customer";
        page->setChecked(false);
        EXPECT_TRUE(dlg.confirm());
    }
    // Confirming has to reach the report's conditions and the saved settings, not just the check
    // box.
    EXPECT_FALSE(w.report().conditions.pagePerGroup);
    EXPECT_EQ(frame.savedSettings(0), "0,0000,1,0,1,1,,0");

    click(w, "btF3");
    MMemTable& t = frame.mainTable();
    ASSERT_GT(t.recordCount(), 0) << frame.lastError().toStdString();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    EXPECT_EQ(model->fieldAt(0), "CUS_SNM");
    EXPECT_EQ(model->fieldAt(1), "BIL_DD");
    int billColumn = -1, vohColumn = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->fieldAt(c) == "BIL_NO") billColumn = c;
        if (model->fieldAt(c) == "VOH_NO") vohColumn = c;
    }
    // The opening row is expected directly above the customer's first item in the period. The
    // check that item is above 0 keeps that index valid.
    const int item = rowOf(t, "SAA2"), receipt = rowOf(t, "RT001"), opening = item - 1;
    ASSERT_TRUE(billColumn >= 0 && item > 0 && receipt > item);
    // The opening balance is A1's 1000. Adding A2's 2500 gives 3500, and the receipt of 700 leaves
    // the 2800 expected on the receipt row.
    EXPECT_EQ(Decimal::fromVariant(t.rowValue(opening, t.fieldIndex("AMTN_SUM"))).toString(), "1000");
    EXPECT_EQ(Decimal::fromVariant(t.rowValue(receipt, t.fieldIndex("AMTN_SUM"))).toString(), "2800");
    EXPECT_EQ(t.rowValue(item, t.fieldIndex("TYPE")).toString(), GetRemarkByLanguage(ctx(), "SA"));
    EXPECT_EQ(t.rowValue(item, t.fieldIndex("SALM")).toString(), "Wang");
    EXPECT_EQ(frame.heading(2), w.report().text(12001) + ":2026/11/01 ~ 2026/11/30");

    // A double click on a bill number opens its bill, on the opening row nothing.
    QStringList opened;
    // The handler captures a local list by reference, so it is cleared again once the clicks are
    // done.
    host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
    emit w.grid().doubleClicked(model->index(item, billColumn));
    emit w.grid().doubleClicked(model->index(receipt, billColumn));
    emit w.grid().doubleClicked(model->index(opening, billColumn));
    // Column 0 holds the customer's short name, so there is no bill to open. The handler is still
    // set here, so a wrong opening would also show up in the list.
    EXPECT_FALSE(w.openAt(item, 0));
    host().RunDLL1 = nullptr;
    EXPECT_EQ(opened, (QStringList{"QenSA:SAA2", "QenAA:RT001"}));
    EXPECT_EQ(vohColumn, -1) << "the voucher column is not shown in type 0";
    // The drill goes by field name, so the voucher can be reached although its column is not
    // displayed.
    EXPECT_EQ(w.report().drillAt(receipt, "VOH_NO").number, "MK001");

    // Outputs, read back.
    QTemporaryDir dir;
    const QString xlsx = dir.filePath("movements.xlsx"), pdf = dir.filePath("movements.pdf");
    w.bar().exportXlsx(xlsx);
    const test::ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    // A workbook may keep cell texts in a shared table apart from the sheet, while numbers stand
    // in the sheet itself, hence the two parts read.
    const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    const QString sheet = QString::fromUtf8(zip.read("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(strings.contains("Pacific") && strings.contains("RT001")) << strings.toStdString();
    EXPECT_TRUE(sheet.contains("<v>2800</v>") && sheet.contains("<v>700</v>")) << sheet.toStdString();
    w.bar().exportPdf(pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "%PDF");
    // The dash sends the extracted text to standard output. The PDF shows the balance formatted as
    // 2,800.00, where the spreadsheet holds the bare 2800.
    const QString text = run("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains("RT001") && text.contains("2,800.00") && text.contains("Harbour")) << text.toStdString();

    // Another type empties the range; type 2 shows the salesmen.
    auto* types = w.bar().findChild<QComboBox*>("ReportType");
    ASSERT_NE(types, nullptr);
    types->setCurrentIndex(2);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself.
    emit types->activated(2);
    EXPECT_EQ(w.report().conditions.type, 2);
    EXPECT_TRUE(w.MEdit1->text().isEmpty());
    // isHidden reads the widget's own state, where isVisible would also depend on its parents.
    EXPECT_TRUE(w.MEdit1->isHidden());
    EXPECT_FALSE(w.SalmEdit->isHidden());
    types->setCurrentIndex(3);
    emit types->activated(3);
    EXPECT_FALSE(w.AreaEdit->isHidden());
    w.Btn->click();
    EXPECT_FALSE(w.MEdit1->isHidden()) << "the switch shows the customer range";
    // Choosing the shown type again empties the panel and opens type 3 on its areas.
    w.MEdit1->setText("C01");
    // The index stays at 3, so only activated can announce this choice; a handler on index changes
    // would miss it.
    emit types->activated(3);
    EXPECT_TRUE(w.MEdit1->text().isEmpty());
    EXPECT_TRUE(w.MEdit1->isHidden());
    EXPECT_FALSE(w.AreaEdit->isHidden());
    // The area field is already showing this time, so this checks that its text is emptied even
    // when the panel does not switch.
    w.AreaEdit->setText("N");
    emit types->activated(3);
    EXPECT_TRUE(w.AreaEdit->text().isEmpty());
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    w.close();
}

TEST_F(AccountStatementWindowTest, ThePayableWindowBySalesman) {
    ScriptedPrompter prompts;
    TQenBJForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    w.MDateEdit1->setText("2026/11/01");
    w.MDateEdit2->setText("2026/11/30");
    auto* types = w.bar().findChild<QComboBox*>("ReportType");
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->count(), 3);
    types->setCurrentIndex(2);
    emit types->activated(2);
    w.SalmEdit->setText("S1");
    click(w, "btF3");
    MMemTable& t = frame.mainTable();
    const int pc = rowOf(t, "SAP1"), pt = rowOf(t, "PT001");
    // The payment must follow its bill directly. No side 2 item precedes November, so the balance
    // starts from the bill: 4200 less 1200 gives 3000.
    ASSERT_TRUE(pc >= 0 && pt == pc + 1) << frame.lastError().toStdString();
    EXPECT_EQ(t.rowValue(pc, t.fieldIndex("SALM")).toString(), "Wang");
    EXPECT_EQ(Decimal::fromVariant(t.rowValue(pt, t.fieldIndex("AMTN_SUM"))).toString(), "3000");
    EXPECT_TRUE(w.Btn->isHidden());
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
    w.close();
}

// A bill kind the suite's list of kinds does not name is shown by the module's own name of it,
// in the interface's language, never by its code.
TEST_F(AccountStatementWindowTest, BillKindsAreShownByName) {
    // Without this row the SA name has to come from elsewhere. In both Chinese cases the expected
    // name differs from the deleted one by its last character, which proves the fallback; in
    // English the two are the same. RT keeps its row.
    Database::exec(company().tpl(), Sql("DELETE FROM DATAEX WHERE BIL_ID = 'SA'"));
    const struct {
        int language;
        const char *sales, *receipt;
    } cases[] = {{0, "销货单", "收款"}, {1, "銷貨單", "收款"}, {2, "Sales", "Receipt"}};
    for (const auto& c : cases) {
        // Set before the window is constructed, and each language gets a fresh window.
        ctx().record.LanguageNo = c.language;
        ScriptedPrompter prompts;
        TQenAJForm w(ctx());
        open(w);
        w.MDateEdit1->setText("2026/11/01");
        w.MDateEdit2->setText("2026/11/30");
        w.MEdit1->setText("C01");
        w.MEdit2->setText("C01");
        click(w, "btF3");
        MMemTable& t = w.report().frame().mainTable();
        const auto* model = static_cast<DataSetModel*>(w.grid().model());
        const int type = model->columnOf("TYPE"), item = rowOf(t, "SAA2"), receipt = rowOf(t, "RT001");
        ASSERT_TRUE(type >= 0 && item >= 0 && receipt >= 0) << w.report().frame().lastError().toStdString();
        // Reads the text the grid displays through the model, not the value stored in the table.
        EXPECT_EQ(model->index(item, type).data().toString(), QString::fromUtf8(c.sales)) << c.language;
        EXPECT_EQ(model->index(receipt, type).data().toString(), QString::fromUtf8(c.receipt)) << c.language;
        EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
        w.close();
    }
}
