#pragma once
// An SMTP client on libcurl. One MailSession is one run: its first mail opens the connection,
// the later ones reuse it, and the session's end closes it. TLS is used when the server offers
// it (STARTTLS), or from the start for "smtps://host" and port 465; certificates are verified
// and a failed handshake never falls back to plain text. With a password the mail is only sent
// over TLS. Headers are UTF-8 encoded words; bodies and attachments travel as base64. Every
// address and header text is checked first: no line break reaches a header.
//
// Order of calls: MailSession(settings); send(message) per recipient, each giving its result;
// a result that endsRun() means the connection is gone: the caller lists the rest as not sent.

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

namespace qen {

struct MailSettings {
    QString host;       // "name", "name:port" or "smtps://name[:port]"; port 25 unless given
    QString heloName;   // the name the client greets with; empty: the local default
    QString userName;   // with a password: authentication, only over TLS
    QString password;   // kept in memory only
    int timeoutMs = 20000;
    QString caFile;     // extra trusted certificates; empty: the system's store
};

struct MailAttachment {
    QString fileName;
    QByteArray data;
};

struct MailMessage {
    QString fromName, fromAddress, toAddress, subject;
    QString body;       // sent as the text part unless empty
    QList<MailAttachment> attachments;
};

enum class MailStatus {
    Sent,
    BadAddress,          // the recipient's or sender's address, or a header, was refused here
    Refused,             // the server refused the sender, the recipient or the message
    ConnectionFailed,    // no connection, a failed handshake, a lost connection, a time-out
    AuthenticationFailed,
};

struct MailResult {
    MailStatus status = MailStatus::Sent;
    QString detail;  // what went wrong, for the user; empty when sent
    bool sent() const { return status == MailStatus::Sent; }
    // The connection is gone: no further mail of this run can go.
    bool endsRun() const { return status == MailStatus::ConnectionFailed || status == MailStatus::AuthenticationFailed; }
};

// An address without name, comments, spaces or line breaks: local@domain.
bool IsValidMailAddress(const QString& address);
// The address in a stored text: between "<" and ">" when it holds "<"; else the part after the
// first ":" (up to a second ":") when it holds ":"; else the text; trimmed.
QString ExtractMailAddress(const QString& text);
// A header text as it goes on the wire: plain ASCII as it stands, anything else as UTF-8
// encoded words folded onto continuation lines. Empty when the text holds a line break.
QByteArray EncodeMailHeader(const QString& text);
// The whole message as sent, headers and MIME parts; empty with *error when a header is refused.
QByteArray BuildMailText(const MailMessage& m, QString* error);

class MailSession {
public:
    explicit MailSession(const MailSettings& settings);
    ~MailSession();  // says goodbye to the server and closes the connection
    MailSession(const MailSession&) = delete;
    MailSession& operator=(const MailSession&) = delete;

    MailResult send(const MailMessage& m);
    // Connections opened so far (1 for a run whose mails all went over one connection).
    int connections() const { return connections_; }

private:
    struct Curl;
    MailSettings settings_;
    std::unique_ptr<Curl> curl_;
    QByteArray url_;
    bool implicitTls_ = false;
    bool badHost_ = false;
    int connections_ = 0;
};

}  // namespace qen
