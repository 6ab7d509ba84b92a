#pragma once
// The ledger e-mail window (TPEMailForm): sender settings (host INI section "PEMAIL"), the
// customers or salesmen to mail (";"-lists, F9 adds one from the lookup), subject, further
// attachments (F2 add, F4 remove), body and attachment modes; F3 shows or hides the rows'
// text, F8 sends. A password, when the server wants one, is typed for each run and never kept.
//
// The ledger window hands over its result table, the key field and the view before showing it:
// SetLedgerSource(table, "CUS_UP" or "SAL_NO", salesmanView, lookup conditions).

#include "MForm.h"
#include "Sql.h"
#include "mail/LedgerMail.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qen {

class MQueryWindow;

class TPEMailForm : public MForm {
    Q_OBJECT
public:
    explicit TPEMailForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TPEMailForm() override;

    // The ledger's rows; in the salesman view only the salesman edit is offered. The conditions
    // restrict the two lookups to the parties present in the ledger.
    void SetLedgerSource(DataSet* table, const QString& keyField, bool salesmanView, const Sql& customerCondition = {},
                         const Sql& salesmanCondition = {});
    QenLedgerMail& mail() { return mail_; }
    const MailRun& lastRun() const { return run_; }
    int timeoutMs = 20000;

    QLineEdit *FromName, *FromADD, *SMTP, *userid, *Password, *ObjCus_No, *ObjSalm, *Subject;
    QListWidget* MListBox1;
    QCheckBox *MCheckBox1, *MCheckBox2;
    QPlainTextEdit* MMemo1;
    QLabel* MLabel7;
    QPushButton *SaveBtn, *ExitBtn, *F3Btn, *F2Btn, *F4Btn;
    MQueryWindow *Cust_Win, *SALM_WIN;

    bool send();     // F8; false when a check failed (shown)
    void preview();  // F3
    // F2 with the file chosen (the button asks for it); F4 removes the selected entry.
    void addAttachment(const QString& fileName);
    void removeAttachment();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool recipientsEmpty();  // shows 19003 and puts the focus on an empty visible edit
    QStringList recipients(QLineEdit* edit) const;  // the codes of a recipient edit shown, else none

    QenLedgerMail mail_;
    MailRun run_;
    std::unique_ptr<MMemTable> fields_;
};

// The ledger window's e-mail button: in the customer view (type 0) or the salesman view (type 1)
// of a result with rows, the window (made once, owned by `ledger`) gets the rows, the key field
// and lookups limited to the parties present, and is shown modally. False after COMMON 19025
// (another view) or 19012 (no rows).
bool ShowLedgerMail(MForm& ledger, DataSet& report, int type);

}  // namespace qen
