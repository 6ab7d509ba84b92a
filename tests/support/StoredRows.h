#pragma once
// Report results compared with stored tables: one text file per case under tests/<folder>/rows/,
// the same file on every engine, so that a case that passes on SQLite and on PostgreSQL gives the
// same rows on both. A missing file is a failure; QEN_WRITE_ROWS=1 writes the files of the run
// instead (look at what was written before committing it).

#include <QStringList>
#include <gtest/gtest.h>

#include "DataSet.h"

namespace qen::test {

// A value as the stored tables spell it: decimals exact (no trailing zeros), dates as yyyy-MM-dd
// (with the time when it is not midnight), null as empty, texts trimmed; tabs and line ends in a
// text are shown as \t and \n.
QString StoredCell(const QVariant& v);
// The rows of a data set, first to last: the named fields (all fields when none are named), one
// line per row, cells apart by a tab. The current row is left where it was.
QStringList StoredRowsOf(DataSet& ds, const QStringList& fields = {});
// Compares `rows` with the stored file `<folder>/rows/<name>.tsv` of the tests' source tree; the
// first line of the file is `header` (the field names, or what the caller says the columns are).
::testing::AssertionResult MatchesStoredRows(const QString& folder, const QString& name, const QStringList& header,
                                             const QStringList& rows);
// The same for a data set's fields.
::testing::AssertionResult MatchesStoredRows(const QString& folder, const QString& name, DataSet& ds,
                                             const QStringList& fields = {});

}  // namespace qen::test
