#pragma once
// Taking over the company settings from the host, and letting go of the company database.

#include "CompanyContext.h"
#include "CompanyRecord.h"

namespace qen {

// Fills the current context's record with `record` (nothing to copy when it is that record
// itself), mirrors its decimals, product-mark, language and display-conversion settings in the
// globals of the exports, reconnects the company database when the record asks for it and
// refreshes the shared tables the record names, and takes the approval switches over from an
// ORVSH.INI in the company's folder when none are stored yet. Without a current context nothing
// happens.
void ApplyCompanyData(const TCompanyRecord* record);
// Refreshes the shared tables named by the context's RefreshName ("ALLDATA" for all).
void RefreshSharedTables(CompanyContext& ctx);
void ReconnectCompanyDatabase(CompanyContext& ctx);
// Refreshes the numbering rules object when it is open.
void RefreshNumberingRules(CompanyContext& ctx);
// Closes the company database of the current context, when it is held.
void CloseCompanyDatabase();

}  // namespace qen
