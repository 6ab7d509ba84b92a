#pragma once
// The other income and other expense bills of the earlier edition: the totals panel below the
// lines (net, tax, total, as the opening bills of both editions have it) and the head's check of
// the voucher template and the opening flag.

#include <QString>
#include <optional>

#include "CompanyContext.h"

namespace qen {
class DataSet;
}

namespace qen::earlier {

// True when the bill window shows the three totals: the opening bills always, the other income
// and expense bills in the earlier edition.
bool HasIncomeExpenseTotalsPanel(bool opening);
// Caption i (0 net, 1 tax, 2 total) of the panel: the income and opening bills' language texts,
// the earlier expense bill's own design captions.
QString IncomeExpenseTotalsCaption(const CompanyContext& ctx, bool expense, bool opening, int i);

struct HeadRefusal {
    int tag = 0;
    QString field;
    QString textSet;  // the message's text set; empty: the window's own
};
// The earlier edition's check of an other income or expense head (`bilId` "ER" or "EP"): an
// opening item refused at VOH_ID with 19002; a template the bill kind does not have refused at
// VOH_ID. No demand for a template, whatever the company's switch.
std::optional<HeadRefusal> CheckIncomeExpenseHead(CompanyContext& ctx, const DataSet& head, const QString& bilId);

}  // namespace qen::earlier
