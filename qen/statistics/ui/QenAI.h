#pragma once
// The receivable ageing window TQenAIForm and its payable twin TQenBIForm: the condition panel
// (party range or salesmen, base date), the report frame's tool bar, the result grid and the chart
// of the bucket totals, bound to an AgeingReport.

#include "ReportForm.h"
#include "statistics/Ageing.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qen {

class MDateEdit;
class ReportPickers;
class ReportGraphView;

class TQenAgeingForm : public ReportForm {
    Q_OBJECT
public:
    TQenAgeingForm(CompanyContext& ctx, AgeingReport::Side side, QWidget* parent = nullptr);
    ~TQenAgeingForm() override;
    AgeingReport& report() { return *report_; }
    ReportPickers& pickers() { return *pickers_; }
    ReportGraphView& graph() { return *graph_; }
    QSize sizeHint() const override;

    QLineEdit* MEdit1 = nullptr;  // party from
    QLineEdit* MEdit2 = nullptr;  // party to
    MDateEdit* B_DD = nullptr;    // base date
    QLineEdit* SalmEdit = nullptr;
    QPushButton* Btn = nullptr;   // range / salesmen switch (type 1)

protected:
    void firstShow() override;
    void readPanel() override;
    void afterRun(int result) override;

private:
    void showRangeControls();
    QString listLabel() const;

    AgeingReport* report_;
    ReportGraphView* graph_;
    ReportPickers* pickers_;
    QLabel *MLabel1, *MLabel2, *MLabel3, *MLabel4;
};

class TQenAIForm : public TQenAgeingForm {
    Q_OBJECT
public:
    explicit TQenAIForm(CompanyContext& ctx, QWidget* parent = nullptr)
        : TQenAgeingForm(ctx, AgeingReport::Side::Receivable, parent) {}
};

class TQenBIForm : public TQenAgeingForm {
    Q_OBJECT
public:
    explicit TQenBIForm(CompanyContext& ctx, QWidget* parent = nullptr)
        : TQenAgeingForm(ctx, AgeingReport::Side::Payable, parent) {}
};

}  // namespace qen
