#pragma once
// Batch cost of other-expense lines: each line with a batch adds its local net amount to the
// cost of the batch (the Bat_Rec1 row with empty product, warehouse and mark). Not for a bill
// linked to a source bill (MF_EXP.PC_NO), nor under an approval flow.

#include <QString>

#include "CompanyContext.h"
#include "DataSet.h"

namespace qen {

// Lines: the bill's line dataset with BAT_NO and AMTN_NET. Left on its first row.
void PostBatchCost(CompanyContext& ctx, DataSet& lines, const QString& bilId, const QString& bilNo, const QString& usr);
// Takes the amounts out again from the same batch rows, when the stored bill's approval stamp
// says they were posted (whatever today's approval flow); CLS_ID is left as it is. Called before
// the bill's head is changed or deleted. `usr` is kept for the callers and not read.
void UnpostBatchCost(CompanyContext& ctx, DataSet& lines, const QString& bilId, const QString& bilNo,
                     const QString& usr);

}  // namespace qen
