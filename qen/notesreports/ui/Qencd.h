#pragma once
// The notes receivable and payable detail windows TQENCDForm and TQenCgForm, bound to a
// NotesDetailReport: the note, bank-account and customer lookups of the range, the date pair of
// the type, the parameter string of WM_OPENWITHPARAM (the report is made at once), and the
// drill-down to the note, its receipt or payment, and the voucher.

#include "notesreports/NotesDetail.h"
#include "notesreports/ui/NotesReportForm.h"

namespace qen {

class TQenNotesDetailForm : public TQenNotesReportForm {
    Q_OBJECT
public:
    TQenNotesDetailForm(CompanyContext& ctx, NotesDetailReport* report, QWidget* parent);
    NotesDetailReport& report() { return *report_; }

protected:
    PanelKind panelKind() const override;
    QString panelLabel() const override { return report_->panelLabel(); }
    int currentType() const override { return report_->conditions.type; }
    MQueryWindow* rangeWindow() const override;
    std::optional<QString> pickList(const QString&) override { return std::nullopt; }
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field) override { return report_->drillTarget(field); }
    void showReport() override { report_->show(); }
    Dates dates() const override { return report_->hasDates() ? Dates::Pair : Dates::None; }
    QString dateLabel() const override { return report_->dateLabel(); }
    QVector<std::pair<QString, QString>> statuses() const override { return report_->statusTable(); }
    void windowMessage(int message, const QString& text, int sender) override;

private:
    NotesDetailReport* report_;
    MQueryWindow *notes_, *banks_, *customers_;
};

class TQENCDForm : public TQenNotesDetailForm {
    Q_OBJECT
public:
    explicit TQENCDForm(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
