// The notes report windows driven through their widgets: the detail's note range typed and its
// statuses picked in the condition dialog, F3, the drill-down to the note, the spreadsheet and
// PDF read back, the summary's parameter string arriving as a message; the ageing's base date and
// widths, its graph; the summary's period and the double click that opens the detail.
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include "Edits.h"
#include "HostInterface.h"
#include "NotesFixture.h"
#include "ReportGraphView.h"
#include "ReportWindowDriving.h"
#include "WindowMessages.h"
#include "ZipEntries.h"
#include "notesreports/ui/QenCe.h"
#include "notesreports/ui/QenCg.h"
#include "notesreports/ui/QenCh.h"
#include "notesreports/ui/Qencd.h"
#include "notesreports/ui/Qenci.h"
#include "notesreports/ui/qencf.h"
#include "Edition.h"

using namespace qen;
using namespace qen::test;

namespace {

// Every test starts with the shared notes stored and the run's own user entered in PSWD. The
// DATAEX row supplies the menu name QenCA that the drill-down test expects when it opens a
// receivable note.
class NotesWindowsTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        sharedNotes();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, NAME, COMP_BOSS) VALUES (?, ?, 'Clerk', 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME) VALUES ('R0', 'QenCA')"));
    }
    // Handling one event can post others, so several passes are made. It does not wait for time to
    // pass.
    static void settle() {
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    template <typename W>
    void open(W& w) {
        w.show();
        settle();
    }
    // Reads the result table by row index, subtotal and total rows included, and trims each cell
    // so that padding does not affect the comparison.
    static QStringList column(MMemTable& t, const char* field) {
        QStringList out;
        for (int r = 0; r < t.recordCount(); ++r) out << CellText(t, r, field).trimmed();
        return out;
    }
};

}  // namespace

TEST_F(NotesWindowsTest, TheDetailRunsItsRangeAndStatusesOpensTheNoteAndPrints) {
    TQENCDForm w(ctx());
    open(w);
    MMemTable& t = w.report().frame().mainTable();
    EXPECT_EQ(t.recordCount(), 0) << "nothing runs before F3";
    EXPECT_FALSE(w.B_Condition->isHidden()) << "the note range of type 0";
    EXPECT_TRUE(w.B_DD->isHidden()) << "type 0 has no dates";
    // Both ends of the range are the same number, so only N01 can appear.
    w.B_Condition->setText("N01");
    w.E_Condition->setText("N01");
    {
        // The dialog is built and confirmed directly, without a modal loop. The buttons are
        // assigned before build(), and widgetOf() is asked only afterwards.
        ConditionDialog dlg(w.report().frame(), &w);
        dlg.buttons = w.bar().dialogButtons;
        dlg.build();
        auto* statuses = qobject_cast<QLineEdit*>(dlg.widgetOf("ED_CHK_STS"));
        ASSERT_NE(statuses, nullptr);
        {
            // The scripted choice must exist before the click that asks for it. The expected text
            // begins with 0, which is not among the picks: chosen codes are added to what the
            // field already holds.
            PickCodes pick({"1", "7"});
            statuses->parentWidget()->findChild<QToolButton*>()->click();
        }
        EXPECT_EQ(statuses->text(), "0;1;7");
        ASSERT_TRUE(dlg.confirm());
    }
    EXPECT_EQ(w.report().conditions.statuses, "0;1;7");
    ClickButton(w, "btF3");
    // One row for each step of N01's history: statuses 0, 1 and 7. The first has no voucher, which
    // the next check reads as an empty cell.
    ASSERT_EQ(t.recordCount(), 3) << w.report().frame().lastError().toStdString();
    EXPECT_EQ(column(t, "VOH_NO"), (QStringList{"", "VN012", "VN013"}));

    auto* model = w.grid().model();
    QStringList opened;
    // The hook belongs to the shared host and its lambda refers to the local list, so it is
    // cleared right after the click, before the list goes out of scope.
    host().RunDLL1 = [&](const QString& menu, const QString& no) { opened << menu + ":" + no; };
    // The grid's signal is emitted directly, with the column looked up by field name, so neither
    // mouse position nor column order matters.
    emit w.grid().doubleClicked(model->index(0, GridColumnOf(model, "CHK_NO")));
    host().RunDLL1 = nullptr;
    EXPECT_EQ(opened, QStringList{"QenCA:N01"});

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("notes.xlsx"), pdf = dir.filePath("notes.pdf");
    w.bar().exportXlsx(xlsx);
    // An xlsx file is a ZIP archive whose cell texts usually sit in the shared strings part. The
    // note stores only BK1, so finding the bank's name shows that it was looked up in BANK.
    const ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    EXPECT_TRUE(QString::fromUtf8(zip.read("xl/sharedStrings.xml")).contains("First bank"));
    w.bar().exportPdf(pdf);
    const QString page = PdfText(pdf);
    EXPECT_TRUE(page.contains("N01") && page.contains("Cus one")) << page.toStdString();

    // The summary's string: the report is made at once, in type 4, with every status.
    QenMessageEvent m(WM_OPENWITHPARAM, shown(QDate(2026, 1, 1)) + "," + shown(QDate(2026, 1, 31)) + ",4,1,C1,C1,0000,1,RUNQenCD,");
    // sendEvent delivers synchronously and does not take ownership, which is why the event can
    // live on the stack. January and C1 select N01 and N02, received on the 5th and the 20th; a
    // customer subtotal and the grand total follow.
    QApplication::sendEvent(&w, &m);
    settle();
    EXPECT_EQ(w.report().conditions.type, 4);
    EXPECT_EQ(w.B_Condition->text(), "C1");
    EXPECT_EQ(column(t, "CHK_NO"), (QStringList{"N01", "N02", "客户小计", "合计"}));
    w.close();
}

TEST_F(NotesWindowsTest, ThePayableDetailRunsByDueDate) {
    TQenCgForm w(ctx());
    open(w);
    ChooseReportType(w.bar(), 1);
    EXPECT_FALSE(w.B_DD->isHidden());
    EXPECT_TRUE(w.B_Condition->isHidden());
    w.B_DD->setDate(QDate(2026, 1, 1));
    w.E_DD->setDate(QDate(2026, 12, 31));
    ClickButton(w, "btF3");
    MMemTable& t = w.report().frame().mainTable();
    // P01 falls due on February 10 and P02 on March 1, so each due date forms its own group with a
    // subtotal behind it. This list ends without a grand total.
    EXPECT_EQ(column(t, "CHK_NO"), (QStringList{"P01", "日期小计", "P02", "日期小计"})) << w.report().frame().lastError().toStdString();
    w.close();
}

TEST_F(NotesWindowsTest, TheAgeingsTakeTheirBaseDateAndWidths) {
    TQenCFForm w(ctx());
    open(w);
    EXPECT_TRUE(w.E_DD->isHidden()) << "one base date";
    w.B_DD->setDate(QDate(2026, 3, 1));
    {
        ConditionDialog dlg(w.report().frame(), &w);
        dlg.buttons = w.bar().dialogButtons;
        dlg.build();
        auto* days = qobject_cast<QLineEdit*>(dlg.widgetOf("ED_DAYS"));
        ASSERT_NE(days, nullptr);
        // Mixes a space and a semicolon on purpose: both separate the widths.
        days->setText("10 20;30");
        ASSERT_TRUE(dlg.confirm());
    }
    ClickButton(w, "btF3");
    MMemTable& t = w.report().frame().mainTable();
    ASSERT_EQ(column(t, "CUS_NO"), (QStringList{"C1", "C2"})) << w.report().frame().lastError().toStdString();
    // C2's shared notes are N03 of 200 and N05 of 75, so 200 here means N03 alone.
    EXPECT_EQ(CellText(t, 1, "AMTN2"), "200");
    EXPECT_EQ(w.report().frame().graphTable().recordCount(), 4);
    ASSERT_NE(w.graph(), nullptr);
    w.close();

    TQenCIForm p(ctx());
    open(p);
    p.B_DD->setDate(QDate(2026, 3, 1));
    ClickButton(p, "btF3");
    // The 80 is P02. P01 took its last status, 7, on February 10, before the base date.
    EXPECT_EQ(column(p.report().frame().mainTable(), "AMTN0"), QStringList{"80"});
    p.close();
}

TEST_F(NotesWindowsTest, TheSummariesRunTheirPeriodAndOpenTheDetail) {
    TQenCeForm w(ctx());
    open(w);
    ChooseReportType(w.bar(), 1);
    w.B_DD->setDate(QDate(2026, 2, 1));
    w.E_DD->setDate(QDate(2026, 2, 28));
    ClickButton(w, "btF3");
    MMemTable& t = w.report().frame().mainTable();
    ASSERT_EQ(column(t, "CUS_NO"), (QStringList{"C1", "C2", ""})) << w.report().frame().lastError().toStdString();
    // C1 holds N01 and N02, 100 + 50.5, because N01 leaves only on March 10. C2 has just N03, as
    // N05 arrives on March 1. N04, received and given up within February, leaves no row. The total
    // is 150.5 + 200 = 350.5.
    EXPECT_EQ(column(t, "AMTN_END"), (QStringList{"150.5", "200", "350.5"})) << "N03 back from collection is received once";
    QStringList programs;
    host().RunDLL2 = [&](const QString& program, const QString& param) { programs << program + "|" + param; };
    auto* model = w.grid().model();
    emit w.grid().doubleClicked(model->index(1, GridColumnOf(model, "AMTN_END")));
    host().RunDLL2 = nullptr;
    // The string has the same layout as the one the first test sends to the detail window, so a
    // change of format concerns both tests.
    EXPECT_EQ(programs, QStringList{"QenCD|" + shown(QDate(2026, 2, 1)) + "," + shown(QDate(2026, 2, 28)) + ",4,1,C2,C2,0000,1,RUNQenCD,"});
    w.close();

    TQenChForm p(ctx());
    open(p);
    p.B_DD->setDate(QDate(2026, 2, 1));
    p.E_DD->setDate(QDate(2026, 2, 28));
    ClickButton(p, "btF3");
    // P02 without a department gives 80. P01 under D1 was issued in January, so its row shows 0
    // for the period but is still listed; the last 80 is the total.
    EXPECT_EQ(column(p.report().frame().mainTable(), "AMTN_FP"), (QStringList{"80", "0", "80"})) << "per supplier and department";
    p.close();
}
