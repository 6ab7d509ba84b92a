#pragma once
// The advance dialog of the receipt and payment bills over AdvanceWriteOff: its grid of advances
// used, the refund box, the sort and column choices, F9 tick list, F8 OK and Esc Cancel.

#include <QPointer>
#include <QStringList>

#include "MForm.h"
#include "receipts/AdvanceWriteOff.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace qen {

class MMemDBGrid;

class TQenAA2Form : public MForm {
    Q_OBJECT
public:
    TQenAA2Form(AdvanceWriteOff& logic, QWidget* owner);
    AdvanceWriteOff& logic() const { return logic_; }

    QCheckBox* IRPBox;
    MMemDBGrid* Grid;
    QLabel* Amount1;
    QLabel* Amount2;
    QComboBox* DxField_Box;
    QComboBox* Sdx_Box;
    QPushButton* SelectBtn;
    QPushButton* ConfigBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QString captionText;

    // Fills the window from the logic (the form's show); ShowModal() calls it.
    void prepare();
    int ShowModal();
    void SelectBtnClick();
    void ConfigBtnClick();
    void OKBtnClick();
    void CancelBtnClick();
    void IRPBoxClick();
    void refreshTotals();
    void resort();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void bindGrid();
    void fillSortFields();
    AdvanceWriteOff& logic_;
    QStringList columns_;  // the shown grid columns in order
};

// The advance button: creates the dialog once (owner: the bill's grid) and shows it modally; on
// OK the dialog has written the head's AMTN_IRP, AMT_IRP and RT_ID.
void ShowAdvanceDialog(QPointer<TQenAA2Form>& dialog, AdvanceWriteOff& logic, const QString& side, const QString& rpNo,
                       DataSet& head, bool loadLines, bool includeSub, const Decimal& amount, bool currencyMode,
                       QWidget* owner);

}  // namespace qen
