#pragma once
// The ageing reports of the earlier edition group by area and customer as well: the receivable
// and payable ageing gain a third type, the notes ageing a second; the area comes from the
// party's CUS_ARE and is named from AREA.

#include <QString>
#include <QStringList>
#include <optional>

namespace qen {
class CompanyContext;
class MMemTable;
class TFunctionButtons;
}  // namespace qen

namespace qen::earlier {

// The type by area and customer: 2 in the receivable and payable ageing, 1 in the notes ageing.
inline constexpr int kAgeingAreaType = 2;
inline constexpr int kNotesAgeingAreaType = 1;

// In the earlier edition the frame offers one type more and switches AREA_NO with AREA_NAME;
// false (the frame as it was) in the later edition.
bool OfferAreaType(TFunctionButtons& frame);

// The result fields AREA_NO and AREA_NAME (text fields, the edition's captions).
void AddAreaFields(const CompanyContext& ctx, MMemTable& result);

// Both lists of summed fields, for every type of the ageing: AMTN, AMT, AMTN_SUM, AMT_SUM, then
// AMTN<i> and AMT<i> of each of the `buckets` buckets.
void SetAgeingSumLists(TFunctionButtons& frame, int buckets);

// The area type's visible columns: AREA_NAME, CUS_SNM, PAYMODE, AMTN_SUM, AMTN0..AMTN<n-1>, AMTN;
// its group fields AREA_NO, AREA_NAME, CUS_SNM.
QStringList AgeingAreaColumns(int buckets);
QStringList AgeingAreaKeys();

// The notes ageing's area picker (title index 68) for a ";"-list; the chosen codes, nothing when
// cancelled.
std::optional<QString> PickAreaList(CompanyContext& ctx, const QString& codes);

}  // namespace qen::earlier
