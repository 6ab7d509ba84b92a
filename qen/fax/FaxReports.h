#pragma once
// The fax remittance reports: the detail (window QENAT), one row per advice in six types (by
// customer, date, advice number, item class, approver, bank account), and the summary (window
// QENAU), the advices summed by customer, date, item class or bank account, optionally split by
// currency, largest local amount first, drawn as a graph.
//
// Each run is one statement over FAX_DATA with every condition in SQL, plus one per master whose
// names it shows; the summary groups and sums in that statement. Members of a customer group are
// reported under their group's customer when sub-customers are taken with it.

#include <QString>
#include <QStringList>
#include <optional>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "Sql.h"
#include "expense/ReportBasics.h"

namespace qen {

struct FaxConditions : ReportPanelConditions {
    int type = 0;
    int kindIndex = 0;   // COMBOKUAN: 0 every kind, else the kind in `kind`
    QString kind;
    bool subCustomers = true;     // CHKCUS
    bool pagePerCustomer = true;  // CHKCUSF, detail only
    int approval = 1;             // COMBOCHK: 0 all, 1 approved, 2 not approved
    int closed = 0;               // COMBOJIE: 0 all, 1 closed, 2 open
    QString currency;             // CURID_EDIT, summary only
    bool splitByCurrency = false;  // CHK_CURID, summary only
    // ReportPanelConditions: the range of the type (customers, numbers, item classes or bank
    // accounts) and, in the detail's approver type, the approvers.
};

class FaxReport : public FrameReport {
    Q_OBJECT
public:
    enum class Kind { Detail, Summary };
    enum class Panel { None, CustomerRange, NumberRange, ItemRange, Approvers, BankRange };

    FaxReport(CompanyContext& ctx, Kind kind, QObject* parent = nullptr);

    Kind kind() const { return kind_; }
    FaxConditions conditions;

    // FormShow: the result (and graph) tables and the current type's layout.
    void show();
    Panel panel() const;
    QString panelLabel() const;
    // The advice number of the current row to open when `field` is its FAX_ID cell.
    std::optional<QString> drillTarget(const QString& field);

    static QString settingsText(Kind kind, const FaxConditions& c);
    static void readSettings(Kind kind, const QString& text, int type, FaxConditions& c);
    // " AND ..." of every condition but the period, on FAX_DATA A.
    Sql conditionsSql(const QStringList& members) const;

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineFields();
    void defineGraphTable();
    void layoutType();
    void makeDetail(const Sql& where, const QStringList& members, const QStringList& parents);
    void makeSummary(const Sql& where, const QStringList& members, const QStringList& parents);
    QString rangeHeading() const;

    Kind kind_;
};

}  // namespace qen
