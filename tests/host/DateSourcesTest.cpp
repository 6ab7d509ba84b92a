// The sources of the module and the host: no plain Qt date edit, and no date written or read with
// a fixed format outside the calendar-aware pieces of the runtime. The few fixed forms left are
// listed with the reason they are not what a clerk reads in the company's calendar.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct Kept {
    const char* file;
    const char* why;
};
const Kept kKept[] = {
    {"qen/slips/SlipPrint.cpp", "printed slips and cheques write their dates by the interface's language"},
    {"qen/mail/BatchMail.cpp", "mailed statements write their dates by the interface's language"},
    {"qen/ledgers/LedgerRun.cpp", "a group key that ties rows to their group head"},
    {"qen/balances/BalanceRun.cpp", "a group key that ties rows to their group head"},
    {"qen/balances/Statement.cpp", "a group key that ties rows to their group head"},
    {"qen/cheques/IssueSheet.cpp", "a key of the cheque sheet's rows"},
};

bool kept(const QString& file) {
    for (const Kept& k : kKept)
        if (file == QLatin1String(k.file)) return true;
    return false;
}

}  // namespace

TEST(DateSources, NoDateEditOrFixedDateFormatOutsideTheCalendar) {
    static const QRegularExpression fault(QStringLiteral(
        R"(\bQDateEdit\b|\bQDateTimeEdit\b|\bQCalendarWidget\b|"yyyy|"yy/|"dd/|Date(Time)?::fromString|Qt::ISODate|Qt::TextDate|toString\(Qt::)"));
    const QString root = QStringLiteral(QEN_SOURCE_DIR);
    QStringList found;
    int files = 0;
    for (const char* folder : {"qen", "host"}) {
        QDirIterator it(root + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString file = path.mid(root.size() + 1);
            ++files;
            if (kept(file)) continue;
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            int number = 0;
            for (const QByteArray& raw : f.readAll().split('\n')) {
                ++number;
                QString line = QString::fromUtf8(raw);
                if (const qsizetype c = line.indexOf(QStringLiteral("//")); c >= 0) line.truncate(c);
                if (fault.match(line).hasMatch()) found << QStringLiteral("%1:%2: %3").arg(file).arg(number).arg(line.trimmed());
            }
        }
    }
    EXPECT_GT(files, 100) << "the sources were not found under " << root.toStdString();
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}
