#pragma once
// The fixed print layouts of the customer payment request (detail TQenAL1Form, summary
// TQenal2Form) and of the receivable statement (TQenALB1Form) on the banded renderer: per
// customer its heading block from a new page, the column headings (again atop each further
// page), one line per body row and the customer's totals.

#include "CompanyContext.h"
#include "DataSet.h"
#include "ReportLayout.h"

namespace qen {

ReportLayout CustomerRequestLayout(CompanyContext& ctx, bool details);
ReportData CustomerRequestData(CompanyContext& ctx, DataSet& head, DataSet& body, bool details);

ReportLayout StatementLayout(CompanyContext& ctx);
ReportData StatementData(CompanyContext& ctx, DataSet& head, DataSet& body);

}  // namespace qen
