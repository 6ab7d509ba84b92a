/*
 * Adds a grouping by area and customer to the ageing reports, from the offered type to the
 * columns, keys and sums it shows. AgeingAreaColumns and SetAgeingSumLists name the amount fields
 * by bucket number from 0, so both need the bucket count the result was built with. AREA_NO and
 * AREA_NAME from AddAreaFields are what the switch table and the group keys refer to.
 */
#include "earlier/AreaAgeing.h"

#include "DataSet.h"
#include "Edition.h"
#include "FunctionButtons.h"
#include "Language.h"
#include "SqlDataSets.h"
#include "common/ConditionLists.h"

namespace qen::earlier {

// Each call in the earlier edition adds to the frame again, so a second call on one frame would
// count the type twice.
bool OfferAreaType(TFunctionButtons& frame) {
    if (!IsEarlierEdition()) return false;
    frame.ReportTypeCount += 1;
    frame.F12SwitchTable << QStringLiteral("AREA_NO;AREA_NAME");
    return true;
}

void AddAreaFields(const CompanyContext& ctx, MMemTable& result) {
    for (const auto& [name, label] : {std::pair{"AREA_NO", 10070}, std::pair{"AREA_NAME", 10071}}) {
        FieldDef f{QLatin1String(name), FieldType::String, 60, LoadFormResourceStr(ctx, QStringLiteral("EARLIER"), label)};
        f.displayWidth = label == 10070 ? 12 : 20;
        result.addField(f);
    }
}

void SetAgeingSumLists(TFunctionButtons& frame, int buckets) {
    QStringList sums{QStringLiteral("AMTN"), QStringLiteral("AMT"), QStringLiteral("AMTN_SUM"), QStringLiteral("AMT_SUM")};
    for (int i = 0; i < buckets; ++i) sums << QStringLiteral("AMTN%1").arg(i) << QStringLiteral("AMT%1").arg(i);
    frame.setSumColumns(1, sums);
    frame.setSumColumns(2, sums);
}

QStringList AgeingAreaColumns(int buckets) {
    QStringList cols{QStringLiteral("AREA_NAME"), QStringLiteral("CUS_SNM"), QStringLiteral("PAYMODE"), QStringLiteral("AMTN_SUM")};
    for (int i = 0; i < buckets; ++i) cols << QStringLiteral("AMTN%1").arg(i);
    cols << QStringLiteral("AMTN");
    return cols;
}

QStringList AgeingAreaKeys() { return {QStringLiteral("AREA_NO"), QStringLiteral("AREA_NAME"), QStringLiteral("CUS_SNM")}; }

std::optional<QString> PickAreaList(CompanyContext& ctx, const QString& codes) {
    MQuery rows(ctx.orvDataName());
    rows.setSql(Sql(QStringLiteral("SELECT AREA_NO, NAME FROM AREA ORDER BY AREA_NO")));
    rows.open();
    QStringList available, selected;
    // The list is cut to its first 255 characters before it marks the selected areas.
    BuildConditionText(ctx, codes.left(255), QStringLiteral("AREA_NO"), available, selected, rows);
    // Cancelling gives nullopt, which the caller can tell apart from a confirmed choice.
    if (!SelectItemsDialog(ctx, available, selected, 68)) return std::nullopt;
    return ConditionListToCodes(true, selected);
}

}  // namespace qen::earlier
