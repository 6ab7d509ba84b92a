/*
 * Chooses the totals panel and its captions for other income and expense bills, and checks their
 * head before a template is accepted.
 */
#include "earlier/IncomeExpense.h"

#include "ChineseConv.h"
#include "DataSet.h"
#include "Edition.h"
#include "Language.h"
#include "earlier/DefaultVoucherTemplate.h"

namespace qen::earlier {

bool HasIncomeExpenseTotalsPanel(bool opening) { return opening || IsEarlierEdition(); }

QString IncomeExpenseTotalsCaption(const CompanyContext& ctx, bool expense, bool opening, int i) {
    // The total (i = 2) is text 10012 here, but 10022 for income and opening bills.
    if (expense && !opening) return LoadFormResourceStr(ctx, QStringLiteral("EARLIER"), 10010 + i);
    return LoadFormResourceStr(ctx, QStringLiteral("MRPBF"), 10020 + i);
}

std::optional<HeadRefusal> CheckIncomeExpenseHead(CompanyContext& ctx, const DataSet& head, const QString& bilId) {
    // Tested first, so an opening item gets 19002 even when its template is unknown too.
    if (head.asString(QStringLiteral("OPN_ID")).trimmed() == u"1") return HeadRefusal{19002, QStringLiteral("VOH_ID"), {}};
    const QString voh = head.asString(QStringLiteral("VOH_ID")).trimmed();
    if (!voh.isEmpty() && !TemplateExists(ctx, bilId, voh))
        return HeadRefusal{10060, QStringLiteral("VOH_ID"), QStringLiteral("EARLIER")};
    return std::nullopt;
}

}  // namespace qen::earlier
