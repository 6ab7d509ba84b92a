#pragma once
// The working-capital forecast dialog TQenDKForm: the period, three options (note date, item
// date, approval), preview (F6), print (F7) and exit (Esc). Each forecast saves the options per
// company in the host's settings and is shown or printed with the layout of QenDK1.

#include "MForm.h"
#include "bank/WorkingCapitalForecast.h"

class QComboBox;
class QPushButton;

namespace qen {

class MDateEdit;
class MPrintWindow;
class MProgressForm;

class TQenDKForm : public MForm {
    Q_OBJECT
public:
    explicit TQenDKForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQenDKForm() override;
    MDateEdit* B_DD = nullptr;
    MDateEdit* E_DD = nullptr;
    QComboBox *Inv_Date_Box = nullptr, *Chk_Date_Box = nullptr, *Chk_Man_Box = nullptr;
    QPushButton *BtnF6 = nullptr, *BtnF7 = nullptr, *BtnEsc = nullptr;
    MPrintWindow& printWindow() { return *print_; }
    // The last forecast made.
    std::optional<WorkingCapitalResult> lastResult;
    // Makes the forecast and lays it out; false when a date could not be read.
    bool makeForecast();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void readOptions();
    void saveOptions();
    void run(bool preview);

    WorkingCapitalForecast forecast_;
    MPrintWindow* print_;
    MProgressForm* progress_;
};

}  // namespace qen
