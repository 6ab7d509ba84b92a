#pragma once
// The batch e-mail window (Tqenalbmform): sender settings, subject and F8 to mail every
// recipient of a printed document its own part. The sender settings are kept in the host's INI
// file, section "qenalbm"; a password, when the server wants one, is typed for each run and
// never kept.

#include "MForm.h"
#include "mail/BatchMail.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class HeadPanel;

class Tqenalbmform : public MForm {
    Q_OBJECT
public:
    explicit Tqenalbmform(CompanyContext& ctx, QWidget* parent = nullptr);
    ~Tqenalbmform() override;

    void SetMailSource(const QString& reportCode, const QString& keyField, const QString& filterField, DataSet* head,
                       DataSet* body);
    QenBatchMail& mail() { return mail_; }
    const MailRun& lastRun() const { return run_; }
    int timeoutMs = 20000;

    QLineEdit *SMTP, *userid, *Password, *FromADD, *FromName, *Subject;
    QLabel* MLabel7;
    QPushButton *SaveBtn, *ExitBtn;

    // F8: false when a check failed (shown) and nothing was sent.
    bool send();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QenBatchMail mail_;
    MailRun run_;
    std::unique_ptr<MMemTable> fields_;
};

}  // namespace qen
