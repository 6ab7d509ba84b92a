#pragma once
// The receivable and payable balances (windows QENAM and QENBM): the open items still owed at a
// cut-off date, with an opening balance per group in front of them, by customer (supplier),
// salesman, date, customer + salesman, salesman + customer or (receivable) area + customer.
//
// A run is one ordered statement: the write-off lines of the side (receipts, offsets, batch
// write-offs) are summed per item number in one grouped pass before they are joined to the
// items, the opening balances are the grouped sums of the items before the period, and the items
// of the period follow them in the order of the type; names come by joins. The result is written
// from that one forward read. A first-rows run first reads the group key of the item after its
// first rows and then only the groups up to it (two statements).

#include <QDate>
#include <QString>
#include <QStringList>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "Sql.h"

namespace qen {

enum class BalanceSide { Receivable = 1, Payable = 2 };

struct BalanceConditions {
    int type = 0;
    QString departments = QStringLiteral("0000");
    int departmentMode = 1;
    bool zeroBalances = true;         // CHK_INT
    int dateBasis = 0;                // COMBODATE: 0 BIL_DD, 1 PAY_DD
    bool pagePerGroup = true;         // CHKPAGE
    bool includeSubordinates = true;  // INCLUDESON
    QString currency;                 // CURID_EDIT
    QString cutOffText;               // CLS_DATE, as the date edit shows it

    // The panel. A date text that is not blank and cannot be read stops the run with a message;
    // an empty cut-off date is the period's end.
    QString fromText, toText;
    QDate from, to, cutOff;
    QString partyFrom, partyTo;       // customers / suppliers
    QString salesmanFrom, salesmanTo; // types 3 and 4
    QString list;                     // salesmen (type 1) or areas (type 5)
};

// The settings text of seven fields; a text without "," gives the defaults.
QString BalanceSettingsText(const BalanceConditions& c);
void ReadBalanceSettings(const QString& text, BalanceConditions& c);

class BalanceReport : public FrameReport {
    Q_OBJECT
public:
    BalanceReport(CompanyContext& ctx, BalanceSide side, QObject* parent = nullptr);
    ~BalanceReport() override;

    BalanceSide side() const { return side_; }
    bool receivable() const { return side_ == BalanceSide::Receivable; }
    QString rightsCode() const { return receivable() ? QStringLiteral("UAN") : QStringLiteral("UBN"); }
    int typeCount() const { return receivable() ? 6 : 5; }
    // A text of the shared set QENAM (the payable window takes its shared texts from there).
    QString sharedText(int number) const;

    BalanceConditions conditions;

    // FormShow: the result and group-head tables and the layout of the type.
    void show();
    // The visible columns of the current type and options.
    QStringList typeColumns() const;
    // The bill kind and number a double click on a result cell opens, empty when none.
    std::pair<QString, QString> drillOutTarget(int row, const QString& field) const;
    bool drillOut(int row, const QString& field);
    // The statements of the last run (the bench and the tests read it).
    int statementsOfLastRun() const { return statements_; }
    // The mark of an opening row whose bill-currency amounts add up several currencies.
    static QString mixedCurrencyMark() { return QString(QChar(29)); }

protected:
    void loadUserData(const QString& text, int type) override;
    void saveUserData(QString& text) override;
    void initValue(DialogControl& c, const QString& name) override;
    void returnUser(DialogControl& c, const QString& name) override;
    void selectType(int type) override;
    void makeTable() override;

private:
    void defineResultTables();
    void layoutType();
    void normalizeConditions();
    QString groupKey() const;
    std::pair<Sql, Sql> itemSets() const;
    Sql itemConditions(const QVariant& bound, bool byIndex) const;
    Sql withGroups() const;
    std::pair<Sql, Sql> departmentConditions() const;
    Sql boundStatement() const;
    Sql runStatement(const QVariant& bound) const;
    void makeHeadingLines();
    void adjustKeyColumns(bool run);

    BalanceSide side_;
    bool defined_ = false;
    int statements_ = 0;
};

}  // namespace qen
