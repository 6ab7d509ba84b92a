// The batch e-mail: golden texts of the six layouts on two customers, and the window driven
// through its widgets against a loopback sink: one mail for the customer with an address and
// the other named, a refused recipient listed, a lost server naming everyone unsent, the checks
// of the sender settings, the settings kept without the password.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "MailFixture.h"
#include "Prompt.h"
#include "mail/BatchMail.h"
#include "mail/ui/Qenalbm.h"

using namespace qen;
using namespace qen::test;

namespace {

// Shared steps for driving the mail window. GoogleTest builds a new fixture for each test, so the
// list of prompts shown starts empty every time.
class BatchMail : public MailTest {
protected:
    // Replaces the content the way a user would: select everything, press Delete, then insert.
    // Text the window loaded beforehand is therefore replaced, not added to.
    static void type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        e->insert(text);  // as typed, Chinese included
    }
    // Fills each sender setting except the password, which stays as it is, and points the window
    // at the given sink.
    void fillSender(Tqenalbmform& w, const SmtpSink& sink) {
        type(w.SMTP, sink.host());
        type(w.userid, QStringLiteral("desk1"));
        type(w.FromADD, QStringLiteral("ar@northstar.example"));
        type(w.FromName, QStringLiteral("北辰 Accounts"));
        type(w.Subject, QStringLiteral("收款单 March"));
    }
    ScriptedPrompter prompts;
};

TEST_F(BatchMail, EachLayoutWritesItsGoldenText) {
    const QDir golden(QStringLiteral(QEN_MAIL_GOLDEN));
    for (const char* code : {"QENALB1", "QENALA1", "QENALA2", "QENAL1", "QENAN1", "QENBN1"}) {
        QenBatchMail mail(ctx());
        mail.SetMailSource(QString::fromLatin1(code), QStringLiteral("CUS_NO"), QStringLiteral("CUS_NO"), &head, &body);
        ASSERT_TRUE(mail.knownLayout()) << code;
        ASSERT_EQ(mail.recipients(), (QStringList{"K1", "K2"}));
        // One golden file holds both customers' mails, parted by a line of equals signs, so a
        // change to either text shows up in the same comparison.
        const QString text = mail.MailText(QStringLiteral("K1")) + QStringLiteral("=====\r\n") + mail.MailText(QStringLiteral("K2"));
        QFile f(golden.filePath(QString::fromLatin1(code) + QStringLiteral(".txt")));
        // With this variable set, even to an empty value, the files are rewritten from the current
        // output and nothing is compared. Run again without it to check the texts.
        if (qEnvironmentVariableIsSet("QEN_WRITE_GOLDEN")) {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing " << f.fileName().toStdString();
        // The file is opened without text mode, so the CR LF line ends take part in the
        // comparison.
        EXPECT_EQ(text.toStdString(), QString::fromUtf8(f.readAll()).toStdString()) << code;
    }
}

TEST_F(BatchMail, WidthsCountCjkCharactersTwiceAndARecipientWithoutHeadGetsNoHeadLines) {
    // Two Chinese characters count 4, the blank 1 and "M6" 2, which makes 7.
    EXPECT_EQ(AnsiWidth(QStringLiteral("螺丝 M6")), 7);
    EXPECT_EQ(AnsiWidth(QStringLiteral("abc")), 3);
    QenBatchMail mail(ctx());
    // The layout code is given in lower case here and must still find its layout.
    mail.SetMailSource(QStringLiteral("qenan1"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_NO"), &head, &body);
    // The slips' sums run over the recipient's head rows: both slips of K2.
    EXPECT_TRUE(mail.footLines(QStringLiteral("K2")).at(2).endsWith("Total 76.00"));
    // Removes the first head row, which is K1's, while its body rows stay. The source is then set
    // again on the same mail object before the lines are read.
    head.setRecNo(0);
    head.remove();
    mail.SetMailSource(QStringLiteral("QENALB1"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_NO"), &head, &body);
    EXPECT_TRUE(mail.headLines(QStringLiteral("K1")).isEmpty());
    // The body and foot are still written without a head: three and five lines.
    EXPECT_EQ(mail.bodyLines(QStringLiteral("K1")).size(), 3);
    EXPECT_EQ(mail.footLines(QStringLiteral("K1")).size(), 5);
}

TEST_F(BatchMail, OnlyTheCustomerWithAnAddressGetsAMailAndTheOtherIsNamed) {
    SmtpSink sink;
    Tqenalbmform w(ctx());
    w.SetMailSource(QStringLiteral("QENAN1"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_NO"), &head, &body);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Batch e-mail");
    fillSender(w, sink);
    type(w.Password, QStringLiteral("never-kept"));
    w.Password->clear();  // the sink offers no TLS: a run with a password would be refused
    // F8 starts the run just as the button does in the other tests. The run is over when the key
    // click returns, so the sink can be examined at once.
    QTest::keyClick(&w, Qt::Key_F8);

    ASSERT_EQ(sink.mails().size(), 1);
    EXPECT_EQ(sink.mails()[0].to, QStringList{"ap@harbour.example"});
    const ParsedMail m = ParseMail(sink.mails()[0].data);
    EXPECT_EQ(m.headers.value("subject"), "收款单 March");
    EXPECT_EQ(m.headers.value("from"), "北辰 Accounts <ar@northstar.example>");
    // A second mail object on the same tables supplies the expected text, so this checks that the
    // text arrives unchanged; the wording itself is left to the golden files.
    QenBatchMail expected(ctx());
    expected.SetMailSource(QStringLiteral("QENAN1"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_NO"), &head, &body);
    EXPECT_EQ(m.text.toStdString(), expected.MailText(QStringLiteral("K2")).toStdString());
    EXPECT_EQ(sink.connections(), 1);

    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0], "No e-mail address: K1");
    EXPECT_EQ(w.MLabel7->text(), "sent");
    EXPECT_EQ(w.lastRun().sent, QStringList{"K2"});

    // The sender settings are kept as typed; no password goes to the file.
    MIniFile ini(IniFile().fileName());
    EXPECT_EQ(ini.ReadString("qenalbm", "SMTP"), sink.host());
    EXPECT_EQ(ini.ReadString("qenalbm", "FromName"), "北辰 Accounts");
    QFile f(IniFile().fileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("never-kept"));
    // A new window must load the kept settings when shown and leave the password empty.
    Tqenalbmform again(ctx());
    again.show();
    EXPECT_EQ(again.FromADD->text(), "ar@northstar.example");
    EXPECT_TRUE(again.Password->text().isEmpty());
}

TEST_F(BatchMail, ARefusedRecipientAndALostServerAreListed) {
    // K1 gets an address here, so both customers are now tried and a failure can only come from
    // the server's side.
    company().exec(Sql("UPDATE CUST SET E_MAIL = 'east@k1.example' WHERE CUS_NO = 'K1'"));
    {
        // The sink turns down K1's address alone. K2's mail must still go out, so one refusal does
        // not end the run.
        SmtpSink sink({.refuse = {QStringLiteral("east@k1.example")}});
        Tqenalbmform w(ctx());
        w.SetMailSource(QStringLiteral("QENALB1"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_NO"), &head, &body);
        w.show();
        fillSender(w, sink);
        QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
        EXPECT_EQ(sink.mails().size(), 1);
        EXPECT_EQ(w.lastRun().failed, QStringList{"K1"});
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0], "Not sent to: K1");
    }
    // No server: both are named, none is skipped in silence.
    int port;
    {
        // The sink lives only long enough to obtain a port number. Once the block closes it,
        // connections to that port find no listener.
        SmtpSink gone;
        port = gone.port();
    }
    Tqenalbmform w(ctx());
    // Set before the run to limit the wait for the server to two seconds.
    w.timeoutMs = 2000;
    w.SetMailSource(QStringLiteral("QENALB1"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_NO"), &head, &body);
    w.show();
    // This sink only serves fillSender; the server edit is overwritten right afterwards with the
    // closed port.
    SmtpSink dummy;
    fillSender(w, dummy);
    type(w.SMTP, QStringLiteral("127.0.0.1:%1").arg(port));
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(w.lastRun().failed, (QStringList{"K1", "K2"}));
    // The prompts of the first run are still in the list, so the last one is checked. The names
    // are joined with a semicolon.
    EXPECT_EQ(prompts.shown.last(), "Not sent to: K1;K2");
    EXPECT_EQ(w.MLabel7->text(), "The server cannot be reached; no mail was sent.");
}

TEST_F(BatchMail, MissingSenderSettingsAreAskedForInOrderAndNothingIsKept) {
    SmtpSink sink;
    Tqenalbmform w(ctx());
    w.SetMailSource(QStringLiteral("QENAN1"), QStringLiteral("CUS_NO"), QStringLiteral("CUS_NO"), &head, &body);
    w.show();
    // The rows stand in the order in which the window checks its edits, each with the message for
    // a missing value.
    const struct {
        QLineEdit* edit;
        const char* message;
    } order[] = {{w.userid, "Enter the user name."},
                 {w.FromADD, "Enter the sender address."},
                 {w.SMTP, "Enter the SMTP server."},
                 {w.Subject, "Enter the subject."}};
    fillSender(w, sink);
    // All edits are filled first and one at a time is blanked and put back, so each round has a
    // single gap and its message belongs to that edit. Two blanks stand in for the value: an entry
    // of spaces alone counts as missing.
    for (const auto& o : order) {
        const QString was = o.edit->text();
        type(o.edit, QStringLiteral("  "));
        QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
        EXPECT_EQ(prompts.shown.last(), o.message);
        // The cursor must land in the edit that needs an entry. focusWidget() names the window's
        // focus child even when the window is not the active one.
        EXPECT_EQ(w.focusWidget(), o.edit) << o.message;
        type(o.edit, was);
    }
    EXPECT_TRUE(sink.mails().isEmpty());
    // The settings file must not exist at all: a run stopped by a missing entry writes none of the
    // others either.
    EXPECT_FALSE(QFile::exists(IniFile().fileName()));
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
