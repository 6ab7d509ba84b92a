#pragma once
// The expense claim report windows TQENDNFORM (detail) and TQENDOFORM (summary, with its graph):
// the period, the range or list condition of the view, the report frame's tool bar and the result
// grid, bound to a ClaimReport.

#include "MForm.h"
#include "expense/ClaimReports.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qen {

class DataSetModel;
class FunctionButtonsBar;
class MDateEdit;
class MProgressForm;
class MQueryWindow;
class ReportGraphView;
class ReportPickers;

class TQenClaimReportForm : public MForm {
    Q_OBJECT
public:
    TQenClaimReportForm(CompanyContext& ctx, ClaimReport::Kind kind, QWidget* parent = nullptr);
    ~TQenClaimReportForm() override;
    ClaimReport& report() { return *report_; }
    FunctionButtonsBar& bar() { return *bar_; }
    QTableView& grid() { return *grid_; }
    ReportGraphView* graph() { return graph_; }
    QSize sizeHint() const override { return {1060, 700}; }

    MDateEdit* B_DD = nullptr;
    MDateEdit* E_DD = nullptr;
    QLineEdit* B_Condition = nullptr;
    QLineEdit* E_Condition = nullptr;
    QLineEdit* Single_Condition = nullptr;
    QPushButton* BtnDown = nullptr;  // summary view 3: claimants or payment methods
    // The claim and account lookups of the range edits.
    MQueryWindow* claimWindow() const { return claims_; }
    MQueryWindow* accountWindow() const { return accounts_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showPanel();
    void writePanel();
    void readPanel();
    void pickList();
    void lookUpRange(QLineEdit* edit);

    ClaimReport* report_;
    FunctionButtonsBar* bar_;
    ReportPickers* pickers_;
    QTableView* grid_;
    DataSetModel* model_;
    ReportGraphView* graph_ = nullptr;
    MProgressForm* progress_;
    MQueryWindow *claims_, *accounts_;
    QLabel *Lbl_Period, *Lbl_Display, *Lbl_Bridge;
    bool shown_ = false;
};

class TQENDNFORM : public TQenClaimReportForm {
    Q_OBJECT
public:
    explicit TQENDNFORM(CompanyContext& ctx, QWidget* parent = nullptr)
        : TQenClaimReportForm(ctx, ClaimReport::Kind::Detail, parent) {}
};

class TQENDOFORM : public TQenClaimReportForm {
    Q_OBJECT
public:
    explicit TQENDOFORM(CompanyContext& ctx, QWidget* parent = nullptr)
        : TQenClaimReportForm(ctx, ClaimReport::Kind::Summary, parent) {}
};

}  // namespace qen
