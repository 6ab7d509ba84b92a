#pragma once
// The yearly receivable statistics window TQenbkForm: year and months, the customer range or the
// salesmen, departments or areas of the type, the report frame's tool bar and the result grid,
// bound to a YearlyStatisticsReport.

#include "ReportForm.h"
#include "statistics/YearlyStatistics.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace qen {

class ReportPickers;

class TQenbkForm : public ReportForm {
    Q_OBJECT
public:
    explicit TQenbkForm(CompanyContext& ctx, QWidget* parent = nullptr);
    ~TQenbkForm() override;
    YearlyStatisticsReport& report() { return *report_; }
    QSize sizeHint() const override;

    QLineEdit* BYEARS = nullptr;
    QLineEdit* BMONTHS = nullptr;
    QLineEdit* EMONTHS = nullptr;
    QLineEdit* BCus_No = nullptr;
    QLineEdit* ECus_No = nullptr;
    QLineEdit* Dep_Sal_No = nullptr;  // salesmen, departments or areas of the type
    QPushButton* Btn = nullptr;       // range / areas switch of type 3

protected:
    void firstShow() override;
    void readPanel() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void showPanel();
    void writePanel();
    void pickCodes();

    YearlyStatisticsReport* report_;
    ReportPickers* pickers_;
    QLabel *LYEARS, *LMONTHS, *P_C_S_Lab, *MLabel2;
    bool rangeShown_ = false;  // type 3 shows its customer range (else its areas)
};

}  // namespace qen
