#pragma once
// The earlier edition's default voucher template of a bill window (its option SelVohID): a bill
// without a voucher yet is given the template when it is saved.

#include <QString>
#include <optional>

#include "CompanyContext.h"

namespace qen {
class DataSet;
class LineTable;
}

namespace qen::earlier {

// The option's key in the window's property window.
inline constexpr const char* kDefaultTemplateOption = "SelVohID";

// What the bill being saved carries as its template: nothing to change (nullopt) when it already
// has a voucher (`vohNo` not empty), when `skip` (the window was opened by the voucher program or
// handed a source bill), when no default is set or when it already carries the default;
// otherwise the default.
std::optional<QString> DefaultTemplateToApply(const QString& vohNo, const QString& vohId, const QString& defaultTemplate,
                                              bool skip);

// Applies it to the head's VOH_ID (the head holds VOH_NO and VOH_ID). Nothing in the later
// edition, nor for an empty default.
void ApplyDefaultTemplate(DataSet& head, const QString& defaultTemplate, bool skip);

// The same for every row of a slip's lines (each with VOH_NO and VOH_ID).
void ApplyDefaultTemplateToLines(LineTable& lines, const QString& defaultTemplate);

// True when the template `vohId` exists for the bill kind (MF_VHID, exact key).
bool TemplateExists(CompanyContext& ctx, const QString& bilId, const QString& vohId);

}  // namespace qen::earlier
