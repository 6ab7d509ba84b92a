#pragma once
// What the report frame makes of its result when it prints, exports or sorts it: group heads
// (the group-head table, tied by the group field), subtotals after each group of the leading
// key column (the fields of the first sum list), totals of all rows (both sum lists), the
// column-heading groups, footer lines and the print-sum hook. Rows that the report wrote itself
// as subtotals or totals (IsMarkedTotalRow) are shown as they are and never summed again.
//
// Use: FrameOutput(frame, extras) describes a frame's result; OutputLines() lays it out line by
// line for the print and the spreadsheet; SortKeepingGroups() is F6.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

#include "CompanyRecord.h"
#include "DataSet.h"

namespace qen {

class TFunctionButtons;

// A caption over some result columns (a two-level heading).
struct ReportColumnGroup {
    QString title;  // at most 30 characters
    QStringList fields;
};

// A row the report wrote itself as a subtotal or total; by default IsMarkedTotalRow.
using TotalRowTest = std::function<bool(const DataSet& table, int row)>;

// What a report adds to its printed and exported result, beside the frame's lists.
struct ReportPrintExtras {
    QStringList footerLines, footerLines2;  // printed under the report, in this order
    QVector<ReportColumnGroup> columnGroups;
    // Called for each printed sum with its expression ("SUM(AMTN)") and its text, which the
    // handler may replace.
    std::function<void(const QString& expression, QString& text)> printSum;
    // Rows of the report's own subtotals and totals (the ledgers' per-currency totals, say);
    // empty: IsMarkedTotalRow.
    TotalRowTest isTotalRow;
};

struct ReportOutput {
    QStringList headings;        // the frame's heading lines that are set
    QStringList columns;         // the visible fields, in order
    QStringList breakFields;     // a group is a run of rows equal in these
    QStringList keyFields;       // shown on a subtotal when the same on all its rows
    QStringList subtotalFields;  // summed per group
    QStringList totalFields;     // summed over all rows
    QString groupField;          // ties a row to its head in groupHeads
    const DataSet* groupHeads = nullptr;
    bool pagePerGroup = false;
    ReportPrintExtras extras;
};

// The frame's result as it prints: the visible columns, the first key column as the group, the
// first sum list as subtotals, both sum lists as totals, the group heads when the group field is
// set and the head table holds rows.
ReportOutput FrameOutput(TFunctionButtons& frame, const ReportPrintExtras& extras = {});

struct OutputLine {
    enum class Kind { GroupHead, Detail, Subtotal, Total };
    Kind kind = Kind::Detail;
    int row = -1;           // Detail: the result row
    QStringList texts;      // GroupHead: its head lines; otherwise one text per column
    QVector<std::optional<Decimal>> sums;  // Subtotal and Total: per column, where summed
    QString groupKey;       // the group field's value (GroupHead, Detail)
};

// Language texts of the sum rows: 0 Simplified, 1 Traditional, 2 English.
QString SubtotalCaption(int language);
QString TotalCaption(int language);

// The output line by line. Numbers are written with their field's format (ReportCellText).
QVector<OutputLine> OutputLines(const TCompanyRecord& company, const DataSet& result, const ReportOutput& out);

// F6: sorts the rows by the fields (";"-separated), empty values first, codes byte-wise. The
// rows keep their group: with break fields those lead the sort, and a marked subtotal or total
// row stays where it is, the rows between two such rows being sorted among themselves.
void SortKeepingGroups(MMemTable& table, const QString& fields, bool descending, const QStringList& breakFields = {},
                       const TotalRowTest& isTotalRow = {});

// The sums of the result by field (upper case): marked total rows are left out.
QHash<QString, Decimal> ResultSums(const DataSet& result, const QStringList& fields, const TotalRowTest& isTotalRow = {});

}  // namespace qen
