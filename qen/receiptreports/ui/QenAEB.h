#pragma once
// The receipt and payment statistics windows Tqenaebform and Tqenbebform, bound to a
// ReceiptStatisticsReport: the customer (supplier), middle-category and area lookups of the
// range, the salesman and area pickers of the list, the switch between the area list and the
// customer range of the area-and-customer view (Btn, Ctrl+1), and the chart of the figures under
// the grid. The windows open no bill.

#include "expense/ui/LineReportForm.h"
#include "receiptreports/ReceiptStatistics.h"

class QPushButton;

namespace qen {

class ReportGraphView;

class TQenReceiptStatisticsForm : public TQenLineReportForm {
    Q_OBJECT
public:
    TQenReceiptStatisticsForm(CompanyContext& ctx, ReceiptSide side, QWidget* parent = nullptr);
    ReceiptStatisticsReport& report() { return *report_; }
    ReportGraphView& graph() { return *chart_; }
    MQueryWindow* rangeWindow() const override;
    QPushButton* Btn = nullptr;

protected:
    PanelKind panelKind() const override;
    QString panelLabel() const override { return report_->panelLabel(listMode_); }
    int currentType() const override { return report_->conditions.type; }
    std::optional<QString> pickList(const QString& codes) override;
    std::optional<std::pair<QString, QString>> drillTarget(const QString&) override { return std::nullopt; }
    void showReport() override { report_->show(); }
    void showPanel() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TQenReceiptStatisticsForm(CompanyContext& ctx, ReceiptStatisticsReport* report, QWidget* parent);
    void switchPanel();

    ReceiptStatisticsReport* report_;
    ReportGraphView* chart_;
    MQueryWindow *parties_, *categories_ = nullptr, *areas_ = nullptr;
    bool listMode_ = true;  // the area-and-customer view shows its areas (else its customer range)
};

class Tqenaebform : public TQenReceiptStatisticsForm {
    Q_OBJECT
public:
    explicit Tqenaebform(CompanyContext& ctx, QWidget* parent = nullptr) : TQenReceiptStatisticsForm(ctx, ReceiptSide::Receipt, parent) {}
};

class Tqenbebform : public TQenReceiptStatisticsForm {
    Q_OBJECT
public:
    explicit Tqenbebform(CompanyContext& ctx, QWidget* parent = nullptr) : TQenReceiptStatisticsForm(ctx, ReceiptSide::Payment, parent) {}
};

}  // namespace qen
