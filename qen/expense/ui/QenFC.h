#pragma once
// The other income and other expense detail report windows TQENFCForm and TQENFDForm: the
// period, the type's range or list condition with its lookups, the report frame's tool bar and the
// read-only result grid, bound to an IncomeExpenseReport.

#include "MForm.h"
#include "expense/IncomeExpenseReports.h"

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

class TQenIncomeExpenseForm : public MForm {
    Q_OBJECT
public:
    TQenIncomeExpenseForm(CompanyContext& ctx, IncomeExpenseReport::Side side, QWidget* parent = nullptr);
    ~TQenIncomeExpenseForm() override;
    IncomeExpenseReport& report() { return *report_; }
    FunctionButtonsBar& bar() { return *bar_; }
    QTableView& grid() { return *grid_; }
    QSize sizeHint() const override { return {1060, 700}; }
    // The lookup of the range edits in the current type (parties, batches, handlers).
    MQueryWindow* rangeWindow() const;
    // What the last double click on the grid opened.
    std::optional<std::pair<QString, QString>> lastOpened;

    MDateEdit* B_DD = nullptr;
    MDateEdit* E_DD = nullptr;
    QLineEdit* B_Condition = nullptr;
    QLineEdit* E_Condition = nullptr;
    QLineEdit* Single_Condition = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showPanel();
    void writePanel();
    void readPanel();
    void pickList();

    IncomeExpenseReport* report_;
    FunctionButtonsBar* bar_;
    ReportPickers* pickers_;
    QTableView* grid_;
    DataSetModel* model_;
    MProgressForm* progress_;
    MQueryWindow *parties_, *batches_, *handlers_;
    QLabel *Lbl_Period, *Lbl_Display, *Lbl_Bridge;
    bool shown_ = false;
};

class TQENFCForm : public TQenIncomeExpenseForm {
    Q_OBJECT
public:
    explicit TQENFCForm(CompanyContext& ctx, QWidget* parent = nullptr)
        : TQenIncomeExpenseForm(ctx, IncomeExpenseReport::Side::Income, parent) {}
};

class TQENFDForm : public TQenIncomeExpenseForm {
    Q_OBJECT
public:
    explicit TQENFDForm(CompanyContext& ctx, QWidget* parent = nullptr)
        : TQenIncomeExpenseForm(ctx, IncomeExpenseReport::Side::Expense, parent) {}
};

}  // namespace qen
