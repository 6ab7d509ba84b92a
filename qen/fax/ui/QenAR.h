#pragma once
// The fax remittance entry window (TQenARForm): a grid over FAX_DATA with the table edit bar (add,
// find, delete, print, save, leave and the moves), the customer, item-class and bank-account
// lookups and the currency dialog of its cells (F9), the checks of leaving the date and the
// customer, the record dialog (a double click on a row's indicator) and the print dialog. Leaving
// the grid or the bar with a change pending asks whether to keep it; closing saves it.

#include "MForm.h"
#include "fax/FaxAdvices.h"

class QPushButton;

namespace qen {

class CellExitGrid;
class MQueryWindow;
class TQenAR1Form;
class TQenAR2FORM;

class TQenARForm : public MForm {
    Q_OBJECT
public:
    explicit TQenARForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQenARForm() override;
    FaxAdvices& advices() { return advices_; }
    QSize sizeHint() const override { return {1000, 560}; }

    CellExitGrid* MDBGrid1 = nullptr;
    MQueryWindow *CusQWin = nullptr, *IDXQWin = nullptr, *Bacc_Win = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr,
                *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr, *PrintBtn = nullptr;

    // The record dialog of the current advice (the bar's detail window), made at its first use.
    TQenAR1Form* recordDialog();
    void showRecordDialog();
    // The print dialog on the range from the first to the last advice; shown modally.
    void print();

    // The lookup of the current column (customer, item class, bank account; the currency dialog
    // in the currency column); false when none was chosen.
    bool lookUp();
    // The hint the cell editors show in a column (the lookup key in the item-class and currency
    // columns, none elsewhere).
    QString cellHint() const { return cellHint_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool cellExit(const QString& field);
    void showLookupHint(const QString& field);
    void moveTo(int button);
    void rowMoved();
    FaxAdvices advices_;
    QDate dateOnEntry_;
    QString customerOnEntry_, cellHint_;
    bool shown_ = false;
    TQenAR1Form* record_ = nullptr;
};

}  // namespace qen
