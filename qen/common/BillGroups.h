#pragma once
// The 20 bill groups: group i steers character i of the company record's VoucherOnSave and
// RemarkToVoucher switches.

#include <QString>
#include <array>

namespace qen {

constexpr int kBillGroupCount = 20;

// The bill ids of each group, group 1 first; groups 13 and 16 are empty.
const std::array<QString, kBillGroupCount>& BillGroups();

// The first group (1..20) whose list contains the bill id; 0 for an empty id or none.
int BillGroupOf(const QString& bilId);

// True when character `group` (1-based) of a switch string is "T"; a shorter string is off.
bool BillGroupSwitchOn(const QString& switches, int group);

}  // namespace qen
