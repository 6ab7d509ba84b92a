#pragma once
// The report of the payables clearing simulations (window QENBS): one row per simulation line
// with its head's date, number, supplier, staff member, department, approver, batch, currency,
// payment and suggested payment kinds, arranged by supplier, staff member, number, date,
// approver or batch (types 0 to 5).
//
// The run is one statement over the heads and lines with the items' bills joined, read forward
// (the payment kinds, approval, currency and ranges are conditions of it), and one per master
// table for the names of the codes the simulations use, the company's users among them. A run
// shows its first rows (those of the first heads in report order); the frame reads the rest.

#include <QDate>
#include <QObject>
#include <QString>

#include "CompanyContext.h"
#include "FrameReport.h"

namespace qen {

struct SimulationReportConditions {
    int type = 0;
    QString departments = QStringLiteral("0000");  // kept with the settings; no condition
    int departmentMode = 1;
    QString kinds = QStringLiteral("1;2;3;4;5;6");  // 1 cash ... 6 advance
    int approval = 0;                                // 0 all, 1 approved, 2 unapproved
    QString currency;

    // Panel values (not saved).
    QDate from, to;                 // simulation dates; null: open
    QString unreadableDate;         // a date text of the panel that is no date: the run refuses it
    QString rangeFrom, rangeTo;     // supplier (0), number (2) or batch (5)
    QString codes;                  // staff members (1) or approvers (4), ";"-separated
};

// The settings text: type, approval, departments, department mode, kinds, currency.
QString SimulationSettingsText(const SimulationReportConditions& c);
// A text without "," gives the defaults.
void ReadSimulationSettings(const QString& text, int type, SimulationReportConditions& c);
// The kinds' head fields of a kind list ("1;2" gives CACC_ID and BACC_ID); unknown codes are left out.
QStringList SimulationKindFields(const QString& kinds);

class SimulationReport : public FrameReport {
    Q_OBJECT
public:
    explicit SimulationReport(CompanyContext& ctx, QObject* parent = nullptr);

    SimulationReportConditions conditions;

    // FormShow: the result table, then the current type's layout.
    void show();
    // Whether the type shows a range (0, 2, 5) or a code list (1; 4 only while the approval
    // filter is 0 or 1).
    bool showsRange() const;
    bool showsCodes() const;
    // The label of the type's condition.
    QString conditionLabel() const;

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
};

}  // namespace qen
