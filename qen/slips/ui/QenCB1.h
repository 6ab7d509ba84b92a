#pragma once
// The cheque print window (TQenCB1Form): template, printer, cheque-number and issue-date ranges;
// the F7 button prints with the printer settings kept and restored, the F7 key only previews.


#include "MExcelPrinter.h"
#include "MForm.h"
#include "slips/ChequePrint.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qen {

class HeadPanel;
class MDateEdit;
class MQueryWindow;

class TQenCB1Form : public MForm {
    Q_OBJECT
public:
    explicit TQenCB1Form(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQenCB1Form() override;

    QenChequePrint& cheques() { return cheques_; }
    MExcelPrinter& ExcelPrt() { return printer_; }

    QLineEdit* MODAL_NO;
    QComboBox* PRINT_SET;
    QLineEdit *BCHK_NO, *ECHK_NO;
    MDateEdit *B_DD, *E_DD;
    QPushButton *MSpeedButton3, *MSpeedButton4;
    MQueryWindow* MF_CHKQWin;

    // The F7 button; false when nothing was printed.
    bool printCheques();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool preview();  // the F7 key
    void takeConditions();

    CompanyContext& ctx_;
    QenChequePrint cheques_;
    MExcelPrinter printer_;
    std::unique_ptr<MMemTable> fields_;
};

}  // namespace qen
