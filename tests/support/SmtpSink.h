#pragma once
// A small SMTP server on loopback for tests: it accepts connections one after the other on a
// port of its own, answers the commands a client sends, keeps every message it accepted and
// can refuse recipients, offer authentication, or offer STARTTLS and then break the handshake.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <thread>

namespace qen::test {

class SmtpSink {
public:
    struct Options {
        QStringList refuse;          // recipients answered with 550
        bool offerAuth = false;      // announces AUTH PLAIN LOGIN and accepts any login
        bool brokenStartTls = false; // announces STARTTLS, agrees, then sends no TLS
    };
    struct Mail {
        QString from;
        QStringList to;
        QByteArray data;  // the message as received, dots unstuffed
    };

    SmtpSink();
    explicit SmtpSink(Options options);
    ~SmtpSink();
    int port() const { return port_; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    QList<Mail> mails() const;
    QStringList commands() const;  // every command line received, in order
    int connections() const { return connections_; }

private:
    void run();
    void serve(int fd);

    Options options_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable QMutex mutex_;
    QList<Mail> mails_;
    QStringList commands_;
    std::thread thread_;
};

// A received message taken apart: decoded headers, the text part and the attachments.
struct ParsedMail {
    QMap<QString, QString> headers;  // names in lower case, encoded words decoded
    QString text;                    // the text part, line ends as sent
    bool hasText = false;
    QList<QPair<QString, QByteArray>> attachments;  // file name, content
};
ParsedMail ParseMail(const QByteArray& data);

}  // namespace qen::test
