#pragma once
// The cheque issuing worksheet window (TQENCJForm) and its payables query (TQenCJ1Form): the
// shared issue window with F11 numbering, F12 generation of the payments, the query button and
// the issued-cheques print window on the print button.

#include <QPointer>

#include "MForm.h"
#include "cheques/ChequeSheet.h"
#include "cheques/ui/IssueWindow.h"

class QCheckBox;

namespace qen {

class HeadPanel;
class MDateEdit;
class TQenCJ2FORM;

class TQenCJ1Form : public MForm {
    Q_OBJECT
public:
    TQenCJ1Form(CompanyContext& ctx, ChequeSheet& sheet, QWidget* parent = nullptr);
    ~TQenCJ1Form() override;
    MDateEdit *B_BIL_DD, *E_BIL_DD, *B_PAY_DD, *E_PAY_DD;
    QLineEdit *B_CUS_NO, *E_CUS_NO;
    QCheckBox *PB_BOX, *PD_BOX, *TC_BOX;
    QPushButton *OKBtn, *ExitBtn;
    // F8: swaps reversed ranges (shown swapped) and runs the query; true when lines were loaded.
    bool accept();
    int exec();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    ChequeSheet& sheet_;
    std::unique_ptr<MMemTable> fields_;
};

class TQENCJForm : public IssueWindow {
    Q_OBJECT
public:
    explicit TQENCJForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ChequeSheet& cheques() { return static_cast<ChequeSheet&>(sheet()); }
    QPushButton *F12Btn = nullptr, *QueryBtn = nullptr;
    // The payables query dialog, made on first use.
    TQenCJ1Form& queryDialog();
    bool queryPayables();
    bool generate();

protected:
    std::unique_ptr<IssuePrintForm> makePrintWindow(const QString& sheetNo, int lastItm) override;
    void readOptions() override;
    void showState() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QPointer<TQenCJ1Form> query_;
};

}  // namespace qen
