#pragma once
// The fax remittance entry window (TQenARForm): a grid over FAX_DATA with the table edit bar (add,
// find, delete, save, cancel and the moves), the customer, item-class and bank-account lookups of
// its cells (F9), and the checks of leaving the date and the customer.

#include "MForm.h"
#include "fax/FaxAdvices.h"

class QPushButton;

namespace qen {

class CellExitGrid;
class MQueryWindow;

class TQenARForm : public MForm {
    Q_OBJECT
public:
    explicit TQenARForm(CompanyContext& ctx, QWidget* parent = nullptr);
    FaxAdvices& advices() { return advices_; }
    QSize sizeHint() const override { return {1000, 560}; }

    CellExitGrid* MDBGrid1 = nullptr;
    MQueryWindow *CusQWin = nullptr, *IDXQWin = nullptr, *Bacc_Win = nullptr;
    QPushButton *AddBtn = nullptr, *FindBtn = nullptr, *DeleteBtn = nullptr, *SaveBtn = nullptr, *CancelBtn = nullptr,
                *FirstBtn = nullptr, *PriorBtn = nullptr, *NextBtn = nullptr, *LastBtn = nullptr;

    // The lookup of the current column (customer, item class, bank account); false when none
    // was chosen.
    bool lookUp();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool cellExit(const QString& field);
    void moveTo(int button);
    void rowMoved();
    FaxAdvices advices_;
    QDate dateOnEntry_;
    QString customerOnEntry_;
    bool shown_ = false;
};

}  // namespace qen
