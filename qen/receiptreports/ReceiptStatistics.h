#pragma once
// The receipt statistics (window QenAEB) and the payment statistics (QenBEB): the receipt lines of
// customers (payment lines of suppliers) summed by customer (and currency), by salesman and
// customer, by customer and salesman, and for receipts by middle category, by customer area (and
// currency) and by area and customer: cash, bank, notes, other accounts and offsets of the
// period, with the receipts before the period and the advances of the period when asked; eight
// graph rows per result row.
//
// A run is one grouped statement over the lines (members of customer groups summed under their
// head in SQL), in the order of the view's keys, and one batch of names per master.

#include <QString>
#include <QStringList>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "expense/ReportBasics.h"
#include "receiptreports/ReceiptDetail.h"

namespace qen {

struct ReceiptStatisticsConditions : ReportPanelConditions {
    int type = 0;
    QString departments = QStringLiteral("0000");  // ED_DEP
    int departmentMode = 1;                       // COMBODEP
    bool includeEarlier = true;                   // CHK_INT: the receipts dated before the period
    bool includeAdvances = true;                  // CHK_IRP: the advance receipts of the period
    bool includeSubordinates = true;              // INCLUDESON
    QString currency;                             // CURID_EDIT
    bool perCurrency = false;                     // CHK_CURID
    int approval = 0;                             // COMBOCHK
    // The panel beside the period: the range of the type (customers of types 0, 2 and 5, middle
    // categories of type 3, areas of type 4) and the list (salesmen of type 1, areas of type 5).
};

// Nine fields joined by ",": type, departments (in mode 1 cut to the first), mode, earlier,
// advances, subordinates, currency, per currency, approval.
QString ReceiptStatisticsSettingsText(const ReceiptStatisticsConditions& c);
// Without "," the defaults (the approval stays). The subordinates field counts only as exactly "1".
void ReadReceiptStatisticsSettings(const QString& text, int type, ReceiptStatisticsConditions& c);

class ReceiptStatisticsReport : public FrameReport {
    Q_OBJECT
public:
    ReceiptStatisticsReport(CompanyContext& ctx, ReceiptSide side, QObject* parent = nullptr);

    ReceiptSide side() const { return side_; }
    bool receipt() const { return side_ == ReceiptSide::Receipt; }
    QString rightsCode() const;  // "UAF" / "UBF"
    int typeCount() const { return receipt() ? 6 : 3; }
    ReceiptStatisticsConditions conditions;

    // FormShow: the result and graph tables and the type's layout.
    void show();
    QString windowCaption() const;
    // The visible columns of the type.
    QStringList typeColumns() const;
    // The panel of the type: a range of customers, categories or areas, the salesmen, or in type
    // 5 the areas (listMode) or the customers.
    enum class Panel { CustomerRange, Salesmen, CategoryRange, AreaRange, AreaList };
    Panel panel(bool listMode = true) const;
    QString panelLabel(bool listMode = true) const;

    int statementsOfLastRun() const { return statements_; }

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineResultFields();
    void defineGraphTable();
    void layoutType();
    void writeHeadings();

    ReceiptSide side_;
    int statements_ = 0;
};

}  // namespace qen
