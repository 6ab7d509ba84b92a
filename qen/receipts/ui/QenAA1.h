#pragma once
// The offset dialog of the receipt and payment bills over OffsetWriteOff: its grid of opposite-
// side items, F9 tick list, F8 OK, Esc Cancel, and a double-click that opens an item's source bill.

#include <QPointer>

#include "MForm.h"
#include "receipts/Offsets.h"

class QLabel;
class QPushButton;

namespace qen {

class MMemDBGrid;

class TQenAA1Form : public MForm {
    Q_OBJECT
public:
    TQenAA1Form(OffsetWriteOff& logic, QWidget* owner);
    OffsetWriteOff& logic() const { return logic_; }

    QLabel* Cus;
    MMemDBGrid* Grid;
    QLabel* Amount1;
    QLabel* Amount2;
    QPushButton* SelectBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void prepare();
    int ShowModal();
    void SelectBtnClick();
    // OK: true once the choice is confirmed (the dialog then closes).
    bool OKBtnClick();
    void CancelBtnClick();
    void GridDblClick(int row);
    void refreshTotals();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void bindGrid();
    OffsetWriteOff& logic_;
    QString sourceId_, sourceNo_;  // the bill to open once the dialog has closed
};

// The offset button: creates the dialog once (owner: the bill's grid) and shows it modally; on
// OK the dialog has written the head's AMTN_ARP and AMT_ARP.
void ShowOffsetDialog(QPointer<TQenAA1Form>& dialog, OffsetWriteOff& logic, const QString& side, const QString& rpNo,
                      DataSet& head, bool loadLines, bool includeSub, const Decimal& amount, bool currencyMode,
                      QWidget* owner);

}  // namespace qen
