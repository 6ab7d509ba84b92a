/*
 * Gives bills without a voucher the default template and checks that a template exists.
 * DefaultTemplateToApply alone decides; the head and line versions feed it the stored fields and
 * write VOH_ID when it returns a value.
 */
#include "earlier/DefaultVoucherTemplate.h"

#include "DataSet.h"
#include "common/LineTable.h"
#include "Edition.h"
#include "Sql.h"

namespace qen::earlier {

// A voucher number of blanks counts as none. A different template already on the bill is replaced:
// no voucher, VOH_ID "A" and default "B" gives "B".
std::optional<QString> DefaultTemplateToApply(const QString& vohNo, const QString& vohId, const QString& defaultTemplate,
                                              bool skip) {
    if (!vohNo.trimmed().isEmpty() || skip || defaultTemplate.isEmpty()) return std::nullopt;
    if (vohId == defaultTemplate) return std::nullopt;
    return defaultTemplate;
}

void ApplyDefaultTemplate(DataSet& head, const QString& defaultTemplate, bool skip) {
    if (!IsEarlierEdition()) return;
    const auto t = DefaultTemplateToApply(head.asString(QStringLiteral("VOH_NO")), head.asString(QStringLiteral("VOH_ID")),
                                          defaultTemplate, skip);
    if (t) head.setValue(QStringLiteral("VOH_ID"), *t);
}

void ApplyDefaultTemplateToLines(LineTable& lines, const QString& defaultTemplate) {
    if (!IsEarlierEdition()) return;
    const int no = lines.fieldIndex(QStringLiteral("VOH_NO")), id = lines.fieldIndex(QStringLiteral("VOH_ID"));
    for (int r = 0; r < lines.recordCount(); ++r) {
        // Rows are judged one by one, so a slip may keep VOH_ID on lines with a voucher and change
        // it on the others.
        const auto t = DefaultTemplateToApply(lines.rowValue(r, no).toString(), lines.rowValue(r, id).toString(), defaultTemplate, false);
        if (t) lines.setRowValue(r, QStringLiteral("VOH_ID"), *t);
    }
}

// The keys are bound as given; CheckIncomeExpenseHead trims the template before asking.
bool TemplateExists(CompanyContext& ctx, const QString& bilId, const QString& vohId) {
    return Database::scalar(ctx.orvData(), Sql(QStringLiteral("SELECT 1 FROM MF_VHID WHERE BIL_ID = ? AND VOH_ID = ?"),
                                               {bilId, vohId}))
        .toInt() == 1;
}

}  // namespace qen::earlier
