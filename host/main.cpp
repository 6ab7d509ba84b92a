// qenhost: the host program that loads the module, logs a user in and opens the module's functions.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QInputDialog>
#include <QLibrary>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "CompanyContext.h"
#include "HostSession.h"

using namespace qen;

namespace {

using SetCompanyDataFn = void (*)(TCompanyRecord**);
using ExitDllFn = void (*)();

void report(const QString& text) {
    std::fprintf(stderr, "qenhost: %s\n", text.toLocal8Bit().constData());
    if (QGuiApplication::platformName() != QLatin1String("offscreen") && QGuiApplication::platformName() != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Qen"), text);
}

QString readPassword(bool fromStdin) {
    const QByteArray env = qgetenv("QEN_PASSWORD");
    if (!env.isEmpty()) return QString::fromUtf8(env);
    if (fromStdin) {
        QTextStream in(stdin);
        return in.readLine();
    }
    bool ok = false;
    const QString pw = QInputDialog::getText(nullptr, QStringLiteral("Qen"), QStringLiteral("Password:"),
                                             QLineEdit::Password, {}, &ok);
    return ok ? pw : QString();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qenhost"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Cash, bank, notes and receivables/payables"));
    p.addHelpOption();
    QCommandLineOption company(QStringLiteral("company"), QStringLiteral("Company folder or postgresql:// address."),
                               QStringLiteral("where"));
    QCommandLineOption compNo(QStringLiteral("compno"), QStringLiteral("Company number (default: the first)."),
                              QStringLiteral("no"));
    QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User code; the password comes from QEN_PASSWORD or standard input."),
                            QStringLiteral("user"));
    QCommandLineOption stdinPw(QStringLiteral("password-stdin"), QStringLiteral("Read the password from standard input."));
    QCommandLineOption open(QStringLiteral("open"), QStringLiteral("Call one entry point after login, e.g. DoQenAA."),
                            QStringLiteral("export"));
    QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Save a PNG of the main window, then exit."),
                            QStringLiteral("file"));
    QCommandLineOption quit(QStringLiteral("quit"), QStringLiteral("Exit once the main window is up."));
    p.addOptions({company, compNo, user, stdinPw, open, shot, quit});
    p.process(app);

    if (!p.isSet(company)) {
        report(QStringLiteral("No company given: use --company FOLDER or --company postgresql://..."));
        return 2;
    }
    QString err;
    const auto setting = ConnectionSetting::parse(p.value(company), &err);
    if (!setting) {
        report(err);
        return 2;
    }
    CompanyContext ctx;
    CompanyContext::setCurrent(&ctx);
    QString no, usr;
    try {
        ctx.open(*setting);
        const QStringList comps = host::companyList(ctx);
        if (comps.isEmpty()) throw DbError(QStringLiteral("The system database holds no company."));
        no = p.isSet(compNo) ? p.value(compNo) : comps.first().section(QStringLiteral(" --- "), 0, 0);
        usr = p.value(user);
        if (usr.isEmpty()) {
            bool ok = false;
            usr = QInputDialog::getText(nullptr, QStringLiteral("Qen"), QStringLiteral("User:"), QLineEdit::Normal, {}, &ok);
            if (!ok) return 1;
        }
        if (!host::checkLogin(ctx, no, usr, readPassword(p.isSet(stdinPw)), &err)) {
            report(err);
            return 3;
        }
        host::loadCompanyRecord(ctx, no, usr);
    } catch (const DbError& e) {
        report(e.message());
        return 2;
    }

    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libqen.so")));
    if (!module.load()) {
        report(QStringLiteral("The module cannot be loaded: %1").arg(module.errorString()));
        return 2;
    }
    auto setCompanyData = reinterpret_cast<SetCompanyDataFn>(module.resolve("SetCompanyData"));
    auto exitDll = reinterpret_cast<ExitDllFn>(module.resolve("ExitDLL"));
    if (!setCompanyData || !exitDll) {
        report(QStringLiteral("The module lacks SetCompanyData or ExitDLL."));
        return 2;
    }
    TCompanyRecord* record = &ctx.record;
    try {
        setCompanyData(&record);
    } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()));
        return 2;
    }

    QMainWindow win;
    win.setWindowTitle(QStringLiteral("Qen - %1 - %2").arg(ctx.record.CompName, ctx.record.UserName));
    auto* mdi = new QMdiArea(&win);
    win.setCentralWidget(mdi);
    win.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"), &win, &QWidget::close);
    win.statusBar()->showMessage(QStringLiteral("%1  %2").arg(ctx.record.CompNo, ctx.record.CompName));
    win.resize(1100, 760);
    win.show();

    if (p.isSet(shot) || p.isSet(quit)) {
        const QString file = p.value(shot);
        QTimer::singleShot(300, &win, [&win, file] {
            if (!file.isEmpty()) win.grab().save(file, "PNG");
            win.close();
        });
    }
    const int rc = app.exec();
    exitDll();
    CompanyContext::setCurrent(nullptr);
    return rc;
}
