#pragma once
// The tax invoice window of a bill: number, date, period, parties, format, tax and deduction
// kinds, amounts and category of one invoice, kept by its bill window between uses.

#include <QPointer>
#include <memory>

#include "common/ui/InvNo1Form.h"
#include "MForm.h"
#include "MPrintWindow.h"
#include "common/TaxInvoices.h"

class QComboBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class HeadPanel;
class MCurrencyEdit;
class MDateEdit;
class MQueryWindow;


class TINV_NoForm : public MForm {
    Q_OBJECT
public:
    explicit TINV_NoForm(CompanyContext& ctx, QWidget* owner = nullptr);
    ~TINV_NoForm() override;
    // The window owned by a bill window, or nullptr.
    static TINV_NoForm* findFor(QWidget* bill);

    // Fills the window from the record and binds its edits to the dataset chosen.
    void prepare(const INV_NO_Rec& rec);
    // Shows the window until it closes; the editor's result.
    bool showModal();

    TaxInvoiceEditor& editor() { return *editor_; }
    TaxInvoiceWorkSet& workSet() { return *work_; }

    HeadPanel* Head = nullptr;
    QComboBox* MComboBox1 = nullptr;  // format
    QLineEdit* MDBEdit1 = nullptr;    // number
    MDateEdit* MDBDateEdit1 = nullptr;
    QLineEdit* MDBEdit2 = nullptr;  // period
    QLineEdit* Inv_Book = nullptr;
    QLineEdit *MDBEdit3 = nullptr, *MDBEdit4 = nullptr, *MDBEdit5 = nullptr, *MDBEdit6 = nullptr;
    QLineEdit* MMemo1 = nullptr;  // buyer's address
    QComboBox* MDBRadioGroup1 = nullptr;  // tax kind
    QComboBox* MDBRadioGroup2 = nullptr;  // deduction kind
    MCurrencyEdit *MDBEdit8 = nullptr, *MDBEdit7 = nullptr;  // amount, tax
    QLineEdit* MDBEdit10 = nullptr;  // check code
    QLineEdit* METH_ID_Edit = nullptr;
    QLineEdit* MethName = nullptr;  // name of the category
    QLabel* Totallabel = nullptr;
    QPushButton *DeleteBtn = nullptr, *VoidBtn = nullptr, *FormulaBtn = nullptr, *PrintBtn = nullptr,
                *ConfirmBtn = nullptr, *ExitBtn = nullptr;

    // The lookup of the category field; the formula editor once F5 made it.
    MQueryWindow* categoryLookup() const { return categoryLookup_; }
    TInv_No1Form* formulaEditor() const { return formula_; }
    // The print of F7, filled by fillPrint().
    MPrintWindow& printWindow() { return print_; }
    void fillPrint();
    // The book query of a double click on the book-number field: the chosen book goes into the
    // field and gives the invoice number as a typed one does.
    void bookQuery();

public slots:
    void confirmClick();
    void exitClick();
    void voidClick();
    void deleteClick();
    void formulaClick();
    void printClick();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildPanel();
    void showInvoice();
    void writePending();
    void updateTotal();
    void updateNumberEdit();
    void pickParty();
    void pickPartyStep();
    void leaveBookNumber();
    void showCategoryName();
    void finish();
    QString companyAddress();

    std::unique_ptr<TaxInvoiceWorkSet> work_;
    std::unique_ptr<TaxInvoiceEditor> editor_;
    QWidget* panelHolder_ = nullptr;
    MQueryWindow *customers_ = nullptr, *suppliers_ = nullptr, *categoryLookup_ = nullptr;
    std::unique_ptr<TaxCategoryList> categories_;
    QPointer<TInv_No1Form> formula_;
    MPrintWindow print_;
    MMemTable printHead_, printLines_;
    bool bookEdited_ = false;
    bool numberRefused_ = false;  // a field's leaving check refused what was typed
    bool leaving_ = false;        // a leaving check is running
    DataSet* bound_ = nullptr;
    QMetaObject::Connection totalLink_;
    QPointer<QEventLoop> loop_;
    bool closing_ = false;
};

// Opens the invoice of a bill's line in the bill window's invoice window (made for `ctx`'s
// company); the record comes back as saved and dataset is the one the invoice went to. True when
// confirmed, voided or deleted.
bool OpenBillInvoice(CompanyContext& ctx, DataSet*& dataset, QWidget* billWindow, INV_NO_Rec& rec);

}  // namespace qen
