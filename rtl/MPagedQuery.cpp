/*
 * Reads a select in pages by running it again with a growing offset. Opening fixes the field list
 * and reads the first page; each fetchMore appends one page, converted to those field types, and
 * both record in more_ whether another one follows.
 */
#include "MPagedQuery.h"

#include <QSqlQuery>

#include "Database.h"
#include "SqlDataSets.h"

namespace qen {

void MPagedQuery::setSql(const Sql& sql) {
    if (isOpen()) close();
    sql_ = sql;
}

// One row more than a page tells whether another page follows.
Sql MPagedQuery::page(int offset) const {
    if (pageSize < 1) throw DataSetError(QStringLiteral("The page size of %1 must be at least 1").arg(objectName()));
    Sql s = sql_;
    s.add(QStringLiteral(" LIMIT ? OFFSET ?"), {pageSize + 1, offset});
    return s;
}

void MPagedQuery::doOpen() {
    // The first page is typed as a query types its rows; later pages take these types.
    MQuery first(databaseName);
    first.setSql(page(0));
    first.open();
    clearFields();
    for (const FieldDef& f : first.fieldDefs()) addField(f);
    const int columns = int(first.fieldDefs().size());
    QVector<QVariantList> read;
    // With a page size of 200 the query asks for 201 rows; if all come, 200 are kept and more_ is
    // set.
    more_ = first.recordCount() > pageSize;
    const int n = std::min(first.recordCount(), pageSize);
    read.reserve(n);
    for (int r = 0; r < n; ++r) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) row << first.rowValue(r, c);
        read << row;
    }
    setRows(std::move(read));
}

int MPagedQuery::fetchMore() {
    if (!canFetchMore()) return 0;
    // The number of rows held is the next offset, so the extra row left out before is read again
    // as the first of this page.
    QSqlQuery q = Database::exec(QSqlDatabase::database(databaseName, false), page(recordCount()));
    const int columns = int(fieldDefs().size());
    QVector<QVariantList> read;
    bool more = false;
    while (q.next()) {
        if (read.size() == pageSize) {
            more = true;
            break;
        }
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) row << convert(c, q.value(c));
        read << row;
    }
    more_ = more;
    if (read.isEmpty()) return 0;
    const int from = recordCount();
    // The range is inclusive: 50 rows added to 200 are announced as 200 to 249.
    emit rowsAboutToBeAppended(from, from + int(read.size()) - 1);
    rows().append(read);
    emit rowsAppended();
    return int(read.size());
}

}  // namespace qen
