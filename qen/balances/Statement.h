#pragma once
// The customer statement of account (window QENAS): for a period, each customer's (each date's,
// each salesman's) bills, receipts with every note of a receipt on a row of its own and, when
// asked, fax remittances, after an opening balance and followed by date subtotals, a total whose
// balance is opening + bills - receipts, and a grand total.
//
// A run is one ordered statement: the opening balances summed per group, the bills, receipts,
// note rows and faxes of the period, named by joins. The subtotals and totals are running sums
// of the one forward read that writes the result; a cancel keeps the whole groups written. A
// first-rows run first reads the group key of the bill after its first rows and then
// only the groups up to it; the reading of the rest keeps the whole groups (by date the days)
// that run wrote and reads only the others.

#include <QDate>
#include <QString>
#include <memory>

#include "CompanyContext.h"
#include "FrameReport.h"
#include "Sql.h"

namespace qen {

struct StatementConditions {
    int type = 0;  // 0 by customer, 1 by date, 2 by salesman
    QString fromText, toText;
    QDate from, to;
    QString partyFrom, partyTo;  // type 0
    QString list;                // salesmen, type 2
    QString departments = QStringLiteral("0000");  // ED_DEP
    int departmentMode = 1;                        // COMBODEP
    bool opening = true;                           // CHK_INT
    bool pagePerGroup = true;                      // CHKPAGE
    bool includeSubordinates = true;               // INCLUDESON
    int approval = 0;                              // COMBOCHK: receipts and faxes
    bool includeFax = false;                       // INCLUDEFAX
    bool subtotals = false;                        // CHKSUM
    int faxStatus = 0;                             // COMBOFAX: 0 all, 1 closed, 2 open
};

// The settings text of ten fields (the type first); a text without "," gives the defaults and
// keeps the fax switches and the subtotals.
QString StatementSettingsText(const StatementConditions& c);
void ReadStatementSettings(const QString& text, StatementConditions& c);

class StatementReport : public FrameReport {
    Q_OBJECT
public:
    explicit StatementReport(CompanyContext& ctx, QObject* parent = nullptr);
    ~StatementReport() override;

    static QString rightsCode() { return QStringLiteral("UAS"); }
    QString windowCaption() const;
    // The mark in CUR_ID of the subtotal and total rows.
    static QString totalMark() { return QString(QChar(29)); }

    StatementConditions conditions;

    void show();
    QStringList typeColumns() const;
    int statementsOfLastRun() const { return statements_; }
    // A double click on the bill number of a row: its bill, receipt or fax; false when the row
    // opens nothing.
    std::pair<QString, QString> drillTarget(int row, const QString& field) const;
    bool drillOut(int row, const QString& field);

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
    // The run's statement; with `bound` only the groups up to it (by date the days). With
    // `boundKey` in its place the statement of the key (by date the day) of the period's bill
    // after the first rows: the groups up to it hold more than the first rows, and every later
    // group sorts after them. It gives no row when there is none. With `restFrom` only the
    // groups from that key on (by date the days from that day on, without the opening row).
    Sql runStatement(const QVariant& bound, bool boundKey = false, const QVariant& restFrom = {}) const;
    void makeHeadingLines();

    bool defined_ = false;
    int statements_ = 0;
    struct Rest;
    std::shared_ptr<Rest> rest_;  // what the reading of the rest of a first-rows run goes on from
};

}  // namespace qen
