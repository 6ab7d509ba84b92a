#pragma once
// The bank reconciliation window TQenDhForm: period, bank account and balance above two grids
// in one place, the worksheet (ticks by double click, bank items edited in place) and the
// statement the report frame shows, prints and exports; the switch button changes between them.
// TQendh1Form is the small dialog of saved worksheets that the save and load buttons share.

#include "ReportForm.h"
#include "bank/BankReconciliation.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace qen {

class DataSetModel;
class MCurrencyEdit;
class MDateEdit;
class MQueryWindow;

class TQendh1Form : public QDialog {
    Q_OBJECT
public:
    TQendh1Form(BankReconciliation& reconciliation, QWidget* parent = nullptr);
    // Shows the listing of `account` (empty: all) with the name proposed; the confirmed name,
    // nothing when cancelled.
    std::optional<QString> choose(const QString& caption, const QString& account, const QString& proposed);
    void list();
    QTableView* grid = nullptr;
    QLineEdit* NameEdit = nullptr;
    QPushButton *OkBtn = nullptr, *CancelBtn = nullptr, *ClearBtn = nullptr;
    QVector<SavedWorksheet> rows;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    BankReconciliation& rec_;
    QString account_;
};

class TQenDhForm : public ReportForm {
    Q_OBJECT
public:
    explicit TQenDhForm(CompanyContext& ctx, QWidget* parent = nullptr);
    BankReconciliation& report() { return *report_; }
    QSize sizeHint() const override { return {1060, 700}; }

    MDateEdit* MDateEdit1 = nullptr;
    MDateEdit* MDateEdit2 = nullptr;
    QLineEdit* BaccEdit = nullptr;
    MCurrencyEdit* PreLessAmt = nullptr;
    QPushButton* Amt_Btn = nullptr;
    QCheckBox* CHKBB_NO = nullptr;  // the earlier edition's merge of one bank document's rows
    QPushButton *MBtn0 = nullptr, *MBtn1 = nullptr, *MBtn2 = nullptr, *MBtn3 = nullptr, *MBtn4 = nullptr;
    QTableView* PreDBGrid = nullptr;
    QTableView* BBDBGrid = nullptr;
    MQueryWindow* Bacc_Win = nullptr;
    TQendh1Form& savedDialog();
    bool statementShown() const;
    // The bill a double click opened, for the tests.
    std::optional<std::pair<QString, QString>> lastOpened;

    void switchView();
    void saveWorksheet();
    void loadWorksheet();

protected:
    void firstShow() override;
    void readPanel() override;
    void afterRun(int result) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void showPanel();
    void applyWorksheetColumns();

    BankReconciliation* report_;
    DataSetModel* worksheetModel_;
    QStackedWidget* grids_;
    TQendh1Form* saved_ = nullptr;
};

}  // namespace qen
