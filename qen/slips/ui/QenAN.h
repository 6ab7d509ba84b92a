#pragma once
// The receipt slip (TQenANForm) and payment slip (TQenBNForm) print windows: template, printer
// and ranges of date, party and slip number; F6 previews, F7 prints, F4 mails, Esc leaves. They
// open only for a user who may display their program (QENAN, QENBN).

#include <functional>
#include <memory>

#include "MExcelPrinter.h"
#include "MForm.h"
#include "slips/SlipPrint.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qen {

class HeadPanel;
class MDateEdit;
class MProgressForm;
class MQueryWindow;

// The printer's preview (or print) on a template number and printer, its failures shown; false
// when nothing went out.
bool RunExcelPrinter(MExcelPrinter& printer, const QString& templateNo, const QString& printerName, bool toPrinter);
// The F7 button of the print windows: `print` runs with the printer's print-mode setting set to
// `printMode` and the session printer's settings kept and put back after it, also when it fails.
bool PrintKeepingSettings(MExcelPrinter& printer, bool printMode, const std::function<bool()>& print);

class TQenSlipForm : public MForm {
    Q_OBJECT
public:
    TQenSlipForm(CompanyContext& ctx, const QString& side, QWidget* parent = nullptr);
    ~TQenSlipForm() override;

    QenSlipPrint& slips() { return slips_; }
    MExcelPrinter& ExcelPRT() { return printer_; }
    bool prepared() const { return prepared_; }

    QLineEdit* REPORT_NAME;
    QLineEdit* MODAL_NO;
    QComboBox* PRINT_SET;
    MDateEdit *B_DD, *E_DD;
    QLineEdit *B_CUST, *E_CUST, *BRP_NO, *ERP_NO;
    QPushButton *MBitBtn4, *MBitBtn5, *MBitBtn6, *F4Btn;
    MQueryWindow *QueryWinCUST, *QryWin_Bil;

    // F6 and F7 (buttons): false when the user may not print or the printer failed (shown).
    bool preview() { return run(false, true); }
    bool print() { return run(true, true); }
    // F4: previews first when not prepared, then mails the prepared slips to their parties
    // through the batch e-mail window; false when there was nothing to mail (shown).
    bool mail();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool run(bool toPrinter, bool markPrepared);
    void PrepareConditions();
    void updateSlipLookup();

    CompanyContext& ctx_;
    QenSlipPrint slips_;
    MExcelPrinter printer_;
    std::unique_ptr<MMemTable> fields_;
    HeadPanel* panel_ = nullptr;
    MProgressForm* progress_ = nullptr;
    bool prepared_ = false;
    bool filling_ = false;
};

class TQenANForm : public TQenSlipForm {
    Q_OBJECT
public:
    explicit TQenANForm(CompanyContext& ctx, QWidget* parent = nullptr) : TQenSlipForm(ctx, QStringLiteral("1"), parent) {}
};

class TQenBNForm : public TQenSlipForm {
    Q_OBJECT
public:
    explicit TQenBNForm(CompanyContext& ctx, QWidget* parent = nullptr) : TQenSlipForm(ctx, QStringLiteral("2"), parent) {}
};

}  // namespace qen
