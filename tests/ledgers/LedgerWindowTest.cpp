// The detail ledger windows on a company with a sales bill and its receipt: nothing runs before
// the clerk asks, F3 with the typed period, a date that cannot be read, a drill-in string that
// makes the report, drill-out to the bill and the voucher, and the spreadsheet and PDF it writes.
#include <QApplication>
#include <QFile>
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
#include "Prompt.h"
#include "TestCompany.h"
#include "WindowMessages.h"
#include "ZipEntries.h"
#include "ledgers/ui/QenAF.h"
#include "mail/ui/PEMail.h"
#include "Edition.h"

using namespace qen;

namespace {

// Drives the detail ledger windows as live Qt windows on a company database that the fixture fills
// with one bill of 1370 and a receipt clearing 370 of it. The tests pump the event loop, fill the
// condition edits, click tool buttons by object name, and read the result from the report frame's
// main table. Drill-outs reach the host's RunDLL1 hook, which the fixture replaces with a
// recorder, and messages are collected by a ScriptedPrompter made before the window.
QVariant day(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

class LedgerWindowTest : public test::CompanyTest {
protected:
    // The base set-up comes first because the inserts below use its company and context. The PSWD
    // row goes to the users database and the DATAEX rows to the template database, not to the
    // company's own.
    void SetUp() override {
        CompanyTest::SetUp();
        Database::exec(qen::UsersDatabase(company().ctx()), Sql("INSERT INTO PSWD (COMPNO, USR, COMP_BOSS) VALUES (?, ?, 'T')",
                                            {ctx().record.CompNo, ctx().record.UserName}));
        company().exec(Sql("INSERT INTO CUST (CUS_NO, OBJ_ID, NAME, SNM) VALUES ('C01', '1', 'Pacific Lighting', 'Pacific')"));
        company().exec(Sql("INSERT INTO MF_PSS (PS_ID, PS_NO, PS_DD, CUS_NO, VOH_NO) VALUES ('SA', 'SA001', ?, 'C01', 'MK9')",
                           {day(QDate(2026, 3, 5))}));
        // The two lines come to 1000 + 170 and 200 + 0, together the 1370 that the MF_ARP item
        // carries.
        company().exec(Sql("INSERT INTO TF_PSS (PS_ID, PS_NO, ITM, PRD_NO, PRD_NAME, QTY, AMTN_NET, TAX) VALUES "
                           "('SA', 'SA001', 1, 'P1', 'Lamp', 2, 1000, 170), ('SA', 'SA001', 2, 'P2', 'Cable', 1, 200, 0)"));
        company().exec(Sql("INSERT INTO MF_ARP (ARP_ID, OPN_ID, ARP_NO, CUS_NO, BIL_ID, BIL_NO, BIL_DD, PAY_DD, AMTN) "
                           "VALUES ('1', '2', 'A1', 'C01', 'SA', 'SA001', ?, ?, 1370)",
                           {day(QDate(2026, 3, 5)), day(QDate(2026, 3, 5))}));
        company().exec(Sql("INSERT INTO TF_QEN (RP_ID, RP_NO, ITM, RP_DD, CUS_NO, CHK_MAN) VALUES ('1', 'RC001', 1, ?, 'C01', 'ADMIN')",
                           {day(QDate(2026, 3, 20))}));
        // The line finds its item by ARP_NO together with ARP_OPN_ID, which has to equal the
        // item's OPN_ID, here '2'.
        company().exec(Sql("INSERT INTO TC_QEN (RP_ID, RP_NO, ITM, ITM2, ARP_NO, ARP_OPN_ID, CUS_NO, RP_DD, AMTN_CLS) "
                           "VALUES ('1', 'RC001', 1, 1, 'A1', '2', 'C01', ?, 370)",
                           {day(QDate(2026, 3, 20))}));
        // These menu names are the first half of the strings the drill-out test expects, such as
        // InvSA:SA001.
        Database::exec(company().tpl(), Sql("INSERT INTO DATAEX (BIL_ID, MENU_NAME, REM_GB) VALUES ('SA', 'InvSA', 'Sales'), "
                                            "('MK', 'AccMK', 'Voucher')"));
        opened_.clear();
        host().RunDLL1 = [this](const QString& menu, const QString& param) { opened_ << menu + ':' + param; };
    }
    void TearDown() override {
        // The hook captures this fixture, so it is dropped before the fixture goes away; otherwise
        // the host would keep a call into a destroyed object.
        host().RunDLL1 = nullptr;
        CompanyTest::TearDown();
    }
    void open(QWidget& w) {
        w.show();
        // A fixed number of passes lets work posted while showing the window run; it does not wait
        // for a condition.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QToolButton*>(name);
        // A failed ASSERT leaves only this helper; the calling test records the failure and goes
        // on.
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // Gives the first matching row or -1. The further lines of a bill have an empty BIL_NO, so the
    // row found is the bill's first line.
    int rowOf(MMemTable& t, const QString& billNo) {
        for (int r = 0; r < t.recordCount(); ++r)
            if (t.rowValue(r, t.fieldIndex("BIL_NO")).toString() == billNo) return r;
        return -1;
    }
    QStringList opened_;
};

// Returns standard output only. A program that cannot be started or says nothing gives an empty
// text, so the failure shows in the caller's text checks.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST_F(LedgerWindowTest, RunsOnF3DrillsOutAndWritesSpreadsheetAndPdf) {
    ScriptedPrompter prompts;
    TQenAFForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    EXPECT_EQ(frame.mainTable().recordCount(), 0) << "nothing runs before the clerk asks";
    QToolButton* mail = w.findChild<QToolButton*>("btMail");
    ASSERT_NE(mail, nullptr);
    EXPECT_FALSE(mail->isHidden());
    EXPECT_EQ(mail->text(), LoadFormResourceStr(ctx(), "COMMON", 19010));
    click(w, "btMail");  // nothing to mail yet
    ASSERT_FALSE(prompts.shown.isEmpty());
    EXPECT_EQ(prompts.shown.last(), LoadFormResourceStr(ctx(), "COMMON", 19012));
    w.report().conditions.pagePerGroup = false;
    w.report().conditions.showReceipts = true;
    // The period holds both the bill of 5 March and the receipt of 20 March, and is typed into the
    // edits because F3 has to pick it up from there.
    w.B_DD->setDate(QDate(2026, 3, 1));
    w.E_DD->setDate(QDate(2026, 3, 31));
    w.B_Condition->setText("C01");
    w.E_Condition->setText("C01");
    click(w, "btF3");
    MMemTable& t = frame.mainTable();
    const int bill = rowOf(t, "SA001");
    // The test stops here when the bill is missing, since the row number is used for the cells and
    // drill-outs below.
    ASSERT_GE(bill, 0) << frame.lastError().toStdString();
    // 1370 billed less the 370 received leaves 1000.
    EXPECT_EQ(Decimal::fromVariant(t.rowValue(bill, t.fieldIndex("Amtn_No"))).toString(), "1000");
    EXPECT_EQ(t.rowValue(bill + 1, t.fieldIndex("BIL_NO")).toString(), "");
    EXPECT_GE(rowOf(t, "RC001"), 0);
    EXPECT_EQ(w.E_DD->date(), QDate(2026, 3, 31));

    // The mail button offers the customers of the rows in the mail window.
    bool mailShown = false;
    // mailShown is read right after the click returns, so the window must be examined and closed
    // while the click is still running an event loop; the timer does that. Ticks before the window
    // is visible do nothing.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        auto* m = w.findChild<TPEMailForm*>();
        if (!m || !m->isVisible()) return;
        mailShown = m->mail().keyField() == "CUS_UP" && !m->ObjCus_No->isHidden();
        m->close();
    });
    poll.start(10);
    click(w, "btMail");
    poll.stop();
    EXPECT_TRUE(mailShown);

    // Drill-out: the bill of the row and its voucher.
    const auto* model = static_cast<DataSetModel*>(w.grid().model());
    w.drillOut(model->index(bill, model->columnOf("BIL_NO")));
    w.report().drillOut(bill, "VOH_NO");
    EXPECT_EQ(opened_, (QStringList{"InvSA:SA001", "AccMK:MK9"}));
    opened_.clear();
    w.report().drillOut(bill + 1, "BIL_NO");  // a further line has no number
    EXPECT_TRUE(opened_.isEmpty());

    QTemporaryDir dir;
    const QString xlsx = dir.filePath("ledger.xlsx"), pdf = dir.filePath("ledger.pdf");
    w.bar().exportXlsx(xlsx);
    const test::ZipEntries zip(xlsx);
    ASSERT_TRUE(zip.ok());
    // A workbook is a zip archive whose cell texts can sit in this shared part, so the names are
    // looked for here and not in the sheet.
    const QString strings = QString::fromUtf8(zip.read("xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains("Pacific") && strings.contains("SA001") && strings.contains("RC001")) << strings.toStdString();
    w.bar().exportPdf(pdf);
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == "%PDF");
    // The "-" makes pdftotext write to standard output, which is what run() returns.
    const QString text = run("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains("SA001") && text.contains("1,370.00") && text.contains(frame.heading(1).left(10)))
        << text.toStdString();
}

TEST_F(LedgerWindowTest, UnreadableDateIsRefusedAndADrillInMakesTheReport) {
    ScriptedPrompter prompts;
    TQenAFForm w(ctx());
    open(w);
    TFunctionButtons& frame = w.report().frame();
    w.B_DD->setText("99/99/99");
    click(w, "btF3");
    EXPECT_EQ(frame.mainTable().recordCount(), 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].contains("99/99/99")) << prompts.shown[0].toStdString();

    // The two dates are written in the context's own form, and the C01,C01 pair is the party range
    // that must appear in the condition edits.
    const QString param = QStringLiteral("%1,%2,0,0,C01,C01,0000,1,1,0,1,0,0,RUNQenAF,")
                              .arg(R_ChinaToTWData(ctx(), QDate(2026, 3, 1)), R_ChinaToTWData(ctx(), QDate(2026, 3, 31)));
    QenMessageEvent drillIn(WM_OPENWITHPARAM, param);
    QApplication::sendEvent(&w, &drillIn);
    // sendEvent has already delivered the message; these passes run whatever its handler posted
    // before the table is checked.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(w.B_Condition->text(), "C01");
    EXPECT_EQ(w.B_DD->date(), QDate(2026, 3, 1));
    EXPECT_GE(rowOf(frame.mainTable(), "SA001"), 0) << frame.lastError().toStdString();
    EXPECT_FALSE(w.report().drill.active);

    // A string that cannot be read changes nothing and says so.
    QenMessageEvent bad(WM_OPENWITHPARAM, "26/03/01,26/03/31,X,");
    QApplication::sendEvent(&w, &bad);
    EXPECT_EQ(w.B_Condition->text(), "C01");
    EXPECT_EQ(prompts.types.last(), MsgDlgType::Error);
}

TEST_F(LedgerWindowTest, PayableWindowOpensWithItsSixTypes) {
    TQenBFForm w(ctx());
    open(w);
    EXPECT_EQ(w.report().frame().ReportTypeCount, 6);
    EXPECT_EQ(w.report().formRcId(), "QENBF");
    EXPECT_EQ(w.findChild<QPushButton*>("Cur_IDBtn"), nullptr);
    QToolButton* mail = w.findChild<QToolButton*>("btMail");
    // The button may be absent or just hidden; both count as not offered.
    EXPECT_TRUE(!mail || mail->isHidden()) << "only the receivable ledger mails";
}
