#pragma once
// The fax remittance report windows TQENATFORM (detail) and TQENAUFORM (summary, with its graph),
// bound to a FaxReport: the customer, advice, item-class and bank-account lookups of the range,
// the approver picker of the list, and the drill-down from an advice number to the entry window.

#include "expense/ui/LineReportForm.h"
#include "fax/FaxReports.h"

namespace qen {

class ReportGraphView;

class TQenFaxReportForm : public TQenLineReportForm {
    Q_OBJECT
public:
    TQenFaxReportForm(CompanyContext& ctx, FaxReport* report, QWidget* parent);
    FaxReport& report() { return *report_; }
    ReportGraphView* graph() { return graphView_; }

protected:
    PanelKind panelKind() const override;
    QString panelLabel() const override { return report_->panelLabel(); }
    int currentType() const override { return report_->conditions.type; }
    MQueryWindow* rangeWindow() const override;
    std::optional<QString> pickList(const QString& codes) override;
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field) override;
    void showReport() override { report_->show(); }

private:
    FaxReport* report_;
    ReportGraphView* graphView_ = nullptr;
    MQueryWindow *customers_, *advices_, *items_, *banks_;
};

class TQENATFORM : public TQenFaxReportForm {
    Q_OBJECT
public:
    explicit TQENATFORM(CompanyContext& ctx, QWidget* parent = nullptr);
};

class TQENAUFORM : public TQenFaxReportForm {
    Q_OBJECT
public:
    explicit TQENAUFORM(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
