#pragma once
// Taking over the company settings from the host, and letting go of the company database.

#include "CompanyContext.h"
#include "CompanyRecord.h"

namespace qen {

// Stores the record, copies the decimals, product-mark, language and display-conversion settings,
// reconnects the company database when the record asks for it and refreshes the shared tables
// the record names.
void ApplyCompanyData(TCompanyRecord* record);
// Refreshes the shared tables named by the record's RefreshName ("ALLDATA" for all).
void RefreshSharedTables();
void ReconnectCompanyDatabase(CompanyContext& ctx);
// Refreshes the numbering rules object when it is open.
void RefreshNumberingRules(CompanyContext& ctx);
// Closes the company database of the current context, when it is held.
void CloseCompanyDatabase();

}  // namespace qen
