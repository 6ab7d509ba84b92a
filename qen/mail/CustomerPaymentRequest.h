#pragma once
// The customer payment request: per customer one row bringing forward what is unpaid of the
// earlier and opening items, one row per item of the period net of what was received on it in
// the period, one row for the tax of each item with tax; in detail mode the rows of sales, loan
// and other-income items are replaced by the lines of their bills, each bill's unpaid balance
// on its last row. The head table has one row per customer, the body table its rows in order.
//
// A run reads the items once, their clearings in one grouped statement, the bills' lines in one
// statement per line table and the names in batches.

#include <QDate>
#include <QString>
#include <functional>

#include "CompanyContext.h"
#include "DataSet.h"
#include "Sql.h"

namespace qen {

class QenCustomerPaymentRequest {
public:
    explicit QenCustomerPaymentRequest(CompanyContext& ctx);

    QString fromDate, toDate, fromCust, toCust, fromSal, toSal, fromDep, toDep, fromDsc, toDsc;
    bool settlementDate = false;
    bool includeSons = false;
    bool details = false;  // detail mode (lines of the bills)

    // Either date empty: an empty From becomes the first and an empty To the last day of this
    // month; a To before From becomes From; reversed customer, salesman and department ranges
    // are swapped. Returns true when it changed a text; DataSetError for a date not readable.
    bool PrepareConditions(const QDate& today = QDate::currentDate());

    // Builds both tables (defined here, emptied first). False when cancelled through
    // `progress`: the tables then hold what was built and built() stays false.
    bool Build(MMemTable& head, MMemTable& body);
    bool built() const { return built_; }
    std::function<bool(int row, int rows, const QString& key)> progress;

    // The report code of the mail layout of the mode.
    QString mailCode() const { return details ? QStringLiteral("QENALA1") : QStringLiteral("QENALA2"); }

    static void defineHead(MMemTable& head);
    static void defineBody(MMemTable& body);
    Sql itemCondition() const;

private:
    QString text(const QString& set, int n) const;
    CompanyContext& ctx_;
    bool built_ = false;
};

}  // namespace qen
