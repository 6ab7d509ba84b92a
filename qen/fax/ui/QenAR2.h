#pragma once
// The print dialog of the fax remittance entry (TQenAR2FORM): template, printer, the range of
// advice numbers (empty ends take the entry's first and last advice) and label or whole-page
// mode. The F7 button keeps the printer settings around the print and sets the print-mode
// setting by the mode; the F7 key only previews.

#include <QDialog>

#include "MExcelPrinter.h"
#include "fax/FaxPrint.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;

namespace qen {

class MQueryWindow;

class TQenAR2FORM : public QDialog {
    Q_OBJECT
public:
    TQenAR2FORM(CompanyContext& ctx, QWidget* owner);
    ~TQenAR2FORM() override;

    // The dialog alive, if any (one at a time).
    static TQenAR2FORM* instance();

    FaxAdvicePrint& print() { return print_; }
    MExcelPrinter& ExcelPrc() { return printer_; }
    // The range the dialog starts from: the entry's first and last advice.
    void setDefaultRange(const QString& first, const QString& last);

    QLineEdit* MODAL_NO;
    QComboBox* PRINT_SET;
    QLineEdit *Start_Fax, *End_Fax;
    QButtonGroup* RdoBox;
    QPushButton *MSpeedButton3, *MSpeedButton4;
    MQueryWindow* Fax_IDQWin;

    // The F7 button; false when nothing was printed.
    bool printAdvices();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool preview();  // the F7 key
    void takeConditions();
    CompanyContext& ctx_;
    FaxAdvicePrint print_;
    MExcelPrinter printer_;
};

}  // namespace qen
