// The SMTP client against a sink on loopback: one connection per run, Chinese text intact,
// refused recipients reported, headers that would break a line refused, no password or mail in
// the clear when TLS is asked for and fails, attachments.
#include <gtest/gtest.h>

#include "MailClient.h"
#include "SmtpSink.h"

using namespace qen;
using namespace qen::test;

namespace {

// Sends mails through MailSession to an SMTP sink on loopback and compares what the sink stored,
// and which commands it heard, with what was handed in. Settings from serverOf() and a message
// from mailTo() are the valid starting point that a test then alters, and ParseMail decodes the
// raw data so that texts are compared as written. A session connects when the first valid mail is
// sent and keeps the connection for later ones. The result of a send tells a fault of one mail,
// after which the run goes on, from a fault of the server, which endsRun() reports.
MailSettings serverOf(const SmtpSink& sink) {
    MailSettings s;
    s.host = sink.host();
    s.heloName = QStringLiteral("desk1.example");
    s.timeoutMs = 5000;
    return s;
}

// The body holds two things the client has to convert: bare line feeds, which must arrive as CRLF,
// and a line with a single dot, which would end the data in SMTP unless the client doubles it.
MailMessage mailTo(const QString& to) {
    return {QStringLiteral("会计部 Accounts"), QStringLiteral("ar@example.com"), to, QStringLiteral("对账单 March"),
            QStringLiteral("客户您好：\n本期应收 1,234.50\n.\n谢谢"), {}};
}

TEST(MailClient, MailsOfARunShareOneConnectionAndArriveIntact) {
    SmtpSink sink;
    {
        // The inner block destroys the session before the sink is read, since closing it sends the
        // QUIT that the last check expects.
        MailSession session(serverOf(sink));
        EXPECT_TRUE(session.send(mailTo(QStringLiteral("k1@example.com"))).sent());
        EXPECT_TRUE(session.send(mailTo(QStringLiteral("k2@example.com"))).sent());
        EXPECT_EQ(session.connections(), 1);
    }
    EXPECT_EQ(sink.connections(), 1);
    ASSERT_EQ(sink.mails().size(), 2);
    const SmtpSink::Mail m = sink.mails().at(1);
    EXPECT_EQ(m.from, "<ar@example.com>");
    EXPECT_EQ(m.to, QStringList{"k2@example.com"});
    // Every header line is plain ASCII on the wire; decoded it reads as written.
    const QByteArray head = m.data.left(m.data.indexOf("\r\n\r\n"));
    // The cast matters: where char is signed, a byte of Chinese text is negative and would pass
    // the comparison.
    for (char c : head) EXPECT_TRUE(uchar(c) < 0x80) << head.toStdString();
    const ParsedMail p = ParseMail(m.data);
    EXPECT_EQ(p.headers.value("subject"), "对账单 March");
    EXPECT_EQ(p.headers.value("from"), "会计部 Accounts <ar@example.com>");
    EXPECT_EQ(p.headers.value("to"), "<k2@example.com>");
    EXPECT_EQ(p.text, "客户您好：\r\n本期应收 1,234.50\r\n.\r\n谢谢");
    EXPECT_TRUE(sink.commands().contains("EHLO desk1.example"));
    EXPECT_TRUE(sink.commands().endsWith("QUIT"));
}

TEST(MailClient, ARefusedRecipientIsReportedAndTheRunGoesOn) {
    SmtpSink sink({.refuse = {QStringLiteral("gone@example.com")}});
    MailSession session(serverOf(sink));
    const MailResult refused = session.send(mailTo(QStringLiteral("gone@example.com")));
    EXPECT_EQ(refused.status, MailStatus::Refused);
    // A refusal concerns one recipient, so the same session must be able to carry the next mail.
    EXPECT_FALSE(refused.endsRun());
    EXPECT_FALSE(refused.detail.isEmpty());
    EXPECT_TRUE(session.send(mailTo(QStringLiteral("k2@example.com"))).sent());
    ASSERT_EQ(sink.mails().size(), 1);
    EXPECT_EQ(sink.mails().at(0).to, QStringList{"k2@example.com"});
}

TEST(MailClient, AddressesAndHeadersThatCouldBreakALineAreRefusedBeforeSending) {
    SmtpSink sink;
    MailSession session(serverOf(sink));
    struct Case {
        const char* what;
        MailMessage m;
    };
    const MailMessage ok = mailTo(QStringLiteral("k1@example.com"));
    auto with = [&](auto change) {
        MailMessage m = ok;
        change(m);
        return m;
    };
    // A line break in an address would begin a new SMTP command and one in a header a new header
    // line, here a second RCPT TO or a Bcc.
    const Case cases[] = {
        {"line break in the recipient", with([](MailMessage& m) { m.toAddress = "k1@example.com\r\nRCPT TO:<x@evil.test>"; })},
        {"name and brackets as recipient", with([](MailMessage& m) { m.toAddress = "Kim <k1@example.com>"; })},
        {"space in the sender", with([](MailMessage& m) { m.fromAddress = "ar @example.com"; })},
        {"no domain", with([](MailMessage& m) { m.toAddress = "k1@"; })},
        {"line break in the subject", with([](MailMessage& m) { m.subject = "March\r\nBcc: x@evil.test"; })},
        {"line break in the sender name", with([](MailMessage& m) { m.fromName = "Accounts\nBcc: x@evil.test"; })},
        {"line break in an attachment name", with([](MailMessage& m) { m.attachments = {{"a\r\nb.txt", "x"}}; })},
    };
    for (const Case& c : cases) {
        const MailResult r = session.send(c.m);
        EXPECT_EQ(r.status, MailStatus::BadAddress) << c.what;
        EXPECT_FALSE(r.endsRun()) << c.what;
    }
    // The checks run before connecting: the sink has seen no connection until the valid mail
    // below.
    EXPECT_EQ(sink.connections(), 0);
    EXPECT_TRUE(session.send(ok).sent());
}

TEST(MailClient, NothingGoesInTheClearWhenTlsIsNeededAndFails) {
    // A password with a server that offers no TLS: no login, no mail.
    {
        SmtpSink sink({.offerAuth = true});
        MailSettings s = serverOf(sink);
        s.userName = QStringLiteral("ar"), s.password = QStringLiteral("secret-pw");
        MailSession session(s);
        const MailResult r = session.send(mailTo(QStringLiteral("k1@example.com")));
        EXPECT_TRUE(r.endsRun());
        EXPECT_TRUE(sink.mails().isEmpty());
        for (const QString& c : sink.commands()) {
            EXPECT_FALSE(c.startsWith("AUTH")) << c.toStdString();
            // Credentials travel in base64, in some login methods on a line of their own without
            // the word AUTH, so the last word of each command is decoded and searched as well.
            EXPECT_FALSE(QByteArray::fromBase64(c.section(u' ', -1).toLatin1()).contains("secret-pw"));
        }
    }
    // STARTTLS offered and then broken: the client stops instead of going on in plain text.
    {
        SmtpSink sink({.brokenStartTls = true});
        MailSession session(serverOf(sink));
        const MailResult r = session.send(mailTo(QStringLiteral("k1@example.com")));
        EXPECT_EQ(r.status, MailStatus::ConnectionFailed);
        EXPECT_TRUE(sink.commands().contains("STARTTLS"));
        // MAIL opens the envelope, so its absence shows that nothing of the mail went out after
        // the failed handshake.
        for (const QString& c : sink.commands()) EXPECT_FALSE(c.startsWith("MAIL")) << c.toStdString();
    }
}

TEST(MailClient, NoServerAndServerNamesThatAreNoHostEndTheRun) {
    int freePort;
    {
        SmtpSink gone;
        freePort = gone.port();
    }
    // The first host has a valid form but nothing listens on its port; the others fail by their
    // form: a path, a user part, a port above 65535 and an empty name.
    for (const QString& host : {QStringLiteral("127.0.0.1:%1").arg(freePort), QStringLiteral("mail.example/other"),
                                QStringLiteral("user@mail.example"), QStringLiteral("mail.example:99999"), QString()}) {
        MailSettings s;
        s.host = host;
        s.timeoutMs = 2000;
        MailSession session(s);
        const MailResult r = session.send(mailTo(QStringLiteral("k1@example.com")));
        EXPECT_EQ(r.status, MailStatus::ConnectionFailed) << host.toStdString();
        EXPECT_TRUE(r.endsRun());
    }
}

TEST(MailClient, AttachmentsTravelWithOrWithoutAText) {
    SmtpSink sink;
    MailSession session(serverOf(sink));
    MailMessage m = mailTo(QStringLiteral("k1@example.com"));
    // Without a text the mail must not carry an empty text part; hasText tells the two apart.
    m.body.clear();
    m.attachments = {{QStringLiteral("应收.TXT"), QStringLiteral("第一行\r\n第二行\r\n").toUtf8()}};
    ASSERT_TRUE(session.send(m).sent());
    m.body = QStringLiteral("见附件");
    ASSERT_TRUE(session.send(m).sent());
    ASSERT_EQ(sink.mails().size(), 2);
    const ParsedMail only = ParseMail(sink.mails().at(0).data);
    EXPECT_FALSE(only.hasText);
    ASSERT_EQ(only.attachments.size(), 1);
    EXPECT_EQ(only.attachments[0].first, "应收.TXT");
    EXPECT_EQ(QString::fromUtf8(only.attachments[0].second), "第一行\r\n第二行\r\n");
    const ParsedMail both = ParseMail(sink.mails().at(1).data);
    EXPECT_EQ(both.text, "见附件");
    EXPECT_EQ(both.attachments.size(), 1);
}

TEST(MailClient, AddressesAreTakenOutOfStoredTexts) {
    const struct {
        const char* stored;
        const char* address;
    } cases[] = {
        {"Kim Lee <kim@example.com>", "kim@example.com"},
        {"mailto:kim@example.com", "kim@example.com"},
        {"smtp:kim@example.com:work", "kim@example.com"},
        {"  kim@example.com ", "kim@example.com"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractMailAddress(QString::fromUtf8(c.stored)), c.address) << c.stored;
    EXPECT_TRUE(IsValidMailAddress(QStringLiteral("o'neil+ar@mail.example.com")));
    // The newline at the end is a case of its own, since in many regular expressions $ also
    // matches before a final line feed.
    EXPECT_FALSE(IsValidMailAddress(QStringLiteral("kim@example.com\n")));
    // A header text with a line break gives an empty result instead of being encoded.
    EXPECT_EQ(EncodeMailHeader(QStringLiteral("A\nB")), QByteArray());
}

}  // namespace
