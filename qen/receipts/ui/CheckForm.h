#pragma once
// The five-notes dialog over FiveNotes: one row of controls per note (cash box, kind, number,
// amount, bank or account, cash account, due date, clear button). F8 OK, Esc Cancel, Ctrl+1 to
// Ctrl+5 clear a row, F9 the bank or account lookup. After Accepted the bill window takes the
// rows back with notes().takeBack().

#include <QDialog>
#include <array>

#include "receipts/FiveNotes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qen {

class MCurrencyEdit;
class MDateEdit;
class MQueryWindow;

class TCheckForm : public QDialog {
    Q_OBJECT
public:
    TCheckForm(CompanyContext& ctx, FiveNotes& notes, QWidget* parent = nullptr);
    FiveNotes& notes() const { return notes_; }

    // Shows the dialog modally on the bill's rows; QDialog::Accepted after a successful OK.
    int open(const FiveNotesBill& bill, const FiveNotes::Numbers& numbers, const FiveNotes::Amounts& amounts,
             const FiveNotes::Slots& kept);

    struct Row {
        QCheckBox* CASH_ID = nullptr;
        QComboBox* Chk_Knd = nullptr;
        QLineEdit* CheckNo = nullptr;
        MCurrencyEdit* Amtn = nullptr;
        QLineEdit* Bacc_No = nullptr;
        QLineEdit* CAS_NO = nullptr;
        MDateEdit* End_DD = nullptr;
        QPushButton* DelBtn = nullptr;
    };
    std::array<Row, FiveNotes::kRows> rows;
    QLabel* MLabel2 = nullptr;  // caption of the bank or account column

    void confirm();           // OK
    void clearRow(int row);   // DelBtn n, Ctrl+n

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void toWidgets(int row);
    void fromWidgets(int row);
    void applyLock(int row);
    void lookup(int row, QLineEdit* edit);
    CompanyContext& ctx_;
    FiveNotes& notes_;
    QString onFocus_;  // text of the field that last got the focus
    MQueryWindow *banks_ = nullptr, *accounts_ = nullptr;
};

}  // namespace qen
