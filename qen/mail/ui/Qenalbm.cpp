/*
 * Asks for the mail server, sender and subject, then mails the tables its caller supplied and
 * shows the progress in a label. The caller first passes the report code, key fields and tables
 * through SetMailSource(), then shows the window; showing it loads the saved sender settings.
 * send() checks the fields, saves the settings, runs the mailing and keeps its outcome in run_.
 * The window stays open afterwards, so the user can read the result or send again.
 */
#include "mail/ui/Qenalbm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Busy.h"
#include "HeadPanel.h"
#include "MIniFile.h"
#include "Prompt.h"

namespace qen {

namespace {
// Shared by reading and writing. It holds no company number, so companies using the same INI file
// share these sender settings.
const QString kSection = QStringLiteral("qenalbm");
}

Tqenalbmform::Tqenalbmform(CompanyContext& ctx, QWidget* parent)
    : MForm(ctx, parent), mail_(ctx), fields_(std::make_unique<MMemTable>()) {
    FormRcID = QStringLiteral("QENALBM");
    setObjectName(QStringLiteral("qenalbmform"));
    setWindowTitle(LoadFormStr(10000));
    setWindowFlag(Qt::Dialog);
    auto* sender = new HeadPanel(ctx, fields_.get(), 1, this);
    SMTP = sender->text(QStringLiteral("SMTP"), LoadFormStr(11014));
    userid = sender->text(QStringLiteral("userid"), LoadFormStr(11019));
    Password = sender->text(QStringLiteral("Password"), LoadFormStr(11020));
    Password->setEchoMode(QLineEdit::Password);
    FromADD = sender->text(QStringLiteral("FromADD"), LoadFormStr(11003));
    FromName = sender->text(QStringLiteral("FromName"), LoadFormStr(11002));
    auto* message = new HeadPanel(ctx, fields_.get(), 1, this);
    Subject = message->text(QStringLiteral("Subject"), LoadFormStr(11006));
    for (QLineEdit* e : {SMTP, userid, Password, FromADD, FromName, Subject}) e->setObjectName(e->objectName().chopped(4));
    MLabel7 = new QLabel(this);
    MLabel7->setObjectName(QStringLiteral("MLabel7"));
    SaveBtn = new QPushButton(LoadFormStr(11007), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    ExitBtn = new QPushButton(LoadFormStr(11008), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    // With autoDefault off, QPushButton does not turn Enter on a focused button into a click, so
    // Enter keeps moving the focus and cannot start a mailing by accident.
    for (QPushButton* b : {SaveBtn, ExitBtn}) b->setAutoDefault(false);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { send(); });
    connect(ExitBtn, &QPushButton::clicked, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    auto* senderCaption = new QLabel(LoadFormStr(11001), this);
    layout->addWidget(senderCaption);
    layout->addWidget(sender);
    layout->addWidget(new QLabel(LoadFormStr(11004), this));
    layout->addWidget(message);
    layout->addWidget(MLabel7);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveBtn);
    buttons->addWidget(ExitBtn);
    layout->addLayout(buttons);
}

Tqenalbmform::~Tqenalbmform() = default;

// Must come before send(). The tables are passed as pointers and stay with the caller, which has
// to keep them alive while this window is in use.
void Tqenalbmform::SetMailSource(const QString& reportCode, const QString& keyField, const QString& filterField,
                                 DataSet* head, DataSet* body) {
    mail_.SetMailSource(reportCode, keyField, filterField, head, body);
}

// Password and Subject are not loaded: the password is not kept in the INI file, and the subject
// belongs to the single mailing.
void Tqenalbmform::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    const MIniFile& ini = IniFile();
    SMTP->setText(ini.ReadString(kSection, QStringLiteral("SMTP")));
    userid->setText(ini.ReadString(kSection, QStringLiteral("userid")));
    FromADD->setText(ini.ReadString(kSection, QStringLiteral("FromADD")));
    FromName->setText(ini.ReadString(kSection, QStringLiteral("FromName")));
}

bool Tqenalbmform::send() {
    MLabel7->clear();
    // Checked in this order, stopping at the first blank field: with both userid and Subject
    // empty, text 19001 appears and userid gets the focus. Spaces alone count as blank. Password
    // and FromName may be empty.
    const std::pair<QLineEdit*, int> checks[] = {{userid, 19001}, {FromADD, 19002}, {SMTP, 19005}, {Subject, 19004}};
    for (const auto& [edit, text] : checks) {
        if (!edit->text().trimmed().isEmpty()) continue;
        MessageDlg(LoadFormStr(text), MsgDlgType::Information, mbOK);
        edit->setFocus();
        return false;
    }
    // Saved before connecting, so the entries survive a failed mailing. They are stored as typed,
    // while the server settings below use trimmed copies.
    MIniFile& ini = IniFile();
    ini.WriteString(kSection, QStringLiteral("FromName"), FromName->text());
    ini.WriteString(kSection, QStringLiteral("userid"), userid->text());
    ini.WriteString(kSection, QStringLiteral("FromADD"), FromADD->text());
    ini.WriteString(kSection, QStringLiteral("SMTP"), SMTP->text());

    MailSettings server;
    server.host = SMTP->text().trimmed();
    server.heloName = userid->text().trimmed();
    server.userName = userid->text().trimmed();
    server.password = Password->text();
    server.timeoutMs = timeoutMs;
    {
        // The inner block ends the busy cursor before the result message opens.
        BusyCursor busy;
        run_ = mail_.send(server, FromName->text(), FromADD->text().trimmed(), Subject->text(), [this](const QString& s) {
            MLabel7->setText(s);
            // The mailing runs on the window's own thread, so the label needs this call to
            // repaint. User input is held back until later, which keeps a second click from
            // entering send() while it is running.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    // Text 19014 needs both no connection and a non-empty failed. If the connection worked but
    // some mails failed, 13005 is shown and any details come from run_.message.
    MLabel7->setText(LoadFormStr(!run_.connected && !run_.failed.isEmpty() ? 19014 : 13005));
    if (!run_.message.isEmpty()) MessageDlg(run_.message, MsgDlgType::Information, mbOK);
    // True means that the mailing was attempted, not that each mail went out; the outcome is in
    // run_.
    return true;
}

void Tqenalbmform::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape: ExitBtn->click(); return;
    case Qt::Key_F8: SaveBtn->click(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: focusNextChild(); return;
    default: MForm::keyPressEvent(e);
    }
}

}  // namespace qen
