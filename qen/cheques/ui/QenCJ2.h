#pragma once
// The print windows of the issued cheques (TQenCJ2FORM, of the cheque issuing worksheet) and of
// the batch issue (TQenCL1FORM): template, printer and a range of line numbers. The F7 button
// previews the lines not printed yet and, when the clerk confirms that they printed, marks them
// printed; the F7 key only previews; Esc closes.

#include <functional>
#include <memory>

#include "MExcelPrinter.h"
#include "MForm.h"
#include "slips/IssuePrint.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qen {

class IssuePrintForm : public MForm {
    Q_OBJECT
public:
    IssuePrintForm(CompanyContext& ctx, QenIssuePrint::Kind kind, const QString& sheetNo, int lastItm, QWidget* parent = nullptr);
    ~IssuePrintForm() override;

    QenIssuePrint& issue() { return issue_; }
    MExcelPrinter& ExcelPrt() { return printer_; }

    QLineEdit* MODAL_NO;
    QComboBox* PRINT_SET;
    QLineEdit *Itm1, *Itm2;
    QPushButton *F7Btn, *ExitBtn;

    // The F7 button: preview, the question, the marks; the count of lines marked (-1 when the
    // preview failed or the clerk said they did not print).
    int printAndMark();
    // The F7 key.
    bool preview();
    // Called after lines were marked.
    std::function<void()> onMarked;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    CompanyContext& ctx_;
    QenIssuePrint issue_;
    MExcelPrinter printer_;
    std::unique_ptr<MMemTable> fields_;
};

class TQenCJ2FORM : public IssuePrintForm {
    Q_OBJECT
public:
    TQenCJ2FORM(CompanyContext& ctx, const QString& sheetNo, int lastItm, QWidget* parent = nullptr)
        : IssuePrintForm(ctx, QenIssuePrint::Kind::ChequeSheet, sheetNo, lastItm, parent) {}
};

class TQenCL1FORM : public IssuePrintForm {
    Q_OBJECT
public:
    TQenCL1FORM(CompanyContext& ctx, const QString& sheetNo, int lastItm, QWidget* parent = nullptr)
        : IssuePrintForm(ctx, QenIssuePrint::Kind::BatchIssue, sheetNo, lastItm, parent) {}
};

}  // namespace qen
