#pragma once
// The other income and other expense detail reports (windows QENFC and QENFD): one row per bill
// line of MF_EXP/TF_EXP in six types (by bill, item, party, approver, batch, handler). The income
// report also shows the automatic receipt of each line with the bank accounts of the bank and
// cash documents that receipt carries.
//
// A run is one statement over the lines with every condition (departments too) in SQL, the
// receipt and its documents joined, plus one per master whose names it shows. A run shows its
// first rows at once: of its first bills when the type orders the bills, else of the line keys
// sorted first; then their heads, lines and receipts are read.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "Sql.h"
#include "expense/ReportBasics.h"

namespace qen {

// The panel holds bill dates, parties, batches or handlers, items or approvers.
struct IncomeExpenseConditions : ReportPanelConditions {
    int type = 0;
    QString departments = QStringLiteral("0000");  // ED_DEP
    int departmentMode = 1;                       // COMBO_DEP
    int departmentSource = 0;                     // COMBOFILTER_DEP: 0 the head's, 1 the line's
    QString currencies;                           // CUR_EDIT; empty: every currency
    int approval = 0;                             // COMBOCHK: 0 all, 1 approved, 2 not approved
    int billKind = 0;                             // COMBO_OPN_ID: 0 regular bills, 1 opening bills
};

class IncomeExpenseReport : public FrameReport {
    Q_OBJECT
public:
    enum class Side { Income, Expense };
    enum class Panel { None, Items, Parties, Approvers, Batches, Handlers };

    IncomeExpenseReport(CompanyContext& ctx, Side side, QObject* parent = nullptr);

    Side side() const { return side_; }
    QString rightsCode() const;  // "UFC" / "UFD"
    IncomeExpenseConditions conditions;

    void show();
    Panel panel() const;
    QString panelLabel() const;
    // The bill kind and number the current row's cell `field` opens, when there is one.
    std::optional<std::pair<QString, QString>> drillTarget(const QString& field);

    // Seven fields: type, approval, departments, department mode, currencies, bill kind,
    // department source.
    static QString settingsText(const IncomeExpenseConditions& c);
    static void readSettings(const QString& text, int type, IncomeExpenseConditions& c);

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineFields();
    void layoutType();
    Sql lineQuery(const QDate& from, const QDate& to) const;

    Side side_;
};

}  // namespace qen
