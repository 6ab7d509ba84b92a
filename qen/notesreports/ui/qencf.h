#pragma once
// The notes ageing windows TQenCFForm (receivable) and TQenCIForm (payable), bound to a
// NotesAgeingReport: the customer (supplier) range with its lookup, the base date, the graph of
// the bucket totals under the grid.

#include "notesreports/NotesAgeing.h"
#include "notesreports/ui/NotesReportForm.h"

class QPushButton;

namespace qen {

class ReportGraphView;

class TQenNotesAgeingForm : public TQenNotesReportForm {
    Q_OBJECT
public:
    TQenNotesAgeingForm(CompanyContext& ctx, NotesAgeingReport* report, QWidget* parent);
    NotesAgeingReport& report() { return *report_; }
    ReportGraphView* graph() { return graphView_; }

    // The earlier edition's type by area: the area list and the switch to the party range
    // (Ctrl+1); null in the later edition.
    QLineEdit* AREAEdit = nullptr;
    QPushButton* Btn = nullptr;

protected:
    PanelKind panelKind() const override;
    QString panelLabel() const override;
    int currentType() const override { return report_->byArea() ? 1 : 0; }
    MQueryWindow* rangeWindow() const override { return customers_; }
    std::optional<QString> pickList(const QString& codes) override;
    void showPanel() override;
    std::optional<std::pair<QString, QString>> drillTarget(const QString&) override { return std::nullopt; }
    void showReport() override { report_->show(); }
    Dates dates() const override { return Dates::One; }
    QString dateLabel() const override;

private:
    void setUpAreaType();

    NotesAgeingReport* report_;
    bool areaList_ = true;  // the area type shows the area list, not the party range
    ReportGraphView* graphView_;
    MQueryWindow* customers_;
};

class TQenCFForm : public TQenNotesAgeingForm {
    Q_OBJECT
public:
    explicit TQenCFForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
