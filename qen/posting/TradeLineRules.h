#pragma once
// Line-rule tables of the suite's bills: sales, purchases, orders, loans, transfers and the like,
// and the fixed-asset changes and manufacturing bills. LineRuleTables() dispatches to them.

#include <vector>

#include "posting/LineRules.h"

namespace qen {

const std::vector<LineRuleTable>& TradeLineRuleTables();
const std::vector<LineRuleTable>& AssetManufacturingLineRuleTables();

}  // namespace qen
