#pragma once
// The text an unattended job of a maintenance dialog keeps between runs (its range): one row of
// REPORTS keyed by the dialog's resource set, report type 0 and the job's key.

#include <QString>
#include <optional>

#include "CompanyContext.h"

namespace qen {

// Nothing when none is stored.
std::optional<QString> StoredJobText(CompanyContext& ctx, const QString& formRcId, const QString& key);
// Stores it; a database error is shown, false then.
bool StoreJobText(CompanyContext& ctx, const QString& formRcId, const QString& key, const QString& text);

}  // namespace qen
