// Start-up of the host: `qenhost --company <demo folder> --user ADMIN --password-stdin --quit` run
// as a process on the offscreen platform, against qen_hoststart_baseline, which checks the same
// stored password hash and shows a bare main window, then quits. The demo company is made once
// per run in a temporary folder; each program runs once unmeasured so that both start warm.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "BenchSupport.h"

namespace {

constexpr int kTimeoutMs = 120000;

QString binary(const QString& name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

// Runs a program with `input` on its standard input; false with *why when it fails.
bool runProgram(const QString& program, const QStringList& args, const QByteArray& input, QString* why) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("QEN_PASSWORD"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(kTimeoutMs)) {
        *why = program + QStringLiteral(" does not start: ") + p.errorString();
        return false;
    }
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(kTimeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = QStringLiteral("%1 failed (exit %2): %3")
                   .arg(program)
                   .arg(p.exitCode())
                   .arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

struct Demo {
    QTemporaryDir dir;
    QString folder;
    QString adminHash;  // ADMIN's stored password hash
    QString error;
};

bool makeDemo(Demo& d) {
    d.folder = d.dir.filePath(QStringLiteral("demo"));
    if (!runProgram(binary(QStringLiteral("qendemo")), {QStringLiteral("--company"), d.folder}, {}, &d.error))
        return false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hoststart"));
        db.setDatabaseName(QDir(d.folder).filePath(QStringLiteral("JxxSystem.db")));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT PWD FROM PSWD WHERE USR = ?"));
            q.bindValue(0, QStringLiteral("ADMIN"));
            if (q.exec() && q.next()) d.adminHash = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("hoststart"));
    if (d.adminHash.isEmpty()) {
        d.error = QStringLiteral("the demo company has no user ADMIN");
        return false;
    }
    return true;
}

const Demo& demo() {
    static Demo d;
    static const bool made = makeDemo(d);
    (void)made;
    return d;
}

void HostStart(benchmark::State& state) {
    const Demo& d = demo();
    if (!d.error.isEmpty()) {
        state.SkipWithError(d.error.toLocal8Bit().constData());
        return;
    }
    const QByteArray password("admin\n");
    const QString host = binary(QStringLiteral("qenhost"));
    const QStringList hostArgs{QStringLiteral("--company"), d.folder, QStringLiteral("--user"), QStringLiteral("ADMIN"),
                               QStringLiteral("--password-stdin"), QStringLiteral("--quit")};
    const QString baseline = binary(QStringLiteral("qen_hoststart_baseline"));
    const QStringList baselineArgs{d.adminHash};
    QString why;
    if (!runProgram(host, hostArgs, password, &why) || !runProgram(baseline, baselineArgs, password, &why)) {
        state.SkipWithError(why.toLocal8Bit().constData());
        return;
    }
    qen::bench::Paired(
        state,
        [&] {
            if (!runProgram(host, hostArgs, password, &why)) state.SkipWithError(why.toLocal8Bit().constData());
        },
        [&] {
            if (!runProgram(baseline, baselineArgs, password, &why)) state.SkipWithError(why.toLocal8Bit().constData());
        },
        1);
}

}  // namespace

BENCHMARK(HostStart)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
