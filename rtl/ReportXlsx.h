#pragma once
// A report's result as a spreadsheet: heading lines, the column-group captions over their
// columns, the column captions, then the lines of OutputLines (group heads, rows, subtotals,
// totals; every number a number with its field's format) and the footer lines.

#include <QString>

#include "CompanyRecord.h"
#include "ReportGroups.h"

namespace qen {

// False with *error set when the file cannot be written.
bool WriteReportXlsx(const TCompanyRecord& company, const DataSet& result, const ReportOutput& out, const QString& path,
                     QString* error = nullptr);

}  // namespace qen
