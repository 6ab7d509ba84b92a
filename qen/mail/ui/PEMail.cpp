/*
 * Lets the user mail the rows of a ledger to customers or salesmen. ShowLedgerMail collects the
 * codes present in the rows, finds or makes the window, and hands it the rows and the lookup
 * conditions through SetLedgerSource before showing it. Which recipient edit is visible then
 * decides whose codes count, in the checks, the preview and the mailing alike. send() checks the
 * input, stores the sender settings, builds a request with the attached files in memory and passes
 * it to mail_, whose outcome stays in run_.
 */
#include "mail/ui/PEMail.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Busy.h"
#include "CompanyContext.h"
#include "HeadPanel.h"
#include "Language.h"
#include "MIniFile.h"
#include "MQueryWindow.h"
#include "Prompt.h"

namespace qen {

namespace {
const QString kSection = QStringLiteral("PEMAIL");
}

TPEMailForm::TPEMailForm(CompanyContext& ctx, QWidget* parent)
    : MForm(ctx, parent), mail_(ctx), fields_(std::make_unique<MMemTable>()) {
    FormRcID = QStringLiteral("PEMAIL");
    setObjectName(QStringLiteral("PEMailForm"));
    setWindowTitle(LoadFormStr(10000));
    setWindowFlag(Qt::Dialog);
    auto* panel = new HeadPanel(ctx, fields_.get(), 2, this);
    FromName = panel->text(QStringLiteral("FromName"), LoadFormStr(11002));
    FromADD = panel->text(QStringLiteral("FromADD"), LoadFormStr(11003));
    SMTP = panel->text(QStringLiteral("SMTP"), LoadFormStr(11014));
    userid = panel->text(QStringLiteral("userid"), LoadFormStr(11019));
    Password = panel->text(QStringLiteral("Password"), LoadFormStr(11020), 2);
    Password->setEchoMode(QLineEdit::Password);
    ObjCus_No = panel->text(QStringLiteral("ObjCus_No"), LoadFormStr(11005), 2);
    ObjSalm = panel->text(QStringLiteral("ObjSalm"), LoadFormStr(11009), 2);
    Subject = panel->text(QStringLiteral("Subject"), LoadFormStr(11006), 2);
    // Cuts the last four characters off the names the panel gave its edits; chopped() needs each
    // name to have at least that many.
    for (QLineEdit* e : {FromName, FromADD, SMTP, userid, Password, ObjCus_No, ObjSalm, Subject})
        e->setObjectName(e->objectName().chopped(4));

    const QString orv = ctx.orvData().connectionName();
    Cust_Win = new MQueryWindow(ctx, orv, QStringLiteral("CUST"), QStringLiteral("CUS_NO"), QStringLiteral("E_MAIL"), this);
    SALM_WIN = new MQueryWindow(ctx, orv, QStringLiteral("SALM"), QStringLiteral("SAL_NO"), QStringLiteral("E_MAIL"), this);
    Cust_Win->caption = LoadFormStr(11005), SALM_WIN->caption = LoadFormStr(11009);
    // Only these two edits are filtered, and eventFilter() relies on it: an edit other than
    // ObjCus_No is taken for the salesman one.
    for (QLineEdit* e : {ObjCus_No, ObjSalm}) e->installEventFilter(this);

    MListBox1 = new QListWidget(this);
    MListBox1->setObjectName(QStringLiteral("MListBox1"));
    MCheckBox1 = new QCheckBox(LoadFormStr(11010), this);
    MCheckBox1->setObjectName(QStringLiteral("MCheckBox1"));
    MCheckBox1->setChecked(true);
    MCheckBox2 = new QCheckBox(LoadFormStr(11011), this);
    MCheckBox2->setObjectName(QStringLiteral("MCheckBox2"));
    MMemo1 = new QPlainTextEdit(this);
    MMemo1->setObjectName(QStringLiteral("MMemo1"));
    MMemo1->setReadOnly(true);
    MMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    MMemo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));  // the columns line up
    MMemo1->hide();
    MLabel7 = new QLabel(this);
    MLabel7->setObjectName(QStringLiteral("MLabel7"));

    auto button = [this](const char* name, int text) {
        auto* b = new QPushButton(LoadFormStr(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // An auto-default button with the focus would be pressed by Enter; without it the key gets
        // through to keyPressEvent(), which moves the focus on.
        b->setAutoDefault(false);
        return b;
    };
    F2Btn = button("F2Btn", 11015), F4Btn = button("F4Btn", 11016), F3Btn = button("F3Btn", 11012);
    SaveBtn = button("SaveBtn", 11007), ExitBtn = button("ExitBtn", 11008);
    connect(SaveBtn, &QPushButton::clicked, this, [this] { send(); });
    connect(ExitBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(F3Btn, &QPushButton::clicked, this, [this] { preview(); });
    connect(F2Btn, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, LoadFormStr(11015));
        // A cancelled file dialog returns an empty name.
        if (!f.isEmpty()) addAttachment(f);
    });
    connect(F4Btn, &QPushButton::clicked, this, [this] { removeAttachment(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    auto* files = new QHBoxLayout;
    files->addWidget(MListBox1, 1);
    auto* fileButtons = new QVBoxLayout;
    fileButtons->addWidget(F2Btn);
    fileButtons->addWidget(F4Btn);
    fileButtons->addWidget(MCheckBox1);
    fileButtons->addWidget(MCheckBox2);
    fileButtons->addStretch();
    files->addLayout(fileButtons);
    layout->addLayout(files);
    layout->addWidget(MMemo1, 1);
    layout->addWidget(MLabel7);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {F3Btn, SaveBtn, ExitBtn}) buttons->addWidget(b);
    layout->addLayout(buttons);
}

TPEMailForm::~TPEMailForm() = default;

// To be called before preview() or send(), which pass recipients but no rows: the rows and their
// key field come from what is set here. The lookup of the view not shown may get an empty
// condition, as its edit can't be reached.
void TPEMailForm::SetLedgerSource(DataSet* table, const QString& keyField, bool salesmanView, const Sql& customerCondition,
                                  const Sql& salesmanCondition) {
    mail_.SetMailSource(table, keyField);
    Cust_Win->condition = customerCondition;
    SALM_WIN->condition = salesmanCondition;
    // The edit of the other view goes, with its caption.
    for (QLabel* caption : findChildren<QLabel*>()) {
        // The captions are found through their buddy, the edit a label is linked to, since the
        // panel hands back the edits only.
        if (caption->buddy() == ObjCus_No) caption->setVisible(!salesmanView);
        if (caption->buddy() == ObjSalm) caption->setVisible(salesmanView);
    }
    // The other view's recipients stay in their hidden edit for when that view comes back.
    ObjCus_No->setVisible(!salesmanView);
    ObjSalm->setVisible(salesmanView);
}

// Reads the stored sender settings again on every show, so an edit of these three that never
// reached send() is lost. The user name and the password aren't stored and aren't touched here.
void TPEMailForm::showEvent(QShowEvent* e) {
    MForm::showEvent(e);
    const MIniFile& ini = IniFile();
    FromName->setText(ini.ReadString(kSection, QStringLiteral("FromName")));
    FromADD->setText(ini.ReadString(kSection, QStringLiteral("FromADD")));
    SMTP->setText(ini.ReadString(kSection, QStringLiteral("SMTP")));
}

// isHidden() and not !isVisible(): it tells whether the edit itself was hidden, so the answer is
// also right while the window isn't on screen yet.
QStringList TPEMailForm::recipients(QLineEdit* edit) const { return edit->isHidden() ? QStringList() : MailCodeList(edit->text()); }

bool TPEMailForm::recipientsEmpty() {
    // Only the edits offered count: a hidden one may hold the codes of the other view.
    if (!recipients(ObjCus_No).isEmpty() || !recipients(ObjSalm).isEmpty()) return false;
    MessageDlg(LoadFormStr(19003), MsgDlgType::Information, mbOK);
    if (!ObjCus_No->isHidden()) ObjCus_No->setFocus();
    else if (!ObjSalm->isHidden()) ObjSalm->setFocus();
    return true;
}

// Works as a switch: the first call shows the text, the next one hides it. The text is made when
// shown, so recipients changed afterwards appear only after hiding and showing it again.
void TPEMailForm::preview() {
    if (recipientsEmpty()) return;
    if (!MMemo1->isHidden()) {
        MMemo1->hide();
        F3Btn->setText(LoadFormStr(11012));
        return;
    }
    MMemo1->show();
    MMemo1->raise();
    F3Btn->setText(LoadFormStr(11013));
    // At most one of the two edits is visible after SetLedgerSource, so the sum is simply the list
    // of the current view.
    MMemo1->setPlainText(mail_.RecipientText(recipients(ObjCus_No) + recipients(ObjSalm)));
}

void TPEMailForm::addAttachment(const QString& fileName) { MListBox1->addItem(fileName); }

// Deleting an item also takes it out of its list widget; without a current item the pointer is
// null and nothing happens.
void TPEMailForm::removeAttachment() { delete MListBox1->currentItem(); }

// False means that a check or an attachment stopped the run before anything went to mail_. True
// means only that the run took place; how it went is in run_.
bool TPEMailForm::send() {
    MLabel7->clear();
    const std::pair<QLineEdit*, int> senders[] = {{FromName, 19001}, {FromADD, 19002}, {SMTP, 19005}};
    for (const auto& [edit, text] : senders) {
        if (!edit->text().trimmed().isEmpty()) continue;
        MessageDlg(LoadFormStr(text), MsgDlgType::Information, mbOK);
        edit->setFocus();
        return false;
    }
    if (recipientsEmpty()) return false;
    if (Subject->text().trimmed().isEmpty()) {
        MessageDlg(LoadFormStr(19004), MsgDlgType::Information, mbOK);
        Subject->setFocus();
        return false;
    }
    MIniFile& ini = IniFile();
    // Stored before the mailing, so the settings survive a run that fails. The user name and
    // password are left out.
    ini.WriteString(kSection, QStringLiteral("FromName"), FromName->text());
    ini.WriteString(kSection, QStringLiteral("FromADD"), FromADD->text());
    ini.WriteString(kSection, QStringLiteral("SMTP"), SMTP->text());

    LedgerMailRequest request;
    request.fromName = FromName->text();
    request.fromAddress = FromADD->text().trimmed();
    request.subject = Subject->text();
    request.customers = recipients(ObjCus_No);
    request.salesmen = recipients(ObjSalm);
    request.bodyMode = MCheckBox1->isChecked();
    request.attachmentMode = MCheckBox2->isChecked();
    // Each file is read whole before the mailing begins, so one that can't be opened stops the run
    // before the first mail rather than halfway. The mail gets the bare name: "out/list.pdf" is
    // attached as "list.pdf".
    for (int i = 0; i < MListBox1->count(); ++i) {
        const QString path = MListBox1->item(i)->text();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            MessageDlg(LoadFormStr(19006).arg(path), MsgDlgType::Warning, mbOK);
            return false;
        }
        request.attachments.append({QFileInfo(path).fileName(), f.readAll()});
    }
    MailSettings server;
    server.host = SMTP->text().trimmed();
    server.userName = userid->text().trimmed();
    server.password = Password->text();
    server.timeoutMs = timeoutMs;
    {
        // The block ends the busy cursor before the closing message asks for a click.
        BusyCursor busy;
        run_ = mail_.send(server, request, [this](const QString& s) {
            MLabel7->setText(s);
            // Lets the label repaint during the mailing. User input is held back, or a second F8
            // could start another run inside this one.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    if (!run_.message.isEmpty()) MessageDlg(run_.message, MsgDlgType::Information, mbOK);
    return true;
}

bool TPEMailForm::eventFilter(QObject* o, QEvent* e) {
    // F9 or a double click on a recipient edit adds the code chosen in its lookup to the list.
    auto* edit = qobject_cast<QLineEdit*>(o);
    const bool f9 = e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F9;
    if (edit && (f9 || e->type() == QEvent::MouseButtonDblClick)) {
        MQueryWindow* lookup = edit == ObjCus_No ? Cust_Win : SALM_WIN;
        if (const auto code = lookup->choose()) {
            const QString list = edit->text().trimmed();
            // With "C01" in the edit and "C02" chosen the list becomes "C01;C02", the form
            // MailCodeList() is given to split.
            edit->setText(list.isEmpty() ? *code : list + u';' + *code);
        }
        // Taken even when nothing was chosen, so the double click doesn't go on to select a word
        // in the edit.
        return true;
    }
    return MForm::eventFilter(o, e);
}

// The function keys go through click(), which does nothing on a disabled button, so key and mouse
// obey the same state.
void TPEMailForm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape: ExitBtn->click(); return;
    case Qt::Key_F2: F2Btn->click(); return;
    case Qt::Key_F3: F3Btn->click(); return;
    case Qt::Key_F4: F4Btn->click(); return;
    case Qt::Key_F8: SaveBtn->click(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: focusNextChild(); return;
    default: MForm::keyPressEvent(e);
    }
}

bool ShowLedgerMail(MForm& ledger, DataSet& report, int type) {
    auto common = [&](int n) { MessageDlg(LoadFormResourceStr(ledger.ctx(), QStringLiteral("COMMON"), n), MsgDlgType::Information, mbOK); };
    if (type != 0 && type != 1) return common(19025), false;
    if (report.recordCount() == 0) return common(19012), false;
    const bool salesmen = type == 1;
    const QString key = salesmen ? QStringLiteral("SAL_NO") : QStringLiteral("CUS_UP");
    // The lookups offer the parties present in the rows, each code a bound value.
    Sql condition;
    {
        BusyCursor busy;
        QStringList codes;
        const int k = report.fieldIndex(key);
        // A result without the key field has k = -1; the loop is then skipped and the code list
        // stays empty.
        for (int r = 0; k >= 0 && r < report.recordCount(); ++r) {
            const QString c = report.rowValue(r, k).toString().trimmed();
            if (!c.isEmpty() && !codes.contains(c)) codes << c;
        }
        // The customer rows are keyed by CUS_UP but the lookup by CUS_NO, hence the change of
        // name. The codes A1 and B2 give "(CUS_NO IN (?, ?))" with both as bound values.
        condition.text = QStringLiteral("(%1 IN (").arg(salesmen ? QStringLiteral("SAL_NO") : QStringLiteral("CUS_NO"));
        for (int i = 0; i < codes.size(); ++i) {
            condition.text += i ? QStringLiteral(", ?") : QStringLiteral("?");
            condition.values << codes[i];
        }
        // An empty IN list isn't valid on every database; IN (NULL) is, and it matches no row, so
        // the lookup offers nobody.
        if (codes.isEmpty()) condition.text += QStringLiteral("NULL");
        condition.text += QStringLiteral("))");
    }
    // The window of an earlier call is used again, with the recipients and attachments it still
    // holds; SetLedgerSource replaces the rows and the conditions.
    auto* window = ledger.findChild<TPEMailForm*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) window = new TPEMailForm(ledger.ctx(), &ledger);
    window->SetLedgerSource(&report, key, salesmen, salesmen ? Sql() : condition, salesmen ? condition : Sql());
    window->showModal();
    return true;
}

}  // namespace qen
