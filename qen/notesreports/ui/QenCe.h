#pragma once
// The notes summary windows TQenCeForm (receivable) and TQenChForm (payable), bound to a
// NotesSummaryReport: the customer (supplier) range with its lookup, the period, the graph of
// the four amounts, and the double click that opens the notes detail report of the row's party
// and period.

#include "notesreports/NotesSummary.h"
#include "notesreports/ui/NotesReportForm.h"

namespace qen {

class ReportGraphView;

class TQenNotesSummaryForm : public TQenNotesReportForm {
    Q_OBJECT
public:
    TQenNotesSummaryForm(CompanyContext& ctx, NotesSummaryReport* report, QWidget* parent);
    NotesSummaryReport& report() { return *report_; }
    ReportGraphView* graph() { return graphView_; }
    // The program and parameter string the last double click handed to the host.
    std::optional<std::pair<QString, QString>> lastDetail;

protected:
    PanelKind panelKind() const override { return PanelKind::Range; }
    QString panelLabel() const override;
    int currentType() const override { return report_->conditions.type; }
    MQueryWindow* rangeWindow() const override { return customers_; }
    std::optional<QString> pickList(const QString&) override { return std::nullopt; }
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field) override;
    void showReport() override { report_->show(); }
    QString dateLabel() const override;

private:
    NotesSummaryReport* report_;
    ReportGraphView* graphView_;
    MQueryWindow* customers_;
};

class TQenCeForm : public TQenNotesSummaryForm {
    Q_OBJECT
public:
    explicit TQenCeForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
