#pragma once
// The receivable statement window (TQenALBForm): period, customer, salesman and department
// ranges and the options (kept per company in the host's INI file, section company number +
// "_QenALB"); F6 previews, F7 prints, F4 mails each customer its statement, Esc leaves.

#include <functional>
#include <memory>

#include "MForm.h"
#include "MPrintWindow.h"
#include "mail/ReceivableStatement.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace qen {

class MDateEdit;
class MProgressForm;

class TQenALBForm : public MForm {
    Q_OBJECT
public:
    explicit TQenALBForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQenALBForm() override;

    QenReceivableStatement& statement() { return statement_; }
    MMemTable& HeadTable() { return head_; }
    MMemTable& BodyTable() { return body_; }
    bool prepared() const { return prepared_; }

    MDateEdit *B_DD, *E_DD;
    QLineEdit *B_CUST, *E_CUST, *B_SAL, *E_SAL, *B_DEP, *E_DEP;
    QComboBox *Date_Box, *Adr_Box;
    QCheckBox *Int_Chk, *IncludSon, *IsNull_Chk, *Prd_Chk, *NoQenBox;
    QPushButton *BtnF6, *BtnF7, *BtnEsc, *btnf4;

    std::function<bool(MPrintWindow& print, bool toPrinter)> output;

    bool preview() { return run(false); }
    bool print() { return run(true); }
    bool mail();
    void LoadOptions();
    void SaveOptions();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool build();
    bool run(bool toPrinter);
    QString section() const;

    CompanyContext& ctx_;
    QenReceivableStatement statement_;
    MMemTable head_, body_;
    std::unique_ptr<MMemTable> fields_;
    MProgressForm* progress_ = nullptr;
    MPrintWindow* print_ = nullptr;
    bool prepared_ = false;
    bool filling_ = false;
};

}  // namespace qen
