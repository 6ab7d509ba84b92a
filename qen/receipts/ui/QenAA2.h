#pragma once
// The advance dialog (TQenAA2Form) and the offset dialog (TQenAA1Form, QenAA1.h) of the receipt
// and payment bills: one window over PickedLines configured by its kind. Both have the grid of
// lines picked, F9 tick list, F8 OK and Esc Cancel; the advance dialog adds the refund box and
// the sort and column choices (F5), the offset dialog the party's name above the grid and a
// double click that opens an item's source bill.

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

class TPickedLinesForm : public MForm {
    Q_OBJECT
public:
    TPickedLinesForm(PickedLines& logic, QWidget* owner);
    PickedLines& logic() const { return logic_; }
    bool advances() const { return logic_.kind() == PickedKind::Advance; }

    QLabel* Cus;          // offsets: the party's name
    QCheckBox* IRPBox;    // advances: the refund box
    MMemDBGrid* Grid;
    QLabel* Amount1;
    QLabel* Amount2;
    QComboBox* DxField_Box;  // advances: sort field and order
    QComboBox* Sdx_Box;
    QPushButton* SelectBtn;
    QPushButton* ConfigBtn;  // advances: the column picker
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QString captionText;

    // Fills the window from the logic (the form's show); ShowModal() calls it.
    void prepare();
    int ShowModal();
    void SelectBtnClick();
    void ConfigBtnClick();
    // OK: true once the choice is confirmed (the dialog then closes).
    bool OKBtnClick();
    void CancelBtnClick();
    void IRPBoxClick();
    void GridDblClick(int row);
    void refreshTotals();
    void resort();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void bindGrid();
    void fillSortFields();
    QString entryText(const QString& field) const;
    PickedLines& logic_;
    QStringList columns_;           // the shown grid columns in order
    QString sourceId_, sourceNo_;  // offsets: the bill to open once the dialog has closed
};

class TQenAA2Form : public TPickedLinesForm {
public:
    TQenAA2Form(AdvanceWriteOff& logic, QWidget* owner);
};

// Sets the logic up for the bill and shows the dialog modally; on OK the dialog has written the
// head's totals.
void ShowPickedLinesDialog(TPickedLinesForm* dialog, PickedLines& logic, const QString& side, const QString& rpNo,
                           DataSet& head, bool loadLines, bool includeSub, const Decimal& amount, bool currencyMode);

// The advance button: creates the dialog once (owner: the bill's grid) and shows it; on OK
// the dialog has written the head's AMTN_IRP, AMT_IRP and RT_ID.
void ShowAdvanceDialog(QPointer<TQenAA2Form>& dialog, AdvanceWriteOff& logic, const QString& side, const QString& rpNo,
                       DataSet& head, bool loadLines, bool includeSub, const Decimal& amount, bool currencyMode,
                       QWidget* owner);

}  // namespace qen
