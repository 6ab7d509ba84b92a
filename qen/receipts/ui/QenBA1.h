#pragma once
// The pick of a simulated payment (TQenBA1Form): date and number ranges, the free approved
// simulated payments found, F8 to take the current one. OK also shows the payment kinds the
// simulation suggests in TQenBA2Form. The pick starts on today's date as from- and to-date and
// keeps what the user entered for the next pick.

#include "MForm.h"
#include "SqlDataSets.h"
#include "receipts/SimulatedPayments.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace qen {

class DataSetModel;
class MDBGrid;
class MDateEdit;
class MQueryWindow;

class TQenBA1Form;
// The module's pick, or null; cleared when the pick is destroyed.
extern TQenBA1Form* QenBA1Form;

class TQenBA1Form : public MForm {
    Q_OBJECT
public:
    // `owner` is the payment window.
    explicit TQenBA1Form(CompanyContext& ctx, QWidget* owner = nullptr);
    ~TQenBA1Form() override;

    // Searches and shows the pick until it closes: mrOK when SQL1 stands on the chosen simulated
    // payment, else mrCancel.
    int ShowModal();

    void GoBtnClick();  // search
    void F8BtnClick();  // OK
    SimulatedPaymentConditions conditions() const;
    // The found simulated payments; after mrOK its current row is the chosen one.
    MQuery SQL1;

    MDateEdit* B_DD = nullptr;
    MDateEdit* E_DD = nullptr;
    QLineEdit* B_NO = nullptr;
    QLineEdit* E_NO = nullptr;
    QPushButton* B_NOBtn = nullptr;
    QPushButton* E_NOBtn = nullptr;
    QPushButton* GoBtn = nullptr;
    MDBGrid* MDBGrid1 = nullptr;
    QPushButton* F8Btn = nullptr;
    QPushButton* EscBtn = nullptr;
    QGroupBox* MGroupBox1 = nullptr;
    MQueryWindow* NoQWin = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void pickNumber(QLineEdit* edit);
    void showRows();
    DataSetModel* model_ = nullptr;
    QString enteredText_;  // the text of the condition field that has the focus, as it was on entry
};

}  // namespace qen
