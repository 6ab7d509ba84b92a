#pragma once
// The expense claim reports: the detail (window QENDN), one row per claim line with the claimed,
// approved and outstanding amounts in six views, and the summary (window QENDO), the lines summed
// by claimant, payment method, approver, claimant and payment method, or account, ranked by the
// claimed amount and drawn as a graph. Outstanding is what the bank documents have not yet paid
// of a line (of a group in the summary), never below 0.
//
// Each run is one statement over the claims with every condition (departments too) in SQL, plus
// one per master whose names it shows; the summary groups and sums in that one statement. The
// detail shows its first rows at once: of its first claims when the view orders the claims, else
// of the line keys sorted first; then their heads and lines are read.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "Sql.h"
#include "expense/ReportBasics.h"

namespace qen {

struct ClaimConditions : ReportPanelConditions {
    int view = 0;
    QString departments = QStringLiteral("0000");  // ED_DEP
    int departmentMode = 1;                       // COMBODEP: 0 the listed ones, 1 one with its sub-departments
    int approval = 0;                             // COMBOCHK: 0 all, 1 approved, 2 not approved
    int closed = 0;                               // COMBOCLS_ID: 0 all, 1 closed, 2 open
    QString currency;                             // ED_CUR of the detail; empty: every currency
    int ranking = 0;                              // COMBOLIN of the summary: 0 ranked, 1 not ranked

    // The panel: claim dates, claim numbers or accounts, staff, payment methods or users.
    bool listHoldsPayMethods = false;  // summary view 3: the list edit holds payment methods
};

class ClaimReport : public FrameReport {
    Q_OBJECT
public:
    enum class Kind { Detail, Summary };
    // What the panel of a view asks for.
    enum class Panel { None, ClaimRange, AccountRange, Staff, PayMethods, Users };

    ClaimReport(CompanyContext& ctx, Kind kind, QObject* parent = nullptr);

    Kind kind() const { return kind_; }
    QString rightsCode() const;  // "UDAB" / "UDAC"
    QString claimText(int number) const;  // of the detail's set
    ClaimConditions conditions;

    // FormShow: the result (and graph) tables and the current view's layout.
    void show();
    // The panel of the current view; the approver list only while approval is 0 or 1.
    Panel panel() const;
    // Label of the panel's condition.
    QString panelLabel() const;
    // Summary view 3: the list edit switches between claimants and payment methods.
    void switchList();
    // The claim number of the current row's cell `field` to open, when it is one.
    std::optional<QString> drillTarget(const QString& field);

    // The settings text of the frame (six fields) and its reading.
    static QString settingsText(Kind kind, const ClaimConditions& c);
    static void readSettings(Kind kind, const QString& text, int type, ClaimConditions& c);

    // The conditions shared by both reports on MF_BX A joined with TF_BX B (" AND ...").
    Sql claimConditionsSql(const QDate& from, const QDate& to) const;

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineDetailFields();
    void defineSummaryFields();
    void defineGraphTable();
    void layoutView();
    void makeDetail(const QDate& from, const QDate& to);
    void makeSummary(const QDate& from, const QDate& to);
    QString listHeading() const;

    Kind kind_;
};

}  // namespace qen
