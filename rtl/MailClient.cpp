/*
 * Builds a mail as MIME text and sends it over SMTP with libcurl. BuildMailText checks the
 * addresses and header texts before it writes anything, and reports a refusal as an empty result,
 * which send() turns into a BadAddress status. The session checks the server name once, in its
 * constructor, and keeps the outcome for each send. The curl handle is made at the first send and
 * kept, so that later mails can use the same connection; only the sender, recipient, data and
 * error buffer are set anew for each mail.
 */
#include "MailClient.h"

#include <curl/curl.h>

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace qen {

namespace {

// Each label of the domain must begin and end with a letter or digit, and a domain of one label is
// accepted. Only ASCII can match, so a checked address loses nothing in toLatin1().
const QRegularExpression& addressPattern() {
    static const QRegularExpression re(QStringLiteral(
        R"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$)"));
    return re;
}

// A carriage return or line feed in a header value would end the line and let the rest pass as a
// header of its own.
bool hasControl(const QString& t) {
    for (QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

// Text holding "=?" does not count as plain, since a reader could take it for the start of an
// encoded word; it is encoded instead.
bool plainAscii(const QString& t) {
    for (QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return !t.contains(QLatin1String("=?"));
}

// Lines hold 76 characters at most: 100 bytes make 136 base64 characters, split into lines of 76
// and 60. Empty data gives no line at all.
QByteArray base64Lines(const QByteArray& data) {
    const QByteArray b = data.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + "\r\n";
    return out;
}

QByteArray randomHex(int bytes) {
    QByteArray r(bytes, Qt::Uninitialized);
    for (char& c : r) c = char(QRandomGenerator::global()->bounded(256));
    return r.toHex();
}

// The display name of a sender: plain when it is a simple ASCII phrase, a quoted string when it
// has specials, encoded words otherwise.
QByteArray displayName(const QString& name) {
    static const QRegularExpression atom(QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~ -]*$)"));
    if (plainAscii(name) && atom.match(name).hasMatch()) return name.toLatin1();
    if (plainAscii(name)) {
        QString q = name;
        // Backslashes are doubled first; the other way round, those put before the quotes would be
        // doubled too.
        q.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
        return '"' + q.toLatin1() + '"';
    }
    return EncodeMailHeader(name);
}

struct Upload {
    QByteArray data;
    qsizetype at = 0;
};

// libcurl calls this repeatedly for the next piece of the mail. The position in Upload carries
// over between calls, and returning 0 tells libcurl that the data has ended.
size_t readUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* u = static_cast<Upload*>(user);
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), u->data.size() - u->at);
    if (n <= 0) return 0;
    memcpy(buffer, u->data.constData() + u->at, size_t(n));
    u->at += n;
    return size_t(n);
}

void curlOnce() {
    // A static local is initialized once even when several threads arrive together, so the global
    // setup runs a single time.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

}  // namespace

// The control check is needed beside the pattern, because "$" also matches just before a final
// line feed.
bool IsValidMailAddress(const QString& address) {
    return address.size() <= 254 && !hasControl(address) && addressPattern().match(address).hasMatch();
}

// Angle brackets win over colons: "Ann <x>" gives "x", "a:b:c" gives "b", and text with neither is
// only trimmed. Without a closing mark the rest of the text is taken. The result is not checked
// here.
QString ExtractMailAddress(const QString& text) {
    if (const qsizetype lt = text.indexOf(u'<'); lt >= 0) {
        const qsizetype gt = text.indexOf(u'>', lt + 1);
        return text.mid(lt + 1, gt < 0 ? -1 : gt - lt - 1).trimmed();
    }
    if (const qsizetype colon = text.indexOf(u':'); colon >= 0) {
        const qsizetype second = text.indexOf(u':', colon + 1);
        return text.mid(colon + 1, second < 0 ? -1 : second - colon - 1).trimmed();
    }
    return text.trimmed();
}

QByteArray EncodeMailHeader(const QString& text) {
    if (hasControl(text)) return {};
    if (plainAscii(text)) return text.toLatin1();
    // Encoded words of at most 45 bytes each, never splitting a character.
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one character, since half of it has no valid UTF-8 form.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray ch = text.mid(i, len).toUtf8();
        i += len - 1;
        // 45 bytes become 60 base64 characters, 72 with the 12 around them, which stays within the
        // 75 allowed for an encoded word. Of 20 characters of 3 bytes, 15 fill the first word and
        // 5 go to the second.
        if (chunk.size() + ch.size() > 45) words << chunk, chunk.clear();
        chunk += ch;
    }
    if (!chunk.isEmpty()) words << chunk;
    QByteArray out;
    for (const QByteArray& w : words) {
        // The line break and space fold the header; readers drop such space between two encoded
        // words, so the text joins up again.
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray BuildMailText(const MailMessage& m, QString* error) {
    auto refuse = [error](const QString& why) {
        if (error) *error = why;
        return QByteArray();
    };
    if (!IsValidMailAddress(m.fromAddress)) return refuse(QStringLiteral("sender address \"%1\"").arg(m.fromAddress));
    if (!IsValidMailAddress(m.toAddress)) return refuse(QStringLiteral("recipient address \"%1\"").arg(m.toAddress));
    if (hasControl(m.fromName) || hasControl(m.subject)) return refuse(QStringLiteral("a line break in a header"));
    for (const MailAttachment& a : m.attachments)
        if (hasControl(a.fileName) || a.fileName.isEmpty()) return refuse(QStringLiteral("attachment name \"%1\"").arg(a.fileName));

    const QByteArray domain = m.fromAddress.section(u'@', 1).toLatin1();
    QByteArray t;
    t += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    t += "From: ";
    if (!m.fromName.trimmed().isEmpty()) t += displayName(m.fromName.trimmed()) + ' ';
    t += '<' + m.fromAddress.toLatin1() + ">\r\n";
    t += "To: <" + m.toAddress.toLatin1() + ">\r\n";
    t += "Subject: " + EncodeMailHeader(m.subject) + "\r\n";
    t += "Message-ID: <" + randomHex(12) + '@' + domain + ">\r\n";
    t += "MIME-Version: 1.0\r\nX-Mailer: Qen\r\n";

    QString body = m.body;
    // Pairs are reduced to a line feed first, so that a pair does not turn into two line ends:
    // "a\r\nb\rc" becomes "a\r\nb\r\nc".
    body.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n').replace(u'\n', QLatin1String("\r\n"));
    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                                base64Lines(body.toUtf8());
    if (m.attachments.isEmpty()) return t + textPart;

    // The underscore is not in the base64 alphabet, so no encoded content can contain the
    // boundary.
    const QByteArray boundary = "=_qen_" + randomHex(12);
    t += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // An empty body is left out when there are attachments, while a mail without any still gets
    // its text part.
    if (!m.body.isEmpty()) t += "--" + boundary + "\r\n" + textPart;
    for (const MailAttachment& a : m.attachments) {
        t += "--" + boundary + "\r\n";
        t += "Content-Type: application/octet-stream; name=\"" + EncodeMailHeader(a.fileName) + "\"\r\n";
        t += "Content-Transfer-Encoding: base64\r\n";
        t += "Content-Disposition: attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(a.fileName) + "\r\n\r\n";
        t += base64Lines(a.data);
    }
    t += "--" + boundary + "--\r\n";
    return t;
}

struct MailSession::Curl {
    CURL* h = nullptr;
    ~Curl() {
        if (h) curl_easy_cleanup(h);
    }
};

MailSession::MailSession(const MailSettings& settings) : settings_(settings), curl_(std::make_unique<Curl>()) {
    // The server name goes into a URL: only a host name or address and a port, nothing more.
    static const QRegularExpression hostRe(
        QStringLiteral(R"(^(?:(smtps?)://)?([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(?::([0-9]{1,5}))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = hostRe.match(settings.host.trimmed());
    // Without a port 25 is used. Five digits can exceed the range, so the value is checked as well
    // as the pattern.
    const int port = m.captured(3).isEmpty() ? 25 : m.captured(3).toInt();
    badHost_ = !m.hasMatch() || port < 1 || port > 65535;
    if (badHost_) return;
    implicitTls_ = m.captured(1).compare(QLatin1String("smtps"), Qt::CaseInsensitive) == 0 || port == 465;
    static const QRegularExpression heloRe(QStringLiteral(R"(^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$)"));
    // The name ends up as the path of the URL, which libcurl sends as its greeting name. One that
    // does not fit the pattern is dropped, not refused.
    const QString helo = heloRe.match(settings.heloName.trimmed()).hasMatch() ? settings.heloName.trimmed() : QString();
    url_ = QStringLiteral("%1://%2:%3/%4")
               .arg(implicitTls_ ? QStringLiteral("smtps") : QStringLiteral("smtp"), m.captured(2))
               .arg(port)
               .arg(helo)
               .toLatin1();
}

// Defined here because the unique_ptr can delete a Curl only where that type is complete.
MailSession::~MailSession() = default;

MailResult MailSession::send(const MailMessage& msg) {
    if (badHost_) return {MailStatus::ConnectionFailed, QStringLiteral("server name \"%1\"").arg(settings_.host)};
    QString why;
    Upload upload{BuildMailText(msg, &why)};
    if (upload.data.isEmpty()) return {MailStatus::BadAddress, why};

    curlOnce();
    // Options set in this block stay with the handle for all later mails.
    if (!curl_->h) {
        curl_->h = curl_easy_init();
        if (!curl_->h) return {MailStatus::ConnectionFailed, QStringLiteral("no mail library")};
        CURL* h = curl_->h;
        curl_easy_setopt(h, CURLOPT_URL, url_.constData());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_MAXCONNECTS, 1L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(settings_.timeoutMs));
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Gives up when less than a byte per second arrives or leaves for this long. A timeout of
        // 500 ms divides to 0, which would turn the check off, hence the minimum of 1.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(std::max(1, settings_.timeoutMs / 1000)));
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        // The temporary byte array may go at once, since libcurl copies string options.
        if (!settings_.caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings_.caFile.toLocal8Bit().constData());
        const bool login = !settings_.password.isEmpty();
        // A password never travels in the clear: TLS is then required, else offered ones are taken.
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(login || implicitTls_ ? CURLUSESSL_ALL : CURLUSESSL_TRY));
        // The user name is used only together with a password; without one no login is set up.
        if (login) {
            curl_easy_setopt(h, CURLOPT_USERNAME, settings_.userName.toUtf8().constData());
            curl_easy_setopt(h, CURLOPT_PASSWORD, settings_.password.toUtf8().constData());
        }
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, readUpload);
    }
    CURL* h = curl_->h;
    const QByteArray from = '<' + msg.fromAddress.toLatin1() + '>';
    // Unlike strings, the recipient list is not copied by libcurl, so it is freed only after the
    // transfer.
    curl_slist* rcpt = curl_slist_append(nullptr, ('<' + msg.toAddress.toLatin1() + '>').constData());
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    const CURLcode rc = curl_easy_perform(h);
    // The list and the buffer end with this call but the handle lives on, so it must let go of
    // both.
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(rcpt);
    long opened = 0, code = 0;
    curl_easy_getinfo(h, CURLINFO_NUM_CONNECTS, &opened);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    // Counts new connections only: a mail sent over the kept one adds 0.
    connections_ += int(opened);
    if (rc == CURLE_OK) return {};
    const QString detail = QString::fromUtf8(*errorText ? errorText : curl_easy_strerror(rc));
    if (rc == CURLE_LOGIN_DENIED) return {MailStatus::AuthenticationFailed, detail};
    // The server answered and refused: the connection is still there for the next mail.
    if ((rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_WEIRD_SERVER_REPLY) && code >= 400 && code < 600)
        return {MailStatus::Refused, detail};
    // A send or receive error without a reply code from 400 to 599 also ends here, as when the
    // line breaks.
    return {MailStatus::ConnectionFailed, detail};
}

}  // namespace qen
