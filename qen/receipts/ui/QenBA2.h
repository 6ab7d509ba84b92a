#pragma once
// The payment kinds a simulated payment suggests (TQenBA2Form): six ticked or empty boxes, shown
// beside the payment while it is completed; nothing is read back from it.

#include "MForm.h"
#include "receipts/SimulatedPayments.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace qen {

class TQenBA2Form;
// The payment-kinds window, or null; cleared when it is destroyed.
extern TQenBA2Form* QenBA2Form;

class TQenBA2Form : public MForm {
    Q_OBJECT
public:
    // `owner` is the pick.
    explicit TQenBA2Form(CompanyContext& ctx, QWidget* owner = nullptr);
    ~TQenBA2Form() override;

    // Captions the window with the simulation's number, ticks its kinds and shows it (not modal)
    // at the bottom right of the screen.
    void showKinds(const QString& rpMlNo, const SuggestedPaymentKinds& kinds);

    QGroupBox* MGroupBox1 = nullptr;
    QCheckBox* Cacc_IDBox = nullptr;
    QCheckBox* Bacc_IDBox = nullptr;
    QCheckBox* Chk_IDBox = nullptr;
    QCheckBox* Oth_IDBox = nullptr;
    QCheckBox* DF_IDBox = nullptr;
    QCheckBox* Irp_IDBox = nullptr;
    QPushButton* EscBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace qen
