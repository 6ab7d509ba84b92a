#pragma once
// The tick list of candidate documents (advance bills or opposite-side open items) without
// widgets: the caller's query rows in a memory table with a tick column YN ("Y" ticked, empty
// not), toggled one by one or all at once; confirming needs at least one ticked row.

#include <QList>
#include <QString>

#include "CompanyContext.h"
#include "DataSet.h"

namespace qen {

class TickList {
public:
    // Messages and labels in the language of ctx's company.
    explicit TickList(const CompanyContext& ctx);
    TickList(const TickList&) = delete;
    TickList& operator=(const TickList&) = delete;

    // YN, BIL_NO, ITM, CUS_NO, CUS_NAME, BIL_DD, ARP_NO, REM (shown), BIL_ID, EXC_RTO (hidden).
    MMemTable& table() { return table_; }
    // Appends every row of `rows`, fields matched by name.
    void fill(DataSet& rows);
    // Double click on a row: ticks or unticks it (nothing on an empty list).
    void toggle(int row);
    // The group box's check box: every row ticked or none; the first row becomes current.
    void setAll(bool ticked);
    // F8: false after message 19121 when no row is ticked.
    bool confirm();
    // The ticked rows in table order.
    QList<int> tickedRows() const;
    // The grid's hint shows only on the BIL_NO column.
    static bool showsHint(const QString& field) { return field.trimmed().toUpper() == u"BIL_NO"; }

private:
    const CompanyContext& ctx_;
    MMemTable table_;
};

}  // namespace qen
