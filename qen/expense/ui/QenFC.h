#pragma once
// The other income and other expense detail report windows TQENFCForm and TQENFDForm, bound to
// an IncomeExpenseReport: the party, batch and handler lookups of the range, the item and
// approver pickers of the list, and the currency picker of the condition dialog.

#include "expense/IncomeExpenseReports.h"
#include "expense/ui/LineReportForm.h"

namespace qen {

class TQenIncomeExpenseForm : public TQenLineReportForm {
    Q_OBJECT
public:
    TQenIncomeExpenseForm(CompanyContext& ctx, IncomeExpenseReport::Side side, QWidget* parent = nullptr);
    IncomeExpenseReport& report() { return *report_; }
    MQueryWindow* rangeWindow() const override;

protected:
    PanelKind panelKind() const override;
    QString panelLabel() const override { return report_->panelLabel(); }
    int currentType() const override { return report_->conditions.type; }
    std::optional<QString> pickList(const QString& codes) override;
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field) override { return report_->drillTarget(field); }
    void showReport() override { report_->show(); }

private:
    TQenIncomeExpenseForm(CompanyContext& ctx, IncomeExpenseReport* report, QWidget* parent);
    IncomeExpenseReport* report_;
    MQueryWindow *parties_, *batches_, *handlers_;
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
