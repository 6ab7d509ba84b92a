#pragma once
// The customer and supplier account overviews (windows QENAQ and QENBQ): per customer (supplier),
// staff member + customer, customer + staff member or (customer side) area + customer, four
// stages of the open items and of the advances: opening balance, new in the period, settled in
// the period and closing balance, with a graph of one of them.
//
// A run is one grouped statement: the movements of the items, their settlements (receipts,
// offsets, batch write-offs), the advances, their uses and the batch advance clearings are one
// union of signed amounts, grouped by the keys of the type and named by joins. When settled items
// are left out, what was settled on each item and used of each advance is summed once per run
// in the same statement, each settlement matched to its item by side, opening flag and number.

#include <QDate>
#include <QString>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "Sql.h"
#include "balances/Balance.h"

namespace qen {

struct OverviewConditions {
    int type = 0;
    // The panel. A date text that is not blank and cannot be read stops the run with a message;
    // empty dates are the current month.
    QString fromText, toText;
    QDate from, to;
    QString partyFrom, partyTo;
    QString list;  // staff members (type 1) or areas (type 3)
    // The dialog.
    QString departments = QStringLiteral("0000");  // ED_DEP
    int departmentMode = 1;                        // COMBODEP
    int dateBasis = 0;                             // COMBODATE: 0 BIL_DD, 1 PAY_DD
    bool includeSubordinates = true;               // INCLUDESON
    QString currency;                              // CURID_EDIT
    int graphValue = 0;                            // COMBOGRAPH: 0 advances, 1 items, 2 both
    bool perCurrency = false;                      // CHK_CURID
    bool opening = true;                           // CHK_INT
    int approval = 0;                              // COMBOCHK: 0 all, 1 approved, 2 unapproved
    bool settled = true;                           // CHK_CLS: fully settled items listed too
};

// The settings text of eleven fields (the type first); a text without "," gives the defaults.
QString OverviewSettingsText(const OverviewConditions& c);
void ReadOverviewSettings(const QString& text, OverviewConditions& c);

class OverviewReport : public FrameReport {
    Q_OBJECT
public:
    OverviewReport(CompanyContext& ctx, BalanceSide side, QObject* parent = nullptr);
    ~OverviewReport() override;

    BalanceSide side() const { return side_; }
    bool receivable() const { return side_ == BalanceSide::Receivable; }
    QString rightsCode() const { return receivable() ? QStringLiteral("UAR") : QStringLiteral("UBO"); }
    int typeCount() const { return receivable() ? 4 : 3; }
    QString windowCaption() const;

    OverviewConditions conditions;

    // FormShow: the result and graph tables and the layout of the type.
    void show();
    QStringList typeColumns() const;
    QString periodLabel() const { return text(conditions.dateBasis == 1 ? 10203 : 10200); }
    int statementsOfLastRun() const { return statements_; }

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineResultTable();
    void defineGraphTable();
    void layoutType();
    void normalizeConditions();
    Sql runStatement() const;
    void makeHeadingLines();

    BalanceSide side_;
    bool defined_ = false;
    bool shownOpening_ = true, shownPerCurrency_ = false;
    int statements_ = 0;
};

}  // namespace qen
