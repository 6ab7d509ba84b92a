#pragma once
// The line rules: per bill kind, a fixed layout that says which template line (by position)
// takes which side, which amounts of the generation state and which line helpers. Layouts are
// data read by one interpreter; the trade, asset and manufacturing kinds are in TradeLineRules.

#include <QString>
#include <QStringList>
#include <vector>

#include "posting/VoucherState.h"

namespace qen {

enum class ForeignIf { Always, NonZero };  // the foreign amount only when it is not 0
enum class LineRate { None, Ratio, Ratio4 };  // Exc_Rto := local / foreign (rounded to 4), when foreign is not 0

// One position of a layout.
//  when:   conditions joined by "&": "Flag", "!Flag", "Name=Value", "Name!=Value"; names are
//          state flags and texts, the company settings StockVoucherMode, VoucherLineOption, and
//          "Changed" (the asset change line's value, share or rest differs).
//  before: actions run before the side is set; after: actions run after the amounts.
//          Actions are joined by ";", each "Name" or "Name(arg,arg)".
//  dc:     'D' or 'C'.
//  amtn, amt: state amounts joined by "+" and "-"; amt may be empty (foreign amount untouched).
//          Also "Change" (new less old value of the asset change line) and "HeadCost" (CST of
//          the bill's head record, 0 when it is not found).
struct LineLayout {
    int position;
    const char* when;
    const char* before;
    char dc;
    const char* amtn;
    const char* amt;
    ForeignIf amtIf;
    LineRate rate;
    const char* after;
};

struct LineRuleTable {
    const char* bilIds;     // one bill id, or several joined by "," (each matched whole)
    bool afterReaderLines;  // positions count after the reader's own lines
    std::vector<LineLayout> layout;
};

// The tables in the order of the dispatch.
const std::vector<LineRuleTable>& LineRuleTables();
// The table of a bill id; null when it has none.
const LineRuleTable* FindLineRule(const QString& bilId);
// Fills the template lines by the table.
void RunLineRule(VoucherGeneration& g, const LineRuleTable& table);
// The rule of the bill id, then the balance check; false when the voucher is refused.
bool ApplyLineRules(VoucherGeneration& g);
// Names in the tables that the interpreter does not know (empty when all are known).
QStringList CheckLineRuleTables(const std::vector<LineRuleTable>& tables);

}  // namespace qen
