// The receipt and payment detail list windows driven through their widgets: nothing runs before
// F3, the period typed, the view's range picked in its lookup, the summary of the kinds under the
// grid, the drill-down to the receipt and the pick list of the bills a row names, the kinds'
// picker of the condition dialog, and the spreadsheet and PDF they write, read back.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Calendar.h"
#include "Edits.h"
#include "HostInterface.h"
#include "Language.h"
#include "Prompt.h"
#include "ReceiptReportsFixture.h"
#include "ReportWindowDriving.h"
#include "ZipEntries.h"
#include "receiptreports/ui/QenAE.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

namespace {

class DetailListWindowTest : public ReceiptReportsTest {
protected:
    void SetUp() override {
        ReceiptReportsTest::SetUp();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, COMP_BOSS) VALUES (?, ?, 'The boss', 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        customer("C001", "North");
        customer("C002", "South");
        company().exec(Sql("INSERT INTO DEPT (DEP, NAME) VALUES ('0000', 'Company')"));
        item("1", "A1", "C001", "SA", "S0001", "INV1");
        item("1", "A2", "C001", "SB", "S0002", "INV2");
        // The lines are dated today because the windows start with the period of the current
        // month; a fixed date would drop out of the list as time passes.
        const QDate today = QDate::currentDate();
        line("1", "R001", 1, today, "C001", {{"AMTN_BC", money("1500")}, {"AMTN_BB", money("20.5")}});
        // The two write-offs, 1000 and 520.5, add up to the line's 1500 cash and 20.5 bank. They
        // go to items of two different bills, so the drill-down has to ask which one to open.
        writeOff("1", "R001", 1, 1, "A1", "1000");
        writeOff("1", "R001", 1, 2, "A2", "520.5");
        line("1", "R002", 1, today, "C002", {{"AMTN_BC", money("7")}});
        line("2", "P001", 1, today, "C002", {{"AMTN_BB", money("300")}});
        // Maps a bill kind to the menu that opens it: the SB bill picked later is expected to open
        // as InvSB.
        Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES ('RT', 'QenAA'), ('SB', 'InvSB')"));
    }
    template <typename W>
    void open(W& w) {
        w.show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
};

}  // namespace

TEST_F(DetailListWindowTest, TheReceiptListRunsOnF3ShowsItsSummaryAndOpensTheBills) {
    ScriptedPrompter prompts;
    TQenAEForm w(ctx());
    open(w);
    MMemTable& t = w.report().frame().mainTable();
    EXPECT_EQ(t.recordCount(), 0) << "nothing runs before F3";
    EXPECT_FALSE(w.B_Condition->isHidden()) << "the customer range";
    // C002 alone, picked in the customer lookup.
    PickInLookup("C002");
    PressF9(w.B_Condition);
    EXPECT_EQ(w.B_Condition->text(), "C002");
    // With both ends of the range at C002, the receipt R001 of C001 stays out and one row is left.
    w.E_Condition->setText("C002");
    ClickButton(w, "btF3");
    ASSERT_EQ(t.recordCount(), 1) << w.report().frame().lastError().toStdString();
    EXPECT_EQ(CellText(t, 0, "RP_NO"), "R002");
    EXPECT_FALSE(DateIsEmpty(w.B_DD->text())) << "the period of this month written back";

    // By date: every receipt; the summary of the kinds under the grid.
    ChooseReportType(w.bar(), 2);
    EXPECT_TRUE(w.B_Condition->isHidden());
    ClickButton(w, "btF3");
    // A line gives a row for each kind with an amount: R001 gives cash 1500 and bank 20.5, R002
    // gives cash 7. The summary then adds the cash to 1507.
    ASSERT_EQ(t.recordCount(), 3);
    auto* summary = w.findChild<QLabel*>("Summary");
    ASSERT_NE(summary, nullptr);
    const QStringList lines = summary->text().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].startsWith(w.report().kindName(1) + "    :1507")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(w.report().kindName(2) + ":20.5")) << lines[1].toStdString();

    // The receipt, and one of the two bills its write-offs took.
    auto* model = w.grid().model();
    QStringList opened;
    // Stands in for the host's program launcher and notes menu and number. It refers to the local
    // list, so it is taken out again once the drill-downs are done.
    host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
    emit w.grid().doubleClicked(model->index(0, GridColumnOf(model, "RP_NO")));
    EXPECT_EQ(opened, QStringList{"QenAA:R001"});
    // The bills column has to be in the grid before a cell of it can be double-clicked, so the new
    // order is set on the frame and then applied to the view.
    w.report().frame().setColumnOrder({"RP_NO", "BodyBIL"});
    w.bar().applyColumns();
    // The pick list is modal and holds up the double-click below until it closes. The steps that
    // answer it are therefore queued beforehand and run inside its own event loop; queued
    // afterwards, they would never get their turn.
    QTimer::singleShot(0, [] {
        auto* pick = qobject_cast<TQenAE1Form*>(QApplication::activeModalWidget());
        ASSERT_NE(pick, nullptr) << "the pick list";
        EXPECT_EQ(pick->ListBox->count(), 2);
        EXPECT_EQ(pick->ListBox->currentRow(), 0) << "the first bill chosen";
        // Row 1 is the second bill, SB with S0002; moving off the preselected row proves that the
        // choice counts and not the default.
        pick->ListBox->setCurrentRow(1);
        QKeyEvent f8(QEvent::KeyPress, Qt::Key_F8, Qt::NoModifier);
        QApplication::sendEvent(pick, &f8);
    });
    emit w.grid().doubleClicked(model->index(0, GridColumnOf(model, "BODYBIL")));
    host().RunDLL1 = nullptr;
    EXPECT_EQ(opened, (QStringList{"QenAA:R001", "InvSB:S0002"}));

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("receipts.xlsx"), pdf = dir.filePath("receipts.pdf");
    w.bar().exportXlsx(xlsx);
    const ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    // The ampersand between kind and number is escaped in the XML of the workbook, while the PDF
    // text below has it plain.
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/sharedStrings.xml")).contains("SA&amp;S0001;SB&amp;S0002"));
    w.bar().exportPdf(pdf);
    const QString page = PdfText(pdf);
    EXPECT_TRUE(page.contains("SA&S0001;SB&S0002") && page.contains(":1507")) << "the rows and the summary" << page.toStdString();
    w.close();
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join('\n').toStdString();
}

TEST_F(DetailListWindowTest, ThePaymentListPicksItsKindsInTheDialogAndHasNoSummary) {
    ScriptedPrompter prompts;
    TQenBEForm w(ctx());
    open(w);
    ChooseReportType(w.bar(), 3);
    ConditionDialog dlg(w.report().frame(), &w);
    dlg.buttons = w.bar().dialogButtons;
    dlg.build();
    auto* kinds = qobject_cast<QLineEdit*>(dlg.widgetOf("ED_AMTN"));
    ASSERT_NE(kinds, nullptr);
    // Emptied first, so that the text afterwards comes from the picker alone.
    kinds->setText("");
    {
        // The picker offers the kinds by their captions but writes back the code, here 2. The
        // scripted pick lives in this block only, so it covers this one click.
        PickCodes pick({LoadFormStr(ctx(), "QENAE", 10042)});
        kinds->parentWidget()->findChild<QToolButton*>()->click();
    }
    EXPECT_EQ(kinds->text(), "2");
    ASSERT_TRUE(dlg.confirm());
    EXPECT_EQ(w.report().conditions.kinds, "2");
    ClickButton(w, "btF3");
    MMemTable& t = w.report().frame().mainTable();
    // P001 holds 300 in the bank amount and nothing else, so choosing kind 2 gives exactly one
    // row.
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(CellText(t, 0, "AMTN"), "300");
    EXPECT_EQ(w.findChild<QLabel*>("Summary"), nullptr);
    EXPECT_TRUE(w.report().frame().PrintExtras.footerLines.isEmpty());

    // A kinds list with a repeat is refused in the dialog.
    ConditionDialog again(w.report().frame(), &w);
    again.buttons = w.bar().dialogButtons;
    again.build();
    qobject_cast<QLineEdit*>(again.widgetOf("ED_AMTN"))->setText("1;1");
    // The answer to the refusal message is queued before confirming, since the message appears
    // during the call. The conditions must still hold the 2 of the first dialog afterwards.
    prompts.answers << mrOK;
    EXPECT_FALSE(again.confirm());
    EXPECT_EQ(w.report().conditions.kinds, "2");
    w.close();
}
