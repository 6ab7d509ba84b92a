#pragma once
// The yearly receivable statistics (window QenBK): for one calendar year, per customer,
// salesman, department or area and customer, the balance brought forward to the first chosen
// month, what was billed and collected in each chosen month, the totals of those months and the
// balance at the end of the last one.
//
// The run is set-based: one grouped statement over the items and the three kinds of collection
// line, bound in SQL by the year's end of the chosen months, the customers, the code list and
// the currency; names are read in batches.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "CompanyContext.h"
#include "FrameReport.h"

namespace qen {

struct YearlyConditions {
    int type = 0;          // 0 customer, 1 salesman, 2 department, 3 area and customer
    QString currency;      // CURID_EDIT: one currency, empty for all
    int approval = 0;      // COMBOCHK: 0 all, 1 approved collections only, 2 unapproved only (no bills)

    // Panel values (not saved).
    QString year;                    // in the company's calendar; empty: this year
    QString monthFrom = QStringLiteral("1"), monthTo = QStringLiteral("12");
    QString customerFrom, customerTo;  // types 0 and 3
    QString codes;                     // salesmen (1), departments (2) or areas (3), ";"-separated
};

// "type,currency,approval".
QString YearlySettingsText(const YearlyConditions& c);
// The type comes from the frame; a text without "," or a field that is missing or no number
// gives its default (no currency, all collections).
void ReadYearlySettings(const QString& text, int type, YearlyConditions& c);
// What leaving the year and month edits makes of them: an empty year or 0 is this year (in the
// company's calendar), an empty month, 0 or one above 12 becomes 1 (from) or 12 (to).
QString NormalizedYear(const CompanyContext& ctx, const QString& year);
QString NormalizedMonth(const QString& month, bool to);

class YearlyStatisticsReport : public FrameReport {
    Q_OBJECT
public:
    explicit YearlyStatisticsReport(CompanyContext& ctx, QObject* parent = nullptr);
    ~YearlyStatisticsReport() override;

    QString rightsCode() const { return QStringLiteral("UAO"); }
    YearlyConditions conditions;

    void show();
    QString windowCaption() const;
    bool wholeYear() const;
    // Puts the months in order and lays the type out again (the visible months follow them).
    void orderMonths();
    QStringList typeColumns() const;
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
    void layoutType();

    bool defined_ = false;
    int definedWhole_ = -1;  // the year-end captions the fields were made with
    int statements_ = 0;
};

}  // namespace qen
