#pragma once
// What the bill windows' prints share: the head as printed and the format of its amounts.

#include <QList>
#include <QString>
#include <memory>

#include "CompanyContext.h"
#include "DataSet.h"

namespace qen {

// A one-row copy of the head's current record for a print, with the company's number in COMPNO
// and the further fields given (empty, for the caller to fill; then post()). Left in edit state.
std::unique_ptr<MMemTable> PrintHeadOf(CompanyContext& ctx, DataSet& head, const QList<FieldDef>& extra = {});

// The print format of an amount with `places` decimals: ",0" or ",0.00" ...
QString PrintMoneyFormat(int places);

}  // namespace qen
