#pragma once
// The customer payment request window (TQenALAForm): period, customer, salesman, department and
// characteristic ranges, the date of the items, subordinates and the detail mode; F6 previews,
// F7 prints, F4 mails each customer its request, Esc leaves.

#include <functional>
#include <memory>

#include "MForm.h"
#include "MPrintWindow.h"
#include "mail/CustomerPaymentRequest.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qen {

class MDateEdit;
class MProgressForm;

class TQenALAForm : public MForm {
    Q_OBJECT
public:
    explicit TQenALAForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQenALAForm() override;

    QenCustomerPaymentRequest& request() { return request_; }
    MMemTable& HeadTable() { return head_; }
    MMemTable& BodyTable() { return body_; }
    bool prepared() const { return prepared_; }

    MDateEdit *B_DD, *E_DD;
    QLineEdit *B_CUST, *E_CUST, *B_SAL, *E_SAL, *B_DEP, *E_DEP, *B_DSC, *E_DSC;
    QRadioButton *Bil_Check, *Pay_Check;
    QCheckBox *IncludSon, *MCheckBox1;
    QPushButton *MBitBtn4, *MBitBtn5, *MBitBtn6, *btnf4;

    // How a built request goes out (preview or print); tests write a PDF instead.
    std::function<bool(MPrintWindow& print, bool toPrinter)> output;

    bool preview() { return run(false); }
    bool print() { return run(true); }
    // F4: builds first when not prepared; refused (COMMON 19012) until a build ran to its end
    // with customers.
    bool mail();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool build();
    bool run(bool toPrinter);

    CompanyContext& ctx_;
    QenCustomerPaymentRequest request_;
    MMemTable head_, body_;
    std::unique_ptr<MMemTable> fields_;
    MProgressForm* progress_ = nullptr;
    MPrintWindow* print_ = nullptr;
    bool prepared_ = false;
    bool filling_ = false;
};

}  // namespace qen
