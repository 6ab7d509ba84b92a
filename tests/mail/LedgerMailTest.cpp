// The ledger e-mail window driven through its widgets against a loopback sink: one mail for the
// customer with an address and the other named, body and attachment modes, a lost server naming
// everyone unsent, the preview shown and hidden, the checks in order, the salesman view.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "MailFixture.h"
#include "Language.h"
#include "MQueryWindow.h"
#include "Prompt.h"
#include "mail/ui/PEMail.h"

using namespace qen;
using namespace qen::test;

namespace {

// Drives the ledger mail window as a clerk would, through keys, clicks and edits, and reads the
// outcome from a local SMTP sink, the recorded prompts and the saved settings. The fixture fills
// one small ledger in memory. A test hands it to a window with SetLedgerSource, which names the
// key column and says whether salesmen are mailed, then fills in sender, server and recipients and
// sends or previews. The window takes the rows whose key matches a recipient and looks the address
// up in the company tables, so the base SetUp has to run before those tables are written.
class LedgerMail : public MailTest {
protected:
    // Sets up recipients with and without an address: K3 and S1 have one and S2 has none, while K2
    // comes with one from the base fixture and K1 lacks one until a test sets it.
    void SetUp() override {
        MailTest::SetUp();
        company().exec(Sql("INSERT INTO CUST (CUS_NO, NAME, E_MAIL) VALUES ('K3', 'Third', 'k3@third.example')"));
        company().exec(Sql("INSERT INTO SALM (SAL_NO, NAME, E_MAIL) VALUES ('S1', 'Lin', 'lin@northstar.example'), ('S2', 'Wu', NULL)"));
        // A ledger's result rows: party, salesman, bill, amount, and a column the ledger hides.
        ledger.addField({QStringLiteral("CUS_UP"), FieldType::String, 20, QStringLiteral("Customer")});
        ledger.addField({QStringLiteral("SAL_NO"), FieldType::String, 20, QStringLiteral("Salesman")});
        ledger.addField({QStringLiteral("BIL_NO"), FieldType::String, 20, QStringLiteral("Bill no.")});
        ledger.addField({QStringLiteral("AMTN"), FieldType::Decimal, 0, QStringLiteral("Amount"), 0, false, true, QStringLiteral("0.00")});
        FieldDef hidden{QStringLiteral("SECRET_COST"), FieldType::Decimal};
        // The column stays in the table but must be left out of the text; its 999 occurs in none
        // of the other cells, so finding it in a preview would mean the column was shown.
        hidden.visible = false;
        ledger.addField(hidden);
        ledger.open();
        // K2 has a row under each salesman, so the same table splits differently by key: by
        // customer K2 gets S002 and S003, by salesman S1 gets S001 and S002.
        for (const auto& [cus, sal, bil, amtn] : {std::tuple{"K1", "S1", "S001", "10"}, std::tuple{"K2", "S1", "S002", "1234.5"},
                                                   std::tuple{"K2", "S2", "S003", "-3"}, std::tuple{"K3", "S2", "S004", "7"}}) {
            ledger.append();
            ledger.setValue(0, cus), ledger.setValue(1, sal), ledger.setValue(2, bil), ledger.setValue(3, amtn);
            ledger.setValue(4, QStringLiteral("999"));
            ledger.post();
        }
        // The company number becomes the name of the attached ledger file, here C01.TXT.
        ctx().record.CompNo = QStringLiteral("C01");
    }
    // Empties the edit by a key press first, so that an empty text also replaces the old one, then
    // inserts the new text in one step; key clicks would not carry the Chinese characters that
    // fill() passes.
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        e->insert(text);
    }
    void fill(TPEMailForm& w, const QString& host, const QString& customers) {
        type(w.FromName, QStringLiteral("北辰 Accounts"));
        type(w.FromADD, QStringLiteral("ar@northstar.example"));
        type(w.SMTP, host);
        type(w.ObjCus_No, customers);
        type(w.Subject, QStringLiteral("明细账 March"));
    }
    MMemTable ledger;
    ScriptedPrompter prompts;
};

TEST_F(LedgerMail, OnlyTheCustomerWithAnAddressGetsItsRowsAndTheOtherIsNamed) {
    SmtpSink sink;
    TPEMailForm w(ctx());
    w.SetLedgerSource(&ledger, QStringLiteral("CUS_UP"), false);
    w.show();
    fill(w, sink.host(), QStringLiteral("K1;K2"));
    QTest::keyClick(&w, Qt::Key_F8);
    ASSERT_EQ(sink.mails().size(), 1);
    EXPECT_EQ(sink.mails()[0].to, QStringList{"ap@harbour.example"});
    const ParsedMail m = ParseMail(sink.mails()[0].data);
    EXPECT_EQ(m.headers.value("subject"), "明细账 March");
    // Column widths come from the widest cell or heading: Amount is six characters but 1234.50 is
    // seven, so the heading gets one extra space and -3.00 gets two. Text is set to the left and
    // numbers to the right.
    EXPECT_EQ(m.text.toStdString(), "Customer Salesman Bill no.  Amount\r\n"
                                    "K2       S1       S002     1234.50\r\n"
                                    "K2       S2       S003       -3.00\r\n");
    EXPECT_TRUE(m.attachments.isEmpty());
    EXPECT_EQ(prompts.shown, QStringList{"No address, or not sent:\n\rK1"});
    EXPECT_EQ(MIniFile(IniFile().fileName()).ReadString("PEMAIL", "SMTP"), sink.host());
}

TEST_F(LedgerMail, AttachmentModeSendsTheRowsAsAFileWithOrWithoutTheBody) {
    SmtpSink sink;
    QTemporaryDir dir;
    const QString extra = dir.filePath(QStringLiteral("terms.txt"));
    QFile f(extra);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Terms: 30 days\n");
    f.close();
    TPEMailForm w(ctx());
    w.SetLedgerSource(&ledger, QStringLiteral("CUS_UP"), false);
    w.show();
    fill(w, sink.host(), QStringLiteral("K3"));
    w.MCheckBox1->setChecked(false);
    w.MCheckBox2->setChecked(true);
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    w.MCheckBox1->setChecked(true);
    w.addAttachment(extra);
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(sink.mails().size(), 2);
    const ParsedMail only = ParseMail(sink.mails()[0].data);
    EXPECT_FALSE(only.hasText);
    ASSERT_EQ(only.attachments.size(), 1);
    EXPECT_EQ(only.attachments[0].first, "C01.TXT");
    EXPECT_TRUE(only.attachments[0].second.contains("S004"));
    const ParsedMail both = ParseMail(sink.mails()[1].data);
    EXPECT_TRUE(both.text.contains("S004"));
    // The chosen file goes first and the generated ledger is added at sending, without an entry in
    // the list; that is why removing terms.txt below leaves the list empty.
    ASSERT_EQ(both.attachments.size(), 2);
    EXPECT_EQ(both.attachments[0].first, "terms.txt");
    EXPECT_EQ(both.attachments[1].first, "C01.TXT");
    // F4 takes the selected file off the list again.
    w.MListBox1->setCurrentRow(0);
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(w.MListBox1->count(), 0);
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'\n').toStdString();
}

TEST_F(LedgerMail, ALostServerNamesEveryRecipientNotReached) {
    // K1 needs an address here, or it would be reported for lacking one and not for the lost
    // server.
    company().exec(Sql("UPDATE CUST SET E_MAIL = 'east@k1.example' WHERE CUS_NO = 'K1'"));
    int port;
    {
        // The sink lives just long enough to learn a port; once it is destroyed nothing listens
        // there and the connection fails.
        SmtpSink gone;
        port = gone.port();
    }
    TPEMailForm w(ctx());
    w.timeoutMs = 2000;
    w.SetLedgerSource(&ledger, QStringLiteral("CUS_UP"), false);
    w.show();
    fill(w, QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("K1;K2;K3"));
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(w.lastRun().failed, (QStringList{"K1", "K2", "K3"}));
    EXPECT_EQ(prompts.shown, QStringList{"No address, or not sent:\n\rK1;K2;K3"});
}

TEST_F(LedgerMail, PreviewShowsAndHidesTheRowsAndChecksComeInOrder) {
    TPEMailForm w(ctx());
    w.SetLedgerSource(&ledger, QStringLiteral("CUS_UP"), false);
    w.show();
    QTest::keyClick(&w, Qt::Key_F3);
    EXPECT_EQ(prompts.shown.last(), "Choose the customers or salesmen to mail.");
    EXPECT_TRUE(w.MMemo1->isHidden());
    type(w.ObjCus_No, QStringLiteral("K1; K3"));
    // No sender or server has been entered yet: the preview needs just the recipients. The space
    // after the semicolon must not become part of K3, or S004 would be missing.
    QTest::keyClick(&w, Qt::Key_F3);
    EXPECT_FALSE(w.MMemo1->isHidden());
    EXPECT_EQ(w.F3Btn->text(), "Close preview (F3)");
    EXPECT_TRUE(w.MMemo1->toPlainText().contains("S001"));
    EXPECT_TRUE(w.MMemo1->toPlainText().contains("S004"));
    EXPECT_FALSE(w.MMemo1->toPlainText().contains("S002"));
    EXPECT_FALSE(w.MMemo1->toPlainText().contains("999"));  // hidden column
    QTest::keyClick(&w, Qt::Key_F3);
    EXPECT_TRUE(w.MMemo1->isHidden());
    EXPECT_EQ(w.F3Btn->text(), "Preview (F3)");

    SmtpSink sink;
    fill(w, sink.host(), QStringLiteral("K2"));
    // Each round blanks one edit while the others stay filled, so the message can come from that
    // edit alone, and restores it for the next round.
    const struct {
        QLineEdit* edit;
        const char* message;
    } order[] = {{w.FromName, "Enter the sender name."},
                 {w.FromADD, "Enter the sender address."},
                 {w.SMTP, "Enter the SMTP server."},
                 {w.ObjCus_No, "Choose the customers or salesmen to mail."},
                 {w.Subject, "Enter the subject."}};
    for (const auto& o : order) {
        const QString was = o.edit->text();
        // A blank counts as empty, so the check can't be passed by a space.
        type(o.edit, QStringLiteral(" "));
        QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
        EXPECT_EQ(prompts.shown.last(), o.message);
        EXPECT_EQ(w.focusWidget(), o.edit) << o.message;
        type(o.edit, was);
    }
    EXPECT_TRUE(sink.mails().isEmpty());
    // The settings are saved once the checks have passed, so refused tries leave no file behind.
    EXPECT_FALSE(QFile::exists(IniFile().fileName()));
}

TEST_F(LedgerMail, TheSalesmanViewMailsSalesmenTheirRows) {
    SmtpSink sink;
    TPEMailForm w(ctx());
    w.SetLedgerSource(&ledger, QStringLiteral("SAL_NO"), true);
    w.show();
    EXPECT_TRUE(w.ObjCus_No->isHidden());
    EXPECT_FALSE(w.ObjSalm->isHidden());
    fill(w, sink.host(), QString());
    // S2 stands first and has no address; S1 must still get its rows, which belong to K1 and K2.
    type(w.ObjSalm, QStringLiteral("S2;S1"));
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    ASSERT_EQ(sink.mails().size(), 1);
    EXPECT_EQ(sink.mails()[0].to, QStringList{"lin@northstar.example"});
    const QString text = ParseMail(sink.mails()[0].data).text;
    EXPECT_TRUE(text.contains("S001") && text.contains("S002"));
    EXPECT_FALSE(text.contains("S003"));
    EXPECT_EQ(prompts.shown, QStringList{"No address, or not sent:\n\rS2"});

    // The sender settings come back in the next window.
    TPEMailForm again(ctx());
    again.show();
    EXPECT_EQ(again.FromName->text(), "北辰 Accounts");
    EXPECT_EQ(again.SMTP->text(), sink.host());
}

// The customers typed in the customer view stay for that view, but in the salesman view only the
// salesman edit is a recipient: with it empty nothing is checked through and nothing is sent.
TEST_F(LedgerMail, OnlyTheRecipientEditOfTheViewShownCounts) {
    SmtpSink sink;
    TPEMailForm w(ctx());
    w.SetLedgerSource(&ledger, QStringLiteral("CUS_UP"), false);
    w.show();
    fill(w, sink.host(), QStringLiteral("K3"));
    w.SetLedgerSource(&ledger, QStringLiteral("SAL_NO"), true);
    ASSERT_TRUE(w.ObjCus_No->isHidden());
    // Sending and previewing share the recipient check. The list is cleared for each key so that
    // exactly one message is expected from it.
    for (Qt::Key key : {Qt::Key_F8, Qt::Key_F3}) {
        prompts.shown.clear();
        QTest::keyClick(&w, key);
        EXPECT_EQ(prompts.shown, QStringList{"Choose the customers or salesmen to mail."}) << key;
        EXPECT_EQ(w.focusWidget(), w.ObjSalm) << key;
    }
    EXPECT_TRUE(w.MMemo1->isHidden());
    EXPECT_TRUE(sink.mails().isEmpty());

    // Back in the customer view its customers are there again and get their mail.
    w.SetLedgerSource(&ledger, QStringLiteral("CUS_UP"), false);
    EXPECT_EQ(w.ObjCus_No->text(), "K3");
    prompts.shown.clear();
    QTest::keyClick(&w, Qt::Key_F8);
    ASSERT_EQ(sink.mails().size(), 1);
    EXPECT_EQ(sink.mails()[0].to, QStringList{"k3@third.example"});
    EXPECT_TRUE(prompts.shown.isEmpty()) << prompts.shown.join(u'\n').toStdString();
}

TEST_F(LedgerMail, TheLedgerButtonOffersThePartiesOfItsRowsInOneKeptWindow) {
    MForm ledgerWindow(ctx());
    // The last argument matches the position of the field: 0 gives CUS_UP, 1 gives SAL_NO, and 2,
    // where BIL_NO stands, is refused before a window is created.
    EXPECT_FALSE(ShowLedgerMail(ledgerWindow, ledger, 2));
    EXPECT_EQ(prompts.shown.last(), LoadFormResourceStr(ctx(), "COMMON", 19025));
    MMemTable empty;
    empty.open();
    EXPECT_FALSE(ShowLedgerMail(ledgerWindow, empty, 0));
    EXPECT_EQ(prompts.shown.last(), LoadFormResourceStr(ctx(), "COMMON", 19012));
    EXPECT_EQ(ledgerWindow.findChild<TPEMailForm*>(), nullptr);

    QStringList seen;
    QTimer poll;
    // ShowLedgerMail does not return until the window is closed, so a timer running inside its
    // event loop reads the window and closes it. Without the close the test would hang.
    QObject::connect(&poll, &QTimer::timeout, &ledgerWindow, [&] {
        auto* w = ledgerWindow.findChild<TPEMailForm*>();
        if (!w || !w->isVisible()) return;
        const Sql& c = w->ObjCus_No->isHidden() ? w->SALM_WIN->condition : w->Cust_Win->condition;
        QStringList values;
        for (const QVariant& v : c.values) values << v.toString();
        seen << w->mail().keyField() + u' ' + c.text + u' ' + values.join(u',');
        w->close();
    });
    poll.start(10);
    EXPECT_TRUE(ShowLedgerMail(ledgerWindow, ledger, 0));
    auto* first = ledgerWindow.findChild<TPEMailForm*>();
    EXPECT_TRUE(ShowLedgerMail(ledgerWindow, ledger, 1));
    EXPECT_EQ(ledgerWindow.findChild<TPEMailForm*>(), first);
    // K2 has two rows but appears once, so the three customers give three placeholders with K1, K2
    // and K3 bound to them; the salesmen give two.
    EXPECT_EQ(seen, (QStringList{"CUS_UP (CUS_NO IN (?, ?, ?)) K1,K2,K3", "SAL_NO (SAL_NO IN (?, ?)) S1,S2"}));
}

}  // namespace
