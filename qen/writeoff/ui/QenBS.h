#pragma once
// The clearing simulation report window TQENBSForm: the simulation dates and the condition of
// the report type (a supplier, number or batch range, or a list of staff members or approvers),
// the report frame's tool bar and the result grid, bound to a SimulationReport. A double click
// opens the payment, the simulation, the item's or the bill's program.

#include "MForm.h"
#include "writeoff/SimulationReport.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace qen {

class DataSetModel;
class FunctionButtonsBar;
class MDateEdit;
class MProgressForm;
class MQueryWindow;
class ReportPickers;

class TQENBSForm : public MForm {
    Q_OBJECT
public:
    explicit TQENBSForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQENBSForm() override;
    SimulationReport& report() { return *report_; }
    FunctionButtonsBar& bar() { return *bar_; }
    QTableView& grid() { return *grid_; }
    QSize sizeHint() const override { return {1060, 640}; }

    MDateEdit *B_DD = nullptr, *E_DD = nullptr;
    QLineEdit *B_Condition = nullptr, *E_Condition = nullptr, *EditPRD_DSC = nullptr;
    QLabel *Lbl_Display = nullptr, *Lbl_Bridge = nullptr;

    // The program a double click on the result cell opens (bill kind and number); empty for none.
    std::pair<QString, QString> drillDown(int row, int column) const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void showConditionControls();
    void lookUpRange(QLineEdit* edit);
    void pickCodes();
    void readPanel();

    SimulationReport* report_;
    FunctionButtonsBar* bar_;
    QTableView* grid_;
    DataSetModel* model_;
    MProgressForm* progress_;
    ReportPickers* pickers_;
    MQueryWindow *suppliers_, *numbers_, *batches_, *users_;
    bool shown_ = false;
};

}  // namespace qen
