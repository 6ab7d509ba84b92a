/*
 * Plays the receiving end of a mail conversation for a test and takes the received message apart
 * afterwards. The constructor binds a port and starts one thread; run() waits there for clients
 * and serve() holds the dialogue with one of them until it quits or the sink stops. That thread
 * writes the mails and commands under mutex_, and the test's thread reads copies of them through
 * the accessors. ParseMail() is independent of the server: it walks the bytes of a message
 * recursively through its MIME parts and fills one ParsedMail.
 */
#include "SmtpSink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QUrl>

namespace qen::test {

SmtpSink::SmtpSink() : SmtpSink(Options()) {}

SmtpSink::SmtpSink(Options options) : options_(std::move(options)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so sinks running side by side don't collide;
    // getsockname() below reads back which one it was.
    a.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listenFd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because run() uses listenFd_ at once. The socket is listening by now, so a
    // client may connect as soon as the constructor returns.
    thread_ = std::thread([this] { run(); });
}

// The order matters: the flag ends the loops at their next check, the join waits for that, and
// only then is the descriptor closed that the thread was polling.
SmtpSink::~SmtpSink() {
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
}

QList<SmtpSink::Mail> SmtpSink::mails() const {
    QMutexLocker l(&mutex_);
    return mails_;
}

QStringList SmtpSink::commands() const {
    QMutexLocker l(&mutex_);
    return commands_;
}

void SmtpSink::run() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms timeout bounds how long the thread goes without looking at stop_; a blocking
        // accept() would leave the destructor waiting in join().
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        ++connections_;
        serve(fd);
        ::close(fd);
    }
}

void SmtpSink::serve(int fd) {
    // Bytes received beyond the current line stay here for the next readLine(), so a client may
    // send several lines in one packet.
    QByteArray in;
    // MSG_NOSIGNAL turns a write to a closed connection into an error result; otherwise SIGPIPE
    // could end the whole test program.
    auto say = [fd](const QByteArray& s) { return ::send(fd, s.constData(), size_t(s.size()), MSG_NOSIGNAL) == s.size(); };
    // The next line, without its line end; false when the client went away or the sink stops.
    auto readLine = [&](QByteArray* line) {
        while (!in.contains("\r\n")) {
            if (stop_) return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return false;
            in.append(buf, n);
        }
        const qsizetype at = in.indexOf("\r\n");
        *line = in.left(at);
        in.remove(0, at + 2);
        return true;
    };
    if (!say("220 sink ESMTP\r\n")) return;
    Mail mail;
    QByteArray line;
    while (readLine(&line)) {
        {
            // Recorded before the answer goes out, so a client that has its reply finds the
            // command in commands(). The lock covers only this step and is not held during network
            // waits.
            QMutexLocker l(&mutex_);
            commands_ << QString::fromUtf8(line);
        }
        const QByteArray verb = line.split(' ').first().toUpper();
        if (verb == "EHLO") {
            // A hyphen after the code announces further lines, a space marks the last one; the
            // 8BITMIME line therefore has to close the list.
            QByteArray r = "250-sink\r\n";
            if (options_.brokenStartTls) r += "250-STARTTLS\r\n";
            if (options_.offerAuth) r += "250-AUTH PLAIN LOGIN\r\n";
            say(r + "250 8BITMIME\r\n");
        } else if (verb == "HELO" || verb == "NOOP" || verb == "RSET") {
            if (verb == "RSET") mail = {};
            say("250 OK\r\n");
        } else if (verb == "STARTTLS" && options_.brokenStartTls) {
            // The agreement is followed by plain text where the client expects a TLS handshake,
            // then the connection closes.
            say("220 go ahead\r\nthis is not a handshake\r\n");
            return;
        } else if (verb == "AUTH" && options_.offerAuth) {
            say("235 accepted\r\n");
        } else if (verb == "MAIL") {
            mail = {};
            mail.from = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
            say("250 OK\r\n");
        } else if (verb == "RCPT") {
            // "RCPT TO:<bob>" gives "bob", the bare form that Options::refuse has to use. The
            // sender above keeps its angle brackets.
            const QString to = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed().remove(u'<').remove(u'>');
            if (options_.refuse.contains(to)) {
                say("550 no such user\r\n");
            } else {
                mail.to << to;
                say("250 OK\r\n");
            }
        } else if (verb == "DATA") {
            say("354 go on\r\n");
            // A line with a single dot ends the message. A client doubles a leading dot in its
            // text, so "..x" is stored as ".x".
            QByteArray data;
            while (readLine(&line) && line != ".") data += (line.startsWith("..") ? line.mid(1) : line) + "\r\n";
            {
                // Stored before the 250 is sent: once the client knows its message was accepted,
                // mails() already holds it.
                QMutexLocker l(&mutex_);
                mail.data = data;
                mails_ << mail;
            }
            say("250 queued\r\n");
        } else if (verb == "QUIT") {
            say("221 bye\r\n");
            return;
        } else {
            say("502 not here\r\n");
        }
    }
}

namespace {

// Decodes the base64 UTF-8 words of a header and leaves other text as it is. Blanks that only
// separate two such words are dropped: "=?UTF-8?B?QQ==?= =?UTF-8?B?Qg==?=" gives "AB".
QString decodeWords(const QString& v) {
    static const QRegularExpression word(QStringLiteral(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype at = 0;
    auto it = word.globalMatch(v);
    bool lastWasWord = false;
    while (it.hasNext()) {
        const auto m = it.next();
        const QString between = v.mid(at, m.capturedStart() - at);
        if (!(lastWasWord && between.trimmed().isEmpty())) out += between;
        out += QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1()));
        at = m.capturedEnd();
        lastWasWord = true;
    }
    return out + v.mid(at);
}

QMap<QString, QString> headersOf(const QByteArray& head) {
    QMap<QString, QString> h;
    QString last;
    for (const QByteArray& l : head.split('\n')) {
        const QString line = QString::fromUtf8(l).remove(u'\r');
        if (line.isEmpty()) continue;
        // A line that starts with a blank or tab continues the header before it.
        if ((line.startsWith(u' ') || line.startsWith(u'\t')) && !last.isEmpty()) {
            h[last] += line;
            continue;
        }
        last = line.section(u':', 0, 0).trimmed().toLower();
        h[last] = line.section(u':', 1).trimmed();
    }
    // Decoding waits until the folded lines are joined, so that words on neighbouring lines meet
    // and the blank between them can go.
    for (QString& v : h) v = decodeWords(v);
    return h;
}

// Handles one MIME part: a multipart calls this again for each part inside it, anything else ends
// as an attachment or as the text. With several text parts the last one stays.
void takePart(const QByteArray& part, ParsedMail* out, bool top) {
    const qsizetype split = part.indexOf("\r\n\r\n");
    const QMap<QString, QString> h = headersOf(part.left(split));
    if (top) out->headers = h;
    const QByteArray raw = split < 0 ? QByteArray() : part.mid(split + 4);
    const QString type = h.value(QStringLiteral("content-type"));
    if (type.startsWith(QLatin1String("multipart/"))) {
        static const QRegularExpression b(QStringLiteral(R"re(boundary="([^"]+)")re"));
        const QByteArray boundary = "--" + b.match(type).captured(1).toLatin1();
        const QList<QByteArray> parts = raw.split('\n');
        QByteArray current;
        bool inPart = false;
        for (const QByteArray& l : parts) {
            const QByteArray line = l.endsWith('\r') ? l.chopped(1) : l;
            if (line.startsWith(boundary)) {
                if (inPart) takePart(current, out, false);
                current.clear();
                // The closing boundary carries a trailing "--", which stops collecting; text
                // before the first boundary and after the closing one is ignored.
                inPart = !line.endsWith("--");
                continue;
            }
            if (inPart) current += line + "\r\n";
        }
        return;
    }
    const QByteArray data = h.value(QStringLiteral("content-transfer-encoding")).compare(QLatin1String("base64"), Qt::CaseInsensitive) == 0
                                ? QByteArray::fromBase64(QByteArray(raw).replace("\r\n", ""))
                                : raw;
    const QString disposition = h.value(QStringLiteral("content-disposition"));
    if (disposition.startsWith(QLatin1String("attachment"))) {
        // Expects the extended form of the name: filename*=UTF-8''a%20b.txt gives "a b.txt".
        const QString name = QUrl::fromPercentEncoding(disposition.section(QStringLiteral("''"), 1).toLatin1());
        out->attachments << qMakePair(name, data);
    } else {
        out->text = QString::fromUtf8(data);
        out->hasText = true;
    }
}

}  // namespace

ParsedMail ParseMail(const QByteArray& data) {
    ParsedMail m;
    takePart(data, &m, true);
    return m;
}

}  // namespace qen::test
