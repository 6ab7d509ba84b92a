#pragma once
// The receipt and payment detail list windows TQenAEForm and TQenBEForm, bound to a
// ReceiptDetailReport: the customer (supplier), batch, middle-category and receipt-number
// lookups of the range, the salesman and approver pickers of the list, the department, kinds and
// currency pickers of the condition dialog, and the drill-down, which lets the clerk pick one of
// several written-off bills in TQenAE1Form.

#include <QDialog>

#include "expense/ui/LineReportForm.h"
#include "receiptreports/ReceiptDetail.h"

class QListWidget;

namespace qen {

// The pick list of the bills a row names ("SA&S0001"): F8 or a double click opens the chosen
// one, Esc nothing.
class TQenAE1Form : public QDialog {
    Q_OBJECT
public:
    TQenAE1Form(CompanyContext& ctx, const QStringList& bills, QWidget* parent = nullptr);
    QListWidget* ListBox;
    // The chosen bill's kind and number after an OK; nothing for an item without "&".
    std::optional<std::pair<QString, QString>> chosen() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

class TQenDetailListForm : public TQenLineReportForm {
    Q_OBJECT
public:
    TQenDetailListForm(CompanyContext& ctx, ReceiptSide side, QWidget* parent = nullptr);
    ReceiptDetailReport& report() { return *report_; }
    MQueryWindow* rangeWindow() const override;
    // The summary under the grid (receipts).
    QStringList summary() const;

protected:
    PanelKind panelKind() const override;
    QString panelLabel() const override { return report_->panelLabel(); }
    int currentType() const override { return report_->conditions.type; }
    std::optional<QString> pickList(const QString& codes) override;
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field) override;
    void showReport() override { report_->show(); }
    void afterRun(int result) override;

private:
    TQenDetailListForm(CompanyContext& ctx, ReceiptDetailReport* report, QWidget* parent);
    void limitNumbersToPeriod();

    ReceiptDetailReport* report_;
    MQueryWindow *parties_, *batches_, *indexes_ = nullptr, *numbers_ = nullptr;
    QLabel* summary_ = nullptr;  // the receipt list's totals of the kinds
};

class TQenAEForm : public TQenDetailListForm {
    Q_OBJECT
public:
    explicit TQenAEForm(CompanyContext& ctx, QWidget* parent = nullptr) : TQenDetailListForm(ctx, ReceiptSide::Receipt, parent) {}
};

class TQenBEForm : public TQenDetailListForm {
    Q_OBJECT
public:
    explicit TQenBEForm(CompanyContext& ctx, QWidget* parent = nullptr) : TQenDetailListForm(ctx, ReceiptSide::Payment, parent) {}
};

}  // namespace qen
