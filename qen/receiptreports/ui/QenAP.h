#pragma once
// The advance receipts and payments statistics windows Tqenapform and Tqenbpform, bound to an
// AdvanceStatisticsReport: the customer (supplier) lookup of the range, the salesman picker of
// the list, and the chart of the four figures under the grid. A double click on a row hands it
// over to the advance detail of the same side: the registered message "KTRQENAO" ("KTRQENBO")
// goes through the host to this window, which finds the detail window or has the host open it,
// and passes the message on to it.

#include "expense/ui/LineReportForm.h"
#include "receiptreports/AdvanceStatistics.h"

namespace qen {

class ReportGraphView;

class TQenAdvanceStatisticsForm : public TQenLineReportForm {
    Q_OBJECT
public:
    TQenAdvanceStatisticsForm(CompanyContext& ctx, ReceiptSide side, QWidget* parent = nullptr);
    AdvanceStatisticsReport& report() { return *report_; }
    ReportGraphView& graph() { return *chart_; }
    MQueryWindow* rangeWindow() const override { return report_->conditions.type == 0 ? parties_ : nullptr; }

protected:
    PanelKind panelKind() const override { return report_->conditions.type == 1 ? PanelKind::List : PanelKind::Range; }
    QString panelLabel() const override { return report_->panelLabel(); }
    int currentType() const override { return report_->conditions.type; }
    std::optional<QString> pickList(const QString& codes) override;
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field) override;
    void showReport() override { report_->show(); }
    void windowMessage(int message, const QString& text, int sender) override;

private:
    TQenAdvanceStatisticsForm(CompanyContext& ctx, AdvanceStatisticsReport* report, QWidget* parent);

    AdvanceStatisticsReport* report_;
    ReportGraphView* chart_;
    MQueryWindow* parties_;
    int handOverMessage_;
};

class Tqenapform : public TQenAdvanceStatisticsForm {
    Q_OBJECT
public:
    explicit Tqenapform(CompanyContext& ctx, QWidget* parent = nullptr) : TQenAdvanceStatisticsForm(ctx, ReceiptSide::Receipt, parent) {}
};

class Tqenbpform : public TQenAdvanceStatisticsForm {
    Q_OBJECT
public:
    explicit Tqenbpform(CompanyContext& ctx, QWidget* parent = nullptr) : TQenAdvanceStatisticsForm(ctx, ReceiptSide::Payment, parent) {}
};

}  // namespace qen
