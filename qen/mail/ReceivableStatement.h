#pragma once
// The receivable statement: per customer each item of the period and, when wanted, each earlier
// or opening item, with the lines of its source bill and after them one summary row with the
// item's amount, what was received on it up to the end of the period and what remains. The
// summary rows of earlier items carry the _QC totals, those of the period's items the _BQ ones.
//
// A run reads the items once, their clearings up to the end in one grouped statement, the
// bills' lines in one statement per line table and the names in batches.

#include <QDate>
#include <QString>
#include <functional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Sql.h"

namespace qen {

class QenReceivableStatement {
public:
    explicit QenReceivableStatement(CompanyContext& ctx);

    QString fromDate, toDate, fromCust, toCust, fromSal, toSal, fromDep, toDep;
    int dateItem = 0;           // 0 BIL_DD, 1 PAY_DD
    int addressItem = 0;        // 0 ADR2, 1 ADR1
    bool earlierItems = true;   // earlier and opening items
    bool includeSons = false;
    bool closedItems = false;   // items whose balance is zero
    bool products = true;       // product data on the line rows
    bool leaveOutEmpty = true;  // customers without any listed item

    // As the customer payment request: the month for empty dates, reversed ranges swapped.
    bool PrepareConditions(const QDate& today = QDate::currentDate());

    // Builds both tables (defined here). False when cancelled through `progress`: the tables
    // hold what was built and built() stays false.
    bool Build(MMemTable& head, MMemTable& body);
    bool built() const { return built_; }
    std::function<bool(int row, int rows, const QString& key)> progress;

    static void defineHead(MMemTable& head);
    static void defineBody(MMemTable& body);
    Sql itemCondition() const;
    // The display mask of the statement's totals for the company's amount decimals.
    static QString TotalMask(int places);

private:
    QString text(int n) const;
    CompanyContext& ctx_;
    bool built_ = false;
};

}  // namespace qen
