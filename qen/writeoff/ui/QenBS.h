#pragma once
// The clearing simulation report window TQENBSForm: the simulation dates and the condition of
// the report type (a supplier, number or batch range, or a list of staff members or approvers),
// the report frame's tool bar and the result grid, bound to a SimulationReport. A double click
// opens the payment, the simulation, the item's or the bill's program.

#include "ReportForm.h"
#include "writeoff/SimulationReport.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace qen {

class MDateEdit;
class MQueryWindow;
class ReportPickers;

class TQENBSForm : public ReportForm {
    Q_OBJECT
public:
    explicit TQENBSForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQENBSForm() override;
    SimulationReport& report() { return *report_; }
    QSize sizeHint() const override { return {1060, 640}; }

    MDateEdit *B_DD = nullptr, *E_DD = nullptr;
    QLineEdit *B_Condition = nullptr, *E_Condition = nullptr, *EditPRD_DSC = nullptr;
    QLabel *Lbl_Display = nullptr, *Lbl_Bridge = nullptr;

    // The program a double click on the result cell opens (bill kind and number); empty for none.
    std::pair<QString, QString> drillDown(int row, int column) const;

protected:
    void firstShow() override;
    void readPanel() override;
    void afterRun(int result) override;

private:
    void showConditionControls();
    void lookUpRange(QLineEdit* edit);
    void pickCodes();

    SimulationReport* report_;
    ReportPickers* pickers_;
    MQueryWindow *suppliers_, *numbers_, *batches_, *users_;
};

}  // namespace qen
