#pragma once
// The payment request print window (TQenALForm): template, printer, period, customer, salesman,
// department and batch ranges, the standard date of the ageing and the options; F6 previews,
// F7 prints, F4 mails each customer its request, Esc leaves.

#include <memory>

#include "MExcelPrinter.h"
#include "MForm.h"
#include "mail/PaymentRequest.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qen {

class HeadPanel;
class MDateEdit;
class MProgressForm;
class MQueryWindow;

class TQenALForm : public MForm {
    Q_OBJECT
public:
    explicit TQenALForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQenALForm() override;

    QenPaymentRequest& request() { return request_; }
    MExcelPrinter& ExcelPRT() { return printer_; }
    bool built() const { return built_; }

    QLineEdit *REPORT_NAME, *MODAL_NO;
    QComboBox* PRINT_SET;
    MDateEdit *B_DD, *E_DD, *S_DD;
    QLineEdit *B_CUST, *E_CUST, *B_SAL, *E_SAL, *B_DEP, *E_DEP, *B_BAT_NO, *E_BAT_NO;
    QRadioButton *Bil_Check, *Pay_Check;
    QCheckBox *IncludSon, *Prd_Chk, *Cur_Chk, *NoQenBox, *Qen_Chk, *OrderItmBox;
    QPushButton *MBitBtn4, *MBitBtn5, *btnf4, *MBitBtn6;

    bool preview() { return run(false); }
    bool print() { return run(true); }
    // F4: builds first (as F6) when the tables are not built; refused (COMMON 19012) until a
    // build ran to its end with customers.
    bool mail();
    // Writes the print settings to Qen.INI, section QENAL.
    void SaveScreenData();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool run(bool toPrinter);
    bool takeConditions();

    CompanyContext& ctx_;
    QenPaymentRequest request_;
    MExcelPrinter printer_;
    std::unique_ptr<MMemTable> fields_;
    MProgressForm* progress_ = nullptr;
    bool built_ = false;
    bool filling_ = false;
};

}  // namespace qen
