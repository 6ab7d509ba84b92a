#pragma once
// The payment request as the spreadsheet printer prints it: per customer its opening balance
// before the period, the receivable items of the period with the receipts that settled them (and
// optionally the products of each sale), a running balance, its open advances and an ageing of
// the amounts by month against a standard date. One document per customer ("CUS_NO").
//
// A run reads the sums of the items before the period and of those in it by customer and month,
// the clearing lines of those items once per kind (for the heads and the receipts of the period),
// the items of the period, the source bills' lines in one statement per line table and the names
// in batches; nothing is read per item.
//
// Order of calls: set the conditions, PrepareConditions(), attach(printer); the printer calls
// the table definitions and fills (each body fill after a head fill: the body fill builds the
// rows of the customers of the head fill). filled() tells whether the last fill ran to
// its end.

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

#include "CompanyContext.h"
#include "Decimal.h"
#include "MExcelPrinter.h"

namespace qen {

class QenPaymentRequest {
public:
    explicit QenPaymentRequest(CompanyContext& ctx);

    // Condition texts as typed (dates in the company's calendar).
    QString fromDate, toDate, standardDate, fromCust, toCust, fromSal, toSal, fromDep, toDep, fromBat, toBat;
    bool settlementDate = false;   // PAY_DD instead of BIL_DD
    bool includeSons = false;      // subordinate customers under their parent
    bool products = false;         // the products of each sale
    bool billCurrency = false;     // age the bill-currency amounts
    bool leaveOutEmpty = true;     // customers without items in the period are left out
    bool receipts = true;          // list the receipts
    bool sourceLineOrder = false;  // products in the order of the source bill's lines

    // An empty standard date becomes today; both dates empty the current month; reversed dates,
    // customer, salesman and department ranges are swapped (the batch range is not). Returns true
    // when it changed a text. Throws DataSetError for a date that cannot be read.
    bool PrepareConditions(const QDate& today = QDate::currentDate());

    void attach(MExcelPrinter& printer);
    void defineHead(MMemTable& head) const;
    void defineBody(MMemTable& body) const;
    void fillHead(MMemTable& head);
    void fillBody(MMemTable& head, MMemTable& body);

    // Called per customer with its number; false cancels the fill (the tables keep what was
    // filled, and filled() stays false).
    std::function<bool(int row, int rows, const QString& key)> progress;
    bool filled() const { return filled_; }

    // The item condition of the run (on MF_ARP as A) with its values.
    Sql itemCondition() const;

private:
    struct Customer;
    // What one receipt number cleared of an own customer's items on a day.
    struct Receipt {
        QString number, cusNo;
        QDate date;
        Decimal amtn, amt;
    };
    void build();
    bool buildBody(MMemTable& body);
    QString text(int n) const;

    CompanyContext& ctx_;
    QList<std::shared_ptr<Customer>> customers_;
    // The receipts of the period by request, read with the heads for the body.
    QHash<QString, QList<Receipt>> receiptsOf_;
    bool filled_ = false;
};

}  // namespace qen
