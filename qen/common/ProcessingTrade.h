#pragma once
// The flat copy of the processing-trade contracts' bills of materials (table SEABOMS), rebuilt
// when the module is loaded.

#include "CompanyContext.h"

namespace qen {

// Rebuilds SEABOMS in one transaction; on any error the previous contents stay, the message
// "Please Refresh the Data Structure !" is shown and false is returned.
bool RebuildProcessingTradeTable(CompanyContext& ctx);

}  // namespace qen
