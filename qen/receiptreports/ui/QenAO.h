#pragma once
// The advance receipts and payments detail windows Tqenaoform and Tqenboform, bound to an
// AdvanceDetailReport: the customer (supplier) lookup and the bill-number lookup of the range,
// the salesman picker of the list, the drill-down to the bills, and the hand-over of the advance
// statistics (the registered message "KTRQENAO" / "KTRQENBO"), which runs the window at once.

#include "expense/ui/LineReportForm.h"
#include "receiptreports/AdvanceDetail.h"

namespace qen {

class TQenAdvanceDetailForm : public TQenLineReportForm {
    Q_OBJECT
public:
    TQenAdvanceDetailForm(CompanyContext& ctx, ReceiptSide side, QWidget* parent = nullptr);
    AdvanceDetailReport& report() { return *report_; }
    MQueryWindow* rangeWindow() const override;

protected:
    PanelKind panelKind() const override;
    QString panelLabel() const override { return report_->panelLabel(); }
    int currentType() const override { return report_->conditions.type; }
    std::optional<QString> pickList(const QString& codes) override;
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field) override { return report_->drillTarget(field); }
    void showReport() override { report_->show(); }
    void windowMessage(int message, const QString& text, int sender) override;

private:
    TQenAdvanceDetailForm(CompanyContext& ctx, AdvanceDetailReport* report, QWidget* parent);
    void limitNumbersToPeriod();

    AdvanceDetailReport* report_;
    MQueryWindow *parties_, *numbers_;
    int handOverMessage_;
};

class Tqenaoform : public TQenAdvanceDetailForm {
    Q_OBJECT
public:
    explicit Tqenaoform(CompanyContext& ctx, QWidget* parent = nullptr) : TQenAdvanceDetailForm(ctx, ReceiptSide::Receipt, parent) {}
};

class Tqenboform : public TQenAdvanceDetailForm {
    Q_OBJECT
public:
    explicit Tqenboform(CompanyContext& ctx, QWidget* parent = nullptr) : TQenAdvanceDetailForm(ctx, ReceiptSide::Payment, parent) {}
};

}  // namespace qen
