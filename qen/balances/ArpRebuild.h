#pragma once
// The rebuild of the receivable and payable open items from the approved receipts, payments and
// batch write-offs (MF_ARP received amounts and closed marks), on request of the advances' used
// amounts (TF_QEN) and of the customers' credit figures (the receivable rows of SARP), for a
// range of customers. Each figure is computed once, grouped, in a handful of statements, and the
// whole rebuild is one transaction that keeps postings of other desks out while it runs: it
// commits complete or not at all. The three maintenance operations (item lines of other income
// and expense bills, transaction methods, summary rows without a bill) run on their own.

#include <QString>
#include <functional>

#include "CompanyContext.h"
#include "Sql.h"

namespace qen {

// Codes of the customers to rebuild, both ends included; an empty end is open.
struct CustomerRange {
    QString from, to;
    // " AND column >= ? AND column <= ?" for the ends given.
    Sql on(const QString& column) const;
};

// The statements, apart for the benches and tests. A reading of the rows to add, by item
// (side, opening flag, number) with their local and bill-currency sums.
Sql WriteOffSumsSql(const Dialect& d, const CustomerRange& range);
// Every item of the range gets what the approved lines settled on it, and its closed mark from
// the sums rounded at the company's decimals.
Sql ApplyReceivedSql(const Dialect& d, const CustomerRange& range, const QString& sums, int places);
Sql ApplyAdvanceUsageSql(const Dialect& d, const CustomerRange& range, int places);
Sql DeleteCreditRowsSql(const CustomerRange& range);
// `countsUnbooked`: the company counts deliveries flagged as not booked (ZHANG_ID "2") too.
Sql InsertCreditRowsSql(const Dialect& d, const CustomerRange& range, bool countsUnbooked);

class ArpRebuild {
public:
    explicit ArpRebuild(CompanyContext& ctx) : ctx_(ctx) {}

    CustomerRange range;
    bool advances = false;  // the advances' used amounts too
    bool credit = false;    // the credit figures too
    // Called before each step: its number from 1 and the number of steps.
    std::function<void(int step, int steps)> progress;
    // No message on failure (an unattended run).
    bool quiet = false;

    // The full rebuild; false when it failed (nothing changed then; the failure is shown unless
    // quiet and kept in lastError()).
    bool run();
    // Numbers the items of each other income and expense bill 1, 2, ... in item order.
    bool renumberExpenseItems();
    // The transaction method of each item from its source bill (NULL when the bill is gone).
    bool copyPaymentTerms();
    // Deletes the receipt and payment summary rows whose bill is gone.
    bool deleteOrphanSummaries();

    QString lastError() const { return lastError_; }

private:
    bool runUnit(const std::function<void()>& body);

    CompanyContext& ctx_;
    QString lastError_;
};

}  // namespace qen
