#pragma once
// What the bill windows' prints share: the head as printed (amounts print through
// NumberDisplayFormat of common/Formats.h).

#include <QList>
#include <QString>
#include <memory>

#include "CompanyContext.h"
#include "DataSet.h"

namespace qen {

// A one-row copy of the head's current record for a print, with the company's number in COMPNO
// and the further fields given (empty, for the caller to fill; then post()). Left in edit state.
std::unique_ptr<MMemTable> PrintHeadOf(CompanyContext& ctx, DataSet& head, const QList<FieldDef>& extra = {});

}  // namespace qen
