#pragma once
// The receivable and payable statistics (windows QenAH and QenBH): per customer (supplier), per
// salesman and customer, per customer and salesman, per middle category (receivable side) or per
// area and customer, optionally by department and by currency, what was open at the start of a
// period, what became due in it, what was cleared in it and what is open at its end; four graph
// rows per result row, and a double click hands the row to the detail ledger.
//
// The run is set-based: one grouped statement over the items and the three kinds of clearing
// line (what cleared each item, for the settled test, is one grouped subquery of it); members of
// customer groups are merged into their heads and names are read in batches afterwards.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "CompanyContext.h"
#include "FrameReport.h"

namespace qen {

enum class StatisticsSide { Receivable = 1, Payable = 2 };

struct StatisticsConditions {
    int view = 0;
    QString departments = QStringLiteral("0000");  // "0000": every department
    int departmentMode = 1;       // 0 the listed ones, 1 one with its sub-departments
    bool includeOpening = true;   // CHK_INT
    int dateBasis = 0;            // COMBODATE: 0 bill date, 1 due date
    bool includeSubordinates = true;
    QString currency;             // CURID_EDIT: one currency, empty for all
    bool perCurrency = false;     // CHK_CURID
    int approval = 0;             // COMBOCHK: 0 all, 1 approved clearings only, 2 unapproved only (no items)
    bool listZero = true;         // CHK_UNCLS
    bool listSettled = true;      // CHK_CLS
    int departmentSplit = 0;      // COMBOXDEP: 0 none, 1 by department only, 2 the view's keys and the department

    // Panel values (not saved).
    QString periodFrom, periodTo;      // date texts as shown
    QString rangeFrom, rangeTo;        // customers / suppliers
    QString categoryFrom, categoryTo;  // receivable view 3
    QString salesmen;                  // view 1, ";"-separated
    QString areas;                     // the area view, ";"-separated
    bool panelFlag = false;            // receivable: toggled by a double click on the panel
};

// The twelve fields, each followed by ",": view, departments (in mode 1 cut to the first),
// mode, opening, basis, subordinates, currency, per currency, approval, zero balances, settled,
// department split.
QString StatisticsSettingsText(const StatisticsConditions& c);
// The view comes from the frame. A text without "," gives the defaults (the approval filter
// keeps its value); a field that is missing or not a number takes its default.
void ReadStatisticsSettings(const QString& text, int view, StatisticsConditions& c);

// The keys of one result row as the drill-out sends them.
struct StatisticsRowKeys {
    QString customer, salesman, category, area, department, currency;
};
// The parameter string of the detail ledger for a row (each field followed by ","); nothing when
// a field would hold the separator "," (the ledger would read every later field shifted).
std::optional<QString> StatisticsDrillString(StatisticsSide side, const StatisticsConditions& c, const StatisticsRowKeys& row);

class StatisticsReport : public FrameReport {
    Q_OBJECT
public:
    StatisticsReport(CompanyContext& ctx, StatisticsSide side, QObject* parent = nullptr);
    ~StatisticsReport() override;

    StatisticsSide side() const { return side_; }
    bool receivable() const { return side_ == StatisticsSide::Receivable; }
    QString rightsCode() const;  // "UAI" / "UBI"
    int viewCount() const { return receivable() ? 5 : 4; }
    bool areaView(int view) const { return view == (receivable() ? 4 : 3); }
    bool areaView() const { return areaView(conditions.view); }
    bool categoryView() const { return receivable() && conditions.view == 3; }
    // The view of the first range, or none: customers (views 0, 2 and the area view).
    bool partyRangeView() const { return conditions.view == 0 || conditions.view == 2 || areaView(); }
    StatisticsConditions conditions;

    // FormShow: the result and graph tables and the view's layout.
    void show();
    QString windowCaption() const;
    QString periodLabel() const { return text(conditions.dateBasis == 1 ? 10002 : 10001); }
    // The visible columns of the view, split and options.
    QStringList viewColumns() const;
    // The ledger string of a result row (see StatisticsDrillString); nothing for no row.
    std::optional<QString> drillString(int row) const;
    // Opens the ledger on the row; false when nothing was opened (a key holding "," is shown).
    bool drillOut(int row);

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
    void layoutView();

    StatisticsSide side_;
    bool defined_ = false;
    int statements_ = 0;
};

}  // namespace qen
