#pragma once
// The expense claim report windows TQENDNFORM (detail) and TQENDOFORM (summary, with its graph),
// bound to a ClaimReport: the claim and account lookups of the range, the staff, payment-method
// and user pickers of the list, and in the summary's view 3 the button that switches the list
// between claimants and payment methods.

#include "expense/ClaimReports.h"
#include "expense/ui/LineReportForm.h"

class QPushButton;

namespace qen {

class ReportGraphView;

class TQenClaimReportForm : public TQenLineReportForm {
    Q_OBJECT
public:
    TQenClaimReportForm(CompanyContext& ctx, ClaimReport* report, QWidget* parent);
    ClaimReport& report() { return *report_; }
    ReportGraphView* graph() { return graphView_; }
    QPushButton* BtnDown = nullptr;  // summary view 3: claimants or payment methods

protected:
    PanelKind panelKind() const override;
    QString panelLabel() const override { return report_->panelLabel(); }
    int currentType() const override { return report_->conditions.view; }
    MQueryWindow* rangeWindow() const override;
    std::optional<QString> pickList(const QString& codes) override;
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field) override;
    void showReport() override { report_->show(); }
    void showPanel() override;

private:
    ClaimReport* report_;
    ReportGraphView* graphView_ = nullptr;
    MQueryWindow *claims_, *accounts_;
};

class TQENDNFORM : public TQenClaimReportForm {
    Q_OBJECT
public:
    explicit TQENDNFORM(CompanyContext& ctx, QWidget* parent = nullptr);
};

class TQENDOFORM : public TQenClaimReportForm {
    Q_OBJECT
public:
    explicit TQENDOFORM(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
