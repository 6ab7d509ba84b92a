// qenhost: the host program that loads the module, logs a user in and opens the module's functions.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QInputDialog>
#include <QLibrary>
#include <QMessageBox>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>

#include "CompanyContext.h"
#include "ClassRegistry.h"
#include "Edition.h"
#include "HostSession.h"
#include "HostWindow.h"
#include "Language.h"
#include "Prompt.h"
#include "StandardTexts.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

using namespace qen;

namespace {

using SetCompanyDataFn = void (*)(TCompanyRecord**);
using ExitDllFn = void (*)();

// Standard error gets the text on every platform, in the local 8-bit encoding. The message box is
// left out on the offscreen and minimal platforms, where nobody could click it away and the
// program would hang.
void report(const QString& text) {
    std::fprintf(stderr, "qenhost: %s\n", text.toLocal8Bit().constData());
    if (QGuiApplication::platformName() != QLatin1String("offscreen") && QGuiApplication::platformName() != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Qen"), text);
}

// Sources are tried in a fixed order: the environment variable, then one line of standard input if
// asked for, then a dialog. An empty variable counts as not set, and a filled one wins even with
// --password-stdin. A cancelled dialog gives a null string, which main passes to logIn like any
// other password.
QString readPassword(bool fromStdin) {
    const QByteArray env = qgetenv("QEN_PASSWORD");
    if (!env.isEmpty()) return QString::fromUtf8(env);
    if (fromStdin) {
        QTextStream in(stdin);
        return in.readLine();
    }
    QInputDialog dlg;
    dlg.setWindowTitle(QStringLiteral("Qen"));
    dlg.setLabelText(LoadFormResourceStr(QStringLiteral("HOST"), 18));
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setOkButtonText(LoadFormResourceStr(QStringLiteral("HOST"), 19));
    dlg.setCancelButtonText(LoadFormResourceStr(QStringLiteral("HOST"), 25));
    return dlg.exec() == QDialog::Accepted ? dlg.textValue() : QString();
}

// Company, user and password asked for at start.
bool askLogin(const CompanyContext& ctx, const QStringList& companies, QString& compNo, QString& user, QString& password) {
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("Qen - ") + LoadFormResourceStr(ctx, QStringLiteral("HOST"), 8));
    auto* comp = new QComboBox(&dlg);
    comp->addItems(companies);
    auto* usr = new QLineEdit(user, &dlg);
    auto* pwd = new QLineEdit(&dlg);
    pwd->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(&dlg);
    form->addRow(LoadFormResourceStr(ctx, QStringLiteral("HOST"), 9), comp);
    form->addRow(LoadFormResourceStr(ctx, QStringLiteral("HOST"), 17), usr);
    form->addRow(LoadFormResourceStr(ctx, QStringLiteral("HOST"), 18), pwd);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    CaptionStandardButtons(*buttons, ctx.language());
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // On cancel the three output references keep the values the caller gave them; they are written
    // only below this line.
    if (dlg.exec() != QDialog::Accepted) return false;
    // The list entries carry number and name in one text: "01 --- Main" gives "01". An entry
    // without the separator is taken whole.
    compNo = comp->currentText().section(QStringLiteral(" --- "), 0, 0);
    // Only the user code is trimmed. Blanks at either end of the password are kept, since they may
    // belong to it.
    user = usr->text().trimmed();
    password = pwd->text();
    return true;
}

// Messages of the services as message boxes.
class BoxPrompter : public Prompter {
public:
    int messageDlg(const QString& text, MsgDlgType type, int buttons) override {
        QMessageBox box;
        box.setText(text);
        box.setWindowTitle(QStringLiteral("Qen"));
        box.setIcon(type == MsgDlgType::Error         ? QMessageBox::Critical
                    : type == MsgDlgType::Warning     ? QMessageBox::Warning
                    : type == MsgDlgType::Confirmation ? QMessageBox::Question
                                                       : QMessageBox::Information);
        // Used in both directions: first to turn our bit mask into Qt buttons (mbYes | mbNo gives
        // Yes and No), then to turn the clicked Qt button back into our value. A new button kind
        // needs a row here, or it is neither shown nor returned.
        const std::pair<int, QMessageBox::StandardButton> map[] = {
            {mbOK, QMessageBox::Ok}, {mbCancel, QMessageBox::Cancel}, {mbYes, QMessageBox::Yes}, {mbNo, QMessageBox::No},
            {mbAbort, QMessageBox::Abort}, {mbRetry, QMessageBox::Retry}, {mbIgnore, QMessageBox::Ignore}};
        QMessageBox::StandardButtons std;
        for (const auto& [ours, theirs] : map)
            if (buttons & ours) std |= theirs;
        // A mask with none of the known bits would leave the box without a button of ours, so it
        // gets OK.
        box.setStandardButtons(std ? std : QMessageBox::StandardButtons(QMessageBox::Ok));
        const CompanyContext* ctx = CompanyContext::current();
        CaptionStandardButtons(box, ctx ? ctx->language() : 0);
        const int r = box.exec();
        for (const auto& [ours, theirs] : map)
            if (r == theirs) return ours;
        // Reached when exec returns a value that is not in the table; the caller then sees a
        // cancel.
        return mbCancel;
    }
};

}  // namespace

// Opens the database and logs in first, then loads the module, hands it the company record and
// runs the window. Exit codes: 1 for a cancelled login dialog, 2 for a setup or argument failure,
// 3 for a refused login, otherwise 0 for a batch run or the event loop's own code.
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
    QCommandLineOption param(QStringLiteral("param"),
                             QStringLiteral("Hand-over text for the window --open opens, e.g. the number of a bill to show."),
                             QStringLiteral("text"));
    QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Save a PNG of the main window, then exit."),
                            QStringLiteral("file"));
    QCommandLineOption quit(QStringLiteral("quit"), QStringLiteral("Exit once the main window is up."));
    QCommandLineOption batch(QStringLiteral("batch"),
                             QStringLiteral("Run the maintenance dialog --open names unattended in this batch mode, "
                                            "with --param as its run parameter, then exit."),
                             QStringLiteral("mode"));
    QCommandLineOption config(QStringLiteral("config"),
                              QStringLiteral("The host's configuration file (default: qenhost.ini in the user's configuration "
                                             "folder); its [Host] Edition is \"later\" (the default) or \"earlier\"."),
                              QStringLiteral("file"));
    p.addOptions({company, compNo, user, stdinPw, open, param, shot, quit, batch, config});
    p.process(app);

    // The edition holds for the whole run: it decides where the login finds its users.
    const QString iniFile = p.isSet(config) ? p.value(config)
                                            : QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                                                  .filePath(QStringLiteral("qenhost.ini"));
    QString editionWhy;
    if (!LoadEditionFromIni(iniFile, &editionWhy)) {
        report(editionWhy);
        return 2;
    }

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
    // Has to come before the module is loaded: the module's load-time code asks for the current
    // context and rebuilds a work table only if it finds one that is open.
    CompanyContext::setCurrent(&ctx);
    QString no, usr;
    try {
        ctx.open(*setting);
        const QStringList comps = qenhost::companyList(ctx);
        // Thrown rather than returned so that it takes the same way out as a database failure: the
        // catch below reports it and ends with 2.
        if (comps.isEmpty()) throw DbError(QStringLiteral("The system database holds no company."));
        no = p.isSet(compNo) ? p.value(compNo) : comps.first().section(QStringLiteral(" --- "), 0, 0);
        usr = p.value(user);
        QString password;
        // Without --user the dialog asks for everything: the company chosen there replaces
        // --compno, and neither QEN_PASSWORD nor standard input is read.
        if (usr.isEmpty()) {
            if (!askLogin(ctx, comps, no, usr, password)) return 1;
        } else {
            password = readPassword(p.isSet(stdinPw));
        }
        if (!qenhost::logIn(ctx, no, usr, password, &err)) {
            report(err);
            return 3;
        }
    } catch (const DbError& e) {
        report(e.message());
        return 2;
    }

    QLibrary module(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libqen.so")));
    if (!module.load()) {
        report(QStringLiteral("The module cannot be loaded: %1").arg(module.errorString()));
        return 2;
    }
    // The casts tell the compiler the signatures and nothing checks them, so SetCompanyDataFn and
    // ExitDllFn must be kept in step with the module's exports.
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

    // Declared after ctx and module, to which it holds references, so it is destroyed before them.
    qenhost::HostWindow win(ctx, module);
    win.installHostFunctions();
    BoxPrompter boxes;
    const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!headless) setPrompter(&boxes);
    win.resize(1100, 760);
    win.show();
    // --open names an entry point of the module, or a window class the module registers.
    static QObject* opened = nullptr;
    if (p.isSet(batch)) {
        bool ok = false;
        const int mode = p.value(batch).toInt(&ok);
        // The order of the tests matters: the dialog runs only once the mode has proved to be a
        // number and --open is given.
        if (!ok || !p.isSet(open) || !win.runUnattended(p.value(open), mode, p.value(param))) {
            report(QStringLiteral("--batch needs a number and a maintenance dialog to --open."));
            return 2;
        }
        setPrompter(nullptr);
        exitDll();
        CompanyContext::setCurrent(nullptr);
        return 0;
    }
    // The name is tried as an export first and as a registered window class second: "DoQenAA" is
    // found by the first way, "TQenAAForm" by the second.
    if (p.isSet(open) && !win.callEntryPoint(p.value(open), p.value(param))) {
        if (!ClassRegistry::has(p.value(open)) || !win.runMdiChild(p.value(open), &opened, p.value(param))) {
            report(QStringLiteral("The module has no entry point or window %1.").arg(p.value(open)));
            return 2;
        }
    }

    // Set up before exec, because the closing waits for queued events to run. With --quit alone
    // the file name is empty and no picture is saved.
    if (p.isSet(shot) || p.isSet(quit)) qenhost::closeWhenSettled(win, p.value(shot));
    const int rc = app.exec();
    // The prompter is taken out while the box object still exists. ExitDLL then closes the
    // module's database while the context is still the current one, which is cleared last.
    setPrompter(nullptr);
    exitDll();
    CompanyContext::setCurrent(nullptr);
    return rc;
}
