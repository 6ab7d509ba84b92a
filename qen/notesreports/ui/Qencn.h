#pragma once
// The issued notes windows TQENCNFORM (batch-issued notes) and TQenckForm (cheques of the
// cheque-issuing worksheets), bound to an IssuedNotesReport: the lookups of the type's range
// (bank accounts, issuers, bills, suppliers, note numbers), the approver picker of the approver
// type, and the drill-down to the note, the bill, the payment, the settled item's bill and the
// voucher.

#include "notesreports/IssuedNotes.h"
#include "notesreports/ui/NotesReportForm.h"

namespace qen {

class TQenIssuedNotesForm : public TQenNotesReportForm {
    Q_OBJECT
public:
    TQenIssuedNotesForm(CompanyContext& ctx, IssuedNotesReport* report, QWidget* parent);
    IssuedNotesReport& report() { return *report_; }

protected:
    PanelKind panelKind() const override;
    QString panelLabel() const override { return report_->panelLabel(); }
    int currentType() const override { return report_->conditions.type; }
    MQueryWindow* rangeWindow() const override;
    std::optional<QString> pickList(const QString& codes) override;
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field) override { return report_->drillTarget(field); }
    void showReport() override { report_->show(); }
    Dates dates() const override { return report_->hasDates() ? Dates::Pair : Dates::None; }
    QString dateLabel() const override;

private:
    IssuedNotesReport* report_;
    MQueryWindow *banks_, *issuers_, *bills_ = nullptr, *suppliers_, *numbers_;
};

class TQENCNFORM : public TQenIssuedNotesForm {
    Q_OBJECT
public:
    explicit TQENCNFORM(CompanyContext& ctx, QWidget* parent = nullptr);
};

}  // namespace qen
